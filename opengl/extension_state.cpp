// The state front end's extension procedures: the active texture unit of the two multitexture
// extensions, and the paletted-texture and global-palette loaders.
#include "opengl/context.h"
#include "opengl/extension_procs.h"
#include "opengl/gl_state.h"
#include "opengl/log.h"
#include "opengl/texture_manager.h"
#include "opengl/vertex_batch.h"

namespace {

constexpr int kPaletteEntries = 256;

// Makes unit 0 or 1 active, and with it its bound texture the current one. Answers false for
// another target; the active unit then stays.
bool SelectUnit(GLenum target, GLenum unit0, GLenum unit1) {
    if (target == unit0 || target == unit1) {
        g_batch.active_unit = target == unit0 ? 0 : 1;
        return true;
    }
    return false;
}

}  // namespace

void glSelectTextureSGIS(GLenum target) {
    if (!GlovanActive()) return;
    if (!SelectUnit(target, GL_TEXTURE0_SGIS, GL_TEXTURE1_SGIS))
        LogPrintf("glSelectTextureSGIS: Unknown target %x", target);
}

void glActiveTextureARB(GLenum target) {
    if (!GlovanActive()) return;
    if (!SelectUnit(target, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB))
        LogPrintf("glActiveTextureARB: Unknown target %x", target);
}

// Reads count R, G, B triples into the palette (the fourth bytes stay as they are); the shared
// palette target loads them. Format and type are not examined; a count outside 1..256 is ignored.
void glColorTableEXT(GLenum target, GLenum, GLsizei count, GLenum, GLenum, const GLvoid* table) {
    if (!GlovanActive()) return;
    if (count < 1 || count > kPaletteEntries || !table) return;
    const auto* rgb = static_cast<const std::uint8_t*>(table);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) g_gl_state.palette[i][c] = rgb[3 * i + c];
    if (target == GL_SHARED_TEXTURE_PALETTE_EXT) LoadTexturePalette(&g_gl_state.palette[0][0], count);
}

// 256 entries 0x00RRGGBB, loaded as the shared palette.
void SetGlobalPalette3DFX(const GLuint* table) {
    if (!GlovanActive() || !table) return;
    for (int i = 0; i < kPaletteEntries; ++i) {
        g_gl_state.palette[i][0] = static_cast<std::uint8_t>(table[i] >> 16);
        g_gl_state.palette[i][1] = static_cast<std::uint8_t>(table[i] >> 8);
        g_gl_state.palette[i][2] = static_cast<std::uint8_t>(table[i]);
    }
    LoadTexturePalette(&g_gl_state.palette[0][0], kPaletteEntries);
}
