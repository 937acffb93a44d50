// The chip's VGA registers as Vexdrel reaches them: every access leaves the index register as
// it found it.
#pragma once

#include <cstdint>

// Unlocks the extended CRTC registers (CR38 = 0x48, CR39 = 0xA5).
void UnlockExtendedCrtc();
std::uint8_t ReadCrtc(std::uint8_t index);
void WriteCrtc(std::uint8_t index, std::uint8_t value);
std::uint8_t ReadSequencer(std::uint8_t index);
void WriteSequencer(std::uint8_t index, std::uint8_t value);
std::uint8_t ReadGraphics(std::uint8_t index);
void WriteGraphics(std::uint8_t index, std::uint8_t value);
// Read-modify-write: register = (register & keep) | set.
void UpdateCrtc(std::uint8_t index, std::uint8_t keep, std::uint8_t set);
void UpdateSequencer(std::uint8_t index, std::uint8_t keep, std::uint8_t set);
// Misc Output: read back at 3CCh, written at 3C2h.
std::uint8_t ReadMiscOutput();
void WriteMiscOutput(std::uint8_t value);
// CR38 = 0x48 and CR39 = `cr39` (0xA5, or 0xA0 where a handler unlocks with it).
void UnlockExtendedCrtcWith(std::uint8_t cr39);
// Writes a sequencer register with SR08 = 6 around the write (SR08 put back afterwards).
void WriteUnlockedSequencer(std::uint8_t index, std::uint8_t value);
