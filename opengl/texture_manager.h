// The texture manager: OpenGL texture names and the 2048 handles behind them, each handle's
// OpenGL texture state and device record, the residency cache that copies textures into video
// memory on demand, the binding of device textures to the two texture stages, the ring of device
// palettes that carries the shared palette, and the points texture.
#pragma once

#include <cstdint>

#include "opengl/gl_types.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ferrox/ferrox.h"

// ---- The context's steps ------------------------------------------------------------------

// Null on success, else a message text for the user.
const char* InitTextureManager();
void ShutdownTextureManager();
void EvictAllTextures();       // on focus loss
void FreeTexturePalettes();    // on focus loss
void CreateTexturePalettes();  // on focus return
// Called at every swap; the manager defers nothing to it.
void AgeTexturesAtSwap();
// Every texture object's defaults, the active unit 0 and the default texture (name 0) bound to
// both units, at context creation.
void ResetTextureObjectDefaults();
// The manager's library state as at load: no names, empty records, no palettes (tests).
void ResetTextureManager();

// ---- Texture objects ----------------------------------------------------------------------

// The OpenGL state of one texture handle: device values for the filter, wrap and environment
// states, and how the texture was specified.
struct TextureObject {
    std::uint32_t environment;  // state 0x1D
    std::int32_t filter;        // state 0x04: 0 point sampling, 1 bilinear, 3 mipmapped
    std::int32_t mipmap_off;    // state 0x05: 1 sampled without its mipmaps
    std::uint32_t wrap_s;       // state 0x40: 0 repeat, 0x4000 clamp
    std::uint32_t wrap_t;       // state 0x41
    std::int32_t alpha;          // specified with internal format 4
    std::int32_t one_component;  // specified with internal format 1
};
constexpr int kTextureHandles = 2048;
extern TextureObject g_texture_objects[kTextureHandles];

// Environment words.
constexpr std::uint32_t kEnvironmentWordModulate = 0xC000000;
constexpr std::uint32_t kEnvironmentWordDecalAlpha = 0x8000000;
constexpr std::uint32_t kEnvironmentWordReplaceAlpha = 0x18000000;
constexpr std::uint32_t kWrapClamp = 0x4000;

// The current texture environment mode (GL_MODULATE at first).
extern GLenum g_texture_env_mode;
// Sets a handle's environment word from the current mode and its alpha flag.
void ApplyEnvironmentRule(int handle);
// Filter 1 (0 under "No Bilinear"), mipmap-off 1, both wraps repeat, both flags 0; the
// environment word is kept.
void ApplyTextureObjectDefaults(int handle);

// ---- Names, handles and units --------------------------------------------------------------

// One named texture: in 256 chains by name & 255.
struct TextureNameNode {
    GLuint name;
    int handle;
    TextureNameNode* next;
};
// The handle of a name, given one first when it has none; -1 when all 2048 are in use.
int TextureNameToHandle(GLuint name);
// The handle of a name that has one, else -1.
int FindTextureHandle(GLuint name);
bool HandleInUse(int handle);

// The current texture: the handle bound to the active unit, or -1 when it has none.
int CurrentTexture();
// Binds a handle to a unit, keeping the in-use flags of the handles involved.
void BindUnitHandle(int unit, int handle);

// ---- Device records and the residency cache ---------------------------------------------------

enum TextureResidency : std::int32_t {
    kTextureNotResident = 0,   // the source lives outside video memory; not copied in
    kTextureCached = 1,        // a copy in video memory, in the cache list
    kTextureResident = 4,      // used as created (or left the cache for good)
    kTextureEmpty = 5,
};

// The device side of one handle.
struct TextureCacheEntry {
    std::int32_t last_level;       // level argument of the last glTexImage2D; -1 when empty
    std::int32_t internal_format;  // as given
    std::int32_t width, height;    // level 0
    std::int32_t state;            // TextureResidency
    std::int32_t level_count;
    std::int32_t all_levels;       // every mipmap level has been loaded
    std::int32_t error;            // the texture failed: never made resident
    std::uint8_t* system_copy;     // level-0 source texels (32-bit for compressed textures), or null
    std::int32_t format_code;      // device format code
    std::uint32_t pixel_flags;     // source layout
    float bytes_per_texel;         // of the source (0.5 for compressed blocks)
    FrxHandle source_handle;       // the device texture made from the image
    FrxHandle video_handle;        // the one drawn with (cached copy, or the source itself)
    FrxHandle saved_source_handle;  // the source of a texture that left the cache for good
    std::int32_t second_memory;    // the cached copy lives in the second memory
    std::int32_t in_use;           // bound to a texture unit
    TextureCacheEntry* older;
    TextureCacheEntry* newer;
};
extern TextureCacheEntry g_texture_cache[kTextureHandles];

// The cache list: the entries in state 1, oldest first.
struct TextureCacheList {
    TextureCacheEntry* oldest;
    TextureCacheEntry* newest;
};
extern TextureCacheList g_cache_list;
void CacheListAppend(TextureCacheEntry* entry);
void CacheListUnlink(TextureCacheEntry* entry);

// CacheTexture flag: the copy must not go into the second memory.
constexpr int kCacheNoSecondMemory = 1;
// Makes a handle's texture resident and answers the device handle to draw with, or 0.
std::uint32_t CacheTexture(int handle, int flags);
// Releases every cached copy and empties the cache list.
void UncacheAllTextures();
// Releases a cached copy; 1 when it did.
int UncacheTexture(TextureCacheEntry* entry);
// 1 when the texture had a device copy in video memory, 0 when not resident, -1 when empty.
int ReleaseTextureState(int handle);
void DeleteTexture(int handle);
void ResetTextureRecord(int handle);
void MarkTextureInUse(int handle);
void MarkTextureUnused(int handle);
// Level count at least 2 and every level loaded.
bool IsTextureMipmapped(int handle);
// True for format codes other than 1 and 2.
bool TextureHasAlpha(int handle);
// Forgets a device texture's binding to the stages it is bound to (state 0x0C = 0, texturing
// off), without freeing it.
void UnbindFromStages(FrxHandle device_handle);

// ---- Stages ---------------------------------------------------------------------------------

void EnableTexturing();   // state 0x0A = 1
void DisableTexturing();  // state 0x0A = 0
// Binds a device texture to the selected stage (0: texturing off); the same handle again sends
// nothing.
void BindStageTexture(int stage, std::uint32_t device_handle);
constexpr std::uint32_t kStageUnknown = 0xFFFFFFFFu;
extern std::uint32_t g_stage_binding[2];
// Binds the points texture to stage 0: 0 when there is none.
int BindPointsTexture();
extern FrxHandle g_points_texture;

// ---- Palettes -------------------------------------------------------------------------------

constexpr int kPaletteRing = 256;
struct TexturePalettes {
    FrxHandle ring[kPaletteRing];
    int position;
    std::uint32_t device_copy[256];  // 0xFFRRGGBB
    PALETTEENTRY shared[256];        // as the application gave it
    bool live;                       // the ring exists (not given back on focus loss)
};
extern TexturePalettes g_palettes;
// Loads the shared palette (256 entries of R, G, B and a fourth byte; count 1..256 go to the
// device).
void LoadTexturePalette(const std::uint8_t* entries, int count);
// Creates the ring palettes; with `load` palette 0 receives the device copy. Palette 0 is selected.
void CreateRingPalettes(bool load);

// The eight name characters of a texture's disk-cache file (from its size, its texels' checksum
// and the name flag).
void MakeCacheFileName(const void* texels, int width, int height, int name_flag, char* name);
