// The mechanism-#1 port pair shared by both backends: the latched address, the access log and the
// failure mark. Internal to the stand-in.
#pragma once

#include <cstdint>
#include <functional>

namespace pci::detail {

// A backend reads or writes `size` bytes at `offset` of bus 0 / `device` / function 0.
struct Backend {
    std::function<bool(int device, int offset, int size, std::uint32_t* value)> read;
    std::function<bool(int device, int offset, int size, std::uint32_t value)> write;
};

// Claims ports 0xCF8..0xCFF on the processor seam for `backend`; clears the log and the mark.
void install_port_pair(Backend backend);
// Forgets the backend, the latched address, the log and the mark (the ports stay as they are).
void reset_port_pair();

}  // namespace pci::detail
