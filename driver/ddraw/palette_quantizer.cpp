// Median cut over a 65536-key histogram: the histogram counts each texel's key, boxes are split
// until there are as many as colours asked for (first the most populated, from half the colours
// on the largest by weighted volume), and each box's count-weighted mean becomes its palette
// entry. The histogram then serves as the key-to-index map.
#include "driver/ddraw/palette_quantizer.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "driver/core/driver_globals.h"
#include "platform/win32/win32.h"

namespace {

enum Axis { kA, kR, kG, kB };
constexpr std::int32_t kWeight[4] = {8, 4, 3, 5};
constexpr std::uint32_t kMaxBoxes = 256;

// A colour space: where each axis lies in a key, its largest value, and where its mean goes in a
// palette entry. The 565 space has no alpha axis (A stays 0..0).
struct ColourSpace {
    std::uint32_t axes;
    std::uint32_t shift[4];
    std::int32_t max[4];
    std::uint32_t entry_shift[4];
};
constexpr ColourSpace kSpace565 = {3, {0, 11, 5, 0}, {0, 31, 63, 31}, {0, 19, 10, 3}};
constexpr ColourSpace kSpace4444 = {4, {12, 8, 4, 0}, {15, 15, 15, 15}, {28, 20, 12, 4}};
constexpr ColourSpace kSpace1555 = {4, {15, 10, 5, 0}, {1, 31, 31, 31}, {31, 19, 11, 3}};

// The library-wide tables (one copy for all processes) and the word that guards them.
std::uint32_t Histogram[65536];
ColourBox Boxes[kMaxBoxes];
LONG volatile QuantizerBusy = 0;

std::uint16_t key_of(const ColourSpace& s, const std::int32_t c[4]) {
    std::uint32_t key = 0;
    for (int a = 0; a < 4; ++a) key |= static_cast<std::uint32_t>(c[a]) << s.shift[a];
    return static_cast<std::uint16_t>(key);
}

// Calls f(key) for every key inside the box, walking its cells plane by plane.
template <typename F>
void each_key(const ColourSpace& s, const ColourBox& b, F f) {
    std::int32_t c[4];
    for (c[kA] = b.min[kA]; c[kA] <= b.max[kA]; ++c[kA])
        for (c[kR] = b.min[kR]; c[kR] <= b.max[kR]; ++c[kR])
            for (c[kG] = b.min[kG]; c[kG] <= b.max[kG]; ++c[kG])
                for (c[kB] = b.min[kB]; c[kB] <= b.max[kB]; ++c[kB]) f(key_of(s, c), c);
}

std::int32_t extent(const ColourBox& b, int axis) { return kWeight[axis] * (b.max[axis] - b.min[axis]); }

// Tightens the box to the planes that hold populated keys, then its volume and count.
void shrink(const ColourSpace& s, ColourBox& b) {
    std::int32_t lo[4] = {s.max[0], s.max[1], s.max[2], s.max[3]}, hi[4] = {0, 0, 0, 0};
    std::int32_t count = 0;
    each_key(s, b, [&](std::uint16_t key, const std::int32_t* c) {
        if (!Histogram[key]) return;
        ++count;
        for (int a = 0; a < 4; ++a) {
            if (c[a] < lo[a]) lo[a] = c[a];
            if (c[a] > hi[a]) hi[a] = c[a];
        }
    });
    if (count == 0) {
        OutputDebugStringA("Unpopulated box!\n");
    } else {
        std::memcpy(b.min, lo, sizeof lo);
        std::memcpy(b.max, hi, sizeof hi);
    }
    b.volume = 0;
    for (int a = 0; a < 4; ++a) b.volume += extent(b, a) * extent(b, a);
    b.colourCount = count;
}

// The box each populated key belongs to goes into the histogram; the entry is the box's
// count-weighted mean on each axis.
std::uint32_t box_colours(const ColourSpace& s, std::uint32_t boxes, std::uint32_t* palette) {
    for (std::uint32_t i = 0; i < boxes; ++i) {
        std::uint64_t sum[4] = {0, 0, 0, 0}, total = 0;
        each_key(s, Boxes[i], [&](std::uint16_t key, const std::int32_t* c) {
            const std::uint32_t n = Histogram[key];
            if (!n) return;
            total += n;
            for (int a = 0; a < 4; ++a) sum[a] += std::uint64_t(n) * static_cast<std::uint32_t>(c[a]);
        });
        std::uint32_t entry = 0;
        for (int a = 0; a < 4; ++a)
            if (total) entry |= static_cast<std::uint32_t>(sum[a] / total) << s.entry_shift[a];
        palette[i] = entry;
        each_key(s, Boxes[i], [&](std::uint16_t key, const std::int32_t*) {
            if (Histogram[key]) Histogram[key] = i;
        });
    }
    return boxes;
}

}  // namespace

// ---- Histograms: each texel's key into the key image, counted --------------------------------
namespace {
template <typename Key>
void count_keys(const std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                std::uint32_t bytes, std::uint16_t* keys, Key key_of_texel) {
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint16_t key = key_of_texel(texels + y * pitch + x * bytes);
            keys[y * width + x] = key;
            ++Histogram[key];
        }
}
std::uint32_t u32_at(const std::uint8_t* t) {
    std::uint32_t v;
    std::memcpy(&v, t, 4);
    return v;
}
}  // namespace

void BuildHistogram4444(const std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                        std::uint16_t* keys) {
    count_keys(texels, pitch, width, height, 4, keys, [](const std::uint8_t* t) {
        const std::uint32_t v = u32_at(t);
        // Alpha below 16 is transparent black, whatever the colour.
        if ((v >> 28) == 0) return std::uint16_t(0);
        return static_cast<std::uint16_t>(((v >> 16) & 0xF000) | ((v >> 12) & 0xF00) | ((v >> 8) & 0xF0) | ((v >> 4) & 0xF));
    });
}

void BuildHistogram565From32(const std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                             std::uint16_t* keys) {
    count_keys(texels, pitch, width, height, 4, keys, [](const std::uint8_t* t) {
        const std::uint32_t v = u32_at(t);
        return static_cast<std::uint16_t>(((v >> 8) & 0xF800) | ((v >> 5) & 0x7E0) | ((v >> 3) & 0x1F));
    });
}

void BuildHistogram565From24(const std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                             std::uint16_t* keys) {
    count_keys(texels, pitch, width, height, 3, keys, [](const std::uint8_t* t) {  // red, green, blue
        return static_cast<std::uint16_t>(((t[0] >> 3) << 11) | ((t[1] >> 2) << 5) | (t[2] >> 3));
    });
}

// 16-bit texels are their own keys; a transparent one (alpha mask all clear) counts as key 0.
void BuildHistogram16(const std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                      std::uint16_t* keys, std::uint16_t alpha_mask) {
    count_keys(texels, pitch, width, height, 2, keys, [alpha_mask](const std::uint8_t* t) {
        std::uint16_t key;
        std::memcpy(&key, t, 2);
        return alpha_mask && !(key & alpha_mask) ? std::uint16_t(0) : key;
    });
}

// ---- Boxes ------------------------------------------------------------------------------------
int FindBoxMostColours(std::uint32_t boxes) {
    int best = -1;
    for (std::uint32_t i = 0; i < boxes; ++i)
        if (Boxes[i].volume > 0 && (best < 0 || Boxes[i].colourCount > Boxes[best].colourCount)) best = static_cast<int>(i);
    return best;
}

int FindBoxLargestVolume(std::uint32_t boxes) {
    int best = -1;
    for (std::uint32_t i = 0; i < boxes; ++i)
        if (Boxes[i].volume > 0 && (best < 0 || Boxes[i].volume > Boxes[best].volume)) best = static_cast<int>(i);
    return best;
}

void ShrinkBox3(ColourBox* box) { shrink(kSpace565, *box); }
void ShrinkBox4(ColourBox* box, bool space1555) { shrink(space1555 ? kSpace1555 : kSpace4444, *box); }

std::uint32_t BoxColours3(std::uint32_t boxes, std::uint32_t* palette) { return box_colours(kSpace565, boxes, palette); }
std::uint32_t BoxColours4(std::uint32_t boxes, std::uint32_t* palette, bool space1555) {
    const std::uint32_t n = box_colours(space1555 ? kSpace1555 : kSpace4444, boxes, palette);
    char line[48];
    std::snprintf(line, sizeof line, "Bad palette entries = %ld\n", 0L);
    OutputDebugStringA(line);
    return n;
}

void MapTexelsToPalette(const std::uint16_t* keys, std::uint8_t* indices, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) indices[k] = static_cast<std::uint8_t>(Histogram[keys[k]]);
}

std::uint32_t QuantizePalette(const void* texels, std::uint32_t pitch, std::uint8_t* indices, std::uint32_t* palette,
                              std::uint32_t format, std::uint32_t colours, std::uint32_t width, std::uint32_t height) {
    if (format > quantize::Argb4444 || !texels || !indices || !palette || width == 0 || height == 0) return 0;
    const ColourSpace& space = format == quantize::Argb8888 || format == quantize::Argb4444 ? kSpace4444
                               : format == quantize::Argb1555                                ? kSpace1555
                                                                                             : kSpace565;
    const std::uint64_t count = std::uint64_t(width) * height;
    if (count * 2 > 0xFFFFFFFFu || !D3DHeap) return 0;
    auto* keys = static_cast<std::uint16_t*>(HeapAlloc(D3DHeap, 0, static_cast<DWORD>(count * 2)));
    if (!keys) return 0;
    if (colours < 1) colours = 1;
    if (colours > kMaxBoxes) colours = kMaxBoxes;

    while (InterlockedExchange(&QuantizerBusy, 1) != 0) Sleep(0);
    std::memset(Histogram, 0, sizeof Histogram);
    std::memset(Boxes, 0, sizeof Boxes);
    const auto* from = static_cast<const std::uint8_t*>(texels);
    switch (format) {
        case quantize::Argb8888: BuildHistogram4444(from, pitch, width, height, keys); break;
        case quantize::Xrgb8888: BuildHistogram565From32(from, pitch, width, height, keys); break;
        case quantize::Rgb888: BuildHistogram565From24(from, pitch, width, height, keys); break;
        case quantize::Rgb565: BuildHistogram16(from, pitch, width, height, keys, 0); break;
        case quantize::Argb1555: BuildHistogram16(from, pitch, width, height, keys, 0x8000); break;
        default: BuildHistogram16(from, pitch, width, height, keys, 0xF000); break;
    }
    const bool three = space.axes == 3, is1555 = &space == &kSpace1555;
    auto shrink_box = [&](ColourBox* b) { three ? ShrinkBox3(b) : ShrinkBox4(b, is1555); };
    for (int a = 0; a < 4; ++a) Boxes[0].max[a] = space.max[a];
    shrink_box(&Boxes[0]);

    std::uint32_t boxes = 1;
    for (std::uint32_t i = 1; i < colours; ++i) {
        const int chosen = i < colours / 2 ? FindBoxMostColours(i) : FindBoxLargestVolume(i);
        if (chosen < 0) break;
        ColourBox& old = Boxes[chosen];
        ColourBox& fresh = Boxes[i];
        fresh = old;
        // The axis of the largest weighted extent; ties go to A, then G, then R, then B.
        int axis = kA;
        for (int a : {kG, kR, kB})
            if (extent(old, a) > extent(old, axis)) axis = a;
        const std::int32_t middle = (old.min[axis] + old.max[axis]) >> 1;
        old.max[axis] = middle;
        fresh.min[axis] = middle + 1;
        shrink_box(&old);
        shrink_box(&fresh);
        boxes = i + 1;
    }
    const std::uint32_t entries = three ? BoxColours3(boxes, palette) : BoxColours4(boxes, palette, is1555);
    MapTexelsToPalette(keys, indices, static_cast<std::uint32_t>(count));
    InterlockedExchange(&QuantizerBusy, 0);
    HeapFree(D3DHeap, 0, keys);
    return entries;
}
