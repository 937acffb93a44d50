// One fuzz input run through DrawPrimitives2: a random command stream, vertex buffer and render
// states, with a context made for the input on a driver started once against the stand-in display
// driver (started again after a reset of the platform). Shared by the fuzz target and the test
// that replays the seed corpus.
//
// Input: an 8-byte head, then the vertices, then the command stream.
//   byte 0    bits 0-2: the request's flags (user-memory vertices, execute buffer, buffer swap)
//   bytes 1-2 the vertex format (u16)
//   byte 3    FILLMODE, byte 4 CULLMODE, byte 5 SHADEMODE
//   byte 6    bit 0 TEXTUREPERSPECTIVE, bit 1 W buffering, bits 2-3 WRAP0, bits 4-5 WRAP1,
//             bit 6 a W range (exponent 10)
//   byte 7    the number of vertices; they follow, each as long as the format's vertex (none
//             for a format the driver refuses), cut short where the input ends
// Both buffers are copied into memory exactly as long as their data, so that the sanitizer
// reports any read past either end.
//
// The rules every input keeps: the call is handled; the answer is D3D_OK, E_INVALIDARG or
// D3DERR_COMMAND_UNPARSED, with an error offset inside the command data; the lock byte is
// released and the context made current; and every draw packet the chip decodes holds exactly the
// vertices its header announces, with no word the chip does not know.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/reset.h"
#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_context.h"
#include "driver/d3d/draw_prims2.h"
#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/ddraw/dp2_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"

namespace fuzz_dp2 {

constexpr std::size_t kHead = 8;
constexpr std::uint64_t kPollBudget = 10000000;

// What an input came to.
struct Outcome {
    HRESULT result = D3D_OK;
    std::size_t draw_packets = 0;
};

inline std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

inline DDRAWI_DDRAWSURFACE_LCL* surface(DDRAWI_DIRECTDRAW_GBL* dd, DWORD caps, DWORD w, DWORD h,
                                        const DDPIXELFORMAT* pf) {
    return ddraw::new_surface({.caps = caps, .width = w, .height = h, .format = pf, .dd = dd});
}

inline void set_states(D3DContext* c, const std::uint8_t* head) {
    c->fill_mode = head[3];
    c->cull_mode = head[4];
    c->shade_mode = head[5];
    const std::uint8_t bits = head[6];
    if (bits & 0x01) c->RenderFlags |= rflag::Perspective;
    if (bits & 0x02) c->RenderFlags |= rflag::WBuffer;
    c->wrap0 = (bits >> 2) & 3;
    c->wrap1 = (bits >> 4) & 3;
    if (bits & 0x40) c->w_range_exponent = 10;
}

// What broke in the chip's view of the command buffer, or null.
inline const char* check_packets(std::size_t* draws) {
    for (const chip::Command& cmd : chip::commands()) {
        if (cmd.kind == chip::CmdKind::Unknown) return "the chip met a word it does not know";
        if (cmd.kind != chip::CmdKind::Draw) continue;
        ++*draws;
        const chip::DrawPacket p = chip::draw_packet(cmd);
        if (p.count == 0 || p.vertices.size() != p.count || p.vertices.size() * p.words != cmd.args.size())
            return "a draw packet's header misstates its vertices";
    }
    return nullptr;
}

// The driver and the surfaces every input uses: a DirectDraw object, a 640x480 16-bit target with
// a depth buffer, and the two surfaces the runtime hands over (their memory is set per input).
struct Harness {
    bool started = false;
    SharedDriverData* sd = nullptr;
    DDRAWI_DIRECTDRAW_GBL* dd = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* target = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* depth = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* commands = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* vertices = nullptr;
};
inline Harness harness;
// A platform reset takes the driver and the surfaces away: the next input starts again.
inline void forget_harness() { harness = Harness{}; }
inline const zq::ResetRegistration harness_reset{zq::ResetLayer::Library, forget_harness};

inline bool start() {
    zq::reset_platform();
    zq::reset_libraries();
    display16::start();
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    const DWORD record = ddraw::load_driver(DriverInit, display16::record_16_16());
    if (!record) return false;
    Harness& h = harness;
    h.sd = reinterpret_cast<SharedDriverData*>(static_cast<std::uintptr_t>(record));
    h.dd = ddraw::direct_draw(record);
    static const DDPIXELFORMAT z16 = {32, DDPF_ZBUFFER, 0, 16, 0, 0, 0, 0};
    h.target = surface(h.dd, DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 640, 480, nullptr);
    h.target->lpGbl->fpVidMem = chip::video_memory() + 0x600000;
    h.depth = surface(h.dd, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480, &z16);
    h.depth->lpGbl->fpVidMem = chip::video_memory() + 0x700000;
    h.commands = surface(h.dd, DDSCAPS_SYSTEMMEMORY, 0, 0, nullptr);
    h.vertices = surface(h.dd, DDSCAPS_SYSTEMMEMORY, 0, 0, nullptr);
    sdd::ParseUnknownCommand.put(h.sd, flat(reinterpret_cast<const void*>(&ddraw::ParseUnknownCommand)));
    h.started = true;
    return true;
}

// Null when the call kept the rules, else what broke; `outcome` (when given) receives the answer.
inline const char* RunDp2Input(const std::uint8_t* data, std::size_t size, Outcome* outcome = nullptr) {
    if (outcome) *outcome = Outcome{};
    if (size < kHead) return nullptr;
    if (!harness.started && !start()) return "the driver did not start";
    const Harness& h = harness;
    SharedDriverData* sd = h.sd;
    win32::poll_set_budget(kPollBudget);
    chip::clear_commands();
    chip::clear_access_log();
    ddraw::parser_forget_calls();

    D3DHAL_CONTEXTCREATEDATA create{h.dd, ddraw::interface_of(h.target), ddraw::interface_of(h.depth), 0x1000, 0, D3D_OK};
    ContextCreate(&create);
    if (create.ddrval != D3D_OK) return "no context";
    auto* c = reinterpret_cast<D3DContext*>(static_cast<std::uintptr_t>(create.dwhContext));
    set_states(c, data);

    DWORD fvf = 0;
    std::memcpy(&fvf, data + 1, 2);
    VertexLayout layout;
    const std::size_t stride = FvfToLayout(fvf, &layout) == 0 ? layout.size : 0;
    const std::size_t available = stride ? (size - kHead) / stride : 0;
    const std::size_t count = std::min<std::size_t>(data[7], available);
    const std::uint8_t* vertex_bytes = data + kHead;
    const std::uint8_t* stream = vertex_bytes + count * stride;
    std::vector<std::uint8_t> vertices(vertex_bytes, stream);
    std::vector<std::uint8_t> commands(stream, data + size);
    if (vertices.empty()) vertices.push_back(0);  // a buffer with a non-zero address
    if (commands.empty()) commands.push_back(0);

    h.commands->lpGbl->fpVidMem = flat(commands.data());
    h.commands->lpGbl->dwLinearSize = static_cast<DWORD>(data + size - stream);
    h.vertices->lpGbl->fpVidMem = flat(vertices.data());
    h.vertices->lpGbl->dwLinearSize = static_cast<DWORD>(count * stride);
    DWORD states[256] = {};
    D3DHAL_DRAWPRIMITIVES2DATA d{};
    d.dwhContext = create.dwhContext;
    d.dwFlags = data[0] & 0x7;
    d.dwVertexType = fvf;
    d.lpDDCommands = h.commands;
    d.dwCommandLength = h.commands->lpGbl->dwLinearSize;
    if (d.dwFlags & D3DHALDP2_USERMEMVERTICES) d.lpVertices = vertices.data();
    else d.lpDDVertex = h.vertices;
    d.dwVertexLength = static_cast<DWORD>(count);
    d.lpdwRStates = states;
    d.dwErrorOffset = 0xFFFFFFFF;
    const DWORD handled = DrawPrimitives2(&d);
    if (handled != DDHAL_DRIVER_HANDLED) return "DrawPrimitives2 did not handle the call";
    if (d.ddrval != D3D_OK && d.ddrval != E_INVALIDARG && d.ddrval != D3DERR_COMMAND_UNPARSED)
        return "an answer DrawPrimitives2 does not give";
    if (d.ddrval == D3DERR_COMMAND_UNPARSED && d.dwErrorOffset > d.dwCommandLength)
        return "an error offset outside the command data";
    if (*cbs::LockByte.get(sdd::CmdBuf.get(sd)) != 0) return "the lock byte was left set";
    if (sdd::CurrentContext.get(sd) != create.dwhContext) return "the context was not made current";

    CmdBufKick(sd);
    std::size_t draws = 0;
    if (const char* broken = check_packets(&draws)) return broken;
    if (outcome) *outcome = Outcome{d.ddrval, draws};
    D3DHAL_CONTEXTDESTROYDATA destroy{create.dwhContext, D3D_OK};
    ContextDestroy(&destroy);
    return nullptr;
}

}  // namespace fuzz_dp2
