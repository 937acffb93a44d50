// A seeded random walk over the life of textures, against a small reference of what each one
// holds. Textures of every kind are created (local and AGP memory, tiled and smaller than a tile,
// 8-, 16- and 32-bit, 8- and 16-byte blocks down to 1 x 1, mip chains, flipping lists, levels made
// alone; with options AC, AP and AM now and then), then loaded from a surface, locked once or
// twice (rectangles, another texture locked or the level loaded between), read, written and unlocked with and without
// a Direct3D context (one created or destroyed between a lock and its Unlock too; now and then no working memory for an Unlock), colour-filled, blitted into and from (raster operations, source copies of
// rectangles), given a level (AddAttachedSurface), taken off their chain by the runtime, and
// destroyed whole or a level at a time, in random order. After every step:
// - what a lock shows is the image last written to the level (checked at each lock); a texture
//   the driver stores in a form of its own (options AC, AP, AM) shows what a twin texture made
//   alike and loaded from that image shows;
// - a level whose last update was made under Direct3D (or was a load) stores that image: its
//   memory holds the bytes a load of the image writes, where a load writes them;
// - every level lies inside a block its texture owns, every live block has one owner and every
//   block an owner gave back is freed once;
// - nothing outside the live blocks of video memory and of the AGP heap changes, and nothing
//   reaches past video memory.
// A failure prints the seed and every step taken. TEXTURE_WALK_SEEDS=first,count runs other seeds.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/texture_upload.h"
#include "platform/chip/mmio.h"
#include "platform/fault/control.h"
#include "tests/common/walk_seeds.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

struct Format {
    const char* name;
    DDPIXELFORMAT pf;
    std::uint32_t unit_bytes;  // a texel, or a 4x4 block
    bool blocks;
    std::uint32_t min_side;    // the smallest level the walk makes
    int kind;
};

// The fields of a block's 16 texels (`bits` wide from byte `at`, texel t at bits * t) of a w x h
// level (w, h below 4 somewhere): texel (x, y) takes the value of (x mod w, y mod h).
void RepeatFields(std::uint8_t* block, std::uint32_t at, std::uint32_t bytes, std::uint32_t bits, std::uint32_t w,
                  std::uint32_t h) {
    std::uint64_t v = 0, out = 0;
    std::memcpy(&v, block + at, bytes);
    const std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
    for (std::uint32_t t = 0; t < 16; ++t) {
        const std::uint32_t from = (t / 4 % h) * 4 + t % 4 % w;
        out |= ((v >> (bits * from)) & mask) << (bits * t);
    }
    std::memcpy(block + at, &out, bytes);
}
// Compressed levels narrower or lower than 4 texels keep only their texels: the fields of the
// others repeat those (`kind`: 0 colour blocks, 3 explicit alpha, 5 interpolated alpha).
const Format kFormats[] = {
    {"8-bit", px::Pal8, 1, false, 1, 0},
    {"565", px::Rgb565, 2, false, 1, 0},
    {"1555", px::Argb1555, 2, false, 1, 0},
    {"4444", px::Argb4444, 2, false, 1, 0},
    {"32-bit", px::Rgb888, 4, false, 1, 0},
    {"DXT1", px::FourCC(fourcc::DXT1, 4), 8, true, 1, 0},
    {"ZQTC", px::FourCC(fourcc::ZQTC, 4), 8, true, 1, 0},
    {"DXT3", px::FourCC(fourcc::DXT3, 4), 16, true, 1, 3},
    {"DXT5", px::FourCC(fourcc::DXT5, 4), 16, true, 1, 5},
};

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::uint32_t kApertures = 0x2000000, kAperturesEnd = 0x7000000;
constexpr int kSteps = 300;
constexpr std::size_t kMaxTextures = 6;

using BlockKey = std::pair<int, FLATPTR>;  // heap, start

std::string hex(std::uint32_t v) {
    std::ostringstream o;
    o << "0x" << std::hex << std::uppercase << v;
    return o.str();
}

// One surface of a texture's list and what it should hold.
struct Level {
    DDRAWI_DDRAWSURFACE_LCL* s = nullptr;
    std::uint32_t w = 0, h = 0;
    const Format* f = nullptr;
    std::vector<std::uint8_t> image;  // the application's image: rows of texels, or rows of blocks
    bool known = false;               // something was written since creation
    bool stored = false;              // the last update was stored (a load, or made under Direct3D)
    // The stored form of `image`: the bytes a load of it writes, as runs of offsets from the
    // level's address, and how far they reach.
    std::vector<std::uint8_t> form;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    std::uint32_t reach = 0;
    bool attached_alone = false;      // made alone and attached below the texture's last level
    bool linked = true;               // hangs below the level before it (the runtime's link)
    // How the level was made: the caps and sizes of its creation list, and its place there.
    DWORD made_caps = 0;
    std::vector<DWORD> made_level_caps;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> made_sizes;
    std::size_t made_at = 0;

    std::uint32_t units_w() const { return f->blocks ? (w + 3) / 4 : w; }
    std::uint32_t units_h() const { return f->blocks ? (h + 3) / 4 : h; }
    std::uint32_t row_bytes() const { return units_w() * f->unit_bytes; }
    std::uint32_t image_bytes() const { return row_bytes() * units_h(); }
    // What the level keeps of `image`: a compressed level narrower or lower than 4 texels keeps
    // its own texels of each block, the fields of the others repeat them.
    void Keep(std::vector<std::uint8_t>& image) const {
        if (!f->blocks || (w >= 4 && h >= 4)) return;
        const std::uint32_t fw = std::min(w, 4u), fh = std::min(h, 4u);
        for (std::uint32_t at = 0; at + f->unit_bytes <= image.size(); at += f->unit_bytes) {
            std::uint8_t* b = image.data() + at;
            const std::uint32_t colour = f->unit_bytes == 16 ? 8 : 0;
            RepeatFields(b, colour + 4, 4, 2, fw, fh);
            if (f->kind == 3) RepeatFields(b, 0, 8, 4, fw, fh);
            if (f->kind == 5) RepeatFields(b, 2, 6, 3, fw, fh);
        }
    }
};

struct Texture {
    int id = 0;
    std::string what;
    std::vector<Level> levels;  // the list in order; levels attached later follow
    std::set<BlockKey> blocks;  // the video-memory blocks it owns
    bool chain = false;         // a mip chain (levels may be attached below its last level)
    DWORD memory = 0;           // the memory caps the runtime asked for
    bool twin = false;          // made while options AC, AP or AM were on: a twin shows its image
    // The levels the runtime's links reach from the first one down: [0, LinkedEnd()).
    std::size_t LinkedEnd() const {
        std::size_t end = 1;
        while (end < levels.size() && levels[end].linked) ++end;
        return end;
    }
};

// Where a lock's image lies for the application.
struct Handed {
    std::uint32_t at = 0, pitch = 0;
    bool aperture = false;
};

class TextureWalk : public DdrawFixture, public testing::WithParamInterface<unsigned> {
protected:
    std::mt19937 rng;
    std::vector<Texture> textures;
    int next_id = 1;
    bool context = false;
    std::vector<std::string> steps;
    std::string failure;
    std::map<BlockKey, DWORD> live_before;  // the live blocks before the step
    std::uint64_t faults_before = 0;
    std::vector<std::uint8_t> guard_row = std::vector<std::uint8_t>(0x10000, kGuard);

    void SetUp() override {
        DdrawFixture::SetUp();
        setup.hardware_flags = hwflag::NonLocalVideoMemory;
        Begin();
        dd->dwModeStamp = sdd::ModeStamp.get(sd);
        SetOptions(0, opt::AC | opt::AP | opt::AM | opt::ICD | opt::TP | opt::AA | opt::VO);
        std::memset(FlatBytes(vram), kGuard, chip::video_memory_size());
        std::memset(FlatBytes(agp), kGuard, kAgpSize);
        faults_before = chip::video_memory_faults();
    }

    // ---- Random choices ------------------------------------------------------------------------
    std::uint32_t Below(std::uint32_t n) { return n ? static_cast<std::uint32_t>(rng() % n) : 0; }
    bool Chance(std::uint32_t percent) { return Below(100) < percent; }
    std::vector<std::uint8_t> Noise(std::size_t bytes) {
        std::vector<std::uint8_t> v(bytes);
        for (auto& b : v) b = static_cast<std::uint8_t>(rng() >> 24);
        return v;
    }

    bool Fail(const std::string& why) {
        if (failure.empty()) failure = why;
        return false;
    }
    void Log(const std::string& line) { steps.back() += line; }
    static std::string Name(const Texture& t, std::size_t level) {
        return "t" + std::to_string(t.id) + (t.levels.size() > 1 ? " level " + std::to_string(level) : "");
    }
    bool D3D(const Level& l) const { return context || HasCaps(l.s, DDSCAPS_3DDEVICE); }

    std::map<BlockKey, DWORD> LiveBlocks() {
        std::map<BlockKey, DWORD> out;
        for (const ddraw::Block& b : ddraw::live_blocks()) out[{b.heap, b.memory}] = b.bytes;
        return out;
    }

    // ---- The stored form of a level's image ------------------------------------------------------
    // A twin of the level in memory of the test's own, loaded from `image` (by the processor, as
    // the driver stores a texture in AGP memory).
    void LoadTwin(const Level& l, const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& memory) {
        DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_SYSTEMMEMORY, l.w, l.h, &l.f->pf);
        src->lpGbl->fpVidMem = Flat(image.data());
        src->lpGbl->lPitch = static_cast<LONG>(l.row_bytes());
        DDRAWI_DDRAWSURFACE_LCL* twin = Make(DDSCAPS_TEXTURE, l.w, l.h, &l.f->pf);
        twin->lpGbl->fpVidMem = Flat(memory.data());
        UploadTexture(src, twin, l.w, l.h, sd);
    }
    // Where a load of the level writes: the bytes two twins, one over zeros and one over 0xFF
    // bytes, agree on.
    void StoredPlaces(Level& l) {
        const std::uint32_t block_bytes = l.f->blocks ? (l.f->unit_bytes == 8 ? 32 : 64) : l.f->unit_bytes * 64;
        const std::uint32_t span = ((std::max(l.w, 8u) + 7) / 8) * ((std::max(l.h, 8u) + 7) / 8) * block_bytes + 2048;
        const std::vector<std::uint8_t> image(l.image_bytes(), 0x3C);
        std::vector<std::uint8_t> over[2] = {std::vector<std::uint8_t>(span, 0x00), std::vector<std::uint8_t>(span, 0xFF)};
        for (auto& memory : over) LoadTwin(l, image, memory);
        l.runs.clear();
        for (std::uint32_t i = 0; i < span;) {
            if (over[0][i] != over[1][i]) {
                ++i;
                continue;
            }
            std::uint32_t j = i;
            while (j < span && over[0][j] == over[1][j]) ++j;
            l.runs.push_back({i, j});
            i = j;
        }
        l.reach = l.runs.empty() ? 0 : l.runs.back().second;
    }
    // The bytes a load of the level's image writes.
    void StoredForm(Level& l) {
        l.form.assign(l.reach, 0);
        LoadTwin(l, l.image, l.form);
    }

    // ---- Checks after every step ----------------------------------------------------------------
    // The block of `t` that holds [at, at + bytes), or null.
    const BlockKey* OwnBlock(const Texture& t, const std::map<BlockKey, DWORD>& live, std::uint32_t at, std::uint32_t bytes) {
        for (const BlockKey& k : t.blocks) {
            auto it = live.find(k);
            if (it != live.end() && at >= k.second && std::uint64_t(at) + bytes <= std::uint64_t(k.second) + it->second)
                return &k;
        }
        return nullptr;
    }

    bool CheckBlocks(const std::map<BlockKey, DWORD>& live) {
        if (!ddraw::bad_frees().empty()) {
            const ddraw::BadFreeRecord& b = ddraw::bad_frees().front();
            static const char* kinds[] = {"on an unknown heap", "of no block", "inside a block", "of a block given back already"};
            return Fail("a free " + std::string(kinds[static_cast<int>(b.kind)]) + ": heap " + std::to_string(b.heap) +
                        ", address " + hex(b.memory));
        }
        if (chip::video_memory_faults() != faults_before)
            return Fail(std::to_string(chip::video_memory_faults() - faults_before) + " engine or aperture accesses beyond video memory");
        std::map<BlockKey, int> owner;
        for (const Texture& t : textures)
            for (const BlockKey& k : t.blocks) {
                if (!live.count(k)) return Fail("t" + std::to_string(t.id) + "'s block " + hex(k.second) + " was given back");
                if (owner.count(k)) return Fail("the block at " + hex(k.second) + " belongs to two textures");
                owner[k] = t.id;
            }
        for (const auto& [k, bytes] : live)
            if (!owner.count(k)) return Fail("a block of " + std::to_string(bytes) + " bytes at " + hex(k.second) + " that no texture owns");
        return true;
    }

    // Free memory keeps the guard bytes; blocks given back during the step take them again. The
    // heaps are checked after every step, the rest of video memory now and then.
    bool CheckGuards(const std::map<BlockKey, DWORD>& live, bool whole) {
        struct Span {
            FLATPTR from, to;
            bool check;
        };
        auto gaps = [&](int heap, FLATPTR base, FLATPTR end) {
            std::vector<Span> out;
            std::vector<std::pair<FLATPTR, FLATPTR>> used;
            for (const auto& [k, bytes] : live)
                if (k.first == heap) used.push_back({k.second, k.second + bytes});
            for (const auto& [k, bytes] : live_before)
                if (k.first == heap && !live.count(k)) out.push_back({k.second, k.second + bytes, false});
            std::sort(used.begin(), used.end());
            FLATPTR at = base;
            for (const auto& [from, to] : used) {
                if (from > at) out.push_back({at, from, true});
                at = std::max(at, to);
            }
            if (end > at) out.push_back({at, end, true});
            return out;
        };
        std::vector<Span> spans = whole ? gaps(0, vram, vram + chip::video_memory_size())
                                        : gaps(0, vram + kHeap0, vram + kHeap0 + kHeap0Size);
        const std::vector<Span> agp_spans = gaps(1, agp, agp + kAgpSize);
        spans.insert(spans.end(), agp_spans.begin(), agp_spans.end());
        // Blocks given back are free memory from now on (unchecked this once: their owner wrote them).
        std::vector<std::pair<FLATPTR, FLATPTR>> freed;
        for (const Span& s : spans)
            if (!s.check) freed.push_back({s.from, s.to});
        for (const Span& s : spans) {
            if (!s.check) continue;
            for (FLATPTR at = s.from; at < s.to;) {
                const FLATPTR end = std::min<FLATPTR>(s.to, at + static_cast<FLATPTR>(guard_row.size()));
                bool was_freed = false;
                for (const auto& [from, to] : freed) was_freed |= at < to && end > from;
                if (!was_freed && std::memcmp(FlatBytes(at), guard_row.data(), end - at) != 0) {
                    FLATPTR bad = at;
                    while (*FlatBytes(bad) == kGuard) ++bad;
                    const bool in_agp = bad >= agp && bad < agp + kAgpSize;
                    return Fail("free memory changed at " + hex(bad) + " (" + (in_agp ? "AGP heap +" : "video memory +") +
                                hex(bad - (in_agp ? agp : vram)) + ")");
                }
                at = end;
            }
        }
        for (const auto& [from, to] : freed) std::memset(FlatBytes(from), kGuard, to - from);
        return true;
    }

    // The bytes the levels of one texture store never overlap (the levels of 4x4 and smaller of a
    // chain share a block, each in a quadrant of its own).
    bool CheckOwnPlaces(const Texture& t) {
        struct Run {
            FLATPTR from, to;
            std::size_t level;
        };
        std::vector<Run> runs;
        for (std::size_t i = 0; i < t.levels.size(); ++i) {
            const FLATPTR at = t.levels[i].s->lpGbl->fpVidMem;
            for (const auto& [from, to] : t.levels[i].runs) runs.push_back({at + from, at + to, i});
        }
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.from < b.from; });
        FLATPTR end = 0;
        std::size_t last = 0;
        for (const Run& r : runs) {
            if (r.from < end && r.level != last)
                return Fail(Name(t, last) + " and " + Name(t, r.level) + " store their texels in the same bytes (at " + hex(r.from) + ")");
            if (r.to > end) end = r.to, last = r.level;
        }
        return true;
    }

    // Of a texture the driver may store in a form of its own, only where each level lies is checked.
    bool CheckLevels(const std::map<BlockKey, DWORD>& live) {
        for (const Texture& t : textures)
            if (!t.twin && !CheckOwnPlaces(t)) return false;
        for (const Texture& t : textures)
            for (std::size_t i = 0; i < t.levels.size(); ++i) {
                const Level& l = t.levels[i];
                const FLATPTR at = l.s->lpGbl->fpVidMem;
                const std::uint32_t reach = t.twin ? 1 : std::max(l.reach, l.image_bytes());
                if (!OwnBlock(t, live, at, reach))
                    return Fail(Name(t, i) + " at " + hex(at) + " (" + std::to_string(reach) +
                                " bytes) lies outside the blocks its texture owns");
                if (!l.known || !l.stored || t.twin) continue;
                const std::uint8_t* memory = FlatBytes(at);
                for (const auto& [from, to] : l.runs) {
                    if (std::memcmp(memory + from, l.form.data() + from, to - from) == 0) continue;
                    std::uint32_t first = from, differ = 0;
                    while (memory[first] == l.form[first]) ++first;
                    for (const auto& [a, b] : l.runs)
                        for (std::uint32_t k = a; k < b; ++k) differ += memory[k] != l.form[k];
                    return Fail(Name(t, i) + " does not store its image: " + std::to_string(differ) +
                                " bytes differ from a load of it, the first at +" + std::to_string(first) + " (" +
                                hex(memory[first]) + " for " + hex(l.form[first]) + ")");
                }
            }
        return true;
    }

    bool CheckAll(bool whole = false) {
        const std::map<BlockKey, DWORD> live = LiveBlocks();
        const bool ok = failure.empty() && CheckBlocks(live) && CheckGuards(live, whole) && CheckLevels(live);
        live_before = live;
        return ok;
    }

    // ---- The application's side of a lock ---------------------------------------------------------
    // Where [at, at + bytes) lies: an aperture, the scratch buffer, the level's lock buffer, or
    // a block of the texture. Empty when nowhere the application may reach.
    std::string Region(const Texture& t, const Level& l, std::uint32_t at, std::uint32_t bytes, bool* aperture) {
        *aperture = false;
        const std::uint64_t end = std::uint64_t(at) + bytes;
        if (at >= vram + kApertures && end <= std::uint64_t(vram) + kAperturesEnd) {
            *aperture = true;
            return "an aperture";
        }
        if (TextureScratchBuffer) {
            const std::uint32_t p = Flat(GlobalLock(TextureScratchBuffer));
            if (at >= p && end <= std::uint64_t(p) + GlobalSize(TextureScratchBuffer)) return "the scratch buffer";
        }
        if (const std::uint8_t* b = LockBufferOf(l.s->lpGbl)) {
            if (at >= Flat(b) && end <= std::uint64_t(Flat(b)) + HeapSize(SurfaceHeap, 0, b)) return "a lock buffer";
        }
        if (OwnBlock(t, LiveBlocks(), at, bytes)) return "the texture's memory";
        return "";
    }

    // Locks a level as the runtime passes it on (of the units `rect`, when given): the driver's
    // pointer when handled, else the surface's memory; rows lPitch apart (blocks: rows of blocks
    // one after another). `h->at` is where the level's image starts.
    bool LockLevel(const Texture& t, std::size_t i, Handed* h, const std::uint32_t* rect = nullptr) {
        const Level& l = t.levels[i];
        DDHAL_LOCKDATA d{};
        d.lpDD = dd;
        d.lpDDSurface = l.s;
        const std::uint32_t k = l.f->blocks ? 4 : 1;
        if (rect) {
            d.bHasRect = 1;
            d.rArea = {LONG(rect[0] * k), LONG(rect[1] * k), LONG(std::min(rect[2] * k, l.w)), LONG(std::min(rect[3] * k, l.h))};
        }
        const DWORD handled = Lock(&d);
        if (d.ddRVal != DD_OK) return Fail("Lock of " + Name(t, i) + " answers " + hex(static_cast<std::uint32_t>(d.ddRVal)));
        h->at = handled == DDHAL_DRIVER_HANDLED ? Flat(d.lpSurfData) : static_cast<std::uint32_t>(l.s->lpGbl->fpVidMem);
        h->pitch = l.row_bytes();
        if (!l.f->blocks) {
            const LONG pitch = l.s->lpGbl->lPitch;
            if (pitch < LONG(l.row_bytes()))
                return Fail("Lock of " + Name(t, i) + " gives a pitch of " + std::to_string(pitch) + " for rows of " +
                            std::to_string(l.row_bytes()) + " bytes");
            h->pitch = static_cast<std::uint32_t>(pitch);
            // The driver's pointer names the rectangle's first texel.
            if (rect && handled == DDHAL_DRIVER_HANDLED) h->at -= rect[1] * h->pitch + rect[0] * l.f->unit_bytes;
        }
        const std::uint32_t bytes = (l.units_h() - 1) * h->pitch + l.row_bytes();
        const std::string where = Region(t, l, h->at, bytes, &h->aperture);
        Log(std::string(handled == DDHAL_DRIVER_HANDLED ? " [handled" : " [not handled") + ", pitch " + std::to_string(h->pitch) +
            (where.empty() ? "" : ", " + where) + "]");
        if (where.empty())
            return Fail("Lock of " + Name(t, i) + " hands out " + std::to_string(bytes) + " bytes at " + hex(h->at) +
                        ", memory that is neither the texture's nor a buffer of that size");
        return true;
    }
    // Blocks that appeared during the step and that no texture owns are `t`'s (the palette a load of
    // it takes).
    void Adopt(Texture& t) {
        std::set<BlockKey> owned;
        for (const Texture& x : textures) owned.insert(x.blocks.begin(), x.blocks.end());
        for (const auto& [k, bytes] : LiveBlocks())
            if (!live_before.count(k) && !owned.count(k)) t.blocks.insert(k);
    }
    bool UnlockLevel(Texture& t, std::size_t i) {
        DDHAL_UNLOCKDATA d{dd, t.levels[i].s, DD_OK, nullptr};
        Unlock(&d);
        Adopt(t);
        if (d.ddRVal != DD_OK) return Fail("Unlock of " + Name(t, i) + " answers " + hex(static_cast<std::uint32_t>(d.ddRVal)));
        return true;
    }
    std::vector<std::uint8_t> ReadImage(const Level& l, const Handed& h) {
        std::vector<std::uint8_t> out(l.image_bytes());
        const std::uint32_t row = l.row_bytes();
        for (std::uint32_t y = 0; y < l.units_h(); ++y) {
            const std::uint32_t at = h.at + y * h.pitch;
            if (!h.aperture) {
                std::memcpy(out.data() + y * row, FlatBytes(at), row);
                continue;
            }
            if (row % 4 == 0 && at % 4 == 0) {
                for (std::uint32_t x = 0; x < row; x += 4) {
                    const std::uint32_t v = chip::mmio_read32(at + x);
                    std::memcpy(out.data() + y * row + x, &v, 4);
                }
            } else {
                for (std::uint32_t x = 0; x < row; ++x) out[y * row + x] = chip::mmio_read8(at + x);
            }
        }
        return out;
    }
    // Writes the units [x0, x1) x [y0, y1) of `image` through the lock.
    void WriteRect(const Level& l, const Handed& h, const std::vector<std::uint8_t>& image, std::uint32_t x0,
                   std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        const std::uint32_t row = l.row_bytes(), u = l.f->unit_bytes;
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::uint32_t at = h.at + y * h.pitch + x0 * u;
            const std::uint8_t* from = image.data() + y * row + x0 * u;
            if (!h.aperture) {
                std::memcpy(FlatBytes(at), from, (x1 - x0) * u);
                continue;
            }
            for (std::uint32_t x = 0; x < (x1 - x0) * u; ++x) chip::mmio_write8(at + x, from[x]);
        }
    }
    bool SameImage(const Texture& t, std::size_t i, const std::vector<std::uint8_t>& seen, const char* how,
                   const std::vector<std::uint8_t>* expected = nullptr) {
        const Level& l = t.levels[i];
        if (!expected && !l.known) return true;
        const std::vector<std::uint8_t>& want = expected ? *expected : l.image;
        if (seen == want) return true;
        std::uint32_t first = 0, differ = 0;
        while (seen[first] == want[first]) ++first;
        for (std::size_t k = 0; k < seen.size(); ++k) differ += seen[k] != want[k];
        // A small image is shown whole: what the lock shows, then what it should.
        std::string bytes;
        if (seen.size() <= 32)
            for (const auto* v : {&seen, &want}) {
                bytes += v == &seen ? "; shows" : "; should show";
                for (std::uint8_t b : *v) bytes += " " + hex(b).substr(2);
            }
        return Fail(std::string(how) + " of " + Name(t, i) + " shows another image: " + std::to_string(differ) + " of " +
                    std::to_string(seen.size()) + " bytes differ, the first at byte " + std::to_string(first) + " (row " +
                    std::to_string(first / l.row_bytes()) + ")" + bytes);
    }
    // A random rectangle of units, the whole level when its image is not known yet.
    void PickRect(const Level& l, bool whole, std::uint32_t r[4]) {
        const std::uint32_t w = l.units_w(), h = l.units_h();
        if (whole || !l.known) {
            r[0] = r[1] = 0, r[2] = w, r[3] = h;
            return;
        }
        r[0] = Below(w), r[1] = Below(h);
        r[2] = r[0] + 1 + Below(w - r[0]), r[3] = r[1] + 1 + Below(h - r[1]);
    }
    static std::string RectText(const std::uint32_t r[4]) {
        return "(" + std::to_string(r[0]) + "," + std::to_string(r[1]) + ")-(" + std::to_string(r[2]) + "," + std::to_string(r[3]) + ")";
    }
    // A level's update: its new image, stored when made under Direct3D (or by a load).
    void Updated(Level& l, std::vector<std::uint8_t> image, bool stored) {
        l.Keep(image);
        const bool same = l.known && image == l.image;
        l.image = std::move(image);
        l.known = true;
        l.stored = stored;
        if (!same || l.form.empty()) StoredForm(l);
    }

    // ---- Steps -------------------------------------------------------------------------------------
    std::string Describe(const Texture& t, const char* kind, DWORD caps) {
        const Level& top = t.levels[0];
        std::string s = "t" + std::to_string(t.id) + ": " + std::to_string(top.w) + "x" + std::to_string(top.h) + " " + top.f->name +
                        ", " + kind;
        s += caps & DDSCAPS_NONLOCALVIDMEM ? ", AGP asked" : ", local asked";
        if (caps & DDSCAPS_3DDEVICE) s += ", 3D device";
        return s;
    }

    // Makes and creates a texture list as the runtime does: CanCreateSurface, then CreateSurface;
    // on a refusal the surfaces are destroyed again. The FourCC surfaces carry the runtime's linear
    // size in lPitch, every level its count of levels from it down.
    bool CreateList(Texture& t, DWORD caps, const std::vector<DWORD>& level_caps) {
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> list;
        for (std::size_t i = 0; i < t.levels.size(); ++i) {
            Level& l = t.levels[i];
            l.s = Make(caps | level_caps[i], l.w, l.h, &l.f->pf);
            if (l.f->blocks) l.s->lpGbl->lPitch = static_cast<LONG>(l.image_bytes());
            if (i > 0) ddraw::attach(t.levels[i - 1].s, l.s);
            list.push_back(l.s);
        }
        Recount(t);
        for (std::size_t i = 0; i < t.levels.size(); ++i) {
            Level& l = t.levels[i];
            l.made_caps = caps;
            l.made_level_caps = level_caps;
            l.made_at = i;
            for (const Level& m : t.levels) l.made_sizes.push_back({m.w, m.h});
        }
        t.twin = (sdd::DriverOptions.get(sd) & (opt::AC | opt::AP | opt::AM)) != 0;
        if (caps & DDSCAPS_FLIP) list[0]->dwBackBufferCount = 1;
        const Level& top = t.levels[0];
        DDSURFACEDESC desc = Request(caps, top.w, top.h, &top.f->pf);
        DDHAL_CANCREATESURFACEDATA can{dd, &desc, 1, DD_OK, nullptr};
        CanCreateSurface(&can);
        if (can.ddRVal != DD_OK) {
            Log(" -> refused by CanCreateSurface (" + hex(static_cast<std::uint32_t>(can.ddRVal)) + ")");
            return false;
        }
        const std::map<BlockKey, DWORD> before = LiveBlocks();
        const Answer a = Create(&desc, list);
        if (a.result != DD_OK) {
            Log(" -> refused (" + hex(static_cast<std::uint32_t>(a.result)) + ")");
            for (DDRAWI_DDRAWSURFACE_LCL* s : list) Destroy(s);
            if (LiveBlocks() != before) Fail("a refused creation keeps video memory");
            return false;
        }
        if (a.handled != DDHAL_DRIVER_HANDLED) return Fail("CreateSurface leaves a texture to the runtime");
        for (const auto& [k, bytes] : LiveBlocks())
            if (!before.count(k)) t.blocks.insert(k);
        for (Level& l : t.levels) StoredPlaces(l);
        std::string placed;
        for (const Level& l : t.levels) placed += " " + hex(static_cast<std::uint32_t>(l.s->lpGbl->fpVidMem));
        Log(" -> at" + placed);
        return true;
    }
    // Every level of a chain counts the levels from it down.
    static void Recount(Texture& t) {
        if (!t.chain) return;
        const std::size_t end = t.LinkedEnd();
        for (std::size_t i = 0; i < end; ++i) t.levels[i].s->lpSurfMore->dwMipMapCount = static_cast<DWORD>(end - i);
    }

    const Format* PickFormat() { return &kFormats[Below(std::size(kFormats))]; }

    void StepCreate() {
        Texture t;
        t.id = next_id++;
        const Format* f = PickFormat();
        DWORD caps = DDSCAPS_TEXTURE;
        // The runtime asks for video memory, local or (for textures) non-local.
        t.memory = DDSCAPS_VIDEOMEMORY | (Chance(40) ? DDSCAPS_NONLOCALVIDMEM : DDSCAPS_LOCALVIDMEM);
        caps |= t.memory;
        if (!f->blocks && Chance(8)) caps |= DDSCAPS_3DDEVICE;
        std::uint32_t w, h;
        const bool huge = f->blocks && Chance(4);
        if (huge) {  // 2 MB of blocks
            w = f->unit_bytes == 8 ? 2048 : 1024, h = 2048;
        } else {
            const std::uint32_t a = Below(9), b = std::min<std::uint32_t>(8, std::max<int>(0, int(a) + int(Below(5)) - 2));
            w = std::max(1u << a, f->min_side), h = std::max(1u << b, f->min_side);
        }
        // Levels halve down to the format's smallest side (uncompressed: to 1 x 1, each side at least 1).
        std::uint32_t max_levels = 1;
        while (std::max(w, h) >> max_levels) ++max_levels;
        const std::uint32_t kind = huge ? 0 : Below(10);
        const char* kind_name = "one level";
        std::vector<DWORD> level_caps;
        std::uint32_t levels = 1;
        if (kind >= 3 && kind <= 6 && max_levels > 1) {
            levels = 2 + Below(max_levels - 1);
            if (Chance(40)) levels = max_levels;
            caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
            kind_name = "mip chain";
            t.chain = true;
        } else if (kind == 7) {
            caps |= DDSCAPS_MIPMAP;
            kind_name = "mip level made alone";
            t.chain = true;
        } else if (kind == 8) {
            levels = 2;
            caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
            level_caps = {DDSCAPS_FRONTBUFFER, DDSCAPS_BACKBUFFER};
            kind_name = "flipping list";
        }
        level_caps.resize(levels, 0);
        for (std::uint32_t i = 0; i < levels; ++i) {  // a chain halves, a flipping list does not
            Level l;
            l.f = f;
            l.w = t.chain ? std::max(w >> i, 1u) : w;
            l.h = t.chain ? std::max(h >> i, 1u) : h;
            t.levels.push_back(l);
        }
        std::string what = Describe(t, kind_name, caps);
        if (t.chain && levels > 1) what += " of " + std::to_string(levels) + " levels";
        t.what = what;
        steps.push_back("create " + what + (context ? " (context)" : ""));
        if (!CreateList(t, caps, level_caps)) return;
        textures.push_back(std::move(t));
    }

    void StepDestroy() {
        const std::size_t k = Below(textures.size());
        Texture& t = textures[k];
        std::vector<std::size_t> order(t.levels.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        steps.push_back("destroy t" + std::to_string(t.id) + " (" + t.what + ")");
        for (std::size_t i : order) {
            const Answer a = Destroy(t.levels[i].s);
            if (a.result != DD_OK) Fail("DestroySurface of " + Name(t, i) + " answers " + hex(static_cast<std::uint32_t>(a.result)));
        }
        textures.erase(textures.begin() + static_cast<std::ptrdiff_t>(k));
    }

    // A texture and one of its levels.
    std::pair<Texture*, std::size_t> PickLevel(bool uncompressed = false) {
        std::vector<std::pair<Texture*, std::size_t>> all;
        for (Texture& t : textures)
            for (std::size_t i = 0; i < t.levels.size(); ++i)
                if (!uncompressed || !t.levels[i].f->blocks) all.push_back({&t, i});
        if (all.empty()) return {nullptr, 0};
        return all[Below(all.size())];
    }

    // A source-copy blit of a system-memory surface into the level: the texture is loaded from it.
    // A source copy of `image` (a system-memory surface of the level's size and format) onto the
    // whole level; the blit's answer.
    HRESULT BltWhole(const Level& l, std::vector<std::uint8_t>& image) {
        DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_SYSTEMMEMORY, l.w, l.h, &l.f->pf);
        src->lpGbl->fpVidMem = Flat(image.data());
        src->lpGbl->lPitch = static_cast<LONG>(l.row_bytes());
        DDHAL_BLTDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = l.s;
        d.rDest = {0, 0, LONG(l.w), LONG(l.h)};
        d.lpDDSrcSurface = src;
        d.rSrc = d.rDest;
        d.dwFlags = DDBLT_ROP;
        d.bltFX.dwROP = SRCCOPY;
        Blt(&d);
        return d.ddRVal;
    }
    bool Load(Texture& t, std::size_t i) {
        Level& l = t.levels[i];
        std::vector<std::uint8_t> image = Noise(l.image_bytes());
        const HRESULT r = BltWhole(l, image);
        Adopt(t);
        if (r != DD_OK) return Fail("the load of " + Name(t, i) + " answers " + hex(static_cast<std::uint32_t>(r)));
        Updated(l, std::move(image), true);
        return true;
    }
    void StepLoad() {
        auto [t, i] = PickLevel();
        steps.push_back("load " + Name(*t, i) + " from a surface" + (context ? " (context)" : ""));
        Load(*t, i);
    }

    // ---- Twins --------------------------------------------------------------------------------------
    // What a lock of a twin of level `l` shows: a texture list made as the level's was, its level
    // loaded from `image`, locked and unlocked, then destroyed (its memory takes the guard bytes
    // again). False when the twin cannot be made.
    bool TwinView(const Level& l, const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>* out) {
        const std::map<BlockKey, DWORD> before = LiveBlocks();
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> list;
        std::vector<Level> twins;
        for (std::size_t k = 0; k < l.made_sizes.size(); ++k) {
            Level tl;
            tl.f = l.f;
            tl.w = l.made_sizes[k].first, tl.h = l.made_sizes[k].second;
            tl.s = Make(l.made_caps | l.made_level_caps[k], tl.w, tl.h, &l.f->pf);
            if (l.f->blocks) tl.s->lpGbl->lPitch = static_cast<LONG>(tl.image_bytes());
            if (k > 0 && (l.made_caps & DDSCAPS_MIPMAP)) ddraw::attach(list.back(), tl.s);
            if (l.made_caps & DDSCAPS_MIPMAP) tl.s->lpSurfMore->dwMipMapCount = static_cast<DWORD>(l.made_sizes.size() - k);
            list.push_back(tl.s);
            twins.push_back(tl);
        }
        if (l.made_caps & DDSCAPS_FLIP) list[0]->dwBackBufferCount = 1;
        DDSURFACEDESC desc = Request(l.made_caps, l.made_sizes[0].first, l.made_sizes[0].second, &l.f->pf);
        const Answer a = Create(&desc, list);
        bool ok = a.result == DD_OK && a.handled == DDHAL_DRIVER_HANDLED;
        std::map<BlockKey, DWORD> during;
        if (ok) {
            const Level& twin = twins[l.made_at];
            std::vector<std::uint8_t> source = image;
            BltWhole(twin, source);
            DDHAL_LOCKDATA ld{};
            ld.lpDD = dd;
            ld.lpDDSurface = twin.s;
            const DWORD handled = Lock(&ld);
            ok = ld.ddRVal == DD_OK;
            if (ok) {
                Handed h;
                h.at = handled == DDHAL_DRIVER_HANDLED ? Flat(ld.lpSurfData) : static_cast<std::uint32_t>(twin.s->lpGbl->fpVidMem);
                h.pitch = twin.f->blocks ? twin.row_bytes() : static_cast<std::uint32_t>(twin.s->lpGbl->lPitch);
                h.aperture = h.at >= vram + kApertures && h.at < vram + kAperturesEnd;
                *out = ReadImage(twin, h);
                DDHAL_UNLOCKDATA u{dd, twin.s, DD_OK, nullptr};
                Unlock(&u);
            }
            during = LiveBlocks();
        }
        for (DDRAWI_DDRAWSURFACE_LCL* s : list) Destroy(s);
        for (const auto& [k, bytes] : during)
            if (!before.count(k)) std::memset(FlatBytes(k.second), kGuard, bytes);
        return ok;
    }
    // What a lock of level `i` shows: its image; of a texture the driver may store in a form of
    // its own, what a twin's lock shows. False when nothing is known (or no twin can be made).
    bool Expected(const Texture& t, std::size_t i, std::vector<std::uint8_t>* out) {
        const Level& l = t.levels[i];
        if (!l.known) return false;
        if (!t.twin) {
            *out = l.image;
            return true;
        }
        if (TwinView(l, l.image, out)) return true;
        Log(" [no twin]");
        return false;
    }
    // A lock of level `i` (of `rect`, or the whole level) whose view is checked against what the
    // level should show; `view` is what it shows.
    bool LockAndLook(const Texture& t, std::size_t i, Handed* h, const std::uint32_t* rect, std::vector<std::uint8_t>* view) {
        std::vector<std::uint8_t> want;
        const bool known = Expected(t, i, &want);
        if (!LockLevel(t, i, h, rect)) return false;
        *view = ReadImage(t.levels[i], *h);
        return !known || SameImage(t, i, *view, "Lock", &want);
    }
    // The units `r` of `from` written into `image`.
    static void Paste(const Level& l, std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& from, const std::uint32_t r[4]) {
        const std::uint32_t u = l.f->unit_bytes, row = l.row_bytes();
        for (std::uint32_t y = r[1]; y < r[3]; ++y)
            std::memcpy(image.data() + y * row + r[0] * u, from.data() + y * row + r[0] * u, (r[2] - r[0]) * u);
    }
    // After an Unlock the level holds what its lock showed with the application's writes: the image
    // the Unlock stores (for a form of the driver's own, the image it is loaded from again).
    void Unlocked(Level& l, std::vector<std::uint8_t> image, bool written, bool d3d) {
        Updated(l, std::move(image), d3d || (!written && l.stored));
    }

    // Another texture's level locked, looked at, written all over and unlocked (a lock between two
    // of the level `busy`).
    void TouchOther(const Level* busy) {
        std::vector<std::pair<Texture*, std::size_t>> others;
        for (Texture& t : textures)
            for (std::size_t i = 0; i < t.levels.size(); ++i)
                if (&t.levels[i] != busy) others.push_back({&t, i});
        if (others.empty()) return;
        auto [t, i] = others[Below(others.size())];
        Level& l = t->levels[i];
        Log(" (" + Name(*t, i) + " locked, written, unlocked");
        Handed h;
        std::vector<std::uint8_t> view;
        if (!LockAndLook(*t, i, &h, nullptr, &view)) return;
        const std::uint32_t all[4] = {0, 0, l.units_w(), l.units_h()};
        std::vector<std::uint8_t> image = Noise(l.image_bytes());
        WriteRect(l, h, image, 0, 0, all[2], all[3]);
        const bool d3d = D3D(l);
        if (!UnlockLevel(*t, i)) return;
        Log(")");
        Unlocked(l, std::move(image), true, d3d);
    }

    // Lock, read, write (nothing, a rectangle, or all), Unlock; now and then a second lock of
    // another rectangle before the Unlock (both Unlocks follow), with another texture locked
    // between the two locks or between the two Unlocks, or the level loaded between the two locks
    // (the second lock then shows the loaded image); now and then a Direct3D context created or
    // destroyed before the last Unlock, or no working memory for that Unlock (a texture stored as
    // the application gives it): what it cannot store stays where the lock left it, and the next
    // lock shows it.
    void StepLock() {
        auto [t, i] = PickLevel();
        Level& l = t->levels[i];
        const std::uint32_t mode = l.known ? Below(3) : 2;
        const bool twice = Chance(35);
        // 1: a lock of another texture between the locks, 2: between the Unlocks, 3: a load between the locks
        const std::uint32_t between = twice ? Below(4) : 0;
        std::uint32_t r[4], r2[4];
        PickRect(l, mode == 2, r);
        PickRect(l, !l.known, r2);
        steps.push_back("lock " + Name(*t, i) + (D3D(l) ? " under Direct3D" : " without Direct3D") +
                        (twice ? " at " + RectText(r) : "") +
                        (mode == 0 ? ", read" : mode == 1 ? ", write " + RectText(r) : ", write all"));
        Handed h;
        std::vector<std::uint8_t> view;
        if (!LockAndLook(*t, i, &h, twice ? r : nullptr, &view)) return;
        std::vector<std::uint8_t> image = view;
        if (mode != 0) {
            Paste(l, image, Noise(l.image_bytes()), r);
            WriteRect(l, h, image, r[0], r[1], r[2], r[3]);
        }
        if (twice) {
            if (between == 1) TouchOther(&l);
            if (between == 3) {
                Log("; load it");
                if (!Load(*t, i)) return;
                if (!Expected(*t, i, &image)) image = l.image;
            }
            Log("; lock again at " + RectText(r2) + ", write it");
            Handed h2;
            if (!LockLevel(*t, i, &h2, r2)) return;
            if (!SameImage(*t, i, ReadImage(l, h2), "The second lock", &image)) return;
            Paste(l, image, Noise(l.image_bytes()), r2);
            WriteRect(l, h2, image, r2[0], r2[1], r2[2], r2[3]);
            if (!UnlockLevel(*t, i)) return;
            if (between == 2) TouchOther(&l);
        }
        if (Chance(10)) {
            FlipContext();
            Log(context ? "; a Direct3D context is created" : "; the Direct3D context is destroyed");
        }
        // (Only a level that keeps its whole image: what a starved Unlock leaves of a narrower
        // compressed level, the Unlock of a level above it may store later, keeping less of it.)
        const bool starved = !t->twin && (!l.f->blocks || (l.w >= 4 && l.h >= 4)) && Chance(6);
        if (starved) {
            fault::reset();
            fault::fail_call("HeapAlloc", 0, -1);
            Log("; no working memory for the Unlock");
        }
        const bool d3d = D3D(l);
        const bool unlocked = UnlockLevel(*t, i);
        const bool failed = starved && fault::fired();
        if (starved) fault::reset();
        if (!unlocked) return;
        if (!failed) return Unlocked(l, std::move(image), mode != 0 || twice, d3d);
        Log(" [not stored]");
        Updated(l, std::move(image), false);
    }

    // A blit the driver leaves to the runtime, done as the runtime does it: the destination level
    // locked (and the source's, when there is one), `apply` on what its lock shows, the level
    // unlocked.
    template <class Apply>
    bool ThroughLocks(Texture& t, std::size_t i, const std::uint32_t r[4], Apply apply, Texture* src = nullptr, std::size_t si = 0) {
        Level& l = t.levels[i];
        Handed hs, h;
        std::vector<std::uint8_t> src_view, view;
        if (src && !LockAndLook(*src, si, &hs, nullptr, &src_view)) return false;
        if (!LockAndLook(t, i, &h, nullptr, &view)) return false;
        std::vector<std::uint8_t> image = view;
        apply(image, src_view);
        WriteRect(l, h, image, r[0], r[1], r[2], r[3]);
        const bool d3d = D3D(l);
        if (!UnlockLevel(t, i)) return false;
        Unlocked(l, std::move(image), true, d3d);
        if (src) {
            const bool src_d3d = D3D(src->levels[si]);
            if (!UnlockLevel(*src, si)) return false;
            Unlocked(src->levels[si], std::move(src_view), false, src_d3d);
        }
        return true;
    }

    // A blit into an uncompressed level: a colour fill, BLACKNESS or DSTINVERT of a rectangle, a
    // source copy of a rectangle of a system-memory surface (of the whole level: a load), or a
    // source copy or SRCINVERT from a rectangle of another texture of the same format. Those the
    // driver leaves to the runtime are done as the runtime does them, through locks.
    void StepBlit() {
        auto [t, i] = PickLevel(true);
        if (!t) return StepLoad();
        Level& l = t->levels[i];
        std::uint32_t r[4];
        PickRect(l, Chance(30), r);
        const std::uint32_t u = l.f->unit_bytes, row = l.row_bytes();
        const LONG rw = LONG(r[2] - r[0]), rh = LONG(r[3] - r[1]);
        DDHAL_BLTDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = l.s;
        d.rDest = {LONG(r[0]), LONG(r[1]), LONG(r[2]), LONG(r[3])};
        // What the blit does to the rectangle of an image, given the source's image.
        std::function<void(std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&)> apply;
        std::vector<std::uint8_t> rows;  // a system-memory source
        Texture* st = nullptr;
        std::size_t si = 0;
        std::uint32_t sx = 0, sy = 0;
        const std::uint32_t op = Below(5);
        std::string what;
        auto each = [&, r](std::vector<std::uint8_t>& image, auto f) {
            for (std::uint32_t y = r[1]; y < r[3]; ++y)
                for (std::uint32_t x = r[0]; x < r[2]; ++x) f(image.data() + y * row + x * u, x - r[0], y - r[1]);
        };
        if (op == 0) {
            const std::uint32_t colour = static_cast<std::uint32_t>(rng());
            what = "fill " + RectText(r) + " with " + hex(colour);
            d.dwFlags = DDBLT_COLORFILL;
            d.bltFX.dwFillColor = colour;
            apply = [=](std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>&) {
                each(image, [&](std::uint8_t* p, std::uint32_t, std::uint32_t) { std::memcpy(p, &colour, u); });
            };
        } else if (op == 1) {
            const bool black = Chance(50);
            what = std::string(black ? "BLACKNESS " : "DSTINVERT ") + RectText(r);
            d.dwFlags = DDBLT_ROP;
            d.bltFX.dwROP = (black ? 0x00u : 0x55u) << 16;
            apply = [=](std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>&) {
                each(image, [&](std::uint8_t* p, std::uint32_t, std::uint32_t) {
                    for (std::uint32_t k = 0; k < u; ++k) p[k] = black ? 0 : std::uint8_t(~p[k]);
                });
            };
        } else if (op == 2) {
            // From a system-memory surface of the level's size and format, at the same place.
            rows = Noise(l.image_bytes());
            DDRAWI_DDRAWSURFACE_LCL* src = Make(DDSCAPS_SYSTEMMEMORY, l.w, l.h, &l.f->pf);
            src->lpGbl->fpVidMem = Flat(rows.data());
            src->lpGbl->lPitch = static_cast<LONG>(row);
            what = "copy " + RectText(r) + " from a surface";
            d.lpDDSrcSurface = src;
            d.rSrc = d.rDest;
            d.dwFlags = DDBLT_ROP;
            d.bltFX.dwROP = SRCCOPY;
            apply = [=, &rows](std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>&) {
                each(image, [&](std::uint8_t* p, std::uint32_t x, std::uint32_t y) {
                    std::memcpy(p, rows.data() + (r[1] + y) * row + (r[0] + x) * u, u);
                });
            };
        } else {
            // From another known level of the same format, a rectangle of the same size.
            std::vector<std::pair<Texture*, std::size_t>> sources;
            for (Texture& x : textures)
                for (std::size_t k = 0; k < x.levels.size(); ++k) {
                    const Level& c = x.levels[k];
                    if (&c != &l && c.f == l.f && c.known && c.w >= std::uint32_t(rw) && c.h >= std::uint32_t(rh))
                        sources.push_back({&x, k});
                }
            if (sources.empty()) return StepLoad();
            std::tie(st, si) = sources[Below(sources.size())];
            const Level& c = st->levels[si];
            sx = Below(c.w - std::uint32_t(rw) + 1), sy = Below(c.h - std::uint32_t(rh) + 1);
            const bool invert = op == 4;
            what = std::string(invert ? "SRCINVERT " : "copy ") + RectText(r) + " from " + Name(*st, si) + " at (" +
                   std::to_string(sx) + "," + std::to_string(sy) + ")";
            d.lpDDSrcSurface = c.s;
            d.rSrc = {LONG(sx), LONG(sy), LONG(sx) + rw, LONG(sy) + rh};
            d.dwFlags = DDBLT_ROP;
            d.bltFX.dwROP = invert ? 0x66u << 16 : SRCCOPY;
            const std::uint32_t crow = c.row_bytes();
            apply = [=](std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& from) {
                each(image, [&](std::uint8_t* p, std::uint32_t x, std::uint32_t y) {
                    const std::uint8_t* q = from.data() + (sy + y) * crow + (sx + x) * u;
                    for (std::uint32_t k = 0; k < u; ++k) p[k] = invert ? std::uint8_t(p[k] ^ q[k]) : q[k];
                });
            };
        }
        steps.push_back(what + " into " + Name(*t, i) + (D3D(l) ? " under Direct3D" : " without Direct3D"));
        // The source texture's image, as the engine would read it.
        std::vector<std::uint8_t> from;
        if (st) from = st->levels[si].image;
        const DWORD handled = Blt(&d);
        Adopt(*t);
        if (d.ddRVal != DD_OK) return (void)Fail("the blit into " + Name(*t, i) + " answers " + hex(static_cast<std::uint32_t>(d.ddRVal)));
        if (handled != DDHAL_DRIVER_HANDLED) {
            Log(" [left to the runtime]");
            ThroughLocks(*t, i, r, apply, st, si);
            return;
        }
        if (op == 2) {
            Log(" [loaded]");
            Updated(l, rows, true);
            return;
        }
        Log(" [engine]");
        const bool reads_dest = op == 4 || (op == 1 && d.bltFX.dwROP != 0);
        if (!l.known && reads_dest) return;  // what the level held is not known
        std::vector<std::uint8_t> image = l.known ? l.image : std::vector<std::uint8_t>(l.image_bytes());
        apply(image, from);
        Updated(l, image, D3D(l));
    }

    // A level made alone, loaded (and now and then locked and written), and attached below the last
    // level the chain's links reach (AddAttachedSurface, then the runtime's link), beside any level
    // the runtime took off there; or a level attached so taken off and attached again.
    void StepAttach() {
        std::vector<Texture*> parents, again;
        for (Texture& t : textures) {
            if (!t.chain) continue;
            const std::size_t end = t.LinkedEnd();
            const Level& p = t.levels[end - 1];
            if (p.attached_alone && end > 1) again.push_back(&t);
            if (std::max(p.w, p.h) > 1) parents.push_back(&t);
        }
        if (!again.empty() && Chance(30)) {
            Texture& t = *again[Below(again.size())];
            const std::size_t end = t.LinkedEnd();
            Level& p = t.levels[end - 2];
            Level& l = t.levels[end - 1];
            steps.push_back("take " + Name(t, end - 1) + " off and attach it again");
            ddraw::detach(p.s, l.s);
            if (!Attach(t, p, l)) return;
            ddraw::attach(p.s, l.s);
            Prune(t);  // a move gives the level's own block back
            return;
        }
        if (parents.empty()) return StepCreate();
        const int parent_id = parents[Below(parents.size())]->id;
        auto find = [&](int id) { return std::find_if(textures.begin(), textures.end(), [&](const Texture& x) { return x.id == id; }); };
        // A mip level made alone below the last linked level of texture `id`, and loaded; its id, 0
        // when it is not made.
        auto make_alone = [&](int id) {
            Texture level;
            level.id = next_id++;
            level.chain = true;
            const Texture& t = *find(id);
            const Level& p = t.levels[t.LinkedEnd() - 1];
            Level l;
            l.f = p.f;
            l.w = std::max(p.w / 2, 1u);
            l.h = std::max(p.h / 2, 1u);
            level.levels.push_back(l);
            level.memory = t.memory;
            const DWORD caps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | level.memory;
            level.what = Describe(level, "mip level made alone", caps);
            steps.push_back("create " + level.what + " for t" + std::to_string(id) + (context ? " (context)" : ""));
            if (!CreateList(level, caps, {0})) return 0;
            const int made = level.id;
            textures.push_back(std::move(level));
            steps.push_back("load t" + std::to_string(made) + " from a surface" + (context ? " (context)" : ""));
            return Load(*find(made), 0) && CheckAll() ? made : 0;
        };
        const int level_id = make_alone(parent_id);
        if (!level_id) return;
        if (Chance(20) && std::max(find(level_id)->levels[0].w, find(level_id)->levels[0].h) > 1) {
            // A level of its own attached below it first, which the runtime takes off again: that
            // one stays in the level's block, below it in the list.
            const int below_id = make_alone(level_id);
            if (!below_id) return;
            Texture& made = *find(level_id);
            Level below = find(below_id)->levels[0];
            steps.push_back("attach t" + std::to_string(below_id) + " below t" + std::to_string(level_id) +
                            "; the runtime takes it off again");
            below.attached_alone = true;
            below.linked = false;
            if (!Attach(made, made.levels[0], below)) return;
            made.levels.push_back(std::move(below));
            made.blocks.insert(find(below_id)->blocks.begin(), find(below_id)->blocks.end());
            textures.erase(find(below_id));
            Prune(*find(level_id));
        }
        if (Chance(50)) {
            // Locked and written first (under a context, in AGP memory: through the scratch buffer).
            Texture& made = *find(level_id);
            steps.push_back("lock t" + std::to_string(level_id) + (D3D(made.levels[0]) ? " under Direct3D" : " without Direct3D") + ", write all");
            Handed h;
            std::vector<std::uint8_t> view;
            if (!LockAndLook(made, 0, &h, nullptr, &view)) return;
            Level& l = made.levels[0];
            std::vector<std::uint8_t> image = Noise(l.image_bytes());
            WriteRect(l, h, image, 0, 0, l.units_w(), l.units_h());
            const bool d3d = D3D(l);
            if (!UnlockLevel(made, 0)) return;
            Unlocked(l, std::move(image), true, d3d);
            if (!CheckAll()) return;
        }
        Texture& parent = *find(parent_id);
        Texture& made = *find(level_id);
        const std::size_t end = parent.LinkedEnd();
        steps.push_back("attach t" + std::to_string(level_id) + " below " + Name(parent, end - 1));
        Level moved = made.levels[0];
        moved.attached_alone = true;
        if (!Attach(parent, parent.levels[end - 1], moved)) return;
        ddraw::attach(parent.levels[end - 1].s, moved.s);
        parent.levels.insert(parent.levels.begin() + static_cast<std::ptrdiff_t>(end), std::move(moved));
        parent.levels.insert(parent.levels.begin() + static_cast<std::ptrdiff_t>(end + 1), made.levels.begin() + 1, made.levels.end());
        parent.blocks.insert(made.blocks.begin(), made.blocks.end());
        Recount(parent);
        textures.erase(find(level_id));
        Prune(*find(parent_id));  // the move gives the level's own block back
    }
    bool Attach(Texture& t, Level& parent, Level& level) {
        DDHAL_ADDATTACHEDSURFACEDATA d{dd, parent.s, level.s, DD_OK, nullptr};
        AddAttachedSurface(&d);
        Log(" -> level at " + hex(static_cast<std::uint32_t>(level.s->lpGbl->fpVidMem)));
        if (d.ddRVal != DD_OK)
            return Fail("AddAttachedSurface below t" + std::to_string(t.id) + " answers " + hex(static_cast<std::uint32_t>(d.ddRVal)));
        return true;
    }

    // Blocks given back are no longer the texture's.
    void Prune(Texture& t) {
        const std::map<BlockKey, DWORD> live = LiveBlocks();
        for (auto it = t.blocks.begin(); it != t.blocks.end();) it = live.count(*it) ? std::next(it) : t.blocks.erase(it);
    }

    // The runtime takes a level off its chain without telling the driver (DeleteAttachedSurface):
    // the level lives on where it lies, no longer below the level before it.
    void StepTakeOff() {
        std::vector<std::pair<Texture*, std::size_t>> linked;
        for (Texture& t : textures)
            for (std::size_t i = 1; t.chain && i < t.levels.size(); ++i)
                if (t.levels[i].linked) linked.push_back({&t, i});
        if (linked.empty()) return StepLock();
        auto [t, i] = linked[Below(linked.size())];
        steps.push_back("the runtime takes " + Name(*t, i) + " off its chain");
        ddraw::detach(t->levels[i - 1].s, t->levels[i].s);
        t->levels[i].linked = false;
    }

    // A level of a chain destroyed while the levels below it live (the runtime takes it off the
    // chain first).
    void StepDestroyLevel() {
        std::vector<std::pair<Texture*, std::size_t>> parents;
        for (Texture& t : textures)
            for (std::size_t i = 0; t.chain && i + 1 < t.levels.size(); ++i) parents.push_back({&t, i});
        if (parents.empty()) return StepDestroy();
        auto [t, i] = parents[Below(parents.size())];
        steps.push_back("destroy " + Name(*t, i) + ", the levels below it stay");
        std::vector<Level>& levels = t->levels;
        if (i > 0 && levels[i].linked) ddraw::detach(levels[i - 1].s, levels[i].s);
        if (levels[i + 1].linked) ddraw::detach(levels[i].s, levels[i + 1].s);
        levels[i + 1].linked = false;
        const Answer a = Destroy(levels[i].s);
        if (a.result != DD_OK) Fail("DestroySurface of " + Name(*t, i) + " answers " + hex(static_cast<std::uint32_t>(a.result)));
        levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(i));
        Prune(*t);
    }

    void FlipContext() {
        context = !context;
        const std::uint32_t hw = sdd::HardwareFlags.get(sd) & ~hwflag::Direct3DActive;
        sdd::HardwareFlags.put(sd, hw | (context ? hwflag::Direct3DActive : 0));
    }
    void StepContext() {
        FlipContext();
        steps.push_back(context ? "a Direct3D context is created" : "the Direct3D context is destroyed");
    }

    // Every level read once more; then every texture destroyed, and nothing left behind.
    void Finish() {
        for (Texture& t : textures)
            for (std::size_t i = 0; i < t.levels.size() && failure.empty(); ++i) {
                steps.push_back("read " + Name(t, i) + (D3D(t.levels[i]) ? " under Direct3D" : " without Direct3D"));
                Handed h;
                std::vector<std::uint8_t> view;
                const bool d3d = D3D(t.levels[i]);
                if (LockAndLook(t, i, &h, nullptr, &view) && UnlockLevel(t, i)) Unlocked(t.levels[i], std::move(view), false, d3d);
                if (failure.empty()) CheckAll();
            }
        while (!textures.empty() && failure.empty()) {
            StepDestroy();
            CheckAll(textures.empty());
        }
        if (!failure.empty()) return;
        steps.push_back("all destroyed");
        if (!ddraw::live_blocks().empty()) Fail("video memory is left taken");
        else if (TextureSurfaceCount != 0) Fail("texture count " + std::to_string(TextureSurfaceCount) + " after the last texture");
        else if (TextureScratchBuffer) Fail("the scratch buffer outlives the textures");
    }

    void Walk(unsigned seed) {
        rng.seed(seed);
        // Option AA: textures go to AGP memory first, whatever the runtime asked for.
        if (Chance(50)) SetOptions(opt::AA);
        steps.push_back(sdd::DriverOptions.get(sd) & opt::AA ? "option AA: textures go to AGP memory first" : "option AA off");
        // Now and then the driver stores textures in forms of its own.
        if (Chance(35)) {
            const std::uint32_t forms[] = {opt::AC, opt::AP, opt::AM, opt::AC | opt::AM, opt::AP | opt::AM, opt::AC | opt::AP};
            const std::uint32_t on = forms[Below(std::size(forms))];
            SetOptions(on);
            sdd::Tc.put(sd, Chance(50) ? 32 : 64);
            sdd::Tm.put(sd, Chance(50) ? 16 : 32);
            steps.push_back(std::string("options") + (on & opt::AC ? " AC" : "") + (on & opt::AP ? " AP" : "") + (on & opt::AM ? " AM" : "") +
                            ", TC " + std::to_string(sdd::Tc.get(sd)) + ", TM " + std::to_string(sdd::Tm.get(sd)));
        }
        for (int n = 0; n < kSteps && failure.empty(); ++n) {
            live_before = LiveBlocks();
            const std::uint32_t roll = Below(100);
            if (textures.empty() || (roll < 13 && textures.size() < kMaxTextures)) StepCreate();
            else if (roll < 18) StepDestroy();
            else if (roll < 30) StepLoad();
            else if (roll < 56) StepLock();
            else if (roll < 72) StepBlit();
            else if (roll < 80) StepAttach();
            else if (roll < 83) StepTakeOff();
            else if (roll < 86) StepDestroyLevel();
            else if (roll < 94) StepContext();
            else StepLock();
            if (failure.empty()) CheckAll(n % 32 == 31);
            if (n % 32 == 31) chip::clear_commands();
        }
        live_before = LiveBlocks();
        if (failure.empty()) Finish();
        if (!failure.empty()) ADD_FAILURE() << WalkReport("texture walk", seed, failure, steps);
    }
};

}  // namespace

// Seeds 1-5 run by default; TEXTURE_WALK_SEEDS=first,count picks others (many seeds in one process
// under qemu want ASAN_OPTIONS=quarantine_size_mb=0, or the address space runs out).
TEST_P(TextureWalk, EveryTextureHoldsItsImage) { Walk(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Seeds, TextureWalk, testing::ValuesIn(WalkSeeds("TEXTURE_WALK_SEEDS")));
