// Write combining for the frame buffer at display-driver registration: through the system's MTRR
// device when it is loaded, else directly in the processor's variable-range memory-type
// registers.
#include "platform/vmm/vmm.h"
#include "platform/win32/processor.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/registration.h"

namespace {

constexpr std::uint32_t kOneMegabyte = 0x100000;
constexpr std::uint32_t kMtrrWriteCombining = 2;  // the MTRR device's type number
constexpr std::uint32_t kVmm410 = 0x040A;

constexpr std::uint32_t kEflagsId = 1u << 21;
constexpr std::uint32_t kCpuidMsr = 1u << 5;
constexpr std::uint32_t kCpuidMtrr = 1u << 12;
constexpr std::uint32_t kFirstRangeBase = 0x200;  // base/mask pairs 0x200/0x201 ... 0x20A/0x20B
constexpr int kRangePairs = 6;
constexpr std::uint32_t kMaskValid = 0x800;
constexpr std::uint32_t kTypeWriteCombining = 1;

// Physical address of a selector's base; false when it cannot be found.
bool selector_physical(std::uint16_t selector, std::uint32_t* physical) {
    const std::uint32_t base = _SelectorMapFlat(Device.SystemVm, selector, 0);
    if (base == 0xFFFFFFFFu) return false;
    return LinearToPhysical(base, physical);
}

void request(std::uint64_t physical, std::uint32_t bytes) {
    MTRR_Set_Physical_Cache_Type_Range(static_cast<std::uint32_t>(physical), static_cast<std::uint32_t>(physical >> 32),
                                       bytes, kMtrrWriteCombining);
}

void through_mtrr_device(const std::uint8_t* cmdbuf, std::uint32_t frame_buffer) {
    if (!cmdbuf) return;
    std::uint32_t gate = 0;
    if (!selector_physical(cmdbuf_state::Selector52.get(cmdbuf), &gate) || gate < kOneMegabyte) return;
    if (frame_buffer >= kOneMegabyte) request(frame_buffer, Device.VramSize);
    std::uint32_t second = 0;
    if (!(cmdbuf_state::WriteCombiningFlags.get(cmdbuf) & cmdbuf_state::kSecondWriteCombiningRange) ||
        !selector_physical(cmdbuf_state::Selector56.get(cmdbuf), &second) || second < kOneMegabyte)
        return;
    Driver.WriteCombiningDone = 1;
    const bool vmm410 = Get_VMM_Version() >= kVmm410;
    request(second, vmm410 ? 96 * kOneMegabyte : 16 * kOneMegabyte);
    if (!vmm410) request(static_cast<std::uint64_t>(second) + 32 * kOneMegabyte, 8 * kOneMegabyte);
}

// A processor with CPUID, its leaf 1, and MSRs and MTRRs reported there.
bool processor_has_mtrrs() {
    const std::uint32_t flags = __readeflags();
    __writeeflags(flags ^ kEflagsId);
    const bool has_cpuid = ((__readeflags() ^ flags) & kEflagsId) != 0;
    __writeeflags(flags);
    if (!has_cpuid) return false;
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 1) return false;
    __cpuid(info, 1);
    const std::uint32_t edx = static_cast<std::uint32_t>(info[3]);
    return (edx & kCpuidMsr) && (edx & kCpuidMtrr);
}

std::uint32_t window_bytes(std::uint8_t size_code) {
    switch (size_code) {
        case 1: return kOneMegabyte;
        case 2: return 2 * kOneMegabyte;
        case 3: return 4 * kOneMegabyte;
        default: return 0;
    }
}

bool same_range(std::uint64_t base_a, std::uint64_t mask_a, std::uint64_t base_b, std::uint64_t mask_b) {
    constexpr std::uint64_t kBaseBits = 0xFFFFF0FFu;  // address and type
    constexpr std::uint64_t kMaskBits = 0xFFFFF800u;  // address mask and valid bit
    return (base_a & kBaseBits) == (base_b & kBaseBits) && (mask_a & kMaskBits) == (mask_b & kMaskBits);
}

void in_processor_registers(std::uint32_t frame_buffer) {
    if (!processor_has_mtrrs()) return;
    int pair = 0;
    while (pair < kRangePairs && (__readmsr(kFirstRangeBase + 2 * pair + 1) & kMaskValid)) ++pair;
    if (pair == kRangePairs) return;
    const std::uint32_t base_msr = kFirstRangeBase + 2 * pair;
    const std::uint64_t old_base = __readmsr(base_msr);
    // Low dword: the window's address, the old bits 8-11, write-combining; high dword bits 0-3 clear.
    const std::uint64_t base = ((old_base >> 32) & ~0xFull) << 32 | frame_buffer | (old_base & 0xF00) | kTypeWriteCombining;
    __writemsr(base_msr, base);
    const std::uint32_t bytes = window_bytes(Driver.LinearWindowSizeCode);
    if (bytes == 0 || (frame_buffer & (bytes - 1)) != 0) return;
    const std::uint64_t old_mask = __readmsr(base_msr + 1);
    // Low dword: the size's mask, valid, the old bits 0-10; high dword bits 0-3 set.
    const std::uint64_t mask = ((old_mask >> 32) | 0xF) << 32 | (~(bytes - 1) & 0xFFFFF000u) | kMaskValid | (old_mask & 0x7FF);
    for (int other = 0; other < kRangePairs; ++other) {
        if (other == pair) continue;
        const std::uint32_t msr = kFirstRangeBase + 2 * other;
        if (same_range(__readmsr(msr), __readmsr(msr + 1), base, mask)) return;
    }
    __writemsr(base_msr + 1, mask);
}

}  // namespace

void ProgramWriteCombining(const std::uint8_t* cmdbuf) {
    if (Driver.WriteCombiningDone || Driver.SkipWriteCombining) return;
    const std::uint32_t frame_buffer = static_cast<std::uint32_t>(Driver.WindowPositionCr59 >> 8) << 24 |
                                       static_cast<std::uint32_t>(Driver.WindowPositionCr5A >> 8) << 16;
    std::uint32_t version = 0;
    if (MTRR_Get_Version(&version)) through_mtrr_device(cmdbuf, frame_buffer);
    else in_processor_registers(frame_buffer);
}
