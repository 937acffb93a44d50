// The refresh rates an EDID 1.x block offers for a mode width.
#include "vxd/vexdrel/edid.h"

#include "common/record.h"

namespace {

// Start of the established-timing bytes 0x23-0x25. They are read below as one dword, so byte 0x26,
// the first standard timing's first byte, is its top byte.
constexpr std::size_t kEstablished = 0x23;
constexpr std::size_t kStandardTimings = 0x26;
constexpr int kStandardCount = 8;

struct Candidate {
    std::uint32_t width, rate;
    // Matches edid_convert's established table when the dword is read low byte first. For example,
    // 800 at 75 Hz (byte 1, bit 6) is bit 14 here.
    int bit;  // of the dword at bytes 0x23-0x26
};

// Highest rate first for each width.
constexpr Candidate kCandidates[] = {
    {640, 75, 2},   {640, 72, 3},   {640, 67, 4},   {640, 60, 5},  {800, 75, 14}, {800, 72, 15},
    {800, 60, 0},   {800, 56, 1},   {1024, 75, 9},  {1024, 70, 10}, {1024, 60, 11}, {1024, 43, 12},
    {1280, 75, 8},
};

}  // namespace

std::uint32_t EdidRefreshRate(const std::uint8_t edid[kEdid1Bytes], std::uint32_t width, std::uint32_t current,
                              std::uint32_t* standard_rate) {
    for (int i = 0; i < kStandardCount; ++i) {
        const std::uint8_t b0 = edid[kStandardTimings + 2 * i], b1 = edid[kStandardTimings + 2 * i + 1];
        // A first byte of 0 or 1 marks an unused entry, and the scan stops at the first one. Width
        // is (b0 + 31) * 8, so b0 = 129 gives 1280.
        if (b0 == 0 || b0 == 1) break;
        if ((b0 + 31u) * 8 != width) continue;
        const std::uint32_t rate = (b1 & 0x3Fu) + 60;
        *standard_rate = rate;
        // Only the first standard timing of the width counts. With `current` 85 and a 1024 entry
        // at 75 Hz, nothing is returned here and the established timings decide.
        if (rate > 75 || rate >= current) return rate;
        break;
    }
    const std::uint32_t bits = rec::get<std::uint32_t>(edid, kEstablished);
    // For these two bit patterns the established search is skipped and `current` comes back.
    if (bits == 0 || bits == 0x01010101u) return current;
    for (const Candidate& c : kCandidates) {
        if (c.width != width || !(bits >> c.bit & 1)) continue;
        // Highest rate comes first, so for width 800 with `current` 70 and bits for 75, 72 and 60,
        // the answer is 60.
        if (current == 0 || c.rate <= current) return c.rate;
    }
    return current;
}
