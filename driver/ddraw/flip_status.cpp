// GetFlipStatus, the pending-flip test, the refresh period, WaitForVerticalBlank and GetScanLine.
#include "driver/ddraw/flip_status.h"

#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/register_access.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/retrace.h"
#include "driver/ddraw/surface.h"

namespace {

// The overlay test in GetFlipStatus compares this with timeGetTime milliseconds, so an overlay
// flip counts as done 30 ms after it was made even if the engine has not reached its event tag.
constexpr std::uint32_t kOverlayFlipMs = 30;   // an overlay flip is done after this long
constexpr std::uint32_t kMeasuredFrames = 64;
// Masking leaves dwScanLine a multiple of 16 between 0 and 2032.
constexpr std::uint32_t kScanLineMask = 0x7F0;

// Raw performance-counter ticks, the same units as RefreshPeriodQpc and LastFlipTime.
std::uint64_t performance_counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart);
}

}  // namespace

// Clears the shared-record words from ShownBeforeLastFlip up to, but not including,
// DisplayStartOffset, 4 bytes at a time, then busy-waits through 64 retraces on the calling
// thread.
void MeasureRefreshPeriod(SharedDriverData* sd) {
    for (std::size_t off = sdd::ShownBeforeLastFlip.offset; off < sdd::DisplayStartOffset.offset; off += 4)
        rec::put<std::uint32_t>(sd, off, 0);
    // Starting at a retrace start means each pass (wait for the end, spin to the next start) adds
    // one start-to-start interval, so t1 - t0 spans exactly 64 frames.
    WaitRetraceStart(sd);
    const std::uint64_t t0 = performance_counter();
    for (std::uint32_t i = 0; i < kMeasuredFrames; ++i) {
        WaitRetraceEnd(sd);
        while (!InVerticalRetrace(sd)) {
        }
    }
    const std::uint64_t t1 = performance_counter();
    // LastFlipTime lies in the past and FlipPending is cleared, so no flip is pending after a
    // measurement.
    sdd::LastFlipTime.put(sd, t0);
    // Rounded division by 64: 1,066,700 ticks gives (1,066,700 + 32) >> 6 = 16,667 ticks per
    // frame.
    sdd::RefreshPeriodQpc.put(sd, static_cast<std::uint32_t>((t1 - t0 + 32) >> 6));
    sdd::FlipPending.put(sd, 0);
}

// Any pending measurement request is served first, so this call can block for about 64 frames. A
// flip then counts as pending only while the flag is set, the address matches, and less than one
// period has passed since LastFlipTime.
HRESULT IsFlipPending(std::uint32_t address, SharedDriverData* sd) {
    if (sdd::MeasureRefreshRequest.get(sd)) {
        MeasureRefreshPeriod(sd);
        sdd::MeasureRefreshRequest.put(sd, 0);
    }
    if (sdd::FlipPending.get(sd) == 0) return DD_OK;
    // An address of 0 matches any surface.
    if (address != 0 && address != sdd::ShownBeforeLastFlip.get(sd)) return DD_OK;
    if (performance_counter() > sdd::LastFlipTime.get(sd) + sdd::RefreshPeriodQpc.get(sd)) {
        sdd::FlipPending.put(sd, 0);
        return DD_OK;
    }
    return DDERR_WASSTILLDRAWING;
}

HRESULT IsFlipPendingAlias(std::uint32_t address, SharedDriverData* sd) { return IsFlipPending(address, sd); }

std::uint32_t ReturnZeroStub() { return 0; }

// Null data is not handled. Data whose driver record cannot be found is handled with
// DDERR_INVALIDPARAMS.
DWORD WINAPI GetFlipStatus(DDHAL_GETFLIPSTATUSDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    const SurfaceNode* node = SurfaceNodeOf(data->lpDDSurface);
    // Overlays that have a node are done once the engine's event tag reaches the node's flip tag
    // or the 30 ms have passed. Every other surface, including an overlay without a node, uses the
    // primary's timed test for any address.
    if (HasCaps(data->lpDDSurface, DDSCAPS_OVERLAY) && node) {
        const bool reached = EngineEventTag(sd) >= node->overlay_flip_tag;
        const bool long_ago = timeGetTime() >= node->overlay_flip_time + kOverlayFlipMs;
        data->ddRVal = reached || long_ago ? DD_OK : DDERR_WASSTILLDRAWING;
    } else {
        data->ddRVal = IsFlipPending(0, sd);
    }
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI WaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    switch (data->dwFlags) {
        case DDWAITVB_I_TESTVB:
            // Nonzero while in retrace, 0 otherwise.
            data->bIsInVB = InVerticalRetrace(sd) ? 8 : 0;
            break;
        case DDWAITVB_BLOCKEND:
            // In both branches the call returns just after a vertical blank ends. Outside retrace
            // it first spins until the next blank starts.
            if (InVerticalRetrace(sd)) {
                WaitRetraceEnd(sd);
            } else {
                while (!InVerticalRetrace(sd)) {
                }
                WaitRetraceEnd(sd);
            }
            break;
        case DDWAITVB_BLOCKBEGIN: {
            CmdBufState* cb = sdd::CmdBuf.get(sd);
            // The call waits only when the command-buffer state exists and its VblankStartWait is
            // nonzero. Otherwise, or when already in retrace, it returns DD_OK at once.
            if (cb && cbs::VblankStartWait.get(cb) != 0 && !InVerticalRetrace(sd)) {
                while (!InVerticalRetrace(sd)) {
                }
            }
            break;
        }
        // Any other flag value, combinations included, is not handled and ddRVal is left
        // untouched.
        default: return DDHAL_DRIVER_NOTHANDLED;
    }
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI GetScanLine(DDHAL_GETSCANLINEDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) {
        data->ddRVal = DDERR_INVALIDPARAMS;
    } else if (InVerticalRetrace(sd)) {
        // dwScanLine is left unchanged during a blank.
        data->ddRVal = DDERR_VERTICALBLANKINPROGRESS;
    } else {
        data->dwScanLine = ReadMmio(sd, regblock::ScanLine) & kScanLineMask;
        data->ddRVal = DD_OK;
    }
    return DDHAL_DRIVER_HANDLED;
}
