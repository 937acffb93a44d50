// The video BIOS's identification texts: located by a checksummed marker, or by the offsets at
// a fixed place of the board's BIOS.
#include "vxd/vexdrel/bios_ident.h"

#include <cstring>

#include "common/record.h"
#include "platform/vmm/vmm.h"
#include "vxd/vexdrel/device_state.h"

namespace {

constexpr std::uint8_t kMarker[4] = {0x5F, 0x42, 0x49, 0x5F};
constexpr std::uint32_t kMarkerBlock = 10;  // bytes covered by the marker's checksum
constexpr std::uint32_t kFallbackSignatureOffset = 0x160;
constexpr std::uint16_t kFallbackSignature = 0x33BD;
constexpr std::uint32_t kFallbackText1 = 0x178;
constexpr std::uint32_t kFallbackText2 = 0x17A;

bool find_offsets(const std::uint8_t* rom, std::uint32_t size, std::uint16_t* text1, std::uint16_t* text2) {
    for (std::uint32_t at = 0; at + kMarkerBlock <= size; at += 4) {
        if (std::memcmp(rom + at, kMarker, 4) != 0) continue;
        if (rom[at + 4] != 0) return false;
        std::uint8_t sum = 0;
        for (std::uint32_t i = 0; i < kMarkerBlock; ++i) sum = static_cast<std::uint8_t>(sum + rom[at + i]);
        if (sum != 0) return false;
        *text1 = rec::get<std::uint16_t>(rom, at + 6);
        *text2 = rec::get<std::uint16_t>(rom, at + 8);
        return true;
    }
    if (kFallbackText2 + 2 > size || rec::get<std::uint16_t>(rom, kFallbackSignatureOffset) != kFallbackSignature)
        return false;
    *text1 = rec::get<std::uint16_t>(rom, kFallbackText1);
    *text2 = rec::get<std::uint16_t>(rom, kFallbackText2);
    return true;
}

}  // namespace

bool FindBiosIdTexts(const std::uint8_t* rom, std::uint32_t size) {
    std::uint16_t text1 = 0, text2 = 0;
    if (!find_offsets(rom, size, &text1, &text2)) return false;
    // Text 1 is 12 bytes long when its ninth byte is 'E', else 8; text 2 is 8 bytes. A text
    // that would reach past the ROM counts as no identification.
    if (static_cast<std::uint32_t>(text1) + 9 > size) return false;
    const std::uint32_t length1 = rom[text1 + 8] == 'E' ? 12 : 8;
    if (text1 + length1 > size || static_cast<std::uint32_t>(text2) + 8 > size) return false;
    std::memset(Device.BiosIdText1, 0, sizeof Device.BiosIdText1);
    std::memset(Device.BiosIdText2, 0, sizeof Device.BiosIdText2);
    std::memcpy(Device.BiosIdText1, rom + text1, length1);
    std::memcpy(Device.BiosIdText2, rom + text2, 8);
    return true;
}

void ReadBiosIdentification() {
    std::memset(Device.BiosIdText1, 0, sizeof Device.BiosIdText1);
    std::memset(Device.BiosIdText2, 0, sizeof Device.BiosIdText2);
    const std::uint32_t rom = _MapPhysToLinear(kVideoRomPhysical, kVideoRomBytes, 0);
    const bool found = rom != 0xFFFFFFFFu && FindBiosIdTexts(pointer_of<const std::uint8_t>(rom), kVideoRomBytes);
    Device.BiosIdMissing = found ? 0 : 1;
}
