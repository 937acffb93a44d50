// A context on the fixture's render target, vertices of the pre-transformed format, and the draw
// packets the chip decoded from what the emitters wrote.
#pragma once

#include <bit>
#include <initializer_list>
#include <vector>

#include "driver/d3d/draw_packet.h"
#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/emitters.h"
#include "platform/ddraw/dp2_control.h"
#include "tests/driver/d3d/d3d_fixture.h"

// A D3DFVF_TLVERTEX vertex.
struct TlVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(TlVertex) == 32);

inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline float Float(std::uint32_t w) { return std::bit_cast<float>(w); }

// A vertex at (x, y) whose diffuse word names it (0xFF000000 + id) and whose specular word is id.
inline TlVertex V(float x, float y, std::uint32_t id = 0) { return {x, y, 0.5f, 0.25f, 0xFF000000u + id, id, 0.0f, 0.0f}; }
// A strip whose every triangle is visible under counter-clockwise culling (the default): even
// vertices on y = 10, odd ones on y = 0, ten units apart; vertex k has id k.
inline std::vector<TlVertex> Strip(std::uint32_t vertices) {
    std::vector<TlVertex> v;
    for (std::uint32_t k = 0; k < vertices; ++k) v.push_back(V(10.0f * (k / 2), (k & 1) ? 0.0f : 10.0f, k));
    return v;
}
// The bytes of vertices (a vertex buffer, or inline vertices of a command).
inline std::vector<std::uint8_t> Bytes(const std::vector<TlVertex>& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    return std::vector<std::uint8_t>(p, p + v.size() * sizeof(TlVertex));
}
inline std::vector<std::uint8_t> Inline(std::initializer_list<TlVertex> v) { return Bytes(std::vector<TlVertex>(v)); }

class DrawFixture : public D3DFixture {
protected:
    D3DContext* c = nullptr;
    VertexLayout tl{};  // the layout of D3DFVF_TLVERTEX

    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
        c = NewContext();
        ASSERT_EQ(FvfToLayout(D3DFVF_TLVERTEX, &tl), 0);
        c->vertex_format = D3DFVF_TLVERTEX;
        ClearMarks(c);
        chip::clear_commands();
    }
    // The draw packets written so far, as the chip decodes them (the buffer is handed over).
    std::vector<chip::DrawPacket> Packets() {
        CmdBufKick(sd);
        std::vector<chip::DrawPacket> out = chip::draw_packets();
        chip::clear_commands();
        return out;
    }
    // The ids (diffuse low bits) of a packet's vertices.
    static std::vector<std::uint32_t> Ids(const chip::DrawPacket& p) {
        std::vector<std::uint32_t> out;
        for (const auto& v : p.vertices) out.push_back(v.size() > 4 ? v[4] & 0xFFFFFF : 0xFFFFFFFF);
        return out;
    }
    // The (x, y) of each vertex of a packet.
    static std::vector<std::pair<float, float>> Positions(const chip::DrawPacket& p) {
        std::vector<std::pair<float, float>> out;
        for (const auto& v : p.vertices) out.push_back({Float(v[0]), Float(v[1])});
        return out;
    }
};

// DrawPrimitives2 calls: a command surface holding a stream (after `command_offset` bytes of
// zeros) and a vertex surface holding the vertices, as the runtime hands them over.
class Dp2Fixture : public DrawFixture {
protected:
    DDRAWI_DDRAWSURFACE_LCL* commands = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* vertex_surface = nullptr;
    static constexpr DWORD kUnwritten = 0xCDCDCDCD;

    void SetUp() override {
        DrawFixture::SetUp();
        UseParser(&ddraw::ParseUnknownCommand);
    }
    // The runtime's parser as GetDriverInfo would have stored it (null: none).
    void UseParser(LPD3DPARSEUNKNOWNCOMMAND parser) {
        sdd::ParseUnknownCommand.put(sd, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parser)));
    }
    D3DHAL_DRAWPRIMITIVES2DATA Request(const ddraw::Dp2Stream& s, const std::vector<TlVertex>& v, DWORD flags = 0,
                                       DWORD command_offset = 0) {
        std::vector<std::uint8_t> bytes(command_offset, 0);
        bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
        commands = ddraw::buffer_surface(bytes);
        vertex_surface = ddraw::buffer_surface(Bytes(v));
        D3DHAL_DRAWPRIMITIVES2DATA d{};
        d.dwhContext = Handle(c);
        d.dwFlags = flags;
        d.dwVertexType = D3DFVF_TLVERTEX;
        d.lpDDCommands = commands;
        d.dwCommandOffset = command_offset;
        d.dwCommandLength = static_cast<DWORD>(s.bytes.size());
        d.lpDDVertex = vertex_surface;
        d.dwVertexLength = static_cast<DWORD>(v.size());
        d.ddrval = static_cast<HRESULT>(kUnwritten);
        d.dwErrorOffset = kUnwritten;
        return d;
    }
    D3DHAL_DRAWPRIMITIVES2DATA Run(const ddraw::Dp2Stream& s, const std::vector<TlVertex>& v, DWORD flags = 0,
                                   DWORD command_offset = 0) {
        D3DHAL_DRAWPRIMITIVES2DATA d = Request(s, v, flags, command_offset);
        EXPECT_EQ(DrawPrimitives2(&d), DDHAL_DRIVER_HANDLED);
        return d;
    }
    // The vertices as they are in the vertex surface now.
    const TlVertex* SurfaceVertices() const {
        return reinterpret_cast<const TlVertex*>(static_cast<std::uintptr_t>(vertex_surface->lpGbl->fpVidMem));
    }
};
