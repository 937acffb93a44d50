// A driver with a DirectDraw object, a 640x480 16-bit render target and a 16-bit depth buffer at
// known places in video memory, for the Direct3D callbacks.
#pragma once

#include <cstring>
#include <vector>

#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/hal_texture.h"
#include "driver/d3d/load_state.h"
#include "driver/d3d/render_state.h"
#include "driver/d3d/scene.h"
#include "driver/d3d/validation.h"
#include "platform/chip/mmio.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace px3 {
inline constexpr DDPIXELFORMAT Z16 = px::Z(16);
inline constexpr DDPIXELFORMAT Rgb32 = px::Rgb(32, 0xFF0000, 0xFF00, 0xFF);
inline constexpr DDPIXELFORMAT Argb8888 = px::Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
}  // namespace px3

inline DWORD FloatBits(float f) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    return v;
}

class D3DFixture : public DdrawFixture {
protected:
    static constexpr FLATPTR kTargetAt = 0x600000;  // from the start of video memory
    static constexpr FLATPTR kDepthAt = 0x700000;
    DDRAWI_DDRAWSURFACE_LCL* target = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* depth = nullptr;

    void SetUp() override {
        DdrawFixture::SetUp();
        ResetD3DLoadState();
    }
    // The driver started, a render target and a depth buffer placed.
    void Begin3D() {
        Begin();
        target = Surface(DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 640, 480, kTargetAt);
        depth = Surface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480, kDepthAt, &px3::Z16);
    }
    DDRAWI_DDRAWSURFACE_LCL* Surface(DWORD caps, DWORD w, DWORD h, FLATPTR at, const DDPIXELFORMAT* pf = nullptr) {
        DDRAWI_DDRAWSURFACE_LCL* s = Make(caps, w, h, pf);
        s->lpGbl->fpVidMem = vram + at;
        return s;
    }
    static DDRAWI_DDRAWSURFACE_INT* Int(DDRAWI_DDRAWSURFACE_LCL* s) { return s ? ddraw::interface_of(s) : nullptr; }
    static D3DContext* Ctx(DWORD handle) { return reinterpret_cast<D3DContext*>(static_cast<std::uintptr_t>(handle)); }
    static DWORD Handle(const void* p) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p)); }

    HRESULT Create(DWORD* handle, DDRAWI_DDRAWSURFACE_LCL* t, DDRAWI_DDRAWSURFACE_LCL* z, DWORD pid = 0x1000) {
        D3DHAL_CONTEXTCREATEDATA data{dd, Int(t), Int(z), pid, 0, D3D_OK};
        EXPECT_EQ(ContextCreate(&data), DDHAL_DRIVER_HANDLED);
        *handle = data.dwhContext;
        return data.ddrval;
    }
    D3DContext* NewContext(bool with_depth = true, DWORD pid = 0x1000) {
        DWORD h = 0;
        EXPECT_EQ(Create(&h, target, with_depth ? depth : nullptr, pid), D3D_OK);
        return Ctx(h);
    }
    HRESULT DestroyContext(DWORD handle) {
        D3DHAL_CONTEXTDESTROYDATA data{handle, D3D_OK};
        EXPECT_EQ(ContextDestroy(&data), DDHAL_DRIVER_HANDLED);
        return data.ddrval;
    }
    // The oversampled buffer made for the context's target with `factor`, and in use.
    void UseOversampledBuffer(D3DContext* c, std::uint32_t factor) {
        SetOptions(opt::OS);
        sdd::OversampleFactor.put(sd, factor);
        ASSERT_EQ(AllocOversampledBuffer(c), 1u);
        sdd::AntiAliasActive.put(sd, 1);
    }
    static void ClearMarks(D3DContext* c) {
        c->DirtyBits = 0;
        c->StageDirtyMask[0] = c->StageDirtyMask[1] = 0;
        c->RegisterDirtyBits = 0;
    }
    // Validates and hands the buffer to the chip: what the chip decoded from it.
    std::vector<chip::Command> Validate(D3DContext* c) {
        chip::clear_commands();
        ValidateHwState(c);
        CmdBufKick(sd);
        return BufferCommands();
    }
    // A texture surface made by the driver's CreateSurface.
    DDRAWI_DDRAWSURFACE_LCL* NewTextureSurface(DWORD w, DWORD h, const DDPIXELFORMAT* pf, DWORD caps = 0) {
        Answer a{};
        DDRAWI_DDRAWSURFACE_LCL* s = CreateOne(DDSCAPS_TEXTURE | caps, w, h, pf, &a);
        EXPECT_EQ(a.result, DD_OK);
        return s;
    }
    // A texture object for a surface.
    HalTexture* TextureFor(D3DContext* c, DDRAWI_DDRAWSURFACE_LCL* s) {
        D3DHAL_TEXTURECREATEDATA data{Handle(c), Int(s), D3D_OK, 0};
        EXPECT_EQ(TextureCreate(&data), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(data.ddrval, D3D_OK);
        return reinterpret_cast<HalTexture*>(static_cast<std::uintptr_t>(data.dwHandle));
    }
    HalTexture* NewTexture(D3DContext* c, DWORD w, DWORD h, const DDPIXELFORMAT* pf, DWORD caps = 0) {
        return TextureFor(c, NewTextureSurface(w, h, pf, caps));
    }
    // Binds a texture to a stage as the runtime does: the legacy handle state for stage 0, a
    // texture-stage state for stage 1.
    static void Bind(D3DContext* c, int stage, HalTexture* t) {
        if (stage == 0) {
            SetOneRenderState(c, rs::TextureHandle, Handle(t));
            return;
        }
        if (c->StageStates[1][tss::Texture] == 0 && t) c->StageDirtyMask[1] |= 0x7E;
        c->StageStates[1][tss::Texture] = Handle(t);
        c->StageDirtyMask[1] |= 1;
    }
    // The register values of the set-register packets among `cmds` (later packets win).
    static std::uint32_t SentRegister(const std::vector<chip::Command>& cmds, std::uint32_t reg) {
        std::uint32_t v = 0xDEADBEEF;
        for (const chip::Command& c : cmds)
            if (c.kind == chip::CmdKind::SetRegisters && reg >= c.reg && reg < c.reg + c.args.size()) v = c.args[reg - c.reg];
        return v;
    }
};
