// Shared between the files of the chip's memory-mapped side and the command decoder; not for the
// system's code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/chip/chip_control.h"

namespace chip::mm {

// Engine (engine.cpp).
void engine_reset();
std::uint32_t poll_status_register();  // 0x48C60
std::uint32_t poll_tag_register();     // 0x48C64
std::uint32_t poll_shadow_word(int index);
void engine_queue_tag(std::uint16_t tag);
void engine_queue_chunk(std::uint16_t chunk);
void engine_fifo_word();  // a word entered the command FIFO

// Register block (register_block.cpp): a read or write of `size` bytes at `offset`, dispatched by
// the block's register table; the register's name, or null for plain storage without a row.
std::uint32_t block_read(std::uint32_t offset, int size);
void block_write(std::uint32_t offset, int size, std::uint32_t value);
const char* register_name(std::uint32_t offset);
// The block's bytes (storage of every register without a behaviour of its own).
std::uint8_t* block_bytes();

// The video input port's registers (video_input.cpp): interrupt status 0xFF08, capture address
// 0xFF0C, line counter 0xFF40.
std::uint32_t video_status_read(std::uint32_t offset, int size);
void video_status_write(std::uint32_t offset, int size, std::uint32_t value);
std::uint32_t video_status_peek();  // 0xFF08 as a read would answer, without moving time
std::uint32_t video_capture_address_read(std::uint32_t offset, int size);
void video_capture_address_write(std::uint32_t offset, int size, std::uint32_t value);
std::uint32_t video_line_counter_read(std::uint32_t offset, int size);

// Command stream (command_decoder.cpp, command_table.cpp).
void decoder_reset();
void port_word(std::uint32_t value);
const char* command_name(std::uint32_t word);  // the command table's name for a word, or null
bool consuming_only();  // consume_without_decoding is on: port words are not logged

// Engine registers written by commands (engine_registers.cpp).
void engine_registers_reset();
void engine_register_write(std::uint16_t index, std::uint32_t value);
const char* engine_register_name(std::uint16_t index);

// Video memory's tiled layout and the apertures (apertures.cpp).
// Byte offset of texel (x, y) of a tiled surface of `bits` bits with `tiles_per_row` tiles a row.
std::uint32_t tiled_offset(std::uint32_t x, std::uint32_t y, std::uint32_t tiles_per_row, std::uint32_t bits);
bool is_aperture(std::uint32_t address);
std::uint32_t aperture_read(std::uint32_t address, int size);
void aperture_write(std::uint32_t address, int size, std::uint32_t value);
// A byte of video memory by its offset; an offset beyond it reads 0, is not written, and counts
// as a fault.
std::uint8_t vram_byte(std::uint32_t offset);
void set_vram_byte(std::uint32_t offset, std::uint8_t value);
void apertures_reset();

// The 2D engine (engine_2d.cpp): what the fill and copy commands do, and their descriptions.
void engine_fill(const Command& c);
void engine_copy(const Command& c);
void engine_keyed_copy(const Command& c);
void engine_dest_rop(const Command& c);
// A ternary raster operation that ignores the pattern, on source and destination bits.
std::uint32_t apply_rop(std::uint32_t rop, std::uint32_t src, std::uint32_t dst);
// Pixel (x, y) of a surface given as a 2D-engine operand (offset, descriptor).
std::uint32_t surface_pixel(std::uint32_t offset, std::uint32_t descriptor, std::uint32_t x, std::uint32_t y);
void set_surface_pixel(std::uint32_t offset, std::uint32_t descriptor, std::uint32_t x, std::uint32_t y, std::uint32_t v);

// The 3D engine's textured rectangle (engine_3d_stretch.cpp): carried out from the engine
// registers when the block's closing word arrives.
void engine_stretch(const Command& c);
void show_stretch(const Command& c, std::string& out);
void show_fill(const Command& c, std::string& out);
void show_copy(const Command& c, std::string& out);

// Command buffer translation (mmio_windows.cpp): linear address of a device address range, or
// null when it does not lie inside the command buffer.
const std::uint32_t* command_buffer_words(std::uint32_t device, std::uint32_t bytes);
std::uint16_t command_buffer_chunk(std::uint32_t device);

}  // namespace chip::mm
