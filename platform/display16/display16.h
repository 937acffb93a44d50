// The board's 16-bit display driver, as far as the driver library relies on it: it owns the
// shared record and the command-buffer record (with the lock byte and the command buffer, whose
// chunk headers it prepares), fills the fields it is responsible for, publishes the shared
// record's 16:16 address, keeps the chip's extended registers unlocked, and answers the display
// escapes 0x5011 and 0x8000. Tests and the demonstration drive it; the system's code reaches it
// only through the records and the escapes.
//
// It lays its records out itself (display16_records.h); the system's declarations of the records
// are only named here, never included.
//
// Chunk headers: word 0 = chip::kChunkMark + the chunk's number, word 1 = the padding word (sent
// as a no-op), word 5 = the chunk's device address (kCommandBufferDevice + offset).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vmm/vmm.h"

struct SharedDriverData;  // the driver library's view of the shared record
struct CmdBufState;       // and of the command-buffer record

namespace display16 {

constexpr std::uint32_t kCommandBufferDevice = 0x00100000;  // the buffer's address as the engine sees it
constexpr std::uint32_t kChunkBytes = 8192;

struct Setup {
    bool status_shadow_mode = true;            // HardwareFlags bit 4
    bool has_status_shadow = true;             // +0x01C non-zero
    std::uint32_t command_buffer_bytes = 1u << 20;  // 0: Vexdrel gave none
    // The buffer's selector as Vexdrel hands it over; 0 (no selector could be made): the driver
    // receives size and address but does not take the buffer over (no chunk headers, positions
    // or limit).
    std::uint16_t command_buffer_selector = 0x01A7;
    std::uint32_t hardware_flags = 0;          // further HardwareFlags bits
    std::uint32_t fifo_size1 = 0x2000, fifo_size2 = 0x2000;
    std::uint32_t width = 640, height = 480, bits_per_pixel = 16;
    std::uint32_t chip_id = 0x8A22;
    bool tiled = true;
    std::uint32_t pattern_area = 0x7F0000;     // video-memory address of the pattern area
    std::uint32_t local_heaps = 1;
    std::uint32_t detile_pitch = 8192;         // line pitch of the de-tiling apertures
    std::uint32_t mode_stamp = 1;
    bool mmio_enabled = true;                  // CR53 bit 3 and CR58 bit 4
    std::uint32_t hal_info_flags = 0;          // the DDHALINFO flags word
    std::uint32_t core_caps2 = 0;              // the second core caps word
    std::uint32_t overlay_flags = 0;           // bits 3 and 4 of +0x3C2
    std::uint32_t busmaster_capture_flips = 0; // +0x480
    std::uint32_t driver_flags = 0;            // the command-buffer record's flags word
    std::string registry_path = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";
    bool query_supported = true;               // escape 0x8000 sub-function 0x30
};

// Starts the display driver: allocates and fills the records, registers the command buffer with
// the chip, unlocks the extended CRTC registers (CR38 = 0x48, CR39 = 0xA5, as its mode leaves
// them) and publishes the 16:16 address. Calls chip::reset() first.
void start(const Setup& setup = Setup{});
void stop();

SharedDriverData* record();
std::uint32_t record_16_16();  // what DirectDraw passes to DriverInit
CmdBufState* cmdbuf();
std::uint8_t* lock_byte();
std::uint32_t* icd_share();        // the three words shared with the OpenGL driver
std::uint32_t* palette();          // 256 entries
std::uint8_t* command_buffer();    // base of the command buffer (null when none)
std::uint32_t command_buffer_bytes();

// The display driver's own words whose addresses the shared record carries.
enum class Word {
    OverlayWindowStart,
    OverlayWindowSize,
    OverlayOffset,
    PanelVisibleLimit,
    PanelOrigin,
    PrimaryFlipPanelAddend,
    PrimaryFlipPanelOffset,
    OverlayFlipPanelAddend,
    OverlayBlend,
    PanelRecord,  // a record: bit 1 of its byte at +8 is set while panel adjustment applies
    StreamsFormat,
    ColourAdjustShadow,
    SavedCrtHorizontalEnd,
    SavedPanelHorizontal,
    SavedCr90,
    SavedCr65,
    SavedSr5d,
    ForceReload,
    Count,
};
std::uint32_t* word(Word w);
std::uint32_t* force_reload_word();

// State the display driver keeps current in its command-buffer record.
void set_engine_unavailable(bool unavailable);  // bit 1 of byte +0x2C
void set_vblank_start_wait(bool allowed);       // byte +0x67

// ---- Registration with the virtual display device (Vexdrel's slot 0) ------------------------
struct Registration {
    std::uint32_t frame_buffer_physical = 0xE8000000;  // CH = its bits 31-24, CL = bits 23-16
    std::uint8_t window_size_code = 3;                 // ECX bits 16-23: 1 = 1 MB, 2 = 2 MB, 3 = 4 MB
    bool skip_write_combining = false;                 // ECX bits 24-31
    bool second_range = false;                         // command-buffer record +0x2D bit 0
    std::uint32_t window_a_physical = 0xE8000000;      // physical pages behind the +0x52 selector
    std::uint32_t window_b_physical = 0xEC000000;      // and behind the +0x56 selector
    std::uint32_t data_page_physical = 0x00210000;     // the data page named at +0x4E
    std::uint16_t engine_mode_word = 1;
    std::uint8_t cr53_value = 0x08, cr53_mask = 0x08;
    bool hardware_owned = false;                       // display state +0xD8 bit 5
};
// Fills the records for a registration and answers the client registers the driver passes: CL
// = CR5A, CH = CR59, ECX bits 16-31 as above, DS = the data segment, DX = the command-buffer
// record, EDX bits 16-31 = the display state record, SI = the engine mode word and ESI bits 16-31
// = the register block's selector, DI = the CR53 value and mask and EDI bits 16-31 = the frame
// buffer's selector. Tests may change them before registering.
Client_Reg_Struc registration_registers(const Registration& registration = Registration{});
// Registers through the VDD. When Vexdrel handed over a command buffer with a selector, prepares
// its chunks from the page headers Vexdrel wrote and shows the chip where it lies. Answers the
// client registers as Vexdrel left them.
Client_Reg_Struc register_display_driver(const Client_Reg_Struc& registers);
std::uint8_t* display_state();  // the display state record

// Display escapes the driver sends with ExtEscape on the display's device context.
constexpr int kCaptureRegsEscape = 0x5011;
constexpr int kDriverQueryEscape = 0x8000;
int escape(int code, int in_size, const void* in, int out_size, void* out);
// Each CaptureRegsEscape's three {command word, value} pairs, in order.
const std::vector<std::vector<std::uint32_t>>& capture_escapes();

}  // namespace display16
