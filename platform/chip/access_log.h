// The simulated chip's one ordered log of every access, whoever made it (Pallix through MMIO and
// the command port, Vexdrel through the VGA ports). Tests read it; the system never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chip/vga.h"

namespace chip {

enum class AccessKind : std::uint8_t {
    PortRead,    // VGA port / port 80h read: address = port
    PortWrite,   // VGA port / port 80h write
    MmioRead,    // memory-mapped register read: address = offset in the register window
    MmioWrite,   // memory-mapped register write
    CommandWord, // a word written to the command port
};

// Why a port access did not reach its register.
enum class Blocked : std::uint8_t {
    No,
    Locked,    // a register lock was closed (a read answered 0, a write was dropped or partly dropped)
    ReadOnly,  // the register is read-only
};

// The indexed register that a data-port access reached (a word written to an index port reaches
// the register it selects).
struct Reach {
    bool indexed = false;
    VgaFile file = VgaFile::Crtc;
    std::uint8_t index = 0;
    Blocked blocked = Blocked::No;
};

struct Access {
    AccessKind kind;
    std::uint32_t address;
    std::uint8_t size;  // bytes: 1, 2 or 4
    std::uint32_t value;
    Reach reach;        // port accesses only
};

void log_access(AccessKind kind, std::uint32_t address, std::uint8_t size, std::uint32_t value,
                const Reach& reach = Reach{});
const std::vector<Access>& access_log();
void clear_access_log();
// One readable line with the names from the chip's tables, e.g. "out 3D4 <- 4838  CR38 register
// lock", "rd  48C60 -> 0CC00000  engine status", "in  3D5 -> 00  CR6C (locked)".
std::string describe(const Access& a);

// Every part of the chip model registers a reset; reset() runs them all (tests call it in SetUp).
void on_reset(void (*fn)());
void reset();

}  // namespace chip
