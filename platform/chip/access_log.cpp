// The chip model's ordered access log and its reset list.
#include "platform/chip/access_log.h"

#include <cstdio>

namespace chip {
namespace {
std::vector<Access>& log() {
    static std::vector<Access> l;
    return l;
}
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

void log_access(AccessKind kind, std::uint32_t address, std::uint8_t size, std::uint32_t value) {
    log().push_back(Access{kind, address, size, value});
}
const std::vector<Access>& access_log() { return log(); }
void clear_access_log() { log().clear(); }

std::string describe(const Access& a) {
    char buf[64];
    const int width = a.size * 2;
    switch (a.kind) {
        case AccessKind::PortRead: std::snprintf(buf, sizeof buf, "in  %03X -> %0*X", a.address, width, a.value); break;
        case AccessKind::PortWrite: std::snprintf(buf, sizeof buf, "out %03X <- %0*X", a.address, width, a.value); break;
        case AccessKind::MmioRead: std::snprintf(buf, sizeof buf, "rd  %05X -> %0*X", a.address, width, a.value); break;
        case AccessKind::MmioWrite: std::snprintf(buf, sizeof buf, "wr  %05X <- %0*X", a.address, width, a.value); break;
        case AccessKind::CommandWord: std::snprintf(buf, sizeof buf, "cmd %08X", a.value); break;
    }
    return buf;
}

void on_reset(void (*fn)()) {
    for (auto f : resets())
        if (f == fn) return;
    resets().push_back(fn);
}
void reset() {
    clear_access_log();
    for (auto f : resets()) f();
}

}  // namespace chip
