// A seeded random walk over a motion-compensated surface set as its client drives it: pictures
// begun, macroblocks added, pictures ended, the surface unlocked (running and showing pictures),
// pictures shown, the overlay shown and hidden, the set destroyed and made again, and the client
// writing any length word into its lists, in any order. The lists live in the client's work
// blocks, so nothing the client writes there may lead the library to write outside them. After
// every step, against a reference of the lists' lengths and the pairs begun:
// - no word changed that the step may not change: a begin writes its pair's first three words,
//   the second list's length and the coefficient list's length; an accepted macroblock its list's
//   words 0 and 1 and the words from the old length on, the new length in word 0; an end the end
//   marks of a pair that was begun (none otherwise); nothing else writes there. The words checked
//   are the first and last of every list area, the first of each coefficient area and the last
//   of each work block;
// - a macroblock is taken exactly when its list's length leaves room for its words and the end
//   mark (coded blocks may also be refused while the engine reads the list buffer set);
// - Vexdrel's DMA buffer past the two list buffer sets is untouched;
// - and the sanitizer sees no access outside a block (the seed and the steps are printed then
//   too).
// A failure prints the seed and every step taken. MC_WALK_SEEDS=first,count runs other seeds.
#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "tests/common/walk_seeds.h"
#include "tests/driver/video/mc_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

constexpr int kSteps = 120;
constexpr std::uint32_t kListWords = 0x8000;  // a list area: 128 KB
constexpr std::uint32_t kWindow = 40;         // words checked at each end of an area
constexpr std::uint32_t kBlockWords = 0x40000;  // a work block: 1 MB
constexpr std::uint32_t kDmaGuardBytes = 4096;
constexpr std::uint8_t kGuard = 0xA5;

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// The walk in progress, for the sanitizer's report.
const std::vector<std::string>* walk_steps = nullptr;
unsigned walk_seed = 0;
void print_walk() {
    if (!walk_steps) return;
    const std::vector<std::string>* steps = walk_steps;
    walk_steps = nullptr;
    std::fprintf(stderr, "motion-compensation walk, seed %u, steps:\n", walk_seed);
    for (std::size_t i = 0; i < steps->size(); ++i) std::fprintf(stderr, "  %zu. %s\n", i + 1, (*steps)[i].c_str());
}
// A wait that would never end aborts the process (the clock's poll budget): the walk is printed
// first.
void print_walk_on_abort(int) { print_walk(); }

class McWalk : public McFixture, public testing::WithParamInterface<unsigned> {
protected:
    std::mt19937 rng;
    std::vector<std::string> steps;
    std::string failure;
    // The reference: each list's length word, each pair begun and not ended, the list count.
    std::uint32_t lengths[4] = {};
    bool begun[2] = {};
    std::uint32_t count = 0;
    std::uint32_t* lists[4] = {};
    std::uint32_t* coefficients[2] = {};
    std::uint32_t* blocks[2] = {};
    // The words each step may change: (area, word index) with area 0-3 a list, 4-5 a coefficient
    // list; and the checked words as they were before the step.
    std::set<std::pair<int, std::uint32_t>> allowed;
    std::vector<std::uint32_t> before;
    std::int8_t coefficient_blocks[768] = {};
    DWORD width = 64, height = 16;

    void SetUp() override {
        McFixture::SetUp();
        BeginMc();
        sdd::ModeHeight.put(sd, 480);
        walk_steps = &steps;
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(print_walk);
#endif
        std::signal(SIGABRT, print_walk_on_abort);
    }
    void TearDown() override {
        steps.push_back("destroy the set");
        McFixture::TearDown();
        walk_steps = nullptr;
        std::signal(SIGABRT, SIG_DFL);
    }

    std::uint32_t Below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); }
    bool Chance(std::uint32_t percent) { return Below(100) < percent; }
    void Fail(const std::string& why) {
        if (failure.empty()) failure = why;
    }

    // A new set: the reference starts with every list empty (the work blocks come zeroed).
    void Make() {
        const Answer a = CreateMc(width, height);
        if (a.result != DD_OK) return Fail("the set was not made");
        const std::size_t at[4] = {0x0C, 0x10, 0x14, 0x18};
        for (int i = 0; i < 4; ++i) lists[i] = List(at[i]);
        coefficients[0] = List(0x94);
        coefficients[1] = List(0x98);
        blocks[0] = lists[0];
        blocks[1] = lists[2];
        for (std::uint32_t& l : lengths) l = 0;
        begun[0] = begun[1] = false;
        count = 0;
        std::uint8_t* dma = mcfake::dma().data();
        std::memset(dma + DmaGuardStart(), kGuard, kDmaGuardBytes);
    }
    std::uint32_t DmaGuardStart() const { return Mc.lists[1].address + Mc.lists[1].bytes - Flat(mcfake::dma().data()); }

    // The checked words: each list area's first and last kWindow words, each coefficient area's
    // first kWindow words, each work block's last kWindow words.
    std::vector<std::pair<int, std::uint32_t>> Checked() const {
        std::vector<std::pair<int, std::uint32_t>> out;
        for (int area = 0; area < 4; ++area)
            for (std::uint32_t i = 0; i < kWindow; ++i) {
                out.push_back({area, i});
                out.push_back({area, kListWords - kWindow + i});
            }
        for (int area = 4; area < 6; ++area)
            for (std::uint32_t i = 0; i < kWindow; ++i) out.push_back({area, i});
        for (int block = 0; block < 2; ++block)
            for (std::uint32_t i = 0; i < kWindow; ++i) out.push_back({6 + block, kBlockWords - kWindow + i});
        return out;
    }
    std::uint32_t Word(int area, std::uint32_t i) const {
        if (area < 4) return lists[area][i];
        if (area < 6) return coefficients[area - 4][i];
        return blocks[area - 6][i];
    }
    void Snapshot() {
        before.clear();
        for (const auto& [area, i] : Checked()) before.push_back(Word(area, i));
        allowed.clear();
    }
    void CheckWords() {
        const auto checked = Checked();
        for (std::size_t k = 0; k < checked.size() && failure.empty(); ++k) {
            const auto [area, i] = checked[k];
            if (Word(area, i) != before[k] && !allowed.count({area, i}))
                Fail((area < 4 ? "list " + std::to_string(area) : area < 6 ? "coefficient list " + std::to_string(area - 4)
                                                                           : "work block " + std::to_string(area - 6)) +
                     " word " + hex(i) + " changed from " + hex(before[k]) + " to " + hex(Word(area, i)));
        }
        for (int l = 0; l < 4 && failure.empty(); ++l)
            if (lists[l][0] != lengths[l])
                Fail("list " + std::to_string(l) + " length " + hex(lists[l][0]) + ", expected " + hex(lengths[l]));
        if (failure.empty() && Field(0x2C) != count) Fail("list count " + hex(Field(0x2C)) + ", expected " + hex(count));
        const std::uint8_t* guard = mcfake::dma().data() + DmaGuardStart();
        for (std::uint32_t i = 0; i < kDmaGuardBytes && failure.empty(); ++i)
            if (guard[i] != kGuard) Fail("the DMA buffer past the list buffer sets changed at " + hex(i));
    }
    void Expect(std::uint32_t answer, std::uint32_t expected, const char* what) {
        if (answer != expected) Fail(std::string(what) + " answered " + std::to_string(answer));
    }

    // ---- Steps ---------------------------------------------------------------------------------
    void StepBegin() {
        const std::uint32_t word = (Chance(70) ? 3u : 1u + Below(2)) << 29 | (Below(4) << 27);
        steps.push_back("begin, picture word " + hex(word));
        if (count == 4) count = 0;
        const int pair = static_cast<int>(count);
        Expect(McBeginPicture(&word, Record()), 1, "the begin");
        allowed.insert({pair, 0});
        allowed.insert({pair, 1});
        allowed.insert({pair, 2});
        allowed.insert({pair + 1, 0});
        allowed.insert({4 + pair / 2, 0});
        lengths[pair] = 3;
        lengths[pair + 1] = 2;
        begun[pair / 2] = true;
    }
    void StepMacroblock() {
        Macroblock mb{};
        const bool coded = Chance(30);
        mb.t = (coded ? 1 + Below(63) : 0) | (Chance(40) ? Below(64) << 16 : 0) | (Below(4) << 9) | (Below(16) << 23) |
               (Below(2) << 27);
        mb.x = Chance(90) ? static_cast<std::int32_t>(16 * Below(width / 16)) : static_cast<std::int32_t>(Below(200)) - 100;
        mb.y = Chance(90) ? static_cast<std::int32_t>(16 * Below(height / 16)) : static_cast<std::int32_t>(Below(60)) - 30;
        for (std::uint16_t& v : mb.mv) v = static_cast<std::uint16_t>(Below(0x10000));
        mb.blocks = Flat(coefficient_blocks);
        std::uint32_t words = 1 + (((mb.t >> 16) & 0x3F) ? 1 : 0);
        for (int bit = 23; bit <= 26; ++bit) words += (mb.t >> bit) & 1;
        steps.push_back("macroblock t " + hex(mb.t) + " at (" + std::to_string(mb.x) + ", " + std::to_string(mb.y) + "), " +
                        std::to_string(words) + " words");
        const std::uint32_t answer = McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), Record());
        const bool pair_valid = count == 0 || count == 2;
        const std::uint32_t length = pair_valid ? lengths[count] : 0;
        const bool room = pair_valid && length >= 3 && std::uint64_t(length) + 6 < kListWords;
        const bool inside = mb.x >= 0 && mb.y >= 0 && std::uint32_t(mb.x) < (width + 63) / 64 * 64 && std::uint32_t(mb.y) < height;
        if (answer == 1 && !(room && inside)) return Fail("a macroblock was taken into a list of length " + hex(length));
        if (answer == 0 && room && inside && !coded) return Fail("a macroblock that fits was refused");
        if (answer != 1) return;
        const int list = static_cast<int>(count);
        allowed.insert({list, 0});
        allowed.insert({list, 1});
        for (std::uint32_t i = 0; i < words; ++i) allowed.insert({list, length + i});
        lengths[list] = length + words;
    }
    void StepEnd() {
        steps.push_back("end");
        const bool pair_valid = count == 0 || count == 2;
        const int pair = static_cast<int>(count);
        const bool ends = pair_valid && begun[pair / 2];
        Expect(McEndPicture(Record()), ends ? 1 : 0, "the end");
        if (!ends) return;
        for (int i = 0; i < 2; ++i) {
            if (lengths[pair + i] >= kListWords) continue;
            allowed.insert({pair + i, lengths[pair + i]});
            if (lengths[pair + i] == 0) lengths[pair + i] = 0xFFFFFFFFu;  // a length of 0: the mark lands on it
        }
        allowed.insert({4 + pair / 2, 1});
        begun[pair / 2] = false;
        count = static_cast<std::uint32_t>(pair) + 2;
    }
    // The client writes a list's length word: small, near the end of the list, or any value.
    void StepClientLength() {
        const int list = static_cast<int>(Below(4));
        std::uint32_t value;
        switch (Below(5)) {
            case 0: value = Below(8); break;
            case 1: value = kListWords - 10 + Below(14); break;
            case 2: value = 0xFFFFFFFFu - Below(12); break;
            case 3: value = 0x7FFFFFF0u + Below(32); break;
            default: value = static_cast<std::uint32_t>(rng()); break;
        }
        steps.push_back("the client writes list " + std::to_string(list) + "'s length " + hex(value));
        lists[list][0] = value;
        lengths[list] = value;
        Snapshot();  // the client's own write is not the library's
    }
    void StepUnlock() {
        const std::uint32_t requests = Below(4) | (Chance(15) ? 0x08 : 0) | (Chance(15) ? 0x10 : 0);
        mci::Requests.put(Record(), requests);
        mci::ShowIndex.put(Record(), Below(5));
        mci::Structure.put(Record(), 16u << Below(3));
        mci::CompositeSurface.put(Record(), Below(2));
        steps.push_back("unlock, requests " + hex(requests));
        DDHAL_UNLOCKDATA unlock{dd, surface, DD_OK, nullptr};
        Unlock(&unlock);
        count = 0;
    }
    void StepDisplay() {
        const std::uint32_t index = Below(5), structure = 16u << Below(3);
        steps.push_back("display picture " + std::to_string(index) + ", structure " + std::to_string(structure));
        mci::ShowIndex.put(Record(), index);
        mci::Structure.put(Record(), structure);
        McDisplayPicture(sd, surface);
    }
    void StepOverlay() {
        const bool show = Chance(60);
        const LONG dw = 16 + static_cast<LONG>(Below(64)), x = static_cast<LONG>(Below(400));
        steps.push_back(show ? "show the overlay " + std::to_string(dw) + " wide at x " + std::to_string(x) : "hide the overlay");
        if (show) UpdateMc({0, 0, LONG(width), LONG(height)}, {x, 20, x + dw, 20 + LONG(height)}, DDOVER_SHOW);
        else HideMc();
    }
    void StepRemake() {
        width = Chance(50) ? 64 : 128;
        height = Chance(50) ? 16 : 32;
        steps.push_back("destroy the set, make one of " + std::to_string(width) + "x" + std::to_string(height));
        Destroy(surface);
        surface = nullptr;
        Make();
        Snapshot();  // the new set's lists
    }

    void Walk(unsigned seed) {
        rng.seed(seed);
        walk_seed = seed;
        if (Chance(50)) SetOptions(opt::MCZqINYUV);
        steps.push_back(sdd::DriverOptions.get(sd) & opt::MCZqINYUV ? "option MCZqINYUV" : "option MCZqINYUV off");
        steps.push_back("make a set of 64x16");
        Make();
        for (int n = 0; n < kSteps && failure.empty(); ++n) {
            Snapshot();
            const std::uint32_t roll = Below(100);
            if (roll < 14) StepBegin();
            else if (roll < 40) StepMacroblock();
            else if (roll < 52) StepEnd();
            else if (roll < 70) StepClientLength();
            else if (roll < 80) StepUnlock();
            else if (roll < 86) StepDisplay();
            else if (roll < 93) StepOverlay();
            else StepRemake();
            if (failure.empty()) CheckWords();
            if (n % 32 == 31) chip::clear_commands();
        }
        if (!failure.empty()) ADD_FAILURE() << WalkReport("motion-compensation walk", seed, failure, steps);
    }
};

}  // namespace

// Seeds 1-5 run by default; MC_WALK_SEEDS=first,count picks others (many seeds in one process
// under qemu want ASAN_OPTIONS=quarantine_size_mb=0).
TEST_P(McWalk, NothingIsWrittenOutsideTheLists) { Walk(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Seeds, McWalk, testing::ValuesIn(WalkSeeds("MC_WALK_SEEDS")));
