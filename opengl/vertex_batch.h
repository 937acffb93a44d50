// The device vertex, the vertex batch the vertex entry points fill between glBegin and glEnd,
// the client arrays, and primitive assembly.
#pragma once

#include <cstdint>

#include "common/record.h"
#include "opengl/gl_types.h"

// HwVertex: the 32-byte vertex Ferrox draws, in the Z or the W layout fixed with the device.
// While vertices are collected, offsets 0, 4, 8 hold object x, y, z in both layouts; after the
// transform an inside vertex holds window coordinates.
struct alignas(4) HwVertex {
    unsigned char bytes[32];
};
static_assert(sizeof(HwVertex) == 32);

namespace hwv {
// Both layouts.
using X = rec::Field<float, 0>;
using Y = rec::Field<float, 4>;
using ObjectZ = rec::Field<float, 8>;  // object z while collecting
// Z layout.
using ZDepth = rec::Field<float, 8>;  // window z after the transform
using ZRhw = rec::Field<float, 12>;    // reciprocal w; 1.0 while collecting where a writer sets it
using ZColour = rec::Field<std::uint32_t, 16>;
using ZS = rec::Field<float, 24>;
using ZT = rec::Field<float, 28>;
// W layout.
using WRhw = rec::Field<float, 8>;
using WColour = rec::Field<std::uint32_t, 12>;
using WS0 = rec::Field<float, 16>;
using WT0 = rec::Field<float, 20>;
using WS1 = rec::Field<float, 24>;
using WT1 = rec::Field<float, 28>;
}  // namespace hwv

// Sets a float field of n to a + t (b - a) of the same field of a and b.
template <typename Field>
inline void LerpField(HwVertex* n, const HwVertex* a, const HwVertex* b, float t) {
    const float fa = Field::get(a);
    Field::put(n, fa + t * (Field::get(b) - fa));
}

// The batch: the vertices of one glBegin/glEnd and, after them, the vertices clipping adds.
constexpr int kBatchVertices = 16384;
// The vertex writers draw the complete primitives collected so far when the count reaches this
// limit and carry an open strip's or fan's vertices over, so the batch never overflows and
// clipping keeps room after it. A multiple of 12 ends lists, quads and strips on whole primitives.
constexpr int kBatchCollectLimit = 15360;
static_assert(kBatchCollectLimit % 12 == 0 && kBatchCollectLimit < kBatchVertices);

extern HwVertex g_vertices[kBatchVertices];

struct VertexBatch {
    HwVertex* write;      // the next record
    std::int32_t count;   // records collected
    GLenum mode;          // the glBegin argument
    bool open;            // between glBegin and glEnd
    std::uint32_t colour;  // current colour, ARGB
    bool texture_state_valid;
    bool unit_enabled[2];          // GL_TEXTURE_2D of each texture unit
    std::int32_t unit_texture[2];  // bound texture handle of each unit, -1 for none
    int active_unit;               // 0 or 1: the unit glEnable, glDisable and glBindTexture act on
};
extern VertexBatch g_batch;

// A client array as the application described it.
struct ClientArray {
    const void* pointer;
    GLint size;     // components an element
    GLsizei stride;  // bytes from one element to the next (the packed size when given 0)
    bool usable;    // a type and size Glovan reads
    bool enabled;
};
struct ClientArrays {
    ClientArray vertex;
    ClientArray colour;
    ClientArray texcoord[2];
    int client_active_unit;
};
extern ClientArrays g_client_arrays;

// The twelve-word stage-combine tables for device state 0x46 on the two-unit device.
extern const std::uint32_t kStage0Modulate[12];
extern const std::uint32_t kStage0Other[12];
extern const std::uint32_t kStage1Other[12];
extern const std::uint32_t kStage1OneComponent[12];

// Texture environment word of GL_MODULATE.
constexpr std::uint32_t kEnvironmentModulate = 0xC000000;

// FlushPrimitives kinds.
enum FlushKind : int {
    kFlushPlain = 0,      // list, strip or fan
    kFlushPolygon = 1,
    kFlushQuads = 3,
    kFlushQuadStrip = 5,
};

// Transforms the collected vertices and draws them: in one call when nothing lies outside,
// else through the clipper as indexed triangles.
void FlushPrimitives(std::uint32_t code, int kind);
// Draws the batch as its primitive mode asks (the glEnd table).
void DrawBatch();
// Called by the vertex writers when the count reaches kBatchCollectLimit.
void BatchFull();

// Appends one record: the writer has filled *g_batch.write.
inline void AdvanceBatch() {
    ++g_batch.write;
    if (++g_batch.count == kBatchCollectLimit) BatchFull();
}

// Converts a colour component to 0..255: times 255, rounded to nearest (ties to even) on the x87
// and CMOV paths, truncated toward zero on the 3DNow! path.
std::uint32_t ColourChannelRounded(GLfloat c);
std::uint32_t ColourChannelTruncated(GLfloat c);
