// The simulated chip's one ordered log of every access, whoever made it (Pallix through MMIO and
// the command port, Vexdrel through the VGA ports). Tests read it; the system never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chip {

enum class AccessKind : std::uint8_t {
    PortRead,    // VGA port / port 80h read: address = port
    PortWrite,   // VGA port / port 80h write
    MmioRead,    // memory-mapped register read: address = offset in the register window
    MmioWrite,   // memory-mapped register write
    CommandWord, // a word written to the command port
};

struct Access {
    AccessKind kind;
    std::uint32_t address;
    std::uint8_t size;  // bytes: 1, 2 or 4
    std::uint32_t value;
};

void log_access(AccessKind kind, std::uint32_t address, std::uint8_t size, std::uint32_t value);
const std::vector<Access>& access_log();
void clear_access_log();
std::string describe(const Access& a);  // one readable line, e.g. "out 3D4 <- 38"

// Every part of the chip model registers a reset; reset() runs them all (tests call it in SetUp).
void on_reset(void (*fn)());
void reset();

}  // namespace chip
