// The screen's device context (one handle, counted while taken) and the gamma ramp it carries.
#include <cstring>

#include "platform/fault/gate.h"
#include "platform/win32/control_system.h"
#include "platform/win32/gdi.h"

namespace {

// The one handle GetDC gives out; ReleaseDC and both gamma calls refuse any other value.
const HDC kScreenDc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x0000DC00));

// Entry i of each of the three 256-entry blocks is i*257, so 0 maps to 0 and 255 to 65535,
// spanning the whole WORD range.
win32::GammaRamp identity() {
    win32::GammaRamp r{};
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < 256; ++i) r[c * 256 + i] = static_cast<WORD>(i * 257);
    return r;
}

// dcs_open counts GetDC calls not yet matched by ReleaseDC; set_calls counts only the
// SetDeviceGammaRamp calls that succeed.
struct ScreenState {
    std::size_t dcs_open = 0;
    win32::GammaRamp ramp = identity();
    std::uint32_t set_calls = 0;
};
ScreenState& st() {
    static ScreenState s;
    return s;
}

// Registers the open screen DC count with the fault layer under this name at static
// initialisation.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("screen device contexts", win32::screen_dcs_open);

}  // namespace

namespace win32 {
GammaRamp gamma_ramp() { return st().ramp; }
void gamma_set(const GammaRamp& ramp) { st().ramp = ramp; }
std::uint32_t gamma_set_calls() { return st().set_calls; }
std::size_t screen_dcs_open() { return st().dcs_open; }
// A fresh ScreenState brings back the identity ramp and zeroes both counters.
void system_reset() { st() = ScreenState{}; }
}  // namespace win32

HDC WINAPI GetDC(HWND window) {
    // Only the whole screen (a null window) gets a DC; any window handle gets null.
    if (window || fault::fails(fault::Kind::Handle, "GetDC")) return nullptr;
    ++st().dcs_open;
    return kScreenDc;
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    // A release of another DC, or one more than were taken, returns 0 and keeps the count from
    // wrapping below zero.
    if (dc != kScreenDc || st().dcs_open == 0) return 0;
    --st().dcs_open;
    return 1;
}

BOOL WINAPI GetDeviceGammaRamp(HDC dc, LPVOID ramp) {
    if (dc != kScreenDc || !ramp || fault::fails(fault::Kind::Service, "GetDeviceGammaRamp")) return FALSE;
    // Copies exactly sizeof(GammaRamp) bytes, so the caller's buffer must hold that many.
    std::memcpy(ramp, st().ramp.data(), sizeof(win32::GammaRamp));
    return TRUE;
}

BOOL WINAPI SetDeviceGammaRamp(HDC dc, LPVOID ramp) {
    if (dc != kScreenDc || !ramp || fault::fails(fault::Kind::Service, "SetDeviceGammaRamp")) return FALSE;
    std::memcpy(st().ramp.data(), ramp, sizeof(win32::GammaRamp));
    ++st().set_calls;
    return TRUE;
}
