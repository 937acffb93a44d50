// SceneCapture: the start and end of a frame's drawing. The end hands the command buffer to the
// chip and, with anti-aliasing, resolves the oversampled buffer into the target; the start owes
// the chip a pending flip sync, flips the depth sense under the frame-pacing mode, and makes or
// gives back the oversampled buffer.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/scene.h"

std::uint32_t DepthSenseToggle = 0;

namespace {

constexpr std::uint32_t kPacingOn = 0x1, kDepthClearedThisScene = 0x2, kFirstDepthClearDone = 0x4;
constexpr std::uint32_t kWaitFor3D = 0xC0010000u;  // CmdWait for the 3D unit
constexpr std::uint32_t kWaitForAll = 0xC0FF0000u;

// Register 0x32 with the depth comparison sense of this scene, into the command buffer. The chip
// then holds this context's register: when another context is current, its next draw must send
// its own again, for nothing else tells it the chip's copy changed.
void flip_depth_sense(D3DContext* c, SharedDriverData* sd) {
    const auto me = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c));
    if (sdd::CurrentContext.get(sd) != me)
        if (D3DContext* current = FindContext(sdd::CurrentContext.get(sd))) Mark(current, reg3d::DepthControl);
    std::uint32_t& r = Reg(c, reg3d::DepthControl);
    r = ((r | (1u << 24)) & ~(1u << 25)) | (DepthSenseToggle << 25);
    if (CmdBufReserve(sd, 4)) {
        CmdBufWrite(sd, kWaitFor3D);
        CmdBufWrite(sd, CmdSetRegisters(reg3d::DepthControl, 1));
        CmdBufWrite(sd, r);
    }
    DepthSenseToggle ^= 1u;
}

void write_register_to_port(std::uint32_t reg, std::uint32_t value) {
    WriteCommandPort(CmdSetRegisters(reg, 1));
    WriteCommandPort(value);
}

// The chip's resolve filter writes the oversampled buffer down into the target.
void resolve(D3DContext* c, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* t = c->render_target ? c->render_target->lpGbl : nullptr;
    if (!t) return;
    const std::uint32_t base = sdd::VideoMemoryBase.get(sd);
    const std::uint32_t factor = sdd::OversampleFactor.get(sd);
    const std::uint32_t width = t->wWidth, height = t->wHeight;
    const std::uint32_t lines = height * factor - 1 < 0x7FF ? height * factor - 1 : 0x7FF;
    if (CmdBufReserve(sd, 1)) CmdBufWrite(sd, kWaitFor3D);
    CmdBufReserve(sd, 11);
    write_register_to_port(0x51, (sdd::AntiAliasBuffer.get(sd) - base) & ~0x1Fu);
    write_register_to_port(0x52, (t->fpVidMem - base) & ~0x1Fu);
    write_register_to_port(0x53, (width / 4 - 1) | (lines << 16));
    write_register_to_port(0x54, ((width / 64) * 256 - 135) | 0x10000);
    write_register_to_port(0x50, ((width / 64) * 2048 - 1080) | (factor << 24) | 0x9400003);
    WriteCommandPort(kWaitForAll);
}

}  // namespace

void SceneAntialiasStep(D3DHAL_SCENECAPTUREDATA* data) {
    D3DContext* c = FindContext(data->dwhContext);
    if (!c) return;
    SharedDriverData* sd = OwnerOf(c);
    const bool in_use = sdd::AntiAliasActive.get(sd) != 0;
    if (data->dwFlag == D3DHAL_SCENE_CAPTURE_START) {
        const bool antialias = (c->RenderFlags & rflag::AntiAlias) != 0;
        // A buffer that does not serve this context is left to a context still drawing into its
        // surface, mid-frame perhaps; this one then draws without anti-aliasing. Drawn into by no
        // context, it is given back, and this context may make one for its own target.
        if (in_use && !OversampledBufferServes(c) && !OversampledSurfaceDrawnByOthers(c))
            ReleaseOversampledBuffer(sd, c);
        if (antialias && sdd::AntiAliasActive.get(sd) == 0) {
            if (ZBufferCount < 2) {
                const std::uint32_t made = AllocOversampledBuffer(c);
                sdd::AntiAliasActive.put(sd, made);
                if (made) c->DirtyBits |= dirty::Target | dirty::DepthBuffer;
            } else {
                ReleaseOversampledBuffer(sd, c);
            }
        } else if (!antialias && OversampledBufferServes(c)) {
            ReleaseOversampledBuffer(sd, c);
        }
        if (sdd::AntiAliasActive.get(sd) != 0)
            sdd::AppCompatFlags.put(sd, (sdd::AppCompatFlags.get(sd) & ~0x34u) | 0x08u);
    } else if (data->dwFlag == D3DHAL_SCENE_CAPTURE_END && in_use && OversampledBufferServes(c)) {
        // A target that outgrew the buffer was drawn without it: nothing to resolve.
        resolve(c, sd);
    }
}

DWORD WINAPI SceneCapture(D3DHAL_SCENECAPTUREDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    SharedDriverData* sd = OwnerOf(c);
    std::uint32_t& pacing = c->head.pacing_flags;
    if (data->dwFlag == D3DHAL_SCENE_CAPTURE_END) {
        CmdBufKick(sd);
        pacing &= ~kDepthClearedThisScene;
        ++D3DFrameCounter;
        sdd::AppCompatFlags.clear_bits(sd, appcompat::FlippedSinceSceneEnd);
    } else if (data->dwFlag == D3DHAL_SCENE_CAPTURE_START) {
        if (!(sdd::AppCompatFlags.get(sd) & appcompat::FlippedSinceSceneEnd) &&
            (sdd::HardwareFlags.get(sd) & hwflag::FlipSyncOwed)) {
            sdd::HardwareFlags.clear_bits(sd, hwflag::FlipSyncOwed);
            WriteCommandPort(CmdFlipSync);
        }
        const std::uint32_t all = kPacingOn | kDepthClearedThisScene | kFirstDepthClearDone;
        if ((pacing & all) == all && (c->RenderFlags & (rflag::ZBuffer | rflag::WBuffer))) flip_depth_sense(c, sd);
    }
    // Every call, whatever its flag, marks a scene drawn since the last flip.
    if (!(sdd::AppCompatFlags.get(sd) & appcompat::NoSceneMark))
        sdd::AppCompatFlags.set_bits(sd, appcompat::SceneSinceFlip);
    SceneAntialiasStep(data);
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}
