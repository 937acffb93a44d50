// Motion-compensated surfaces on the stand-in driver: bigger heaps, a device that answers for
// Vexdrel's DMA buffer, and the client's view of the interface record.
#pragma once

#include <cstring>
#include <vector>

#include "driver/core/driver_options.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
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
}  // namespace mcfake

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
    Answer CreateMc(DWORD w, DWORD h) {
        Answer a;
        surface = CreateOne(DDSCAPS_OVERLAY, w, h, &mczq, &a);
        return a;
    }
    std::uint8_t* Record() { return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(sdd::McInterfaceRecord.get(sd))); }
    std::uint32_t Field(std::size_t offset) { return rec::get<std::uint32_t>(Record(), offset); }
    std::uint32_t* List(std::size_t offset) { return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(Field(offset))); }
};
