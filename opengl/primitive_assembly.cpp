// glBegin and glEnd, and FlushPrimitives: the batch is transformed once, drawn in one call when
// nothing lies outside the view volume, and otherwise broken into triangles for the clipper.
#include "opengl/clip.h"
#include "opengl/context.h"
#include "opengl/fast_paths.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/matrices.h"
#include "opengl/points.h"
#include "opengl/texture_manager.h"
#include "opengl/transform.h"

HwVertex g_vertices[kBatchVertices];
VertexBatch g_batch = {g_vertices, 0, GL_POINTS, false, 0, false, {false, false}, {-1, -1}, 0};

const std::uint32_t kStage0Modulate[12] = {0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
const std::uint32_t kStage0Other[12] = {0, 1, 0, 1, 4, 0, 1, 4, 0, 0, 0, 0};
const std::uint32_t kStage1Other[12] = {0, 1, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0};
const std::uint32_t kStage1OneComponent[12] = {0, 1, 0x100, 3, 0, 0, 3, 0, 0, 0, 0, 0};

namespace {

std::uint32_t TableValue(const std::uint32_t* table) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(table));
}

void SelectStage(std::uint32_t stage) { FrxSetState(kFrxStateStage, stage); }

const TextureObject* BoundTextureObject(int unit) {
    const int handle = g_batch.unit_texture[unit];
    return handle >= 0 && handle < kTextureHandles ? &g_texture_objects[handle] : nullptr;
}

// Makes the unit's texture resident, selects the unit's stage on the two-unit device, binds the
// texture to it and sends its filters. The stage is selected after CacheTexture: an eviction there
// may unbind a stage and leave stage 0 selected.
const TextureObject* BindUnitTexture(int unit) {
    const std::uint32_t device_handle = CacheTexture(g_batch.unit_texture[unit], 0);
    if (unit == 1) SelectStage(1);
    EnableTexturing();
    BindStageTexture(unit, device_handle);
    const TextureObject* object = BoundTextureObject(unit);
    if (object) {
        FrxSetState(kFrxStateFilterMin, static_cast<std::uint32_t>(object->filter));
        FrxSetState(kFrxStateFilterMag, static_cast<std::uint32_t>(object->mipmap_off));
    }
    return object;
}

void DisableStage1() {
    SelectStage(1);
    DisableTexturing();
    SelectStage(0);
}

// Sends the enabled units' textures; the state stays valid until texture state changes.
void BindTextures() {
    const bool two_units = g_context.two_texture_units;
    if (!g_batch.unit_enabled[0]) {
        DisableTexturing();
        if (two_units) DisableStage1();
        return;
    }
    const TextureObject* unit0 = BindUnitTexture(0);
    if (unit0) {
        FrxSetState(kFrxStateWrapS, unit0->wrap_s);
        FrxSetState(kFrxStateWrapT, unit0->wrap_t);
    }
    const std::uint32_t environment = unit0 ? unit0->environment : 0;
    if (two_units && g_batch.unit_enabled[1]) {
        const TextureObject* unit1 = BindUnitTexture(1);
        const bool one_component = unit1 && unit1->one_component;
        FrxSetState(kFrxStateStageCombine, TableValue(one_component ? kStage1OneComponent : kStage1Other));
        SelectStage(0);
        FrxSetState(kFrxStateStageCombine,
                    TableValue(environment == kEnvironmentModulate ? kStage0Modulate : kStage0Other));
    } else {
        if (two_units) DisableStage1();
        FrxSetState(kFrxStateTextureEnvironment, environment);
    }
    g_batch.texture_state_valid = true;
}

// ---- Transform ----------------------------------------------------------------------------

// Transforms the batch on the context's path. False when every vertex lies outside one plane;
// else `outside` is the OR of the codes.
bool TransformBatch(int count, ClipCode& outside) {
    if (g_context.has_3dnow) {
        if (g_matrices.combined_stale) {
            UpdateCombinedMatrix();
            TransposeMatrix();
        }
        if (g_context.w_layout)
            TransformVertices3DNowW();
        else
            TransformVertices3DNowZ();
        outside = g_transform_or;
        return g_transform_and == 0;
    }
    if (g_matrices.combined_stale) UpdateCombinedMatrix();
    const int result = TransformVertices(g_matrices.combined, g_vertices, g_clip_vertices, count);
    outside = static_cast<ClipCode>(result);
    return result != -1;
}

// ---- Unclipped batches --------------------------------------------------------------------

void DrawQuad(int a, int b, int c, int d) {
    const std::uint16_t indices[4] = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                                      static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(d)};
    FrxDrawIndexedPrimitive(g_context.primitive_fan, 4, indices, g_vertices);
}

void DrawUnclipped(std::uint32_t code, int kind, int n) {
    switch (kind) {
        case kFlushQuads:
            for (int q = 0; q + 3 < n; q += 4) DrawQuad(q, q + 1, q + 2, q + 3);
            break;
        case kFlushQuadStrip:
            for (int i = 0; i + 3 < n; i += 2) DrawQuad(i, i + 1, i + 3, i + 2);
            break;
        default: FrxDrawPrimitive(code, n, g_vertices);
    }
}

// ---- Clipped batches ----------------------------------------------------------------------

// The triangles of one flush that went through the clipper, collected in the index list.
struct ClipRun {
    int batch_count;  // new vertices go after it
    int index_position;
    int next_vertex;
    int triangles;
};

// Draws the triangles collected so far and starts again with empty lists.
void DrawClipRun(ClipRun& run) {
    if (run.triangles > 0)
        FrxDrawIndexedPrimitive(g_context.primitive_list, 3 * run.triangles, g_index_list, g_vertices);
    run.index_position = 0;
    run.triangles = 0;
    if (run.next_vertex != run.batch_count) {
        // The crossing points are made again in the space they leave.
        ClearSharedEdges(g_clip_vertices, run.batch_count);
        run.next_vertex = run.batch_count;
    }
}

void ClipRunTriangle(ClipRun& run, int a, int b, int c) {
    if (run.next_vertex + kTriangleClipVertices > kBatchVertices ||
        run.index_position + kTriangleClipIndices > kIndexListEntries)
        DrawClipRun(run);
    ClipTriangle(g_clip_vertices, g_vertices, run.index_position, a, b, c, run.next_vertex, run.triangles);
}

void ClipFan(ClipRun& run, int n) {
    for (int k = 1; k + 1 < n; ++k) ClipRunTriangle(run, 0, k, k + 1);
}

// A polygon clipped whole and drawn as one fan; false when it has to be clipped as a fan of
// triangles instead (its lists would overflow).
bool ClipWholePolygon(int n) {
    int count = n;
    int next_vertex = n;
    const std::uint16_t* list = ClipPolygon(g_clip_vertices, g_vertices, count, next_vertex);
    if (!list) {
        ClearSharedEdges(g_clip_vertices, n);
        return false;
    }
    if (count >= 3) FrxDrawIndexedPrimitive(g_context.primitive_fan, count, list, g_vertices);
    return true;
}

void DrawClipped(std::uint32_t code, int kind, int n) {
    if (kind == kFlushPolygon && n < kPolygonClipLimit && ClipWholePolygon(n)) return;
    ClipRun run{n, 0, n, 0};
    const GlovanContext& c = g_context;
    if (kind == kFlushQuads) {
        for (int q = 0; q + 3 < n; q += 4) {
            ClipRunTriangle(run, q, q + 1, q + 2);
            ClipRunTriangle(run, q, q + 2, q + 3);
        }
    } else if (kind == kFlushQuadStrip) {
        for (int i = 0; i + 3 < n; i += 2) {
            ClipRunTriangle(run, i, i + 1, i + 2);
            ClipRunTriangle(run, i + 1, i + 3, i + 2);
        }
    } else if (kind == kFlushPolygon || code == c.primitive_fan) {
        ClipFan(run, n);
    } else if (code == c.primitive_list) {
        for (int k = 0; k + 2 < n; k += 3) ClipRunTriangle(run, k, k + 1, k + 2);
    } else if (n >= 3) {
        // Strip: pairs of triangles keep the winding; an odd count ends with one more.
        const int pairs_end = (n - 2) & ~1;
        int i = 0;
        for (; i < pairs_end; i += 2) {
            ClipRunTriangle(run, i, i + 1, i + 2);
            ClipRunTriangle(run, i + 1, i + 3, i + 2);
        }
        if ((n - 2) & 1) ClipRunTriangle(run, i, i + 1, i + 2);
    }
    DrawClipRun(run);
}

// ---- Batch overflow -----------------------------------------------------------------------

// The records of an open primitive that go on into the next part of the batch: a strip's last
// two, a fan's or polygon's first and last, an unfinished triangle or quad.
int CarriedVertices(GLenum mode, int n, int carried[3]) {
    switch (mode) {
        case GL_TRIANGLE_STRIP:
        case GL_QUAD_STRIP:
            carried[0] = n - 2;
            carried[1] = n - 1;
            return 2;
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            carried[0] = 0;
            carried[1] = n - 1;
            return 2;
        case GL_TRIANGLES:
        case GL_QUADS: {
            const int open = n % (mode == GL_TRIANGLES ? 3 : 4);
            for (int i = 0; i < open; ++i) carried[i] = n - open + i;
            return open;
        }
        default: return 0;
    }
}

bool DrawableMode(GLenum mode) { return mode == GL_POINTS || (mode >= GL_TRIANGLES && mode <= GL_POLYGON); }

}  // namespace

void FlushPrimitives(std::uint32_t code, int kind) {
    const int n = g_batch.count;
    ClipCode outside = 0;
    if (!TransformBatch(n, outside)) return;
    if (outside == 0)
        DrawUnclipped(code, kind, n);
    else
        DrawClipped(code, kind, n);
}

void DrawBatch() {
    const GlovanContext& c = g_context;
    switch (g_batch.mode) {
        case GL_POINTS:
            if (g_batch.unit_enabled[0])
                LogPrintf("Attempt to render textured points");
            else
                DrawPoints(g_vertices, g_batch.count);
            break;
        case GL_TRIANGLES: FlushPrimitives(c.primitive_list, kFlushPlain); break;
        case GL_TRIANGLE_STRIP: FlushPrimitives(c.primitive_strip, kFlushPlain); break;
        case GL_TRIANGLE_FAN: FlushPrimitives(c.primitive_fan, kFlushPlain); break;
        case GL_QUADS: FlushPrimitives(c.primitive_fan, kFlushQuads); break;
        case GL_QUAD_STRIP: FlushPrimitives(c.primitive_fan, kFlushQuadStrip); break;
        case GL_POLYGON: FlushPrimitives(c.primitive_fan, kFlushPolygon); break;
        default: LogPrintf("Attempt to draw primitive type %x", g_batch.mode);
    }
}

void BatchFull() {
    const GLenum mode = g_batch.mode;
    // Vertices given outside glBegin/glEnd, or for a primitive type that is not drawn, are dropped.
    if (!g_batch.open || !DrawableMode(mode)) {
        EmptyVertexBatch();
        return;
    }
    const int n = g_batch.count;
    int carried[3];
    const int carry = CarriedVertices(mode, n, carried);
    // Kept before the transform turns them into window coordinates.
    HwVertex kept[3];
    for (int i = 0; i < carry; ++i) kept[i] = g_vertices[carried[i]];
    if (mode == GL_TRIANGLES || mode == GL_QUADS) g_batch.count = n - carry;
    if (!g_context.focus_lost && g_batch.count > 0) DrawBatch();
    for (int i = 0; i < carry; ++i) g_vertices[i] = kept[i];
    g_batch.count = carry;
    g_batch.write = g_vertices + carry;
}

void EmptyVertexBatch() {
    g_batch.count = 0;
    g_batch.write = g_vertices;
}

void ResetBatchDefaults() {
    g_batch.texture_state_valid = false;
    g_batch.open = false;
    for (int unit = 0; unit < 2; ++unit) {
        g_batch.unit_enabled[unit] = false;
        g_batch.unit_texture[unit] = -1;
    }
    g_batch.active_unit = 0;
    g_client_arrays = ClientArrays{};
}

void glBegin(GLenum mode) {
    if (!GlovanActive()) return;
    EmptyVertexBatch();
    g_batch.mode = mode;
    g_batch.open = true;
    if (g_context.focus_lost || g_batch.texture_state_valid) return;
    BindTextures();
}

void glEnd() {
    if (!GlovanActive()) return;
    g_batch.open = false;
    if (!g_context.focus_lost && g_batch.count > 0) DrawBatch();
    // The drawn records now hold window coordinates: a second glEnd must not draw them again.
    EmptyVertexBatch();
}
