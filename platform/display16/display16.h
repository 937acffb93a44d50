// The board's 16-bit display driver, as far as the driver library relies on it: it owns
// SharedDriverData and CmdBufState (with the lock byte and the command buffer, whose chunk
// headers it prepares), fills the fields it is responsible for, publishes the record's 16:16
// address, and answers the display escapes 0x5011 and 0x8000. Tests and the demonstration drive
// it; the system's code reaches it only through the records and the escapes.
//
// Chunk headers: word 0 = chip::kChunkMark + the chunk's number, word 1 = CmdWait 0 (sent as a
// no-op), word 5 = the chunk's device address (kCommandBufferDevice + offset).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/core/shared_driver_data.h"

namespace display16 {

constexpr std::uint32_t kCommandBufferDevice = 0x00100000;  // the buffer's address as the engine sees it

struct Setup {
    bool status_shadow_mode = true;            // HardwareFlags bit 4
    bool has_status_shadow = true;             // +0x01C non-zero
    std::uint32_t command_buffer_bytes = 1u << 20;  // 0: Vexdrel gave none
    std::uint32_t hardware_flags = 0;          // further HardwareFlags bits
    std::uint32_t fifo_size1 = 0x2000, fifo_size2 = 0x2000;
    std::uint32_t width = 640, height = 480, bits_per_pixel = 16;
    std::uint32_t chip_id = 0x8A22;
    bool tiled = true;
    bool mmio_enabled = true;                  // CR53 bit 3 and CR58 bit 4
    std::string registry_path = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";
    bool query_supported = true;               // escape 0x8000 sub-function 0x30
};

// Starts the display driver: allocates and fills the records, registers the command buffer with
// the chip, and publishes the 16:16 address. Calls chip::reset() first.
void start(const Setup& setup = Setup{});
void stop();

SharedDriverData* record();
std::uint32_t record_16_16();  // what DirectDraw passes to DriverInit
CmdBufState* cmdbuf();
std::uint8_t* lock_byte();
IcdShareRecord* icd_share();
std::uint32_t* palette();          // 256 entries
std::uint32_t* force_reload_word();
std::uint8_t* command_buffer();    // base of the command buffer (null when none)
std::uint32_t command_buffer_bytes();

// Display escapes the driver sends with ExtEscape on the display's device context.
constexpr int kCaptureRegsEscape = 0x5011;
constexpr int kDriverQueryEscape = 0x8000;
int escape(int code, int in_size, const void* in, int out_size, void* out);
// Each CaptureRegsEscape's three {command word, value} pairs, in order.
const std::vector<std::vector<std::uint32_t>>& capture_escapes();

}  // namespace display16
