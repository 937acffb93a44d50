// The dump file: four images interleaved register by register, in the DOS text convention.
#include "chipset/config_dump.h"

#include <cstdio>
#include <cstring>

#include "chipset/config_images.h"

// Inserts a 0x0D before each 0x0A; for example {0x41, 0x0A} becomes {0x41, 0x0D, 0x0A}. Reserving
// an eighth extra leaves room for some 0x0A bytes before the vector grows.
std::vector<std::uint8_t> EncodeDumpText(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size + size / 8);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x0A) out.push_back(0x0D);
        out.push_back(data[i]);
    }
    return out;
}

// Only a 0x0D directly followed by 0x0A is collapsed; for example {0x0D, 0x0D, 0x0A} gives {0x0D,
// 0x0A}. Reading stops once `limit` data bytes are out, so anything after them is ignored.
std::vector<std::uint8_t> DecodeDumpText(const std::vector<std::uint8_t>& file, std::size_t limit) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < file.size() && out.size() < limit; ++i) {
        if (file[i] == 0x0D && i + 1 < file.size() && file[i + 1] == 0x0A) ++i;
        out.push_back(file[i]);
    }
    return out;
}

namespace {

// The data bytes of the dump file, or false when it cannot be opened or is short.
bool read_dump(const char* path, std::uint8_t data[kConfigDumpDataBytes]) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // A file of 1024 data bytes is at most 2048 bytes long; more is never read.
    std::vector<std::uint8_t> bytes(2 * kConfigDumpDataBytes);
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got);
    std::vector<std::uint8_t> decoded = DecodeDumpText(bytes, kConfigDumpDataBytes);
    // Returns before the copy, so a short or truncated file leaves the caller's buffer untouched.
    if (decoded.size() < static_cast<std::size_t>(kConfigDumpDataBytes)) return false;
    std::memcpy(data, decoded.data(), kConfigDumpDataBytes);
    return true;
}

}  // namespace

bool SaveConfigDump(const char* path) {
    std::uint8_t data[kConfigDumpDataBytes];
    // Record i occupies data[4i..4i+3]; for example record 2 is bytes 8 to 11: host, bridge, host
    // backup, bridge backup.
    for (int i = 0; i < kConfigDumpRecords; ++i) {
        data[4 * i] = HostImage[i];
        data[4 * i + 1] = BridgeImage[i];
        data[4 * i + 2] = HostBackup[i];
        data[4 * i + 3] = BridgeBackup[i];
    }
    std::vector<std::uint8_t> text = EncodeDumpText(data, sizeof data);
    // Writes to path + ".new" and renames it over path only after a complete write and close. On
    // any failure the temporary file is removed and the old dump stays.
    std::string temp = std::string(path) + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool LoadConfigDump(const char* path) {
    std::uint8_t data[kConfigDumpDataBytes];
    if (!read_dump(path, data)) return false;
    for (int i = 0; i < kConfigDumpRecords; ++i) {
        HostImage[i] = data[4 * i];
        BridgeImage[i] = data[4 * i + 1];
        HostBackup[i] = data[4 * i + 2];
        BridgeBackup[i] = data[4 * i + 3];
    }
    return true;
}

bool LoadConfigDumpWorking(std::uint8_t* host, std::uint8_t* bridge, const char* path) {
    std::uint8_t data[kConfigDumpDataBytes];
    if (!read_dump(path, data)) return false;
    // Takes only offsets 4i and 4i+1 of each record. `host` and `bridge` each need room for 256
    // bytes.
    for (int i = 0; i < kConfigDumpRecords; ++i) {
        host[i] = data[4 * i];
        bridge[i] = data[4 * i + 1];
    }
    return true;
}
