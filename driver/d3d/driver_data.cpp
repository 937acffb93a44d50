// BuildD3DDriverData: the global driver data (device description, texture formats) and the
// callback tables that DriverInit hands to the runtime, and the records GetDriverInfo answers.
#include "driver/d3d/driver_data.h"

#include <cstring>

#include "driver/core/driver_options.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/legacy_draw.h"
#include "driver/d3d/scene.h"

namespace {

constexpr D3DPRIMCAPS kLineCaps = {56,     0x70,      0x1421A1, 0xFF, 0x1BF3, 0x18FF, 0xFF,
                                   0xC528A, 0x7, 0x3000303, 0x4F,     0,    0,      0};
constexpr D3DPRIMCAPS kTriCaps = {56,      0x70, 0x1421A1, 0xFF, 0x1BF3, 0x18FF, 0xFF,
                                  0xC528A, 0xF,  0x303033F, 0xCF, 0x7,    0,      0};

// The device description; option ZB changes the device caps (no non-local textures) and offers
// 32-bit depth buffers.
constexpr D3DDEVICEDESC_V1 device_desc(bool zb) {
    // Option ZB takes bit 0x1000 out of the device caps word and raises the depth-bit word from
    // 0x400 to 0x500; the line and triangle caps records go in unchanged.
    return D3DDEVICEDESC_V1{172,       0x1E3, D3DCOLOR_RGB, zb ? 0xE11u : 0x1E11u, {8, 0}, 0, {16, 0, 0, 0},
                            kLineCaps, kTriCaps, 0x500, zb ? 0x500u : 0x400u, 0, 0};
}

constexpr DWORD kOsRasterCaps = 0x1C00;        // anti-aliasing: sort-dependent, sort-independent, edges
// BuildD3DDriverData clears this triangle raster cap when application-compatibility bit 0x80 is
// set.
constexpr DWORD kWBufferRasterCap = 0x40000;
// BuildD3DDriverData clears this destination-blend cap when application-compatibility bit 0x100 is
// set.
constexpr DWORD kSrcColorBlendCap = 0x4;

// Builds one texture surface description; the pixel format takes its words in field order (size,
// flags, FourCC, bit count, then four mask words). The FourCC entries pass a bit count of 0 and
// put their own values in the mask words.
constexpr DDSURFACEDESC texture_format(DWORD flags, DWORD fourcc, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    d.ddpfPixelFormat = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), flags, fourcc, bits, r, g, b, a};
    return d;
}

}  // namespace

// Entry i answers to bit i of the format mask, so reordering entries changes which formats a given
// mask removes.
const DDSURFACEDESC TextureFormatTable[kTextureFormatCount] = {
    texture_format(DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0),
    texture_format(DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
    texture_format(DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000),
    texture_format(DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0),
    texture_format(DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
    texture_format(DDPF_FOURCC, MAKEFOURCC('D', 'X', 'T', '1'), 0, 4, 2, 1, 8),
    texture_format(DDPF_FOURCC, MAKEFOURCC('D', 'X', 'T', '2'), 0, 8, 2, 1, 8),
    texture_format(DDPF_FOURCC, MAKEFOURCC('D', 'X', 'T', '3'), 0, 8, 2, 1, 8),
    texture_format(DDPF_FOURCC, MAKEFOURCC('D', 'X', 'T', '4'), 0, 8, 2, 1, 8),
    texture_format(DDPF_FOURCC, MAKEFOURCC('D', 'X', 'T', '5'), 0, 8, 2, 1, 8),
    texture_format(DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0),
};

// The runtime gets this table by address, so it lives for the whole library. The reserved slots
// stay null.
const D3DHAL_CALLBACKS D3DCallbackTable = {
    .dwSize = sizeof(D3DHAL_CALLBACKS),
    .ContextCreate = ContextCreate,
    .ContextDestroy = ContextDestroy,
    .ContextDestroyAll = ContextDestroyAll,
    .SceneCapture = SceneCapture,
    .lpReserved10 = nullptr,
    .lpReserved11 = nullptr,
    .RenderState = RenderState,
    .RenderPrimitive = RenderPrimitive,
    .dwReserved = 0,
    .TextureCreate = TextureCreate,
    .TextureDestroy = TextureDestroy,
    .TextureSwap = TextureSwap,
    .TextureGetSurf = TextureGetSurf,
    .lpReserved12 = {},
    .GetState = GetState,
    .dwReserved0 = {},
};

// BuildD3DDriverData resets and refills this record on every call, and the runtime receives its
// address.
D3DHAL_GLOBALDRIVERDATA D3DGlobalData = {};
// The formats the mask leaves, when it removes any.
static DDSURFACEDESC FilteredTextureFormats[kTextureFormatCount] = {};

namespace {

// Stores only the low 32 bits of the pointer. memcpy writes them through the untyped field without
// assuming its type.
void store_address(void* field, const void* p) {
    const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    std::memcpy(field, &address, 4);
}

// With a zero mask the runtime gets the constant table itself and nothing is copied. Otherwise the
// entries whose bits are clear are packed into the static copy. For example, mask 0x20 drops entry
// 5 (DXT1) and leaves 10 formats. Bits from 11 up have no effect, and a mask with all 11 low bits
// set leaves a count of 0.
void build_texture_formats(SharedDriverData* sd) {
    const std::uint32_t mask = sdd::Tfm.get(sd);
    if (mask == 0) {
        D3DGlobalData.dwNumTextureFormats = kTextureFormatCount;
        D3DGlobalData.lpTextureFormats = const_cast<DDSURFACEDESC*>(TextureFormatTable);
        return;
    }
    DWORD n = 0;
    for (DWORD i = 0; i < kTextureFormatCount; ++i)
        if (!(mask & (1u << i))) FilteredTextureFormats[n++] = TextureFormatTable[i];
    D3DGlobalData.dwNumTextureFormats = n;
    D3DGlobalData.lpTextureFormats = FilteredTextureFormats;
}

}  // namespace

// ApplyAppRules must run before the compatibility flags are read and before build_texture_formats,
// because it sets both the per-application bits and the format mask those steps use. The function
// always returns 1.
std::uint32_t BuildD3DDriverData(void* global_driver_data, void* callbacks, SharedDriverData* sd) {
    const std::uint32_t options = sdd::DriverOptions.get(sd);
    // Zeroing the whole record first means a repeated call never keeps caps or format pointers
    // from an earlier one.
    D3DGlobalData = D3DHAL_GLOBALDRIVERDATA{};
    D3DGlobalData.dwSize = sizeof(D3DHAL_GLOBALDRIVERDATA);
    D3DGlobalData.hwCaps = device_desc((options & opt::ZB) != 0);
    // Option OS adds the anti-aliasing raster caps to the triangle caps only.
    if (options & opt::OS) D3DGlobalData.hwCaps.dpcTriCaps.dwRasterCaps |= kOsRasterCaps;
    D3DGlobalData.dwNumVertices = 0;
    D3DGlobalData.dwNumClipVertices = 0;
    ApplyAppRules(sd);
    const std::uint32_t af2 = sdd::AppCompatFlags2.get(sd);
    if (af2 & 0x80) D3DGlobalData.hwCaps.dpcTriCaps.dwRasterCaps &= ~kWBufferRasterCap;
    if (af2 & 0x100) D3DGlobalData.hwCaps.dpcTriCaps.dwDestBlendCaps &= ~kSrcColorBlendCap;
    build_texture_formats(sd);
    store_address(global_driver_data, &D3DGlobalData);
    store_address(callbacks, &D3DCallbackTable);
    return 1;
}

// Only the four entries named in dwFlags are offered; Clear stays null and its flag is not set.
D3DHAL_CALLBACKS2 BuildD3DCallbacks2() {
    return D3DHAL_CALLBACKS2{
        .dwSize = sizeof(D3DHAL_CALLBACKS2),
        .dwFlags = D3DHALCALLBACKS2_SETRENDERTARGET | D3DHALCALLBACKS2_DRAWONEPRIMITIVE |
                   D3DHALCALLBACKS2_DRAWONEINDEXEDPRIMITIVE | D3DHALCALLBACKS2_DRAWPRIMITIVES,
        .SetRenderTarget = SetRenderTarget,
        .Clear = nullptr,
        .DrawOnePrimitive = DrawOnePrimitive,
        .DrawOneIndexedPrimitive = DrawOneIndexedPrimitive,
        .DrawPrimitives = DrawPrimitives,
    };
}

D3DHAL_CALLBACKS3 BuildD3DCallbacks3() {
    return D3DHAL_CALLBACKS3{
        .dwSize = sizeof(D3DHAL_CALLBACKS3),
        .dwFlags = D3DHALCALLBACKS3_CLEAR2 | D3DHALCALLBACKS3_VALIDATETEXTURESTAGESTATE |
                   D3DHALCALLBACKS3_DRAWPRIMITIVES2,
        .Clear2 = Clear2,
        .lpvReserved = nullptr,
        .ValidateTextureStageState = ValidateTextureStageState,
        .DrawPrimitives2 = DrawPrimitives2,
    };
}

// Texture sizes run from 1 to 2048. The name tests use strcmp, so they match only the exact,
// case-sensitive file name.
D3DHAL_D3DEXTENDEDCAPS BuildExtendedCaps(SharedDriverData* sd, const char* name) {
    D3DHAL_D3DEXTENDEDCAPS caps{};
    caps.dwSize = sizeof(D3DHAL_D3DEXTENDEDCAPS);
    caps.dwMinTextureWidth = caps.dwMinTextureHeight = 1;
    caps.dwMaxTextureWidth = caps.dwMaxTextureHeight = 2048;
    caps.dwStencilCaps = 0xFF;
    caps.dwFVFCaps = 8;
    caps.dwTextureOpCaps = 0x1EFFFF;
    const bool single_stage = std::strcmp(name, "KHG.EXE") == 0;
    // The named program gets one blend stage and one simultaneous texture; every other program
    // gets two of each.
    caps.wMaxTextureBlendStages = caps.wMaxSimultaneousTextures = single_stage ? 1 : 2;
    const bool guard_band = (sdd::DriverOptions.get(sd) & opt::GBCLIP) && std::strcmp(name, "RAINBOWSIX.EXE") != 0 &&
                            std::strcmp(name, "RAINBOWSIXMP.EXE") != 0;
    // Without the guard band, the four guard-band fields keep the zero that caps{} gave them.
    if (guard_band) {
        caps.dvGuardBandLeft = caps.dvGuardBandTop = -2048.0f;
        caps.dvGuardBandRight = caps.dvGuardBandBottom = 2048.0f;
    }
    return caps;
}

// A 16-bit depth buffer, and 24-bit depth with 8-bit stencil in 32 bits (in a depth format the
// bit-count word holds the depth, and the three mask words the stencil depth, the depth mask and
// the stencil mask).
D3DDepthFormats BuildDepthFormats() {
    return D3DDepthFormats{2,
                           {DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_ZBUFFER, 0, 16, 0, 0xFFFF, 0, 0},
                            DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_ZBUFFER | DDPF_STENCILBUFFER, 0, 32, 8,
                                          0xFFFFFF, 0xFF000000, 0}}};
}
