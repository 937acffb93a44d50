// Made-up photographs for the codec's golden outputs and its benchmark: A8R8G8B8 images drawn from
// a seeded generator, each cut by two straight edges into up to four regions, and each region one
// of a smooth gradient, a gradient under noise, a flat area or a fine two-colour pattern. Alpha
// follows the regions too (opaque, clear, a ramp or noise), and small flat patches carry the
// colour kPhotoKey for colour-key encodes. Only integer and plain double arithmetic, so the same
// seed gives the same image in every build.
#pragma once

#include <cstdint>
#include <vector>

namespace codec_test {

constexpr std::uint32_t kPhotoKey = 0x204060;

// xorshift32.
struct PhotoRng {
    std::uint32_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    unsigned byte() { return next() >> 24; }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    double unit() { return static_cast<double>(next() >> 8) / 16777216.0; }  // 0..1
};

inline int ClampByte(double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); }

inline std::vector<std::uint32_t> MakePhoto(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    PhotoRng rng{seed * 2654435761u + 0x9E3779B9u};
    for (int i = 0; i < 4; ++i) rng.next();
    struct Edge {
        double a, b, c;
    } edges[2];
    for (Edge& e : edges) {
        e.a = rng.unit() * 2 - 1;
        e.b = rng.unit() * 2 - 1;
        double px = rng.unit() * width;
        double py = rng.unit() * height;
        e.c = -(e.a * px + e.b * py);
    }
    struct Region {
        int kind;       // 0 gradient, 1 gradient and noise, 2 flat, 3 pattern
        int alphaKind;  // 0 opaque, 1 clear, 2 ramp, 3 noise
        double base[3], dx[3], dy[3];
        int other[3];
        int noise;
    } regions[4];
    for (Region& r : regions) {
        r.kind = rng.below(4);
        r.alphaKind = rng.below(4);
        for (int c = 0; c < 3; ++c) {
            r.base[c] = rng.below(256);
            r.dx[c] = (rng.unit() * 2 - 1) * 256.0 / (width + 1);
            r.dy[c] = (rng.unit() * 2 - 1) * 256.0 / (height + 1);
            r.other[c] = rng.below(256);
        }
        r.noise = 4 + rng.below(40);
    }
    // Colour-key patches: one to three small squares.
    struct Patch {
        std::uint32_t x, y, size;
    } patches[3];
    int patchCount = 1 + rng.below(3);
    for (int i = 0; i < patchCount; ++i)
        patches[i] = {static_cast<std::uint32_t>(rng.below(static_cast<int>(width))),
                      static_cast<std::uint32_t>(rng.below(static_cast<int>(height))),
                      static_cast<std::uint32_t>(2 + rng.below(6))};

    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            int side0 = edges[0].a * x + edges[0].b * y + edges[0].c < 0;
            int side1 = edges[1].a * x + edges[1].b * y + edges[1].c < 0;
            const Region& r = regions[side0 * 2 + side1];
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                double v = r.base[c] + r.dx[c] * x + r.dy[c] * y;
                switch (r.kind) {
                    case 1: v += rng.below(2 * r.noise + 1) - r.noise; break;
                    case 2: v = r.base[c]; break;
                    case 3: v = ((x / 2 + y / 2) & 1) ? r.other[c] : r.base[c]; break;
                    default: break;
                }
                rgb[c] = ClampByte(v);
            }
            int alpha = 255;
            switch (r.alphaKind) {
                case 1: alpha = 0; break;
                case 2: alpha = ClampByte(255.0 * (x + y) / (width + height)); break;
                case 3: alpha = rng.below(256); break;
                default: break;
            }
            std::uint32_t v = (static_cast<std::uint32_t>(alpha) << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
            for (int i = 0; i < patchCount; ++i)
                if (x - patches[i].x < patches[i].size && y - patches[i].y < patches[i].size)
                    v = (v & 0xFF000000u) | kPhotoKey;
            texels[static_cast<std::size_t>(y) * width + x] = v;
        }
    }
    return texels;
}

}  // namespace codec_test
