// The palette quantiser against a median cut written out here on its own (a list of the distinct
// keys instead of a histogram table), and its edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "driver/core/dll_entry.h"
#include "driver/ddraw/palette_quantizer.h"
#include "platform/fault/control.h"
#include "platform/win32/control.h"

namespace {

// ---- The reference median cut ----------------------------------------------------------------
struct Space {
    int axes;
    // The shift and top of each axis cut its coordinate out of a 16-bit key, with top doubling as
    // the mask; place puts the coordinate into the high bits of that channel's byte in an A8R8G8B8
    // palette entry, so a 4444 red of 3 becomes 0x30 in bits 16-23.
    int shift[4], top[4], place[4];  // A, R, G, B: key bit position, largest value, entry bit position
};
// With three axes the A coordinate is always 0, so 5:6:5 boxes split only on R, G and B.
const Space k565{3, {0, 11, 5, 0}, {0, 31, 63, 31}, {0, 19, 10, 3}};
const Space k4444{4, {12, 8, 4, 0}, {15, 15, 15, 15}, {28, 20, 12, 4}};
const Space k1555{4, {15, 10, 5, 0}, {1, 31, 31, 31}, {31, 19, 11, 3}};
// Each axis's extent is multiplied by its weight before the extents are compared or squared; the
// order is A, R, G, B.
const int kWeights[4] = {8, 4, 3, 5};

// Takes the coordinate of `key` on `axis`, for example R of 4444 key 0xF201 is (0xF201 >> 8) & 15
// = 2.
int coord(const Space& s, std::uint16_t key, int axis) {
    if (s.axes == 3 && axis == 0) return 0;
    return (key >> s.shift[axis]) & s.top[axis];
}

// A box holds inclusive bounds per axis, the sum of squared weighted extents used as its volume,
// and the number of distinct keys inside.
struct RefBox {
    int lo[4], hi[4];
    long volume;
    int count;
};

bool inside(const Space& s, const RefBox& b, std::uint16_t key) {
    for (int a = 0; a < 4; ++a) {
        const int c = coord(s, key, a);
        if (c < b.lo[a] || c > b.hi[a]) return false;
    }
    return true;
}

// Tightens `b` to the bounding box of the distinct keys it contains and recomputes volume and
// count; a box holding no key keeps its old bounds.
void ref_shrink(const Space& s, const std::map<std::uint16_t, int>& keys, RefBox& b) {
    int lo[4] = {99, 99, 99, 99}, hi[4] = {-1, -1, -1, -1}, count = 0;
    for (const auto& [key, n] : keys) {
        if (!inside(s, b, key)) continue;
        ++count;
        for (int a = 0; a < 4; ++a) {
            lo[a] = std::min(lo[a], coord(s, key, a));
            hi[a] = std::max(hi[a], coord(s, key, a));
        }
    }
    if (count) {
        std::copy(lo, lo + 4, b.lo);
        std::copy(hi, hi + 4, b.hi);
    }
    b.volume = 0;
    // A box of one key has every extent 0 and so volume 0, which keeps it from being split again.
    for (int a = 0; a < 4; ++a) b.volume += long(kWeights[a] * (b.hi[a] - b.lo[a])) * (kWeights[a] * (b.hi[a] - b.lo[a]));
    b.count = count;
}

struct RefResult {
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;
};

// Runs a median cut over the distinct keys of `texel_keys`: start with one box over the whole
// space, split one box per extra colour, then give each box the population-weighted mean of its
// keys.
RefResult reference(const Space& s, const std::vector<std::uint16_t>& texel_keys, int colours) {
    std::map<std::uint16_t, int> keys;
    for (std::uint16_t k : texel_keys) ++keys[k];
    std::vector<RefBox> boxes(1);
    for (int a = 0; a < 4; ++a) {
        boxes[0].lo[a] = 0;
        boxes[0].hi[a] = s.axes == 3 && a == 0 ? 0 : s.top[a];
    }
    ref_shrink(s, keys, boxes[0]);
    for (int i = 1; i < colours; ++i) {
        int pick = -1;
        for (int j = 0; j < i; ++j) {
            const RefBox& b = boxes[j];
            if (b.volume <= 0) continue;
            // For the first half of the colours the box with the most distinct keys is split,
            // afterwards the box with the largest volume; the strict comparison keeps the earliest
            // box on ties.
            const bool by_count = i < colours / 2;
            if (pick < 0 || (by_count ? b.count > boxes[pick].count : b.volume > boxes[pick].volume)) pick = j;
        }
        // Stops early once every box holds a single key, so the palette can be shorter than
        // `colours`.
        if (pick < 0) break;
        RefBox copy = boxes[pick];
        int axis = 0;  // A wins ties, then G, then R, then B
        for (int a : {2, 1, 3})
            if (kWeights[a] * (copy.hi[a] - copy.lo[a]) > kWeights[axis] * (copy.hi[axis] - copy.lo[axis])) axis = a;
        // The lower half keeps lo to mid and the new box takes mid + 1 to hi: G from 0 to 3 gives
        // 0-1 and 2-3.
        const int mid = (copy.lo[axis] + copy.hi[axis]) >> 1;
        boxes[pick].hi[axis] = mid;
        copy.lo[axis] = mid + 1;
        ref_shrink(s, keys, boxes[pick]);
        ref_shrink(s, keys, copy);
        // The new box goes at the end, so the index of a box is the order in which it was created.
        boxes.push_back(copy);
    }
    RefResult r;
    std::map<std::uint16_t, std::uint8_t> box_of;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        long sum[4] = {0, 0, 0, 0}, total = 0;
        for (const auto& [key, n] : keys)
            if (inside(s, boxes[b], key)) {
                box_of[key] = static_cast<std::uint8_t>(b);
                total += n;
                for (int a = 0; a < 4; ++a) sum[a] += long(n) * coord(s, key, a);
            }
        std::uint32_t e = 0;
        // Each mean is truncated by the integer division, so R values 0 and 2 with population 1
        // each give 1.
        for (int a = 0; a < 4; ++a) e |= std::uint32_t(sum[a] / total) << s.place[a];
        r.palette.push_back(e);
    }
    // The boxes never overlap, so each key maps to exactly one box and each texel gets the index
    // of that box.
    for (std::uint16_t k : texel_keys) r.indices.push_back(box_of[k]);
    return r;
}

// Keys as each source format defines them.
std::uint16_t key_of(std::uint32_t format, const std::uint8_t* t) {
    std::uint32_t v = 0;
    // Argb8888 keeps the top nibble of each channel and Xrgb8888 and Rgb888 keep the 5:6:5 top
    // bits, with byte 0 of Rgb888 as red; any alpha below 16, a clear 1555 alpha bit or a zero
    // 4444 alpha nibble gives key 0.
    switch (format) {
        case quantize::Argb8888:
            std::memcpy(&v, t, 4);
            if ((v >> 24) < 16) return 0;
            return static_cast<std::uint16_t>(((v >> 28) << 12) | (((v >> 20) & 15) << 8) | (((v >> 12) & 15) << 4) | ((v >> 4) & 15));
        case quantize::Xrgb8888:
            std::memcpy(&v, t, 4);
            return static_cast<std::uint16_t>((((v >> 19) & 31) << 11) | (((v >> 10) & 63) << 5) | ((v >> 3) & 31));
        case quantize::Rgb888: return static_cast<std::uint16_t>(((t[0] >> 3) << 11) | ((t[1] >> 2) << 5) | (t[2] >> 3));
        default: {
            std::uint16_t k;
            std::memcpy(&k, t, 2);
            if (format == quantize::Argb1555 && !(k & 0x8000)) return 0;
            if (format == quantize::Argb4444 && !(k & 0xF000)) return 0;
            return k;
        }
    }
}

// Argb8888 shares the 4444 space because its keys are nibbles, and every format that is not 1555
// falls back to the 5:6:5 space.
const Space& space_of(std::uint32_t format) {
    if (format == quantize::Argb8888 || format == quantize::Argb4444) return k4444;
    return format == quantize::Argb1555 ? k1555 : k565;
}
// The formats numbered 0 and 1 take 4 bytes per texel, format 2 takes 3, and the rest take 2.
std::uint32_t bytes_of(std::uint32_t format) { return format <= 1 ? 4 : format == 2 ? 3 : 2; }

class PaletteQuantizer : public testing::Test {
protected:
    void SetUp() override { DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr); }
    void TearDown() override { DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr); }

    // An image of `distinct` colours spread over the format's range, rows padded to `pitch`.
    std::vector<std::uint8_t> Image(std::uint32_t format, std::uint32_t w, std::uint32_t h, std::uint32_t pitch,
                                    std::uint32_t distinct, std::uint32_t seed) {
        std::vector<std::uint32_t> colours(distinct);
        std::uint32_t s = seed;
        auto next = [&] { return s = s * 1664525u + 1013904223u; };
        for (auto& c : colours) c = next();
        std::vector<std::uint8_t> img(pitch * h, 0xCD);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                // Runs of one colour with a skew, so the populations differ.
                const std::uint32_t c = colours[(next() >> 8) % distinct % (1 + (next() >> 12) % distinct)];
                // Only the low bytes_of(format) bytes of the random colour are stored, and the
                // padding at the end of each row keeps its 0xCD.
                std::memcpy(&img[y * pitch + x * bytes_of(format)], &c, bytes_of(format));
            }
        return img;
    }
    void ExpectLikeReference(std::uint32_t format, std::uint32_t w, std::uint32_t h, std::uint32_t distinct,
                             std::uint32_t colours) {
        // The 12 bytes of padding per row mean the result only matches if the quantiser steps rows
        // by `pitch` and not by the width.
        const std::uint32_t pitch = w * bytes_of(format) + 12;
        const auto img = Image(format, w, h, pitch, distinct, w * 31 + h + format + colours);
        std::vector<std::uint16_t> keys;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) keys.push_back(key_of(format, &img[y * pitch + x * bytes_of(format)]));
        const RefResult want = reference(space_of(format), keys, static_cast<int>(std::min(colours, 256u)));
        std::vector<std::uint8_t> indices(w * h, 0xEE);
        // There are 257 entries because at most 256 are asked for, so palette[n] always exists and
        // shows whether anything was written past the last box.
        std::vector<std::uint32_t> palette(257, 0xDEADBEEF);
        const std::uint32_t n = QuantizePalette(img.data(), pitch, indices.data(), palette.data(), format, colours, w, h);
        ASSERT_EQ(n, want.palette.size());
        EXPECT_TRUE(std::equal(want.palette.begin(), want.palette.end(), palette.begin())) << "palette";
        EXPECT_EQ(palette[n], 0xDEADBEEFu) << "no entry beyond the boxes";
        EXPECT_TRUE(indices == want.indices) << "indices";
    }
};

}  // namespace

TEST_F(PaletteQuantizer, MatchesTheReferenceForEveryFormat) {
    for (std::uint32_t format = 0; format <= 5; ++format) {
        SCOPED_TRACE(format);
        ExpectLikeReference(format, 64, 32, 2000, 256);  // more than 256 keys: population, then volume
        ExpectLikeReference(format, 16, 16, 40, 256);    // fewer keys than colours
        ExpectLikeReference(format, 32, 8, 300, 16);     // few colours asked for
        ExpectLikeReference(format, 8, 8, 30, 1000);     // more than 256 asked: 256
    }
}

// 256 or fewer distinct 5:6:5 colours come back exactly.
TEST_F(PaletteQuantizer, LosslessUpTo256Colours) {
    std::vector<std::uint16_t> img(32 * 8);
    // 0x1F3 is odd, so i * 0x1F3 gives a different 16-bit value for each i below 65536, and 256
    // texels give 256 distinct keys.
    for (std::uint32_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint16_t>(i * 0x1F3 + 7);  // 256 distinct
    std::vector<std::uint8_t> indices(img.size());
    std::uint32_t palette[256];
    ASSERT_EQ(QuantizePalette(img.data(), 64, indices.data(), palette, quantize::Rgb565, 256, 32, 8), 256u);
    for (std::uint32_t i = 0; i < img.size(); ++i) {
        const std::uint32_t e = palette[indices[i]];
        // Packs the R, G and B fields, taken from bits 19, 10 and 3 of the entry, back into 5:6:5.
        EXPECT_EQ(((e >> 8) & 0xF800) | ((e >> 5) & 0x7E0) | ((e >> 3) & 0x1F), img[i]) << i;
    }
}

TEST_F(PaletteQuantizer, EdgeCases) {
    std::uint32_t palette[256];
    std::uint8_t indices[64];
    // One colour: one box, one entry, every index 0.
    std::vector<std::uint32_t> one(64, 0xFF336699);
    std::memset(indices, 0xEE, sizeof indices);
    ASSERT_EQ(QuantizePalette(one.data(), 32, indices, palette, quantize::Argb8888, 256, 8, 8), 1u);
    // Key nibbles F, 3, 6 and 9 of 0xFF336699 are placed at bits 28, 20, 12 and 4.
    EXPECT_EQ(palette[0], 0xF0306090u) << "the top nibble of each channel";
    EXPECT_TRUE(std::all_of(indices, indices + 64, [](std::uint8_t i) { return i == 0; }));
    EXPECT_EQ(win32::debug_lines().back(), "Bad palette entries = 0\n");
    // Alpha 0x0F is transparent black (key 0), like alpha 0.
    const std::uint32_t two[2] = {0x0FFFFFFF, 0x00000000};
    // Both texels get key 0, so there is one box and its mean is 0.
    ASSERT_EQ(QuantizePalette(two, 8, indices, palette, quantize::Argb8888, 256, 2, 1), 1u);
    EXPECT_EQ(palette[0], 0u);
    // Extents A 0, R 2, G 3, B 1 (weighted 0, 8, 9, 5): split on G, so (0,0,0) and (2,0,1) share a box.
    const std::uint16_t three[3] = {0xF000, 0xF201, 0xF030};
    // With two colours, i = 1 is not below 2 / 2, so the split goes by volume; the only box is
    // split on G at (0 + 3) >> 1 = 1.
    ASSERT_EQ(QuantizePalette(three, 6, indices, palette, quantize::Argb4444, 2, 3, 1), 2u);
    EXPECT_EQ(indices[0], indices[1]);
    EXPECT_NE(indices[0], indices[2]);
    EXPECT_EQ(palette[indices[0]], (15u << 28) | (1u << 20) | (0u << 12) | (0u << 4)) << "means 1, 0, 0";
    EXPECT_EQ(palette[indices[2]], (15u << 28) | (3u << 12));
    // Format 6 is unknown: nothing written.
    std::memset(indices, 0xEE, sizeof indices);
    palette[0] = 0x12345678;
    // Format 6 is past the last format tested, so nothing is written and 0 is returned.
    EXPECT_EQ(QuantizePalette(one.data(), 32, indices, palette, 6, 256, 8, 8), 0u);
    EXPECT_EQ(palette[0], 0x12345678u);
    EXPECT_EQ(indices[0], 0xEE);
}

// Without its working image the quantiser writes nothing and says so.
TEST_F(PaletteQuantizer, NoWorkingImage) {
    std::vector<std::uint16_t> img(16, 0x1234);
    std::uint8_t indices[16];
    std::memset(indices, 0xEE, sizeof indices);
    std::uint32_t palette[1] = {7};
    // With HeapAlloc made to fail, the call returns 0 and leaves the indices and the palette as
    // they were.
    fault::fail_call("HeapAlloc");
    EXPECT_EQ(QuantizePalette(img.data(), 8, indices, palette, quantize::Rgb565, 256, 4, 4), 0u);
    EXPECT_EQ(indices[0], 0xEE);
    EXPECT_EQ(palette[0], 7u);
}
