// State of the mode and register handlers that the VM messages also touch.
#pragma once

#include <cstdint>

struct ModeHandlerState {
    std::uint8_t PendingIntRestore;   // set by Create_VM, consumed by RestoreVmRegisters
    std::uint32_t SavedStreamsFifo;   // the streams FIFO register saved for a DOS VM
    std::uint8_t MemoryClockLowered;  // the lowered memory clock is active
    std::uint8_t ClockSaved;          // the memory clock registers were saved
};

extern ModeHandlerState ModeState;
