// Fuzz target: the legacy Direct3D draw paths that walk application data: DrawPrimitives batches
// and RenderPrimitive's execute-buffer instructions, on a context of a started driver.
//
// Input: byte 0 bit 0 chooses RenderPrimitive (else DrawPrimitives); byte 1 gives the fill mode
// (1 + value mod 3) and the cull mode (1 + (value >> 2) mod 3).
// DrawPrimitives: the rest is the batch stream. The runtime hands over only streams that end in a
// terminating header inside their memory, so the stream is cut (a zero header written) at the
// first batch whose states or vertices would leave the input.
// RenderPrimitive: u8 opcode, u8 record step, u16 record count, u32 offset into the execute buffer,
// u16 offset into the vertex buffer, u16 execute-buffer bytes; then the execute buffer, and the
// rest is the vertex buffer. Both buffers are exactly as large as the input makes them.
//
// Rules: every call answers a result the callback documents; the command-buffer lock byte is left
// as it was (these callbacks do not take it); everything written to the chip decodes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/legacy_draw.h"
#include "driver/d3d/render_state.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"

namespace {

std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

struct Rig {
    SharedDriverData* sd = nullptr;
    DDRAWI_DIRECTDRAW_GBL* dd = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* target = nullptr;
};

// The driver started once, with a 640 x 480 render target in video memory.
Rig& rig() {
    static Rig r = [] {
        Rig n;
        win32::reset_all();
        ddraw::reset();
        display16::start(display16::Setup{});
        DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
        DriverInit(display16::record_16_16());
        n.sd = display16::record();
        n.dd = ddraw::direct_draw(flat(n.sd));
        ddraw::SurfaceSpec spec;
        spec.caps = DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
        spec.width = 640;
        spec.height = 480;
        spec.dd = n.dd;
        n.target = ddraw::new_surface(spec);
        n.target->lpGbl->fpVidMem = chip::video_memory() + 0x600000;
        return n;
    }();
    return r;
}

// An application buffer as the runtime describes it: exactly `bytes` long, 32-byte aligned.
struct Buffer {
    std::unique_ptr<std::uint8_t[]> memory;
    DDRAWI_DDRAWSURFACE_GBL gbl{};
    DDRAWI_DDRAWSURFACE_LCL lcl{};
    DDRAWI_DDRAWSURFACE_INT in{};
    Buffer(const std::uint8_t* data, std::size_t bytes)
        : memory(new (std::align_val_t(32)) std::uint8_t[bytes ? bytes : 1]) {
        if (bytes) std::memcpy(memory.get(), data, bytes);
        gbl.fpVidMem = flat(memory.get());
        gbl.dwLinearSize = static_cast<DWORD>(bytes);
        lcl.lpGbl = &gbl;
        in.lpLcl = &lcl;
    }
    ~Buffer() { ::operator delete[](memory.release(), std::align_val_t(32)); }
};

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }

const char* draw_primitives(DWORD context, const std::uint8_t* data, std::size_t size) {
    const std::size_t capacity = size + 8;
    std::unique_ptr<std::uint8_t[]> raw(new (std::align_val_t(32)) std::uint8_t[capacity]);
    std::uint8_t* s = raw.get();
    std::memcpy(s, data, size);
    std::memset(s + size, 0, 8);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(s);
    std::size_t at = 0;
    for (;;) {
        if (at + 8 > size) break;  // the terminator written above (or a cut below) ends it
        const std::size_t states_end = at + 8 + 8u * u16(s + at);
        const std::size_t vertices = u16(s + at + 6);
        if (states_end > size) {
            std::memset(s + at, 0, 8);
            break;
        }
        if (vertices == 0) break;
        const std::size_t start = ((base + states_end + 31) & ~std::uintptr_t(31)) - base;
        if (start + 32 * vertices > size) {
            std::memset(s + at, 0, 8);
            break;
        }
        at = start + 32 * vertices;
    }
    if (at + 8 > size && at <= size) std::memset(s + at, 0, 8);
    D3DHAL_DRAWPRIMITIVESDATA d{context, 0, s, 0, 1};
    const DWORD handled = DrawPrimitives(&d);
    ::operator delete[](raw.release(), std::align_val_t(32));
    if (handled != DDHAL_DRIVER_HANDLED || d.ddrval != D3D_OK) return "DrawPrimitives answered an undocumented result";
    return nullptr;
}

const char* render_primitive(DWORD context, const std::uint8_t* data, std::size_t size) {
    if (size < 12) return nullptr;
    const D3DINSTRUCTION ins{data[0], data[1], u16(data + 2)};
    const std::uint32_t offset = u32(data + 4);
    const std::uint16_t tl_offset = u16(data + 8);
    const std::size_t exe_bytes = std::min<std::size_t>(u16(data + 10), size - 12);
    Buffer exe(data + 12, exe_bytes);
    Buffer tl(data + 12 + exe_bytes, size - 12 - exe_bytes);
    D3DHAL_RENDERPRIMITIVEDATA d{context, offset, 0, &exe.in, tl_offset, &tl.in, ins, 1};
    if (RenderPrimitive(&d) != DDHAL_DRIVER_HANDLED || (d.ddrval != D3D_OK && d.ddrval != DDERR_INVALIDPARAMS))
        return "RenderPrimitive answered an undocumented result";
    return nullptr;
}

const char* run(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return nullptr;
    Rig& r = rig();
    D3DHAL_CONTEXTCREATEDATA create{r.dd, ddraw::interface_of(r.target), nullptr, 0x1000, 0, 0};
    ContextCreate(&create);
    if (create.ddrval != D3D_OK) return "no context";
    D3DContext* c = reinterpret_cast<D3DContext*>(static_cast<std::uintptr_t>(create.dwhContext));
    SetOneRenderState(c, D3DRENDERSTATE_FILLMODE, 1u + data[1] % 3);
    SetOneRenderState(c, D3DRENDERSTATE_CULLMODE, 1u + (data[1] >> 2) % 3);
    chip::clear_commands();
    std::uint8_t* lock = display16::lock_byte();
    const std::uint8_t before = *lock;
    const char* broken = (data[0] & 1) ? render_primitive(create.dwhContext, data + 2, size - 2)
                                       : draw_primitives(create.dwhContext, data + 2, size - 2);
    if (!broken && *lock != before) broken = "the lock byte was changed";
    CmdBufKick(r.sd);
    for (const chip::Command& k : chip::commands())
        if (!broken && k.kind == chip::CmdKind::Unknown) broken = "a command the chip cannot decode";
    chip::clear_commands();
    D3DHAL_CONTEXTDESTROYDATA destroy{create.dwhContext, 0};
    ContextDestroy(&destroy);
    return broken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* broken = run(data, size)) {
        std::fprintf(stderr, "legacy draw: %s\n", broken);
        std::abort();
    }
    return 0;
}
