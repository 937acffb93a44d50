// Puts the whole VMM stand-in back to its start state.
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace vmm {

void reset() {
    reset_vms();
    reset_hooks();
    reset_memory();
    reset_vdd();
    reset_configmg();
    reset_services();
    reset_device_files();
    reset_vpicd();
    reset_video_bios();
}

}  // namespace vmm
