// ConfigDumpFile, "brivane.dmp" in the current directory: 256 records of four bytes (HostImage[i],
// BridgeImage[i], HostBackup[i], BridgeBackup[i]), written as a DOS text stream: a data byte 0x0A
// is stored as 0x0D 0x0A, and on reading the pair 0x0D 0x0A gives back 0x0A.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr char ConfigDumpFile[] = "brivane.dmp";
constexpr int kConfigDumpRecords = 256;
constexpr int kConfigDumpDataBytes = 4 * kConfigDumpRecords;

// The file's bytes for `data` (0x0A -> 0x0D 0x0A), and the data bytes of a file's bytes (0x0D 0x0A
// -> 0x0A; a lone 0x0D is data), at most `limit` of them.
std::vector<std::uint8_t> EncodeDumpText(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> DecodeDumpText(const std::vector<std::uint8_t>& file, std::size_t limit);

// Writes the four images to the dump file. The old file is replaced only once the new one is
// completely written; false when it could not be created or written.
bool SaveConfigDump(const char* path = ConfigDumpFile);
// Reads the dump file into all four images. False, with no image changed, when the file cannot be
// opened or holds fewer than 1024 data bytes.
bool LoadConfigDump(const char* path = ConfigDumpFile);
// Reads bytes 0 and 1 of every record into `host` and `bridge` (bytes 2 and 3 are dropped); the
// same rule as LoadConfigDump: both are left unchanged unless all 1024 data bytes are there.
bool LoadConfigDumpWorking(std::uint8_t* host, std::uint8_t* bridge, const char* path = ConfigDumpFile);
