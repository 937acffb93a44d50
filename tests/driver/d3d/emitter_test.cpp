// The solid emitters: the back-face test, packets and their bounds, the continuation bit, the
// joining of indexed lists, the header's absence bits and the words of a packet vertex.
#include <cmath>
#include <functional>
#include <limits>

#include "tests/driver/d3d/draw_fixture.h"

namespace {

// A packet's header and the ids of its vertices.
struct ExpectedPacket {
    std::uint32_t header;
    std::vector<std::uint32_t> ids;
};

// A call of the older indexed emitter and the packets it makes.
struct LegacyCase {
    const char* what;
    std::uint32_t type, count;
    std::vector<ExpectedPacket> packets;
};

class EmitterTest : public DrawFixture {
protected:
    void ExpectPackets(const std::vector<ExpectedPacket>& expected) {
        const auto p = Packets();
        ASSERT_EQ(p.size(), expected.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].header, expected[i].header) << "packet " << i;
            EXPECT_EQ(Ids(p[i]), expected[i].ids) << "packet " << i;
        }
    }
    void DrawLegacy(const LegacyCase& k, const void* vertices, const void* indices) {
        SCOPED_TRACE(k.what);
        DrawSolidIndexedLegacy(c, k.type, k.count, vertices, indices, &tl);
        ExpectPackets(k.packets);
    }
    void List(std::vector<TlVertex>& v) { DrawSolidPrimitive(c, D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(v.size()), v.data(), &tl); }
    void StripOf(std::vector<TlVertex>& v) {
        DrawSolidPrimitive(c, D3DPT_TRIANGLESTRIP, static_cast<std::uint32_t>(v.size()), v.data(), &tl);
    }
};

// ---- The back-face test --------------------------------------------------------------------------
// A = (x2 - x0)(y1 - y0), B = (x1 - x0)(y2 - y0). Clockwise culling (2) draws when A > B, an
// unordered comparison culls; counter-clockwise (1 3) draws when A < B, an unordered comparison
// draws; A = B is culled in both; odd strip triangles take the other comparison.
struct Tri {
    const char* what;
    float x0, y0, x1, y1, x2, y2;
};
constexpr float kTiny = 0x1p-40f;  // 2^-40
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const Tri kClockwise{"A < B", 0, 0, 10, 0, 0, 10};            // A = 0, B = 100
const Tri kCounter{"A > B", 0, 0, 0, 10, 10, 0};              // A = 100, B = 0
const Tri kDegenerate{"A = B", 0, 0, 5, 5, 10, 10};           // collinear: A = B = 50
// A = (2^23 - 2^-40) x 2 and B = (2^24 - 2^-40) x 1 differ by 2^-40 only in extended precision:
// in double both differences round to 2^23 and 2^24 and the triangle would look degenerate.
const Tri kNearlyClockwise{"A < B by 2^-40", kTiny, 0, 0x1p24f, 2, 0x1p23f, 1};
const Tri kNearlyCounter{"A > B by 2^-40", kTiny, 0, 0x1p23f, 1, 0x1p24f, 2};
const Tri kUnordered{"NaN", 0, 0, kNaN, 0, 0, 10};

struct CullCase {
    std::uint32_t mode;
    const Tri* tri;
    bool even_drawn, odd_drawn;
};
const CullCase kCull[] = {
    {1, &kClockwise, true, true},         {1, &kCounter, true, true},           {1, &kDegenerate, true, true},
    {1, &kUnordered, true, true},         {2, &kClockwise, false, true},        {2, &kCounter, true, false},
    {2, &kDegenerate, false, false},      {2, &kNearlyClockwise, false, true},  {2, &kNearlyCounter, true, false},
    {2, &kUnordered, false, true},        {3, &kClockwise, true, false},        {3, &kCounter, false, true},
    {3, &kDegenerate, false, false},      {3, &kNearlyClockwise, true, false},  {3, &kNearlyCounter, false, true},
    {3, &kUnordered, true, false},        {0, &kClockwise, true, true},         {0, &kCounter, true, true},
    {4, &kDegenerate, true, true},        {4, &kUnordered, true, true},
};

TEST_F(EmitterTest, BackFaceTestByCullMode) {
    for (const CullCase& k : kCull) {
        SCOPED_TRACE(std::string("cull mode ") + std::to_string(k.mode) + ", " + k.tri->what);
        c->cull_mode = k.mode;
        const TlVertex v[3] = {V(k.tri->x0, k.tri->y0), V(k.tri->x1, k.tri->y1), V(k.tri->x2, k.tri->y2)};
        const auto* p = reinterpret_cast<const std::uint8_t*>(v);
        EXPECT_EQ(TriangleVisible(c, p, p + 32, p + 64), k.even_drawn);
        EXPECT_EQ(TriangleVisible(c, p, p + 32, p + 64, true), k.odd_drawn);
    }
}

// The emitters cull with it: a one-triangle strip and the same triangle as a list go alike.
TEST_F(EmitterTest, OneTriangleStripAndListCulledAlike) {
    c->cull_mode = 2;
    for (const Tri* t : {&kClockwise, &kCounter}) {
        std::vector<TlVertex> v = {V(t->x0, t->y0), V(t->x1, t->y1), V(t->x2, t->y2)};
        List(v);
        const std::size_t from_list = Packets().size();
        StripOf(v);
        EXPECT_EQ(Packets().size(), from_list) << t->what;
        EXPECT_EQ(from_list, t == &kCounter ? 1u : 0u) << t->what;
    }
}

// ---- Strips and fans --------------------------------------------------------------------------------
// 40 visible triangles: 42 vertices in packets of 28 and 16; the second continues the first and
// starts again with its last two vertices (the strip's 27th and 28th).
TEST_F(EmitterTest, StripSplitsAt28VerticesWithContinuation) {
    std::vector<TlVertex> v = Strip(42);
    StripOf(v);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].header, 0x821C00F0u);  // strip, 28 vertices, no pairs, both colours
    EXPECT_EQ(p[1].header, 0x831000F0u);  // continued, 16 vertices
    EXPECT_EQ(Ids(p[0]).front(), 0u);
    EXPECT_EQ(Ids(p[0]).back(), 27u);
    EXPECT_EQ(Ids(p[1]).front(), 26u);
    EXPECT_EQ(Ids(p[1])[1], 27u);
    EXPECT_EQ(Ids(p[1]).back(), 41u);
}

// Triangle 5 made degenerate: the run ends before it and a new one, not continued, starts after.
TEST_F(EmitterTest, CulledTriangleEndsTheStripWithoutContinuation) {
    std::vector<TlVertex> v = Strip(12);
    v[7].x = v[5].x;
    v[7].y = v[5].y;
    StripOf(v);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(Ids(p[0]), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Ids(p[1]), (std::vector<std::uint32_t>{6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(p[0].continued);
    EXPECT_FALSE(p[1].continued);
}

// A fan of 30 triangles: 28 vertices, then (P0, P27, P28, ..., P31) continued.
TEST_F(EmitterTest, FanSplitsAt28VerticesAndReopensAtTheCentre) {
    std::vector<TlVertex> v;
    v.push_back(V(0, 0, 0));
    for (std::uint32_t k = 1; k < 32; ++k) v.push_back(V(100.0f * std::cos(k * 0.05f), 100.0f * std::sin(k * 0.05f), k));
    DrawSolidPrimitive(c, D3DPT_TRIANGLEFAN, 32, v.data(), &tl);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].header, 0x841C00F0u);
    EXPECT_EQ(Ids(p[1]), (std::vector<std::uint32_t>{0, 27, 28, 29, 30, 31}));
    EXPECT_TRUE(p[1].continued);
}

// ---- Lists ------------------------------------------------------------------------------------------
// Without indices the join rules compare positions in the buffer, which never repeat: every
// visible triangle is its own 3-vertex strip packet, even when its first two vertices copy the
// last two of the triangle before.
TEST_F(EmitterTest, NonIndexedListSendsEachVisibleTriangleAsItsOwnStrip) {
    std::vector<TlVertex> strip = Strip(14), v;
    for (std::uint32_t t = 0; t < 12; ++t) {
        const bool odd = t & 1;
        v.push_back(strip[odd ? t + 1 : t]);
        v.push_back(strip[odd ? t : t + 1]);
        v.push_back(strip[t + 2]);
    }
    List(v);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 12u);
    for (const auto& packet : p) EXPECT_EQ(packet.header, 0x820300F0u);
}

// Indexed triangles that continue across the run's last edge join: 12 of them make one strip
// packet of 14 vertices; 200 make packets of 127 and 75, the second continued and starting with
// the vertex after the first's last (no vertices repeated).
std::vector<std::uint16_t> JoinableList(std::uint32_t triangles) {
    std::vector<std::uint16_t> idx;
    for (std::uint16_t k = 0; k < triangles; ++k) {
        if (k & 1) idx.insert(idx.end(), {static_cast<std::uint16_t>(k + 1), k, static_cast<std::uint16_t>(k + 2)});
        else idx.insert(idx.end(), {k, static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(k + 2)});
    }
    return idx;
}

TEST_F(EmitterTest, IndexedListJoinsIntoStripPackets) {
    std::vector<TlVertex> v = Strip(202);
    std::vector<std::uint16_t> twelve = JoinableList(12);
    DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLELIST, 36, v.data(), twelve.data(), &tl);
    auto p = Packets();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].header, 0x820E00F0u);
    EXPECT_EQ(Ids(p[0]).back(), 13u);

    std::vector<std::uint16_t> many = JoinableList(200);
    DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLELIST, 600, v.data(), many.data(), &tl);
    p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].header, 0x827F00F0u);
    EXPECT_EQ(p[1].header, 0x834B00F0u);
    EXPECT_EQ(Ids(p[0]).back(), 126u);
    EXPECT_EQ(Ids(p[1]).front(), 127u);
    EXPECT_EQ(Ids(p[1]).back(), 201u);
}

// When the next triangle continues across the first one's (i0, i2) edge, the run starts with i1.
// A list whose only visible triangle is its last goes as one list packet (second, third, first).
TEST_F(EmitterTest, IndexedListLooksAheadAndSendsALoneLastTriangleAsAList) {
    // A quad: (0, 1, 2), then (0, 2, 3) across the edge (0, 2).
    std::vector<TlVertex> v = {V(0, 0, 0), V(10, 0, 1), V(10, 10, 2), V(0, 10, 3)};
    std::vector<std::uint16_t> idx = {0, 1, 2, 0, 2, 3};
    DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLELIST, 6, v.data(), idx.data(), &tl);
    auto p = Packets();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(Ids(p[0]), (std::vector<std::uint32_t>{1, 0, 2, 3}));

    std::vector<std::uint16_t> lone = {0, 0, 0, 0, 1, 2};  // the first is degenerate
    v = Strip(3);
    DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLELIST, 6, v.data(), lone.data(), &tl);
    p = Packets();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].header, 0x800300F0u);
    EXPECT_EQ(Ids(p[0]), (std::vector<std::uint32_t>{1, 2, 0}));
}

// Indexed strips and fans go as one list packet per visible triangle; odd strip triangles are
// written (k, k+2, k+1).
TEST_F(EmitterTest, IndexedStripAndFanSendListPackets) {
    std::vector<TlVertex> v = Strip(4);
    std::vector<std::uint16_t> idx = {0, 1, 2, 3};
    DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLESTRIP, 4, v.data(), idx.data(), &tl);
    auto p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].header, 0x800300F0u);
    EXPECT_EQ(Ids(p[0]), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(Ids(p[1]), (std::vector<std::uint32_t>{1, 3, 2}));

    c->cull_mode = 1;
    DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLEFAN, 4, v.data(), idx.data(), &tl);
    p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(Ids(p[1]), (std::vector<std::uint32_t>{0, 2, 3}));
}

// ---- Variants no draw entry reaches -----------------------------------------------------------
// Vertices stored in reverse with indices that undo it: vertex i of the indexed call is v[i].
struct ReversedBuffer {
    std::vector<TlVertex> vertices;
    std::vector<std::uint16_t> indices;
};
ReversedBuffer Reversed(const std::vector<TlVertex>& v) {
    ReversedBuffer r{std::vector<TlVertex>(v.rbegin(), v.rend()), {}};
    for (std::size_t i = 0; i < v.size(); ++i) r.indices.push_back(static_cast<std::uint16_t>(v.size() - 1 - i));
    return r;
}
std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t k = first; k <= last; ++k) out.push_back(k);
    return out;
}

// Unculled variants: packets of the primitive's own type of at most 30 vertices, continued from
// the second on; clockwise culling and a degenerate triangle (5 of the strip) change nothing.
TEST_F(EmitterTest, SimpleVariantsCullNothingAndCutAt30Vertices) {
    c->cull_mode = 2;
    std::vector<TlVertex> v = Strip(42);
    v[7].x = v[5].x;
    v[7].y = v[5].y;
    const ReversedBuffer r = Reversed(v);
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::uint32_t first_header, second_header;
        std::vector<std::uint32_t> first_ids, second_ids;
    };
    const Case cases[] = {
        {"list", [&] { EmitTriListSimple(c, 36, v.data(), &tl); }, 0x801E00F0, 0x810600F0, Range(0, 29), Range(30, 35)},
        {"indexed list", [&] { EmitIndexedTriListSimple(c, 36, r.vertices.data(), r.indices.data(), &tl); }, 0x801E00F0,
         0x810600F0, Range(0, 29), Range(30, 35)},
        {"strip", [&] { EmitTriStripSimple(c, 42, v.data(), &tl); }, 0x821E00F0, 0x830E00F0, Range(0, 29), Range(28, 41)},
        {"indexed strip", [&] { EmitIndexedTriStripSimple(c, 42, r.vertices.data(), r.indices.data(), &tl); }, 0x821E00F0,
         0x830E00F0, Range(0, 29), Range(28, 41)},
        {"fan", [&] { EmitTriFanSimple(c, 32, v.data(), &tl); }, 0x841E00F0, 0x850400F0, Range(0, 29), {0, 29, 30, 31}},
        {"indexed fan", [&] { EmitIndexedTriFanSimple(c, 32, r.vertices.data(), r.indices.data(), &tl); }, 0x841E00F0,
         0x850400F0, Range(0, 29), {0, 29, 30, 31}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.draw();
        const auto p = Packets();
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].header, k.first_header);
        EXPECT_EQ(p[1].header, k.second_header);
        EXPECT_EQ(Ids(p[0]), k.first_ids);
        EXPECT_EQ(Ids(p[1]), k.second_ids);
    }
}

// The indexed counterparts of the run emitters join by index: 40 triangles that each continue the
// last make packets of 30 and 15 vertices, the second not continued and restarting with the
// triangle that filled the first, (28, 27, 29); the next triangle (28, 29, 30) shares G and E of
// that 3-vertex run, so G and I trade places before 30 is appended: 27, 28, 29, 30. Strips end a
// run at a culled triangle; fans cut at 28.
TEST_F(EmitterTest, IndexedRunEmittersJoinCullAndCut) {
    std::vector<TlVertex> v = Strip(42);
    const std::vector<std::uint16_t> forty = JoinableList(40);
    EmitIndexedTriList(c, 120, v.data(), forty.data(), &tl);
    auto p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].header, 0x821E00F0u);
    EXPECT_EQ(p[1].header, 0x820F00F0u);
    EXPECT_EQ(Ids(p[0]), Range(0, 29));
    const std::vector<std::uint32_t> second = Ids(p[1]);
    EXPECT_EQ(std::vector<std::uint32_t>(second.begin(), second.begin() + 4), (std::vector<std::uint32_t>{27, 28, 29, 30}));

    std::vector<TlVertex> strip = Strip(12);
    strip[7].x = strip[5].x;
    strip[7].y = strip[5].y;
    const ReversedBuffer r = Reversed(strip);
    EmitIndexedTriStrip(c, 12, r.vertices.data(), r.indices.data(), &tl);
    p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(Ids(p[0]), Range(0, 6));
    EXPECT_EQ(Ids(p[1]), Range(6, 11));
    EXPECT_FALSE(p[1].continued);

    std::vector<TlVertex> fan;
    fan.push_back(V(0, 0, 0));
    for (std::uint32_t k = 1; k < 32; ++k) fan.push_back(V(100.0f * std::cos(k * 0.05f), 100.0f * std::sin(k * 0.05f), k));
    const ReversedBuffer rf = Reversed(fan);
    EmitIndexedTriFan(c, 32, rf.vertices.data(), rf.indices.data(), &tl);
    p = Packets();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].header, 0x841C00F0u);
    EXPECT_EQ(Ids(p[1]), (std::vector<std::uint32_t>{0, 27, 28, 29, 30, 31}));
    EXPECT_TRUE(p[1].continued);
}

// The ids of triangles first .. last of a strip (k, k+1, k+2) or a fan (0, k+1, k+2), in order.
std::vector<std::uint32_t> TriangleIds(bool fan, std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t k = first; k <= last; ++k) out.insert(out.end(), {fan ? 0 : k, k + 1, k + 2});
    return out;
}

// The older indexed emitter: packets of the primitive's own type, cut at 30 vertices (the strip's
// next packet repeats two vertices, the fan's its first and last, the list's nothing), continued
// from the second on. Clockwise culling would cull every triangle of these strips: nothing is culled.
TEST_F(EmitterTest, LegacyIndexedEmitterCutsRunsAt30Vertices) {
    c->cull_mode = 2;
    const ReversedBuffer r = Reversed(Strip(33));
    const LegacyCase cases[] = {
        {"list of 27", D3DPT_TRIANGLELIST, 27, {{0x801B00F0, Range(0, 26)}}},
        {"list of 30", D3DPT_TRIANGLELIST, 30, {{0x801E00F0, Range(0, 29)}}},
        {"list of 33", D3DPT_TRIANGLELIST, 33, {{0x801E00F0, Range(0, 29)}, {0x810300F0, Range(30, 32)}}},
        {"strip of 29", D3DPT_TRIANGLESTRIP, 29, {{0x821D00F0, Range(0, 28)}}},
        {"strip of 30", D3DPT_TRIANGLESTRIP, 30, {{0x821E00F0, Range(0, 29)}}},
        {"strip of 31", D3DPT_TRIANGLESTRIP, 31, {{0x821E00F0, Range(0, 29)}, {0x830300F0, {28, 29, 30}}}},
        {"fan of 29", D3DPT_TRIANGLEFAN, 29, {{0x841D00F0, Range(0, 28)}}},
        {"fan of 30", D3DPT_TRIANGLEFAN, 30, {{0x841E00F0, Range(0, 29)}}},
        {"fan of 31", D3DPT_TRIANGLEFAN, 31, {{0x841E00F0, Range(0, 29)}, {0x850300F0, {0, 29, 30}}}},
    };
    for (const LegacyCase& k : cases) DrawLegacy(k, r.vertices.data(), r.indices.data());
}

// In per-triangle mode (flat shading here) every triangle, unculled and in its own vertex order,
// goes into list packets of 10 (lists, fans) or 8 (strips) triangles, continued from the second on.
TEST_F(EmitterTest, LegacyIndexedEmitterBatchesTrianglesInPerTriangleMode) {
    c->shade_mode = 1;
    c->cull_mode = 2;
    const ReversedBuffer r = Reversed(Strip(33));
    auto strip = [](std::uint32_t a, std::uint32_t b) { return TriangleIds(false, a, b); };
    auto fan = [](std::uint32_t a, std::uint32_t b) { return TriangleIds(true, a, b); };
    const LegacyCase cases[] = {
        {"list of 9 triangles", D3DPT_TRIANGLELIST, 27, {{0x801B00F0, Range(0, 26)}}},
        {"list of 10 triangles", D3DPT_TRIANGLELIST, 30, {{0x801E00F0, Range(0, 29)}}},
        {"list of 11 triangles", D3DPT_TRIANGLELIST, 33, {{0x801E00F0, Range(0, 29)}, {0x810300F0, Range(30, 32)}}},
        {"strip of 7 triangles", D3DPT_TRIANGLESTRIP, 9, {{0x801500F0, strip(0, 6)}}},
        {"strip of 8 triangles", D3DPT_TRIANGLESTRIP, 10, {{0x801800F0, strip(0, 7)}}},
        {"strip of 9 triangles", D3DPT_TRIANGLESTRIP, 11, {{0x801800F0, strip(0, 7)}, {0x810300F0, strip(8, 8)}}},
        {"fan of 9 triangles", D3DPT_TRIANGLEFAN, 11, {{0x801B00F0, fan(0, 8)}}},
        {"fan of 10 triangles", D3DPT_TRIANGLEFAN, 12, {{0x801E00F0, fan(0, 9)}}},
        {"fan of 11 triangles", D3DPT_TRIANGLEFAN, 13, {{0x801E00F0, fan(0, 9)}, {0x810300F0, fan(10, 10)}}},
        {"strip of 2 vertices", D3DPT_TRIANGLESTRIP, 2, {}},
        {"a point list", D3DPT_POINTLIST, 30, {}},
    };
    for (const LegacyCase& k : cases) DrawLegacy(k, r.vertices.data(), r.indices.data());
}

// Wrapping in u on textured stage 0: each strip triangle's u are corrected on their own, in copies.
// Triangle (P0, P1, P2): 2.25, 0.875, -0.0625 reduce to 0.25, 0.875, 0.9375; P2 is near P1, P1
// near P2, and P0 far from both and below P2, so P0 moves up: 1.25, 0.875, 0.9375. Triangle
// (P1, P2, P3): 0.875, 0.9375, 0.25; P3 is far from both and below P2, so P3 moves up: 0.875,
// 0.9375, 1.25. v (no wrap asked) is copied as it is.
TEST_F(EmitterTest, LegacyIndexedEmitterCorrectsWrappingPerTriangle) {
    c->StageStates[0][tss::Texture] = 0x1000;
    c->wrap0 = 1;
    std::vector<TlVertex> v = Strip(4);
    const float u[4] = {2.25f, 0.875f, -0.0625f, 0.25f}, vv[4] = {0.0f, 0.875f, 0.125f, 0.9375f};
    for (int i = 0; i < 4; ++i) {
        v[i].u = u[i];
        v[i].v = vv[i];
    }
    const ReversedBuffer r = Reversed(v);
    DrawSolidIndexedLegacy(c, D3DPT_TRIANGLESTRIP, 4, r.vertices.data(), r.indices.data(), &tl);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].header, 0x800600C0u);  // list, 6 vertices, one pair
    EXPECT_EQ(Ids(p[0]), (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3}));
    const float want_u[6] = {1.25f, 0.875f, 0.9375f, 0.875f, 0.9375f, 1.25f};
    const float want_v[6] = {0.0f, 0.875f, 0.125f, 0.875f, 0.125f, 0.9375f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p[0].vertices[i][6], Bits(want_u[i])) << "vertex " << i;
        EXPECT_EQ(p[0].vertices[i][7], Bits(want_v[i])) << "vertex " << i;
    }
    EXPECT_EQ(r.vertices[3].u, 2.25f);  // the caller's P0 (stored last) is unchanged
}

// ---- Per-triangle mode -------------------------------------------------------------------------
TEST_F(EmitterTest, FlatShadingSendsEveryTriangleAsItsOwnListPacket) {
    c->shade_mode = 1;
    std::vector<TlVertex> v = Strip(5);
    StripOf(v);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 3u);
    for (const auto& packet : p) EXPECT_EQ(packet.header, 0x800300F0u);
    EXPECT_EQ(Ids(p[1]), (std::vector<std::uint32_t>{2, 3, 1}));  // triangle (1, 2, 3) as second, third, first
}

// Per-triangle mode (a strip of five vertices as three packets, else one run): flat shading, or a
// textured stage whose WRAP state (WRAP0 for stage 0, WRAP1 for stage 1) has bit 0 or 1.
TEST_F(EmitterTest, PerTriangleModeByShadingAndEachStagesWrap) {
    const struct {
        const char* what;
        std::uint32_t shade;
        bool stage0, stage1;
        std::uint32_t wrap0, wrap1;
        std::size_t packets;
    } cases[] = {
        {"Gouraud, no wrapping", 2, true, true, 0, 0, 1},
        {"flat", 1, false, false, 0, 0, 3},
        {"stage 0 wraps U", 2, true, false, 1, 0, 3},
        {"stage 0 wraps V", 2, true, false, 2, 0, 3},
        {"stage 0 wraps W only", 2, true, false, 4, 0, 1},
        {"WRAP0 without a stage 0 texture", 2, false, true, 3, 0, 1},
        {"stage 1 wraps U", 2, false, true, 0, 1, 3},
        {"stage 1 wraps V", 2, true, true, 0, 2, 3},
        {"stage 1 wraps W only", 2, false, true, 0, 4, 1},
        {"WRAP1 without a stage 1 texture", 2, true, false, 0, 3, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c->shade_mode = k.shade;
        c->StageStates[0][tss::Texture] = k.stage0 ? 0x1234 : 0;
        c->StageStates[1][tss::Texture] = k.stage1 ? 0x5678 : 0;
        c->wrap0 = k.wrap0;
        c->wrap1 = k.wrap1;
        std::vector<TlVertex> v = Strip(5);
        StripOf(v);
        EXPECT_EQ(Packets().size(), k.packets);
    }
}

// ---- Headers and vertex words ------------------------------------------------------------------
// Two coordinate sets (stage 0 uses set 1, stage 1 set 0): the absence bits and the words of a
// packet vertex for 0, 1 and 2 textured stages, and for formats without colours.
struct WordsCase {
    const char* what;
    std::uint32_t fvf;
    bool stage0, stage1;
    std::uint32_t absence;
    std::vector<std::uint32_t> words;  // of the first packet vertex
};

TEST_F(EmitterTest, AbsenceBitsAndVertexWords) {
    // x y z rhw diffuse specular u0 v0 u1 v1
    const std::uint32_t w[10] = {Bits(1), Bits(2), Bits(0.5f), Bits(0.25f), 0xFF102030, 0x00405060,
                                 Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(0.4f)};
    const std::uint32_t one = 0x3F800000;
    const WordsCase cases[] = {
        {"no texture", 0x2C4, false, false, 0xF0, {w[0], w[1], w[2], w[3], w[4], w[5]}},
        {"stage 0 (set 1)", 0x2C4, true, false, 0xC0, {w[0], w[1], w[2], w[3], w[4], w[5], w[8], w[9]}},
        {"stage 1 alone (set 0)", 0x2C4, false, true, 0xC0, {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]}},
        {"both", 0x2C4, true, true, 0x00, {w[0], w[1], w[2], w[3], w[4], w[5], w[8], w[9], w[6], w[7]}},
        {"no specular", 0x244, false, false, 0xF8, {w[0], w[1], w[2], w[3], w[4]}},
        {"no colours", 0x204, false, false, 0xFC, {w[0], w[1], w[2], w[3]}},
        {"no reciprocal W", 0x2C2, false, false, 0xF0, {w[0], w[1], w[2], one, w[4], w[5]}},
    };
    c->cull_mode = 1;
    c->RenderFlags |= rflag::Perspective;
    c->StageStates[0][D3DTSS_TEXCOORDINDEX] = 1;
    c->StageStates[1][D3DTSS_TEXCOORDINDEX] = 0;
    for (const WordsCase& k : cases) {
        SCOPED_TRACE(k.what);
        VertexLayout layout;
        ASSERT_EQ(FvfToLayout(k.fvf, &layout), 0);
        c->vertex_format = k.fvf;
        c->StageStates[0][tss::Texture] = k.stage0 ? 0x1234 : 0;
        c->StageStates[1][tss::Texture] = k.stage1 ? 0x5678 : 0;
        // The vertex laid out by the format: the words of `w` it has, in order.
        std::vector<std::uint32_t> vertex = {w[0], w[1], w[2]};
        if (layout.rhw) vertex.push_back(w[3]);
        if (layout.diffuse) vertex.push_back(w[4]);
        if (layout.specular) vertex.push_back(w[5]);
        vertex.insert(vertex.end(), {w[6], w[7], w[8], w[9]});
        std::vector<std::uint32_t> three;
        for (int i = 0; i < 3; ++i) three.insert(three.end(), vertex.begin(), vertex.end());
        DrawSolidPrimitive(c, D3DPT_TRIANGLELIST, 3, three.data(), &layout);
        const auto p = Packets();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].absence, k.absence);
        ASSERT_EQ(p[0].vertices.size(), 3u);
        EXPECT_EQ(p[0].vertices[0], k.words);
    }
}

// With TEXTUREPERSPECTIVE off every packet vertex has w = 1.0; with it on, the vertex's reciprocal
// W. Every word is copied as bits: signalling NaNs come through unchanged.
TEST_F(EmitterTest, ReciprocalWOnlyWithPerspectiveAndWordsCopiedAsBits) {
    const std::uint32_t snan_z = 0x7FA00001, snan_rhw = 0x7F800001;
    std::vector<TlVertex> v = Strip(3);
    for (TlVertex& t : v) {  // through memory: a float register could quieten them
        std::memcpy(&t.z, &snan_z, 4);
        std::memcpy(&t.rhw, &snan_rhw, 4);
        t.specular = 0xFFFFFFFF;
    }
    c->RenderFlags &= ~rflag::Perspective;
    List(v);
    auto p = Packets();
    ASSERT_EQ(p.size(), 1u);
    for (const auto& vertex : p[0].vertices) {
        EXPECT_EQ(vertex[2], snan_z);
        EXPECT_EQ(vertex[3], 0x3F800000u);
        EXPECT_EQ(vertex[5], 0xFFFFFFFFu);
    }
    c->RenderFlags |= rflag::Perspective;
    List(v);
    p = Packets();
    ASSERT_EQ(p.size(), 1u);
    for (const auto& vertex : p[0].vertices) EXPECT_EQ(vertex[3], snan_rhw);
}

// ---- The reciprocal-W substitution ------------------------------------------------------------
// W buffering, perspective, a W range, ZFUNC less-or-equal, no texture and three reciprocal Ws of
// exactly 1.0: the caller's vertices get 0x3F7FFFFF. Any condition missing leaves them.
TEST_F(EmitterTest, ReciprocalWSubstitutionInTheCallersBuffer) {
    struct Case {
        const char* what;
        void (*change)(D3DContext*, std::vector<TlVertex>&);
        bool substituted;
    };
    const Case cases[] = {
        {"all conditions", [](D3DContext*, std::vector<TlVertex>&) {}, true},
        {"one W not 1.0", [](D3DContext*, std::vector<TlVertex>& v) { v[2].rhw = Float(0x3F800001); }, false},
        {"ZFUNC less", [](D3DContext* c, std::vector<TlVertex>&) { c->z_func = 2; }, false},
        {"no W range", [](D3DContext* c, std::vector<TlVertex>&) { c->w_range_exponent = 0; }, false},
        {"Z buffering", [](D3DContext* c, std::vector<TlVertex>&) { c->RenderFlags &= ~rflag::WBuffer; }, false},
        {"no perspective", [](D3DContext* c, std::vector<TlVertex>&) { c->RenderFlags &= ~rflag::Perspective; }, false},
        {"stage 1 textured", [](D3DContext* c, std::vector<TlVertex>&) { c->StageStates[1][tss::Texture] = 1; }, false},
        {"flat shading", [](D3DContext* c, std::vector<TlVertex>&) { c->shade_mode = 1; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<TlVertex> v = Strip(3);
        for (TlVertex& t : v) t.rhw = 1.0f;
        c->RenderFlags |= rflag::WBuffer | rflag::Perspective;
        c->w_range_exponent = 10;
        c->z_func = 4;
        c->shade_mode = 2;
        c->StageStates[1][tss::Texture] = 0;
        k.change(c, v);
        const std::uint32_t before = Bits(v[0].rhw);
        std::vector<std::uint16_t> idx = {0, 1, 2};
        DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLELIST, 3, v.data(), idx.data(), &tl);
        EXPECT_EQ(Bits(v[0].rhw), k.substituted ? 0x3F7FFFFFu : before);
        EXPECT_EQ(Bits(v[1].rhw), k.substituted ? 0x3F7FFFFFu : before);
        const auto p = Packets();
        ASSERT_EQ(p.size(), 1u);
        if (k.substituted) {
            EXPECT_EQ(p[0].vertices[0][3], 0x3F7FFFFFu);
        }
    }
}

// Every emitter tells the run-ahead limiter that draw packets were written.
TEST_F(EmitterTest, EmittersSetHardwareFlagsBit21) {
    sdd::HardwareFlags.clear_bits(sd, hwflag::RunAheadLimiter);
    std::vector<TlVertex> v = Strip(3);
    std::vector<std::uint16_t> idx = {0, 1, 2};
    DrawSolidIndexedPrimitive(c, D3DPT_TRIANGLELIST, 3, v.data(), idx.data(), &tl);
    EXPECT_TRUE(sdd::HardwareFlags.get(sd) & hwflag::RunAheadLimiter);
    sdd::HardwareFlags.clear_bits(sd, hwflag::RunAheadLimiter);
    EmitTriFan(c, 3, v.data(), &tl);
    EXPECT_TRUE(sdd::HardwareFlags.get(sd) & hwflag::RunAheadLimiter);
}

}  // namespace
