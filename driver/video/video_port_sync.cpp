// Waiting for the fields of the incoming video: the start or the end of a field, bounded by the
// multimedia clock (one second at most).
#include "driver/core/core_callbacks.h"
#include "driver/core/register_access.h"
#include "driver/video/video_callbacks.h"
#include "driver/video/video_port.h"

namespace {

constexpr std::uint32_t kInterruptStatus = 0xFF08;
constexpr std::uint32_t kLineEnded = 0x02, kFieldStarted = 0x04, kInSync = 0x80000000u;
constexpr DWORD kLongestWaitMs = 1000;

struct Deadline {
    DWORD start, ms;
    bool passed() const { return timeGetTime() - start >= ms; }
};

// Acknowledges an event bit of the interrupt status and waits until the port reports it again.
bool wait_for_event(SharedDriverData* sd, std::uint32_t bit, const Deadline& limit) {
    WriteMmio(sd, kInterruptStatus, ReadMmio(sd, kInterruptStatus) | bit);
    while (!(ReadMmio(sd, kInterruptStatus) & bit))
        if (limit.passed()) return false;
    return true;
}

// Waits while the sync bit reads `level`.
bool wait_while_sync(SharedDriverData* sd, bool level, const Deadline& limit) {
    while (((ReadMmio(sd, kInterruptStatus) & kInSync) != 0) == level)
        if (limit.passed()) return false;
    return true;
}

}  // namespace

HRESULT WaitForField(SharedDriverData* sd, DWORD request, DWORD timeout_ms, DWORD vbi_lines) {
    const std::uint8_t kind = sdd::VideoPortKind.get(sd);
    if ((request != DDVPWAIT_BEGIN && request != DDVPWAIT_END) || kind < 4) return DDERR_UNSUPPORTED;
    const Deadline limit{timeGetTime(), timeout_ms < kLongestWaitMs ? timeout_ms : kLongestWaitMs};
    bool in_time = true;
    if (kind == 4) {
        const std::uint8_t saved = ReadCrtcReg(sd, 0x32, 0xFF);
        ModifyCrtcReg(sd, 0x32, 0x10, 0);
        in_time = wait_for_event(sd, kFieldStarted, limit);
        if (request == DDVPWAIT_END)
            for (DWORD line = 0; line < vbi_lines && in_time; ++line) in_time = wait_for_event(sd, kLineEnded, limit);
        WriteCrtcReg(sd, 0x32, saved);
    } else {
        const bool first = request != DDVPWAIT_END;  // begin: out of sync, then into it
        in_time = wait_while_sync(sd, first, limit) && wait_while_sync(sd, !first, limit);
    }
    return in_time ? DD_OK : DDERR_VIDEONOTACTIVE;
}

DWORD WINAPI WaitForVideoPortSync(DDHAL_WAITFORVPORTSYNCDATA* data) {
    if (!data) return DDHAL_DRIVER_NOTHANDLED;
    SharedDriverData* sd = GetDriverData(data->lpDD);
    if (!sd) {
        data->ddRVal = DDERR_INVALIDPARAMS;
        return DDHAL_DRIVER_HANDLED;
    }
    const DWORD vbi_lines = data->lpVideoPort ? data->lpVideoPort->ddvpInfo.dwVBIHeight : 0;
    const HRESULT r = WaitForField(sd, data->dwFlags, data->dwTimeOut, vbi_lines);
    data->ddRVal = r;
    return r == DDERR_UNSUPPORTED ? DDHAL_DRIVER_NOTHANDLED : DDHAL_DRIVER_HANDLED;
}
