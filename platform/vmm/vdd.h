// The system's virtual display device (VDD) as a mini-VDD sees it: display information, the
// mini-dispatch table, port takeover and virtual engine ports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vmm/vmm.h"

// The VDD's display information (74 bytes; 50 on Windows 95).
#pragma pack(push, 1)
struct DISPLAYINFO {
    std::uint16_t diHdrSize;
    std::uint16_t diInfoFlags;
    std::uint32_t diDevNodeHandle;
    std::uint8_t diReserved1[0x10];
    std::uint16_t diXRes;
    std::uint16_t diYRes;
    std::uint8_t diReserved2[3];
    std::uint8_t diBpp;
    std::uint16_t diRefreshRateMax;
    std::uint8_t diReserved3[0x0A];
    std::uint32_t diMonitorDevNodeHandle;
    std::uint8_t diReserved4[0x1A];
};
#pragma pack(pop)
static_assert(sizeof(DISPLAYINFO) == 74);
static_assert(offsetof(DISPLAYINFO, diInfoFlags) == 2);
static_assert(offsetof(DISPLAYINFO, diDevNodeHandle) == 4);
static_assert(offsetof(DISPLAYINFO, diXRes) == 0x18);
static_assert(offsetof(DISPLAYINFO, diYRes) == 0x1A);
static_assert(offsetof(DISPLAYINFO, diBpp) == 0x1F);
static_assert(offsetof(DISPLAYINFO, diRefreshRateMax) == 0x20);
static_assert(offsetof(DISPLAYINFO, diMonitorDevNodeHandle) == 0x2C);
constexpr std::uint32_t DISPLAYINFO_SIZE_WIN95 = 50;
// diInfoFlags: the display adapter is not the VGA adapter.
constexpr std::uint16_t NON_VGA_ADAPTER = 0x0800;

// Fills the caller's DISPLAYINFO record (computed from the current settings: the maximum
// refresh rate is the one set for the `Resolution` of HKEY_CURRENT_USER `Display\Settings`, or
// of HKEY_CURRENT_CONFIG when that has none, where the control side set one): as many bytes as its size word (diHdrSize, the record's
// first word, written by the caller) says, at most the 74 the VDD knows; a size word below 2
// gets nothing. The size word comes back as the number of bytes filled.
void VDD_Get_DISPLAYINFO(void* record);

// Mini-dispatch table slots.
enum MiniVddSlot : std::uint32_t {
    REGISTER_DISPLAY_DRIVER = 0,
    GET_VDD_BANK = 1,
    SET_VDD_BANK = 2,
    RESET_BANK = 3,
    PRE_HIRES_TO_VGA = 4,
    POST_HIRES_TO_VGA = 5,
    PRE_VGA_TO_HIRES = 6,
    POST_VGA_TO_HIRES = 7,
    SAVE_REGISTERS = 8,
    RESTORE_REGISTERS = 9,
    ACCESS_VGA_MEMORY_MODE = 11,
    ACCESS_LINEAR_MEMORY_MODE = 12,
    ENABLE_TRAPS = 13,
    DISABLE_TRAPS = 14,
    MAKE_HARDWARE_NOT_BUSY = 15,
    VIRTUALIZE_CRTC_IN = 16,
    VIRTUALIZE_CRTC_OUT = 17,
    VIRTUALIZE_SEQUENCER_IN = 18,
    SET_LATCH_BANK = 22,
    RESET_LATCH_BANK = 23,
    DISPLAY_DRIVER_DISABLING = 26,
    PRE_CRTC_MODE_CHANGE = 28,
    POST_CRTC_MODE_CHANGE = 29,
    GET_CURRENT_BANK_WRITE = 32,
    GET_CURRENT_BANK_READ = 33,
    SET_BANK = 34,
    GET_TOTAL_VRAM_SIZE = 36,
    GET_BANK_SIZE = 37,
    SET_HIRES_MODE = 38,
    PRE_HIRES_SAVE_RESTORE = 39,
    POST_HIRES_SAVE_RESTORE = 40,
    VESA_SUPPORT = 41,
    GET_CHIP_ID = 42,
    VIRTUALIZE_BLTER_IN = 44,
    SAVE_MESSAGE_MODE_STATE = 45,
    SAVE_FORCED_PLANAR_STATE = 46,
    VESA_CALL_POST_PROCESSING = 47,
    GET_NUM_UNITS = 49,
    TURN_VGA_OFF = 50,
    TURN_VGA_ON = 51,
    SET_ADAPTER_POWER_STATE = 52,
    GET_ADAPTER_POWER_STATE_CAPS = 53,
    SET_MONITOR_POWER_STATE = 54,
    GET_MONITOR_POWER_STATE_CAPS = 55,
    I2C_OPEN = 57,
    I2C_ACCESS = 58,
    INTERFACE_OPEN = 59,
    INTERFACE_ACCESS = 60,
};

// The table's address and its number of slots.
bool VDD_Get_Mini_Dispatch_Table(VxdProc** table, std::uint32_t* slots);
// Routes a VGA port's traps to `handler`; the previous handler is returned in *old.
bool VDD_Takeover_VGA_Port(std::uint16_t port, VxdProc handler, VxdProc* old);
void VDD_Get_Special_VM_IDs(VMHANDLE* first, VMHANDLE* second);
// Registers an engine port the VDD virtualises (CL = access sizes).
bool VDD_Register_Virtual_Port(std::uint16_t port, std::uint8_t cl);
// The VM that owns the display (the CRTC) now.
VMHANDLE VDD_Get_VM_Info();
// Tells the VDD about a further selector of the display driver's screen memory (selector in AX).
bool VDD_Register_Extra_Screen_Selector(std::uint16_t selector);
