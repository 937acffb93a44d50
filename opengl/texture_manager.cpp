// The texture manager's start and stop with the context, and the points texture.
#include <cmath>

#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/frx_device.h"
#include "opengl/log.h"
#include "opengl/texture_disk_cache.h"
#include "opengl/texture_manager.h"

// 0 means there is no points texture.
FrxHandle g_points_texture = 0;

// Defined beside the records and the names they reset.
void ClearTextureRecords();
void ResetTextureNames();

namespace {

constexpr int kPointsSize = 16;

// White texels with an alpha disc of radius 6.5 about the centre, its edge one texel wide.
void BuildPointsTexture(std::uint16_t texels[kPointsSize * kPointsSize]) {
    for (int y = 0; y < kPointsSize; ++y) {
        for (int x = 0; x < kPointsSize; ++x) {
            // Distance from the centre (7.5, 7.5) beyond the radius 6.5. Inside the disc texels
            // are opaque white, and outside it they are 0. Along the one-texel edge the 4-bit
            // alpha is floor((1 - d) * 15) over white, so d = 0.5 gives 0x7FFF.
            const double d = std::sqrt((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5)) - 6.5;
            std::uint16_t texel = 0;
            if (d < 0.0)
                texel = 0xFFFF;
            else if (d < 1.0)
                texel = static_cast<std::uint16_t>(static_cast<int>((1.0 - d) * 15.0) << 12 | 0xFFF);
            texels[y * kPointsSize + x] = texel;
        }
    }
}

constexpr std::uint32_t kPointsFormatCode = 5;
constexpr std::uint32_t kPointsPixelFlags = 0x60;  // 16-bit A4R4G4B4

}  // namespace

int BindPointsTexture() {
    if (!g_points_texture) return 0;
    BindStageTexture(0, g_points_texture);
    return 1;
}

const char* InitTextureManager() {
    for (std::uint32_t& word : g_palettes.device_copy) word = 0;
    g_points_texture = 0;
    CreateRingPalettes(false);

    LogPrintf("Creating points texture");
    std::uint16_t texels[kPointsSize * kPointsSize];
    BuildPointsTexture(texels);
    // The pitch is 16 texels at 2 bytes, or 32. If creation fails the handle stays 0, and
    // BindPointsTexture then answers 0.
    if (!FrxCreateTexture(kPointsFormatCode, kPointsSize, kPointsSize * 2, kPointsSize, 1, kPointsPixelFlags, texels,
                          &g_points_texture)) {
        ReportDeviceError();
        g_points_texture = 0;
    }
    // Start-up goes on without the points texture and always answers null.
    FrxSetState(kFrxStateTextureManager, 1);

    if (g_options.zqtc_disk_cache) MakeCacheFolder();
    ClearTextureRecords();
    return nullptr;
}

void ShutdownTextureManager() {
    // Cached copies are released first; then every handle that is not empty has its textures
    // deleted.
    UncacheAllTextures();
    for (int handle = 0; handle < kTextureHandles; ++handle)
        if (g_texture_cache[handle].state != kTextureEmpty) DeleteTexture(handle);
    if (g_points_texture) FrxFreeTexture(g_points_texture);
    g_points_texture = 0;
    FreeTexturePalettes();
}

void AgeTexturesAtSwap() {}

// Only library state is reset: no device call is made, and the points handle is simply forgotten.
void ResetTextureManager() {
    ClearTextureRecords();
    ResetTextureNames();
    g_palettes = TexturePalettes{};
    g_points_texture = 0;
    g_texture_env_mode = GL_MODULATE;
}
