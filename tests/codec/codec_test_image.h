// Test images for the codec: 32-bit A8R8G8B8 sources and decoding helpers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/codec.h"

namespace codec_test {

// Each channel is assumed to fit 8 bits; Argb(255, 0, 0, 0) gives 0xFF000000, the opaque black
// default fill.
constexpr std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A direct-colour source of 32-bit texels with 8-bit channels (alpha in the top byte).
struct Image {
    DWORD width = 0, height = 0;
    std::vector<std::uint32_t> texels;
    // The descriptor is filled in by the constructor, but its lpSurface is left for source() to
    // set.
    DDSURFACEDESC desc{};

    // The pitch is four bytes a texel with no row padding, so texels packs the rows tightly.
    Image(DWORD w, DWORD h, std::uint32_t fill = Argb(255, 0, 0, 0)) : width(w), height(h), texels(w * h, fill) {
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
        desc.dwWidth = w;
        desc.dwHeight = h;
        desc.lPitch = static_cast<LONG>(w * 4);
        SetArgb32PixelFormat(&desc.ddpfPixelFormat);
    }
    // Row-major: texel (x, y) is at y * width + x.
    std::uint32_t& at(DWORD x, DWORD y) { return texels[y * width + x]; }
    // The pointer is set at each call, so it points at this object's current buffer even after a
    // copy or move.
    const DDSURFACEDESC* source() {
        desc.lpSurface = texels.data();
        return &desc;
    }
};

// These are the red, green and blue weights passed to the encoder.
constexpr float kGlovanWeights[3] = {0.3086f, 0.6094f, 0.0820f};

struct Encoded {
    DDSURFACEDESC desc{};
    std::vector<std::uint8_t> bytes;
};

inline Encoded Encode(Image& image, EncodeType type, const PALETTEENTRY* palette = nullptr,
                      CodecBuild build = CodecBuild::Glovan) {
    Encoded e;
    // The buffer is prefilled with 0xCD so that bytes the encoder leaves unwritten stand out.
    e.bytes.assign(GetEncodedSize(image.source(), type), 0xCD);
    EncodeImage(image.source(), palette, &e.desc, e.bytes.data(), type, kGlovanWeights[0], kGlovanWeights[1],
                kGlovanWeights[2], build);
    return e;
}

inline std::vector<std::uint32_t> Decode(Encoded& e, CodecBuild build = CodecBuild::Glovan) {
    e.desc.lpSurface = e.bytes.data();
    // The output is prefilled with 0xDEADBEEF, one word for every 4 decoded bytes, so texels the
    // decoder skips show up.
    std::vector<std::uint32_t> out(GetDecodedSize(&e.desc) / 4, 0xDEADBEEF);
    DDSURFACEDESC decoded{};
    DecodeImage(&e.desc, &decoded, out.data(), build);
    return out;
}

inline DxtColorBlock ColorBlockAt(const Encoded& e, std::size_t offset) {
    DxtColorBlock block;
    // Copying the bytes with memcpy reads a block at any byte offset without an unaligned access.
    std::memcpy(&block, e.bytes.data() + offset, sizeof block);
    return block;
}

inline unsigned IndexOf(const DxtColorBlock& block, int t) { return (block.indices >> (2 * t)) & 3u; }

}  // namespace codec_test
