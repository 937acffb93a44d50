// Selectors: GDT selectors built from real descriptor words, a selector's descriptor, and the
// mapping of a selector (GDT, or a 16-bit program's LDT selector, which the Win32 stand-in's
// selector table holds) or of a client's segment:offset pair to a flat address.
#include <cstring>
#include <map>

#include "platform/fault/gate.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vmm_internal.h"
#include "platform/win32/control_memory.h"

namespace {

struct Descriptor {
    std::uint32_t low, high;
};

struct SelectorState {
    std::map<std::uint16_t, Descriptor> gdt;
    std::uint16_t next = 0x0100;
};

SelectorState& st() {
    static SelectorState s;
    return s;
}

std::uint32_t descriptor_base(const Descriptor& d) { return (d.low >> 16) | (d.high & 0xFF) << 16 | (d.high & 0xFF000000u); }
std::uint32_t descriptor_limit(const Descriptor& d) {
    const std::uint32_t field = (d.low & 0xFFFF) | (d.high & 0xF0000);
    return (d.high & 0x00800000u) ? (field << 12 | 0xFFF) : field;
}

// The descriptor of a GDT selector; null for another one.
const Descriptor* gdt_entry(std::uint32_t selector) {
    const std::uint16_t sel = static_cast<std::uint16_t>(selector);
    if (sel == 0) return nullptr;
    auto it = st().gdt.find(static_cast<std::uint16_t>(sel & ~3u));
    return it == st().gdt.end() ? nullptr : &it->second;
}

// Base and limit of a GDT or LDT selector; false for an unknown one.
bool resolve(std::uint32_t selector, std::uint32_t* base, std::uint32_t* limit) {
    const std::uint16_t sel = static_cast<std::uint16_t>(selector);
    if (sel == 0) return false;
    if (const Descriptor* d = gdt_entry(sel)) {
        *base = descriptor_base(*d);
        *limit = descriptor_limit(*d);
        return true;
    }
    void* flat = nullptr;
    DWORD ldt_limit = 0;
    if (!win32::selector_lookup(sel, &flat, &ldt_limit)) return false;
    *base = linear_of(flat);
    *limit = ldt_limit;
    return true;
}

}  // namespace

namespace vmm {

void reset_selectors() { st() = SelectorState{}; }
std::size_t gdt_selectors() { return st().gdt.size(); }
bool gdt_descriptor(std::uint16_t selector, std::uint32_t* low, std::uint32_t* high) {
    const Descriptor* d = gdt_entry(selector);
    if (!d) return false;
    *low = d->low;
    *high = d->high;
    return true;
}

}  // namespace vmm

namespace {
[[maybe_unused]] const bool kCounted = fault::count_outstanding("VMM GDT selectors", vmm::gdt_selectors);
}

void _BuildDescriptorDWORDs(std::uint32_t base, std::uint32_t limit, std::uint8_t access, std::uint8_t granularity,
                            std::uint32_t, std::uint32_t* low, std::uint32_t* high) {
    // The limit is in bytes; with the granularity bit it is stored in pages.
    if (granularity & 0x80) limit >>= 12;
    *low = (base << 16) | (limit & 0xFFFF);
    *high = (base & 0xFF000000u) | ((granularity & 0xF0u) << 16) | (limit & 0xF0000u) |
            (static_cast<std::uint32_t>(access) << 8) | ((base >> 16) & 0xFF);
}

std::uint32_t _Allocate_GDT_Selector(std::uint32_t low, std::uint32_t high, std::uint32_t) {
    if (fault::fails(fault::Kind::Handle, "_Allocate_GDT_Selector")) return 0;
    SelectorState& s = st();
    const std::uint16_t index = s.next;
    s.next = static_cast<std::uint16_t>(s.next + 8);
    s.gdt[index] = Descriptor{low, high};
    // The selector's requested privilege is the descriptor's.
    return index | ((high >> 13) & 3);
}

bool _Free_GDT_Selector(std::uint16_t selector, std::uint32_t) {
    return st().gdt.erase(static_cast<std::uint16_t>(selector & ~3u)) != 0;
}

std::uint32_t _SelectorMapFlat(VMHANDLE, std::uint32_t selector, std::uint32_t) {
    if (fault::fails(fault::Kind::Handle, "_SelectorMapFlat", vmm::hex(selector & 0xFFFF).c_str())) return 0xFFFFFFFFu;
    std::uint32_t base = 0, limit = 0;
    return resolve(selector, &base, &limit) ? base : 0xFFFFFFFFu;
}

void _GetDescriptor(std::uint32_t selector, VMHANDLE, std::uint32_t, std::uint32_t* low, std::uint32_t* high) {
    *low = *high = 0;
    if (fault::fails(fault::Kind::Handle, "_GetDescriptor", vmm::hex(selector & 0xFFFF).c_str())) return;
    if (vmm::gdt_descriptor(static_cast<std::uint16_t>(selector), low, high)) return;
    // A 16-bit program's LDT selector: a present ring-3 data segment over its base and limit; past
    // 1 MB the limit counts whole pages, so it is rounded down to one.
    std::uint32_t base = 0, limit = 0;
    if (!resolve(selector, &base, &limit)) return;
    if (limit <= 0xFFFFF) return _BuildDescriptorDWORDs(base, limit, 0xF2, 0x00, 0, low, high);
    _BuildDescriptorDWORDs(base, ((limit + 1) & ~0xFFFu) - 1, 0xF2, 0x80, 0, low, high);
}

std::uint32_t Map_Flat(const Client_Reg_Struc* client, std::uint8_t segment_offset, std::uint8_t offset_offset) {
    std::uint16_t segment = 0, offset = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(client);
    std::memcpy(&segment, bytes + segment_offset, 2);
    std::memcpy(&offset, bytes + offset_offset, 2);
    if (fault::fails(fault::Kind::Handle, "Map_Flat", vmm::hex(segment).c_str())) return 0xFFFFFFFFu;
    std::uint32_t base = 0, limit = 0;
    if (!resolve(segment, &base, &limit) || offset > limit) return 0xFFFFFFFFu;
    return base + offset;
}
