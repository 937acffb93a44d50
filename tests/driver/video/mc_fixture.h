// Motion-compensated surfaces on the stand-in driver: bigger heaps, a device that answers for
// Vexdrel's DMA buffer, and the client's view of the interface record.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/core/driver_options.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "driver/video/video_callbacks.h"
#include "platform/vmm/control.h"
#include "platform/win32/control_thread.h"
#include "tests/driver/video/video_fixture.h"

namespace mcfake {
// Vexdrel's DMA buffer as the fake device hands it out.
inline std::vector<std::uint8_t>& dma() {
    static std::vector<std::uint8_t> b(kMcDmaBufferBytes);
    return b;
}
constexpr std::uint32_t kDmaPhysical = 0x00800000;
inline int& ioctl_calls() {
    static int n = 0;
    return n;
}
inline void control(VxdRegs& r) {
    clear_carry(r);
    if (r.EAX != W32_DeviceIoControl) return;
    auto* p = pointer_of<DIOCParams>(r.ESI);
    r.EAX = 0;
    if (p->dwIoControlCode != 13) return;
    ++ioctl_calls();
    std::uint32_t info[2] = {kDmaPhysical, linear_of(dma().data())};
    std::memcpy(pointer_of<void>(p->lpvOutBuffer), info, 8);
    if (p->lpcbBytesReturned) *pointer_of<std::uint32_t>(p->lpcbBytesReturned) = 8;
}
inline VxD_Desc_Block& ddb() {
    static VxD_Desc_Block d = [] {
        VxD_Desc_Block b{};
        b.DDB_SDK_Version = DDK_VERSION;
        std::memcpy(b.DDB_Name, "Vexdrel ", 8);
        b.DDB_Control_Proc = control;
        b.DDB_Size = sizeof b;
        return b;
    }();
    return d;
}
// A float as the command port carries it.
inline std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
}  // namespace mcfake

// A macroblock record as the client passes it: type word, position, four motion vectors (a
// horizontal and a vertical component each), the coefficient blocks' address.
struct Macroblock {
    std::uint32_t t;
    std::int32_t x, y;
    std::uint16_t mv[8];
    std::uint32_t blocks;
};
static_assert(sizeof(Macroblock) == 32);

class McFixture : public VideoFixture {
protected:
    static constexpr FLATPTR kBigHeap = 0x7000000 / 16;  // 7 MB from 0x100000
    const DDPIXELFORMAT mczq = px::FourCC(fourcc::MCZq, 16);
    DDRAWI_DDRAWSURFACE_LCL* surface = nullptr;

    void SetUp() override {
        VideoFixture::SetUp();
        mcfake::ioctl_calls() = 0;
        vmm::add_device_file("Vexdrel.VXD", &mcfake::ddb());
    }
    void TearDown() override {
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        win32::threads_join_all();
        VideoFixture::TearDown();
    }
    void BeginMc(std::uint32_t options = 0) {
        Begin();
        ddraw::heap_setup(0, vram + kHeap0, 0x700000);
        SetOptions(options);
    }
    // HardwareFlags bit 9: no DMA buffer; the lists and the subpicture in an 8 MB AGP heap.
    void UseAgpHeap() {
        sdd::HardwareFlags.put(sd, sdd::HardwareFlags.get(sd) | hwflag::NonLocalVideoMemory);
        agp = ddraw::agp_arena(0x800000);
        ddraw::heap_setup(1, agp, 0x800000, true);
        sdd::AgpHeapLinear.put(sd, agp);
    }
    // An address in the AGP heap as the engine sees it.
    std::uint32_t AgpDevice(std::uint32_t address) const { return kAgpDevice + (address - agp); }
    std::uint32_t Offset(std::uint32_t address) { return address - sdd::VideoMemoryBase.get(sd); }
    // The port words from the first `word` on (empty when it was not sent).
    std::vector<std::uint32_t> From(std::uint32_t word) {
        const std::vector<std::uint32_t> all = PortValues();
        auto at = std::find(all.begin(), all.end(), word);
        return std::vector<std::uint32_t>(at, all.end());
    }
    static std::uint32_t F(float f) { return mcfake::FloatBits(f); }
    // The overlay values UpdateOverlay leaves for pictures shown as YUV: stream control 0x01000040,
    // scale factors 0x8000, second vertical constant 0, accumulator 0x81E0, window at (1, 1) of
    // 64 x 15, strides 128 and 64; display start offset 0x40.
    void LeaveYuvOverlayValues() {
        McState& s = McOverlayState;
        s.flags |= mcstate::ShownAsYuv;
        s.stream_control = 0x01000040;
        s.horizontal_scale = 0x8000;
        s.vertical_scale = 0x8000;
        s.vertical_second = 0;
        s.accumulator = 0x8000 | 480;
        s.window_start = 0x00010001;
        s.window_size = 0x003F000F;
        s.stride = 128;
        s.chroma_stride = 64;
        sdd::DisplayStartOffset.put(sd, 0x40);
    }
    // The set's surface taken as the shown overlay, as a show leaves it (nothing programmed): its
    // pictures reach the overlay from now on.
    void MarkShown() { sdd::CurrentOverlay.put(sd, Flat(surface)); }
    // UpdateOverlay of an overlay surface over a 640 x 480 primary; answers ddRVal.
    HRESULT UpdateOverlayOf(DDRAWI_DDRAWSURFACE_LCL* s, RECTL src, RECTL dest, DWORD flags) {
        if (!primary) primary = Placed(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE, 640, 480, 0, 1280);
        DDHAL_UPDATEOVERLAYDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = primary;
        d.lpDDSrcSurface = s;
        d.rSrc = src;
        d.rDest = dest;
        d.dwFlags = flags;
        EXPECT_EQ(UpdateOverlay(&d), DDHAL_DRIVER_HANDLED);
        return d.ddRVal;
    }
    HRESULT UpdateMc(RECTL src, RECTL dest, DWORD flags) { return UpdateOverlayOf(surface, src, dest, flags); }
    HRESULT HideMc() { return UpdateMc({0, 0, 1, 1}, {0, 0, 1, 1}, DDOVER_HIDE); }
    // A 64 x 64 YUY2 live-video overlay (showing it takes the overlay over).
    DDRAWI_DDRAWSURFACE_LCL* LiveVideoSurface() {
        static const DDPIXELFORMAT yuy2 = px::FourCC(fourcc::YUY2, 16);
        return Placed(DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LIVEVIDEO, 64, 64, 0x200000, 128, &yuy2);
    }
    DDRAWI_DDRAWSURFACE_LCL* primary = nullptr;
    Answer CreateMc(DWORD w, DWORD h) {
        Answer a;
        surface = CreateOne(DDSCAPS_OVERLAY, w, h, &mczq, &a);
        return a;
    }
    std::uint8_t* Record() { return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(sdd::McInterfaceRecord.get(sd))); }
    std::uint32_t Field(std::size_t offset) { return rec::get<std::uint32_t>(Record(), offset); }
    std::uint32_t* List(std::size_t offset) { return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(Field(offset))); }
    // The coefficient data the engine reads for one list pair, from the pair's port words: the
    // buffer that 0x96010051 names (its low two bits the memory: 1 Vexdrel's DMA buffer by physical
    // address, 3 the AGP heap by device address, 0 local video memory by offset), 0x96010050 + 8
    // bytes of it. Empty when the pair sent none or names memory outside those.
    std::vector<std::uint8_t> EngineCoefficients(const std::vector<std::uint32_t>& words) {
        auto at = std::find(words.begin(), words.end(), 0x96010051u);
        if (at == words.end() || at + 4 > words.end() || at[2] != 0x96010050u) return {};
        const std::uint32_t address = at[1] & ~3u, memory = at[1] & 3u, bytes = at[3] + 8;
        const std::uint8_t* from = nullptr;
        std::uint32_t offset = 0, size = 0;
        if (memory == 1) {
            from = mcfake::dma().data(), offset = address - mcfake::kDmaPhysical, size = kMcDmaBufferBytes;
        } else if (memory == 3) {
            from = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(agp));
            offset = address - kAgpDevice, size = 0x800000;
        } else if (memory == 0) {
            from = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(sdd::VideoMemoryBase.get(sd)));
            offset = address, size = chip::video_memory_size();
        }
        if (!from || offset > size || bytes > size - offset) return {};
        return std::vector<std::uint8_t>(from + offset, from + offset + bytes);
    }
};
