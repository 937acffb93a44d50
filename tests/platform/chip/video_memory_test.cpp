// The 2D engine on video memory, the tiled layout and the apertures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"

namespace {

class VideoMemory : public testing::Test {
protected:
    std::uint8_t* vram = nullptr;
    void SetUp() override {
        chip::reset();
        vram = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(chip::video_memory()));
    }
    void port(std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) chip::mmio_write32(chip::command_port(), w);
    }
    std::uint16_t u16(std::uint32_t offset) {
        std::uint16_t v;
        std::memcpy(&v, vram + offset, 2);
        return v;
    }
    std::uint32_t u32(std::uint32_t offset) {
        std::uint32_t v;
        std::memcpy(&v, vram + offset, 4);
        return v;
    }
    void set16(std::uint32_t offset, std::uint16_t v) { std::memcpy(vram + offset, &v, 2); }
};

}  // namespace

// Tiled layouts: a 16-bit 64x16 level is one tile, texel (5, 9) at 1024 + 64 + 8 + 2 = 1098; a
// 32-bit 64-wide level has two tiles a row, texel (40, 3) at 2048 + 2 x 128 + 3 x 16 = 2352; an
// 8-bit texel (70, 33) of a 128-wide level lies in tile 3 at 6144 + 32 + 4 + 2 = 6182.
TEST_F(VideoMemory, FillsLandInTheTiledLayout) {
    const struct Case {
        std::uint32_t descriptor, x, y, color, at, bytes;
    } cases[] = {
        {0x12100040, 5, 9, 0xBEEF, 1098, 2},
        {0x13200040, 40, 3, 0x11223344, 2352, 4},
        {0x11080080, 70, 33, 0x5A, 6182, 1},
        {0x10100040, 5, 9, 0xBEEF, 9 * 128 + 10, 2},  // linear: y x stride + x x 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        chip::reset();
        port({0x4BCC8C00, 0x10000, c.descriptor, c.color, c.x | (c.y << 16), 1 | (1 << 16)});
        std::uint32_t got = 0;
        std::memcpy(&got, vram + 0x10000 + c.at, c.bytes);
        EXPECT_EQ(got, c.color);
        // Nothing else changed.
        std::uint32_t nonzero = 0;
        for (std::uint32_t i = 0x10000; i < 0x10000 + 0x4000; ++i) nonzero += vram[i] != 0;
        EXPECT_EQ(nonzero, c.bytes == 1 ? 1u : c.bytes == 2 ? 2u : 4u);
    }
}

TEST_F(VideoMemory, FillRectangleAndItsDescription) {
    port({0x4BCC8C00, 0x1000, 0x10100020, 0x1234, 2 | (3 << 16), 4 | (2 << 16)});  // 32 px linear
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(u16(0x1000 + y * 64 + x * 2), inside ? 0x1234 : 0) << x << "," << y;
        }
    const std::string line = chip::describe(chip::commands().back());
    EXPECT_NE(line.find("2d fill"), std::string::npos) << line;
    EXPECT_NE(line.find("dest 001000 (32 px stride, 16 bpp, linear) colour 00001234 at (2,3) 4x2"), std::string::npos)
        << line;
}

// An overlapping copy within one linear surface: backwards (bits 24-25 clear) from the
// bottom-right corners, every pixel is read before it is overwritten.
TEST_F(VideoMemory, OverlappingCopies) {
    const std::uint32_t base = 0x2000;  // 16 px wide, 16-bit, linear: 32-byte rows
    auto pattern = [&] {
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 16; ++x) set16(base + y * 32 + x * 2, static_cast<std::uint16_t>(y * 16 + x));
    };
    const std::uint32_t d = 0x10100010;
    // Down one line: rows 0-3 to rows 1-4, from (3,3) and (3,4), 4x4.
    pattern();
    port({0x48CC0D40, base, d, base, d, 3 | (3 << 16), 3 | (4 << 16), 4 | (4 << 16)});
    for (std::uint32_t y = 1; y < 5; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(u16(base + y * 32 + x * 2), (y - 1) * 16 + x) << x << "," << y;
    // Right by one on the same lines.
    pattern();
    port({0x48CC0D40, base, d, base, d, 3 | (3 << 16), 4 | (3 << 16), 4 | (4 << 16)});
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 1; x < 5; ++x) EXPECT_EQ(u16(base + y * 32 + x * 2), y * 16 + x - 1) << x << "," << y;
    // Up one line, forwards from the top-left corners.
    pattern();
    port({0x4BCC0D40, base, d, base, d, 0 | (1 << 16), 0, 4 | (4 << 16)});
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(u16(base + y * 32 + x * 2), (y + 1) * 16 + x) << x << "," << y;
}

TEST_F(VideoMemory, KeyedCopySkipsTheKeyColour) {
    const std::uint32_t src = 0x1000, dst = 0x2000, d = 0x10200004;  // 4 px wide, 32-bit
    const std::uint32_t pixels[4] = {0xFF00FF00, 0x00FF00, 0x11111111, 0xFF00FF01};
    std::memcpy(vram + src, pixels, sizeof pixels);
    for (int i = 0; i < 4; ++i) std::memcpy(vram + dst + 4 * i, "\x77\x77\x77\x77", 4);
    port({0x4BCC8F40, src, d, dst, d, 0xFF00FF00, 0, 0, 4 | (1 << 16)});
    EXPECT_EQ(u32(dst + 0), 0x77777777u) << "the key, top byte and all";
    EXPECT_EQ(u32(dst + 4), 0x00FF00u) << "the key colour without the top byte is copied";
    EXPECT_EQ(u32(dst + 8), 0x11111111u);
    EXPECT_EQ(u32(dst + 12), 0xFF00FF01u);
    const std::string line = chip::describe(chip::commands().back());
    EXPECT_NE(line.find("key FF00FF00"), std::string::npos) << line;
}

TEST_F(VideoMemory, OtherRasterOperationsChangeNothing) {
    port({0x4B558C00, 0x1000, 0x10100020, 0x1234, 0, 4 | (4 << 16)});
    EXPECT_EQ(u16(0x1000), 0);
}

TEST_F(VideoMemory, PixelsBeyondVideoMemoryAreNotTouched) {
    const std::uint32_t last = chip::video_memory_size() - 2;
    port({0x4BCC8C00, last, 0x10100010, 0xABCD, 0, 2 | (1 << 16)});
    EXPECT_EQ(u16(last), 0xABCD);
    EXPECT_EQ(chip::video_memory_faults(), 2u) << "one pixel of two bytes beyond the end";
}

// The tiling window: word 0x200 | 1 << 20 | 1 << 29 | 2 << 30 selects a 16-bit surface at 0x4000
// (0x200 x 32), one tile a row, with narrow 2048-byte lines: aperture byte 9 x 2048 + 5 x 2
// is texel (5, 9), at 0x4000 + 1098.
TEST_F(VideoMemory, TilingWindowApertureLines) {
    const std::uint32_t aperture = chip::video_memory() + 0x6000000;
    chip::mmio_write32(chip::register_block() + 0x48C50, 0x200 | (1u << 20) | (1u << 29) | (2u << 30));
    chip::mmio_write16(aperture + 9 * 2048 + 5 * 2, 0xBEEF);
    EXPECT_EQ(u16(0x4000 + 1098), 0xBEEF);
    EXPECT_EQ(chip::mmio_read16(aperture + 9 * 2048 + 5 * 2), 0xBEEF);
    EXPECT_EQ(chip::reg32(0x48C50), 0x200 | (1u << 20) | (1u << 29) | (2u << 30)) << "the raw word";
    // Without bit 29 the lines are 4096 bytes.
    chip::mmio_write32(chip::register_block() + 0x48C50, 0x200 | (1u << 20) | (2u << 30));
    chip::mmio_write16(aperture + 9 * 4096 + 5 * 2, 0x1234);
    EXPECT_EQ(u16(0x4000 + 1098), 0x1234);
    // 32 bits, two tiles a row, 8192-byte lines: texel (40, 3) at 2352.
    chip::mmio_write32(chip::register_block() + 0x48C50, 0x200 | (2u << 20) | (3u << 30));
    chip::mmio_write32(aperture + 3 * 8192 + 40 * 4, 0x11223344);
    EXPECT_EQ(u32(0x4000 + 2352), 0x11223344u);
}

// The general windows and the display's fixed aperture step by the aperture pitch.
TEST_F(VideoMemory, OtherAperturesUseTheAperturePitch) {
    chip::set_aperture_pitch(8192);
    chip::set_display_surface(64, 16, true);
    chip::mmio_write16(chip::video_memory() + 0x2000000 + 9 * 8192 + 5 * 2, 0x0101);
    EXPECT_EQ(u16(1098), 0x0101) << "the display surface at offset 0";
    chip::mmio_write32(chip::register_block() + 0x48C48, 0x200 | (1u << 20) | (1u << 29) | (2u << 30));
    chip::mmio_write16(chip::video_memory() + 0x4000000 + 9 * 8192 + 5 * 2, 0x0202);
    EXPECT_EQ(u16(0x4000 + 1098), 0x0202) << "window B, its own word's surface";
}
