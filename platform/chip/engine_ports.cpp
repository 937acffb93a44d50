// The legacy drawing-engine ports: the status word at 9AE8h and the advanced-function control at
// 4AE8h/4AE9h.
#include "platform/chip/access_log.h"
#include "platform/chip/engine_ports.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

// Bit 9 of the status word, so a byte read at 9AE9h sees it as bit 1 (0x02).
constexpr std::uint16_t kStatusPort = 0x9AE8;
constexpr std::uint16_t kControlPort = 0x4AE8;
constexpr std::uint16_t kBusyBit = 0x0200;

// Process-wide port state, replaced wholesale by attach at each chip reset; control holds both
// bytes of the 4AE8h/4AE9h pair.
struct EnginePorts {
    std::uint32_t busy_polls = 0;
    std::uint16_t control = 0;
    std::uint32_t reads = 0;
};

EnginePorts& st() {
    static EnginePorts s;
    return s;
}

// Byte `i` (0 or 1) of a 16-bit port pair.
std::uint32_t slice16(std::uint16_t word, std::uint16_t first, std::uint16_t port, int size) {
    // The shift is the port's distance from the pair's first port: a read at 9AE9h shifts by 8, so
    // the busy word 0x0200 yields 0x02. Size 1 keeps one byte; any other size keeps 16 bits.
    const std::uint32_t v = static_cast<std::uint32_t>(word) >> (8 * (port - first));
    return size == 1 ? (v & 0xFF) : (v & 0xFFFF);
}

std::uint32_t status_read(std::uint16_t port, int size) {
    EnginePorts& s = st();
    ++s.reads;
    win32::poll_tick("engine status port");
    // Busy is decided before the countdown, so engine_port_busy(2) makes exactly two reads report
    // busy and the third idle; kAlwaysBusy is never decremented.
    const bool busy = s.busy_polls != 0;
    if (s.busy_polls != 0 && s.busy_polls != kAlwaysBusy) --s.busy_polls;
    const std::uint32_t v = slice16(busy ? kBusyBit : 0, kStatusPort, port, size);
    log_access(AccessKind::PortRead, port, static_cast<std::uint8_t>(size), v);
    return v;
}

void control_write(std::uint16_t port, int size, std::uint32_t value) {
    EnginePorts& s = st();
    // A byte write to 4AE9h replaces only the high byte, a byte write to any other claimed port
    // only the low byte, and a wider write both: control 0x1234 plus byte 0xAB at 4AE9h gives
    // 0xAB34.
    if (size == 1 && port == kControlPort + 1) s.control = static_cast<std::uint16_t>((s.control & 0x00FF) | (value & 0xFF) << 8);
    else if (size == 1) s.control = static_cast<std::uint16_t>((s.control & 0xFF00) | (value & 0xFF));
    else s.control = static_cast<std::uint16_t>(value);
    log_access(AccessKind::PortWrite, port, static_cast<std::uint8_t>(size), value);
}

std::uint32_t control_read(std::uint16_t port, int size) {
    const std::uint32_t v = slice16(st().control, kControlPort, port, size);
    log_access(AccessKind::PortRead, port, static_cast<std::uint8_t>(size), v);
    return v;
}

void attach() {
    // Clears the busy countdown, the control value and the read count before the ports are claimed
    // again.
    st() = EnginePorts{};
    win32::PortHandler status;
    status.read = status_read;
    // Writes to the status port change nothing and are only logged.
    status.write = [](std::uint16_t port, int size, std::uint32_t value) {
        log_access(AccessKind::PortWrite, port, static_cast<std::uint8_t>(size), value);
    };
    win32::ports_claim(kStatusPort, kStatusPort + 1, status);
    win32::PortHandler control;
    control.read = control_read;
    control.write = control_write;
    win32::ports_claim(kControlPort, kControlPort + 1, control);
}

struct Registration {
    // Runs during static initialisation: it attaches once immediately and again on each chip
    // reset.
    Registration() {
        on_reset(attach);
        attach();
    }
} registration;

}  // namespace

void engine_port_busy(std::uint32_t polls) { st().busy_polls = polls; }
std::uint16_t advanced_function_control() { return st().control; }
std::uint32_t engine_port_reads() { return st().reads; }

}  // namespace chip
