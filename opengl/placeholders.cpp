// Placeholders until the state front end, primitive assembly, transform, clipping, points and
// the texture manager are built: each answers a harmless result so the context can be created,
// focused, swapped and deleted. Delete an entry here when its real body is written; an exported
// entry point's placeholder goes away when its row in the list of exports becomes GL_IMPLEMENTED.
#include "opengl/extension_procs.h"
#include "opengl/fast_paths.h"
#include "opengl/gl_entry_points.h"
#include "opengl/gl_state.h"
#include "opengl/texture_manager.h"
#include "opengl/transform.h"

namespace {

// What a placeholder answers: nothing, 0, or an empty string for a string query.
template <typename T>
T PlaceholderResult() {
    return static_cast<T>(0);
}
template <>
const GLubyte* PlaceholderResult<const GLubyte*>() {
    return reinterpret_cast<const GLubyte*>("");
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

// State front end.
void UpdateClipRect() {}
void ResetGLStateDefaults(std::int32_t, std::int32_t) {}

// Transform.
float g_wbuffer_scale = 20.0f;

// Primitive assembly: vertex writers and the batch.
void Vertex3fvZ(const GLfloat*) {}
void Vertex3fZ(GLfloat, GLfloat, GLfloat) {}
void Vertex3fvZ3DNow(const GLfloat*) {}
void Vertex3fZ3DNow(GLfloat, GLfloat, GLfloat) {}
void Vertex3fvW(const GLfloat*) {}
void Vertex3fW(GLfloat, GLfloat, GLfloat) {}
void TexCoord2fZ(GLfloat, GLfloat) {}
void TexCoord2fW(GLfloat, GLfloat) {}
void Color4fC(GLfloat, GLfloat, GLfloat, GLfloat) {}
void Color4fCmov(GLfloat, GLfloat, GLfloat, GLfloat) {}
void Color4f3DNow(GLfloat, GLfloat, GLfloat, GLfloat) {}
void ResetBatchDefaults() {}
void EmptyVertexBatch() {}

// Clipping.
void InterpolateVertexZ(void*, int, int, int, float) {}
void InterpolateVertexZTwoUnits(void*, int, int, int, float) {}
void InterpolateVertexW(void*, int, int, int, float) {}
void InterpolateVertexWTwoUnits(void*, int, int, int, float) {}

// Extension procedures.
void glColorTableEXT(GLenum, GLenum, GLsizei, GLenum, GLenum, const GLvoid*) {}
void SetGlobalPalette3DFX(const GLuint*) {}
void MTexCoord2fSGIS_W(GLenum, GLfloat, GLfloat) {}
void MultiTexCoord2fARB_W(GLenum, GLfloat, GLfloat) {}
void MTexCoord2fSGIS_Z(GLenum, GLfloat, GLfloat) {}
void MultiTexCoord2fARB_Z(GLenum, GLfloat, GLfloat) {}
void glSelectTextureSGIS(GLenum) {}
void glActiveTextureARB(GLenum) {}
void glClientActiveTextureARB(GLenum) {}
void glPointParameterfEXT(GLenum, GLfloat) {}
void glPointParameterfvEXT(GLenum, const GLfloat*) {}
