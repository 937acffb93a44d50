// Routines shared by the mode, register and power handlers.
#pragma once

#include <cstdint>

#include "platform/vmm/vmm.h"

// Saves the streams state and stops the streams processor before a VGA VM takes the screen.
void StopEngineForVga();
// Reloads a full-screen VM's text or TV timing once after a switch to VGA.
void ReloadCrtcTiming(VMHANDLE vm);
// SAVE_REGISTERS for a VM.
void SaveVmRegistersOf(VMHANDLE vm);
// Trapping of the 17 engine ports (with VddBankActive, not on class bit 2 chips).
void SetEnginePortTrapping(bool enable);
// Trapping of ports 4AE8h and 4AE9h; only where their handler is installed.
void SetControlPortTrapping(bool enable);
// The memory-clock workaround of chip 0x890100. Saving keeps SR10/SR11 as the desktop's clock,
// only while the clock is not lowered.
void SaveDesktopMemoryClock();
void LowerMemoryClock();
// The register that holds a "streams on" value in bits 2-3 (01b or 11b).
inline bool StreamsOn(std::uint8_t cr67) { return (cr67 & 0x04) != 0; }
