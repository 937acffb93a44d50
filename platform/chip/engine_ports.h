// The chip's legacy drawing-engine ports as the virtual display device reaches them: the engine
// status word at 9AE8h (bit 9, in the byte at 9AE9h bit 1, = busy) and the advanced-function
// control at 4AE8h/4AE9h. Claimed on the processor seam at every chip reset; accesses are logged
// as port accesses. Control side for tests; the system's code uses _inp/_outp.
#pragma once

#include <cstdint>

namespace chip {

// Keeps the engine busy for the next `polls` reads of its status port (kAlwaysBusy: until set
// again); 0 = idle.
constexpr std::uint32_t kAlwaysBusy = 0xFFFFFFFF;
void engine_port_busy(std::uint32_t polls);
// The last value written to the advanced-function control (4AE8h low byte, 4AE9h high byte).
std::uint16_t advanced_function_control();
// Reads of the status port since the reset.
std::uint32_t engine_port_reads();

}  // namespace chip
