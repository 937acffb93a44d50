// Demonstration path "driver", textures and stretches: the application fills two 64x64 textures
// from a picture in system memory by a source-copy blit; the driver stores one as 4-bit blocks and
// the other as 8-bit palette indices, each with a mip chain it builds itself; the application
// locks them and gets its texels back. Then a stretch blit by the 3D engine, checked by the
// checksum of the pixels it drew.
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_options.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/surface.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/ddraw/ddraw_control.h"
#include "tools/demo/demo.h"

namespace {

// Pixel format shared by the texture's surface spec and its creation description: 16 bits per
// pixel with red, green and blue masks 0xF800, 0x07E0 and 0x001F (5:6:5).
constexpr DDPIXELFORMAT kRgb565 = {32, DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};

// Keeps the low 32 bits of a host pointer, which is the width the DirectDraw structures use for
// addresses such as fpVidMem and the DirectDraw instance.
std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// A 64x64 picture of 8x8 squares: colour bands across, a diagonal stripe; each 4x4 block of one
// colour, so that 4-bit blocks hold it exactly, and fewer than 256 colours.
std::vector<std::uint16_t> picture() {
    // Eight base colours. Each row of squares XORs its colour with sy<<1, which only touches the
    // low blue bits. That gives at most 8x8 colours plus black, well under 256.
    static const std::uint16_t kColours[8] = {0xF800, 0xFD20, 0xFFE0, 0x07E0, 0x07FF, 0x001F, 0x781F, 0xFFFF};
    std::vector<std::uint16_t> p(64 * 64);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            // Square coordinates from 0 to 7. Squares are 8x8, so every aligned 4x4 block lies
            // inside one square.
            const std::uint32_t sx = x / 8, sy = y / 8;
            // The diagonal squares are black. For example, x=5, y=12 gives sx=0, sy=1 and
            // kColours[2]^2 = 0xFFE2, while x=20, y=3 gives sx=2, sy=0 and 0xFFE0.
            p[y * 64 + x] = sx == sy ? 0x0000 : static_cast<std::uint16_t>(kColours[(sx + 2 * sy) % 8] ^ (sy << 1));
        }
    return p;
}

// Names the stored form from the driver's texture_state flags. Compression is checked first, so a
// node carrying both flags reads as blocks.
const char* form_of(const SurfaceNode* node) {
    if (node->texture_state & texstate::AutoCompressed) return "4-bit blocks";
    if (node->texture_state & texstate::AutoPalettised) return "8-bit palette indices";
    return "16-bit texels";
}

int texture_round_trip(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd, std::uint32_t options, const char* what) {
    // Clears the AC, AP and AM bits before OR-ing in this round trip's options, so the previous
    // call's choice does not carry over.
    sdd::DriverOptions.put(sd, (sdd::DriverOptions.get(sd) & ~(opt::AC | opt::AP | opt::AM)) | options);
    std::printf("\n%s (options:%s%s%s, TC %u, TM %u):\n", what, (options & opt::AC) ? " AC" : "", (options & opt::AP) ? " AP" : "",
                (options & opt::AM) ? " AM" : "", sdd::Tc.get(sd), sdd::Tm.get(sd));
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.width = spec.height = 64;
    spec.format = &kRgb565;
    spec.caps = DDSCAPS_TEXTURE;
    DDRAWI_DDRAWSURFACE_LCL* texture = ddraw::new_surface(spec);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 64;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddpfPixelFormat = kRgb565;
    if (ddraw::create_surfaces(&desc, {texture}, false) != DD_OK) {
        std::printf("  texture creation failed\n");
        return 1;
    }
    // The driver's SurfaceNode for the texture is reached through the address held in the
    // surface's dwReserved1.
    const SurfaceNode* node = reinterpret_cast<const SurfaceNode*>(static_cast<std::uintptr_t>(texture->lpGbl->dwReserved1));
    // A 64x64 chain has 7 levels: 64, 32, 16, 8, 4, 2 and 1.
    std::printf("  CreateSurface: 64x64 5:6:5 texture at video memory +%06X, stored as %s%s\n",
                texture->lpGbl->fpVidMem - sdd::VideoMemoryBase.get(sd), form_of(node),
                (node->texture_state & texstate::DriverChain) ? ", with a chain the driver builds (7 levels)" : "");

    // The application's picture in system memory, copied to the texture by a source-copy blit.
    std::vector<std::uint16_t> texels = picture();
    // The same spec is reused for the source with only its caps changed, so it keeps the texture's
    // 64x64 size and 5:6:5 format.
    spec.caps = DDSCAPS_SYSTEMMEMORY;
    DDRAWI_DDRAWSURFACE_LCL* source = ddraw::new_surface(spec);
    // The source's surface memory is the picture vector itself. The vector must outlive the blit
    // and the comparison that follows.
    source->lpGbl->fpVidMem = flat(texels.data());
    // 64 texels x 2 bytes = 128 bytes per row.
    source->lpGbl->lPitch = 128;
    DDHAL_BLTDATA blt{};
    blt.lpDD = dd;
    blt.lpDDDestSurface = texture;
    blt.rDest = {0, 0, 64, 64};
    blt.lpDDSrcSurface = source;
    blt.rSrc = {0, 0, 64, 64};
    blt.dwFlags = DDBLT_ROP;
    blt.bltFX.dwROP = SRCCOPY;
    Blt(&blt);
    std::printf("  Blt (source copy into the texture) -> %s; the last level went through the tiling window %08X\n",
                blt.ddRVal == DD_OK ? "DD_OK" : "failed", chip::reg32(0x48C50));
    // loaded_palette is an address, zero when the driver loaded no palette. Its entries are read
    // as 16-bit colours.
    if (node->loaded_palette) {
        const auto* entries = reinterpret_cast<const std::uint16_t*>(static_cast<std::uintptr_t>(node->loaded_palette));
        std::printf("  loaded palette at +%06X, first entries %04X %04X %04X %04X\n",
                    node->loaded_palette - sdd::VideoMemoryBase.get(sd), entries[0], entries[1], entries[2], entries[3]);
    }
    // The stored level 1 (32x32) starts after level 0's blocks: its first bytes.
    const std::uint32_t level1 = texture->lpGbl->fpVidMem + (node->texture_state & texstate::AutoCompressed ? 64 * 32 : 64 * 64);
    const auto* l1 = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(level1));
    std::printf("  level 1 (32x32, built by the driver) begins %02X %02X %02X %02X %02X %02X %02X %02X\n", l1[0], l1[1],
                l1[2], l1[3], l1[4], l1[5], l1[6], l1[7]);

    DDHAL_LOCKDATA lock{};
    lock.lpDD = dd;
    lock.lpDDSurface = texture;
    // The return value tells whether the driver handled the lock itself; the message printed below
    // depends on it.
    const DWORD handled = Lock(&lock);
    std::uint32_t same = 0;
    const std::uint32_t at = flat(lock.lpSurfData);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            same += chip::mmio_read16(at + y * texture->lpGbl->lPitch + x * 2) == texels[y * 64 + x];
    std::printf("  Lock -> %s, %s, pitch %d: %u of 4096 texels are the picture's\n", lock.ddRVal == DD_OK ? "DD_OK" : "failed",
                handled == DDHAL_DRIVER_HANDLED ? "an image rebuilt from the stored form" : "the runtime's pointer",
                texture->lpGbl->lPitch, same);
    DDHAL_UNLOCKDATA unlock{dd, texture, DD_OK, nullptr};
    Unlock(&unlock);
    ddraw::destroy_surface(texture);
    // The round trip passes only if all 4096 texels come back equal to the picture.
    return same == 4096 ? 0 : 1;
}

// 64x48 magnified to 160x120 on the 3D engine; the destination read back through a lock.
int stretch(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd) {
    std::printf("\nA stretch blit by the 3D engine, 64x48 to 160x120 (5:6:5, tiled):\n");
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    // Both surfaces are created from the same plain offscreen description; only the spec's size
    // differs between them.
    spec.caps = DDSCAPS_OFFSCREENPLAIN;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    spec.width = 64;
    spec.height = 48;
    DDRAWI_DDRAWSURFACE_LCL* src = ddraw::new_surface(spec);
    spec.width = 160;
    spec.height = 120;
    DDRAWI_DDRAWSURFACE_LCL* dst = ddraw::new_surface(spec);
    if (ddraw::create_surfaces(&desc, {src}, false) != DD_OK || ddraw::create_surfaces(&desc, {dst}, false) != DD_OK) {
        std::printf("  surface creation failed\n");
        return 1;
    }
    // The source painted through a lock: a colour ramp.
    DDHAL_LOCKDATA lock{};
    lock.lpDD = dd;
    lock.lpDDSurface = src;
    Lock(&lock);
    // The locked pointer is stepped by DetileApertureStride rather than lPitch. The surface is
    // tiled, and its rows are reached through the detiling aperture.
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            chip::mmio_write16(flat(lock.lpSurfData) + y * sdd::DetileApertureStride.get(sd) + x * 2,
                               static_cast<std::uint16_t>((x / 2) << 11 | y << 5 | (31 - x / 2)));
    DDHAL_UNLOCKDATA unlock{dd, src, DD_OK, nullptr};
    Unlock(&unlock);

    DDHAL_BLTDATA blt{};
    blt.lpDD = dd;
    blt.lpDDDestSurface = dst;
    blt.rDest = {0, 0, 160, 120};
    blt.lpDDSrcSurface = src;
    blt.rSrc = {0, 0, 64, 48};
    blt.dwFlags = DDBLT_ROP;
    blt.bltFX.dwROP = SRCCOPY;
    // Counts the chip's commands before the blit so only the ones this blit issued are described
    // afterwards.
    const std::size_t mark = chip::commands().size();
    Blt(&blt);
    std::printf("  Blt -> %s; the chip decoded:\n", blt.ddRVal == DD_OK ? "DD_OK" : "failed");
    const auto& cmds = chip::commands();
    for (std::size_t i = mark; i < cmds.size(); ++i) std::printf("    %s\n", chip::describe(cmds[i]).c_str());

    lock.lpDDSurface = dst;
    Lock(&lock);
    // Bytes are hashed low then high, the order a 16-bit pixel has in memory.
    std::uint32_t hash = 2166136261u;  // FNV-1a over the pixels' bytes, in raster order
    for (std::uint32_t y = 0; y < 120; ++y)
        for (std::uint32_t x = 0; x < 160; ++x) {
            const std::uint16_t p = chip::mmio_read16(flat(lock.lpSurfData) + y * sdd::DetileApertureStride.get(sd) + x * 2);
            hash = (hash ^ (p & 0xFF)) * 16777619u;
            hash = (hash ^ (p >> 8)) * 16777619u;
        }
    unlock.lpDDSurface = dst;
    Unlock(&unlock);
    std::printf("  checksum of the 160x120 pixels drawn: %08X\n", hash);
    ddraw::destroy_surface(dst);
    ddraw::destroy_surface(src);
    // Only the blit's result decides failure; the checksum is printed, not compared.
    return blt.ddRVal == DD_OK ? 0 : 1;
}

}  // namespace

int demo_driver_textures(SharedDriverData* sd) {
    DDRAWI_DIRECTDRAW_GBL* dd = ddraw::direct_draw(flat(sd));
    // Copies the driver's mode stamp into the DirectDraw object so the two agree before any
    // surface is created.
    dd->dwModeStamp = sdd::ModeStamp.get(sd);
    // Tc and Tm are set to 64 before both round trips, and each round trip prints them.
    sdd::Tc.put(sd, 64);
    sdd::Tm.put(sd, 64);
    int failures = texture_round_trip(sd, dd, opt::AC | opt::AM, "A texture compressed by the driver");
    failures += texture_round_trip(sd, dd, opt::AP | opt::AM, "A texture palettised by the driver");
    failures += stretch(sd, dd);
    // Live blocks and bad frees are reported but not added to the failures returned.
    std::printf("Textures and stretches: %zu video-memory blocks live, %zu bad frees\n", ddraw::live_blocks().size(),
                ddraw::bad_frees().size());
    return failures;
}
