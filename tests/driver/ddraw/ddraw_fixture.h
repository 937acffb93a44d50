// The driver bound to a stand-in display driver, with video-memory heaps and the runtime's
// DirectDraw object: surfaces are built here and handed to the surface callbacks.
#pragma once

#include <cstring>
#include <vector>

#include "driver/core/driver_options.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/flip_status.h"
#include "driver/ddraw/load_state.h"
#include "driver/ddraw/surface.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/win32/control_thread.h"
#include "tests/driver/core/driver_fixture.h"

namespace px {
// Fills DDPIXELFORMAT in field order: size 32, flags, FourCC 0, bit count, then the red, green,
// blue and alpha masks. DDPF_ALPHAPIXELS is added only when an alpha mask is nonzero, so Argb1555
// carries it and Rgb555 does not.
constexpr DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0) {
    return {32, DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0u), 0, bits, r, g, b, a};
}
constexpr DDPIXELFORMAT Rgb565 = Rgb(16, 0xF800, 0x7E0, 0x1F);
constexpr DDPIXELFORMAT Rgb555 = Rgb(16, 0x7C00, 0x3E0, 0x1F);
constexpr DDPIXELFORMAT Argb1555 = Rgb(16, 0x7C00, 0x3E0, 0x1F, 0x8000);
constexpr DDPIXELFORMAT Argb4444 = Rgb(16, 0xF00, 0xF0, 0xF, 0xF000);
constexpr DDPIXELFORMAT Rgb888 = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
constexpr DDPIXELFORMAT Rgb24 = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
// Palettised 8-bit also sets DDPF_RGB, with every mask zero.
constexpr DDPIXELFORMAT Pal8 = {32, DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, 8, 0, 0, 0, 0};
// The bit count defaults to 0; the can-create tests expect the driver to fill it in for some
// FourCCs.
constexpr DDPIXELFORMAT FourCC(DWORD code, DWORD bits = 0) { return {32, DDPF_FOURCC, code, bits, 0, 0, 0, 0}; }
constexpr DDPIXELFORMAT Z(DWORD bits) { return {32, DDPF_ZBUFFER, 0, bits, 0, 0, 0, 0}; }
constexpr DDPIXELFORMAT Stencil(DWORD bits) { return {32, DDPF_ZBUFFER | DDPF_STENCILBUFFER, 0, bits, 0, 0, 0, 0}; }
}  // namespace px

class DdrawFixture : public DriverFixture {
protected:
    DDRAWI_DIRECTDRAW_GBL* dd = nullptr;
    FLATPTR vram = 0;
    FLATPTR agp = 0;
    // Offsets are from the start of video memory. Heap 0 runs from 0x100000 to 0x400000, exactly
    // where heap 1 begins, so the two heaps never overlap.
    static constexpr FLATPTR kHeap0 = 0x100000, kHeap0Size = 0x300000;
    static constexpr FLATPTR kHeap1 = 0x400000, kHeap1Size = 0x200000;
    static constexpr DWORD kAgpSize = 0x400000;
    // Begin stores this value in the AgpHeapDevice field; the arena's linear address comes from
    // agp_arena instead.
    static constexpr DWORD kAgpDevice = 0x40000000;

    void SetUp() override {
        DriverFixture::SetUp();
        // Load state and the flip tag queue persist across tests, so they are reset here to stop
        // one test's values reaching the next.
        ResetDdrawLoadState();
        std::memset(FlipTagQueue, 0, sizeof FlipTagQueue);
    }
    void TearDown() override {
        EXPECT_TRUE(ddraw::bad_frees().empty()) << "a free gave back no block the heap handed out";
        DriverFixture::TearDown();
    }
    // Starts the driver with one local heap (two with `second_heap`) and the AGP heap after them.
    void Begin(bool second_heap = false) {
        // In a void helper, ASSERT returns only from Begin; a test that must stop after a failed
        // start has to check for fatal failures itself.
        ASSERT_NE(Start(), 0u);
        vram = chip::video_memory();
        dd = ddraw::direct_draw(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(sd)));
        // Heaps are numbered in order: local heaps first (0, or 0 and 1), then the AGP heap at
        // index locals, marked by the last argument. With second_heap set, the AGP heap is heap 2.
        ddraw::heap_setup(0, vram + kHeap0, kHeap0Size);
        const int locals = second_heap ? 2 : 1;
        if (second_heap) ddraw::heap_setup(1, vram + kHeap1, kHeap1Size);
        agp = ddraw::agp_arena(kAgpSize);
        ddraw::heap_setup(locals, agp, kAgpSize, true);
        // The records get the same layout the heaps were set up with, so the driver's view matches
        // the heaps.
        sdd::LocalHeapCount.put(sd, static_cast<std::uint32_t>(locals));
        sdd::AgpHeapLinear.put(sd, agp);
        sdd::AgpHeapDevice.put(sd, kAgpDevice);
        // 1 allows the wait for the start of vertical blank; the vertical-blank test sets it to 0
        // to show that the wait is skipped.
        cbs::VblankStartWait.put(cb(), 1);
        // Drops the commands issued during start-up, so command checks see only what the test
        // itself causes.
        chip::clear_commands();
    }
    DDRAWI_DDRAWSURFACE_LCL* Make(DWORD caps, DWORD w, DWORD h, const DDPIXELFORMAT* pf = nullptr) {
        ddraw::SurfaceSpec spec;
        spec.caps = caps;
        spec.width = w;
        spec.height = h;
        spec.format = pf;
        // The spec carries dd, so Make is only usable after Begin.
        spec.dd = dd;
        return ddraw::new_surface(spec);
    }
    // A surface already placed at `offset` in video memory, with its pitch.
    DDRAWI_DDRAWSURFACE_LCL* Placed(DWORD caps, DWORD w, DWORD h, std::uint32_t offset, LONG pitch,
                                    const DDPIXELFORMAT* pf = nullptr) {
        DDRAWI_DDRAWSURFACE_LCL* s = Make(caps, w, h, pf);
        // Address and pitch are written directly, without CreateSurface, so flip and status tests
        // can place surfaces at known offsets.
        s->lpGbl->fpVidMem = vram + offset;
        s->lpGbl->lPitch = pitch;
        return s;
    }
    // The request the runtime passes with a surface list.
    DDSURFACEDESC Request(DWORD caps, DWORD w, DWORD h, const DDPIXELFORMAT* pf = nullptr) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        // DDSD_PIXELFORMAT is set only with a format; without one, the format in the desc stays
        // zeroed.
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (pf ? DDSD_PIXELFORMAT : 0);
        d.dwWidth = w;
        d.dwHeight = h;
        d.ddsCaps.dwCaps = caps;
        if (pf) d.ddpfPixelFormat = *pf;
        return d;
    }
    struct Answer {
        DWORD handled;
        HRESULT result;
    };
    Answer Create(DDSURFACEDESC* desc, std::vector<DDRAWI_DDRAWSURFACE_LCL*> list) {
        // ddRVal starts as DD_OK, so a call that is handled without writing a result reads as
        // success. The list is a by-value parameter, so its storage outlives the call.
        DDHAL_CREATESURFACEDATA data{dd, desc, list.data(), static_cast<DWORD>(list.size()), DD_OK, nullptr};
        const DWORD handled = CreateSurface(&data);
        return {handled, data.ddRVal};
    }
    // One surface made and created from the same caps, size and format.
    DDRAWI_DDRAWSURFACE_LCL* CreateOne(DWORD caps, DWORD w, DWORD h, const DDPIXELFORMAT* pf, Answer* answer,
                                       DDSURFACEDESC* desc_out = nullptr) {
        DDRAWI_DDRAWSURFACE_LCL* s = Make(caps, w, h, pf);
        DDSURFACEDESC desc = Request(caps, w, h, pf);
        *answer = Create(&desc, {s});
        // Copied after Create, so the caller sees any change the driver made to the request.
        if (desc_out) *desc_out = desc;
        return s;
    }
    Answer Destroy(DDRAWI_DDRAWSURFACE_LCL* s) {
        DDHAL_DESTROYSURFACEDATA data{dd, s, DD_OK, nullptr};
        const DWORD handled = DestroySurface(&data);
        return {handled, data.ddRVal};
    }
    static SurfaceNode* NodeOf(DDRAWI_DDRAWSURFACE_LCL* s) {
        // Reads the node pointer stored in dwReserved1 of the surface's global data; the result is
        // a usable pointer only after one has been stored there.
        return reinterpret_cast<SurfaceNode*>(static_cast<std::uintptr_t>(s->lpGbl->dwReserved1));
    }
    static std::uint32_t Flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
    void SetOptions(std::uint32_t on, std::uint32_t off = 0) {
        // on is applied before off, so a bit given in both ends up cleared.
        sdd::DriverOptions.put(sd, (sdd::DriverOptions.get(sd) | on) & ~off);
    }
    // The words of every command decoded from fetched chunks, in order (padding left out).
    std::vector<chip::Command> BufferCommands() {
        std::vector<chip::Command> out;
        // Keeps only commands fetched from the buffer and drops padding and chunk marks, leaving
        // the real commands in fetch order.
        for (const chip::Command& c : chip::commands())
            if (c.from_buffer && c.kind != chip::CmdKind::Padding && c.kind != chip::CmdKind::ChunkMark)
                out.push_back(c);
        return out;
    }
    std::vector<std::uint32_t> PortValues() {
        std::vector<std::uint32_t> out;
        for (const chip::PortWord& w : chip::port_words()) out.push_back(w.value);
        return out;
    }
};
