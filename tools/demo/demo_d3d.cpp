// Demonstration path "d3d": the runtime creates a primary surface with a back buffer, a depth
// buffer and a texture; a Direct3D context is made on the back buffer with the depth buffer, an
// execute buffer sets a few render states, the texture is bound, and state validation sends the
// 3D engine its registers. The program prints what the chip decoded and the register values it
// now holds, then draws a frame through DrawPrimitives2 (demo_d3d_frame.cpp) and an anti-aliased
// frame through the older interface (demo_d3d_scene.cpp).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/hal_texture.h"
#include "driver/d3d/load_state.h"
#include "driver/d3d/render_state.h"
#include "driver/d3d/validation.h"
#include "driver/ddraw/load_state.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"
#include "tools/demo/demo.h"

namespace {

// Converts a pointer to the 32-bit DWORD form that the driver structures and shared data carry
// addresses in.
DWORD flat(const void* p) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p)); }
// memcpy copies the float's bit pattern without an aliasing cast. The fog start and end states
// below are passed as raw float bits this way.
DWORD float_bits(float f) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Builds one surface record, then has create_surfaces build it from a descriptor. The pixel-format
// flag and the last argument are set only when a format is given. Returns null if creation does
// not return DD_OK.
DDRAWI_DDRAWSURFACE_LCL* create_one(DDRAWI_DIRECTDRAW_GBL* dd, DWORD caps, DWORD w, DWORD h, const DDPIXELFORMAT* pf) {
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.caps = caps;
    spec.width = w;
    spec.height = h;
    spec.format = pf;
    DDRAWI_DDRAWSURFACE_LCL* s = ddraw::new_surface(spec);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (pf ? DDSD_PIXELFORMAT : 0);
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = caps;
    if (pf) desc.ddpfPixelFormat = *pf;
    return ddraw::create_surfaces(&desc, {s}, pf != nullptr) == DD_OK ? s : nullptr;
}

void print_commands(std::size_t from) {
    const auto& cmds = chip::commands();
    for (std::size_t i = from; i < cmds.size(); ++i) {
        // Padding commands are left out of the listing.
        if (cmds[i].kind == chip::CmdKind::Padding) continue;
        std::printf("    %s\n", chip::describe(cmds[i]).c_str());
    }
}

// What a register's value says, for the registers whose fields are easy to read.
std::string decode(std::uint16_t r, std::uint32_t v, std::uint32_t vram_offset_units) {
    char b[160] = "";
    switch (r) {
        case 0x1E:
            std::snprintf(b, sizeof b, "blend source %u, destination %u; depth write %s; %s shading", v >> 4 & 7, v & 7,
                          (v >> 27 & 1) ? "on" : "off", (v >> 28 & 1) ? "flat" : "Gouraud");
            break;
        case 0x20:
            std::snprintf(b, sizeof b, "filter %u, mip-mapping %s, LOD bias %d/16, last level %u", v & 3, (v >> 2 & 1) ? "on" : "off",
                          static_cast<int>((v >> 3 & 0x1FF) << 23) >> 23, v >> 12 & 0xF);
            break;
        case 0x22: std::snprintf(b, sizeof b, "texture at video memory +%06X", v & ~7u); break;
        case 0x27:
            // Width and height are stored as powers of two, so a field of 6 prints as 64.
            std::snprintf(b, sizeof b, "stage 0: %ux%u texels, format %u%s", 1u << (v & 0xF), 1u << (v >> 4 & 0xF), v >> 8 & 0xF,
                          (v >> 25 & 1) ? ", textured" : "");
            break;
        case 0x30:
            std::snprintf(b, sizeof b, "fog colour %06X, fog %s, table start %u", v & 0xFFFFFF, (v >> 28 & 1) ? "on" : "off",
                          v >> 24 & 7);
            break;
        case 0x32:
            std::snprintf(b, sizeof b, "depth test %s, function %u, W scaling %s", (v >> 5 & 1) ? "on" : "off", v & 7,
                          (v >> 31 & 1) ? "off" : "on");
            break;
        case 0x33:
            // The address field counts 2048-byte units, so a field of 0x12C prints as +096000.
            std::snprintf(b, sizeof b, "depth buffer at +%06X, %u x 64 pixels wide", (v & 0x3FFF) * 2048, v >> 25 & 0x3F);
            break;
        case 0x34:
            // Bits 8-21 hold the target address in 2048-byte units. They are compared with the
            // back buffer's offset in the same units to name it; bit 31 selects 32 or 16 bits.
            std::snprintf(b, sizeof b, "target at +%06X (%s), %u x 128 bytes a line, %u bits", (v >> 8 & 0x3FFF) * 2048,
                          (v >> 8 & 0x3FFF) == vram_offset_units ? "the back buffer" : "?", v & 0x7F, (v >> 31) ? 32 : 16);
            break;
        case 0x35: std::snprintf(b, sizeof b, "clip from (%u, %u), alpha reference %u", v & 0x7FF, v >> 12 & 0xFFF, v >> 24); break;
        case 0x36:
            std::snprintf(b, sizeof b, "clip to (%u, %u), alpha test %s", v & 0x7FF, v >> 12 & 0xFFF, (v >> 31) ? "on" : "off");
            break;
        default: break;
    }
    return b;
}

}  // namespace

// Returns 0 only if the register checks pass and both the DrawPrimitives2 frame and the
// anti-aliased scene succeed; any early failure returns 1.
int demo_d3d() {
    // Every platform, DirectDraw and load state is reset before DllEntry and driver loading, so
    // each run starts from nothing.
    win32::reset_all();
    win32::memory_reset();
    ddraw::reset();
    ResetDdrawLoadState();
    ResetD3DLoadState();
    display16::start();
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    if (!ddraw::load_driver(DriverInit, display16::record_16_16())) {
        std::printf("DriverInit failed\n");
        return 1;
    }
    SharedDriverData* sd = GlobalDriverData;
    const std::uint32_t vram = chip::video_memory();
    ddraw::heap_setup(0, vram + 0x100000, 0x500000);
    ddraw::display_setup(vram);
    // The DirectDraw object is bound to the shared driver data by its flat 32-bit address.
    DDRAWI_DIRECTDRAW_GBL* dd = ddraw::direct_draw(flat(sd));

    // A primary with one back buffer, a 16-bit depth buffer and a 64x64 5:6:5 texture.
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.width = 640;
    spec.height = 480;
    spec.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    DDRAWI_DDRAWSURFACE_LCL* front = ddraw::new_surface(spec);
    spec.caps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    DDRAWI_DDRAWSURFACE_LCL* back = ddraw::new_surface(spec);
    ddraw::attach(front, back);
    front->dwBackBufferCount = 1;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = front->ddsCaps.dwCaps;
    const DDPIXELFORMAT z16 = {32, DDPF_ZBUFFER, 0, 16, 0, 0, 0, 0};
    const DDPIXELFORMAT rgb565 = {32, DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
    DDRAWI_DDRAWSURFACE_LCL* zbuffer = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* texture = nullptr;
    // Front and back are created together as one flip chain. The depth buffer and texture are
    // attempted only if that succeeds; otherwise both stay null and the check below reports
    // failure.
    if (ddraw::create_surfaces(&desc, {front, back}, false) == DD_OK) {
        zbuffer = create_one(dd, DDSCAPS_ZBUFFER, 640, 480, &z16);
        texture = create_one(dd, DDSCAPS_TEXTURE, 64, 64, &rgb565);
    }
    if (!zbuffer || !texture) {
        std::printf("surface creation failed\n");
        return 1;
    }
    // Gives a surface's offset from the start of video memory, which the printouts and register
    // checks compare against.
    auto at = [&](DDRAWI_DDRAWSURFACE_LCL* s) { return s->lpGbl->fpVidMem - vram; };
    std::printf("Surfaces: back buffer at video memory +%06X, depth buffer at +%06X, texture 64x64 at +%06X\n", at(back),
                at(zbuffer), at(texture));

    D3DHAL_CONTEXTCREATEDATA create{dd, ddraw::interface_of(back), ddraw::interface_of(zbuffer), 0x1000, 0, D3D_OK};
    ContextCreate(&create);
    if (create.ddrval != D3D_OK) {
        std::printf("ContextCreate failed: %08X\n", static_cast<unsigned>(create.ddrval));
        return 1;
    }
    // The context handle is the context's own address, cast back here for ValidateHwState.
    D3DContext* c = reinterpret_cast<D3DContext*>(static_cast<std::uintptr_t>(create.dwhContext));
    std::printf("ContextCreate -> context %08X on the back buffer with the depth buffer (%u context(s))\n", create.dwhContext,
                display16::icd_share()[2]);

    D3DHAL_TEXTURECREATEDATA tex{create.dwhContext, ddraw::interface_of(texture), D3D_OK, 0};
    TextureCreate(&tex);
    std::printf("TextureCreate -> texture %08X\n", tex.dwHandle);

    // The application's execute buffer: (state, value) pairs.
    const std::uint32_t states[][2] = {
        {rs::TextureHandle, tex.dwHandle}, {rs::TextureMapBlend, 4},   {rs::TextureMag, 2},
        {rs::TextureMin, 2},               {rs::ZEnable, 1},           {D3DRENDERSTATE_ZFUNC, 4},
        {rs::AlphaBlendEnable, 1},         {rs::SrcBlend, 5},          {rs::DestBlend, 6},
        {rs::FogEnable, 1},                {rs::FogTableMode, 3},      {rs::FogTableStart, float_bits(0.5f)},
        {rs::FogTableEnd, float_bits(1.0f)}, {rs::FogColor, 0x8080FF}, {D3DRENDERSTATE_CULLMODE, 2},
    };
    std::vector<std::uint32_t> buffer;
    // Flattens the pairs into consecutive words: 15 states become 30 words.
    for (const auto& p : states) buffer.insert(buffer.end(), {p[0], p[1]});
    spec.caps = DDSCAPS_SYSTEMMEMORY;
    spec.width = spec.height = 0;
    // The execute buffer is a system-memory surface whose fpVidMem points at the host vector. Its
    // length is in bytes, 30 * 4 = 120.
    DDRAWI_DDRAWSURFACE_LCL* exe = ddraw::new_surface(spec);
    exe->lpGbl->fpVidMem = flat(buffer.data());
    exe->lpGbl->dwLinearSize = static_cast<DWORD>(buffer.size() * 4);
    D3DHAL_RENDERSTATEDATA rsd{create.dwhContext, 0, static_cast<DWORD>(std::size(states)), ddraw::interface_of(exe), D3D_OK};
    RenderState(&rsd);
    std::printf("RenderState: %zu states from the execute buffer -> %s: texture, modulate-alpha blend, bilinear filters,\n"
                "  Z buffering (less-or-equal), alpha blending (source alpha, inverse source alpha), linear fog from\n"
                "  depth 0.5 to 1.0 in colour 8080FF, clockwise culling\n",
                std::size(states), rsd.ddrval == D3D_OK ? "D3D_OK" : "failed");

    // Marks the command list so only what validation and the kick produce is printed.
    const std::size_t mark = chip::commands().size();
    ValidateHwState(c);
    const std::uint32_t words = CmdBufKick(sd);
    std::printf("ValidateHwState, then CmdBufKick handed %u words to the chip; it decoded:\n", words);
    print_commands(mark);

    std::printf("The 3D engine's registers now hold:\n");
    for (std::uint16_t r = 0x1E; r <= 0x39; ++r) {
        if (!chip::engine_reg_written(r)) continue;
        const char* name = chip::engine_reg_name(r);
        const std::uint32_t v = chip::engine_reg(r);
        // The back buffer's offset is passed in 2048-byte units so decode can recognise it in the
        // target register.
        std::printf("    %02X %-18s %08X  %s\n", r, name ? name : "", v, decode(r, v, at(back) / 2048).c_str());
    }

    // The run passes only if the target register addresses the back buffer, the depth register the
    // depth buffer, and the texture register the texture, with the depth-test bit (bit 5 of 0x32)
    // set.
    const bool ok = chip::engine_reg(0x34) >> 8 == at(back) / 2048 && (chip::engine_reg(0x33) & 0x3FFF) == at(zbuffer) / 2048 &&
                    (chip::engine_reg(0x22) & ~7u) == at(texture) && (chip::engine_reg(0x32) & 0x20);

    // Both follow-on demos reuse the same context; the scene runs after the frame.
    const bool drew = demo_d3d_frame(sd, create.dwhContext);
    const bool scene = demo_d3d_scene(sd, create.dwhContext, back, zbuffer);

    D3DHAL_TEXTUREDESTROYDATA tdel{create.dwhContext, tex.dwHandle, D3D_OK};
    TextureDestroy(&tdel);
    D3DHAL_CONTEXTDESTROYDATA del{create.dwhContext, D3D_OK};
    ContextDestroy(&del);
    std::printf("TextureDestroy and ContextDestroy -> %s; %u context(s) left\n",
                tdel.ddrval == D3D_OK && del.ddrval == D3D_OK ? "D3D_OK" : "failed", display16::icd_share()[2]);
    // Surfaces are destroyed in reverse order of creation, after both the texture and the context
    // are gone.
    for (DDRAWI_DDRAWSURFACE_LCL* s : {texture, zbuffer, back, front}) ddraw::destroy_surface(s);
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    display16::stop();
    return ok && drew && scene ? 0 : 1;
}
