// The video port's callbacks but UpdateVideoPort: creation and destruction, flips and their
// status, the format, bandwidth and connection queries, field, line and signal, the colour
// control and the kernel's query.
#include <cstring>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/register_access.h"
#include "driver/ddraw/surface.h"
#include "driver/video/video_callbacks.h"
#include "driver/video/video_port.h"
#include "driver/video/video_records.h"

namespace {

// Offsets of the port's registers. Control bit 0 is read as "video active" and bit 29 as the
// current field; the capture address is what a flip writes and what its status reads back.
constexpr std::uint32_t kControl = 0xFF00, kInterruptStatus = 0xFF08, kCaptureAddress = 0xFF0C;
constexpr std::uint32_t kModeRegister = 0xFF20, kLineCounter = 0xFF40;
// The first 12 connection entries are 8 bits wide; the 8 after them repeat types 0 to 7 at 16
// bits, since entry i uses type i % 12.
constexpr std::uint32_t kConnectionCount = 12, kWideConnections = 8;
// Kind 7 reports a signal when at least kSignalLines line-ended events arrive within
// kSignalWindowMs.
constexpr DWORD kSignalWindowMs = 5;
constexpr int kSignalLines = 6;
// Other kinds report a signal when the line counter changes within this many reads.
constexpr int kLineCounterReads = 32000;

// Stores the result code and returns the handled value, so a caller can pair DD_OK with
// DDHAL_DRIVER_NOTHANDLED.
template <typename Data>
DWORD answer(Data* data, HRESULT r, DWORD handled = DDHAL_DRIVER_HANDLED) {
    data->ddRVal = r;
    return handled;
}

// The kind that InitVideoPortCaps derives from the chip id: 4, 5, 6 or 7.
std::uint8_t kind_of(SharedDriverData* sd) { return sdd::VideoPortKind.get(sd); }

// False when the driver data has no command-buffer state.
bool engine_unavailable(SharedDriverData* sd) {
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    return cb && (cbs::AccessFlags.get(cb) & vcbs::kEngineUnavailable);
}

// The braced values follow the DDPIXELFORMAT member order: size, flags, the code, the bit count,
// then all four masks set.
DDPIXELFORMAT four_cc_format(DWORD code, DWORD bits) {
    return {sizeof(DDPIXELFORMAT), DDPF_FOURCC, code, bits, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
}

// The formats of a query: the video ones for DDVPFORMAT_VIDEO, then VBI data on ports above kind 3.
// Without a buffer the answer is how many there are; with one, as many as the caller's count
// holds are copied and the answer is how many were.
DWORD list_formats(SharedDriverData* sd, DWORD flags, const DDPIXELFORMAT* video, DWORD video_count,
                   DDPIXELFORMAT* out, DWORD capacity) {
    // Holds at most two video formats plus the VBI one. With both flags on kind 5 and a capacity
    // of 2, the list is UYVY, YUY2, VBID, only the first two are copied, and the answer is 2.
    DDPIXELFORMAT all[3];
    DWORD n = 0;
    if (flags & DDVPFORMAT_VIDEO)
        for (DWORD i = 0; i < video_count; ++i) all[n++] = video[i];
    if ((flags & DDVPFORMAT_VBI) && kind_of(sd) > 3) all[n++] = four_cc_format(fourcc::VBID, 8);
    if (!out) return n;
    const DWORD copied = n < capacity ? n : capacity;
    for (DWORD i = 0; i < copied; ++i) out[i] = all[i];
    return copied;
}

}  // namespace

// Only kind 5 qualifies, and only while both counters read 0.
bool Kind5ResetAllowed(SharedDriverData* sd) {
    return kind_of(sd) == 5 && sdd::McSurfaceCount.get(sd) == 0 && sdd::DisplayDriverCounter.get(sd) == 0;
}

void Kind5ResetSequence(SharedDriverData* sd) {
    // A spin count for about a millisecond: 100 for every clock reading until it moves by 1 ms.
    std::uint32_t n = 0;
    const DWORD start = timeGetTime();
    do {
        n += 100;
    } while (timeGetTime() - start < 1);
    // Spins with no time limit until the low 16 bits of the engine status are 0.
    while (ReadMmio(sd, regblock::EngineStatus) & 0xFFFF) {
    }
    // Saved before the CRTC changes and written back at the end. 0x48C18 is first written with bit
    // 3 cleared and then restored, so a set bit 3 drops low and comes back.
    const std::uint32_t saved18 = ReadMmio(sd, 0x48C18), saved0c = ReadMmio(sd, 0x48C0C);
    WriteCrtcReg(sd, 0x3F, 0x70);
    WriteCrtcReg(sd, 0x39, 0xA5);
    // CR6F bit 0 is changed, held for about a millisecond of spins, then changed back.
    ModifyCrtcReg(sd, 0x6F, 0, 0x01);
    SpinDelay(n);
    ModifyCrtcReg(sd, 0x6F, 0x01, 0);
    ModifyCrtcReg(sd, 0x3F, 0x70, 0);
    WriteMmio(sd, 0x48C18, saved18 & ~0x08u);
    WriteMmio(sd, 0x48C0C, saved0c);
    WriteMmio(sd, 0x48C18, saved18);
}

// Refuses a description that is missing or has an unknown port type GUID. Otherwise it answers
// DD_OK without handling the call.
DWORD WINAPI CanCreateVideoPort(DDHAL_CANCREATEVPORTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    if (!data->lpDDVideoPortDesc || FindVideoPortType(&data->lpDDVideoPortDesc->VideoPortType.guidTypeID) < 0)
        return answer(data, DDERR_INVALIDDIRECTDRAWGUID);
    return answer(data, DD_OK, DDHAL_DRIVER_NOTHANDLED);
}

DWORD WINAPI CreateVideoPort(DDHAL_CREATEVPORTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    const DDVIDEOPORTDESC* desc = data->lpDDVideoPortDesc;
    // The sub-kind is the index of the port type's GUID. A null description gives -1 and returns
    // at once, so desc is not null below.
    const int sub = desc ? FindVideoPortType(&desc->VideoPortType.guidTypeID) : -1;
    if (!sd || sub < 0) return answer(data, DDERR_INVALIDDIRECTDRAWGUID);
    sdd::VideoPortSubKind.put(sd, static_cast<std::uint8_t>(sub));
    const std::uint8_t kind = kind_of(sd);
    // Each kind gets its own sequencer and CRTC setup; kind 7 gets none.
    switch (kind) {
        case 4:
            ModifySeqReg(sd, 0x0D, 0x03, 0x00);
            ModifyCrtcReg(sd, 0x5C, 0x03, 0x02);
            WriteCrtcReg(sd, 0x39, 0xA5);
            ModifyCrtcReg(sd, 0x6F, 0x01, 0x00);
            ModifySeqReg(sd, 0x1C, 0x03, 0x02);
            break;
        case 6:
            ModifySeqReg(sd, 0x1C, 0x03, 0x02);
            ModifySeqReg(sd, 0x0D, 0x03, 0x01);
            break;
        case 7: break;
        default:
            ModifySeqReg(sd, 0x0D, 0x03, 0x01);
            ModifyCrtcReg(sd, 0x5C, 0x03, 0x00);
            ModifySeqReg(sd, 0x1C, 0x03, 0x02);
            break;
    }
    DisableVideoPort(sd);
    // Sub-kinds 8, 9 and 11 are wide types. The mode is 4 or 2 on kind 7, 12 for a wide type on
    // kinds 4 to 6, and otherwise 4 for an 8-bit port and 2 for any other width.
    const bool vip_wide_type = sub == 8 || sub == 9 || sub == 11;
    std::uint32_t mode;
    if (kind == 7) mode = vip_wide_type ? 4 : 2;
    else if (kind >= 4 && vip_wide_type) mode = 12;
    else mode = desc->VideoPortType.dwPortWidth == 8 ? 4 : 2;
    // The kind-5 reset runs before the port reset pulse and the first control write.
    if (Kind5ResetAllowed(sd)) Kind5ResetSequence(sd);
    PulseVideoPortReset(sd);
    WriteMmio(sd, kControl, mode | 0x600000);
    WriteMmio(sd, kModeRegister, 0x13);
    return answer(data, DD_OK, DDHAL_DRIVER_NOTHANDLED);
}

// Marks the Ff30 word as all ones, as InitVideoPortCaps does. It then resets, pulses and disables
// the port, and skips the kind-5 reset while the engine is unavailable.
DWORD WINAPI DestroyVideoPort(DDHAL_DESTROYVPORTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return answer(data, DDERR_INVALIDPARAMS);
    sdd::VideoPortFf30.put(sd, 0xFFFFFFFF);
    ResetVideoPortRegs(sd);
    PulseVideoPortReset(sd);
    DisableVideoPort(sd);
    if (Kind5ResetAllowed(sd) && !engine_unavailable(sd)) Kind5ResetSequence(sd);
    return answer(data, DD_OK, DDHAL_DRIVER_NOTHANDLED);
}

DWORD WINAPI FlipVideoPort(DDHAL_FLIPVPORTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd || !data->lpSurfTarg || !data->lpSurfTarg->lpGbl) return answer(data, DDERR_INVALIDPARAMS);
    // The capture address is the target's surface offset plus the origin offset that the last
    // update stored. It is kept so that GetVideoPortFlipStatus can compare it.
    const std::uint32_t address = SurfaceOffset(data->lpSurfTarg, sd) + sdd::VideoOriginOffset.get(sd);
    WriteMmio(sd, kCaptureAddress, address);
    sdd::LastVideoPortFlip.put(sd, address);
    return answer(data, DD_OK);
}

DWORD WINAPI GetVideoPortFlipStatus(DDHAL_GETVPORTFLIPSTATUSDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return answer(data, DDERR_INVALIDPARAMS);
    // The flip counts as taken once the capture address register reads back the last flipped
    // address.
    const bool taken = ReadMmio(sd, kCaptureAddress) == sdd::LastVideoPortFlip.get(sd);
    return answer(data, taken ? DD_OK : DDERR_WASSTILLDRAWING);
}

DWORD WINAPI GetVideoPortBandwidth(DDHAL_GETVPORTBANDWIDTHDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    DDVIDEOPORTBANDWIDTH* bw = data->lpBandwidth;
    if (!sd || !bw) return answer(data, DDERR_INVALIDPARAMS);
    bw->dwSize = sizeof(DDVIDEOPORTBANDWIDTH);
    bw->dwCaps = DDVPBCAPS_DESTINATION;
    // A DDVPB_TYPE query gets only the size and caps.
    if (data->dwFlags & DDVPB_TYPE) return answer(data, DD_OK);
    const DDRAWI_DDVIDEOPORT_LCL* port = data->lpVideoPort;
    if (!port) return answer(data, DDERR_INVALIDPARAMS);
    // Sizes larger than the port's field are declined as unsupported. Any size up to the field
    // gets the same two figures from the bandwidth block.
    if (data->dwWidth > port->ddvpDesc.dwFieldWidth || data->dwHeight > port->ddvpDesc.dwFieldHeight)
        return answer(data, DDERR_UNSUPPORTED, DDHAL_DRIVER_NOTHANDLED);
    const std::uint8_t* block = sd->bytes + bwblock::kRecordOffset;
    bw->dwOverlay = bw->dwColorkey = bwblock::PortOverlayFigure.get(block);
    bw->dwYInterpolate = bw->dwYInterpAndColorkey = bwblock::PortInterpolateFigure.get(block);
    return answer(data, DD_OK);
}

DWORD WINAPI GetVideoPortInputFormats(DDHAL_GETVPORTINPUTFORMATDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return answer(data, DDERR_INVALIDPARAMS);
    const DDPIXELFORMAT video[2] = {four_cc_format(fourcc::UYVY, 16), four_cc_format(fourcc::YUY2, 16)};
    // On entry dwNumFormats is the caller's capacity; on return it is the count listed or copied.
    data->dwNumFormats = list_formats(sd, data->dwFlags, video, 2, data->lpddpfFormat, data->dwNumFormats);
    return answer(data, DD_OK);
}

DWORD WINAPI GetVideoPortOutputFormats(DDHAL_GETVPORTOUTPUTFORMATDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return answer(data, DDERR_INVALIDPARAMS);
    const DDPIXELFORMAT video[1] = {four_cc_format(fourcc::YUY2, 16)};
    data->dwNumFormats = list_formats(sd, data->dwFlags, video, 1, data->lpddpfOutputFormats, data->dwNumFormats);
    return answer(data, DD_OK);
}

DWORD WINAPI GetVideoPortConnectInfo(DDHAL_GETVPORTCONNECTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    // Without a buffer the answer is how many entries there are; with one, as many as the caller's
    // count holds are written and the answer is how many were.
    constexpr DWORD kEntries = kConnectionCount + kWideConnections;
    DDVIDEOPORTCONNECT* out = data->lpConnect;
    // Without a buffer the count is 20; with one it is the smaller of the caller's count and 20.
    data->dwNumEntries = !out ? kEntries : data->dwNumEntries < kEntries ? data->dwNumEntries : kEntries;
    if (out) {
        for (DWORD i = 0; i < data->dwNumEntries; ++i) {
            DDVIDEOPORTCONNECT& c = out[i];
            std::memset(&c, 0, sizeof c);
            c.dwSize = sizeof c;
            c.dwPortWidth = i < kConnectionCount ? 8 : 16;
            // For example, entry 15 is 16 bits wide and has connection type 3.
            c.guidTypeID = *VideoPortConnectionType(static_cast<int>(i % kConnectionCount));
            c.dwFlags = 0xFF;
        }
    }
    return answer(data, DD_OK);
}

DWORD WINAPI GetVideoPortField(DDHAL_GETVPORTFIELDDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return answer(data, DDERR_INVALIDPARAMS);
    const std::uint32_t control = ReadMmio(sd, kControl);
    // With control bit 0 clear there is no field to report.
    if (!(control & 1)) return answer(data, DDERR_VIDEONOTACTIVE);
    data->bField = (control & (1u << 29)) ? 1 : 0;
    return answer(data, DD_OK);
}

DWORD WINAPI GetVideoPortLine(DDHAL_GETVPORTLINEDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    // Line positions are not available: dwLine is zeroed and the call is declined.
    data->dwLine = 0;
    return answer(data, DDERR_UNSUPPORTED, DDHAL_DRIVER_NOTHANDLED);
}

DWORD WINAPI GetVideoSignalStatus(DDHAL_GETVPORTSIGNALDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return answer(data, DDERR_INVALIDPARAMS);
    // When MMIO is not usable it returns at once, setting neither ddRVal nor dwStatus.
    if (!MmioUsable(sd)) return DDHAL_DRIVER_HANDLED;
    bool signal;
    if (kind_of(sd) == 7) {
        // Count the input lines that end within 5 ms (each acknowledged as it is seen).
        const std::uint8_t saved = ReadCrtcReg(sd, 0x32, 0xFF);
        // CR32 is saved, changed in bit 0x10 for the count, and restored afterwards. The
        // line-ended bit is acknowledged first, so only new events are counted.
        ModifyCrtcReg(sd, 0x32, 0x10, 0);
        WriteMmio(sd, kInterruptStatus, ReadMmio(sd, kInterruptStatus) | 0x02);
        int lines = 0;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kSignalWindowMs) {
            const std::uint32_t status = ReadMmio(sd, kInterruptStatus);
            if (status & 0x02) {
                ++lines;
                // Writing the status back acknowledges the event, so the next line sets the bit
                // again.
                WriteMmio(sd, kInterruptStatus, status);
            }
        }
        WriteCrtcReg(sd, 0x32, saved);
        signal = lines >= kSignalLines;
    } else {
        const std::uint32_t first = ReadMmio(sd, kLineCounter);
        signal = false;
        // Stops at the first read that differs from the first value; a counter that stays still
        // for all 32000 reads means no signal.
        for (int i = 0; i < kLineCounterReads && !signal; ++i) signal = ReadMmio(sd, kLineCounter) != first;
    }
    data->dwStatus = signal ? DDVPSQ_SIGNALOK : DDVPSQ_NOSIGNAL;
    return answer(data, DD_OK);
}

DWORD WINAPI VideoPortColorControl(DDHAL_VPORTCOLORDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    // No colour controls are offered: the flags are cleared and the call succeeds.
    data->dwFlags = 0;
    return answer(data, DD_OK);
}

DWORD WINAPI SyncVideoPortData(DDHAL_SYNCVIDEOPORTDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) return answer(data, DDERR_INVALIDPARAMS);
    // Hands back the origin offset and the Ff30 word. That word is the prescale line-drop mask on
    // kinds 4 and 6, 0 after other updates, and all ones after init, stop or destroy.
    data->dwOriginOffset = sdd::VideoOriginOffset.get(sd);
    data->dwDriverReserved1 = sdd::VideoPortFf30.get(sd);
    return answer(data, DD_OK);
}
