// DrawPrimitives2: the command walk over every opcode, the runtime's parser, malformed streams,
// the state commands, the lock byte, the palette tag and the vertex-buffer swap.
#include <cmath>
#include <limits>

#include "driver/core/frame_pacing.h"
#include "platform/display16/display16.h"
#include "tests/driver/d3d/draw_fixture.h"

namespace {

using ddraw::Dp2Stream;

class Dp2WalkTest : public Dp2Fixture {
protected:
    struct Shape {
        unsigned primitive, count;
        bool operator==(const Shape&) const = default;
    };
    std::vector<Shape> Shapes() {
        std::vector<Shape> out;
        for (const chip::DrawPacket& p : Packets()) out.push_back({p.primitive, p.count});
        return out;
    }
};

constexpr unsigned kList = 0, kStrip = 1, kFan = 2;
constexpr DWORD kTextureFactor = 60, kCullMode = 22;

// Every opcode once, then a state: the state arriving proves the walk stayed on the commands.
// With culling off every primitive is drawn: points and lines as 4-vertex fans, solid triangles
// as the emitters send them.
TEST_F(Dp2WalkTest, EveryOpcodeInOneStream) {
    ddraw::parser_knows(0x40, 8);
    Dp2Stream s;
    s.render_states({{kCullMode, 1}});
    s.points({{2, 0}});
    s.indexed_line_list({{0, 1}});
    s.indexed_triangle_list({{0, 1, 2, 0x700}});
    s.run(D3DDP2OP_LINELIST, 1, 0);
    s.run(D3DDP2OP_LINESTRIP, 2, 0);
    s.indexed_run(D3DDP2OP_INDEXEDLINESTRIP, 0, {0, 1, 2});
    s.run(D3DDP2OP_TRIANGLELIST, 2, 0);
    s.run(D3DDP2OP_TRIANGLESTRIP, 2, 0);
    s.indexed_run(D3DDP2OP_INDEXEDTRIANGLESTRIP, 0, {0, 1, 2, 3});
    s.run(D3DDP2OP_TRIANGLEFAN, 2, 0);
    s.indexed_run(D3DDP2OP_INDEXEDTRIANGLEFAN, 0, {0, 1, 2, 3});
    s.triangle_fan_imm(0, Inline({V(0, 0), V(10, 0), V(10, 10), V(0, 10)}), 4);
    s.line_list_imm(Inline({V(0, 0), V(10, 0)}), 2);
    s.texture_stage_states({{0, D3DTSS_TEXCOORDINDEX, 0}});
    s.indexed_triangle_list2(0, {{0, 1, 2}, {3, 4, 5}});
    s.indexed_line_list2(0, {{0, 1}});
    s.viewport(8, 16, 320, 240);
    s.winfo(1.0f, 1000.0f);
    s.command(0x40, 1);
    s.u32(0);
    s.render_states({{kTextureFactor, 0x11223344}});

    const auto d = Run(s, Strip(8));
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(d.dwErrorOffset, kUnwritten);
    EXPECT_EQ(c->texture_factor, 0x11223344u);
    EXPECT_EQ(c->viewport[2], 320u);
    EXPECT_EQ(c->w_range_exponent, 10u);
    EXPECT_EQ(c->vertex_format, D3DFVF_TLVERTEX);
    ASSERT_EQ(ddraw::parser_calls().size(), 2u);
    EXPECT_EQ(ddraw::parser_calls()[0].op, D3DDP2OP_WINFO);
    EXPECT_EQ(ddraw::parser_calls()[1].op, 0x40);
    const std::vector<Shape> want = {
        {kFan, 4}, {kFan, 4},                // POINTS: two points
        {kFan, 4},                           // INDEXEDLINELIST
        {kList, 3},                          // INDEXEDTRIANGLELIST
        {kFan, 4},                           // LINELIST
        {kFan, 4}, {kFan, 4},                // LINESTRIP of two lines
        {kFan, 4}, {kFan, 4},                // INDEXEDLINESTRIP of two lines
        {kStrip, 3}, {kStrip, 3},            // TRIANGLELIST: two triangles sharing no vertex
        {kStrip, 4},                         // TRIANGLESTRIP
        {kList, 3}, {kList, 3},              // INDEXEDTRIANGLESTRIP
        {kFan, 4},                           // TRIANGLEFAN
        {kList, 3}, {kList, 3},              // INDEXEDTRIANGLEFAN
        {kFan, 4},                           // TRIANGLEFAN_IMM
        {kFan, 4},                           // LINELIST_IMM
        {kStrip, 3}, {kStrip, 3},            // INDEXEDTRIANGLELIST2
        {kFan, 4},                           // INDEXEDLINELIST2
    };
    EXPECT_EQ(Shapes(), want);
}

// Three inline lines from vertex 0 to 1, 2 to 3 and 4 to 5; the next command follows the sixth.
TEST_F(Dp2WalkTest, LineListImmDrawsPairsOfInlineVertices) {
    Dp2Stream s;
    s.command(D3DDP2OP_RENDERSTATE, 0);  // 4 bytes: the inline vertices start right after the header
    s.line_list_imm(Inline({V(0, 0, 0), V(10, 0, 1), V(0, 10, 2), V(10, 10, 3), V(0, 20, 4), V(10, 20, 5)}), 6);
    s.render_states({{kTextureFactor, 7}});
    const auto d = Run(s, Strip(3));
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(c->texture_factor, 7u);
    const auto p = Packets();
    ASSERT_EQ(p.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Ids(p[i]), (std::vector<std::uint32_t>{2 * i, 2 * i + 1, 2 * i + 1, 2 * i}));
        EXPECT_FLOAT_EQ(Positions(p[i])[0].second, 10.0f * i - 0.5f);
    }
}

// An opcode the driver does not know goes to the runtime's parser; when the parser fails, the
// walk ends with its answer and dwErrorOffset at that command. What came before stays drawn.
TEST_F(Dp2WalkTest, UnknownOpcodeGoesToTheRuntimesParser) {
    Dp2Stream s;
    s.run(D3DDP2OP_TRIANGLELIST, 1, 0);
    const std::size_t unknown = s.command(0x41, 0);
    s.render_states({{kTextureFactor, 5}});
    const DWORD offset = 12;
    auto d = Run(s, Strip(3), 0, offset);
    EXPECT_EQ(d.ddrval, D3DERR_COMMAND_UNPARSED);
    EXPECT_EQ(d.dwErrorOffset, offset + unknown);
    EXPECT_EQ(c->texture_factor, 0u);
    EXPECT_EQ(Packets().size(), 1u);
    ASSERT_EQ(ddraw::parser_calls().size(), 1u);
    EXPECT_EQ(ddraw::parser_calls()[0].address, commands->lpGbl->fpVidMem + offset + unknown);

    // A parser that knows the command answers whatever it answers.
    ddraw::parser_knows(0x41, 4);
    ddraw::parser_fail_next(static_cast<HRESULT>(0x80004005));
    d = Run(s, Strip(3));
    EXPECT_EQ(d.ddrval, static_cast<HRESULT>(0x80004005));
    EXPECT_EQ(d.dwErrorOffset, unknown);
    d = Run(s, Strip(3));
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(c->texture_factor, 5u);
}

// The parser's answer must move forward and stay inside the command data; without a parser the
// command is unparsed.
HRESULT WINAPI StayingParser(LPVOID command, LPVOID* next) {
    *next = command;
    return D3D_OK;
}
HRESULT WINAPI RunawayParser(LPVOID command, LPVOID* next) {
    *next = static_cast<std::uint8_t*>(command) + 4096;
    return D3D_OK;
}
TEST_F(Dp2WalkTest, TheParsersAnswerIsChecked) {
    Dp2Stream s;
    s.render_states({{kTextureFactor, 3}});
    const std::size_t unknown = s.command(0x41, 0);
    for (LPD3DPARSEUNKNOWNCOMMAND parser : {LPD3DPARSEUNKNOWNCOMMAND(nullptr), StayingParser, RunawayParser}) {
        UseParser(parser);
        const auto d = Run(s, Strip(3));
        EXPECT_EQ(d.ddrval, D3DERR_COMMAND_UNPARSED);
        EXPECT_EQ(d.dwErrorOffset, unknown);
        EXPECT_EQ(c->texture_factor, 3u);
    }
}

// Streams that lie about their sizes or name vertices the buffer does not have (6 vertices here)
// are refused at the bad command, before any of it is carried out; the triangle before it stays
// drawn and the state after it is not reached. Both buffers are exactly as long as their data,
// so that a read past either end is a fault the sanitizer reports.
struct Malformed {
    const char* what;
    void (*bad)(Dp2Stream& s);
    bool refused;
};
const Malformed kMalformed[] = {
    {"a header cut short", [](Dp2Stream& s) { s.u8(D3DDP2OP_RENDERSTATE).u8(0).u8(1); }, true},
    {"RENDERSTATE count 3 with two pairs",
     [](Dp2Stream& s) { s.command(D3DDP2OP_RENDERSTATE, 3); s.u32(kTextureFactor).u32(9).u32(kTextureFactor).u32(9); }, true},
    {"VIEWPORTINFO cut short", [](Dp2Stream& s) { s.command(D3DDP2OP_VIEWPORTINFO, 1); s.u32(0).u32(0).u32(0); }, true},
    {"WINFO cut short", [](Dp2Stream& s) { s.command(D3DDP2OP_WINFO, 1); s.f32(1.0f); }, true},
    {"TRIANGLEFAN_IMM with fewer vertices than its count",
     [](Dp2Stream& s) {
         s.command(D3DDP2OP_TRIANGLEFAN_IMM, 3);
         s.u32(0).align4();
         for (int i = 0; i < 3; ++i) s.raw(Inline({V(0, 0)}).data(), sizeof(TlVertex));
     },
     true},
    {"TRIANGLELIST of 2 from vertex 1", [](Dp2Stream& s) { s.run(D3DDP2OP_TRIANGLELIST, 2, 1); }, true},
    {"TRIANGLELIST of 2 from vertex 0", [](Dp2Stream& s) { s.run(D3DDP2OP_TRIANGLELIST, 2, 0); }, false},
    {"TRIANGLESTRIP of 4 from vertex 1", [](Dp2Stream& s) { s.run(D3DDP2OP_TRIANGLESTRIP, 4, 1); }, true},
    {"TRIANGLESTRIP of 4 from vertex 0", [](Dp2Stream& s) { s.run(D3DDP2OP_TRIANGLESTRIP, 4, 0); }, false},
    {"LINELIST of 3 from vertex 1", [](Dp2Stream& s) { s.run(D3DDP2OP_LINELIST, 3, 1); }, true},
    {"LINESTRIP of 5 from vertex 1", [](Dp2Stream& s) { s.run(D3DDP2OP_LINESTRIP, 5, 1); }, true},
    {"LINESTRIP of 5 from vertex 0", [](Dp2Stream& s) { s.run(D3DDP2OP_LINESTRIP, 5, 0); }, false},
    {"POINTS 2 from vertex 5", [](Dp2Stream& s) { s.points({{2, 5}}); }, true},
    {"POINTS 1 from vertex 5", [](Dp2Stream& s) { s.points({{1, 5}}); }, false},
    {"INDEXEDTRIANGLELIST index 6", [](Dp2Stream& s) { s.indexed_triangle_list({{0, 1, 6, 0}}); }, true},
    {"INDEXEDTRIANGLELIST index 5", [](Dp2Stream& s) { s.indexed_triangle_list({{0, 1, 5, 0}}); }, false},
    {"INDEXEDLINELIST index 6", [](Dp2Stream& s) { s.indexed_line_list({{6, 0}}); }, true},
    {"INDEXEDTRIANGLESTRIP base 3 + index 3", [](Dp2Stream& s) { s.indexed_run(D3DDP2OP_INDEXEDTRIANGLESTRIP, 3, {0, 1, 3}); }, true},
    {"INDEXEDTRIANGLESTRIP base 3 + index 2", [](Dp2Stream& s) { s.indexed_run(D3DDP2OP_INDEXEDTRIANGLESTRIP, 3, {0, 1, 2}); }, false},
    {"INDEXEDTRIANGLEFAN base 6", [](Dp2Stream& s) { s.indexed_run(D3DDP2OP_INDEXEDTRIANGLEFAN, 6, {0, 0, 0}); }, true},
    {"INDEXEDLINESTRIP index 6", [](Dp2Stream& s) { s.indexed_run(D3DDP2OP_INDEXEDLINESTRIP, 0, {0, 6}); }, true},
    {"INDEXEDTRIANGLELIST2 base 1 + index 5", [](Dp2Stream& s) { s.indexed_triangle_list2(1, {{0, 1, 5}}); }, true},
    {"INDEXEDLINELIST2 base 5 + index 1", [](Dp2Stream& s) { s.indexed_line_list2(5, {{0, 1}}); }, true},
    {"INDEXEDLINELIST2 base 5 + index 0", [](Dp2Stream& s) { s.indexed_line_list2(5, {{0, 0}}); }, false},
};

TEST_F(Dp2WalkTest, MalformedStreamsAreRefusedAtTheBadCommand) {
    c->cull_mode = 1;
    for (const Malformed& k : kMalformed) {
        SCOPED_TRACE(k.what);
        c->texture_factor = 0;
        Dp2Stream s;
        s.run(D3DDP2OP_TRIANGLELIST, 1, 0);
        const std::size_t bad = s.bytes.size();
        k.bad(s);
        if (!k.refused) s.render_states({{kTextureFactor, 1}});
        const auto d = Run(s, Strip(6));
        EXPECT_EQ(d.ddrval, k.refused ? D3DERR_COMMAND_UNPARSED : D3D_OK);
        EXPECT_EQ(d.dwErrorOffset, k.refused ? static_cast<DWORD>(bad) : kUnwritten);
        EXPECT_EQ(c->texture_factor, k.refused ? 0u : 1u);
        const auto p = Packets();
        EXPECT_EQ(p.size() == 1, k.refused);
    }
}

// Buffers that do not lie inside their surfaces, or are missing, are refused before any command.
TEST_F(Dp2WalkTest, BuffersOutsideTheirSurfacesAreRefused) {
    Dp2Stream s;
    s.run(D3DDP2OP_TRIANGLELIST, 1, 0);
    struct Case {
        const char* what;
        void (*change)(D3DHAL_DRAWPRIMITIVES2DATA&);
    };
    const Case cases[] = {
        {"command length past the surface", [](D3DHAL_DRAWPRIMITIVES2DATA& d) { d.dwCommandLength += 1; }},
        {"command offset past the surface", [](D3DHAL_DRAWPRIMITIVES2DATA& d) { d.dwCommandOffset = 0xFFFFFFF0; }},
        {"vertex length past the surface", [](D3DHAL_DRAWPRIMITIVES2DATA& d) { d.dwVertexLength += 1; }},
        {"vertex offset past the surface", [](D3DHAL_DRAWPRIMITIVES2DATA& d) { d.dwVertexOffset = 32; }},
        {"no command surface", [](D3DHAL_DRAWPRIMITIVES2DATA& d) { d.lpDDCommands = nullptr; }},
        {"command memory 0", [](D3DHAL_DRAWPRIMITIVES2DATA& d) { d.lpDDCommands->lpGbl->fpVidMem = 0; }},
        {"user-memory vertices at 0",
         [](D3DHAL_DRAWPRIMITIVES2DATA& d) {
             d.dwFlags |= D3DHALDP2_USERMEMVERTICES;
             d.lpVertices = nullptr;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, Strip(3));
        k.change(d);
        DrawPrimitives2(&d);
        EXPECT_EQ(d.ddrval, E_INVALIDARG);
        EXPECT_EQ(d.dwErrorOffset, kUnwritten);
        EXPECT_TRUE(Packets().empty());
    }
    // The caller's own memory is used as it is given.
    std::vector<TlVertex> mine = Strip(3);
    D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, mine, D3DHALDP2_USERMEMVERTICES);
    d.lpVertices = mine.data();
    DrawPrimitives2(&d);
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(Packets().size(), 1u);
}

TEST_F(Dp2WalkTest, UnknownContextAndRefusedVertexFormat) {
    Dp2Stream s;
    s.run(D3DDP2OP_TRIANGLELIST, 1, 0);
    D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, Strip(3));
    for (DWORD handle : {DWORD(0), Handle(&d)}) {
        d.dwhContext = handle;
        DrawPrimitives2(&d);
        EXPECT_EQ(d.ddrval, D3DHAL_CONTEXT_BAD);
        EXPECT_EQ(d.dwErrorOffset, kUnwritten);
    }
    d = Request(s, Strip(3), 0, 12);
    d.dwVertexType = D3DFVF_TLVERTEX | 0x1;  // a reserved bit
    DrawPrimitives2(&d);
    EXPECT_EQ(d.ddrval, D3DERR_COMMAND_UNPARSED);
    EXPECT_EQ(d.dwErrorOffset, 12u);
    EXPECT_TRUE(Packets().empty());
}

// Every call sets the frame-pacing mode's frame count back to 0, also one with an unknown context.
TEST_F(Dp2WalkTest, EveryCallResetsThePacingFrameCount) {
    Dp2Stream s;
    s.run(D3DDP2OP_TRIANGLELIST, 1, 0);
    for (DWORD handle : {Handle(c), DWORD(0)}) {
        SCOPED_TRACE(handle);
        Pacing.frame_count = 150;
        D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, Strip(3));
        d.dwhContext = handle;
        DrawPrimitives2(&d);
        EXPECT_EQ(Pacing.frame_count, 0u);
    }
}

// ---- State commands -------------------------------------------------------------------------------
// VIEWPORTINFO validates at once: the clip of the viewport reaches the chip before any draw.
TEST_F(Dp2WalkTest, ViewportInfoValidatesAtOnce) {
    Dp2Stream s;
    s.viewport(8, 16, 320, 240);
    const auto d = Run(s, Strip(3));
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(c->DirtyBits & dirty::Target, 0u);
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(chip::engine_reg(0x35) & 0xFFFFFF, 8u | 16u << 12);
    EXPECT_EQ(chip::engine_reg(0x36) & 0xFFF7FF, 327u | 255u << 12);
}

// W range exponent = ceil(log2(trunc(W far))), 0 when that integer is at most 1, at most 255.
TEST_F(Dp2WalkTest, WInfoRangeExponent) {
    const struct {
        float far;
        std::uint32_t exponent;
    } cases[] = {
        {1000.0f, 10}, {1024.0f, 10}, {1025.0f, 11}, {0.5f, 0},   {1.0f, 0},  {1.999f, 0},
        {2.0f, 1},     {3.0f, 2},     {1e30f, 100},  {-5.0f, 0}, {std::numeric_limits<float>::infinity(), 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.far);
        Dp2Stream s;
        s.winfo(0.5f, k.far);
        c->DirtyBits = 0;
        const auto d = Run(s, Strip(3));
        EXPECT_EQ(d.ddrval, D3D_OK);
        EXPECT_EQ(c->w_range_exponent, k.exponent);
        EXPECT_EQ(c->w_near, 0.5f);
        EXPECT_EQ(c->DirtyBits & 0x48, 0x48u);
        EXPECT_TRUE(c->RenderFlags & 0x1000000);
    }
}

// Records of stage 2 and states outside a stage's 24 entries are skipped; ADDRESS sets U and V;
// the operations end the legacy blend mapping.
TEST_F(Dp2WalkTest, TextureStageStateRecords) {
    c->RenderFlags |= rflag::LegacyBlend;
    Dp2Stream s;
    s.texture_stage_states({{2, tss::ColorOp, 5}, {0, 24, 9}, {0, tss::Address, 3}, {1, tss::ColorOp, 2}, {0, tss::Texture, 0x1234}});
    const auto d = Run(s, Strip(3));
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(c->StageStates[1][0], 0u) << "state 24 of stage 0 must not reach stage 1";
    EXPECT_EQ(c->StageStates[0][tss::AddressU], 3u);
    EXPECT_EQ(c->StageStates[0][tss::AddressV], 3u);
    EXPECT_EQ(c->StageStates[1][tss::ColorOp], 2u);
    EXPECT_EQ(c->StageStates[0][tss::Texture], 0x1234u);
    EXPECT_EQ(c->StageDirtyMask[0], 0x107Fu);  // ADDRESS, the new texture with its operations
    EXPECT_EQ(c->StageDirtyMask[1], 0x7Eu);
    EXPECT_EQ(c->RenderFlags & (rflag::LegacyBlend | rflag::StageMode), rflag::StageMode);
}

// With D3DHALDP2_EXECUTEBUFFER every state below 256 is mirrored into the runtime's array, also
// when its override bit makes the driver skip it; states outside the override bits are skipped.
TEST_F(Dp2WalkTest, RenderStatesOfAnExecuteBuffer) {
    Dp2Stream s;
    s.render_states({{258, 1}, {2, 1}, {kTextureFactor, 0xAB}, {0, 5}, {600, 1}, {255, 7}, {256, 9}});
    std::vector<DWORD> rstates(256, 0xEEEEEEEE);
    D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, Strip(3), D3DHALDP2_EXECUTEBUFFER);
    d.lpdwRStates = rstates.data();
    DrawPrimitives2(&d);
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(rstates[2], 1u);
    EXPECT_EQ(rstates[kTextureFactor], 0xABu);
    EXPECT_EQ(rstates[0], 5u);
    EXPECT_EQ(rstates[255], 7u);
    EXPECT_EQ(rstates[1], 0xEEEEEEEEu);
    EXPECT_EQ(c->antialias, 0u) << "ANTIALIAS is overridden";
    EXPECT_EQ(c->texture_factor, 0xABu);
    EXPECT_EQ(c->override_bits[0], 0x2u);

    // Without the runtime's array nothing is mirrored; without the flag nothing is overridden.
    c->override_bits[0] = 0;
    d = Request(s, Strip(3), D3DHALDP2_EXECUTEBUFFER);
    DrawPrimitives2(&d);
    EXPECT_EQ(d.ddrval, D3D_OK);
    d = Request(s, Strip(3));
    d.lpdwRStates = rstates.data();
    rstates.assign(256, 0);
    DrawPrimitives2(&d);
    EXPECT_EQ(c->antialias, 1u);
    EXPECT_EQ(rstates[kTextureFactor], 0u);
}

// ---- The lock byte, the palette tag, the vertex-buffer swap, the prologue ------------------------
std::vector<std::uint8_t> g_lock_seen;
HRESULT WINAPI LockProbe(LPVOID command, LPVOID* next) {
    g_lock_seen.push_back(*display16::lock_byte());
    *next = static_cast<std::uint8_t*>(command) + 4;
    return D3D_OK;
}

// The lock byte is 0xFF for the whole call (also while the runtime's parser runs and whenever a
// full chunk goes to the port) and 0 once the call returns, whatever it was before.
TEST_F(Dp2WalkTest, LockByteHeldForTheWholeCall) {
    UseParser(LockProbe);
    g_lock_seen.clear();
    Dp2Stream s;
    s.command(0x41, 0);
    s.render_states({{kCullMode, 1}});
    s.run(D3DDP2OP_TRIANGLESTRIP, 998, 0);  // about 6000 words: the buffer is kicked during the call
    s.command(0x41, 0);
    for (std::uint8_t before : {std::uint8_t(0), std::uint8_t(0x5A)}) {
        *display16::lock_byte() = before;
        chip::clear_commands();
        const auto d = Run(s, Strip(1000));
        EXPECT_EQ(d.ddrval, D3D_OK);
        EXPECT_EQ(*display16::lock_byte(), 0);
        ASSERT_FALSE(chip::port_words().empty());
        for (const chip::PortWord& w : chip::port_words()) EXPECT_EQ(w.lock, 0xFF);
    }
    EXPECT_EQ(g_lock_seen, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

// A palette load's tag follows the command in the stream: a wait for the 3D unit, the tag twice.
TEST_F(Dp2WalkTest, PendingPaletteTagFollowsTheCommand) {
    PendingPaletteTag = {1, 0x1234};
    Dp2Stream s;
    s.render_states({{kTextureFactor, 1}});
    const auto d = Run(s, Strip(3));
    EXPECT_EQ(d.ddrval, D3D_OK);
    EXPECT_EQ(PendingPaletteTag.pending, 0u);
    CmdBufKick(sd);
    std::vector<std::uint32_t> words;
    for (const chip::Command& cmd : BufferCommands()) words.push_back(cmd.word);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(words.end() - 3, words.end()),
              (std::vector<std::uint32_t>{0xC0010000, 0x98001234, 0x98001234}));
}

// With D3DHALDP2_SWAPVERTEXBUFFER and option VB, a vertex surface whose reserved word holds a
// buffer pair the driver made gets the other buffer; any other reserved word is left alone.
TEST_F(Dp2WalkTest, VertexBufferSwapOnlyForTheDriversBufferPairs) {
    D3DBufferRecord pair{};
    pair.aligned[0] = 0x10000;
    pair.aligned[1] = 0x20000;
    D3DBufferList = &pair;
    SetOptions(opt::VB);
    Dp2Stream s;
    s.render_states({{kTextureFactor, 1}});
    for (std::uint32_t expect : {1u, 0u}) {
        D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, Strip(3), D3DHALDP2_SWAPVERTEXBUFFER);
        vertex_surface->lpGbl->dwReserved1 = Handle(&pair);
        DrawPrimitives2(&d);
        EXPECT_EQ(pair.index, expect);
        EXPECT_EQ(vertex_surface->lpGbl->fpVidMem, pair.aligned[expect]);
        EXPECT_EQ(d.dwFlags, D3DHALDP2_SWAPVERTEXBUFFER | DP2_VERTICES_IN_VIDEO_MEMORY);
    }
    D3DBufferRecord stranger{};
    D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, Strip(3), D3DHALDP2_SWAPVERTEXBUFFER);
    const FLATPTR memory = vertex_surface->lpGbl->fpVidMem;
    vertex_surface->lpGbl->dwReserved1 = Handle(&stranger);
    DrawPrimitives2(&d);
    EXPECT_EQ(vertex_surface->lpGbl->fpVidMem, memory);
    EXPECT_EQ(d.dwFlags, D3DHALDP2_SWAPVERTEXBUFFER);
    SetOptions(0, opt::VB);
    d = Request(s, Strip(3), D3DHALDP2_SWAPVERTEXBUFFER);
    vertex_surface->lpGbl->dwReserved1 = Handle(&pair);
    DrawPrimitives2(&d);
    EXPECT_EQ(pair.index, 0u);
}

// The draw prologue: another context current, or the display driver asking for a reload, sends
// the whole state again; the context is current afterwards.
TEST_F(Dp2WalkTest, PrologueRevalidatesAfterAContextSwitchOrAReload) {
    D3DContext* other = NewContext();
    ASSERT_NE(other, c);
    Dp2Stream s;
    s.run(D3DDP2OP_TRIANGLELIST, 1, 0);
    Run(s, Strip(3));
    CmdBufKick(sd);
    ClearMarks(c);
    chip::clear_commands();
    Run(s, Strip(3));  // nothing marked: only the triangle
    CmdBufKick(sd);
    EXPECT_EQ(BufferCommands().size(), 1u);
    EXPECT_EQ(sdd::CurrentContext.get(sd), Handle(c));

    sdd::CurrentContext.put(sd, Handle(other));
    chip::clear_commands();
    Run(s, Strip(3));
    CmdBufKick(sd);
    EXPECT_GT(BufferCommands().size(), 1u) << "set-registers before the triangle";
    EXPECT_EQ(sdd::CurrentContext.get(sd), Handle(c));
    EXPECT_EQ(sdd::ContextSwitched.get(sd), 0u);

    *display16::force_reload_word() = 1;
    display16::icd_share()[1] = 0;
    chip::clear_commands();
    Run(s, Strip(3));
    CmdBufKick(sd);
    EXPECT_GT(BufferCommands().size(), 1u);
    EXPECT_EQ(display16::icd_share()[1], 0xFFFFFFFFu);
}

}  // namespace
