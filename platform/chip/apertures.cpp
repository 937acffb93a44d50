// Video memory's tiled layout and the apertures above it: the fixed aperture of the display
// surface and the four windows a register selects (general windows A and B, the depth-buffer
// window, the tiling window). An access to an aperture reaches the bytes of the selected surface
// where its tiled layout keeps them.
#include <cstring>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio_internal.h"

namespace chip {
namespace {

struct Aperture {
    std::uint32_t offset;       // from the video-memory base
    std::uint32_t window_reg;   // register-block offset of the window word (0: the display's)
    bool own_line_length;       // lines as the window word says (else the aperture pitch)
};

// In address order; each aperture spans kApertureSpan bytes.
constexpr Aperture kApertures[] = {
    {0x2000000, 0, false},       // the display surface, no register
    {0x3000000, 0x48C44, false}, // general window A
    {0x4000000, 0x48C48, false}, // general window B
    {0x5000000, 0x48C4C, false}, // depth-buffer window
    {0x6000000, 0x48C50, true},  // tiling window
};
constexpr std::uint32_t kApertureSpan = 0x1000000;

struct ApertureState {
    std::uint32_t pitch = 8192;  // line length of the apertures that do not take it from the word
    std::uint32_t display_width = 640, display_bits = 16;
    bool display_tiled = true;
    std::uint64_t faults = 0;
};

ApertureState& ap() {
    static ApertureState s;
    return s;
}

std::uint32_t flat_vram() { return video_memory(); }

// A window word: the surface's offset / 32 in bits 0-19, the texel size (0 compressed blocks, 1,
// 2, 3 for 8, 16, 32 bits) in bits 30-31; for texels the tiles per row in bits 20-28 and bit 29 for
// narrow lines; for compressed blocks the 64-texel tiles per row in bits 20-25.
struct Window {
    std::uint32_t base;
    std::uint32_t tiles_per_row;
    std::uint32_t bits;  // 0: linear, or compressed blocks
    std::uint32_t line;
    bool blocks;         // 8-byte blocks in tiles of 16 x 16 blocks
};

Window decode_word(std::uint32_t word, bool own_line_length) {
    Window w{(word & 0xFFFFF) * 32, (word >> 20) & 0x1FF, 0, 8192, false};
    const bool narrow = (word >> 29) & 1;
    switch (word >> 30) {
        case 1: w.bits = 8; break;
        case 2: w.bits = 16; w.line = narrow ? 2048 : 4096; break;
        case 3: w.bits = 32; w.line = narrow ? 4096 : 8192; break;
        default:
            w.tiles_per_row = (word >> 20) & 0x3F;
            w.blocks = own_line_length && w.tiles_per_row != 0;
            break;
    }
    if (!own_line_length) w.line = ap().pitch;
    return w;
}

Window display_window() {
    const ApertureState& s = ap();
    const std::uint32_t tile_width = s.display_bits == 32 ? 32 : 64;
    const std::uint32_t bits = s.display_tiled ? s.display_bits : 0;
    return Window{0, (s.display_width + tile_width - 1) / tile_width, bits, s.pitch, false};
}

// Compressed blocks written through the window arrive as one stream of 8-byte blocks in the order
// of the level's block rows (the level 64 x tiles texels wide); the window stores them tiled: for
// each pair of block rows, each block column, the upper block and then the lower one.
std::uint32_t block_stream_offset(const Window& w, std::uint32_t at) {
    const std::uint32_t per_row = w.tiles_per_row * 16;
    const std::uint32_t k = at / 8, bx = k % per_row, by = k / per_row;
    const std::uint32_t tile = (by / 16) * w.tiles_per_row + bx / 16;
    return w.base + tile * 2048 + ((by % 16) / 2) * 256 + (bx % 16) * 16 + (by % 2) * 8 + at % 8;
}

// The video-memory offset of byte `at` of an aperture showing `w`.
std::uint32_t translate(const Window& w, std::uint32_t at) {
    if (w.blocks) return block_stream_offset(w, at);
    const std::uint32_t row = at / w.line, column = at % w.line;
    if (w.bits == 0) return w.base + row * w.line + column;
    const std::uint32_t bytes = w.bits / 8;
    return w.base + mm::tiled_offset(column / bytes, row, w.tiles_per_row, w.bits) + column % bytes;
}

const Aperture* aperture_of(std::uint32_t address, std::uint32_t* at) {
    const std::uint32_t vram = flat_vram();
    for (const Aperture& a : kApertures) {
        if (address >= vram + a.offset && address - (vram + a.offset) < kApertureSpan) {
            *at = address - (vram + a.offset);
            return &a;
        }
    }
    return nullptr;
}

}  // namespace

namespace mm {

std::uint32_t tiled_offset(std::uint32_t x, std::uint32_t y, std::uint32_t tiles_per_row, std::uint32_t bits) {
    switch (bits) {
        case 8: {
            const std::uint32_t tile = (y / 32) * tiles_per_row + x / 64;
            return tile * 2048 + ((y / 8) % 4) * 512 + ((x / 4) % 16) * 32 + (y % 8) * 4 + x % 4;
        }
        case 32: {
            const std::uint32_t tile = (y / 16) * tiles_per_row + x / 32;
            return tile * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 8) * 128 + (y % 8) * 16 + (x % 4) * 4;
        }
        default: {
            const std::uint32_t tile = (y / 16) * tiles_per_row + x / 64;
            return tile * 2048 + ((y / 8) % 2) * 1024 + ((x / 4) % 16) * 64 + (y % 8) * 8 + (x % 4) * 2;
        }
    }
}

bool is_aperture(std::uint32_t address) {
    std::uint32_t at;
    return aperture_of(address, &at) != nullptr;
}

std::uint32_t aperture_read(std::uint32_t address, int size) {
    std::uint32_t at = 0;
    const Aperture* a = aperture_of(address, &at);
    const Window w = a->window_reg ? decode_word(reg32(a->window_reg), a->own_line_length) : display_window();
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= std::uint32_t(vram_byte(translate(w, at + i))) << (8 * i);
    return v;
}

void aperture_write(std::uint32_t address, int size, std::uint32_t v) {
    std::uint32_t at = 0;
    const Aperture* a = aperture_of(address, &at);
    const Window w = a->window_reg ? decode_word(reg32(a->window_reg), a->own_line_length) : display_window();
    for (int i = 0; i < size; ++i) set_vram_byte(translate(w, at + i), static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint8_t vram_byte(std::uint32_t offset) {
    if (offset >= video_memory_size()) {
        ++ap().faults;
        return 0;
    }
    return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(flat_vram()))[offset];
}

void set_vram_byte(std::uint32_t offset, std::uint8_t v) {
    if (offset >= video_memory_size()) {
        ++ap().faults;
        return;
    }
    reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(flat_vram()))[offset] = v;
}

void apertures_reset() { ap() = ApertureState{}; }

}  // namespace mm

void set_aperture_pitch(std::uint32_t bytes) { ap().pitch = bytes ? bytes : 1; }
void set_display_surface(std::uint32_t width, std::uint32_t bits, bool tiled) {
    ap().display_width = width;
    ap().display_bits = bits;
    ap().display_tiled = tiled;
}
std::uint64_t video_memory_faults() { return ap().faults; }

}  // namespace chip
