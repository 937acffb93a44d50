// The chip model's ordered access log and its reset list.
#include "platform/chip/access_log.h"

#include <cstdio>

#include "platform/chip/mmio_internal.h"
#include "platform/chip/vga_internal.h"

namespace chip {
namespace {
// Function-local statics are built on first use, so registration from another file's static
// initialiser never meets an unconstructed vector.
std::vector<Access>& log() {
    static std::vector<Access> l;
    return l;
}
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> r;
    return r;
}

// The name part of a line: the register a port access reached (or the port's own name), the
// memory-mapped register's name, the command's name.
std::string name_of(const Access& a) {
    switch (a.kind) {
        case AccessKind::PortRead:
        case AccessKind::PortWrite: {
            // An indexed access is named by the register it reached, with a suffix when the access
            // was blocked as locked or read-only.
            if (a.reach.indexed) {
                std::string n = vga_register_name(a.reach.file, a.reach.index);
                if (a.reach.blocked == Blocked::Locked) n += " (locked)";
                if (a.reach.blocked == Blocked::ReadOnly) n += " (read-only)";
                return n;
            }
            const char* port = vga_port_name(static_cast<std::uint16_t>(a.address));
            // An unnamed port, register or command yields an empty string, and describe then
            // prints no name part.
            return port ? port : "";
        }
        case AccessKind::MmioRead:
        case AccessKind::MmioWrite: {
            const char* reg = mm::register_name(a.address);
            return reg ? reg : "";
        }
        case AccessKind::CommandWord: {
            const char* cmd = mm::command_name(a.value);
            return cmd ? cmd : "";
        }
    }
    // Reached only for a kind outside the enumerators.
    return "";
}

}  // namespace

void log_access(AccessKind kind, std::uint32_t address, std::uint8_t size, std::uint32_t value, const Reach& reach) {
    // Entries are kept in call order and accumulate until clear_access_log or reset.
    log().push_back(Access{kind, address, size, value, reach});
}
const std::vector<Access>& access_log() { return log(); }
void clear_access_log() { log().clear(); }

std::string describe(const Access& a) {
    char buf[64];
    // Two hex digits per byte: a 1-byte value 0x3C prints as 3C, and the same value with size 2
    // prints as 003C.
    const int width = a.size * 2;
    switch (a.kind) {
        case AccessKind::PortRead: std::snprintf(buf, sizeof buf, "in  %03X -> %0*X", a.address, width, a.value); break;
        case AccessKind::PortWrite: std::snprintf(buf, sizeof buf, "out %03X <- %0*X", a.address, width, a.value); break;
        case AccessKind::MmioRead: std::snprintf(buf, sizeof buf, "rd  %05X -> %0*X", a.address, width, a.value); break;
        case AccessKind::MmioWrite: std::snprintf(buf, sizeof buf, "wr  %05X <- %0*X", a.address, width, a.value); break;
        // A command word always prints eight digits, whatever its size.
        case AccessKind::CommandWord: std::snprintf(buf, sizeof buf, "cmd %08X", a.value); break;
    }
    const std::string name = name_of(a);
    // The name follows after two spaces, for example "out 3C4 <- 01  " and then the register name.
    return name.empty() ? std::string(buf) : std::string(buf) + "  " + name;
}

void on_reset(void (*fn)()) {
    // A linear scan keeps each function once, so registering it twice still runs it once per
    // reset.
    for (auto f : resets())
        if (f == fn) return;
    resets().push_back(fn);
}
void reset() {
    // The log is cleared before the hooks run, so any accesses the hooks log remain in the fresh
    // log.
    clear_access_log();
    for (auto f : resets()) f();
}

}  // namespace chip
