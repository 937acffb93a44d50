// Processor detection: the vendor decides whether Glovan runs at all, and the feature bits
// choose its processor-specific paths.
#include <cstring>

#include "opengl/context.h"

namespace {

constexpr std::uint32_t kEflagsId = 1u << 21;
constexpr std::uint32_t kIntelCmov = 1u << 15;
constexpr std::uint32_t kAmd3DNow = 1u << 31;

// The processor has CPUID when the identification bit of EFLAGS can be changed.
bool HasCPUID() {
    std::uint32_t before = __readeflags();
    __writeeflags(before ^ kEflagsId);
    std::uint32_t after = __readeflags();
    __writeeflags(before);
    return ((before ^ after) & kEflagsId) != 0;
}

void Vendor(char vendor[13]) {
    int regs[4];
    __cpuid(regs, 0);
    std::memcpy(vendor, &regs[1], 4);
    std::memcpy(vendor + 4, &regs[3], 4);
    std::memcpy(vendor + 8, &regs[2], 4);
    vendor[12] = '\0';
}

}  // namespace

int DetectCPU() {
    g_context.has_3dnow = false;
    g_context.has_cmov = false;
    if (!HasCPUID()) return 0;
    char vendor[13];
    Vendor(vendor);
    int regs[4];
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        __cpuid(regs, 1);
        g_context.has_cmov = (static_cast<std::uint32_t>(regs[3]) & kIntelCmov) != 0;
        return 1;
    }
    if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        // Read the extended feature leaf only when the processor has it.
        __cpuid(regs, static_cast<int>(0x80000000u));
        bool has_leaf = static_cast<std::uint32_t>(regs[0]) >= 0x80000001u;
        if (has_leaf) __cpuid(regs, static_cast<int>(0x80000001u));
        g_context.has_3dnow = has_leaf && (static_cast<std::uint32_t>(regs[3]) & kAmd3DNow) != 0;
        return 1;
    }
    return 0;
}

int QueryCPUVendor() {
    if (!HasCPUID()) return 0;
    char vendor[13];
    Vendor(vendor);
    if (std::strcmp(vendor, "GenuineIntel") == 0) return 1;
    if (std::strcmp(vendor, "AuthenticAMD") == 0) return 2;
    return 0;
}
