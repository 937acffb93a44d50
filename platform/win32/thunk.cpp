// 16:16 addresses: a small selector table that MapSL resolves.
#include <map>
#include <mutex>

#include "platform/fault/gate.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/memory_internal.h"

namespace {
// A mutex-guarded table maps 16-bit selectors to a flat base and limit. selector_publish hands out
// the next selector and returns it in the high word of a 16:16 address with offset 0.
// selector_lookup reads an entry back. MapSL splits a 16:16 address and adds its offset to the
// base. selectors_reset empties the table and restarts the numbering.
struct Selector {
    unsigned char* base;
    DWORD limit;
};
struct SelectorState {
    std::mutex lock;
    std::map<WORD, Selector> table;
    WORD next = 0x0117;  // ring-3 LDT selectors step by 8
};
SelectorState& state() {
    static SelectorState s;
    return s;
}
}  // namespace

namespace win32::detail {
void selectors_reset() {
    std::lock_guard<std::mutex> g(state().lock);
    state().table.clear();
    state().next = 0x0117;
}
}  // namespace win32::detail

namespace win32 {
DWORD selector_publish(void* base, DWORD limit) {
    std::lock_guard<std::mutex> g(state().lock);
    WORD sel = state().next;
    // The cast keeps the counter 16-bit, and table[sel] replaces any entry already stored at that
    // selector.
    state().next = static_cast<WORD>(sel + 8);
    state().table[sel] = Selector{static_cast<unsigned char*>(base), limit};
    // The first publish after a reset takes selector 0x0117 and returns 0x01170000; the next
    // returns 0x011F0000.
    return DWORD(sel) << 16;
}
bool selector_lookup(DWORD selector, void** base, DWORD* limit) {
    std::lock_guard<std::mutex> g(state().lock);
    // Only the low word of the argument is used, so this takes the bare selector; a 16:16 address
    // like 0x01170000 would look up selector 0 and fail.
    auto it = state().table.find(static_cast<WORD>(selector));
    if (it == state().table.end()) return false;
    *base = it->second.base;
    *limit = it->second.limit;
    return true;
}
}  // namespace win32

LPVOID WINAPI MapSL(DWORD segmented) {
    if (fault::fails(fault::Kind::Handle, "MapSL")) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    const WORD sel = static_cast<WORD>(segmented >> 16);
    const WORD off = static_cast<WORD>(segmented);
    auto it = state().table.find(sel);
    // The limit is inclusive: with limit 0x0FFF, 0x01170FFF maps to base + 0xFFF, while 0x01171000
    // gives null.
    if (it == state().table.end() || off > it->second.limit) return nullptr;
    return it->second.base + off;
}
