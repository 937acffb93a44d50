// The command decoder's table: one row per command word the engine knows. A word is matched
// against the rows in order (word AND mask equals match; the first matching row wins); the row
// names the command, says how many operand words follow it, which field of the word the decoded
// command keeps, what the engine does when it decodes it, and how the log describes it. Adding a
// command is adding a row. Not for the system's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/chip/chip_control.h"

namespace chip {

struct CommandRow {
    std::uint32_t mask, match;
    CmdKind kind;
    const char* name;
    std::size_t (*operands)(std::uint32_t word);           // operand words that follow; null: none
    std::uint32_t (*field)(std::uint32_t word);            // Command::reg; null: 0
    void (*apply)(const Command& c);                       // the engine's action; null: none
    void (*describe)(const Command& c, std::string& out);  // details after the name; null: none
    bool after_address;  // completes a pair on the port: the word just before it is an address
};

// The first row that matches the word, or null; `without_address`: the first such row that does
// not complete an address pair (the word came with no address before it).
const CommandRow* find_command(std::uint32_t word, bool without_address = false);

}  // namespace chip
