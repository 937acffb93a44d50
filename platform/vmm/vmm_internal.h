// Shared between the VMM stand-in's own files.
#pragma once

namespace vmm {

void reset_vms();
void reset_hooks();
void reset_memory();
void reset_vdd();
void reset_configmg();

}  // namespace vmm
