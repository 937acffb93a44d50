// The chip's VGA registers as Vexdrel reaches them: every access leaves the index register as
// it found it.
#pragma once

#include <cstdint>

// Unlocks the extended CRTC registers (CR38 = 0x48, CR39 = 0xA5).
void UnlockExtendedCrtc();
std::uint8_t ReadCrtc(std::uint8_t index);
void WriteCrtc(std::uint8_t index, std::uint8_t value);
std::uint8_t ReadSequencer(std::uint8_t index);
