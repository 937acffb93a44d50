// Control side of the chip's interrupt: the line the chip raises to the interrupt controller, and
// the register behaviour of the vertical-sync interrupt control (0x8504). Not for the system's code.
#pragma once

#include <cstdint>

namespace chip {

// The chip's interrupt line: raised while an enabled source has its status bit set:
// 0x8504 bit 0 (a vertical sync began since acknowledged) with bit 8 (its enable), 0xFF08 bit 2
// (a video-port field began) with bit 18, 0xFF08 bit 3 (the VIP bus) with bit 19, and the engine
// event (0x8504 bit 1: an event tag marked for the interrupt was reached) with bit 9.
bool irq_line();
// The engine raises its event (0x8504 bit 1) when it reaches this tag (0: never).
void interrupt_at_tag(std::uint16_t tag);
// Time of the next vertical sync after `now_us`, as the display timing gives it.
std::uint64_t next_vertical_sync_us(std::uint64_t now_us);

namespace mm {
std::uint32_t vsync_control_read(std::uint32_t offset, int size);
void vsync_control_write(std::uint32_t offset, int size, std::uint32_t value);
std::uint32_t scan_line_and_frame(std::uint64_t now_us);  // 0x48C08: line in bits 10:0, frame count in 18:11
void interrupts_reset();
}  // namespace mm

}  // namespace chip
