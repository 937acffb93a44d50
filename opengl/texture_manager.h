// The texture manager's steps that the context calls.
#pragma once

// Null on success, else a message text for the user.
const char* InitTextureManager();
void ShutdownTextureManager();
void EvictAllTextures();       // on focus loss
void FreeTexturePalettes();    // on focus loss
void CreateTexturePalettes();  // on focus return
void AgeTexturesAtSwap();
// Every texture object's defaults, at context creation.
void ResetTextureObjectDefaults();

#include <cstdint>

// The OpenGL state of one texture handle: device values for the filter, wrap and environment
// states, and how the texture was specified.
struct TextureObject {
    std::uint32_t environment;  // state 0x1D
    std::int32_t filter;        // state 0x04
    std::int32_t mipmap_off;    // state 0x05
    std::uint32_t wrap_s;       // state 0x40
    std::uint32_t wrap_t;       // state 0x41
    std::int32_t alpha;
    std::int32_t one_component;
};
constexpr int kTextureHandles = 2048;
extern TextureObject g_texture_objects[kTextureHandles];

// Makes a handle's texture resident and answers the device handle to draw with, or 0. Flag bit 0
// forbids the second memory.
std::uint32_t CacheTexture(int handle, int flags);
void EnableTexturing();   // state 0x0A = 1
void DisableTexturing();  // state 0x0A = 0
// Binds a device texture to the selected stage (0: texturing off).
void BindStageTexture(int stage, std::uint32_t device_handle);

// Loads the shared palette: 256 entries of bytes R, G, B and a fourth byte; the device gets the
// first count of them.
void LoadTexturePalette(const std::uint8_t* entries, int count);
// The eight name characters of a texture's disk-cache file (from its size, its texels' checksum
// and the name flag).
void MakeCacheFileName(const void* texels, int width, int height, int name_flag, char* name);
