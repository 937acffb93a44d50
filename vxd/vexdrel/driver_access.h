// The display driver's records as the mode handlers use them. Every accessor copes with a driver
// that has not registered yet: the steps that need its records are then skipped (a missing lock
// byte counts as unlocked).
#pragma once

#include <cstdint>

#include "platform/vmm/vdd.h"

// The command-buffer record and the display state record; null until registration.
std::uint8_t* CmdBufRecord();
std::uint8_t* DisplayState();
// Display state +0xD8 bit 5: the display driver owns the streams and interrupt registers.
bool DriverOwnsHardwareState();
// Display state +6 bit 2 (the active-output byte).
bool ActiveOutputBit2();
// A Misc Output value with 0x8C or-ed in when display state +6 bit 2 is set.
std::uint8_t MiscOutputBits(std::uint8_t value);
// The command buffer's lock byte; 0 when it is not known.
std::uint8_t LockByte();
// The engine mode word; null until registration.
std::uint8_t* EngineModeWord();
// The CR53 value and the mask of its bits; false until registration.
bool Cr53ValueMask(std::uint8_t* value, std::uint8_t* mask);
// The VDD's display information for the current mode.
DISPLAYINFO CurrentDisplayInfo();
