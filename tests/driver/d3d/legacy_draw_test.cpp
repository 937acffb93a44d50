// The legacy draw callbacks: DrawPrimitives batches (padding, terminator with states), points and
// lines, primitive types outside 1-6, RenderPrimitive's execute-buffer instructions with its
// ZVISIBLE short cut and bounds, and the pre-transformed vertex format while they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/d3d/legacy_draw.h"
#include "driver/d3d/render_state.h"
#include "tests/driver/d3d/draw_fixture.h"

namespace {

// A DrawPrimitives stream laid out as the runtime lays it out, at a 32-byte aligned address.
struct Stream {
    // Raw bytes of the stream, built in order by the constructor; batch padding is counted from
    // the first byte, so it matches address alignment only once Place puts the bytes at a 32-byte
    // aligned address.
    std::vector<std::uint8_t> bytes;
    struct Batch {
        WORD type;
        // State and value pairs written straight after the batch header, 8 bytes per pair.
        std::vector<std::pair<DWORD, DWORD>> states;
        std::vector<TlVertex> vertices;
    };
    // Each batch is an 8-byte header, its states, padding to the next 32-byte offset, then its
    // vertices.
    explicit Stream(const std::vector<Batch>& batches) {
        for (const Batch& b : batches) {
            // The header's last field is the vertex count; 0x1C4 is the same vertex type DrawOne
            // passes.
            const D3DHAL_DRAWPRIMCOUNTS h{static_cast<WORD>(b.states.size()), b.type, 0x1C4,
                                          static_cast<WORD>(b.vertices.size())};
            put(&h, sizeof h);
            for (const auto& [state, value] : b.states) {
                put(&state, 4);
                put(&value, 4);
            }
            // A batch with no vertices is written as the terminator: nothing after it, not even
            // padding, and any later batches are dropped.
            if (b.vertices.empty()) break;
            while (bytes.size() % 32) bytes.push_back(0xEE);  // padding the driver must step over
            put(b.vertices.data(), b.vertices.size() * sizeof(TlVertex));
        }
    }
    void put(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

class LegacyDrawTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // Culling is set before ClearMarks, so the state change made here is not counted as part
        // of any test.
        SetOneRenderState(c, D3DRENDERSTATE_CULLMODE, 1);  // no culling: every triangle is drawn
        ClearMarks(c);
    }
    // Holds every buffer surface Place makes, so each stream's memory outlives the callback that
    // reads it.
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> kept;
    // The stream in 32-byte aligned memory (a buffer surface's).
    void* Place(const std::vector<std::uint8_t>& bytes) {
        kept.push_back(ddraw::buffer_surface(bytes));
        // The surface's video-memory field holds the buffer's address; it goes through uintptr_t
        // to become a pointer.
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(kept.back()->lpGbl->fpVidMem));
    }
    D3DHAL_DRAWPRIMITIVESDATA Draw(const Stream& s) {
        // The last field starts at 1, so a D3D_OK read back afterwards shows the callback wrote
        // it.
        D3DHAL_DRAWPRIMITIVESDATA d{Handle(c), 0, Place(s.bytes), 0, 1};
        EXPECT_EQ(DrawPrimitives(&d), DDHAL_DRIVER_HANDLED);
        return d;
    }
    // The vertices are taken by value so their data can be handed over as a writable pointer;
    // ddrval starts at 0x77 so an untouched result can be told apart.
    DWORD DrawOne(DWORD type, std::vector<TlVertex> v, HRESULT* result = nullptr) {
        D3DHAL_DRAWONEPRIMITIVEDATA d{Handle(c), 0, type, 0x1C4, v.data(), static_cast<DWORD>(v.size()), 0, 0x77};
        const DWORD handled = DrawOnePrimitive(&d);
        if (result) *result = d.ddrval;
        return handled;
    }
    // The tests compare counts from successive calls, which relies on Packets() returning only the
    // packets made since its previous call.
    std::size_t PacketsOf(DWORD type, std::vector<TlVertex> v) {
        DrawOne(type, v);
        return Packets().size();
    }
};

TEST_F(LegacyDrawTest, BatchesWithAndWithoutPaddingAndATerminatorWithStates) {
    // The draw switches to a format with both colours and must put this 0 back afterwards.
    c->vertex_format = 0;  // what ContextCreate leaves: no colours named
    // One state (16 bytes of header and states: 16 bytes of padding), then three (32: none).
    const Stream s({{D3DPT_TRIANGLELIST, {{rs::AlphaFunc, 5}}, {V(0, 0, 1), V(0, 10, 2), V(10, 0, 3)}},
                    {D3DPT_TRIANGLESTRIP, {{D3DRENDERSTATE_SHADEMODE, 2}, {rs::DitherEnable, 1}, {D3DRENDERSTATE_ZFUNC, 4}}, Strip(4)},
                    {0, {{D3DRENDERSTATE_FILLMODE, 3}, {rs::AlphaRef, 0x40}, {rs::ZEnable, 0}}, {}}});
    // 8 header + 8 state = 16, padded to 32, then 3 vertices of 32 bytes = 96; 8 + 24 = 32 needs
    // no padding, then Strip(4) = 128; the terminator's 8 + 24 = 32. Total 320.
    ASSERT_EQ(s.bytes.size(), 32u + 96 + 32 + 128 + 32);
    const D3DHAL_DRAWPRIMITIVESDATA d = Draw(s);
    EXPECT_EQ(d.ddrval, D3D_OK);
    const std::vector<chip::DrawPacket> p = Packets();
    // At least one packet for the list and one for the strip.
    ASSERT_GE(p.size(), 2u);
    std::vector<std::uint32_t> first = Ids(p[0]);
    // Sorted, because the emitters do not keep the caller's vertex order.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::uint32_t>{1, 2, 3}));
    // Both colours travel with every vertex while the legacy callbacks draw.
    for (const chip::DrawPacket& k : p) EXPECT_EQ(k.absence & 0x0C, 0u);
    EXPECT_EQ(c->vertex_format, 0u) << "the context's own format comes back";
    // Alpha function from the first batch, Z function from the second, alpha reference and Z
    // enable from the terminator: each batch's states are applied, the last ones with no vertices
    // to draw.
    EXPECT_EQ(c->alpha_func, 5u);
    EXPECT_EQ(c->z_func, 4u);
    EXPECT_EQ(c->alpha_ref, 0x40u) << "the terminator's states are applied";
    EXPECT_EQ(c->z_enable, 0u);
}

TEST_F(LegacyDrawTest, TerminatorAloneAppliesItsStatesAndDrawsNothing) {
    const D3DHAL_DRAWPRIMITIVESDATA d = Draw(Stream({{0, {{rs::AlphaRef, 7}, {D3DRENDERSTATE_CULLMODE, 1}, {D3DRENDERSTATE_ZFUNC, 8}}, {}}}));
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(c->alpha_ref, 7u);
    EXPECT_EQ(c->z_func, 8u);
    EXPECT_TRUE(Packets().empty());
}

TEST_F(LegacyDrawTest, PointsAndLines) {
    // The packets for one point and for one line are measured first, so the counts below hold
    // however many packets a single point or line needs.
    const std::size_t per_point = PacketsOf(D3DPT_POINTLIST, {V(5, 5)});
    const std::size_t per_line = PacketsOf(D3DPT_LINELIST, {V(0, 0), V(10, 10)});
    ASSERT_GT(per_point, 0u);
    ASSERT_GT(per_line, 0u);
    EXPECT_EQ(PacketsOf(D3DPT_POINTLIST, {V(1, 1), V(2, 2), V(3, 3)}), 3 * per_point);
    // Five vertices in a list make two lines; the odd vertex is dropped.
    EXPECT_EQ(PacketsOf(D3DPT_LINELIST, {V(0, 0), V(9, 0), V(0, 9), V(9, 9), V(5, 5)}), 2 * per_line);
    // A strip of four vertices makes three lines, one for each adjacent pair.
    EXPECT_EQ(PacketsOf(D3DPT_LINESTRIP, {V(0, 0), V(9, 0), V(0, 9), V(9, 9)}), 3 * per_line);
    // A strip needs two vertices; with one or none nothing is drawn.
    EXPECT_EQ(PacketsOf(D3DPT_LINESTRIP, {V(0, 0)}), 0u);
    EXPECT_EQ(PacketsOf(D3DPT_LINESTRIP, {}), 0u);
}

// With flat shading a line takes its first vertex's colour: vertex 2k of a list's pair k, vertex i
// of a strip's line i (vertex k has id k + 1).
TEST_F(LegacyDrawTest, FlatLinesTakeTheirFirstVertexColour) {
    c->shade_mode = 1;
    const std::vector<TlVertex> v = {V(0, 0, 1), V(9, 0, 2), V(0, 9, 3), V(9, 9, 4)};
    const std::size_t per_line = PacketsOf(D3DPT_LINELIST, {v[0], v[1]});
    ASSERT_GT(per_line, 0u);
    struct Case {
        DWORD type;
        std::vector<std::uint32_t> colours;  // the id each line takes
    };
    for (const Case& k : {Case{D3DPT_LINELIST, {1, 3}}, Case{D3DPT_LINESTRIP, {1, 2, 3}}}) {
        SCOPED_TRACE(k.type);
        DrawOne(k.type, v);
        const auto p = Packets();
        ASSERT_EQ(p.size(), k.colours.size() * per_line);
        for (std::size_t i = 0; i < p.size(); ++i)
            for (const auto& vertex : p[i].vertices) EXPECT_EQ(vertex[4], 0xFF000000u + k.colours[i / per_line]) << "packet " << i;
    }
}

TEST_F(LegacyDrawTest, UnknownPrimitiveTypeIsLeftToTheRuntime) {
    HRESULT r = 0;
    // Type 7 is outside 1 to 6: the call returns NOTHANDLED and leaves ddrval as given.
    EXPECT_EQ(DrawOne(7, {V(0, 0), V(0, 10), V(10, 0)}, &r), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(r, 0x77) << "ddrval untouched";
    EXPECT_EQ(DrawOne(0, {V(0, 0)}, &r), DDHAL_DRIVER_NOTHANDLED);
    // Inside a stream the batch draws nothing and the stream goes on.
    const D3DHAL_DRAWPRIMITIVESDATA d = Draw(Stream({{7, {}, {V(0, 0), V(0, 10), V(10, 0)}},
                                                     {D3DPT_TRIANGLELIST, {}, {V(0, 0, 1), V(0, 10, 2), V(10, 0, 3)}},
                                                     {0, {}, {}}}));
    EXPECT_EQ(d.ddrval, D3D_OK);
    const std::vector<chip::DrawPacket> p = Packets();
    ASSERT_EQ(p.size(), 1u);
    std::vector<std::uint32_t> ids = Ids(p[0]);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(LegacyDrawTest, IndexedPrimitiveChecksItsIndices) {
    std::vector<TlVertex> v = {V(0, 0, 1), V(0, 10, 2), V(10, 0, 3)};
    // The bad list names index 3 of a three-vertex buffer.
    std::vector<WORD> good = {2, 1, 0}, bad = {0, 1, 3};
    D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA d{Handle(c), 0, D3DPT_TRIANGLELIST, 0x1C4, v.data(), 3, good.data(), 3, 1};
    EXPECT_EQ(DrawOneIndexedPrimitive(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(Packets().size(), 1u);
    d.lpwIndices = bad.data();
    EXPECT_EQ(DrawOneIndexedPrimitive(&d), DDHAL_DRIVER_HANDLED);
    // A single out-of-range index refuses the whole primitive: no packet for the in-range part.
    EXPECT_EQ(d.ddrval, DDERR_INVALIDPARAMS);
    EXPECT_TRUE(Packets().empty());
    // An unknown type is passed back to the runtime before the indices are checked, and ddrval
    // keeps its 5.
    d.PrimitiveType = 9;
    d.ddrval = 5;
    EXPECT_EQ(DrawOneIndexedPrimitive(&d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.ddrval, 5);
}

TEST_F(LegacyDrawTest, NullContextIsBadEverywhere) {
    // Zero-filled, so each carries a context handle of 0.
    D3DHAL_DRAWPRIMITIVESDATA a{};
    D3DHAL_DRAWONEPRIMITIVEDATA b{};
    D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA e{};
    D3DHAL_RENDERPRIMITIVEDATA r{};
    DrawPrimitives(&a);
    DrawOnePrimitive(&b);
    DrawOneIndexedPrimitive(&e);
    RenderPrimitive(&r);
    EXPECT_EQ(a.ddrval, D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(b.ddrval, D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(e.ddrval, D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(r.ddrval, D3DHAL_CONTEXT_BAD);
}

TEST_F(LegacyDrawTest, PendingPaletteTagIsWritten) {
    PendingPaletteTag.pending = 1;
    PendingPaletteTag.tag = 0x1234;
    DrawOne(D3DPT_TRIANGLELIST, {V(0, 0), V(0, 10), V(10, 0)});
    // Drawing consumes the pending tag.
    EXPECT_EQ(PendingPaletteTag.pending, 0u);
    // The buffer is handed over first so BufferCommands sees the queued words; the tag is then
    // expected in two EventTag commands.
    CmdBufKick(sd);
    int tags = 0;
    for (const chip::Command& k : BufferCommands()) tags += k.kind == chip::CmdKind::EventTag && k.reg == 0x1234;
    EXPECT_EQ(tags, 2);
}

// Stage 1's TEXCOORDINDEX is 1 from the context's creation and a pre-transformed vertex has one
// coordinate set: with a stage 1 texture and WRAP1 on, each triangle is still drawn where the
// caller put it, far from the corner of the coordinates' [0, 1] range.
TEST_F(LegacyDrawTest, WrapOfStageOneLeavesThePositions) {
    Bind(c, 1, NewTexture(c, 32, 32, &px::Rgb565));
    SetOneRenderState(c, D3DRENDERSTATE_WRAP1, D3DWRAP_U | D3DWRAP_V);
    DrawOne(D3DPT_TRIANGLELIST, {V(100, 50, 1), V(300, 60.5f, 2), V(200, 250, 3)});
    const auto p = Packets();
    ASSERT_EQ(p.size(), 1u);
    // Positions in packet order: second, third, first vertex, exactly as given, so the wrap step
    // has not read them as coordinates.
    EXPECT_EQ(Positions(p[0]), (std::vector<std::pair<float, float>>{{300, 60.5f}, {200, 250}, {100, 50}}));
}

class RenderPrimitiveTest : public LegacyDrawTest {
protected:
    // Builds an execute buffer with `offset` zero bytes ahead of the records and a TL buffer with
    // `tl_offset` zero bytes ahead of the vertices, then runs one instruction over them.
    D3DHAL_RENDERPRIMITIVEDATA Execute(BYTE op, BYTE size, WORD count, const std::vector<WORD>& records,
                                       const std::vector<TlVertex>& v, DWORD offset = 8, DWORD tl_offset = 0) {
        std::vector<std::uint8_t> exe(offset, 0);
        const auto* r = reinterpret_cast<const std::uint8_t*>(records.data());
        exe.insert(exe.end(), r, r + records.size() * 2);
        std::vector<std::uint8_t> tl(tl_offset, 0);
        const std::vector<std::uint8_t> vb = Bytes(v);
        tl.insert(tl.end(), vb.begin(), vb.end());
        DDRAWI_DDRAWSURFACE_LCL* e = ddraw::buffer_surface(exe);
        DDRAWI_DDRAWSURFACE_LCL* t = ddraw::buffer_surface(tl);
        // The status starts with every bit set, so a test can see which bits the callback clears;
        // ddrval starts at 1.
        D3DHAL_RENDERPRIMITIVEDATA d{Handle(c), offset, 0xFFFFFFFF, Int(e), tl_offset, Int(t), {op, size, count}, 1};
        EXPECT_EQ(RenderPrimitive(&d), DDHAL_DRIVER_HANDLED);
        return d;
    }
    // Four vertices with ids 1 to 4, so vertex index 4 is one past the end.
    const std::vector<TlVertex> tri = {V(0, 0, 1), V(0, 10, 2), V(10, 0, 3), V(10, 10, 4)};
};

TEST_F(RenderPrimitiveTest, SolidTrianglesStepEightBytes) {
    // bSize 12 is ignored by the solid fill: the records lie 8 bytes apart.
    const D3DHAL_RENDERPRIMITIVEDATA d = Execute(D3DOP_TRIANGLE, 12, 2, {0, 1, 2, 0x700, 2, 1, 3, 0x700}, tri);
    EXPECT_EQ(d.ddrval, D3D_OK);
    const std::vector<chip::DrawPacket> p = Packets();
    ASSERT_FALSE(p.empty());
    std::size_t vertices = 0;
    for (const chip::DrawPacket& k : p) vertices += k.count;
    // At least the four distinct vertices of the two triangles must reach the chip.
    EXPECT_GE(vertices, 4u);
}

TEST_F(RenderPrimitiveTest, PointsFromTheirFirstVertex) {
    const std::size_t per_point = PacketsOf(D3DPT_POINTLIST, {V(5, 5)});
    // A point record is a count and a first vertex: three points from vertex 1.
    const D3DHAL_RENDERPRIMITIVEDATA d = Execute(D3DOP_POINT, 4, 1, {3, 1}, tri);
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(Packets().size(), 3 * per_point);
}

// Triangle instructions by FILLMODE: 1 the flagged vertices as points (0x100: V3, in V3's colour),
// 2 the flagged edges (0x100: V1-V2, shaded from V1 to V2), 3 the solid triangle, other modes
// nothing.
TEST_F(RenderPrimitiveTest, TrianglesByFillMode) {
    const struct {
        std::uint32_t fill;
        std::vector<std::vector<std::uint32_t>> ids;  // per packet, sorted
    } cases[] = {{1, {{3, 3, 3, 3}}}, {2, {{1, 1, 2, 2}}}, {3, {{1, 2, 3}}}, {0, {}}, {4, {}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fill);
        SetOneRenderState(c, D3DRENDERSTATE_FILLMODE, k.fill);
        // Flags 0x100 pick which vertex or edge the point and wireframe modes draw.
        EXPECT_EQ(Execute(D3DOP_TRIANGLE, 8, 1, {0, 1, 2, 0x100}, tri).ddrval, D3D_OK);
        std::vector<std::vector<std::uint32_t>> got;
        for (const chip::DrawPacket& p : Packets()) {
            got.push_back(Ids(p));
            std::sort(got.back().begin(), got.back().end());
        }
        // Fill modes 0 and 4 still answer D3D_OK but leave no packets.
        EXPECT_EQ(got, k.ids);
    }
}

// DrawOneIndexedPrimitive draws points and lines through its index list: the packets of
// DrawOnePrimitive given the vertices the indices pick.
TEST_F(LegacyDrawTest, IndexedPointsAndLinesGoThroughTheIndices) {
    std::vector<TlVertex> v = {V(0, 0, 1), V(0, 10, 2), V(10, 0, 3), V(10, 10, 4)};
    const struct {
        DWORD type;
        std::vector<WORD> indices;
    } cases[] = {
        {D3DPT_POINTLIST, {3, 0, 2}},     {D3DPT_LINELIST, {3, 1, 2, 0, 1}}, {D3DPT_LINESTRIP, {3, 1, 0, 2}},
        {D3DPT_LINESTRIP, {2}},           {D3DPT_LINELIST, {1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << ", " << k.indices.size() << " indices");
        std::vector<TlVertex> picked;
        for (WORD i : k.indices) picked.push_back(v[i]);
        // The packets from drawing the picked vertices directly are the reference the indexed call
        // must match header for header.
        DrawOne(k.type, picked);
        const std::vector<chip::DrawPacket> want = Packets();
        std::vector<WORD> indices = k.indices;
        D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA d{Handle(c), 0, k.type, 0x1C4, v.data(), 4, indices.data(),
                                             static_cast<DWORD>(indices.size()), 1};
        EXPECT_EQ(DrawOneIndexedPrimitive(&d), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddrval, D3D_OK);
        const std::vector<chip::DrawPacket> got = Packets();
        ASSERT_EQ(got.size(), want.size());
        // Only the one-index line cases draw nothing; every case with two or more indices draws.
        EXPECT_EQ(got.empty(), k.indices.size() < 2);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].header, want[i].header) << "packet " << i;
            EXPECT_EQ(got[i].vertices, want[i].vertices) << "packet " << i;
        }
    }
}

TEST_F(RenderPrimitiveTest, ZVisibleReportsVisibleAndDrawsNothing) {
    SetOneRenderState(c, D3DRENDERSTATE_ZVISIBLE, 1);
    const D3DHAL_RENDERPRIMITIVEDATA d = Execute(D3DOP_TRIANGLE, 8, 1, {0, 1, 2, 0}, tri);
    EXPECT_EQ(d.ddrval, D3D_OK);
    // Only the not-visible bit is cleared from the all-ones status.
    EXPECT_EQ(d.dwStatus, 0xFFFFFFFF & ~D3DSTATUS_ZNOTVISIBLE);
    CmdBufKick(sd);
    // Nothing at all is queued, states included.
    EXPECT_TRUE(BufferCommands().empty());
}

TEST_F(RenderPrimitiveTest, RecordsAndVerticesOutsideTheirBuffersAreRefused) {
    struct Case {
        const char* what;
        BYTE op, size;
        WORD count;
        std::vector<WORD> records;
        DWORD tl_offset;
    };
    const Case cases[] = {
        {"a vertex index past the vertices", D3DOP_TRIANGLE, 8, 1, {0, 1, 4, 0}, 0},
        {"vertices shifted by the TL offset", D3DOP_TRIANGLE, 8, 1, {0, 1, 3, 0}, 0x40},
        {"more records than the buffer holds", D3DOP_TRIANGLE, 8, 2, {0, 1, 2, 0}, 0},
        {"a point run past the vertices", D3DOP_POINT, 4, 1, {2, 3}, 0},
        {"a line index past the vertices", D3DOP_LINE, 4, 1, {0, 4}, 0},
        {"a record step past the buffer", D3DOP_LINE, 16, 2, {0, 1, 1, 2}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<TlVertex> v = tri;
        // Only the TL offset case shrinks the vertices, so its two vertices sit behind the 0x40
        // bytes.
        if (k.tl_offset) v.resize(2);
        const D3DHAL_RENDERPRIMITIVEDATA d = Execute(k.op, k.size, k.count, k.records, v, 8, k.tl_offset);
        EXPECT_EQ(d.ddrval, DDERR_INVALIDPARAMS);
        EXPECT_TRUE(Packets().empty());
    }
    // Other opcodes draw nothing and answer D3D_OK.
    EXPECT_EQ(Execute(9, 8, 1, {0, 1, 2, 0}, tri).ddrval, D3D_OK);
}

}  // namespace
