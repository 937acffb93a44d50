// The refresh rate of the next CRTC mode: from the display's registry settings, else from the
// monitor's EDID, else the rate the VDD reports; written into the video BIOS's scratch registers
// for its mode set and reported to the caller.
#include <cstring>
#include <initializer_list>

#include "platform/vmm/configmg.h"
#include "common/record.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/edid.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/refresh_internal.h"
#include "vxd/vexdrel/refresh_state.h"

namespace {

constexpr std::uint16_t kFlagKeepRate = 0x0001;
constexpr std::uint16_t kFlagDriverResolution = 0x0110;
constexpr std::uint32_t kTextWidth = 720;

bool refresh_unprogrammed_chip() { return Device.ChipId >= 0x8C0100 && Device.ChipId <= 0x8C0500; }

// "MODES\<bpp>\<width>,<height>" in decimal; false when it does not fit its buffer.
bool build_mode_key(std::uint32_t bpp, std::uint32_t width, std::uint32_t height) {
    char* key = Refresh.ModeKeyName;
    const std::size_t room = sizeof Refresh.ModeKeyName;
    std::size_t at = 0;
    std::memcpy(key, "MODES\\", 7);
    at = 6;
    std::size_t n = FormatDecimal(key + at, room - at, bpp);
    if (!n || at + n + 1 >= room) return false;
    at += n;
    key[at++] = '\\';
    n = FormatDecimal(key + at, room - at, width);
    if (!n || at + n + 1 >= room) return false;
    at += n;
    key[at++] = ',';
    return FormatDecimal(key + at, room - at, height) != 0;
}

enum class Setting { Missing, Zero, Automatic, Other };

// The RefreshRate string under a subkey of the display's software key: its text is kept in
// RefreshRateText; a value that is not a terminated string counts as missing.
Setting read_setting(const char* sub_key) {
    char text[sizeof Refresh.RefreshRateText] = {};
    std::uint32_t length = sizeof text;
    if (_CONFIGMG_Read_Registry_Value(Refresh.DisplayDevnode, sub_key, "RefreshRate", REG_SZ, text, &length,
                                      CM_REGISTRY_SOFTWARE) != CR_SUCCESS)
        return Setting::Missing;
    if (length == 0 || !std::memchr(text, 0, length)) return Setting::Missing;
    std::memcpy(Refresh.RefreshRateText, text, sizeof text);
    if (std::strcmp(text, "0") == 0) return Setting::Zero;
    if (std::strcmp(text, "-1") == 0) return Setting::Automatic;
    return Setting::Other;
}

// The monitor's EDID, read once into the cache; false when it cannot be had.
bool load_edid() {
    if (rec::get<std::uint32_t>(Refresh.EdidCache, 0) != 0) return true;
    std::uint8_t edid[kEdid1Bytes] = {};
    std::uint32_t length = sizeof edid;
    if (_CONFIGMG_Read_Registry_Value(Refresh.MonitorDevnode, nullptr, "EDID", REG_BINARY, edid, &length,
                                      CM_REGISTRY_HARDWARE) != CR_SUCCESS ||
        length != kEdid1Bytes)
        return false;
    std::memcpy(Refresh.EdidCache, edid, sizeof edid);
    return true;
}

// Steps 5 to 8 of the choice: the registry's settings, then the monitor.
void choose_rate(const DISPLAYINFO& info, std::uint32_t width, std::uint32_t height) {
    std::memset(Refresh.RefreshRateText, 0, sizeof Refresh.RefreshRateText);
    Refresh.CurrentRefresh = info.diRefreshRateMax;
    Refresh.CurrentWidth = width;
    Refresh.DisplayDevnode = info.diDevNodeHandle;
    Refresh.MonitorDevnode = info.diMonitorDevNodeHandle;
    const bool key = build_mode_key(info.diBpp, width == kTextWidth ? 640 : width, height);
    switch (key ? read_setting(Refresh.ModeKeyName) : Setting::Missing) {
        case Setting::Zero: Refresh.CurrentRefresh = 60; return;
        case Setting::Other: return;
        case Setting::Missing:
        case Setting::Automatic: break;
    }
    const Setting fallback = read_setting("DEFAULT");
    if (fallback != Setting::Missing && fallback != Setting::Automatic) return;
    if (!load_edid()) return;
    Refresh.EstablishedBits = rec::get<std::uint32_t>(Refresh.EdidCache, 0x23);
    Refresh.CurrentRefresh = EdidRefreshRate(Refresh.EdidCache, width, Refresh.CurrentRefresh, &Refresh.StandardRate);
}

// The rate of a text mode from the setting's text.
std::uint32_t text_mode_rate() {
    const char* t = Refresh.RefreshRateText;
    if (std::strcmp(t, "-1") == 0) return 75;
    if (t[0] == '0') return 60;
    struct Known {
        const char* text;
        std::uint32_t rate;
    };
    for (const Known& k : {Known{"60", 60}, Known{"72", 72}, Known{"75", 75}, Known{"85", 85}})
        if (std::strcmp(t, k.text) == 0) return k.rate;
    return 60;
}

// A two-unit chip with a 1024 x 600 panel shows 1024 x 768 at 8 bits per pixel at 60 Hz unless
// the CRT alone is active.
bool panel_forces_60(const DISPLAYINFO& info, std::uint32_t width, std::uint32_t height) {
    if (!(Device.ChipClass & kClassTwoUnits)) return false;
    if (GetPanelSize() != (600u << 16 | 1024)) return false;
    if (width != 1024 || height != 768 || info.diBpp != 8) return false;
    const std::uint8_t* state = DisplayState();
    return !(state && (display_state::ActiveOutputs.get(state) & 7) == 1);
}

}  // namespace

void PreModeChangeRefresh(VxdRegs& r) {
    UnlockExtendedCrtc();
    Refresh.PreviousRefresh = Refresh.CurrentRefresh;
    Client_Reg_Struc* client = Get_Cur_Client_Regs();
    Refresh.CallerDx = static_cast<std::uint16_t>(client->Client_EDX);
    DISPLAYINFO info = CurrentDisplayInfo();
    std::uint32_t width = info.diXRes, height = info.diYRes;
    bool program = true, fixed = false;
    std::uint32_t rate = 0;
    if (!(info.diInfoFlags & kFlagKeepRate)) {
        if (info.diInfoFlags & kFlagDriverResolution) {
            if (const std::uint8_t* cmdbuf = CmdBufRecord()) {
                width = info.diXRes = cmdbuf_state::ModeWidth.get(cmdbuf);
                height = info.diYRes = cmdbuf_state::ModeHeight.get(cmdbuf);
            }
            info.diRefreshRateMax = static_cast<std::uint16_t>(Refresh.PreviousRefresh);
        }
        if (width == 0) {
            program = false;
        } else if (height < 480 && width != kTextWidth) {  // text modes (720 wide) keep their own rule
            width = 640;
            rate = 60;
            fixed = true;
        } else {
            choose_rate(info, width, height);
        }
    }
    if (program && !refresh_unprogrammed_chip()) {
        if (!fixed && width == kTextWidth) {
            width = 640;
            rate = text_mode_rate();
        } else if (!fixed) {
            rate = panel_forces_60(info, width, height) ? 60 : Refresh.CurrentRefresh;
            if (rate == 0) rate = 60;
        }
        ProgramRefreshScratch(width, rate);
    }
    if (refresh_unprogrammed_chip() && width == 1600) Refresh.CurrentRefresh = 48;
    if (Refresh.CurrentRefresh != 0) client->Client_ECX = (client->Client_ECX & 0xFFFF0000u) | (Refresh.CurrentRefresh & 0xFFFF);
    clear_carry(r);
}
