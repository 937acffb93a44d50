// Monitor identification blocks: the 256-byte EDID 2.0 form some board BIOSes deliver, converted
// into the 128-byte EDID 1.x form callers expect, and the refresh rates a 1.x block offers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kEdid1Bytes = 128;
constexpr std::size_t kEdid2Bytes = 256;

// Converts an EDID 2.0 block of `size` bytes into an EDID 1.x block. False (and `out` zeroed)
// when the block is shorter than 256 bytes or its table map names sections that do not fit it.
// Timing codes that the 1.x form cannot hold are skipped; fields too large for it are clamped.
bool ConvertEdid2To1(const std::uint8_t* edid2, std::size_t size, std::uint8_t out[kEdid1Bytes]);

// Sets the EDID 1.x established-timing bit (bytes 0x23-0x25, at `established`[0..2]) of an EDID
// 2.0 timing code (4 bytes); 1 when the code has such a bit, else 0.
int MapEstablishedTiming(const std::uint8_t code[4], std::uint8_t established[3]);

// The refresh rate an EDID 1.x block offers for a mode `width` pixels wide, starting from the
// rate `current` (0: none yet): a standard timing of that width at a rate above 75 Hz or at
// least `current` wins; otherwise the highest established timing of the width not above
// `current` (any, when `current` is 0); otherwise `current`. *standard_rate gets the rate of
// the last standard timing of the width that was found (unchanged when none).
std::uint32_t EdidRefreshRate(const std::uint8_t edid[kEdid1Bytes], std::uint32_t width, std::uint32_t current,
                              std::uint32_t* standard_rate);
