// Debugging writers kept for texture work; nothing calls them. One writes a line of hash values,
// the other 16-bit texels as a 24-bit picture, each to a numbered file in the root of drive C.
#include <cstdio>
#include <cstring>

#include "driver/ddraw/texture_load.h"
#include "platform/win32/win32.h"

namespace {

constexpr std::uint32_t kBmpHeaderBytes = 26;  // file header (14) and core header (12)
constexpr std::uint32_t kTexelsPerWrite = 256;

HANDLE create_for_writing(const char* name) {
    return CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Blue, green and red bytes of a 5:6:5 or 4:4:4:4 texel, each field in the top bits of its byte.
void expand(std::uint16_t t, bool argb4444, std::uint8_t* bgr) {
    if (argb4444) {
        bgr[0] = static_cast<std::uint8_t>((t & 0xF) << 4);
        bgr[1] = static_cast<std::uint8_t>(t & 0xF0);
        bgr[2] = static_cast<std::uint8_t>((t >> 4) & 0xF0);
    } else {
        bgr[0] = static_cast<std::uint8_t>((t & 0x1F) << 3);
        bgr[1] = static_cast<std::uint8_t>((t >> 3) & 0xFC);
        bgr[2] = static_cast<std::uint8_t>((t >> 8) & 0xF8);
    }
}

}  // namespace

void WriteHashLog(std::uint32_t hash_index, std::uint32_t n, std::uint32_t start, std::uint32_t mid, std::uint32_t end) {
    char name[32];
    std::snprintf(name, sizeof name, "c:\\hash%d.log", static_cast<int>(n));
    const HANDLE file = create_for_writing(name);
    if (file == INVALID_HANDLE_VALUE) return;
    char line[96];
    const int length = std::snprintf(line, sizeof line, "HashIndex=%u Start=%u Mid=%u End=%u", hash_index, start, mid, end);
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

void DumpTextureBmp(std::uint32_t n, const std::uint16_t* texels, std::uint32_t width, std::uint32_t height, bool argb4444) {
    char name[32];
    std::snprintf(name, sizeof name, "c:\\ztx%d.bmp", static_cast<int>(n));
    const HANDLE file = create_for_writing(name);
    if (file == INVALID_HANDLE_VALUE) return;
    std::uint8_t header[kBmpHeaderBytes] = {'B', 'M'};
    put32(header + 2, width * height * 3 + kBmpHeaderBytes);
    put32(header + 10, kBmpHeaderBytes);
    put32(header + 14, 12);
    put16(header + 18, width);
    put16(header + 20, height);
    put16(header + 22, 1);
    put16(header + 24, 24);
    DWORD written = 0;
    WriteFile(file, header, sizeof header, &written, nullptr);
    std::uint8_t run[3 * kTexelsPerWrite];
    const std::uint32_t count = width * height;
    for (std::uint32_t first = 0; first < count; first += kTexelsPerWrite) {
        const std::uint32_t k = count - first < kTexelsPerWrite ? count - first : kTexelsPerWrite;
        for (std::uint32_t i = 0; i < k; ++i) expand(texels[first + i], argb4444, run + 3 * i);
        WriteFile(file, run, 3 * k, &written, nullptr);
    }
    CloseHandle(file);
}
