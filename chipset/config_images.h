// The two bridges' configuration spaces as byte images, and the routines that read them from the
// devices and write them back through configuration mechanism #1.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

constexpr int kConfigSpaceSize = 256;
constexpr DWORD kHostBridgeBase = 0x000;    // device 0 << 11
constexpr DWORD kAgpBridgeBase = 0x800;     // device 1 << 11

// Byte k of an image is configuration register k of its device.
extern std::uint8_t HostImage[kConfigSpaceSize];
extern std::uint8_t BridgeImage[kConfigSpaceSize];
extern std::uint8_t HostBackup[kConfigSpaceSize];    // start-up copy of HostImage
extern std::uint8_t BridgeBackup[kConfigSpaceSize];  // start-up copy of BridgeImage

// Set once both devices were read completely and the chipset check passed; until then no
// configuration register is written.
extern bool ConfigWritesAllowed;

// offset = (device << 11) + register offset (a multiple of 4).
DWORD ReadPciDword(DWORD offset);
void WritePciDword(DWORD offset, DWORD value);

// Fills HostImage, then BridgeImage. FALSE when a device could not be read completely.
BOOL ReadConfigImages();
// Writes all 64 dwords of `host` to device 0, then all 64 of `bridge` to device 1. Does nothing
// and returns FALSE while writes are not allowed; FALSE also when a write did not reach a device.
BOOL WriteConfigImages(const std::uint8_t* host, const std::uint8_t* bridge);
