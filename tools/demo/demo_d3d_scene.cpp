// Demonstration path "d3d", third part: a full frame of the older interface with full-scene
// anti-aliasing. A DrawPrimitives stream of one terminating header turns ANTIALIAS on; the scene
// starts (the oversampled buffer is made and the depth buffer enlarged), Clear2 fills the target
// and the depth buffer, a DrawPrimitives stream draws a triangle list and a line strip, and the
// end of the scene resolves the oversampled buffer into the back buffer. The program prints what
// the chip received at each step.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/d3d/legacy_draw.h"
#include "driver/d3d/render_state.h"
#include "driver/d3d/scene.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/ddraw/driver_info.h"
#include "tools/demo/demo.h"

namespace {

// Prints the commands the chip decoded since `mark` (padding, fetches and chunk marks left out);
// answers how many draw packets there were.
std::size_t print_since(std::size_t mark) {
    // Commands not taken from the command buffer are marked "[port]"; only draw packets are
    // counted.
    const auto& cmds = chip::commands();
    std::size_t packets = 0;
    for (std::size_t i = mark; i < cmds.size(); ++i) {
        const chip::Command& k = cmds[i];
        if (k.kind == chip::CmdKind::Padding || k.kind == chip::CmdKind::Fetch || k.kind == chip::CmdKind::ChunkMark) continue;
        if (k.kind == chip::CmdKind::Draw) {
            std::printf("%s", chip::describe(chip::draw_packet(k)).c_str());
            ++packets;
        } else {
            std::printf("    %s%s\n", k.from_buffer ? "" : "[port] ", chip::describe(k).c_str());
        }
    }
    return packets;
}

// A DrawPrimitives stream as the runtime lays it out: each batch's header, its state pairs, then
// its vertices from the next 32-byte boundary; a header without vertices ends it.
struct Batch {
    WORD type;
    std::vector<std::pair<DWORD, DWORD>> states;
    std::vector<D3DTLVERTEX> vertices;
};
// Each state pair is written as 8 bytes. The first batch with no vertices writes its header and
// states and then ends the stream, so any batches after it are dropped. Padding is measured from
// the start of the output, so vertices land on 32-byte boundaries only if the buffer itself is
// 32-byte aligned.
std::vector<std::uint8_t> stream(const std::vector<Batch>& batches) {
    std::vector<std::uint8_t> out;
    auto put = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (const Batch& b : batches) {
        // D3DHAL_DRAWPRIMCOUNTS is four WORDs (8 bytes). The demo's triangle batch takes 8 + 8 =
        // 16 bytes, padded to 32, plus 6 * 32 vertex bytes, reaching 224. The line strip then
        // reaches 232, pads to 256 and adds 96. The terminator brings the total to 360 bytes.
        const D3DHAL_DRAWPRIMCOUNTS h{static_cast<WORD>(b.states.size()), b.type, 0x1C4, static_cast<WORD>(b.vertices.size())};
        put(&h, sizeof h);
        for (const auto& s : b.states) put(&s, 8);
        if (b.vertices.empty()) break;
        while (out.size() % 32) out.push_back(0);
        put(b.vertices.data(), b.vertices.size() * sizeof(D3DTLVERTEX));
    }
    return out;
}

HRESULT draw_primitives(DWORD context, const std::vector<std::uint8_t>& bytes) {
    // The copy goes into 32-byte aligned memory so the stream's padding lines the vertices up in
    // memory as well. The memory is freed right after DrawPrimitives returns.
    auto* memory = new (std::align_val_t(32)) std::uint8_t[bytes.size()];
    std::memcpy(memory, bytes.data(), bytes.size());
    D3DHAL_DRAWPRIMITIVESDATA d{context, 0, memory, 0, D3D_OK};
    DrawPrimitives(&d);
    ::operator delete[](memory, std::align_val_t(32));
    return d.ddrval;
}

// Every vertex gets z 0.25 and rhw 1, with no texture coordinates.
D3DTLVERTEX tl(float x, float y, DWORD colour) { return {x, y, 0.25f, 1.0f, colour, 0, 0.0f, 0.0f}; }

const char* result(HRESULT r) { return r == D3D_OK ? "D3D_OK" : "failed"; }

// What DriverInit and GetDriverInfo told the runtime about Direct3D (through the entry the runtime kept).
void print_driver_data(SharedDriverData* sd) {
    // The shared data holds the driver-data address as a DWORD, which is widened back to a pointer
    // here.
    const auto* g = reinterpret_cast<const D3DHAL_GLOBALDRIVERDATA*>(static_cast<std::uintptr_t>(sdd::D3DGlobalDriverData.get(sd)));
    std::printf("Direct3D driver data: device caps %08X, triangle raster caps %08X, depth buffers of %s bits, %u texture"
                " formats:",
                g->hwCaps.dwDevCaps, g->hwCaps.dpcTriCaps.dwRasterCaps,
                g->hwCaps.dwDeviceZBufferBitDepth == 0x500 ? "16 and 32" : "16", g->dwNumTextureFormats);
    for (DWORD i = 0; i < g->dwNumTextureFormats; ++i) {
        const DDPIXELFORMAT& f = g->lpTextureFormats[i].ddpfPixelFormat;
        if (f.dwFlags & DDPF_FOURCC) std::printf(" %.4s", reinterpret_cast<const char*>(&f.dwFourCC));
        else std::printf(" %s%u", (f.dwFlags & DDPF_PALETTEINDEXED8) ? "P" : (f.dwFlags & DDPF_ALPHAPIXELS) ? "ARGB" : "RGB",
                         f.dwRGBBitCount);
    }
    std::printf("\n");
    // The GetDriverInfo entry is also stored as a DWORD and is cast back to the callback type.
    const auto get_driver_info = reinterpret_cast<DWORD(WINAPI*)(DDHAL_GETDRIVERINFODATA*)>(
        static_cast<std::uintptr_t>(ddraw::driver_callbacks().get_driver_info));
    auto ask = [&](const GUID& guid, void* out, DWORD size) {
        DDHAL_GETDRIVERINFODATA d{};
        d.dwSize = sizeof d;
        d.guidInfo = guid;
        d.dwExpectedSize = size;
        d.lpvData = out;
        get_driver_info(&d);
        return d.ddRVal;
    };
    D3DHAL_CALLBACKS3 cb3{};
    D3DHAL_D3DEXTENDEDCAPS caps{};
    // 68 bytes hold a DWORD count followed by room for two 32-byte DDPIXELFORMATs (4 + 2 * 32).
    std::uint8_t depth[68] = {};
    // && stops at the first failed query. A later buffer then stays zeroed, so the format count
    // reads 0.
    const bool answered = ask(GUID_D3DCallbacks3, &cb3, sizeof cb3) == DD_OK && ask(GUID_D3DExtendedCaps, &caps, sizeof caps) == DD_OK &&
                          ask(GUID_ZPixelFormats, depth, sizeof depth) == DD_OK;
    DWORD count;
    std::memcpy(&count, depth, 4);
    std::printf("GetDriverInfo %s: callbacks 3 flags %02X (Clear2, ValidateTextureStageState, DrawPrimitives2); textures up to"
                " %ux%u, %u blend stages; %u depth formats\n",
                answered ? "answered" : "FAILED", cb3.dwFlags, caps.dwMaxTextureWidth, caps.dwMaxTextureHeight,
                caps.wMaxTextureBlendStages, count);
}

}  // namespace

bool demo_d3d_scene(SharedDriverData* sd, std::uint32_t context, DDRAWI_DDRAWSURFACE_LCL* target,
                    DDRAWI_DDRAWSURFACE_LCL* depth) {
    const std::uint32_t vram = sdd::VideoMemoryBase.get(sd);
    print_driver_data(sd);
    // Bit 8 of DriverOptions has to be set before the ANTIALIAS state is sent below.
    sdd::DriverOptions.set_bits(sd, 1u << 8);  // the registry switch OS: anti-aliasing offered
    std::printf("Anti-aliasing: option OS on, oversampling factor %u\n", sdd::OversampleFactor.get(sd));

    // A single batch with no vertices, so the stream is just one header followed by three state
    // pairs.
    HRESULT r = draw_primitives(context, stream({{0, {{rs::Antialias, 1}, {D3DRENDERSTATE_CULLMODE, 1}, {D3DRENDERSTATE_FILLMODE, 3}}, {}}}));
    std::printf("DrawPrimitives, a terminating header with three states (ANTIALIAS on, no culling, solid fill) -> %s\n",
                result(r));

    std::size_t mark = chip::commands().size();
    D3DHAL_SCENECAPTUREDATA scene{context, D3DHAL_SCENE_CAPTURE_START, D3D_OK};
    SceneCapture(&scene);
    // Whether the scene start actually set up anti-aliasing is read back from the shared data
    // rather than assumed.
    const bool aa = sdd::AntiAliasActive.get(sd) != 0;
    std::printf("SceneCapture(start) -> %s; oversampled buffer %s at video memory +%06X (%u x %u lines), depth buffer"
                " moved to +%06X for the same lines\n",
                result(scene.ddrval), aa ? "made" : "NOT made", sdd::AntiAliasBuffer.get(sd) - vram, target->lpGbl->wWidth,
                target->lpGbl->wHeight * sdd::OversampleFactor.get(sd), depth->lpGbl->fpVidMem - vram);

    D3DRECT whole{0, 0, target->lpGbl->wWidth, target->lpGbl->wHeight};
    D3DHAL_CLEAR2DATA clear{context, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00204060, 1.0f, 0, &whole, 1, D3D_OK};
    Clear2(&clear);
    // The colour converts to 5:6:5 as (0x20 >> 3) << 11 = 0x2000, (0x40 >> 2) << 5 = 0x200 and
    // 0x60 >> 3 = 0xC, giving 220C.
    std::printf("Clear2 of the whole target to colour 204060 (5:6:5 %04X) and depth 1.0 -> %s; the command port received:\n",
                0x2000u | (0x40u >> 2 << 5) | (0x60u >> 3), result(clear.ddrval));
    print_since(mark);

    mark = chip::commands().size();
    const std::vector<std::uint8_t> batches = stream({
        {D3DPT_TRIANGLELIST,
         {{D3DRENDERSTATE_SHADEMODE, 2}},
         {tl(100, 100, 0xFFFF0000), tl(300, 100, 0xFF00FF00), tl(100, 300, 0xFF0000FF), tl(300, 100, 0xFF00FF00),
          tl(300, 300, 0xFFFFFFFF), tl(100, 300, 0xFF0000FF)}},
        {D3DPT_LINESTRIP, {}, {tl(350, 100, 0xFFFFFF00), tl(450, 200, 0xFFFFFF00), tl(350, 300, 0xFFFFFF00)}},
        {0, {}, {}},
    });
    r = draw_primitives(context, batches);
    // Kicked before printing so the draw commands are in the chip's decoded list.
    CmdBufKick(sd);
    std::printf("DrawPrimitives, %zu bytes: a triangle list of two (one state change, padded to 32 bytes) and a line"
                " strip of two lines -> %s; the chip decoded:\n",
                batches.size(), result(r));
    const std::size_t packets = print_since(mark);

    mark = chip::commands().size();
    // The same capture record is reused; only the flag changes from start to end.
    scene.dwFlag = D3DHAL_SCENE_CAPTURE_END;
    SceneCapture(&scene);
    std::printf("SceneCapture(end) -> %s; the resolve the chip received (source the oversampled buffer, destination the"
                " back buffer at +%06X):\n",
                result(scene.ddrval), target->lpGbl->fpVidMem - vram);
    print_since(mark);
    bool resolved = false;
    // The resolve counts as seen if any SetRegisters command after the mark targets register 0x50.
    for (std::size_t i = mark; i < chip::commands().size(); ++i)
        if (chip::commands()[i].kind == chip::CmdKind::SetRegisters && chip::commands()[i].reg == 0x50) resolved = true;
    std::printf("Direct3D frames ended: %u\n", D3DFrameCounter);
    // The scene passes only if anti-aliasing became active, Clear2 and the draw succeeded, at
    // least one draw packet decoded, and the resolve was seen.
    return aa && clear.ddrval == D3D_OK && r == D3D_OK && packets > 0 && resolved;
}
