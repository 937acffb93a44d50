// Register-level calling convention of ring-0 code: a register set passed in and out.
#pragma once

#include <cstdint>
#include <cstring>

// The general registers and the flags a ring-0 routine reads and returns.
struct VxdRegs {
    std::uint32_t EAX = 0, EBX = 0, ECX = 0, EDX = 0, ESI = 0, EDI = 0, EBP = 0;
    std::uint32_t EFLAGS = 0;
    // For routines called with stack arguments (C convention): the address of the first argument.
    std::uint32_t ESP = 0;
};

constexpr std::uint32_t CF_MASK = 0x0001;  // carry
constexpr std::uint32_t ZF_MASK = 0x0040;  // zero
constexpr std::uint32_t DF_MASK = 0x0400;  // direction

inline bool carry(const VxdRegs& r) { return (r.EFLAGS & CF_MASK) != 0; }
inline void set_carry(VxdRegs& r) { r.EFLAGS |= CF_MASK; }
inline void clear_carry(VxdRegs& r) { r.EFLAGS &= ~CF_MASK; }
inline std::uint16_t reg_ax(const VxdRegs& r) { return static_cast<std::uint16_t>(r.EAX); }
inline std::uint8_t reg_cl(const VxdRegs& r) { return static_cast<std::uint8_t>(r.ECX); }
// The n-th stack argument (from 0) of a routine called with stack arguments (0 when there is no
// argument list).
inline std::uint32_t stack_arg(const VxdRegs& r, unsigned n) {
    if (r.ESP == 0) return 0;
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(r.ESP)) + 4 * n, 4);
    return v;
}

// A routine entered with registers: control procedures, mini-VDD handlers, I/O trap handlers,
// event callbacks, interrupt hooks.
typedef void (*VxdProc)(VxdRegs& regs);

// A 32-bit address field that holds a pointer (the system is i686).
inline std::uint32_t linear_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
template <typename T>
inline T* pointer_of(std::uint32_t linear) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(linear));
}
