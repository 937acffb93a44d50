// Running a picture: the reference pictures each prediction mode selects (and leaves for the next
// picture), and the words a picture's lists become on the command port.
#include "tests/driver/video/mc_fixture.h"

namespace {

constexpr std::uint32_t kFrame = 3u << 29;
constexpr std::uint32_t kField = 1u << 29;                 // a field picture of one pair
constexpr std::uint32_t kFieldPair = (1u << 29) | (2u << 27);  // its second pair gets bit 31

class McRun : public McFixture {
protected:
    std::uint8_t* mc = nullptr;

    void Make(std::uint32_t options = 0, bool agp_lists = false) {
        BeginMc(options);
        if (agp_lists) UseAgpHeap();
        ASSERT_EQ(CreateMc(64, 16).result, DD_OK);  // W 64, H 16: 4 x 1 macroblocks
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

}  // namespace
