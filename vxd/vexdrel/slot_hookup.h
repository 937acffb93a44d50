// The mini-VDD handler table: which of Vexdrel's handlers go into which slot of the VDD's
// mini-dispatch table, and when.
#pragma once

#include <cstdint>

#include "platform/vmm/vmm.h"

enum class SlotCondition : std::uint8_t {
    VgaPath,          // only when the adapter is the VGA adapter
    Always,           // both paths
    OnlyChip80,       // VGA path, ChipId 0x80
    TurnVga,          // VGA path, VMM above 4.03, ChipId 0x8A2200 below revision 2
    PowerSlots,       // both paths, VMM minor version above 3
    VgaNewerVmm,      // VGA path, VMM minor version above 3
};

struct SlotHandler {
    std::uint32_t slot;
    VxdProc handler;
    SlotCondition condition;
};

extern const SlotHandler kSlotHandlers[];
extern const std::uint32_t kSlotHandlerCount;

// Whether a table entry applies to this adapter, chip and VMM version.
bool SlotApplies(SlotCondition condition, bool non_vga, std::uint32_t chip_id, std::uint8_t revision,
                 std::uint32_t vmm_version);
