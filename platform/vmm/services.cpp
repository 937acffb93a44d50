// Smaller services: the system's MTRR device (loaded or not, with a record of the ranges it was
// asked for), the timer device's real-time count on the virtual clock, the debugger test.
#include <vector>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/control.h"

namespace {

constexpr std::uint64_t kRealTimeHz = 1193182;  // the timer device's count runs at the PIT's rate

struct ServiceState {
    bool mtrr_device = false;
    std::vector<vmm::MtrrRequest> mtrr_requests;
    bool debugger = false;
};

ServiceState& st() {
    static ServiceState s;
    return s;
}

}  // namespace

namespace vmm {

void reset_services() { st() = ServiceState{}; }
void set_mtrr_device(bool loaded) { st().mtrr_device = loaded; }
const std::vector<MtrrRequest>& mtrr_requests() { return st().mtrr_requests; }
void set_debugger_installed(bool installed) { st().debugger = installed; }

}  // namespace vmm

bool MTRR_Get_Version(std::uint32_t* version) {
    if (!st().mtrr_device) return false;
    if (version) *version = 0x0100;
    return true;
}

bool MTRR_Set_Physical_Cache_Type_Range(std::uint32_t physical_low, std::uint32_t physical_high, std::uint32_t bytes,
                                        std::uint32_t type) {
    if (!st().mtrr_device) return false;
    if (fault::fails(fault::Kind::Service, "MTRR_Set_Physical_Cache_Type_Range", vmm::hex(physical_low).c_str()))
        return false;
    st().mtrr_requests.push_back(vmm::MtrrRequest{physical_low, physical_high, bytes, type});
    return true;
}

std::uint64_t VTD_Get_Real_Time() {
    const std::uint64_t us = win32::clock_read_us();
    return us / 1000000 * kRealTimeHz + us % 1000000 * kRealTimeHz / 1000000;
}

std::uint32_t Get_System_Time() { return static_cast<std::uint32_t>(win32::clock_read_us() / 1000); }

bool Test_Debug_Installed() { return st().debugger; }
