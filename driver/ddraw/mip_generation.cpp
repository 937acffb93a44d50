// GenerateMipLevel: each texel of the next level from the 2x2 group at twice its place, field by
// field. The plain form rounds colour fields up ((sum + 3) >> 2); the packed form of option FF,
// which works on whole 32-bit words, rounds every field to nearest ((sum + 2) >> 2).
#include <cstring>

#include "driver/core/driver_options.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_load.h"

namespace {

struct Field {
    std::uint32_t shift, bits;
    bool alpha;
};
struct Layout {
    Field f[4];
    int n;
};

Layout layout_of(std::uint32_t code) {
    switch (code) {
        case texel::Argb1555: return {{{15, 1, true}, {10, 5, false}, {5, 5, false}, {0, 5, false}}, 4};
        case texel::Argb4444: return {{{12, 4, true}, {8, 4, false}, {4, 4, false}, {0, 4, false}}, 4};
        case texel::Bits32: return {{{24, 8, true}, {16, 8, false}, {8, 8, false}, {0, 8, false}}, 4};
        // The default is the 565 layout with three fields; its fourth field is never read because
        // n is 3.
        default: return {{{11, 5, false}, {5, 6, false}, {0, 5, false}, {0, 0, false}}, 3};
    }
}

std::uint32_t texel_at(const std::uint8_t* p, std::uint32_t bytes) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

}  // namespace

void GenerateMipLevel(const std::uint8_t* source, std::uint32_t pitch, std::uint8_t* dest, std::uint32_t width,
                      std::uint32_t height, std::uint32_t bits, std::uint32_t code, SharedDriverData* sd) {
    const std::uint32_t bytes = bits / 8;
    // Formats under 8 bits (bytes of 0) and empty levels write nothing.
    if (bytes == 0 || width == 0 || height == 0) return;
    // Odd sizes round up. Example: a 5x3 level gives a 3x2 level.
    const std::uint32_t out_w = (width + 1) / 2, out_h = (height + 1) / 2;
    const bool packed = (sdd::DriverOptions.get(sd) & opt::FF) && (bits == 32 || (bits == 16 && width >= 4));
    const Layout l = layout_of(code);
    std::uint32_t alternate = 0;  // a 1555 alpha of two set bits out of four: 0 and 1 in turn
    for (std::uint32_t y = 0; y < out_h; ++y) {
        const std::uint8_t* row0 = source + (2 * y) * pitch;
        const std::uint8_t* row1 = source + (2 * y + 1 < height ? 2 * y + 1 : 2 * y) * pitch;
        for (std::uint32_t x = 0; x < out_w; ++x) {
            const std::uint32_t x1 = 2 * x + 1 < width ? 2 * x + 1 : 2 * x;
            const std::uint32_t v[4] = {texel_at(row0 + 2 * x * bytes, bytes), texel_at(row0 + x1 * bytes, bytes),
                                        texel_at(row1 + 2 * x * bytes, bytes), texel_at(row1 + x1 * bytes, bytes)};
            std::uint32_t out = v[0];
            // 8-bit texels are not averaged: the group's top-left texel is copied as is.
            if (bits != 8) {
                out = 0;
                for (int i = 0; i < l.n; ++i) {
                    const Field& f = l.f[i];
                    const std::uint32_t mask = (1u << f.bits) - 1;
                    std::uint32_t sum = 0;
                    for (std::uint32_t t : v) sum += (t >> f.shift) & mask;
                    std::uint32_t avg;
                    if (f.alpha && f.bits == 1) {
                        // In packed form, 2 or more set alphas of 4 give 1. In plain form, 3 or 4
                        // give 1, 2 gives 0 and 1 on alternate calls, and 0 or 1 give 0.
                        avg = packed ? sum >= 2 : sum >= 3 ? 1 : sum == 2 ? (alternate++ & 1) : 0;
                    } else {
                        // Example: a 5-bit field with 1, 0, 0, 0 sums to 1. Plain form gives (1 +
                        // 3) >> 2 = 1, while packed form and alpha fields give (1 + 2) >> 2 = 0.
                        avg = (sum + (packed || f.alpha ? 2 : 3)) >> 2;
                    }
                    out |= (avg & mask) << f.shift;
                }
            }
            // Output rows are packed tightly, out_w * bytes apart, regardless of the source pitch.
            const std::uint32_t at = (y * out_w + x) * bytes;
            std::memcpy(dest + at, &out, bytes);
        }
    }
}
