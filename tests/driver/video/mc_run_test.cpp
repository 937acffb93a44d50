// Running a picture: the reference pictures each prediction mode selects (and leaves for the next
// picture), and the words a picture's lists become on the command port.
#include "driver/core/register_access.h"
#include "tests/driver/video/mc_fixture.h"

namespace {

constexpr std::uint32_t kFrame = 3u << 29;
constexpr std::uint32_t kField = 1u << 29;                 // a field picture of one pair
constexpr std::uint32_t kFieldPair = (1u << 29) | (2u << 27);  // its second pair gets bit 31

class McRun : public McFixture {
protected:
    std::uint8_t* mc = nullptr;

    void Make(std::uint32_t options = 0, bool agp_lists = false, DWORD width = 64, DWORD height = 16) {
        BeginMc(options);
        if (agp_lists) UseAgpHeap();
        ASSERT_EQ(CreateMc(width, height).result, DD_OK);  // 64x16: W 64, H 16, 4 x 1 macroblocks
        mc = Record();
    }
    // Picture buffer `i` (interface +0x6C) in 2 KB units from the video memory base.
    std::uint32_t Units(std::uint32_t i) { return Offset(Field(0x6C + 4 * i)) / 2048; }
    // Builds a picture of `pairs` list pairs from `word`, with `macroblocks` in the first, runs it
    // and answers the port words of each pair (0xC00E0000 to 0xC00C0000).
    std::vector<std::vector<std::uint32_t>> Run(std::uint32_t word, int pairs,
                                                const std::vector<Macroblock>& macroblocks = {}) {
        for (int p = 0; p < pairs; ++p) {
            McBeginPicture(&word, mc);
            for (const Macroblock& mb : p == 0 ? macroblocks : std::vector<Macroblock>{}) {
                EXPECT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 1u);
            }
            McEndPicture(mc);
        }
        chip::clear_commands();
        EXPECT_EQ(McRunPicture(sd), 1u);
        std::vector<std::vector<std::uint32_t>> out;
        for (std::uint32_t w : PortValues()) {
            if (w == 0xC00E0000u) out.emplace_back();
            if (!out.empty() && (out.back().empty() || out.back().back() != 0xC00C0000u)) out.back().push_back(w);
        }
        return out;
    }
};

struct ReferenceCase {
    const char* what;
    std::uint32_t mode;  // interface +0xB0 (bits 1:0 count)
    std::uint32_t word;
    int pairs;
    std::uint32_t current;
    int forward, backward;               // expected picture buffers of the forward and backward words; -1: not given
    std::uint32_t forward_after, backward_after;  // +0x84, +0x88 afterwards
};
// Before each run: forward reference 0, backward reference 1, current picture 2 (unless given).
constexpr ReferenceCase kReferences[] = {
    {"none", 0, kFrame, 1, 2, -1, -1, 0, 1},
    {"no prediction: the current picture becomes the backward reference", 1, kFrame, 1, 2, -1, -1, 1, 2},
    {"no prediction of the backward reference itself", 1, kFrame, 1, 1, -1, -1, 0, 1},
    {"forward, frame: from the backward reference, which moves forward", 2, kFrame, 1, 2, 1, -1, 1, 2},
    {"forward, a field alone: the references stay", 2, kField, 1, 2, 1, -1, 0, 1},
    {"forward, two fields: moved after the second (bit 31)", 2, kFieldPair, 2, 2, 1, -1, 1, 2},
    {"both directions: as they are", 3, kFrame, 1, 2, 0, 1, 0, 1},
    {"only bits 1:0 count", 0x7, kFrame, 1, 2, 0, 1, 0, 1},
};

class McReferences : public McRun, public testing::WithParamInterface<ReferenceCase> {};

TEST_P(McReferences, FollowThePredictionMode) {
    const ReferenceCase c = GetParam();
    SCOPED_TRACE(c.what);
    Make();
    mci::Forward.put(mc, 0);
    mci::Backward.put(mc, 1);
    mci::Current.put(mc, c.current);
    mci::PredictionMode.put(mc, c.mode);
    const auto pairs = Run(c.word, c.pairs);
    ASSERT_EQ(pairs.size(), std::size_t(c.pairs));
    for (const auto& words : pairs) {
        ASSERT_GE(words.size(), 8u);
        EXPECT_EQ(words[1], 0x96050040u);
        EXPECT_EQ(words[2], Units(c.current)) << "the current picture's luma";
        if (c.forward >= 0) {
            EXPECT_EQ(words[4], Units(std::uint32_t(c.forward))) << "forward";
        }
        if (c.backward >= 0) {
            EXPECT_EQ(words[5], Units(std::uint32_t(c.backward))) << "backward";
        }
    }
    EXPECT_EQ(mci::Forward.get(mc), c.forward_after);
    EXPECT_EQ(mci::Backward.get(mc), c.backward_after);
}
INSTANTIATE_TEST_SUITE_P(Modes, McReferences, testing::ValuesIn(kReferences));

// A frame with one macroblock: two coded copies of block 0 (announced through 0x96010045), two
// motion vectors. The chroma plane follows the luma plane (64 x 16 bytes) at the next 2 KB; the
// fifth word carries the header's bits 11:0 at bit 15 and its bits 31:27.
TEST_F(McRun, TheWordsOfAFrame) {
    Make();
    mci::Forward.put(mc, 0);
    mci::Backward.put(mc, 1);
    mci::Current.put(mc, 2);
    mci::PredictionMode.put(mc, 3);
    std::int8_t blocks[768] = {};
    Macroblock mb{};
    mb.t = 0x20 | (0x20u << 16) | (1u << 26) | (1u << 25);
    mb.x = 16;
    mb.mv[0] = 2;  // kept: 2x + 2 = 34 <= xmax 96
    mb.mv[2] = 4;
    mb.blocks = Flat(blocks);
    const auto pairs = Run(kFrame, 1, {mb});
    ASSERT_EQ(pairs.size(), 1u);
    const std::uint32_t header = kFrame + 4 + 1 * 64;  // + width and height in macroblocks
    const std::uint32_t chroma = (64 * 16 + 2047) / 2048;
    const std::uint32_t command = ((2 * 16 + 0xD8000u) << 12) + (mb.t & 0xFF8007FFu);
    EXPECT_EQ(pairs[0], (std::vector<std::uint32_t>{
                            0xC00E0000, 0x96050040, Units(2), Units(2) + chroma, Units(0), Units(1),
                            chroma | ((header & 0xFFF) << 15) | (header & 0xF8000000u),
                            0x96010051, mcfake::kDmaPhysical + 1, 0x96010050, 1 * 64 - 8,  // one block of 64 bytes
                            0x96010045, 0x20, command, 2, 4, 0xC00C0000}));
}

// The coefficient list's address: + 1 in the DMA buffer, + 3 in the AGP heap, + 0 in local video
// memory (IDCTOS).
TEST_F(McRun, TheCoefficientListWhereverItLies) {
    struct Case {
        std::uint32_t options;
        bool agp;
    };
    for (const Case c : {Case{0, false}, Case{0, true}, Case{opt::ZB, true}}) {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.agp);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        Make(c.options, c.agp);
        std::int8_t blocks[768] = {};
        Macroblock mb{};
        mb.t = 0x20;
        mb.blocks = Flat(blocks);
        const auto pairs = Run(kFrame, 1, {mb});
        ASSERT_EQ(pairs.size(), 1u);
        ASSERT_GE(pairs[0].size(), 9u);
        const std::uint32_t list = Mc.lists[0].address;
        const std::uint32_t expected = !c.agp ? mcfake::kDmaPhysical + 1
                                       : c.options ? Offset(list)
                                                   : AgpDevice(list) + 3;
        EXPECT_EQ(pairs[0][7], 0x96010051u);
        EXPECT_EQ(pairs[0][8], expected);
    }
}

// A picture buffer holds the luma plane (W x H bytes) from its start and the chroma (W x H / 2
// bytes) from the first 2 KB boundary after it, inside the buffer, which has at least its P x L
// bytes. 1984x16: W x H = 31744 (15.5 KB), so the chroma starts at 32 KB and ends at 48640,
// past P x L = 2976 x 16 = 47616; likewise 1728x80 (L = 80) and 1856x48 (L = 48).
struct ChromaCase {
    DWORD width, height;
    std::uint32_t L;  // worked out by hand from the sizing formula
};
class McChroma : public McRun, public testing::WithParamInterface<ChromaCase> {};

TEST_P(McChroma, TheChromaFollowsTheLumaInsideThePictureBuffer) {
    const ChromaCase c = GetParam();
    Make(0, false, c.width, c.height);
    ASSERT_FALSE(HasFatalFailure());
    const std::uint32_t W = (c.width + 63) & ~63u, P = W * 3 / 2, luma = W * c.height;
    ASSERT_EQ(Mc.L, c.L);
    mci::Current.put(mc, 1);
    const auto pairs = Run(kFrame, 1);
    ASSERT_EQ(pairs.size(), 1u);
    ASSERT_GE(pairs[0].size(), 7u);
    const std::uint32_t units = pairs[0][3] - pairs[0][2], chroma = units * 2048;
    EXPECT_GE(chroma, luma) << "after the luma";
    EXPECT_LT(chroma, luma + 2048) << "at the first 2 KB boundary after it";
    EXPECT_EQ(pairs[0][6] & 0x7FFF, units);
    const McBlock& picture = Mc.pictures[1];
    EXPECT_GE(picture.bytes, P * c.L);
    EXPECT_LE(chroma + luma / 2, picture.bytes) << "the chroma ends inside the picture buffer";
    bool inside = false;
    for (const ddraw::Block& b : ddraw::live_blocks())
        if (picture.address >= b.memory && picture.address + picture.bytes <= b.memory + b.bytes) inside = true;
    EXPECT_TRUE(inside) << "the picture buffer lies inside its allocation";
}
INSTANTIATE_TEST_SUITE_P(Sizes, McChroma,
                         testing::Values(ChromaCase{1984, 16, 16}, ChromaCase{1728, 80, 80}, ChromaCase{1856, 48, 48},
                                         ChromaCase{720, 480, 481}, ChromaCase{64, 16, 74}));

// Every surface size from 64 to 2048 pixels wide and 16 to 1088 lines high: the picture buffer's
// chroma starts at the first 2 KB boundary after the luma plane and ends inside the buffer, which
// is never smaller than P x L (the lines worked out here from the sizing formula).
TEST(McPictureLayout, TheChromaFitsEverySize) {
    int failures = 0;
    for (std::uint32_t width = 64; width <= 2048; ++width) {
        for (std::uint32_t height = 16; height <= 1088; ++height) {
            const std::uint32_t W = (width + 63) / 64 * 64, P = W + W / 2, luma = W * height;
            const std::uint32_t L = (height * P + 2 * ((0x800 - (luma / 4) % 0x800) % 0x800) + 2047) / P;
            const McPictureLayout l = McLayout(width, height);
            const std::uint32_t chroma = l.chroma_units * 2048;
            const bool ok = l.W == W && l.P == P && l.L == L && chroma >= luma && chroma < luma + 2048 &&
                            chroma + luma / 2 <= l.bytes && l.bytes >= P * L;
            if (!ok && ++failures <= 5)
                ADD_FAILURE() << width << "x" << height << ": L " << l.L << " (" << L << "), chroma at " << chroma
                              << ", buffer " << l.bytes << " bytes";
        }
    }
    EXPECT_EQ(failures, 0);
}

// An intra picture codes all six blocks of every macroblock, 384 bytes each: as many bytes as
// the picture buffer's P x H. Every macroblock of such a picture of the surface's size is taken,
// and the engine reads each one's blocks back as they were given, in order, with the lists in
// Vexdrel's DMA buffer and in the AGP heap alike.
struct IntraCase {
    DWORD width, height;
    bool agp;
};
class McIntra : public McRun, public testing::WithParamInterface<IntraCase> {};

TEST_P(McIntra, EveryMacroblockOfAnIntraPictureReachesTheEngine) {
    const IntraCase c = GetParam();
    Make(0, c.agp, c.width, c.height);
    ASSERT_FALSE(HasFatalFailure());
    const std::uint32_t across = (c.width + 63) / 64 * 4, down = c.height / 16;  // macroblocks of W x H
    const std::uint32_t frame = kFrame;
    ASSERT_EQ(McBeginPicture(&frame, mc), 1u);
    std::vector<std::uint8_t> given;
    std::int8_t blocks[768] = {};
    std::uint32_t taken = 0;
    for (std::uint32_t y = 0; y < down; ++y) {
        for (std::uint32_t x = 0; x < across; ++x) {
            const std::uint32_t n = y * across + x;
            for (std::uint32_t k = 0; k < 384; ++k) blocks[k] = static_cast<std::int8_t>(n * 7 + k * 13 + (n >> 8));
            Macroblock mb{};
            mb.t = 0x3F;  // all six blocks coded, no motion vector
            mb.x = static_cast<std::int32_t>(16 * x);
            mb.y = static_cast<std::int32_t>(16 * y);
            mb.blocks = Flat(blocks);
            if (McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc) != 1) continue;
            ++taken;
            given.insert(given.end(), reinterpret_cast<std::uint8_t*>(blocks), reinterpret_cast<std::uint8_t*>(blocks) + 384);
        }
    }
    EXPECT_EQ(taken, across * down);
    ASSERT_EQ(McEndPicture(mc), 1u);
    chip::clear_commands();
    ASSERT_EQ(McRunPicture(sd), 1u);
    const std::vector<chip::Command>& commands = chip::commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const chip::Command& k) { return k.kind == chip::CmdKind::Macroblock; }),
              std::ptrdiff_t(across * down));
    const std::vector<std::uint8_t> read = EngineCoefficients(PortValues());
    ASSERT_EQ(read.size(), std::size_t(across * down * 384));
    EXPECT_TRUE(read == given) << "the engine reads the blocks as given";
}
// 720x576 only with the lists in the AGP heap: two such list buffers overfill the DMA buffer.
INSTANTIATE_TEST_SUITE_P(Sizes, McIntra,
                         testing::Values(IntraCase{64, 16, false}, IntraCase{64, 64, false}, IntraCase{64, 64, true},
                                         IntraCase{176, 144, false},
                                         IntraCase{352, 288, false}, IntraCase{352, 288, true},
                                         IntraCase{720, 480, false}, IntraCase{720, 480, true},
                                         IntraCase{720, 576, true}));

// The lists are the client's memory: a run sends only whole macroblock commands, so the engine
// never waits for words that do not come nor takes other words for commands. A frame of two
// macroblocks: the first (command, block word, two vectors) at words 3-6, the second (command,
// its fourth vector alone) at 7-8, the end mark at 9; the client then writes the first list's length (and,
// for the lengths past the mark, zeroes the mark). The list ends before a command whose words
// the length cuts off, and at the first word that is not a macroblock command.
TEST_F(McRun, OnlyWholeMacroblockCommandsReachTheEngine) {
    const struct Case {
        const char* what;
        std::uint32_t length;
        bool mark_zeroed;
        std::size_t commands;
    } cases[] = {
        {"as built", 9, false, 2},
        {"the second's vector cut off", 8, false, 1},
        {"the first whole", 7, false, 1},
        {"the first's second vector cut off", 6, false, 0},
        {"the first's block word cut off", 4, false, 0},
        {"zero words past the second", 40, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        Make();
        ASSERT_FALSE(HasFatalFailure());
        const std::uint32_t frame = kFrame;
        ASSERT_EQ(McBeginPicture(&frame, mc), 1u);
        Macroblock first{};
        first.t = (1u << 16) | (1u << 26) | (1u << 25);
        Macroblock second{};
        second.t = 1u << 23;
        second.x = 16;
        ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&first), mc), 1u);
        ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&second), mc), 1u);
        ASSERT_EQ(McEndPicture(mc), 1u);
        std::uint32_t* list = List(0x0C);
        ASSERT_EQ(list[0], 9u);
        list[0] = c.length;
        if (c.mark_zeroed) list[9] = 0;
        chip::clear_commands();
        ASSERT_EQ(McRunPicture(sd), 1u);
        const std::vector<chip::Command>& commands = chip::commands();
        EXPECT_EQ(std::size_t(std::count_if(commands.begin(), commands.end(),
                                            [](const chip::Command& k) { return k.kind == chip::CmdKind::Macroblock; })),
                  c.commands);
        bool idle = false;  // the engine works as its status is read
        for (int reads = 0; reads < 100000 && !(idle = chip::engine_idle()); ++reads) ReadMmio(sd, regblock::EngineStatus);
        EXPECT_TRUE(idle) << "the engine waits for nothing";
        mci::ListCount.put(mc, 0);
    }
}

// The coefficient fetches of a run as the engine received them: for each pair with coefficient
// data, the address written to register 0x51 and the length written to 0x50 after it.
struct Fetch {
    std::uint32_t address, length;
};
std::vector<Fetch> CoefficientFetches() {
    std::vector<Fetch> out;
    for (const chip::Command& c : chip::commands()) {
        if (c.kind != chip::CmdKind::SetRegisters || c.args.size() != 1) continue;
        if (c.reg == 0x51) out.push_back({c.args[0], 0});
        if (c.reg == 0x50 && !out.empty()) out.back().length = c.args[0];
    }
    return out;
}

// The byte counters at +0x58..+0x64 live in the record the client shares. Whatever the client
// writes there while it builds a picture, the engine is told to fetch the coefficient bytes the
// picture's macroblocks put into each pair's area, and no more. The picture (64x16, lists in
// Vexdrel's DMA buffer) is a field pair: the first pair gets macroblocks of 2 and 1 coded blocks
// (192 bytes: 0x96010050 = 192 - 8 = 184), the second one of 4 blocks (256 bytes: 248). A list
// buffer set takes 2 x H x P = 2 x 16 x 96 = 3072 bytes, 8 KB once rounded to whole 8 KB, so each
// pair's area is 4096 bytes: the first pair's at the DMA buffer's start, the second's 4096 after.
// The record's counters still show the counts as the library keeps them: a pair's two cleared by
// its McBeginPicture, bytes while its macroblocks are added, units of 64 from its McEndPicture.
enum class Rewrite { BetweenMacroblocks, BeforeEnd, AfterEnd };
struct CounterCase {
    const char* what;
    Rewrite when;
    std::uint32_t value;  // written to all four counters
};
constexpr CounterCase kCounterRewrites[] = {
    {"after the end: cleared", Rewrite::AfterEnd, 0},
    {"after the end: one unit", Rewrite::AfterEnd, 1},
    {"after the end: the whole 4096-byte area in units", Rewrite::AfterEnd, 64},
    {"after the end: one unit past the area", Rewrite::AfterEnd, 65},
    {"after the end: 64 MB", Rewrite::AfterEnd, 0x00100000},
    {"after the end: x 64 wraps to 0", Rewrite::AfterEnd, 0x04000000},
    {"after the end: all ones", Rewrite::AfterEnd, 0xFFFFFFFF},
    {"before the end: cleared", Rewrite::BeforeEnd, 0},
    {"before the end: the whole area in bytes", Rewrite::BeforeEnd, 4096},
    {"before the end: 64 bytes past it", Rewrite::BeforeEnd, 4096 + 64},
    {"before the end: all ones", Rewrite::BeforeEnd, 0xFFFFFFFF},
    {"between macroblocks: cleared", Rewrite::BetweenMacroblocks, 0},
    {"between macroblocks: one block", Rewrite::BetweenMacroblocks, 64},
    {"between macroblocks: the area full", Rewrite::BetweenMacroblocks, 4096},
    {"between macroblocks: all ones", Rewrite::BetweenMacroblocks, 0xFFFFFFFF},
};

class McCounters : public McRun, public testing::WithParamInterface<CounterCase> {};

TEST_P(McCounters, TheEngineFetchesTheBytesThePictureWrote) {
    const CounterCase c = GetParam();
    SCOPED_TRACE(c.what);
    Make();
    ASSERT_FALSE(HasFatalFailure());
    const auto rewrite = [&](Rewrite when) {
        if (when != c.when) return;
        for (std::size_t at = 0x58; at <= 0x64; at += 4) rec::put<std::uint32_t>(mc, at, c.value);
    };
    std::int8_t blocks[3][768];
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 768; ++k) blocks[m][k] = static_cast<std::int8_t>(m * 50 + k * 7);
    const auto counters = [&] {
        std::vector<std::uint32_t> v;
        for (std::size_t at = 0x58; at <= 0x64; at += 4) v.push_back(Field(at));
        return v;
    };
    const auto add = [&](int m, std::uint32_t coded) {
        Macroblock mb{};
        mb.t = coded;
        mb.blocks = Flat(blocks[m]);
        return McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc);
    };
    const std::uint32_t word = kFieldPair;
    ASSERT_EQ(McBeginPicture(&word, mc), 1u);
    EXPECT_EQ(add(0, 0x30), 1u);  // blocks 0 and 1
    rewrite(Rewrite::BetweenMacroblocks);
    EXPECT_EQ(add(1, 0x20), 1u);  // block 0
    EXPECT_EQ(Field(0x58), 192u);
    rewrite(Rewrite::BeforeEnd);
    ASSERT_EQ(McEndPicture(mc), 1u);
    EXPECT_EQ(Field(0x58), 3u);
    EXPECT_EQ(Field(0x5C), 0u);
    ASSERT_EQ(McBeginPicture(&word, mc), 1u);
    EXPECT_EQ(counters(), (std::vector<std::uint32_t>{3, 0, 0, 0}));
    EXPECT_EQ(add(2, 0x3C), 1u);  // blocks 0 to 3
    EXPECT_EQ(Field(0x60), 256u);
    rewrite(Rewrite::BeforeEnd);
    ASSERT_EQ(McEndPicture(mc), 1u);
    // The second pair's end converts its own counters only.
    const bool rewritten = c.when == Rewrite::BeforeEnd;
    EXPECT_EQ(counters(), (std::vector<std::uint32_t>{rewritten ? c.value : 3, rewritten ? c.value : 0, 4, 0}));
    rewrite(Rewrite::AfterEnd);
    chip::clear_commands();
    ASSERT_EQ(McRunPicture(sd), 1u);

    const std::vector<Fetch> fetches = CoefficientFetches();
    ASSERT_EQ(fetches.size(), 2u);
    const Fetch expected[2] = {{mcfake::kDmaPhysical + 1, 192 - 8}, {mcfake::kDmaPhysical + 4096 + 1, 256 - 8}};
    std::vector<std::uint8_t> given[2];
    given[0].insert(given[0].end(), blocks[0], blocks[0] + 128);
    given[0].insert(given[0].end(), blocks[1], blocks[1] + 64);
    given[1].insert(given[1].end(), blocks[2], blocks[2] + 256);
    for (int pair = 0; pair < 2; ++pair) {
        SCOPED_TRACE(pair);
        const Fetch f = fetches[pair];
        EXPECT_EQ(f.address, expected[pair].address);
        EXPECT_EQ(f.length, expected[pair].length);
        // The bytes the engine reads lie inside the pair's 4096-byte area.
        const std::uint32_t area = expected[pair].address - 1, start = f.address & ~3u;
        const std::uint64_t bytes = std::uint64_t(f.length) + 8;
        ASSERT_GE(start, area);
        ASSERT_LE(start - area + bytes, 4096u) << "the fetch ends past the pair's area";
        const std::uint8_t* read = mcfake::dma().data() + (start - mcfake::kDmaPhysical);
        EXPECT_TRUE(std::vector<std::uint8_t>(read, read + bytes) == given[pair]) << "the blocks as given";
    }
}
INSTANTIATE_TEST_SUITE_P(Rewrites, McCounters, testing::ValuesIn(kCounterRewrites));

// A record marked ready and counted by the client, with no picture begun on this surface set,
// sends no coefficient data, even after a larger set whose last picture filled more than this
// set's whole list area (a 720x480 picture of 11 intra macroblocks, 4224 bytes, then 64x16).
TEST_F(McRun, AReadyMarkWithoutAPictureSendsNoCoefficients) {
    Make(0, false, 720, 480);
    ASSERT_FALSE(HasFatalFailure());
    std::int8_t blocks[768] = {};
    const std::uint32_t word = kFrame;
    ASSERT_EQ(McBeginPicture(&word, mc), 1u);
    for (int x = 0; x < 11; ++x) {
        Macroblock mb{};
        mb.t = 0x3F;
        mb.x = 16 * x;
        mb.blocks = Flat(blocks);
        ASSERT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc), 1u);
    }
    Destroy(surface);
    surface = nullptr;
    ASSERT_EQ(CreateMc(64, 16).result, DD_OK);
    mc = Record();
    mci::ListCount.put(mc, 2);
    mci::PictureFlags.put(mc, mci::PictureFlags.get(mc) | mci::kPictureReady);
    chip::clear_commands();
    ASSERT_EQ(McRunPicture(sd), 1u);
    EXPECT_TRUE(CoefficientFetches().empty());
}

}  // namespace

// Once the surface set is gone the client may still hold the three interface functions: called
// with the record it had or with none, each refuses (0) and touches no list.
TEST_F(McRun, TheInterfaceFunctionsRefuseWithoutASurfaceSet) {
    Make();
    ASSERT_FALSE(HasFatalFailure());
    std::uint8_t* old = mc;
    Destroy(surface);
    surface = nullptr;
    ASSERT_EQ(Mc.record, nullptr);
    std::int8_t blocks[768] = {};
    Macroblock mb{};
    mb.t = 0x20;
    mb.blocks = Flat(blocks);
    const std::uint32_t word = kFrame;
    for (std::uint8_t* record : {old, static_cast<std::uint8_t*>(nullptr)}) {
        SCOPED_TRACE(record ? "the old record" : "no record");
        EXPECT_EQ(McBeginPicture(&word, record), 0u);
        EXPECT_EQ(McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), record), 0u);
        EXPECT_EQ(McEndPicture(record), 0u);
    }
}

// A pair's coefficient area (4096 bytes at 64x16) filled to its last byte: nine macroblocks of six
// blocks and one of four (3712 bytes) leave exactly 384, which a further six-block macroblock
// takes; one more block is refused and nothing past the area is written or fetched. With 3776
// bytes a six-block macroblock would end 64 bytes past the area: refused too.
TEST_F(McRun, ThePairsAreaFilledToItsEndAndOneBlockPast) {
    struct Case {
        std::uint32_t before;  // bytes written by macroblocks of 6 and then 1 blocks
        bool taken;
        std::uint32_t fetched;  // bytes the engine is told to read
    };
    for (const Case c : {Case{3712, true, 4096}, Case{3776, false, 3776}}) {
        SCOPED_TRACE(c.before);
        if (surface && sdd::McSurfaceCount.get(sd)) Destroy(surface);
        Make();
        ASSERT_FALSE(HasFatalFailure());
        std::int8_t blocks[768];
        std::fill(std::begin(blocks), std::end(blocks), std::int8_t{5});
        const auto add = [&](std::uint32_t coded) {
            Macroblock mb{};
            mb.t = coded;
            mb.blocks = Flat(blocks);
            return McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc);
        };
        const std::uint32_t word = kFrame;
        ASSERT_EQ(McBeginPicture(&word, mc), 1u);
        std::uint32_t bytes = 0;
        for (; bytes + 384 <= c.before - c.before % 384; bytes += 384) ASSERT_EQ(add(0x3F), 1u);
        for (; bytes < c.before; bytes += 64) ASSERT_EQ(add(0x20), 1u);
        ASSERT_EQ(Field(0x58), c.before);
        const auto* area = reinterpret_cast<const std::int8_t*>(static_cast<std::uintptr_t>(Mc.lists[0].address));
        const std::int8_t next_area = area[4096];
        EXPECT_EQ(add(0x3F), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(add(0x20), 0u) << "one block past the area";
        }
        EXPECT_EQ(area[4096], next_area) << "the second pair's area untouched";
        ASSERT_EQ(McEndPicture(mc), 1u);
        chip::clear_commands();
        ASSERT_EQ(McRunPicture(sd), 1u);
        const std::vector<Fetch> fetches = CoefficientFetches();
        ASSERT_EQ(fetches.size(), 1u);
        EXPECT_EQ(fetches[0].length, c.fetched - 8);
    }
}
