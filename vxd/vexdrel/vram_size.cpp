// Video memory size from the chip's strapping registers (CR36, and CR37 on one chip).
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"

namespace {

constexpr std::uint32_t kKb = 1024;
constexpr std::uint32_t kMb = 1024 * 1024;

// Sizes by CR36 bits 7-5, in KB.
constexpr std::uint32_t kEarlySizes[8] = {4096, 512, 3072, 8192, 2048, 1536, 1024, 512};
constexpr std::uint32_t kOtherSizes[8] = {4096, 3584, 3072, 2560, 2048, 1536, 1024, 512};
constexpr std::uint32_t kLargeSizes[8] = {2048, 4096, 8192, 12288, 16384, 32768, 2048, 2048};

}  // namespace

std::uint32_t GetVramSize() {
    const std::uint32_t id = Device.ChipId;
    const std::uint8_t cr36 = ReadCrtc(0x36);
    const std::uint32_t bits75 = cr36 >> 5 & 7;
    const std::uint32_t bits76 = cr36 >> 6 & 3;
    if (ChipIsOneOf({0x8C0000, 0x8C0100, 0x8C0200, 0x8C0300, 0x8C0400, 0x8C0500, 0x8A1000, 0x8A1100, 0x8A1200}))
        return bits76 == 1 ? 4 * kMb : 2 * kMb;
    if (id == 0x883D00) {
        // Two megabytes per step of CR36 bits 6-5, less two per step of CR37 bits 6-5 below 11b;
        // a strapping that would leave less than the smallest fitting (2 MB) counts as that.
        const int a = cr36 >> 5 & 3;
        const int b = (ReadCrtc(0x37) >> 5 & 3) ^ 3;
        const int mb = 2 * a + 2 - 2 * b;
        return static_cast<std::uint32_t>(mb < 2 ? 2 : mb) * kMb;
    }
    if (id == 0x80) return (cr36 & 0x20) ? 512 * kKb : kMb;
    if (id <= 0xD0 || ChipIsOneOf({0x889000, 0x88B000, 0x88F000})) return kEarlySizes[bits75] * kKb;
    if (id == 0x890400) return (cr36 & 0x80) ? 2 * kMb : 4 * kMb;
    if (ChipIsOneOf({0x8A2000, 0x8A2100, 0x8C1000, 0x8C1100})) return bits76 == 0 ? 8 * kMb : bits76 == 3 ? 2 * kMb : 4 * kMb;
    if (ChipIsOneOf({0x8A2200, 0x8A2300})) return kLargeSizes[bits75] * kKb;
    return kOtherSizes[bits75] * kKb;
}
