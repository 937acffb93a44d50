// Refresh-rate choice, monitor identification and the display data channel.
#pragma once

#include <cstdint>

struct RefreshState {
    std::uint32_t CurrentRefresh;     // Hz, kept between mode changes
    std::uint32_t PreviousRefresh;
    std::uint32_t CurrentWidth;
    std::uint16_t CallerDx;
    std::uint32_t DisplayDevnode;
    std::uint32_t MonitorDevnode;
    char ModeKeyName[24];             // "MODES\<bpp>\<width>,<height>"
    char RefreshRateText[32];         // the last RefreshRate string read (terminated)
    std::uint8_t EdidCache[128];      // empty while its first dword is 0
    std::uint32_t EstablishedBits;
    std::uint32_t StandardRate;
    std::uint32_t PanelWidth;         // panel height << 16 | width; 0 until computed
};

struct DdcState {
    std::uint16_t DdcCapabilityBx, DdcCapabilityCx;   // the board BIOS's answer
    std::uint16_t ReportedBx, ReportedCx;             // what callers are told
    std::uint16_t DdcCapabilityValid;
    std::uint16_t SystemBiosHandlesDdc;
    std::uint8_t Edid2Buffer[256];
};

extern RefreshState Refresh;
extern DdcState Ddc;
