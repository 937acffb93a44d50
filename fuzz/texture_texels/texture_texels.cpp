// Fuzz target: an application's texels through the palette quantiser and through the stored
// forms of a texture level. Input: byte 0 the quantiser's source format, byte 1 the colours asked
// for, byte 2 log2 of the width and height (low and high nibble, each taken modulo 7), byte 3 the
// stored form of the level (8, 16, 32 bits, or 8- or 16-byte blocks), then the texels (missing
// bytes read as zero). Rules: the quantiser writes as many entries as the colours allow, at least
// one, and every index names one of them; with no more 5:6:5 colours than entries it is lossless;
// a level written into its stored form and read back is the level.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "driver/core/dll_entry.h"
#include "driver/ddraw/palette_quantizer.h"
#include "driver/ddraw/texture_layout.h"
#include "driver/ddraw/texture_tilers.h"

namespace {

bool attached() {
    static const bool done = DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr) != 0;
    return done;
}

std::uint32_t texel_bytes(std::uint32_t format) {
    switch (format) {
        case quantize::Argb8888:
        case quantize::Xrgb8888: return 4;
        case quantize::Rgb888: return 3;
        default: return 2;
    }
}

void quantise(const std::vector<std::uint8_t>& texels, std::uint32_t format, std::uint32_t colours, std::uint32_t w,
              std::uint32_t h) {
    const std::uint32_t bytes = texel_bytes(format);
    std::vector<std::uint8_t> indices(w * h, 0xEE);
    std::uint32_t palette[257];
    for (std::uint32_t& e : palette) e = 0xDEADBEEF;
    const std::uint32_t n = QuantizePalette(texels.data(), w * bytes, indices.data(), palette, format, colours, w, h);
    if (format > quantize::Argb4444) {
        if (n != 0 || palette[0] != 0xDEADBEEF || indices[0] != 0xEE) std::abort();
        return;
    }
    const std::uint32_t most = colours < 1 ? 1 : colours > 256 ? 256 : colours;
    if (n < 1 || n > most || palette[n] != 0xDEADBEEF) std::abort();
    for (std::uint8_t i : indices)
        if (i >= n) std::abort();
    if (format != quantize::Rgb565) return;
    std::set<std::uint16_t> distinct;
    for (std::uint32_t k = 0; k < w * h; ++k) {
        std::uint16_t t;
        std::memcpy(&t, texels.data() + 2 * k, 2);
        distinct.insert(t);
    }
    if (distinct.size() > n) return;
    for (std::uint32_t k = 0; k < w * h; ++k) {
        std::uint16_t t;
        std::memcpy(&t, texels.data() + 2 * k, 2);
        const std::uint32_t e = palette[indices[k]];
        if ((((e >> 8) & 0xF800) | ((e >> 5) & 0x7E0) | ((e >> 3) & 0x1F)) != t) std::abort();
    }
}

void round_trip(const std::vector<std::uint8_t>& texels, std::uint32_t form, std::uint32_t w, std::uint32_t h) {
    static const StoredTexels kForms[] = {{8, BlockKind::None},   {16, BlockKind::None},
                                          {32, BlockKind::None},  {4, BlockKind::Colour},
                                          {8, BlockKind::ExplicitAlpha}, {8, BlockKind::InterpolatedAlpha}};
    const StoredTexels t = kForms[form % 6];
    LevelLayout l;
    if (!TextureLevelLayout(w, h, t, &l)) std::abort();
    // Compressed levels of one block repeat their texels inside it: only whole blocks round-trip.
    if (IsCompressed(t) && (w < 4 || h < 4)) return;
    const std::uint32_t pitch = l.units_w * l.unit_bytes, size = pitch * l.units_h;
    std::vector<std::uint8_t> linear(size), stored(l.bytes, 0), back(size, 0x5A);
    for (std::uint32_t i = 0; i < size; ++i) linear[i] = texels[i % texels.size()];
    LinearToTiledCopy(stored.data(), linear.data(), pitch, w, h, t);
    TiledToLinearCopy(back.data(), pitch, stored.data(), w, h, t);
    if (back != linear) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || !attached()) return 0;
    const std::uint32_t format = data[0] % 8, colours = data[1], w = 1u << (data[2] % 16 % 7), h = 1u << (data[2] / 16 % 7);
    std::vector<std::uint8_t> texels(w * h * 4, 0);
    std::memcpy(texels.data(), data + 4, size - 4 < texels.size() ? size - 4 : texels.size());
    quantise(texels, format, colours, w, h);
    round_trip(texels, data[3], w, h);
    return 0;
}
