// PCI configuration space as the system sees it. Configuration mechanism #1 is reached through
// the port pair 0xCF8 (address) and 0xCFC (data) with _outpd/_inpd of platform/win32/processor.h;
// a backend of this stand-in answers those ports.
#pragma once

#include "platform/win32/win32_types.h"

constexpr WORD PCI_CONFIG_ADDRESS = 0xCF8;
constexpr WORD PCI_CONFIG_DATA = 0xCFC;

// True when a configuration access since the last call could not reach its device completely
// (a backend that goes through the operating system can be refused); the mark is cleared.
// The simulated bridges fail only where the fault gate says so.
BOOL PciTakeAccessFailure();
