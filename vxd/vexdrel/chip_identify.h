// Identification of the Vantor chip from its CRTC registers.
#pragma once

// Fills ChipId, ChipRevision, ChipClass, ChipFlags, NewBankRegister, RegisterAccessFlags,
// EngineStatusRegister, StreamsFifoRegister and StreamsModeBits; false when the adapter is not
// an accepted Vantor chip (including a writable CR30). Expects the extended CRTC unlocked and
// Cr36LowBits read.
bool IdentifyChip();
// Sets MemoryClockWorkaround for the chip that needs it.
void CheckMemoryClockWorkaround();
// Reads the video BIOS's refresh-rate scratch registers (indices and start values).
void ReadBiosScratchRegisters();
