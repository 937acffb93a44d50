// The OpenGL state of each texture handle: defaults, the environment rule, glTexEnvf and
// glTexParameterf.
#include <cstdint>

#include "opengl/context.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/texture_manager.h"
#include "opengl/vertex_batch.h"

TextureObject g_texture_objects[kTextureHandles];
GLenum g_texture_env_mode = GL_MODULATE;

namespace {

bool ValidHandle(int handle) { return handle >= 0 && handle < kTextureHandles; }

// A float parameter as the integer token it names, toward zero. A value beyond the 32-bit range,
// or not a number, gives 0x80000000, as the processor's conversion does: a value no token has.
GLenum ParameterToken(GLfloat param) {
    if (param >= -2147483648.0f && param < 2147483648.0f) return static_cast<GLenum>(static_cast<std::int32_t>(param));
    return 0x80000000u;
}

}  // namespace

// Resets the handle's sampling state: filter 1, or 0 when no_bilinear is set. Mipmapping is off,
// both wraps are 0 (the value glTexParameterf gives GL_REPEAT), and alpha and one_component are
// cleared. The environment word is not touched here; ApplyEnvironmentRule sets it.
void ApplyTextureObjectDefaults(int handle) {
    if (!ValidHandle(handle)) return;
    TextureObject& o = g_texture_objects[handle];
    o.filter = g_options.no_bilinear ? 0 : 1;
    o.mipmap_off = 1;
    o.wrap_s = 0;
    o.wrap_t = 0;
    o.alpha = 0;
    o.one_component = 0;
}

// Derives the handle's environment word from the shared mode. GL_MODULATE always gives the
// modulate word. GL_DECAL, GL_BLEND and GL_REPLACE give their word only when the texture has
// alpha, else 0; GL_BLEND is handled as GL_REPLACE. A mode outside these four leaves the word as
// it was.
void ApplyEnvironmentRule(int handle) {
    if (!ValidHandle(handle)) return;
    TextureObject& o = g_texture_objects[handle];
    switch (g_texture_env_mode) {
        case GL_MODULATE: o.environment = kEnvironmentWordModulate; break;
        case GL_DECAL: o.environment = o.alpha ? kEnvironmentWordDecalAlpha : 0; break;
        case GL_BLEND:
        case GL_REPLACE: o.environment = o.alpha ? kEnvironmentWordReplaceAlpha : 0; break;
        default: break;
    }
}

// The target is ignored. Only the current texture is re-derived here; other handles keep their
// word until ApplyEnvironmentRule runs for them.
void glTexEnvf(GLenum, GLenum pname, GLfloat param) {
    if (!GlovanActive()) return;
    // The texture state is sent again whatever the call was.
    g_batch.texture_state_valid = false;
    if (pname != GL_TEXTURE_ENV_MODE) {
        LogPrintf("glTexEnv: Unknown env %x (%f)", pname, static_cast<double>(param));
        return;
    }
    // The token is stored even when unknown. ApplyEnvironmentRule then leaves every word unchanged
    // until a known mode is set.
    g_texture_env_mode = ParameterToken(param);
    switch (g_texture_env_mode) {
        case GL_REPLACE:
        case GL_BLEND:
        case GL_MODULATE:
        case GL_DECAL: ApplyEnvironmentRule(CurrentTexture()); break;
        default: LogPrintf("glTexEnv: Unknown GL_TEXTURE_ENV_MODE %x", g_texture_env_mode);
    }
}

// The target is ignored; the change goes to the current texture. The early returns for no_bilinear
// skip the invalidation at the end.
void glTexParameterf(GLenum, GLenum pname, GLfloat param) {
    if (!GlovanActive()) return;
    const int handle = CurrentTexture();
    if (!ValidHandle(handle)) return;
    TextureObject& o = g_texture_objects[handle];
    const GLenum value = ParameterToken(param);
    switch (pname) {
        case GL_TEXTURE_MAG_FILTER:
            if (g_options.no_bilinear) return;
            // GL_NEAREST selects filter 0. Any other value only lifts 0 to 1, so a filter of 3
            // stays 3 (for example, 3 followed by GL_LINEAR magnification is still 3).
            if (value == GL_NEAREST)
                o.filter = 0;
            else if (o.filter == 0)
                o.filter = 1;
            break;
        case GL_TEXTURE_MIN_FILTER:
            if (g_options.no_bilinear) return;
            switch (value) {
                case GL_NEAREST_MIPMAP_NEAREST:
                case GL_LINEAR_MIPMAP_NEAREST:
                case GL_NEAREST_MIPMAP_LINEAR:
                    // Filter 3 is chosen even for a texture without mipmaps; mipmap_off then makes
                    // it sample level 0 alone.
                    o.filter = 3;
                    o.mipmap_off = IsTextureMipmapped(handle) ? 0 : 1;
                    break;
                case GL_LINEAR_MIPMAP_LINEAR:
                    // Without all its levels the texture keeps its filter and samples level 0.
                    if (IsTextureMipmapped(handle)) {
                        o.filter = 3;
                        o.mipmap_off = 0;
                    } else {
                        o.mipmap_off = 1;
                    }
                    break;
                case GL_NEAREST:
                case GL_LINEAR:
                    o.mipmap_off = 1;
                    // A plain minification filter only drops 3 back to 1. GL_NEAREST here does not
                    // select 0; only the magnification filter does.
                    if (o.filter == 3) o.filter = 1;
                    break;
                default: break;
            }
            break;
        case GL_TEXTURE_WRAP_S:
        case GL_TEXTURE_WRAP_T: {
            // The reference lets one branch write whichever of the two wrap fields pname names.
            std::uint32_t& wrap = pname == GL_TEXTURE_WRAP_S ? o.wrap_s : o.wrap_t;
            // Any token other than GL_CLAMP or GL_REPEAT is logged, and the field keeps its value.
            if (value == GL_CLAMP)
                wrap = kWrapClamp;
            else if (value == GL_REPEAT)
                wrap = 0;
            else
                LogPrintf("glTexParam: Unknown clamp/wrap state");
            break;
        }
        default: LogPrintf("glTexParam: Unknown state %x (%f)", pname, static_cast<double>(param));
    }
    // Also reached after an unknown pname is logged, so the state is resent even then.
    g_batch.texture_state_valid = false;
}
