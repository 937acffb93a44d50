// glGetError, glGetIntegerv and glGetString.
#include <cstring>

#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"

namespace {

// Paletted textures are always supported.
constexpr bool kPalettedTextures = true;
// The value glGetIntegerv reports for GL_MAX_TEXTURE_SIZE.
constexpr GLint kMaxTextureSize = 2048;

// The pieces of the extension string, in order, with what each needs.
enum class Needs { kPalettedTextures, kTwoUnits, kNothing };
// Pieces are appended in array order; each ends with a space except the last, so the joined string
// has no trailing space.
struct ExtensionPiece {
    const char* text;
    Needs needs;
};
constexpr ExtensionPiece kExtensionPieces[] = {
    {"GL_EXT_paletted_texture GL_EXT_shared_texture_palette ", Needs::kPalettedTextures},
    {"GL_SGIS_multitexture GL_ARB_multitexture ", Needs::kTwoUnits},
    {"GL_EXT_point_parameters ", Needs::kNothing},
    {"GL_EXT_clip_volume_hint ", Needs::kNothing},
    {"GL_ZQ_zqtc", Needs::kNothing},
};

// Rebuilt by each query; large enough for every piece.
char g_extensions[256];

const char* Extensions() {
    // Clearing the first byte makes every call rebuild the list from empty in the same buffer.
    g_extensions[0] = '\0';
    for (const ExtensionPiece& piece : kExtensionPieces) {
        // A kNothing piece is always included; the multitexture piece only when the context has
        // two texture units.
        const bool wanted = piece.needs == Needs::kNothing ||
                            (piece.needs == Needs::kPalettedTextures && kPalettedTextures) ||
                            (piece.needs == Needs::kTwoUnits && g_context.two_texture_units);
        // The bound is the room left minus the terminator, so text that does not fit is cut short
        // instead of overrunning the buffer.
        if (wanted) std::strncat(g_extensions, piece.text, sizeof g_extensions - std::strlen(g_extensions) - 1);
    }
    return g_extensions;
}

const GLubyte* Text(const char* text) { return reinterpret_cast<const GLubyte*>(text); }

}  // namespace

// No error is ever recorded, so this always reports GL_NO_ERROR.
GLenum glGetError() { return GL_NO_ERROR; }

// A null params is ignored; an unknown pname is logged and params is left untouched.
void glGetIntegerv(GLenum pname, GLint* params) {
    switch (pname) {
        case GL_MAX_TEXTURE_SIZE:
            if (params) *params = kMaxTextureSize;
            return;
        case GL_MAX_TEXTURE_UNITS_ARB:
            if (params) *params = g_context.two_texture_units ? 2 : 1;
            return;
        default:
            LogPrintf("glGetIntegerv: Unknown param %x", pname);
    }
}

const GLubyte* glGetString(GLenum name) {
    switch (name) {
        case GL_VENDOR: return Text("Zq");
        // The renderer name depends on the detected device id.
        case GL_RENDERER: return Text(g_device_id == kDeviceIdVantor4 ? "Zq Vantor4" : "Zq Vantor3D");
        case GL_VERSION: return Text("1.1");
        case GL_EXTENSIONS: return Text(Extensions());
        default:
            LogPrintf("glGetString: Unknown name %x", name);
            // An unknown name is logged and still gets a non-null string.
            return Text("");
    }
}
