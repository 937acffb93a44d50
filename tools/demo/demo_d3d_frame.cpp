// Demonstration path "d3d", second half: one frame drawn through DrawPrimitives2. The runtime's
// command stream sets a few states and draws two textured triangles, then (texture unbound) an
// untextured triangle, a strip and a fan, then in wireframe fill a triangle, two points and a
// line. Each part goes in its own call; the program prints the draw packets the chip decoded.
#include <cstdio>
#include <vector>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/render_state.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/dp2_control.h"
#include "tools/demo/demo.h"

namespace {

struct TlVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

TlVertex vertex(float x, float y, std::uint32_t colour, float u = 0.0f, float v = 0.0f) {
    return {x, y, 0.5f, 1.0f, colour, 0, u, v};
}

// The frame's vertex buffer: 0-5 two textured triangles, 6-8 a triangle, 9-14 a strip of four
// triangles, 15-19 a fan of three, 20-22 the wireframe triangle, 23-24 the points, 25-26 the line.
std::vector<TlVertex> frame_vertices() {
    return {
        vertex(100, 100, 0xFFFF0000, 0, 0), vertex(200, 100, 0xFF00FF00, 1, 0), vertex(100, 200, 0xFF0000FF, 0, 1),
        vertex(200, 100, 0xFF00FF00, 1, 0), vertex(200, 200, 0xFFFFFFFF, 1, 1), vertex(100, 200, 0xFF0000FF, 0, 1),
        vertex(300, 100, 0xFFFFFF00), vertex(380, 100, 0xFFFFFF00), vertex(300, 180, 0xFFFFFF00),
        vertex(100, 300, 0xFF808080), vertex(100, 260, 0xFF808080), vertex(140, 300, 0xFF808080),
        vertex(140, 260, 0xFF808080), vertex(180, 300, 0xFF808080), vertex(180, 260, 0xFF808080),
        vertex(400, 300, 0xFF00FFFF), vertex(460, 300, 0xFF00FFFF), vertex(450, 260, 0xFF00FFFF),
        vertex(420, 240, 0xFF00FFFF), vertex(390, 245, 0xFF00FFFF),
        vertex(500, 100, 0xFFFF00FF), vertex(560, 100, 0xFFFF00FF), vertex(500, 160, 0xFFFF00FF),
        vertex(520, 200, 0xFFFFFFFF), vertex(540, 200, 0xFFFFFFFF),
        vertex(500, 220, 0xFFFF8000), vertex(560, 240, 0xFFFF8000),
    };
}

// One DrawPrimitives2 call with `stream` over `vertices`; prints what the chip decoded.
bool draw(SharedDriverData* sd, DWORD context, const char* what, const ddraw::Dp2Stream& stream,
          DDRAWI_DDRAWSURFACE_LCL* vertices, DWORD vertex_count) {
    D3DHAL_DRAWPRIMITIVES2DATA d{};
    d.dwhContext = context;
    d.dwVertexType = D3DFVF_TLVERTEX;
    d.lpDDCommands = ddraw::buffer_surface(stream.bytes);
    d.dwCommandLength = static_cast<DWORD>(stream.bytes.size());
    d.lpDDVertex = vertices;
    d.dwVertexLength = vertex_count;
    const std::size_t mark = chip::commands().size();
    DrawPrimitives2(&d);
    CmdBufKick(sd);
    std::printf("DrawPrimitives2, %s: %zu command bytes -> %s; the chip decoded:\n", what, stream.bytes.size(),
                d.ddrval == D3D_OK ? "D3D_OK" : "failed");
    const auto& cmds = chip::commands();
    std::size_t packets = 0, others = 0;
    for (std::size_t i = mark; i < cmds.size(); ++i) {
        if (cmds[i].kind == chip::CmdKind::Draw) {
            std::printf("%s", chip::describe(chip::draw_packet(cmds[i])).c_str());
            ++packets;
        } else if (cmds[i].kind != chip::CmdKind::Padding && cmds[i].kind != chip::CmdKind::Fetch &&
                   cmds[i].kind != chip::CmdKind::ChunkMark) {
            ++others;
        }
    }
    std::printf("  (%zu draw packets; %zu state and synchronisation commands not shown)\n", packets, others);
    return d.ddrval == D3D_OK && packets > 0;
}

}  // namespace

bool demo_d3d_frame(SharedDriverData* sd, std::uint32_t context) {
    const std::vector<TlVertex> v = frame_vertices();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(v.data());
    DDRAWI_DDRAWSURFACE_LCL* vertices =
        ddraw::buffer_surface(std::vector<std::uint8_t>(bytes, bytes + v.size() * sizeof(TlVertex)));
    const DWORD count = static_cast<DWORD>(v.size());
    bool ok = true;

    ddraw::Dp2Stream textured;
    textured.render_states({{D3DRENDERSTATE_CULLMODE, 1}, {D3DRENDERSTATE_SHADEMODE, 2}, {rs::TexturePerspective, 1}, {D3DRENDERSTATE_FILLMODE, 3}});
    textured.run(D3DDP2OP_TRIANGLELIST, 2, 0);
    ok &= draw(sd, context, "two textured triangles", textured, vertices, count);

    ddraw::Dp2Stream solid;
    solid.texture_stage_states({{0, 0, 0}});  // stage 0's texture unbound
    solid.run(D3DDP2OP_TRIANGLELIST, 1, 6);
    solid.run(D3DDP2OP_TRIANGLESTRIP, 4, 9);
    solid.run(D3DDP2OP_TRIANGLEFAN, 3, 15);
    ok &= draw(sd, context, "an untextured triangle, a strip of four and a fan of three", solid, vertices, count);

    ddraw::Dp2Stream wire;
    wire.render_states({{D3DRENDERSTATE_FILLMODE, 2}});
    wire.run(D3DDP2OP_TRIANGLELIST, 1, 20);
    wire.points({{2, 23}});
    wire.run(D3DDP2OP_LINELIST, 1, 25);
    ok &= draw(sd, context, "wireframe fill: a triangle's three edges, two points and a line", wire, vertices, count);
    return ok;
}
