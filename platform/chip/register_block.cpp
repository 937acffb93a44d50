// The chip's memory-mapped register block: one table of its registers, each with its read and
// write behaviour. A register without a behaviour is storage; an offset that no row holds is
// storage without a name.
#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/bus_internal.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"
#include "platform/chip/register_table.h"
#include "platform/chip/interrupts.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

std::vector<std::uint8_t>& bytes() {
    static std::vector<std::uint8_t> b(kRegisterBlockSize);
    return b;
}

// The `size` bytes at `at` of a 32-bit register value whose first byte is `first`.
std::uint32_t slice(std::uint32_t value, std::uint32_t first, std::uint32_t at, int size) {
    value >>= 8 * (at - first);
    return size >= 4 ? value : value & ((1u << (8 * size)) - 1);
}

std::uint32_t storage_read(std::uint32_t off, int size) {
    std::uint32_t v = 0;
    std::memcpy(&v, &bytes()[off], static_cast<std::size_t>(size));
    return v;
}
void storage_write(std::uint32_t off, int size, std::uint32_t v) {
    std::memcpy(&bytes()[off], &v, static_cast<std::size_t>(size));
}

// ---- Behaviours ---------------------------------------------------------------------------------
// The VGA ports' mirrors: a wider access reaches the ports byte by byte, lowest address first, and
// the VGA side logs each port access.
std::uint32_t vga_mirror_read(std::uint32_t off, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= std::uint32_t(vga_port_read(static_cast<std::uint16_t>(off - 0x8000 + i))) << (8 * i);
    return v;
}
void vga_mirror_write(std::uint32_t off, int size, std::uint32_t v) {
    for (int i = 0; i < size; ++i)
        vga_port_write(static_cast<std::uint16_t>(off - 0x8000 + i), static_cast<std::uint8_t>(v >> (8 * i)));
}

// Every u32 written anywhere in the command window goes to the command FIFO.
void command_write(std::uint32_t off, int size, std::uint32_t v) {
    if (size != 4) {
        log_access(AccessKind::MmioWrite, off, static_cast<std::uint8_t>(size), v);
        return;  // the FIFO takes whole words only
    }
    if (!mm::consuming_only()) log_access(AccessKind::CommandWord, off, 4, v);
    mm::port_word(v);
}

std::uint32_t status_read(std::uint32_t off, int size) { return slice(mm::poll_status_register(), 0x48C60, off, size); }
std::uint32_t tag_read(std::uint32_t off, int size) { return slice(mm::poll_tag_register(), 0x48C64, off, size); }
std::uint32_t scan_line_read(std::uint32_t off, int size) {
    return slice(mm::scan_line_and_frame(win32::clock_now_us()), 0x48C08, off, size);
}
void read_only_write(std::uint32_t off, int size, std::uint32_t v) {
    log_access(AccessKind::MmioWrite, off, static_cast<std::uint8_t>(size), v);
}

struct BlockRow {
    std::uint32_t first, last;
    const char* name;
    std::uint32_t (*read)(std::uint32_t offset, int size);  // null: storage
    void (*write)(std::uint32_t offset, int size, std::uint32_t value);  // null: storage
    bool read_logs_itself;  // the read behaviour logs (else the block logs an MmioRead); a write
                            // behaviour always logs its own access
};

constexpr BlockRow kRegisters[] = {
    // The streams processor: the primary stream (the desktop) and the secondary one (the overlay).
    {0x08180, 0x08183, "primary stream format", nullptr, nullptr, false},
    {0x08184, 0x08187, "colour key control", nullptr, nullptr, false},
    {0x08190, 0x08193, "secondary stream control", nullptr, nullptr, false},
    {0x08194, 0x08197, "colour key upper bound", nullptr, nullptr, false},
    {0x08198, 0x0819B, "horizontal scale", nullptr, nullptr, false},
    {0x0819C, 0x0819F, "colour adjust", nullptr, nullptr, false},
    {0x081A0, 0x081A3, "blend control", nullptr, nullptr, false},
    {0x081C0, 0x081C3, "primary stream address", nullptr, nullptr, false},
    {0x081C8, 0x081CB, "primary stream stride", nullptr, nullptr, false},
    {0x081CC, 0x081CF, "double-buffer control", nullptr, nullptr, false},
    {0x081D0, 0x081D3, "overlay buffer offset", nullptr, nullptr, false},
    {0x081D4, 0x081D7, "second overlay buffer", nullptr, nullptr, false},
    {0x081D8, 0x081DB, "overlay stride", nullptr, nullptr, false},
    {0x081DC, 0x081DF, "opaque overlay control", nullptr, nullptr, false},
    {0x081E0, 0x081E3, "vertical scale", nullptr, nullptr, false},
    {0x081E4, 0x081E7, "second vertical constant", nullptr, nullptr, false},
    {0x081E8, 0x081EB, "vertical accumulator", nullptr, nullptr, false},
    {0x081EC, 0x081EF, "streams FIFO", nullptr, nullptr, false},
    {0x081F0, 0x081F3, "primary stream start", nullptr, nullptr, false},
    {0x081F4, 0x081F7, "primary stream size", nullptr, nullptr, false},
    {0x081F8, 0x081FB, "overlay window start", nullptr, nullptr, false},
    {0x081FC, 0x081FF, "overlay window size", nullptr, nullptr, false},
    {0x08200, 0x08203, "streams FIFO", nullptr, nullptr, false},
    {0x08208, 0x0820B, "second plane offset", nullptr, nullptr, false},
    {0x0820C, 0x0820F, "third plane offset", nullptr, nullptr, false},
    {0x08218, 0x0821B, "chroma stride", nullptr, nullptr, false},
    {0x08308, 0x0830B, "third overlay buffer", nullptr, nullptr, false},
    {0x083B0, 0x083DF, nullptr, vga_mirror_read, vga_mirror_write, true},
    {0x08504, 0x08507, "vertical-sync interrupt control", mm::vsync_control_read, mm::vsync_control_write, false},
    {0x08FFC, 0x08FFF, "write-back register", nullptr, nullptr, false},
    // The video input port.
    {0x0FF00, 0x0FF03, "video-port control", nullptr, nullptr, false},
    // The VIP host and the serial port (vip_host.cpp, i2c_slave.cpp) share 0xFF08 with the video
    // input port, and 0xFF40 answers the VIP FIFO after a FIFO read, else the input line counter.
    {0x0FF04, 0x0FF07, "VIP FIFO status", mm::vip_fifo_status_read, nullptr, false},
    {0x0FF08, 0x0FF0B, "video-port interrupt status", mm::video_status_read, mm::video_status_write, false},
    {0x0FF0C, 0x0FF0F, "video-port capture address", mm::video_capture_address_read, mm::video_capture_address_write,
     false},
    {0x0FF10, 0x0FF13, "video-port first auto-flip buffer", nullptr, nullptr, false},
    {0x0FF14, 0x0FF17, "VIP address", nullptr, mm::vip_address_write, false},
    {0x0FF18, 0x0FF1B, "VIP data", mm::vip_data_read, mm::vip_data_write, false},
    {0x0FF20, 0x0FF23, "serial port", mm::serial_port_read, mm::serial_port_write, false},
    {0x0FF24, 0x0FF27, "video-port input size", nullptr, nullptr, false},
    {0x0FF28, 0x0FF2B, "video-port crop origin", nullptr, nullptr, false},
    {0x0FF2C, 0x0FF2F, "video-port FF2C", nullptr, nullptr, false},
    {0x0FF30, 0x0FF33, "video-port FF30", nullptr, nullptr, false},
    {0x0FF34, 0x0FF37, "video-port stride", nullptr, nullptr, false},
    {0x0FF38, 0x0FF3B, "video-port second auto-flip buffer", nullptr, nullptr, false},
    {0x0FF40, 0x0FF43, "video-port line counter / VIP FIFO data", mm::vip_fifo_read, mm::vip_fifo_write, false},
    {0x0FF70, 0x0FF7B, "video-port prescale", nullptr, nullptr, false},
    {0x0FF7C, 0x0FF7F, "video-port horizontal scale", nullptr, nullptr, false},
    {0x0FF80, 0x0FF83, "video-port vertical scale", nullptr, nullptr, false},
    {0x0FF84, 0x0FF87, "video-port scaled size", nullptr, nullptr, false},
    {0x0FF88, 0x0FF8B, "interlace control", nullptr, nullptr, false},
    {0x0FF8C, 0x0FF8F, "VBI control", nullptr, nullptr, false},
    {0x0FF90, 0x0FF93, "VBI address", nullptr, nullptr, false},
    {0x0FF94, 0x0FF9F, "VBI set-up", nullptr, nullptr, false},
    {0x0FFA0, 0x0FFA3, "VIP timing", nullptr, nullptr, false},
    {0x0FFAC, 0x0FFAF, "video-port field skip", nullptr, nullptr, false},
    {0x10000, 0x17FFF, "command port", nullptr, command_write, true},
    {0x48C08, 0x48C0B, "scan line", scan_line_read, read_only_write, false},
    {0x48C44, 0x48C47, "general window A", nullptr, nullptr, false},
    {0x48C48, 0x48C4B, "general window B", nullptr, nullptr, false},
    {0x48C4C, 0x48C4F, "depth-buffer window", nullptr, nullptr, false},
    {0x48C50, 0x48C53, "tiling window", nullptr, nullptr, false},
    {0x48C60, 0x48C63, "engine status", status_read, read_only_write, false},
    {0x48C64, 0x48C67, "event tag", tag_read, read_only_write, false},
};

}  // namespace

namespace mm {

std::uint8_t* block_bytes() { return bytes().data(); }

std::uint32_t block_read(std::uint32_t off, int size) {
    const BlockRow* row = find_row(kRegisters, off);
    const std::uint32_t v = row && row->read ? row->read(off, size) : storage_read(off, size);
    if (!row || !row->read_logs_itself) log_access(AccessKind::MmioRead, off, static_cast<std::uint8_t>(size), v);
    return v;
}

void block_write(std::uint32_t off, int size, std::uint32_t v) {
    const BlockRow* row = find_row(kRegisters, off);
    if (row && row->write) {
        row->write(off, size, v);
        return;
    }
    log_access(AccessKind::MmioWrite, off, static_cast<std::uint8_t>(size), v);
    storage_write(off, size, v);
}

const char* register_name(std::uint32_t off) {
    const BlockRow* row = find_row(kRegisters, off);
    return row ? row->name : nullptr;
}

}  // namespace mm

std::uint32_t reg32(std::uint32_t offset) {
    return offset <= kRegisterBlockSize - 4 ? storage_read(offset, 4) : 0;
}
void set_reg32(std::uint32_t offset, std::uint32_t value) {
    if (offset <= kRegisterBlockSize - 4) storage_write(offset, 4, value);
}

}  // namespace chip
