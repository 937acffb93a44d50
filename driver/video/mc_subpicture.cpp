// The subpicture: an overlay graphic the client keeps in the bitmap buffer (alpha level and palette
// index per byte) with a sixteen-colour YCrCb palette, blended by the 3D engine over each picture
// shown through a display buffer. The palette and the bitmap are taken over into one texture of a
// pair each while the engine may still read the other. The client's rectangle and pitch are kept
// within the surface, the bitmap buffer and the textures allocated for them.
#include <array>
#include <cstring>

#include "driver/core/cmdbuf_state.h"
#include "driver/video/mc_state.h"

namespace {

constexpr std::uint32_t kTileBytes = 64, kTileLines = 32, kTileSize = kTileBytes * kTileLines;
constexpr std::uint32_t kGroupLines = 8, kColumnBytes = 4;
constexpr std::uint32_t kPaletteEntries = 16, kPaletteRowBytes = 32;

std::uint8_t* at(std::uint32_t address) { return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address)); }

std::uint32_t f2u(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The chroma terms of the palette conversion for chroma values 0 to 127, each the BT.601 product
// for max(k, 16) - 128 in thousandths: red 1.596 / 2 (stored as the byte of the negative value),
// green from red -0.813 (rounded towards zero) and from blue -0.391.
enum ChromaTerm { RedFromCr, GreenFromCr, GreenFromCb };
constexpr std::array<std::uint8_t, 128> chroma_table(ChromaTerm term) {
    std::array<std::uint8_t, 128> t{};
    for (std::uint32_t k = 0; k < 128; ++k) {
        const std::uint32_t m = 128 - (k < 16 ? 16 : k);  // the size of the negative difference
        if (term == RedFromCr) t[k] = static_cast<std::uint8_t>(256 - (m * 798 + 500) / 1000);
        else if (term == GreenFromCr) t[k] = static_cast<std::uint8_t>(m * 813 / 1000);
        else t[k] = static_cast<std::uint8_t>((m * 391 + 500) / 1000);
    }
    return t;
}
constexpr std::array<std::uint8_t, 128> kRedFromCr = chroma_table(RedFromCr);
constexpr std::array<std::uint8_t, 128> kGreenFromCr = chroma_table(GreenFromCr);
constexpr std::array<std::uint8_t, 128> kGreenFromCb = chroma_table(GreenFromCb);

// A table's term for chroma k: the upper half mirrors the lower one as -1 - t(255 - k).
int term(const std::array<std::uint8_t, 128>& table, bool negative, std::uint32_t k) {
    const auto value = [&](std::uint32_t i) { return negative ? int(table[i]) - 256 : int(table[i]); };
    return k < 128 ? value(k) : -1 - value(255 - k);
}

// The studio-range luma expansion: round(255 (Y - 16) / 219), within 0..255.
int luma(std::uint32_t y) {
    if (y < 16) return 0;
    const std::uint32_t v = (510 * (y - 16) + 219) / 438;
    return v > 255 ? 255 : static_cast<int>(v);
}

// The top four bits of a sum held within 0..255 (every sum here lies within -256..511, where
// this is the chip's rule: bit 9 set below 0, else bit 8 set above 255).
std::uint32_t nibble(int sum) {
    const std::uint32_t s = static_cast<std::uint32_t>(sum) & 0x3FF;
    if (s & 0x200) return 0;
    if (s & 0x100) return 15;
    return s >> 4;
}

// The smallest of the sizes not below v, else 1024; with its power of two.
std::uint32_t texture_size(std::uint32_t v, std::uint32_t smallest, std::uint32_t* log2) {
    std::uint32_t size = smallest, shift = static_cast<std::uint32_t>(__builtin_ctz(smallest));
    while (size < v && size < 512) size <<= 1, ++shift;
    if (size < v) size = 1024, shift = 10;
    if (log2) *log2 = shift;
    return size;
}

void convert_palette(const std::uint8_t* sub, std::uint32_t texture) {
    std::uint8_t* out = at(texture);
    for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
        const std::uint16_t colour = McPaletteColor(rec::get<std::uint32_t>(sub, mcsub::kPalette + 4 * i));
        for (std::uint32_t a = 0; a < 16; ++a)
            rec::put<std::uint16_t>(out, a * kPaletteRowBytes + 2 * i, static_cast<std::uint16_t>((a << 12) | colour));
    }
}

// Copies the bitmap into texture `t` in tiles of 64 bytes by 32 lines: tile rows 32 x texture
// width bytes apart, the tiles of a row 2048 bytes apart, a tile as four groups of 8 lines, each
// group as sixteen 4-byte columns of 8 lines.
bool tile_bitmap(const McLibrary& m, std::uint32_t pitch, const McSubRect& r, const McBlock& t,
                 std::uint32_t texture_width) {
    const std::uint32_t across = (r.bitmap_width + kTileBytes - 1) / kTileBytes;
    const std::uint32_t down = (r.bitmap_height + kTileLines - 1) / kTileLines;
    const std::uint64_t read_end = std::uint64_t(down * kTileLines - 1) * pitch + across * kTileBytes;
    const std::uint64_t write_end = std::uint64_t(down - 1) * kTileLines * texture_width + across * kTileSize;
    if (read_end > m.bitmap.bytes || write_end > t.bytes) return false;
    const std::uint8_t* source = at(m.bitmap.address);
    std::uint8_t* texture = at(t.address);
    for (std::uint32_t ty = 0; ty < down; ++ty)
        for (std::uint32_t tx = 0; tx < across; ++tx) {
            std::uint8_t* tile = texture + ty * kTileLines * texture_width + tx * kTileSize;
            for (std::uint32_t y = 0; y < kTileLines; ++y) {
                const std::uint8_t* line = source + (ty * kTileLines + y) * pitch + tx * kTileBytes;
                std::uint8_t* group = tile + (y / kGroupLines) * (kGroupLines * kTileBytes) + (y % kGroupLines) * kColumnBytes;
                for (std::uint32_t c = 0; c < kTileBytes / kColumnBytes; ++c)
                    std::memcpy(group + c * kGroupLines * kColumnBytes, line + c * kColumnBytes, kColumnBytes);
            }
        }
    return true;
}

}  // namespace

std::uint16_t McPaletteColor(std::uint32_t entry) {
    const std::uint32_t y = (entry >> 16) & 0xFF, cr = (entry >> 8) & 0xFF, cb = entry & 0xFF;
    const int base = luma(y);
    const std::uint32_t r = nibble(base + 2 * term(kRedFromCr, true, cr));
    const std::uint32_t g = nibble(base + term(kGreenFromCr, false, cr) + term(kGreenFromCb, false, cb));
    const std::uint32_t b = nibble(base + 2 * (int(cb) - 128));
    return static_cast<std::uint16_t>((r << 8) | (g << 4) | b);
}

std::uint32_t McBitmapFormat(std::uint32_t width, std::uint32_t height) {
    std::uint32_t w = 0, h = 0;
    texture_size(width, 64, &w);
    texture_size(height, 32, &h);
    return 0x62000700u | w | (h << 4);
}

bool McSubpictureRectangle(SharedDriverData* sd, McSubRect* r) {
    const McLibrary& m = Mc;
    if (!m.record || !r) return false;
    const std::uint8_t* sub = m.record + mci::kSize;
    const std::uint32_t top_left = mcsub::TopLeft.get(sub), bottom_right = mcsub::BottomRight.get(sub);
    const std::uint32_t x1 = top_left & 0xFFFF, y1 = top_left >> 16;
    std::uint32_t x2 = bottom_right & 0xFFFF, y2 = bottom_right >> 16;
    // Within the surface and the textures (the bitmap buffer holds the surface's lines).
    const std::uint32_t limit_w = m.width < m.texture_width ? m.width : m.texture_width;
    const std::uint32_t limit_h = m.height < m.texture_height ? m.height : m.texture_height;
    if (x1 >= limit_w || y1 >= limit_h || x2 < x1 || y2 < y1) return false;
    if (x2 >= limit_w) x2 = limit_w - 1;
    if (y2 >= limit_h) y2 = limit_h - 1;
    r->bitmap_width = x2 - x1 + 1;
    r->bitmap_height = y2 - y1 + 1;
    // Scaled from the surface to the shown size.
    const std::uint32_t shown = sdd::McShownSize.get(sd), surface = sdd::McSurfaceSize.get(sd);
    const std::uint32_t sw = shown >> 16, sh = shown & 0xFFFF, fw = surface >> 16, fh = surface & 0xFFFF;
    r->x = x1;
    r->width = r->bitmap_width;
    r->y = y1;
    r->height = r->bitmap_height;
    if (sw && fw && sw != fw) {
        r->x = x1 * sw / fw;
        r->width = r->bitmap_width * sw / fw;
    }
    if (sh && fh && sh != fh) {
        r->y = y1 * sh / fh;
        r->height = r->bitmap_height * sh / fh;
    }
    // The quad stays inside the destination buffer (W pixels by L lines).
    if (r->x >= m.W || r->y >= m.L) return false;
    if (r->width > m.W - r->x) r->width = m.W - r->x;
    if (r->height > m.L - r->y) r->height = m.L - r->y;
    return true;
}

void McSubpictureUpdate(SharedDriverData*, std::uint32_t structure, const McSubRect& r) {
    McLibrary& m = Mc;
    if (!m.record || !((structure & 64) || structure == 48)) return;
    const std::uint8_t* sub = m.record + mci::kSize;
    const std::uint32_t flags = mcsub::Flags.get(sub);
    if (flags & mcsub::PaletteChanged) {
        const std::uint32_t next = m.palette_current ^ 1;
        convert_palette(sub, m.palette_block.address + next * kMcPaletteTextureStride);
        m.palette_current = next;
        m.palette_mark = true;
    }
    if (flags & mcsub::BitmapChanged) {
        const std::uint32_t next = static_cast<std::uint32_t>(m.bitmap_current + 1) & 1;
        std::uint32_t pitch = mcsub::Pitch.get(sub) & ~3u;
        if (pitch > m.W) pitch = m.W;
        const std::uint32_t texture_width = texture_size(r.bitmap_width, 64, nullptr);
        if (tile_bitmap(m, pitch, r, m.textures[next], texture_width)) {
            m.bitmap_current = static_cast<std::int32_t>(next);
            m.bitmap_format = McBitmapFormat(r.bitmap_width, r.bitmap_height);
        }
    }
}

void McDrawQuad(SharedDriverData* sd, const McBlock& dest, const McSubRect& r) {
    McLibrary& m = Mc;
    if (m.bitmap_current < 0) return;
    const McBlock& bitmap = m.textures[m.bitmap_current];
    WriteCommandPort(0xC00F0000u);
    WriteCommandPort(CmdSetRegisters(0x1E, 3));
    WriteCommandPort(0x44000045u);
    WriteCommandPort(McEngineAddress(sd, m.palette_block,
                                     m.palette_block.address + m.palette_current * kMcPaletteTextureStride));
    WriteCommandPort(0x00650001u);
    WriteCommandPort(CmdSetRegisters(0x22, 1));
    WriteCommandPort(McEngineAddress(sd, bitmap, bitmap.address) + 3);
    WriteCommandPort(CmdSetRegisters(0x24, 1));
    WriteCommandPort(0x00900400u);
    WriteCommandPort(CmdSetRegisters(0x26, 2));
    WriteCommandPort(0);
    // A palette taken over carries its mark on the first quad drawn after it.
    WriteCommandPort(m.bitmap_format | (m.palette_mark ? 0x80000000u : 0));
    m.palette_mark = false;
    WriteCommandPort(CmdSetRegisters(0x34, 3));
    WriteCommandPort((dest.address - sdd::VideoMemoryBase.get(sd)) / 8 + m.W / 64);
    WriteCommandPort(r.x + r.y * 4096);
    WriteCommandPort(0x07FF07FFu);
    // Three corners: top left, top right, bottom left; the texture coordinates span the bitmap,
    // half a texel in.
    const float x0 = float(r.x), x1 = float(r.x + r.width), y0 = float(r.y), y1 = float(r.y + r.height);
    const float u1 = float(r.bitmap_width) + 0.5f, v1 = float(r.bitmap_height) + 0.5f;
    const float corners[3][4] = {{x0, y0, 0.5f, 0.5f}, {x1, y0, u1, 0.5f}, {x0, y1, 0.5f, v1}};
    WriteCommandPort(0x820300CDu);
    for (const auto& c : corners) {
        WriteCommandPort(f2u(c[0]));
        WriteCommandPort(f2u(c[1]));
        WriteCommandPort(f2u(1.0f));
        WriteCommandPort(f2u(c[2]));
        WriteCommandPort(f2u(c[3]));
    }
}
