// Texture images inside the device: texels stored from the layouts clients give, and the nearest
// texel a fragment samples, combined with the fragment's colour by the texture environment.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ferrox/raster.h"

namespace ferrox::raster {

namespace {

// Multi-byte texels are read little-endian whatever the host's byte order.
std::uint32_t read_u16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t read_u32(const std::uint8_t* p) { return read_u16(p) | read_u16(p + 2) << 16; }

// One texel of an uncompressed layout as the value the texture keeps.
std::uint32_t texel_value(std::uint32_t layout, const std::uint8_t* p) {
    switch (layout) {
        case kTexelsIndex: return p[0];
        // The single component is repeated into red, green and blue, with alpha opaque: 0x40 gives
        // 0xFF404040.
        case kTexelsOneComponent: return 0xFF000000u | p[0] * 0x010101u;
        case kTexelsA4R4G4B4: {
            const std::uint32_t v = read_u16(p);
            std::uint32_t argb = 0;
            // Each nibble times 17 fills its byte (0xF to 0xFF, 0x8 to 0x88), and nibble n lands
            // in byte n, so 0xF84C gives 0xFF8844CC.
            for (int nibble = 0; nibble < 4; ++nibble) argb |= ((v >> (4 * nibble)) & 0xF) * 17u << (8 * nibble);
            return argb;
        }
        // This covers kTexelsRgba and any layout not listed above, reordering bytes R, G, B, A
        // into ARGB.
        default:  // bytes R, G, B, A
            return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                   static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
}

// A 5:6:5 colour widened to 8-bit channels by repeating its top bits.
std::uint32_t widen_565(std::uint32_t c) {
    const std::uint32_t r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
    // Repeating the top bits maps full scale to 0xFF; a red of 0x10 gives 0x80 | 0x04 = 0x84, and
    // a green of 0x3F gives 0xFF.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// (wa x a + wb x b + bias) / divisor for each colour channel.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int wa, int wb, int bias, int divisor) {
    std::uint32_t out = 0;
    // Only the three colour channels are mixed and the alpha byte comes out zero, so callers add
    // their own alpha.
    for (int shift = 0; shift < 24; shift += 8) {
        const int v = (wa * static_cast<int>((a >> shift) & 0xFF) + wb * static_cast<int>((b >> shift) & 0xFF) +
                       bias) / divisor;
        out |= static_cast<std::uint32_t>(v) << shift;
    }
    return out;
}

// Decodes one 8-byte colour block into the level's texels inside it.
void decode_block(const std::uint8_t* block, std::vector<std::uint32_t>& texels, int width, int height, int bx,
                  int by) {
    // A block holds two 5:6:5 colours followed by 32 bits of 2-bit indices, texel 0 in the lowest
    // bits.
    const std::uint32_t c0 = read_u16(block), c1 = read_u16(block + 2), indices = read_u32(block + 4);
    const std::uint32_t x0 = widen_565(c0), x1 = widen_565(c1);
    std::uint32_t palette[4] = {0xFF000000u | x0, 0xFF000000u | x1, 0, 0};
    // When c0 > c1 there are four opaque colours with rounded thirds between them, so channels
    // 0xFF and 0x00 give (510 + 1) / 3 = 170. Otherwise there are three colours, the third the
    // midpoint, and index 3 is zero.
    if (c0 > c1) {
        palette[2] = 0xFF000000u | mix(x0, x1, 2, 1, 1, 3);
        palette[3] = 0xFF000000u | mix(x0, x1, 1, 2, 1, 3);
    } else {
        palette[2] = 0xFF000000u | mix(x0, x1, 1, 1, 0, 2);
        palette[3] = 0;  // transparent
    }
    for (int t = 0; t < 16; ++t) {
        // Block texels run row by row; those past the level's edge are skipped, so levels smaller
        // than 4x4 still take a whole block.
        const int x = bx + t % 4, y = by + t / 4;
        if (x < width && y < height)
            texels[static_cast<std::size_t>(y) * width + x] = palette[(indices >> (2 * t)) & 3];
    }
}

// Each level halves both sides but never goes below 1: width 8 at level 5 is 1.
int level_size(int size, int level) { return std::max(size >> level, 1); }

std::size_t blocks_bytes(int width, int height) {
    // Sides round up to whole 4x4 blocks of 8 bytes each; 6x3 takes 2 x 1 x 8 = 16 bytes.
    return static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) * 8;
}

std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

}  // namespace

int texel_bytes(std::uint32_t layout) {
    switch (layout) {
        case kTexelsIndex:
        case kTexelsOneComponent: return 1;
        case kTexelsA4R4G4B4: return 2;
        case kTexelsRgba: return 4;
        default: return 0;
    }
}

// Blocks have no per-texel size, so they are accepted separately from texel_bytes.
bool known_layout(std::uint32_t layout) { return layout == kTexelsBlocks || texel_bytes(layout) != 0; }

void make_texture(TextureImage& image, int width, int height, int levels, std::uint32_t layout) {
    image.width = width;
    image.height = height;
    image.layout = layout;
    // Every level is rebuilt from scratch, so earlier texels are discarded.
    image.levels.assign(static_cast<std::size_t>(levels), {});
    for (int level = 0; level < levels; ++level)
        image.levels[level].assign(
            static_cast<std::size_t>(level_size(width, level)) * static_cast<std::size_t>(level_size(height, level)), 0);
}

void store_levels(TextureImage& image, const void* data) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The pointer runs through the data without resetting, so the data must hold every level back
    // to back, each level_bytes long, level 0 first.
    for (std::size_t level = 0; level < image.levels.size(); ++level) {
        const int w = level_size(image.width, static_cast<int>(level));
        const int h = level_size(image.height, static_cast<int>(level));
        std::vector<std::uint32_t>& texels = image.levels[level];
        if (image.layout == kTexelsBlocks) {
            for (int by = 0; by < h; by += 4)
                for (int bx = 0; bx < w; bx += 4, p += 8) decode_block(p, texels, w, h, bx, by);
            continue;
        }
        const int bytes = texel_bytes(image.layout);
        // Uncompressed texels are read row by row, texel_bytes apart, with no padding between
        // rows.
        for (std::size_t i = 0; i < texels.size(); ++i, p += bytes) texels[i] = texel_value(image.layout, p);
    }
}

std::size_t level_bytes(const TextureImage& image, int level) {
    const int w = level_size(image.width, level), h = level_size(image.height, level);
    if (image.layout == kTexelsBlocks) return blocks_bytes(w, h);
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(texel_bytes(image.layout));
}

void store_rect(TextureImage& image, int level, int x, int y, int width, int pitch, int height, const void* pixels) {
    const auto* rows = static_cast<const std::uint8_t*>(pixels);
    const int level_width = level_size(image.width, level);
    std::vector<std::uint32_t>& texels = image.levels[static_cast<std::size_t>(level)];
    const int bytes = texel_bytes(image.layout);
    // Source rows lie `pitch` bytes apart, and destination rows are the level's full width long.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            texels[static_cast<std::size_t>(y + row) * level_width + static_cast<std::size_t>(x + col)] =
                texel_value(image.layout, rows + static_cast<std::size_t>(row) * pitch + static_cast<std::size_t>(col) * bytes);
}

std::uint32_t sample_nearest(const TextureImage& image, const std::vector<std::uint32_t>* palette, double s, double t,
                             bool clamp_s, bool clamp_t) {
    // A coordinate scales to a texel by floor(coordinate x size). A non-finite result takes the
    // clamping path too, so NaN gives 0 and +infinity gives size - 1.
    auto texel_index = [](double coordinate, int size, bool clamp) {
        const double scaled = std::floor(coordinate * size);
        if (clamp || !std::isfinite(scaled)) {
            if (!(scaled >= 0.0)) return 0;
            return scaled >= size ? size - 1 : static_cast<int>(scaled);
        }
        // Wrapping keeps the index non-negative: s = -0.25 with size 8 scales to -2 and wraps to
        // 6. The min holds rounding at size back to size - 1.
        const double wrapped = scaled - std::floor(scaled / size) * size;
        return std::min(static_cast<int>(wrapped), size - 1);
    };
    const int x = texel_index(s, image.width, clamp_s);
    const int y = texel_index(t, image.height, clamp_t);
    // Only level 0 is sampled, whatever the texture's size on screen.
    const std::uint32_t value = image.levels[0][static_cast<std::size_t>(y) * image.width + x];
    if (image.layout != kTexelsIndex) return value;
    // An index with no palette, or one past its end, samples as 0.
    return palette && value < palette->size() ? (*palette)[value] : 0;
}

std::uint32_t apply_environment(std::uint32_t environment, std::uint32_t texel, std::uint32_t colour) {
    switch (environment) {
        // Replace takes the texel's colour but keeps the fragment's alpha.
        case kEnvironmentReplace: return (texel & 0xFFFFFF) | (colour & 0xFF000000u);
        case kEnvironmentReplaceAlpha: return texel;
        case kEnvironmentDecal: {
            const int a = static_cast<int>(channel(texel, 24));
            // Decal blends the fragment's colour towards the texel by the texel's alpha, rounded,
            // so alpha 255 gives the texel's colour and 0 the fragment's. Alpha stays the
            // fragment's.
            return (colour & 0xFF000000u) | mix(colour, texel, 255 - a, a, 127, 255);
        }
        default: {  // modulate
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
                out |= (channel(texel, shift) * channel(colour, shift) + 127) / 255 << shift;
            return out;
        }
    }
}

}  // namespace ferrox::raster
