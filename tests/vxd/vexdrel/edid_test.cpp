// EDID 2.0 blocks converted to EDID 1.x, malformed blocks, and the video BIOS hook that answers
// VBE display-data-channel requests with the converted block.
#include <cstring>

#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/edid.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/refresh_state.h"

namespace {

// An EDID 2.0 block laid out by hand: header fields, a 3-byte luminance table, one frequency
// range, one detailed range limit, seven timing codes and two detailed timings.
constexpr std::uint8_t kDtd1[18] = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                    0x28, 0x55, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
constexpr std::uint8_t kDtd2[18] = {0x64, 0x19, 0x00, 0x40, 0x41, 0x00, 0x26, 0x30, 0x18,
                                    0x88, 0x36, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x18};

std::vector<std::uint8_t> edid2_block() {
    std::vector<std::uint8_t> b(256, 0);
    b[0x00] = 0x20;                                         // version 2, revision 0
    b[0x01] = 0x52, b[0x02] = 0xEC;                         // manufacturer
    b[0x03] = 0x34, b[0x04] = 0x12;                         // product
    b[0x05] = 42;                                           // week
    b[0x06] = 0xCE, b[0x07] = 0x07;                         // year 1998
    b[0x51] = 0xA7;
    b[0x56] = 0x78;                                         // gamma 2.2
    const std::uint8_t chroma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::memcpy(&b[0x5E], chroma, 10);
    b[0x72] = 0x40, b[0x73] = 0x01;                         // 320 mm
    b[0x74] = 0xF0, b[0x75] = 0x00;                         // 240 mm
    // Table map 0x3A25: 7 timing codes (bits 11-15), 2 detailed timings (8-10), luminance (5),
    // 1 frequency range (2-4), 1 detailed range limit (0-1).
    b[0x7E] = 0x25, b[0x7F] = 0x3A;
    b[0x80] = 2, b[0x81] = 0x11, b[0x82] = 0x22;            // luminance table: 3 bytes
    std::memset(&b[0x83], 0x55, 8);                         // frequency range
    std::memset(&b[0x8B], 0x66, 27);                        // detailed range limits
    const std::uint8_t codes[7][4] = {
        {0x18, 0x00, 0x85, 75},   // 640 x 480 at 75 Hz: established 0x23 bit 2
        {0x30, 0x80, 0x85, 87},   // 1024 x 768 at 87 Hz interlaced: established 0x24 bit 4
        {0x40, 0x00, 0x7D, 85},   // 1280 x 1024 (5:4) at 85 Hz: standard 81h, 10b << 6 | 25
        {0x54, 0x00, 0x85, 75},   // 1600 x 1200 (4:3) at 75 Hz: standard A9h, 01b << 6 | 15
        {0x68, 0x00, 0xB2, 130},  // 1920 x 1080 (16:9) at 130 Hz: standard D1h, 11b << 6 | 63
        {0x22, 0x00, 0x85, 50},   // 800 x 600 at 50 Hz: neither
        {0x38, 0x00, 0x84, 75},   // 1152 x 870 (1.32) at 75 Hz: established 0x25 bit 7
    };
    std::memcpy(&b[0xA6], codes, sizeof codes);
    std::memcpy(&b[0xC2], kDtd1, 18);
    std::memcpy(&b[0xD4], kDtd2, 18);
    return b;
}

std::vector<std::uint8_t> expected_edid1() {
    std::vector<std::uint8_t> e(128, 0);
    const std::uint8_t head[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x52, 0xEC, 0x34, 0x12};
    std::memcpy(&e[0], head, sizeof head);
    e[16] = 42;
    e[17] = 8;       // 1998 - 1990
    e[18] = 1, e[19] = 2;
    e[20] = 0x80;
    e[21] = 32, e[22] = 24;  // centimetres
    e[23] = 0x78;
    e[24] = 0xA8;    // 0xA7 & 0xE0 | 8
    const std::uint8_t chroma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::memcpy(&e[25], chroma, 10);
    e[35] = 0x04, e[36] = 0x10, e[37] = 0x80;
    const std::uint8_t standard[16] = {0x81, 0x99, 0xA9, 0x4F, 0xD1, 0xFF, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(&e[38], standard, 16);
    std::memcpy(&e[54], kDtd1, 18);
    std::memcpy(&e[72], kDtd2, 18);
    e[127] = 0x39;   // the 127 bytes before it sum to C7h
    return e;
}

TEST(Edid, ConvertsAnEdid2BlockToTheGoldenEdid1Block) {
    const std::vector<std::uint8_t> in = edid2_block();
    std::vector<std::uint8_t> out(128, 0xEE);
    ASSERT_TRUE(ConvertEdid2To1(in.data(), in.size(), out.data()));
    EXPECT_EQ(out, expected_edid1());
}

TEST(Edid, MalformedBlocksAreRefusedAndOddFieldsClamped) {
    std::uint8_t out[128];
    std::vector<std::uint8_t> in = edid2_block();
    EXPECT_FALSE(ConvertEdid2To1(in.data(), 255, out));  // short
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(ConvertEdid2To1(nullptr, 256, out));
    // Sections that pass the checksum byte: 7 detailed timings after the rest.
    in[0x7F] = 0x3F;
    EXPECT_FALSE(ConvertEdid2To1(in.data(), in.size(), out));
    // A luminance table of 0xFF + 1 bytes.
    in = edid2_block();
    in[0x80] = 0xFF;
    EXPECT_FALSE(ConvertEdid2To1(in.data(), in.size(), out));
    // Sections that end exactly at the checksum byte fit: only 0x7F bytes of detailed range
    // limits (3 x 27 = 81) and timing codes (31 x 4 = 124) from 0x80 would pass it.
    in = edid2_block();
    in[0x7E] = 0x00, in[0x7F] = 0x00;  // no sections at all
    ASSERT_TRUE(ConvertEdid2To1(in.data(), in.size(), out));
    EXPECT_EQ(out[35] | out[36] | out[37], 0);
    EXPECT_EQ(out[38], 1);
    // Clamped fields: a year before 1990, an image size beyond 2550 mm.
    in[0x06] = 0xBC, in[0x07] = 0x07;  // 1980
    in[0x72] = 0x00, in[0x73] = 0x0A;  // 2560 mm: 256 cm
    in[0x74] = 0xFF, in[0x75] = 0x09;  // 2559 mm: 255 cm
    ASSERT_TRUE(ConvertEdid2To1(in.data(), in.size(), out));
    EXPECT_EQ(out[17], 0);
    EXPECT_EQ(out[21], 255);
    EXPECT_EQ(out[22], 255);
    in[0x06] = 0xE5, in[0x07] = 0x08;  // 2277: 287 years after 1990
    ASSERT_TRUE(ConvertEdid2To1(in.data(), in.size(), out));
    EXPECT_EQ(out[17], 255);
    std::uint8_t sum = 0;
    for (std::uint8_t b : out) sum = static_cast<std::uint8_t>(sum + b);
    EXPECT_EQ(sum, 0);
}

TEST(Edid, TimingCodesThatTheEdid1FormCannotHoldAreSkipped) {
    std::vector<std::uint8_t> in = edid2_block();
    in[0x7E] = 0x00, in[0x7F] = 0x48;  // 9 timing codes, nothing else
    const std::uint8_t codes[9][4] = {
        {0x30, 0x00, 87, 60},   // aspect 0.87: below 88
        {0x30, 0x00, 201, 60},  // aspect 2.01: above 200
        {0x30, 0x00, 88, 60},   // 88: 00b
        {0x30, 0x00, 111, 59},  // 59 Hz: below 60
        {0x30, 0x00, 112, 60},  // 112: 11b
        {0x30, 0x00, 113, 124}, // 113: 10b, 124 Hz clamped to 123
        {0x30, 0x00, 155, 61},  // 155: 01b
        {0x30, 0x80, 156, 60},  // interlaced: no standard timing
        {0x80, 0x00, 133, 60},  // width 2304: 2304 / 8 - 31 = 257 does not fit a byte
    };
    std::memcpy(&in[0x80], codes, sizeof codes);
    std::uint8_t out[128];
    ASSERT_TRUE(ConvertEdid2To1(in.data(), in.size(), out));
    // 1024 wide: 1024 / 8 - 31 = 97 (61h).
    const std::uint8_t standard[16] = {0x61, 0x00, 0x61, 0xC0, 0x61, 0x80 | 63, 0x61, 0x40 | 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(out + 38, out + 54), std::vector<std::uint8_t>(standard, standard + 16));
}

// The aspect bits of a standard timing, at each end of each range: 88-111 00b, 112 11b, 113-129
// 10b, 130-155 01b, 156-200 11b.
TEST(Edid, AspectBitsAtEachEndOfTheirRanges) {
    const struct {
        std::uint8_t aspect, bits;
    } cases[] = {{88, 0}, {111, 0}, {112, 3}, {113, 2}, {129, 2}, {130, 1}, {155, 1}, {156, 3}, {200, 3}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> in = edid2_block();
        in[0x7E] = 0x00, in[0x7F] = 0x08;  // one timing code, nothing else
        const std::uint8_t code[4] = {0x30, 0x00, c.aspect, 60};
        std::memcpy(&in[0x80], code, 4);
        std::uint8_t out[128];
        ASSERT_TRUE(ConvertEdid2To1(in.data(), in.size(), out));
        EXPECT_EQ(out[38], 0x61) << int(c.aspect);
        EXPECT_EQ(out[39], c.bits << 6) << int(c.aspect);
    }
}

TEST(Edid, EstablishedTimingBits) {
    struct Case {
        std::uint8_t code[4];
        int mapped, byte;
        std::uint8_t bit;
    };
    const Case cases[] = {
        {{29, 0, 180, 70}, 1, 0, 0x80},   // 720 x 400 at 70
        {{29, 0, 180, 88}, 1, 0, 0x40},   // at 88
        {{24, 0, 0x85, 60}, 1, 0, 0x20},  // 640 x 480 at 60
        {{24, 0, 0x85, 67}, 1, 0, 0x10},
        {{24, 0, 0x85, 72}, 1, 0, 0x08},
        {{34, 0, 0x85, 56}, 1, 0, 0x02},  // 800 x 600 at 56
        {{34, 0, 0x85, 60}, 1, 0, 0x01},
        {{34, 0, 0x85, 72}, 1, 1, 0x80},
        {{34, 0, 0x85, 75}, 1, 1, 0x40},
        {{36, 0, 0x85, 75}, 1, 1, 0x20},  // 832 x 624
        {{48, 0, 0x85, 60}, 1, 1, 0x08},  // 1024 x 768
        {{48, 0, 0x85, 70}, 1, 1, 0x04},
        {{48, 0, 0x85, 75}, 1, 1, 0x02},
        {{64, 0, 125, 75}, 1, 1, 0x01},   // 1280 x 1024
        {{48, 0x00, 0x85, 87}, 0, 0, 0},  // 1024 x 768 at 87 only interlaced
        {{24, 0x80, 0x85, 60}, 0, 0, 0},  // interlaced 640 x 480
        {{48, 0, 0xA0, 60}, 0, 0, 0},     // 1024 x 640 (16:10)
        {{24, 0, 0x85, 85}, 0, 0, 0},     // 640 x 480 at 85
        {{24, 0, 0, 60}, 0, 0, 0},        // no aspect
    };
    for (const Case& c : cases) {
        std::uint8_t established[3] = {0, 0, 0};
        EXPECT_EQ(MapEstablishedTiming(c.code, established), c.mapped) << int(c.code[0]) << " " << int(c.code[3]);
        std::uint8_t expected[3] = {0, 0, 0};
        if (c.mapped) expected[c.byte] = c.bit;
        EXPECT_EQ(std::vector<std::uint8_t>(established, established + 3), std::vector<std::uint8_t>(expected, expected + 3));
    }
}

// A DOS program asks for the monitor's EDID through VBE/DDC (interrupt 10h AX = 4F15h).
class DdcHookTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        Boot(kVgaPathChip);
        dos = vmm::create_vm();
        vmm::set_current_vm(dos);
    }
    VxdRegs Request(std::uint8_t bl) {
        Client_Reg_Struc& c = vmm::client_regs(dos);
        c.Client_EAX = 0x4F15;
        c.Client_EBX = bl;
        c.Client_ES = 0x2000;
        c.Client_EDI = 0x0100;
        VxdRegs r;
        r.EAX = 0x10;
        r.EBX = dos;
        VbeDdcHook(r);
        return r;
    }
    std::uint8_t* Buffer() { return vmm::vm_memory(dos) + 0x20100; }
    VMHANDLE dos = 0;
};

TEST_F(DdcHookTest, AnswersWithTheConvertedEdid2Block) {
    vmm::VideoBios& bios = vmm::video_bios();
    bios.capability_bx = 0x000A;  // EDID 2.0 delivery (bit 3) and bit 1
    bios.capability_cx = 0x0002;
    bios.edid2 = edid2_block();
    VxdRegs r = Request(0);
    EXPECT_FALSE(carry(r));
    const Client_Reg_Struc& c = vmm::client_regs(dos);
    EXPECT_EQ(c.Client_EAX & 0xFFFF, 0x004Fu);
    EXPECT_EQ(c.Client_EBX & 0xFFFF, 0x0002u);  // bit 3 reported as bit 1
    EXPECT_EQ(c.Client_ECX & 0xFFFF, 0x0002u);

    r = Request(1);
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(vmm::client_regs(dos).Client_EAX & 0xFFFF, 0x004Fu);
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer(), Buffer() + 128), expected_edid1());
    EXPECT_EQ(std::vector<std::uint8_t>(Refresh.EdidCache, Refresh.EdidCache + 128), expected_edid1());
    // BL above 1: answered, nothing done.
    EXPECT_FALSE(carry(Request(2)));
}

TEST_F(DdcHookTest, PassesOnWhatItDoesNotServe) {
    vmm::VideoBios& bios = vmm::video_bios();
    bios.capability_bx = 0x0002;  // EDID 1.x from the BIOS itself
    VxdRegs r = Request(1);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(vmm::client_regs(dos).Client_EAX & 0xFFFF, 0x4F15u);
    EXPECT_EQ(vmm::client_regs(dos).Client_EBX & 0xFF, 1u);
    // A malformed EDID 2.0 block: passed on, the cache untouched.
    bios.capability_bx = 0x000A;
    bios.edid2 = edid2_block();
    bios.edid2[0x7F] = 0xFF;
    EXPECT_FALSE(carry(Request(0)));
    EXPECT_TRUE(carry(Request(1)));
    EXPECT_EQ(Refresh.EdidCache[0], 0);
    // Once the system BIOS answers 5F15h it serves DDC itself.
    bios.edid2 = edid2_block();
    bios.system_bios_ddc = true;
    EXPECT_TRUE(carry(Request(1)));
    bios.system_bios_ddc = false;
    EXPECT_TRUE(carry(Request(1)));
    // Other functions are not looked at.
    vmm::client_regs(dos).Client_EAX = 0x4F02;
    VxdRegs other;
    other.EBX = dos;
    VbeDdcHook(other);
    EXPECT_TRUE(carry(other));
}

}  // namespace
