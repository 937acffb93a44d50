// Placeholders until points and the texture manager are built: each
// answers a harmless result so the context can be created, focused, swapped and deleted, and
// primitives drawn without textures. Delete an entry here when its real body is written; an exported
// entry point's placeholder goes away when its row in the list of exports becomes GL_IMPLEMENTED.
#include "opengl/extension_procs.h"
#include "opengl/gl_entry_points.h"
#include "opengl/points.h"
#include "opengl/texture_manager.h"

namespace {

// What a placeholder answers: nothing or 0.
template <typename T>
T PlaceholderResult() {
    return static_cast<T>(0);
}

}  // namespace

// The placeholders ignore their arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define GL_ENTRY(type, name, params)
#define GL_PLACEHOLDER(type, name, params) \
    type name params { return PlaceholderResult<type>(); }
#include "opengl/entry_points.inc"
#pragma GCC diagnostic pop

// Texture manager.
const char* InitTextureManager() { return nullptr; }
void ShutdownTextureManager() {}
void EvictAllTextures() {}
void FreeTexturePalettes() {}
void CreateTexturePalettes() {}
void AgeTexturesAtSwap() {}
void ResetTextureObjectDefaults() {}
TextureObject g_texture_objects[kTextureHandles];
std::uint32_t CacheTexture(int, int) { return 0; }
void EnableTexturing() {}
void DisableTexturing() {}
void BindStageTexture(int, std::uint32_t) {}
void LoadTexturePalette(const std::uint8_t*, int) {}
void MakeCacheFileName(const void*, int, int, int, char* name) {
    for (int i = 0; i < 8; ++i) name[i] = '0';
}

// Points.
void DrawPoints(HwVertex*, int) {}

// Extension procedures.
void glPointParameterfEXT(GLenum, GLfloat) {}
void glPointParameterfvEXT(GLenum, const GLfloat*) {}
