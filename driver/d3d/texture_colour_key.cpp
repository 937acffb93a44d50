// A texture's colour key: the key word in the form the chip compares, and, where the application
// asked for keys by alpha, the texels rewritten in place so that keyed texels carry alpha 0.
#include "driver/core/driver_options.h"
#include "driver/d3d/hal_texture.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_load.h"
#include "platform/chip/mmio.h"

namespace {

constexpr std::uint32_t kKeyByAlpha = 0x4000;  // AppCompatFlags: keys become alpha in the texels

// Rewrites each 16-bit texel: those equal to `key` lose the alpha bits `alpha`; without alpha in
// the format the others get them.
void rewrite16(const HalTexture* t, std::uint32_t key, std::uint16_t alpha) {
    const bool no_alpha = t->flags & texflag::NoAlpha;
    if (!no_alpha && key == 0) return;
    const std::uint32_t base = t->surface->lpGbl->fpVidMem;
    const std::uint64_t count = std::uint64_t(t->width) * t->height;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t at = base + static_cast<std::uint32_t>(2 * i);
        const std::uint16_t texel = chip::mmio_read16(at);
        if (texel == key) chip::mmio_write16(at, static_cast<std::uint16_t>(texel & ~alpha));
        else if (no_alpha) chip::mmio_write16(at, static_cast<std::uint16_t>(texel | alpha));
    }
}

void rewrite32(const HalTexture* t, std::uint32_t key) {
    const bool no_alpha = t->flags & texflag::NoAlpha;
    if (!no_alpha && key == 0) return;
    const std::uint32_t base = t->surface->lpGbl->fpVidMem;
    const std::uint64_t count = std::uint64_t(t->width) * t->height;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t at = base + static_cast<std::uint32_t>(4 * i);
        const std::uint32_t texel = chip::mmio_read32(at);
        if (texel == key) chip::mmio_write32(at, texel & 0x00FFFFFF);
        else if (no_alpha) chip::mmio_write32(at, texel | 0xFF000000);
    }
}

}  // namespace

void ApplyTextureColourKey(HalTexture* t, D3DContext* c, bool rewrite_texels) {
    SharedDriverData* sd = OwnerOf(c);
    DWORD low = 0, high = 0;
    if (!SurfaceColorKey(t->surface, &low, &high)) {
        t->flags &= ~texflag::Keyed;
        c->DirtyBits |= dirty::ColourKey;
        return;
    }
    const std::uint32_t k = low;
    const bool by_alpha = sdd::AppCompatFlags.get(sd) & kKeyByAlpha;
    // Texels are rewritten only while colour keying is on and option NK is off; 16-bit formats
    // only when the application's keys go by alpha, 32-bit ones always.
    const bool rewrite = rewrite_texels && (c->RenderFlags & rflag::ColourKey) && !(sdd::DriverOptions.get(sd) & opt::NK);
    switch (t->format_code) {
        case texfmt::Dxt1:
        case texfmt::Pal565:
        case texfmt::Pal1555:
        case texfmt::Pal4444: {
            t->flags |= texflag::KeyValue;
            const SurfaceNode* node = SurfaceNodeOf(t->surface);
            t->colour_key = node && node->loaded_palette ? chip::mmio_read16(node->loaded_palette) : k;
            break;
        }
        case texfmt::Rgb565:
            t->flags |= texflag::KeyValue;
            t->colour_key = k;
            break;
        case texfmt::Argb1555:
            if (!by_alpha) t->colour_key = (k & 0x1F) | ((k & 0x7FE0) << 1);
            else if (rewrite) rewrite16(t, k, 0x8000);
            t->flags |= texflag::KeyCompare;
            break;
        case texfmt::Argb4444:
            if (!by_alpha) t->colour_key = ((k >> 8) & 0xF) << 12 | ((k >> 4) & 0xF) << 7 | (k & 0xF) << 1;
            else if (rewrite) rewrite16(t, k, 0xF000);
            t->flags |= texflag::KeyCompare;
            break;
        case texfmt::Argb8888:
            if (rewrite) rewrite32(t, k);
            t->flags |= texflag::KeyCompare;
            break;
        default: break;  // DXT2 to DXT5 keep their key word and flags
    }
}
