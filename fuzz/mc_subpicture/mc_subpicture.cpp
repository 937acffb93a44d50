// Fuzz target: the subpicture a motion-compensation client describes in the shared record. The
// input is: a surface size selector (byte), the shown size (4 bytes), the 84-byte subpicture
// record (flags, bitmap word, pitch, palette, rectangle), then one picture structure word per
// byte for successive displays. Buffers are sized as creation sizes them; whatever rectangle,
// pitch and shown size the client gives, the bitmap is read and the textures written inside
// them (the sanitizers see any stray byte) and the quad lies inside a display buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/video/mc_state.h"

namespace {

struct SurfaceSize {
    std::uint32_t width, height;
};
// 8192 x 577: 577 lines of picture but textures of 576 lines.
constexpr SurfaceSize kSizes[] = {{720, 480}, {720, 576}, {64, 16}, {1100, 100}, {8192, 577}};
constexpr std::size_t kCount = sizeof kSizes / sizeof kSizes[0];

std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint32_t fit(std::uint32_t v, std::uint32_t smallest) {
    std::uint32_t s = smallest;
    while (s < v && s < 512) s <<= 1;
    return s < v ? 1024 : s;
}

struct Buffers {
    std::uint32_t W = 0, L = 0, tw = 0, th = 0;
    std::vector<std::uint8_t> bitmap, textures[2], palette;
};

Buffers& buffers(std::size_t i) {
    static Buffers* all = new Buffers[kCount];
    Buffers& b = all[i];
    if (b.W) return b;
    const SurfaceSize s = kSizes[i];
    b.W = (s.width + 63) & ~63u;
    const std::uint32_t P = b.W * 3 / 2;
    b.L = (s.height * P + ((0u - s.height * b.W / 4) & 0x7FF) * 2 + 2047) / P;
    b.tw = fit(s.width, 64);
    b.th = b.L <= 512 ? fit(b.L, 32) : (b.L <= 578 ? 576 : 1024);
    b.bitmap.resize(std::size_t(b.W) * ((b.L + 31) & ~31u));
    for (std::size_t k = 0; k < b.bitmap.size(); ++k) b.bitmap[k] = static_cast<std::uint8_t>(k * 13);
    for (auto& t : b.textures) t.resize(std::size_t(b.tw) * b.th);
    b.palette.resize(4096);
    return b;
}

McBlock block(std::vector<std::uint8_t>& v) {
    return McBlock{-1, 0, flat(v.data()), static_cast<std::uint32_t>(v.size())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHead = 1 + 4 + kMcSubpictureSize;
    if (size < kHead) return 0;
    static std::vector<std::uint8_t>* record = new std::vector<std::uint8_t>(mci::kSize + kMcSubpictureSize);
    static SharedDriverData* sd = new SharedDriverData;
    const std::size_t which = data[0] % kCount;
    Buffers& b = buffers(which);
    Mc = McLibrary{};
    Mc.width = kSizes[which].width;
    Mc.height = kSizes[which].height;
    Mc.W = b.W;
    Mc.L = b.L;
    Mc.texture_width = b.tw;
    Mc.texture_height = b.th;
    Mc.bitmap = block(b.bitmap);
    Mc.textures[0] = block(b.textures[0]);
    Mc.textures[1] = block(b.textures[1]);
    Mc.palette_block = block(b.palette);
    Mc.bitmap_current = -1;
    Mc.record = record->data();
    std::memcpy(Mc.record + mci::kSize, data + 5, kMcSubpictureSize);
    std::memset(sd->bytes, 0, sizeof sd->bytes);
    std::uint32_t shown;
    std::memcpy(&shown, data + 1, 4);
    sdd::McShownSize.put(sd, shown);
    sdd::McSurfaceSize.put(sd, (Mc.width << 16) | Mc.height);
    for (std::size_t at = kHead; at < size; ++at) {
        McSubRect r{};
        if (!McSubpictureRectangle(sd, &r)) continue;
        if (r.x + r.width > Mc.W || r.y + r.height > Mc.L) std::abort();
        if (r.bitmap_width == 0 || r.bitmap_width > Mc.width || r.bitmap_height == 0 || r.bitmap_height > Mc.height)
            std::abort();
        McSubpictureUpdate(sd, data[at], r);
    }
    return 0;
}
