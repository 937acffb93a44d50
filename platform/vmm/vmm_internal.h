// Shared between the VMM stand-in's own files.
#pragma once

#include <string>

namespace vmm {

void reset_vms();
void reset_hooks();
void reset_memory();
void reset_vdd();
void reset_configmg();

// Names compare without case (SYSTEM.INI keys, registry value names).
std::string lower_case(std::string s);

}  // namespace vmm
