// Flip: primary flips through the command buffer, overlay flips straight to the port, and the
// vertical-blank throttle that keeps at most a set number of tagged flips outstanding.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/flip_status.h"
#include "driver/ddraw/retrace.h"
#include "driver/ddraw/surface.h"

namespace {

// When this bit is set in CmdBufState's access flags, flip returns DDERR_WASSTILLDRAWING without
// writing anything.
constexpr std::uint8_t kEngineUnavailable = 0x02;   // CmdBufState +0x2C
constexpr std::uint8_t kPanelAdjust = 0x02;         // the panel record's byte +8
constexpr std::uint32_t kAppCompat2SelectOnNoVsync = 0x10;
// Space reserved in the command buffer for one flip. The most a flip writes there is 11 words: 2
// wait words, 2 for the shown size, at most 5 for the display start and flip sync, and 2 event
// tags.
constexpr std::uint32_t kFlipWords = 12;

// Display-start registers and the values they take.
constexpr std::uint16_t kDisplayStart = 0xB0, kSecondDisplayStart = 0xB1, kOverlayAddress = 0xB4;
constexpr std::uint16_t kFieldSelect = 0xB9, kShownSize = 0xC7;
constexpr std::uint16_t kCaptureControl = 0x50, kCaptureAddress = 0x51, kCaptureOffset = 0x52;
constexpr std::uint32_t kEvenField = 0x20002000, kOddField = 0xE000E000;
constexpr std::uint32_t kPhaseTarget = 0x4000000, kPhaseCurrent = 0x6000000;

// Cycles 0xD0000000, 0x60000000, 0xB0000000 and back to the start; any other value restarts at
// 0xD0000000. primary_flip ORs the result into the display start when it rotates buffers.
std::uint32_t next_select(std::uint32_t select) {
    switch (select) {
        case 0xD0000000: return 0x60000000;
        case 0x60000000: return 0xB0000000;
        default: return 0xD0000000;
    }
}

// The 32-bit addresses held in the shared data are used directly as pointers; read_word gives 0
// for address 0, and write_word ignores it.
std::uint32_t* word_at(std::uint32_t address) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address));
}
std::uint32_t read_word(std::uint32_t address) { return address ? *word_at(address) : 0; }
void write_word(std::uint32_t address, std::uint32_t value) {
    if (address) *word_at(address) = value;
}

bool panel_adjusts(SharedDriverData* sd) {
    const std::uint32_t panel = sdd::PanelRecord.get(sd);
    return panel && (*reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(panel + 8)) & kPanelAdjust);
}

// Clamped to the range 1 to kFlipTagQueueSize, so a depth of 0 gives 1 and index n - 1 stays
// inside the queue.
std::uint32_t queue_depth(SharedDriverData* sd) {
    const std::uint32_t n = sdd::FlipQueueDepth.get(sd);
    return n < 1 ? 1 : n > kFlipTagQueueSize ? kFlipTagQueueSize : n;
}

// Keeps at most N tagged flips outstanding: the oldest tag must have been reached.
void throttle(SharedDriverData* sd, std::uint32_t n) {
    // Waits for the retrace when the engine has already reached the newest queued tag and no scene
    // has been drawn since the last flip.
    if (FlipTagQueue[n - 1] == EngineEventTag(sd) && !(sdd::AppCompatFlags.get(sd) & appcompat::SceneSinceFlip))
        WaitRetraceStart(sd);
    // Example with n 3: the queue 10, 11, 12 with next tag 13 becomes 11, 12, 13, the next tag
    // becomes 14, and the loop below spins until the engine tag is at least 11 or reads 0.
    for (std::uint32_t i = 0; i + 1 < n; ++i) FlipTagQueue[i] = FlipTagQueue[i + 1];
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    FlipTagQueue[n - 1] = tag;
    // After a wrap, such as 65535 followed by 0, the older entries become 0, so the spin below
    // ends at once.
    if (n >= 2 && FlipTagQueue[n - 1] < FlipTagQueue[n - 2])  // the tag wrapped: forget the older ones
        for (std::uint32_t i = 0; i + 1 < n; ++i) FlipTagQueue[i] = 0;
    sdd::NextEventTag.put(sd, static_cast<std::uint16_t>(tag + 1));
    for (;;) {
        const std::uint16_t engine = EngineEventTag(sd);
        if (engine >= FlipTagQueue[0] || engine == 0) break;
    }
}

void port_register(std::uint16_t reg, std::uint32_t value) {
    WriteCommandPort(CmdSetRegisters(reg, 1));
    WriteCommandPort(value);
}

void buffer_register(SharedDriverData* sd, std::uint16_t reg, std::uint32_t value) {
    CmdBufWrite(sd, CmdSetRegisters(reg, 1));
    CmdBufWrite(sd, value);
}

// An overlay flip: the overlay's buffer address (and a capture surface's registers) to the port.
void overlay_flip(DDHAL_FLIPDATA* d, SharedDriverData* sd, std::uint32_t target, std::uint32_t newest_tag) {
    // With an adjusting panel, the unadjusted offset is stored for the panel first, and the
    // panel's added value is then applied on top.
    if (panel_adjusts(sd)) {
        write_word(sdd::OverlayOffsetCopy.get(sd), target);
        target += read_word(sdd::OverlayFlipPanelAdd.get(sd)) + sdd::DisplayStartOffset.get(sd);
    } else {
        target += sdd::DisplayStartOffset.get(sd);
    }
    if (sdd::DriverOptions.get(sd) & opt::WF) FlowControlWait(sd, 20);
    WriteCommandPort(CmdWaitLine(sdd::ModeHeight.get(sd) - 1));
    if (d->dwFlags & DDFLIP_EVEN) {
        port_register(kFieldSelect, kEvenField);
    } else if (d->dwFlags & DDFLIP_ODD) {
        target += static_cast<std::uint32_t>(d->lpSurfTarg->lpGbl->lPitch);
        port_register(kFieldSelect, kOddField);
    }
    SurfaceNode* node = SurfaceNodeOf(d->lpSurfTarg);
    if (node && (node->capture_flags & kCaptureSurface)) {
        port_register(kCaptureAddress, node->capture_address);
        // The capture offset is the target aligned down to 32 bytes.
        port_register(kCaptureOffset, target & ~0x1Fu);
        port_register(kCaptureControl, (node->capture_size << 3) | 2);
    }
    port_register(kOverlayAddress, target);
    // The target and the shown surface both record the newest queued tag and the time of this
    // flip.
    if (node) {
        const DWORD now = timeGetTime();
        node->overlay_flip_tag = newest_tag;
        node->overlay_flip_time = now;
        if (SurfaceNode* current = SurfaceNodeOf(d->lpSurfCurr)) {
            current->overlay_flip_tag = newest_tag;
            current->overlay_flip_time = now;
        }
    }
}

// A primary flip: the shown size and the display start into the command buffer.
void primary_flip(DDHAL_FLIPDATA* d, SharedDriverData* sd, std::uint32_t target, std::uint32_t current) {
    if (panel_adjusts(sd)) {
        write_word(sdd::PrimaryFlipPanelOffset.get(sd), target);
        target += read_word(sdd::PrimaryFlipPanelAdd.get(sd));
    }
    const DDRAWI_DDRAWSURFACE_GBL* g = d->lpSurfTarg->lpGbl;
    const std::uint32_t bpp = SurfacePixelFormat(d->lpSurfTarg, sd).dwRGBBitCount;
    // Above 8 bits each row is rounded up to 128 bytes: 640 x 480 at 16 bits is 1280 x 480 =
    // 614400 bytes, written as 614400 / 8 - 1 = 76799. At 8 bits rows are not rounded, so 640 x
    // 480 gives 38399.
    const std::uint32_t size = bpp > 8 ? ((bpp / 8 * g->wWidth + 0x7F) & 0xFF80) * g->wHeight : g->wWidth * g->wHeight * bpp / 8;
    buffer_register(sd, kShownSize, size / 8 - 1);

    const bool vsync = (sdd::DriverOptions.get(sd) & opt::Vsync) != 0;
    const bool no_vsync = (d->dwFlags & DDFLIP_NOVSYNC) != 0;
    const DWORD back_buffers = d->lpSurfCurr->dwBackBufferCount;
    const std::uint32_t hw = sdd::HardwareFlags.get(sd);
    // The display start rotates with a flip sync only when vsync is on, DDFLIP_NOVSYNC is not set
    // (or the compat flag allows it), there is more than one back buffer, and a scene has been
    // drawn since the last flip.
    if (vsync && (!no_vsync || (sdd::AppCompatFlags2.get(sd) & kAppCompat2SelectOnNoVsync)) && back_buffers > 1 &&
        (sdd::AppCompatFlags.get(sd) & appcompat::SceneSinceFlip)) {
        DisplayStartSelect = next_select(DisplayStartSelect);
        buffer_register(sd, kDisplayStart, target | DisplayStartSelect);
        CmdBufWrite(sd, CmdFlipSync);
    } else if ((!vsync || no_vsync) && back_buffers <= 1) {
        if (hw & hwflag::NoVsyncFlipPhase) {
            buffer_register(sd, kDisplayStart, target + kPhaseTarget);
            buffer_register(sd, kSecondDisplayStart, current);
            sdd::HardwareFlags.clear_bits(sd, hwflag::NoVsyncFlipPhase);
        } else {
            buffer_register(sd, kDisplayStart, current + kPhaseCurrent);
            sdd::HardwareFlags.set_bits(sd, hwflag::NoVsyncFlipPhase);
        }
        // A flip sync owed from earlier is written here; DestroySurface also writes it when a
        // front or back buffer goes.
        if (sdd::HardwareFlags.get(sd) & hwflag::FlipSyncOwed) {
            CmdBufWrite(sd, CmdFlipSync);
            sdd::HardwareFlags.clear_bits(sd, hwflag::FlipSyncOwed);
        }
    } else {
        // In any other case the plain target is written, with a flip sync only when vsync is on
        // and not skipped.
        buffer_register(sd, kDisplayStart, target);
        if (vsync && !no_vsync) CmdBufWrite(sd, CmdFlipSync);
    }
}

DWORD flip(DDHAL_FLIPDATA* d, SharedDriverData* sd) {
    CaptureActive = 0;
    FramePacingFlip();
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    if (cbs::AccessFlags.get(cb) & kEngineUnavailable) {
        d->ddRVal = DDERR_WASSTILLDRAWING;
        return DDHAL_DRIVER_HANDLED;
    }
    // The lock byte stays 0xFF while the flip's words go into the buffer, and it is cleared just
    // before the kick.
    std::uint8_t* lock = cbs::LockByte.get(cb);
    *lock = 0xFF;
    CmdBufReserve(sd, kFlipWords);
    const std::uint32_t options = sdd::DriverOptions.get(sd);
    const bool vsync = (options & opt::Vsync) != 0;
    if (options & opt::WE) {
        CmdBufWrite(sd, CmdWait(0x00));
        CmdBufWrite(sd, CmdWait(0x03));
    }
    const std::uint32_t n = queue_depth(sd);
    // The throttle runs only with vsync on. Its newest tag is written twice at the end of the
    // buffer, after this flip's register words.
    if (vsync) throttle(sd, n);
    sdd::AppCompatFlags.set_bits(sd, appcompat::FlippedSinceSceneEnd);
    const std::uint32_t base = sdd::VideoMemoryBase.get(sd);
    const std::uint32_t target = d->lpSurfTarg->lpGbl->fpVidMem - base;
    const std::uint32_t current = d->lpSurfCurr->lpGbl->fpVidMem - base;
    // An overlay that is not visible writes no registers, but the flip still records its time and
    // flags below.
    if (HasCaps(d->lpSurfCurr, DDSCAPS_OVERLAY)) {
        if (HasCaps(d->lpSurfCurr, DDSCAPS_VISIBLE)) overlay_flip(d, sd, target, FlipTagQueue[n - 1]);
    } else {
        primary_flip(d, sd, target, current);
    }

    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    sdd::LastFlipTime.put(sd, static_cast<std::uint64_t>(now.QuadPart));
    sdd::FlipPending.put(sd, 1);
    sdd::ClearedByFlip.put(sd, 0);
    sdd::ShownBeforeLastFlip.put(sd, d->lpSurfCurr->lpGbl->fpVidMem);
    sdd::AppCompatFlags.clear_bits(sd, 0x3C);
    if (sdd::AntiAliasActive.get(sd) != 0) sdd::AppCompatFlags.set_bits(sd, appcompat::AntiAliasFlipped);
    if (vsync) {
        const std::uint16_t newest = static_cast<std::uint16_t>(FlipTagQueue[n - 1]);
        CmdBufWrite(sd, CmdEventTag(newest));
        CmdBufWrite(sd, CmdEventTag(newest));
    }
    // Clearing this bit makes the next throttle wait for the retrace, unless a scene is drawn
    // before then.
    sdd::AppCompatFlags.clear_bits(sd, appcompat::SceneSinceFlip);
    *lock = 0;
    CmdBufKick(sd);
    // With IdleAfterFlip the buffer is kicked again and again until the engine reports it is idle.
    if (sdd::AppCompatFlags.get(sd) & appcompat::IdleAfterFlip) {
        do {
            CmdBufKick(sd);
        } while (IsEngineBusy(sd));
    }
    d->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

bool surface_usable(const DDRAWI_DDRAWSURFACE_LCL* s) { return s && s->lpGbl; }

}  // namespace

std::uint32_t DisplayStartSelect = 0xD0000000;

// A null data pointer is left unhandled, with no return code set. Missing driver data, a missing
// command buffer or an unusable surface fails with DDERR_INVALIDPARAMS.
DWORD WINAPI Flip(DDHAL_FLIPDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd || !sdd::CmdBuf.get(sd) || !surface_usable(data->lpSurfCurr) || !surface_usable(data->lpSurfTarg)) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    return flip(data, sd);
}
