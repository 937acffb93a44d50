// How the chip model's units describe their registers: each unit keeps one table of rows, one
// row per register or per run of registers that behave alike (first..last). A row names the
// register and says how a read and a write behave; a null behaviour is plain storage. Rows are
// searched in order and the first that holds the offset wins, so a named register goes before
// the run it belongs to. Adding a register is adding a row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chip {

template <typename Row, std::size_t N>
const Row* find_row(const Row (&table)[N], std::uint32_t offset) {
    for (const Row& row : table)
        if (offset >= row.first && offset <= row.last) return &row;
    return nullptr;
}

}  // namespace chip
