// A seeded random walk over the life of textures, against a small reference of what each one
// holds. Textures of every kind are created (local and AGP memory, tiled and smaller than a tile,
// 8-, 16- and 32-bit, 8- and 16-byte blocks, mip chains, flipping lists, levels made alone), then
// loaded from a surface, locked, read, written and unlocked with and without a Direct3D context,
// colour-filled, given a level (AddAttachedSurface) and destroyed, in random order. After every
// step:
// - what a lock shows is the image last written to the level (checked at each lock);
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
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/lock_state.h"
#include "driver/ddraw/texture_upload.h"
#include "platform/chip/mmio.h"
#include "tests/common/walk_seeds.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

namespace {

struct Format {
    const char* name;
    DDPIXELFORMAT pf;
    std::uint32_t unit_bytes;  // a texel, or a 4x4 block
    bool blocks;
    std::uint32_t min_side;    // the smallest level the walk makes
};
// Levels of 8-byte blocks below 4 texels and of 16-byte blocks below 8 share their blocks in ways
// that give a level's image no place of its own; the walk keeps to the sizes where each level has one.
const Format kFormats[] = {
    {"8-bit", px::Pal8, 1, false, 1},
    {"565", px::Rgb565, 2, false, 1},
    {"1555", px::Argb1555, 2, false, 1},
    {"4444", px::Argb4444, 2, false, 1},
    {"32-bit", px::Rgb888, 4, false, 1},
    {"DXT1", px::FourCC(fourcc::DXT1, 4), 8, true, 4},
    {"ZQTC", px::FourCC(fourcc::ZQTC, 4), 8, true, 4},
    {"DXT3", px::FourCC(fourcc::DXT3, 4), 16, true, 8},
    {"DXT5", px::FourCC(fourcc::DXT5, 4), 16, true, 8},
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

    std::uint32_t units_w() const { return f->blocks ? (w + 3) / 4 : w; }
    std::uint32_t units_h() const { return f->blocks ? (h + 3) / 4 : h; }
    std::uint32_t row_bytes() const { return units_w() * f->unit_bytes; }
    std::uint32_t image_bytes() const { return row_bytes() * units_h(); }
};

struct Texture {
    int id = 0;
    std::string what;
    std::vector<Level> levels;  // the list in order; levels attached later follow
    std::set<BlockKey> blocks;  // the video-memory blocks it owns
    bool chain = false;         // a mip chain (levels may be attached below its last level)
    DWORD memory = 0;           // the memory caps the runtime asked for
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

    bool CheckLevels(const std::map<BlockKey, DWORD>& live) {
        for (const Texture& t : textures)
            if (!CheckOwnPlaces(t)) return false;
        for (const Texture& t : textures)
            for (std::size_t i = 0; i < t.levels.size(); ++i) {
                const Level& l = t.levels[i];
                const FLATPTR at = l.s->lpGbl->fpVidMem;
                const std::uint32_t reach = std::max(l.reach, l.image_bytes());
                if (!OwnBlock(t, live, at, reach))
                    return Fail(Name(t, i) + " at " + hex(at) + " (" + std::to_string(reach) +
                                " bytes) lies outside the blocks its texture owns");
                if (!l.known || !l.stored) continue;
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

    // Locks a level as the runtime passes it on: the driver's pointer when handled, else the
    // surface's memory; rows lPitch apart (blocks: rows of blocks one after another).
    bool LockLevel(const Texture& t, std::size_t i, Handed* h) {
        const Level& l = t.levels[i];
        DDHAL_LOCKDATA d{};
        d.lpDD = dd;
        d.lpDDSurface = l.s;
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
    bool UnlockLevel(const Texture& t, std::size_t i) {
        DDHAL_UNLOCKDATA d{dd, t.levels[i].s, DD_OK, nullptr};
        Unlock(&d);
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
    bool SameImage(const Texture& t, std::size_t i, const std::vector<std::uint8_t>& seen, const char* how) {
        const Level& l = t.levels[i];
        if (!l.known || seen == l.image) return true;
        std::uint32_t first = 0, differ = 0;
        while (seen[first] == l.image[first]) ++first;
        for (std::size_t k = 0; k < seen.size(); ++k) differ += seen[k] != l.image[k];
        return Fail(std::string(how) + " of " + Name(t, i) + " shows another image: " + std::to_string(differ) + " of " +
                    std::to_string(seen.size()) + " bytes differ, the first at byte " + std::to_string(first) + " (row " +
                    std::to_string(first / l.row_bytes()) + ")");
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
        for (std::size_t i = 0; i < t.levels.size(); ++i)
            t.levels[i].s->lpSurfMore->dwMipMapCount = static_cast<DWORD>(t.levels.size() - i);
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
        if (f->blocks) {
            while ((w >> max_levels) >= f->min_side && (h >> max_levels) >= f->min_side) ++max_levels;
        } else {
            while (std::max(w, h) >> max_levels) ++max_levels;
        }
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
    bool Load(Texture& t, std::size_t i) {
        Level& l = t.levels[i];
        std::vector<std::uint8_t> image = Noise(l.image_bytes());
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
        if (d.ddRVal != DD_OK) return Fail("the load of " + Name(t, i) + " answers " + hex(static_cast<std::uint32_t>(d.ddRVal)));
        Updated(l, std::move(image), true);
        return true;
    }
    void StepLoad() {
        auto [t, i] = PickLevel();
        steps.push_back("load " + Name(*t, i) + " from a surface" + (context ? " (context)" : ""));
        Load(*t, i);
    }

    // Lock, read, write (nothing, a rectangle, or all), Unlock.
    void StepLock() {
        auto [t, i] = PickLevel();
        Level& l = t->levels[i];
        const std::uint32_t mode = l.known ? Below(3) : 2;
        std::uint32_t r[4];
        PickRect(l, mode == 2, r);
        steps.push_back("lock " + Name(*t, i) + (D3D(l) ? " under Direct3D" : " without Direct3D") +
                        (mode == 0 ? ", read" : mode == 1 ? ", write " + RectText(r) : ", write all"));
        Handed h;
        if (!LockLevel(*t, i, &h)) return;
        if (!SameImage(*t, i, ReadImage(l, h), "Lock")) return;
        std::vector<std::uint8_t> image = l.known ? l.image : std::vector<std::uint8_t>(l.image_bytes());
        if (mode != 0) {
            const std::vector<std::uint8_t> noise = Noise(l.image_bytes());
            const std::uint32_t u = l.f->unit_bytes, row = l.row_bytes();
            for (std::uint32_t y = r[1]; y < r[3]; ++y)
                std::memcpy(image.data() + y * row + r[0] * u, noise.data() + y * row + r[0] * u, (r[2] - r[0]) * u);
            WriteRect(l, h, image, r[0], r[1], r[2], r[3]);
        }
        const bool d3d = D3D(l);
        if (!UnlockLevel(*t, i)) return;
        Updated(l, image, d3d || (mode == 0 && l.stored));
    }

    // A colour fill of a rectangle through Blt; one the driver leaves to the runtime is done as the
    // runtime does it, through a lock.
    void StepFill() {
        auto [t, i] = PickLevel(true);
        if (!t) return StepLoad();
        Level& l = t->levels[i];
        std::uint32_t r[4];
        PickRect(l, Chance(30), r);
        const std::uint32_t colour = static_cast<std::uint32_t>(rng());
        steps.push_back("fill " + Name(*t, i) + " " + RectText(r) + " with " + hex(colour) + (D3D(l) ? " under Direct3D" : " without Direct3D"));
        DDHAL_BLTDATA d{};
        d.lpDD = dd;
        d.lpDDDestSurface = l.s;
        d.rDest = {LONG(r[0]), LONG(r[1]), LONG(r[2]), LONG(r[3])};
        d.dwFlags = DDBLT_COLORFILL;
        d.bltFX.dwFillColor = colour;
        const DWORD handled = Blt(&d);
        if (d.ddRVal != DD_OK) return (void)Fail("the fill of " + Name(*t, i) + " answers " + hex(static_cast<std::uint32_t>(d.ddRVal)));
        std::vector<std::uint8_t> image = l.known ? l.image : std::vector<std::uint8_t>(l.image_bytes());
        const std::uint32_t u = l.f->unit_bytes, row = l.row_bytes();
        for (std::uint32_t y = r[1]; y < r[3]; ++y)
            for (std::uint32_t x = r[0]; x < r[2]; ++x) std::memcpy(image.data() + y * row + x * u, &colour, u);
        if (handled != DDHAL_DRIVER_HANDLED) {
            Log(" [left to the runtime]");
            Handed h;
            if (!LockLevel(*t, i, &h)) return;
            WriteRect(l, h, image, r[0], r[1], r[2], r[3]);
            if (!UnlockLevel(*t, i)) return;
        } else {
            Log(" [engine]");
        }
        Updated(l, image, D3D(l));
    }

    // A level made alone, loaded, and attached below the last level of a chain (AddAttachedSurface,
    // then the runtime's link); or a level attached so taken off and attached again.
    void StepAttach() {
        std::vector<Texture*> parents, again;
        for (Texture& t : textures) {
            if (!t.chain) continue;
            const Level& p = t.levels.back();
            if (p.attached_alone && t.levels.size() > 1) again.push_back(&t);
            if (std::max(p.w, p.h) > 1 && std::max(p.w / 2, 1u) >= p.f->min_side && std::max(p.h / 2, 1u) >= p.f->min_side)
                parents.push_back(&t);
        }
        if (!again.empty() && Chance(30)) {
            Texture& t = *again[Below(again.size())];
            Level& p = t.levels[t.levels.size() - 2];
            Level& l = t.levels.back();
            steps.push_back("take " + Name(t, t.levels.size() - 1) + " off and attach it again");
            p.s->lpAttachList = nullptr;
            l.s->lpAttachListFrom = nullptr;
            if (!Attach(t, p, l)) return;
            ddraw::attach(p.s, l.s);
            return;
        }
        if (parents.empty()) return StepCreate();
        const int parent_id = parents[Below(parents.size())]->id;
        auto find = [&](int id) { return std::find_if(textures.begin(), textures.end(), [&](const Texture& x) { return x.id == id; }); };
        Texture level;
        level.id = next_id++;
        level.chain = true;
        {
            const Texture& t = *find(parent_id);
            const Level& p = t.levels.back();
            Level l;
            l.f = p.f;
            l.w = std::max(p.w / 2, 1u);
            l.h = std::max(p.h / 2, 1u);
            level.levels.push_back(l);
            level.memory = t.memory;
            const DWORD caps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | level.memory;
            level.what = Describe(level, "mip level made alone", caps);
            steps.push_back("create " + level.what + " for t" + std::to_string(parent_id) + (context ? " (context)" : ""));
            if (!CreateList(level, caps, {0})) return;
        }
        const int level_id = level.id;
        textures.push_back(std::move(level));
        steps.push_back("load t" + std::to_string(level_id) + " from a surface" + (context ? " (context)" : ""));
        if (!Load(*find(level_id), 0) || !CheckAll()) return;
        Texture& parent = *find(parent_id);
        Texture& made = *find(level_id);
        steps.push_back("attach t" + std::to_string(level_id) + " below " + Name(parent, parent.levels.size() - 1));
        Level moved = made.levels[0];
        moved.attached_alone = true;
        if (!Attach(parent, parent.levels.back(), moved)) return;
        ddraw::attach(parent.levels.back().s, moved.s);
        parent.levels.push_back(std::move(moved));
        parent.blocks.insert(made.blocks.begin(), made.blocks.end());
        Recount(parent);
        textures.erase(find(level_id));
        // Blocks the move gave back are no longer the texture's.
        Texture& joined = *find(parent_id);
        const std::map<BlockKey, DWORD> live = LiveBlocks();
        for (auto it = joined.blocks.begin(); it != joined.blocks.end();) it = live.count(*it) ? std::next(it) : joined.blocks.erase(it);
    }
    bool Attach(Texture& t, Level& parent, Level& level) {
        DDHAL_ADDATTACHEDSURFACEDATA d{dd, parent.s, level.s, DD_OK, nullptr};
        AddAttachedSurface(&d);
        Log(" -> level at " + hex(static_cast<std::uint32_t>(level.s->lpGbl->fpVidMem)));
        if (d.ddRVal != DD_OK)
            return Fail("AddAttachedSurface below t" + std::to_string(t.id) + " answers " + hex(static_cast<std::uint32_t>(d.ddRVal)));
        return true;
    }

    void StepContext() {
        context = !context;
        const std::uint32_t hw = sdd::HardwareFlags.get(sd) & ~hwflag::Direct3DActive;
        sdd::HardwareFlags.put(sd, hw | (context ? hwflag::Direct3DActive : 0));
        steps.push_back(context ? "a Direct3D context is created" : "the Direct3D context is destroyed");
    }

    // Every level read once more; then every texture destroyed, and nothing left behind.
    void Finish() {
        for (Texture& t : textures)
            for (std::size_t i = 0; i < t.levels.size() && failure.empty(); ++i) {
                steps.push_back("read " + Name(t, i) + (D3D(t.levels[i]) ? " under Direct3D" : " without Direct3D"));
                Handed h;
                if (LockLevel(t, i, &h) && SameImage(t, i, ReadImage(t.levels[i], h), "Lock")) UnlockLevel(t, i);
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
        for (int n = 0; n < kSteps && failure.empty(); ++n) {
            live_before = LiveBlocks();
            const std::uint32_t roll = Below(100);
            if (textures.empty() || (roll < 14 && textures.size() < kMaxTextures)) StepCreate();
            else if (roll < 20) StepDestroy();
            else if (roll < 34) StepLoad();
            else if (roll < 66) StepLock();
            else if (roll < 78) StepFill();
            else if (roll < 86) StepAttach();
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
