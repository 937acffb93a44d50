// The video BIOS's identification texts.
#pragma once

#include <cstdint>

constexpr std::uint32_t kVideoRomPhysical = 0xC0000;
constexpr std::uint32_t kVideoRomBytes = 0x8000;

// Finds the two identification texts in a ROM image of `size` bytes and copies them into
// BiosIdText1 and BiosIdText2; false when they are not found. Reads only within the image.
bool FindBiosIdTexts(const std::uint8_t* rom, std::uint32_t size);
// Maps the video ROM and reads its identification texts; sets BiosIdMissing.
void ReadBiosIdentification();
