// The processor as the system sees it: identification, the time-stamp counter, MSRs, EFLAGS and
// port I/O. Every access goes through this seam; tests choose the processor (see control.h).
#pragma once

#include <cstdint>

// CPUID: info receives EAX, EBX, ECX, EDX of the leaf.
void __cpuid(int info[4], int leaf);
// EFLAGS: only the ID bit (bit 21) is modelled; it toggles only on a processor that has CPUID.
std::uint32_t __readeflags();
void __writeeflags(std::uint32_t value);
// The time-stamp counter. clang reserves the name __rdtsc for its own builtin and refuses a
// definition of it, so the seam defines the counter as ReadTimeStampCounter and the name the
// system's code calls stands for it.
std::uint64_t ReadTimeStampCounter();
#define __rdtsc ReadTimeStampCounter
// One no-operation instruction, the body of a busy loop; the stand-in counts them. Named like the
// time-stamp counter above for the same reason.
void ProcessorNop();
#define __nop ProcessorNop
std::uint64_t __readmsr(std::uint32_t msr);
void __writemsr(std::uint32_t msr, std::uint64_t value);

// Port I/O (VGA ports, PCI configuration ports, port 80h): routed to the stand-in that owns the port.
std::uint8_t _inp(std::uint16_t port);
std::uint16_t _inpw(std::uint16_t port);
std::uint32_t _inpd(std::uint16_t port);
std::uint8_t _outp(std::uint16_t port, std::uint8_t value);
std::uint16_t _outpw(std::uint16_t port, std::uint16_t value);
std::uint32_t _outpd(std::uint16_t port, std::uint32_t value);
