// Shared between the VMM stand-in's own files.
#pragma once

#include <cstdint>
#include <string>

namespace vmm {

void reset_vms();
void reset_hooks();
void reset_memory();
void reset_vdd();
void reset_configmg();

// Names compare without case (SYSTEM.INI keys, registry value names).
std::string lower_case(std::string s);
// A number in hexadecimal with an "h" as the VMM's documents write it (e.g. "A0000h"), for the
// fault gate's record.
std::string hex(std::uint32_t value);

}  // namespace vmm
