// The vertex writers behind the fast-path exports, glVertex2f, the texture-coordinate writers
// and the colour entry points. A writer fills the record at the write pointer and appends it;
// a texture coordinate goes into the record the next vertex will fill.
#include "opengl/context.h"
#include "opengl/fast_paths.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/vertex_batch.h"

namespace {

inline void WriteZ(GLfloat x, GLfloat y, GLfloat z) {
    HwVertex* v = g_batch.write;
    hwv::X::put(v, x);
    hwv::Y::put(v, y);
    hwv::ObjectZ::put(v, z);
    hwv::ZColour::put(v, g_batch.colour);
}

// The 3DNow! Z transform reads offset 12 as the vertex's w.
inline void WriteZ3DNow(GLfloat x, GLfloat y, GLfloat z) {
    WriteZ(x, y, z);
    hwv::ZRhw::put(g_batch.write, 1.0f);
}

inline void WriteW(GLfloat x, GLfloat y, GLfloat z) {
    HwVertex* v = g_batch.write;
    hwv::X::put(v, x);
    hwv::Y::put(v, y);
    hwv::ObjectZ::put(v, z);
    hwv::WColour::put(v, g_batch.colour);
}

inline std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// A component times 255 kept within 0..255 before it is converted (a NaN gives 0), so a value
// far out of range clamps to its end instead of overflowing the integer conversion.
inline float Scaled(GLfloat c) {
    float v = c * 255.0f;
    if (!(v > 0.0f)) return 0.0f;
    return v > 255.0f ? 255.0f : v;
}

// The texture-coordinate procedures' target: unit 0 or 1, -1 for another target.
int UnitOfTarget(GLenum target) {
    if (target == GL_TEXTURE0_SGIS || target == GL_TEXTURE0_ARB) return 0;
    if (target == GL_TEXTURE1_SGIS || target == GL_TEXTURE1_ARB) return 1;
    return -1;
}

void MultiTexCoordW(const char* name, GLenum target, GLfloat s, GLfloat t) {
    if (!GlovanActive()) return;
    HwVertex* v = g_batch.write;
    switch (UnitOfTarget(target)) {
        case 0:
            hwv::WS0::put(v, s);
            hwv::WT0::put(v, t);
            break;
        case 1:
            hwv::WS1::put(v, s);
            hwv::WT1::put(v, t);
            break;
        default: LogPrintf("%s: Unknown target %x", name, target);
    }
}

// The Z layout has one unit: the second unit's coordinates have no place and are dropped.
void MultiTexCoordZ(const char* name, GLenum target, GLfloat s, GLfloat t) {
    if (!GlovanActive()) return;
    int unit = UnitOfTarget(target);
    if (unit < 0) {
        LogPrintf("%s: Unknown target %x", name, target);
        return;
    }
    if (unit == 0) {
        hwv::ZS::put(g_batch.write, s);
        hwv::ZT::put(g_batch.write, t);
    }
}

}  // namespace

// The product of a float and 255 is exact in a double, so halves are found where they truly are
// (in single precision 126.50000006 would become the tie 126.5 and round to even).
std::uint32_t ColourChannelRounded(GLfloat c) {
    const double v = static_cast<double>(c) * 255.0;
    if (!(v > 0.0)) return 0;
    return v > 255.0 ? 255u : static_cast<std::uint32_t>(__builtin_lrint(v));
}

std::uint32_t ColourChannelTruncated(GLfloat c) { return static_cast<std::uint32_t>(Scaled(c)); }

void Vertex3fvZ(const GLfloat* v) {
    WriteZ(v[0], v[1], v[2]);
    AdvanceBatch();
}
void Vertex3fZ(GLfloat x, GLfloat y, GLfloat z) {
    WriteZ(x, y, z);
    AdvanceBatch();
}
void Vertex3fvZ3DNow(const GLfloat* v) {
    WriteZ3DNow(v[0], v[1], v[2]);
    AdvanceBatch();
}
void Vertex3fZ3DNow(GLfloat x, GLfloat y, GLfloat z) {
    WriteZ3DNow(x, y, z);
    AdvanceBatch();
}
void Vertex3fvW(const GLfloat* v) {
    WriteW(v[0], v[1], v[2]);
    AdvanceBatch();
}
void Vertex3fW(GLfloat x, GLfloat y, GLfloat z) {
    WriteW(x, y, z);
    AdvanceBatch();
}

void TexCoord2fZ(GLfloat s, GLfloat t) {
    hwv::ZS::put(g_batch.write, s);
    hwv::ZT::put(g_batch.write, t);
}
void TexCoord2fW(GLfloat s, GLfloat t) {
    hwv::WS0::put(g_batch.write, s);
    hwv::WT0::put(g_batch.write, t);
}

// The float colour forms round; only the 3DNow! path's glColor4f truncates.
static void SetColourRounded(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    g_batch.colour = Argb(ColourChannelRounded(a), ColourChannelRounded(r), ColourChannelRounded(g),
                          ColourChannelRounded(b));
}

// The x87 and CMOV processors differ only in how they clamp (branches or conditional moves);
// in portable code both are the same computation.
void Color4fC(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { SetColourRounded(r, g, b, a); }
void Color4fCmov(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { SetColourRounded(r, g, b, a); }
void Color4f3DNow(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    g_batch.colour = Argb(ColourChannelTruncated(a), ColourChannelTruncated(r), ColourChannelTruncated(g),
                          ColourChannelTruncated(b));
}

void glVertex2f(GLfloat x, GLfloat y) {
    if (!GlovanActive()) return;
    if (g_context.w_layout) {
        WriteW(x, y, 0.0f);
    } else {
        WriteZ3DNow(x, y, 0.0f);
    }
    AdvanceBatch();
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    if (!GlovanActive()) return;
    SetColourRounded(r, g, b, 1.0f);
}
void glColor4fv(const GLfloat* v) {
    if (!GlovanActive() || !v) return;
    SetColourRounded(v[0], v[1], v[2], v[3]);
}
void glColor3ubv(const GLubyte* v) {
    if (!GlovanActive() || !v) return;
    g_batch.colour = Argb(255, v[0], v[1], v[2]);
}
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    if (!GlovanActive()) return;
    g_batch.colour = Argb(a, r, g, b);
}
void glColor4ubv(const GLubyte* v) {
    if (!GlovanActive() || !v) return;
    g_batch.colour = Argb(v[3], v[0], v[1], v[2]);
}

void MTexCoord2fSGIS_W(GLenum target, GLfloat s, GLfloat t) { MultiTexCoordW("glMTexCoord2fSGIS", target, s, t); }
void MultiTexCoord2fARB_W(GLenum target, GLfloat s, GLfloat t) {
    MultiTexCoordW("glMultiTexCoord2fARB", target, s, t);
}
void MTexCoord2fSGIS_Z(GLenum target, GLfloat s, GLfloat t) { MultiTexCoordZ("glMTexCoord2fSGIS", target, s, t); }
void MultiTexCoord2fARB_Z(GLenum target, GLfloat s, GLfloat t) {
    MultiTexCoordZ("glMultiTexCoord2fARB", target, s, t);
}
