// The processor seam: CPUID, EFLAGS' ID bit, MSRs and port I/O, all answered by a fake processor.
#include <cstring>
#include <vector>

#include "platform/win32/control.h"

namespace {

// An inclusive port range with its handler; either the read or the write hook may be empty.
struct PortRange {
    std::uint16_t first, last;
    win32::PortHandler handler;
};

struct ProcessorState {
    // Starts as the fake Pentium II. processor_reset restores the processor, eflags and the nop
    // count to these values, while claimed ports stay until ports_release_all.
    win32::FakeProcessor cpu = win32::processor_pentium2();
    std::uint32_t eflags = 0x00000202;
    std::uint64_t nops = 0;
    std::vector<PortRange> ports;
};

ProcessorState& state() {
    static ProcessorState s;
    return s;
}

constexpr std::uint32_t kEflagsId = 1u << 21;

// Packs four characters into one register in memory order, the way CPUID reports vendor text.
std::uint32_t text4(const char* s) {
    std::uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}

// Vendor leaf: the text is spread over EBX, EDX, ECX.
win32::CpuidLeaf vendor_leaf(std::uint32_t max_leaf, const char* vendor) {
    // Leaf fields run EAX, EBX, ECX, EDX, so EBX takes characters 0 to 3, EDX 4 to 7 and ECX 8 to
    // 11; reading EBX, EDX, ECX in turn gives back the text.
    return {max_leaf, text4(vendor), text4(vendor + 8), text4(vendor + 4)};
}

const PortRange* find_port(std::uint16_t port) {
    // The first matching range wins; because ports_claim inserts at the front, the newest claim
    // shadows any older one that overlaps it.
    for (const PortRange& r : state().ports)
        if (port >= r.first && port <= r.last) return &r;
    return nullptr;
}

std::uint32_t port_read(std::uint16_t port, int size) {
    const PortRange* r = find_port(port);
    // An unclaimed port, or a claimed one without a read hook, reads as all ones at the access
    // width: 0xFF, 0xFFFF or 0xFFFFFFFF.
    if (!r || !r->handler.read) return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    return r->handler.read(port, size);
}

void port_write(std::uint16_t port, int size, std::uint32_t value) {
    const PortRange* r = find_port(port);
    // A write to an unclaimed port, or to one without a write hook, is dropped.
    if (r && r->handler.write) r->handler.write(port, size, value);
}

}  // namespace

namespace win32 {

FakeProcessor processor_pentium2() {
    FakeProcessor p;
    p.leaves[0] = vendor_leaf(2, "GenuineIntel");
    // Family 6, model 5; FPU, TSC, MSR, CX8, MTRR, CMOV, MMX, FXSR.
    p.leaves[1] = {0x00000652, 0, 0, (1u << 0) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 12) | (1u << 15) |
                                         (1u << 23) | (1u << 24)};
    p.leaves[0x80000000] = {0, 0, 0, 0};
    p.msrs[0xFE] = 0x508;  // MTRRcap: 8 variable ranges, fixed ranges, write-combining
    return p;
}

FakeProcessor processor_k6_2() {
    FakeProcessor p;
    p.leaves[0] = vendor_leaf(1, "AuthenticAMD");
    // Family 5, model 8; FPU, TSC, MSR, CX8, MMX.
    p.leaves[1] = {0x00000580, 0, 0, (1u << 0) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 23)};
    p.leaves[0x80000000] = {0x80000001, 0, 0, 0};
    p.leaves[0x80000001] = {0x00000580, 0, 0, (1u << 0) | (1u << 4) | (1u << 23) | (1u << 31)};  // 3DNow!
    return p;
}

FakeProcessor processor_pentium() {
    FakeProcessor p;
    p.leaves[0] = vendor_leaf(1, "GenuineIntel");
    p.leaves[1] = {0x00000525, 0, 0, (1u << 0) | (1u << 4) | (1u << 5) | (1u << 8)};
    return p;
}

FakeProcessor processor_486() {
    FakeProcessor p;
    // Without CPUID, __cpuid answers zeros for every leaf and the EFLAGS ID bit cannot be changed.
    p.has_cpuid = false;
    return p;
}

void processor_set(const FakeProcessor& p) { state().cpu = p; }
FakeProcessor& processor_current() { return state().cpu; }

void processor_reset() {
    state().cpu = processor_pentium2();
    state().eflags = 0x00000202;
    state().nops = 0;
}

std::uint64_t processor_nops() { return state().nops; }

void ports_claim(std::uint16_t first, std::uint16_t last, PortHandler handler) {
    state().ports.insert(state().ports.begin(), PortRange{first, last, std::move(handler)});
}
void ports_release_all() { state().ports.clear(); }

}  // namespace win32

void __cpuid(int info[4], int leaf) {
    const win32::FakeProcessor& p = state().cpu;
    win32::CpuidLeaf v{0, 0, 0, 0};
    // A leaf the fake processor does not list comes back as all zeros, as does every leaf when
    // has_cpuid is false.
    if (p.has_cpuid) {
        auto it = p.leaves.find(static_cast<std::uint32_t>(leaf));
        if (it != p.leaves.end()) v = it->second;
    }
    info[0] = static_cast<int>(v.eax);
    info[1] = static_cast<int>(v.ebx);
    info[2] = static_cast<int>(v.ecx);
    info[3] = static_cast<int>(v.edx);
}

std::uint32_t __readeflags() { return state().eflags; }

void __writeeflags(std::uint32_t value) {
    ProcessorState& s = state();
    // Bit 21 keeps its old value on a processor without CPUID: writing 0x00200202 over 0x00000202
    // leaves 0x00000202, while every other bit takes the written value.
    if (!s.cpu.has_cpuid) value = (value & ~kEflagsId) | (s.eflags & kEflagsId);
    s.eflags = value;
}

void ProcessorNop() { ++state().nops; }

std::uint64_t __readmsr(std::uint32_t msr) {
    auto& m = state().cpu.msrs;
    auto it = m.find(msr);
    // An MSR never written and not preset reads as 0. Writes go into the current processor's
    // table, so processor_set or processor_reset discards them.
    return it == m.end() ? 0 : it->second;
}

void __writemsr(std::uint32_t msr, std::uint64_t value) { state().cpu.msrs[msr] = value; }

std::uint8_t _inp(std::uint16_t port) { return static_cast<std::uint8_t>(port_read(port, 1)); }
std::uint16_t _inpw(std::uint16_t port) { return static_cast<std::uint16_t>(port_read(port, 2)); }
std::uint32_t _inpd(std::uint16_t port) { return port_read(port, 4); }
// The output calls answer the value written, whatever the handler does with it.
std::uint8_t _outp(std::uint16_t port, std::uint8_t value) {
    port_write(port, 1, value);
    return value;
}
std::uint16_t _outpw(std::uint16_t port, std::uint16_t value) {
    port_write(port, 2, value);
    return value;
}
std::uint32_t _outpd(std::uint16_t port, std::uint32_t value) {
    port_write(port, 4, value);
    return value;
}
