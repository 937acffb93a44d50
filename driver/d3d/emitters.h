// The primitive emitters: solid triangles as draw packets, the per-triangle emitters of any vertex
// format, the point, line and wireframe emulation, and the fill-mode dispatch table.
//
// Vertex i of a non-indexed call lies at vertices + i x stride, vertex k of an indexed call at
// vertices + k x stride; counts are numbers of vertices (or indices). The emitters trust their
// arguments: their callers have checked that every vertex they name lies inside its buffer.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"

// ---- Solid triangles ---------------------------------------------------------------------------
// Types D3DPT_TRIANGLELIST, _TRIANGLESTRIP and _TRIANGLEFAN; any other type draws nothing.
void DrawSolidPrimitive(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                        const VertexLayout* layout);
// u16 indices at any byte address. A triangle list may have its reciprocal W rewritten in the
// caller's vertices (see emit_indexed.cpp).
void DrawSolidIndexedPrimitive(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                               const void* indices, const VertexLayout* layout);
// One triangle per 8-byte record (three u16 indices and a u16 flags word); the count is the u16 at
// byte 2 of `header` (a command or instruction header).
void DrawSolidTriangles(D3DContext* c, const void* header, void* vertices, const void* records,
                        const VertexLayout* layout);
void EmitTriListAsStrips(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout);
void EmitTriStrip(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout);
void EmitTriFan(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout);

// ---- Variants no draw entry reaches ------------------------------------------------------------
// Unculled, in packets of the primitive's own type of at most 30 vertices, the continuation bit
// from the second packet on (strips and fans reopen with a whole triangle, lists repeat nothing).
void EmitTriListSimple(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout);
void EmitIndexedTriListSimple(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                              const VertexLayout* layout);
void EmitTriStripSimple(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout);
void EmitIndexedTriStripSimple(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                               const VertexLayout* layout);
void EmitTriFanSimple(D3DContext* c, std::uint32_t count, const void* vertices, const VertexLayout* layout);
void EmitIndexedTriFanSimple(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                             const VertexLayout* layout);
// The indexed counterparts of EmitTriListAsStrips, EmitTriStrip and EmitTriFan.
void EmitIndexedTriList(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                        const VertexLayout* layout);
void EmitIndexedTriStrip(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                         const VertexLayout* layout);
void EmitIndexedTriFan(D3DContext* c, std::uint32_t count, const void* vertices, const void* indices,
                       const VertexLayout* layout);
// An older unculled indexed emitter of types D3DPT_TRIANGLELIST, _TRIANGLESTRIP and _TRIANGLEFAN:
// packets of the primitive's own type of at most 30 vertices; in per-triangle mode, wrap-corrected
// triangles in list packets of 10 (lists, fans) or 8 (strips) triangles.
void DrawSolidIndexedLegacy(D3DContext* c, std::uint32_t type, std::uint32_t count, const void* vertices,
                            const void* indices, const VertexLayout* layout);

// ---- One triangle of any vertex format ---------------------------------------------------------
// Writes one list packet of three vertices, in the order p1, p2, p0.
void EmitFvfTriangle(D3DContext* c, const void* p0, const void* p1, const void* p2, const VertexLayout* layout);
// The same, with the texture coordinates of wrapping stages corrected in private copies.
void EmitFvfTriangleWrap(D3DContext* c, const void* p0, const void* p1, const void* p2, const VertexLayout* layout);

// ---- Points and lines as quads -------------------------------------------------------------------
void DrawPointAsQuad(D3DContext* c, const void* vertex, const VertexLayout* layout);
void DrawLineAsQuad(D3DContext* c, const void* a, const void* b, const void* flat, const VertexLayout* layout);
void DrawTriangleEdges(D3DContext* c, const void* a, const void* b, const void* v3, const VertexLayout* layout);
// The edges V1-V2, V2-V3, V3-V1 that the D3DTRIFLAG_EDGEENABLE1..3 bits of `flags` enable, each
// with V1 as the flat-colour vertex.
void DrawFlaggedEdges(D3DContext* c, const void* v1, const void* v2, const void* v3, std::uint32_t flags,
                      const VertexLayout* layout);

// ---- Point and wireframe fill -------------------------------------------------------------------
void DrawTrianglesPoint(D3DContext* c, const void* header, void* vertices, const void* records,
                        const VertexLayout* layout);
void DrawTrianglesWire(D3DContext* c, const void* header, void* vertices, const void* records,
                       const VertexLayout* layout);
void DrawPrimitivePoint(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                        const VertexLayout* layout);
void DrawPrimitiveWire(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                       const VertexLayout* layout);
void DrawIndexedPoint(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices, const void* indices,
                      const VertexLayout* layout);
void DrawIndexedWire(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices, const void* indices,
                     const VertexLayout* layout);

// ---- Execute-buffer instructions (D3DTLVERTEX vertices, records bSize bytes apart) -------------
// `instruction` is the D3DINSTRUCTION (u8 bOpcode, u8 bSize, u16 wCount).
void ExecutePoints(D3DContext* c, const void* instruction, void* vertices, const void* records);
void ExecuteLines(D3DContext* c, const void* instruction, void* vertices, const void* records);
void ExecuteTrianglesPoint(D3DContext* c, const void* instruction, void* vertices, const void* records);
void ExecuteTrianglesWire(D3DContext* c, const void* instruction, void* vertices, const void* records);

// ---- The fill-mode dispatch table -----------------------------------------------------------------
// A row per kind of triangle input, a column per D3DFILLMODE (1 point, 2 wireframe, 3 solid).
using TrianglesDrawer = void (*)(D3DContext*, const void* header, void* vertices, const void* records,
                                 const VertexLayout*);
using PrimitiveDrawer = void (*)(D3DContext*, std::uint32_t type, std::uint32_t count, void* vertices,
                                 const VertexLayout*);
using IndexedDrawer = void (*)(D3DContext*, std::uint32_t type, std::uint32_t count, void* vertices,
                               const void* indices, const VertexLayout*);
struct FillModeTable {
    TrianglesDrawer triangles[3];
    PrimitiveDrawer primitive[3];
    IndexedDrawer indexed[3];
};
extern const FillModeTable FillModeDispatch;
// The context's fill mode's entry of each row; a fill mode outside 1-3 draws nothing.
void DrawTrianglesByFill(D3DContext* c, const void* header, void* vertices, const void* records,
                         const VertexLayout* layout);
void DrawPrimitiveByFill(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices,
                         const VertexLayout* layout);
void DrawIndexedByFill(D3DContext* c, std::uint32_t type, std::uint32_t count, void* vertices, const void* indices,
                       const VertexLayout* layout);
