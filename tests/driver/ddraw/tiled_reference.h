// The tiled layout written out from its byte-offset rules, for tests to place and find texels.
#pragma once

#include <cstdint>

inline std::uint32_t RefTiledOffset(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t bits) {
    if (bits == 8) {
        const std::uint32_t t = (y / 32) * ((width + 63) / 64) + x / 64;
        return t * 2048 + ((y / 8) % 4) * 512 + ((x / 4) % 16) * 32 + (y % 8) * 4 + (x % 4);
    }
    if (bits == 16) {
        const std::uint32_t t = (y / 16) * ((width + 63) / 64) + x / 64;
        return t * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 16) * 64 + (y % 8) * 8 + (x % 4) * 2;
    }
    const std::uint32_t t = (y / 16) * ((width + 31) / 32) + x / 32;
    return t * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 8) * 128 + (y % 8) * 16 + (x % 4) * 4;
}
