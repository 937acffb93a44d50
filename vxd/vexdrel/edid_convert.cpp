// EDID 2.0 to EDID 1.x.
#include <cstring>

#include "common/record.h"
#include "vxd/vexdrel/edid.h"

namespace {

constexpr std::uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kSections = 0x80;    // the 2.0 block's variable sections start here
constexpr std::size_t kChecksumByte = 0xFF;
constexpr std::size_t kEstablishedOut = 35;
constexpr std::size_t kStandardOut = 38;
constexpr int kStandardMax = 8;
constexpr std::size_t kDetailedOut = 54;
constexpr std::size_t kDetailedBytes = 18;
constexpr std::size_t kDetailedMax = 4;

// The established timings of EDID 1.x: mode, rate, interlace, byte (0-2 from 0x23) and bit.
struct Established {
    std::uint32_t width, height, rate;
    bool interlaced;
    int byte, bit;
};
constexpr Established kEstablished[] = {
    {720, 400, 70, false, 0, 7},  {720, 400, 88, false, 0, 6},  {640, 480, 60, false, 0, 5},
    {640, 480, 67, false, 0, 4},  {640, 480, 72, false, 0, 3},  {640, 480, 75, false, 0, 2},
    {800, 600, 56, false, 0, 1},  {800, 600, 60, false, 0, 0},  {800, 600, 72, false, 1, 7},
    {800, 600, 75, false, 1, 6},  {832, 624, 75, false, 1, 5},  {1024, 768, 87, true, 1, 4},
    {1024, 768, 60, false, 1, 3}, {1024, 768, 70, false, 1, 2}, {1024, 768, 75, false, 1, 1},
    {1280, 1024, 75, false, 1, 0}, {1152, 870, 75, false, 2, 7},
};

struct TimingCode {
    std::uint32_t width, aspect, rate;
    bool interlaced;
};

TimingCode decode(const std::uint8_t code[4]) {
    return TimingCode{(code[0] + 16u) * 16, code[2], code[3], (code[1] & 0x80) != 0};
}

// The height of a code's mode: exactly 4:3 and 16:9 for those two ratios, else from the ratio
// in hundredths. 0 when the code has no ratio.
std::uint32_t height_of(const TimingCode& t) {
    if (t.aspect == 0x85) return t.width * 3 / 4;
    if (t.aspect == 0xB2) return t.width * 9 / 16;
    return t.aspect ? t.width * 100 / t.aspect : 0;
}

// A ratio in hundredths cannot give every height exactly (1152 x 870 is 1.324...): heights
// within 1 % of a mode's are that mode's.
bool same_height(std::uint32_t h, std::uint32_t mode_height) {
    const std::uint32_t diff = h > mode_height ? h - mode_height : mode_height - h;
    return diff * 100 <= mode_height;
}

// The aspect bits of a 1.x standard timing (bits 6-7 of its second byte).
std::uint8_t aspect_bits(std::uint32_t aspect) {
    if (aspect >= 88 && aspect <= 111) return 0;
    if (aspect >= 113 && aspect <= 129) return 2;
    if (aspect >= 130 && aspect <= 155) return 1;
    return 3;  // 112 and 156-200
}

// A 1.x standard timing from a timing code; false when the 1.x form cannot hold it.
bool standard_timing(const TimingCode& t, std::uint8_t out[2]) {
    if (t.interlaced || t.aspect < 88 || t.aspect > 200 || t.rate < 60) return false;
    const std::uint32_t first = t.width / 8 - 31;
    if (first < 2 || first > 255) return false;  // 0 and 1 mark unused entries
    const std::uint32_t rate = t.rate < 123 ? t.rate : 123;
    out[0] = static_cast<std::uint8_t>(first);
    out[1] = static_cast<std::uint8_t>(aspect_bits(t.aspect) << 6 | (rate - 60));
    return true;
}

std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

int MapEstablishedTiming(const std::uint8_t code[4], std::uint8_t established[3]) {
    const TimingCode t = decode(code);
    const std::uint32_t height = height_of(t);
    for (const Established& e : kEstablished) {
        if (e.width != t.width || e.rate != t.rate || e.interlaced != t.interlaced || !same_height(height, e.height))
            continue;
        established[e.byte] = static_cast<std::uint8_t>(established[e.byte] | 1u << e.bit);
        return 1;
    }
    return 0;
}

bool ConvertEdid2To1(const std::uint8_t* in, std::size_t size, std::uint8_t out[kEdid1Bytes]) {
    std::memset(out, 0, kEdid1Bytes);
    if (!in || size < kEdid2Bytes) return false;

    // The table map names the sections after 0x80, in this order; all must end before the checksum.
    const std::uint16_t map = rec::get<std::uint16_t>(in, 0x7E);
    std::size_t at = kSections;
    if (map & 0x20) at += in[kSections] + 1u;                    // luminance table
    at += ((map >> 2) & 7u) * 8;                                // frequency ranges
    at += (map & 3u) * 27;                                      // detailed range limits
    const std::size_t codes_at = at, codes = (map >> 11) & 0x1Fu;
    at += codes * 4;                                            // timing codes
    const std::size_t detailed_at = at, detailed = (map >> 8) & 7u;
    at += detailed * kDetailedBytes;                            // detailed timings
    if (at > kChecksumByte) return false;

    std::memcpy(out, kHeader, sizeof kHeader);
    std::memcpy(out + 8, in + 1, 4);                            // manufacturer and product
    out[16] = in[5];                                            // week
    out[17] = clamp_byte(static_cast<std::int32_t>(rec::get<std::uint16_t>(in, 6)) - 1990);
    out[18] = 1;
    out[19] = 2;
    out[20] = 0x80;
    out[21] = clamp_byte(rec::get<std::uint16_t>(in, 0x72) / 10);  // image size: mm to cm
    out[22] = clamp_byte(rec::get<std::uint16_t>(in, 0x74) / 10);
    out[23] = in[0x56];                                         // gamma
    out[24] = static_cast<std::uint8_t>((in[0x51] & 0xE0) | 0x08);
    std::memcpy(out + 25, in + 0x5E, 10);                       // chromaticity

    for (int i = 0; i < kStandardMax; ++i) out[kStandardOut + 2 * i] = out[kStandardOut + 2 * i + 1] = 0x01;
    int standard = 0;
    for (std::size_t i = 0; i < codes; ++i) {
        const std::uint8_t* code = in + codes_at + 4 * i;
        if (MapEstablishedTiming(code, out + kEstablishedOut)) continue;
        if (standard < kStandardMax && standard_timing(decode(code), out + kStandardOut + 2 * standard)) ++standard;
    }
    const std::size_t copied = detailed < kDetailedMax ? detailed : kDetailedMax;
    std::memcpy(out + kDetailedOut, in + detailed_at, copied * kDetailedBytes);

    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < kEdid1Bytes; ++i) sum = static_cast<std::uint8_t>(sum + out[i]);
    out[kEdid1Bytes - 1] = static_cast<std::uint8_t>(-sum);
    return true;
}
