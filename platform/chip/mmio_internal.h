// Shared between the files of the chip's memory-mapped side and the command decoder; not for the
// system's code.
#pragma once

#include <cstdint>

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

// Command stream (command_decoder.cpp, command_table.cpp).
void decoder_reset();
void port_word(std::uint32_t value);
const char* command_name(std::uint32_t word);  // the command table's name for a word, or null

// Engine registers written by commands (engine_registers.cpp).
void engine_registers_reset();
void engine_register_write(std::uint16_t index, std::uint32_t value);
const char* engine_register_name(std::uint16_t index);

// Command buffer translation (mmio_windows.cpp): linear address of a device address range, or
// null when it does not lie inside the command buffer.
const std::uint32_t* command_buffer_words(std::uint32_t device, std::uint32_t bytes);
std::uint16_t command_buffer_chunk(std::uint32_t device);

}  // namespace chip::mm
