// Client arrays: the pointers and their formats, the enables, and the array element writer that
// glArrayElement and glDrawElements use.
#include "opengl/context.h"
#include "opengl/extension_procs.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/vertex_batch.h"

// Zero-initialised: every array is disabled and unusable, and the client active unit is 0.
ClientArrays g_client_arrays = {};

namespace {

// Stores an array as described. It is read with the stride and size given (stride 0: elements
// packed); an element type or size Glovan does not read leaves the array unused.
void Describe(ClientArray& array, const GLvoid* pointer, GLint size, GLenum type, GLsizei stride, GLenum read_type,
              GLint min_size, GLint max_size, int component_bytes) {
    // The pointer and size are kept even when the array turns out unusable.
    array.pointer = pointer;
    array.size = size;
    // For example, glVertexPointer(3, GL_FLOAT, 0, p) is usable, while a GL_DOUBLE array or a size
    // of 1 is not.
    array.usable = type == read_type && size >= min_size && size <= max_size && stride >= 0;
    // Stride 0 means packed: a colour array of size 4 gets 4 * 1 = 4 bytes, and a vertex array of
    // size 3 gets 12.
    array.stride = stride != 0 ? stride : size * component_bytes;
}

// The byte address of element i: the pointer plus i * stride, with no bound on i.
const unsigned char* Element(const ClientArray& array, GLint i) {
    return static_cast<const unsigned char*>(array.pointer) +
           static_cast<std::size_t>(i) * static_cast<std::size_t>(array.stride);
}

bool Readable(const ClientArray& array) { return array.enabled && array.usable && array.pointer; }

// Reads the k-th float of an element; only the float arrays (vertices and texture coordinates) are
// read through it.
float Component(const unsigned char* element, int k) { return rec::get<float>(element, 4 * k); }

// The texture coordinates of element i into the record: s, and t when the array has it.
template <typename S, typename T>
void WriteTexCoord(HwVertex* v, const ClientArray& array, GLint i) {
    // An array that cannot be read leaves the record's s and t fields as they were.
    if (!Readable(array)) return;
    const unsigned char* e = Element(array, i);
    S::put(v, Component(e, 0));
    // A size-1 array gives t = 0; a third and fourth component are never read.
    T::put(v, array.size >= 2 ? Component(e, 1) : 0.0f);
}

// A texture-coordinate array means the one for the client active unit at the time of the call. Any
// other array name answers null, and the caller logs it.
ClientArray* ArrayOf(GLenum array) {
    ClientArrays& a = g_client_arrays;
    switch (array) {
        case GL_VERTEX_ARRAY: return &a.vertex;
        case GL_COLOR_ARRAY: return &a.colour;
        case GL_TEXTURE_COORD_ARRAY: return &a.texcoord[a.client_active_unit];
        default: return nullptr;
    }
}

// Appends element i of the enabled arrays. Without a vertex array nothing is appended.
void AppendArrayElement(GLint i) {
    const ClientArrays& a = g_client_arrays;
    if (!a.vertex.enabled) {
        LogPrintf("glArrayElement: Sent without Vertex array enabled");
        return;
    }
    if (!Readable(a.vertex) || i < 0) return;
    const unsigned char* position = Element(a.vertex, i);
    // Without a readable colour array the vertex takes the batch's current colour; a colour array
    // sets this vertex only.
    std::uint32_t colour = g_batch.colour;
    if (Readable(a.colour)) {
        const unsigned char* rgba = Element(a.colour, i);
        // The bytes are packed as A, R, G, B. For example, a size-3 element {10, 20, 30} gives
        // alpha 255 and 0xFF0A141E.
        const std::uint32_t alpha = a.colour.size >= 4 ? rgba[3] : 255u;
        colour = alpha << 24 | std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
    }
    HwVertex* v = g_batch.write;
    hwv::X::put(v, Component(position, 0));
    hwv::Y::put(v, Component(position, 1));
    // A size-2 vertex array gives z = 0, and a fourth component is ignored.
    hwv::ObjectZ::put(v, a.vertex.size >= 3 ? Component(position, 2) : 0.0f);
    // The W layout carries two texture units; the Z layout takes unit 0 only.
    if (g_context.w_layout) {
        hwv::WColour::put(v, colour);
        WriteTexCoord<hwv::WS0, hwv::WT0>(v, a.texcoord[0], i);
        WriteTexCoord<hwv::WS1, hwv::WT1>(v, a.texcoord[1], i);
    } else {
        hwv::ZRhw::put(v, 1.0f);  // the 3DNow! Z transform reads it as w
        hwv::ZColour::put(v, colour);
        WriteTexCoord<hwv::ZS, hwv::ZT>(v, a.texcoord[0], i);
    }
    AdvanceBatch();
}

}  // namespace

// Anything but size 3, GL_FLOAT and stride 16 is logged, yet still described: any float array of
// size 2 to 4 with a non-negative stride is used.
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    if (!GlovanActive()) return;
    if (size != 3 || type != GL_FLOAT || stride != 16)
        LogPrintf("glVertexPointer: BAD INPUT ARRAY size %d type %x stride %d", size, type, stride);
    Describe(g_client_arrays.vertex, pointer, size, type, stride, GL_FLOAT, 2, 4, sizeof(GLfloat));
}

// Anything but four packed unsigned bytes is logged; a size-3 array is still used, with alpha 255.
void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    if (!GlovanActive()) return;
    if (size != 4 || type != GL_UNSIGNED_BYTE || stride != 0)
        LogPrintf("glColorPointer: BAD INPUT ARRAY size %d type %x stride %d", size, type, stride);
    Describe(g_client_arrays.colour, pointer, size, type, stride, GL_UNSIGNED_BYTE, 3, 4, sizeof(GLubyte));
}

// Goes to the client active unit's array, set by glClientActiveTextureARB.
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    if (!GlovanActive()) return;
    if (size != 2 || type != GL_FLOAT || stride != 0)
        LogPrintf("glTexCoordPointer: BAD INPUT ARRAY size %d type %x stride %d", size, type, stride);
    ClientArrays& a = g_client_arrays;
    Describe(a.texcoord[a.client_active_unit], pointer, size, type, stride, GL_FLOAT, 1, 4, sizeof(GLfloat));
}

void glEnableClientState(GLenum array) {
    if (!GlovanActive()) return;
    if (ClientArray* a = ArrayOf(array))
        a->enabled = true;
    else
        LogPrintf("Unknown input %x to glEnableClientState", array);
}

void glDisableClientState(GLenum array) {
    if (!GlovanActive()) return;
    if (ClientArray* a = ArrayOf(array))
        a->enabled = false;
    else
        LogPrintf("Unknown input %x to glDisableClientState", array);
}

// An unknown target is logged, and the unit stays as it was.
void glClientActiveTextureARB(GLenum target) {
    if (!GlovanActive()) return;
    if (target == GL_TEXTURE0_ARB)
        g_client_arrays.client_active_unit = 0;
    else if (target == GL_TEXTURE1_ARB)
        g_client_arrays.client_active_unit = 1;
    else
        LogPrintf("glClientActiveTextureARB: Unknown target %x", target);
}

void glArrayElement(GLint i) {
    if (!GlovanActive()) return;
    AppendArrayElement(i);
}

// Only 32-bit unsigned indices are read; any other type returns before glBegin, so nothing is
// drawn. Null indices give a glBegin and glEnd pair with no vertices.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    if (!GlovanActive()) return;
    if (type != GL_UNSIGNED_INT) {
        LogPrintf("glDrawElements: bad type, mode %x count %d type %x", mode, count, type);
        return;
    }
    glBegin(mode);
    if (indices)
        for (GLsizei k = 0; k < count; ++k)
            AppendArrayElement(static_cast<GLint>(rec::get<GLuint>(indices, 4 * static_cast<std::size_t>(k))));
    glEnd();
}
