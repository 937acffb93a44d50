// Shared between the files of the chip's memory-mapped side; not for the system's code.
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

// Command stream (command_decoder.cpp).
void decoder_reset();
void port_word(std::uint32_t value);

// Command buffer translation (mmio_windows.cpp): linear address of a device address range, or
// null when it does not lie inside the command buffer.
const std::uint32_t* command_buffer_words(std::uint32_t device, std::uint32_t bytes);
std::uint16_t command_buffer_chunk(std::uint32_t device);

}  // namespace chip::mm
