// The BIOS as the VMs' default handler of software interrupts: the video BIOS (VBE mode sets, the
// display data channel with a simulated monitor that answers the EDID blocks a test gives it,
// power management), the system BIOS's DDC function and DOS's code-page query.
#include <algorithm>
#include <cstring>

#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"

namespace {

constexpr std::uint16_t kVbeOk = 0x004F;
constexpr std::uint16_t kVbeFailed = 0x014F;
constexpr std::uint32_t kBiosVideoMode = 0x449;

struct BiosState {
    vmm::VideoBios bios;
    std::vector<std::uint8_t> dpms;
};

BiosState& st() {
    static BiosState s;
    return s;
}

std::uint16_t ax_of(const Client_Reg_Struc& r) { return static_cast<std::uint16_t>(r.Client_EAX); }
void set_ax(Client_Reg_Struc& r, std::uint16_t ax) { r.Client_EAX = (r.Client_EAX & 0xFFFF0000u) | ax; }
void set_low16(std::uint32_t& reg, std::uint16_t v) { reg = (reg & 0xFFFF0000u) | v; }

// Copies bytes to the VM's ES:DI; false when they would pass the VM's memory.
bool to_es_di(VMHANDLE vm, const Client_Reg_Struc& r, const std::uint8_t* bytes, std::size_t count) {
    const std::uint32_t at = (static_cast<std::uint32_t>(r.Client_ES) << 4) + (r.Client_EDI & 0xFFFF);
    if (at + count > vmm::kVmMemoryBytes) return false;
    std::memcpy(vmm::vm_memory(vm) + at, bytes, count);
    return true;
}

// The board's EDID function 4F95h.
void edid_function(VMHANDLE vm, Client_Reg_Struc& r) {
    const vmm::VideoBios& b = st().bios;
    if (!b.edid_function) return set_ax(r, kVbeFailed);
    const std::uint8_t bl = static_cast<std::uint8_t>(r.Client_EBX);
    const std::uint16_t dx = static_cast<std::uint16_t>(r.Client_EDX);
    bool ok = false;
    if (bl == 0) {
        set_low16(r.Client_EBX, b.capability_bx);
        set_low16(r.Client_ECX, b.capability_cx);
        ok = true;
    } else if (bl == 1) {
        ok = b.edid1.size() == 128 && to_es_di(vm, r, b.edid1.data(), 128);
    } else if (bl == 3 && dx == 0xFFFF) {
        set_low16(r.Client_EDX, b.half_size);
        ok = true;
    } else if (bl == 3 && dx <= 1) {
        ok = b.edid2.size() == 256 && to_es_di(vm, r, b.edid2.data() + dx * 128, 128);
    }
    set_ax(r, ok ? kVbeOk : kVbeFailed);
}

void video_interrupt(VMHANDLE vm, Client_Reg_Struc& r) {
    const std::uint16_t ax = ax_of(r);
    const std::uint16_t bx = static_cast<std::uint16_t>(r.Client_EBX);
    if ((ax >> 8) == 0) {  // set video mode
        vmm::vm_memory(vm)[kBiosVideoMode] = static_cast<std::uint8_t>(ax & 0x7F);
        return;
    }
    switch (ax) {
        case 0x4F02:
        case 0x4F08: return set_ax(r, kVbeOk);
        case 0x4F14: return set_ax(r, (bx == 0 && st().bios.ddc) || bx == 3 ? kVbeOk : kVbeFailed);
        case 0x4F10:
            if ((bx & 0xFF) != 1) return set_ax(r, kVbeFailed);
            st().dpms.push_back(static_cast<std::uint8_t>(bx >> 8));
            return set_ax(r, st().bios.dpms_answer);
        case 0x4F95: return edid_function(vm, r);
        default: return;
    }
}

}  // namespace

namespace vmm {

void reset_video_bios() { st() = BiosState{}; }
VideoBios& video_bios() { return st().bios; }
const std::vector<std::uint8_t>& dpms_states() { return st().dpms; }

void bios_interrupt(VMHANDLE vm, std::uint8_t number, Client_Reg_Struc& r) {
    switch (number) {
        case 0x10: return video_interrupt(vm, r);
        case 0x15:
            if (ax_of(r) == 0x5F15 && st().bios.system_bios_ddc) set_ax(r, 0x005F);
            return;
        case 0x21:
            if (ax_of(r) == 0x6601) {
                set_low16(r.Client_EBX, st().bios.code_page);
                set_low16(r.Client_EDX, st().bios.code_page);
            }
            return;
        default: return;
    }
}

}  // namespace vmm
