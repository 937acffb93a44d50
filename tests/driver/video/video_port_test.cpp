// Video ports: the capabilities by chip and the registry switches, creation and destruction, the
// registers a start programs on each kind of port, the line-drop masks, the checks made before
// anything is written, flips, field, signal and sync, and the queries.
#include <cstring>

#include "platform/win32/control.h"
#include "tests/driver/video/video_fixture.h"

namespace {

constexpr std::uint32_t kTarget = 0x100000;  // the video target in video memory
const DDPIXELFORMAT kYuy2 = px::FourCC(fourcc::YUY2, 16);
const DDPIXELFORMAT kUyvy = px::FourCC(fourcc::UYVY, 16);
const DDPIXELFORMAT kVbid = px::FourCC(fourcc::VBID, 8);

// The connection types by index (the first four and the last of the table).
constexpr GUID kTypeE_HREFH_VREFH = {0x54F39980, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
constexpr GUID kType8 = {0xFCA326A0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
constexpr GUID kType11 = {0x69573764, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}};
constexpr GUID kType7 = {0x69573763, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}};
constexpr GUID kType4 = {0x69573760, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}};
constexpr GUID kUnknown = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

class VideoPort : public VideoFixture {
protected:
    DDRAWI_DDVIDEOPORT_LCL port{};
    DDVIDEOPORTINFO info{};
    DDRAWI_DDRAWSURFACE_LCL* target = nullptr;

    // A board of the chip `chip_id`, a port of 720 x 240 fields on an 8-bit connection of `type`,
    // a 720 x 480 YUY2 target; the extended sequencer registers unlocked as the display driver
    // leaves them.
    void BeginChip(std::uint32_t chip_id, const GUID& type = kTypeE_HREFH_VREFH, DWORD port_width = 8) {
        setup.chip_id = chip_id;
        Begin();
        SetSr(0x08, 0x06);
        port.lpDD = dd;
        port.ddvpDesc.dwSize = sizeof port.ddvpDesc;
        port.ddvpDesc.dwFieldWidth = 720;
        port.ddvpDesc.dwFieldHeight = 240;
        port.ddvpDesc.dwVBIWidth = 720;
        port.ddvpDesc.VideoPortType = {sizeof(DDVIDEOPORTCONNECT), port_width, type, 0, 0};
        target = Placed(DDSCAPS_VIDEOPORT | DDSCAPS_OVERLAY, 720, 480, kTarget, 1440, &kYuy2);
        info = {};
        info.dwSize = sizeof info;
        info.dwVPFlags = DDVP_INTERLEAVE;
        info.lpddpfInputFormat = const_cast<DDPIXELFORMAT*>(&kYuy2);
        chip::clear_access_log();
    }
    DWORD Create(HRESULT* r = nullptr) {
        DDHAL_CREATEVPORTDATA d{dd, &port.ddvpDesc, &port, 0x1234, nullptr};
        const DWORD h = CreateVideoPort(&d);
        if (r) *r = d.ddRVal;
        return h;
    }
    struct Answer {
        DWORD handled;
        HRESULT r;
    };
    Answer Update(DWORD request, std::vector<DDRAWI_DDRAWSURFACE_LCL*> surfaces = {},
                  std::vector<DDRAWI_DDRAWSURFACE_LCL*> vbi = {}) {
        if (surfaces.empty()) surfaces.push_back(target);
        DDHAL_UPDATEVPORTDATA d{};
        d.lpDD = dd;
        d.lpVideoPort = &port;
        d.lplpDDSurface = surfaces.data();
        d.lplpDDVBISurface = vbi.empty() ? nullptr : vbi.data();
        d.lpVideoInfo = &info;
        d.dwFlags = request;
        d.dwNumAutoflip = static_cast<DWORD>(surfaces.size());
        d.ddRVal = 0x1234;
        const DWORD h = UpdateVideoPort(&d);
        return {h, d.ddRVal};
    }
    // The writes to memory-mapped registers (the indexed registers' reads put data back).
    std::vector<std::string> MemoryMappedWrites() {
        std::vector<std::string> out;
        for (const std::string& w : Writes())
            if (w.rfind("CR", 0) != 0 && w.rfind("SR", 0) != 0) out.push_back(w);
        return out;
    }
    std::uint32_t Caps(std::size_t offset) { return rec::get<std::uint32_t>(sd, 0x3FE + offset); }
    // The video-port registers a start leaves (0xFF0C as the address last written to it).
    std::vector<std::string> PortRegisters(std::initializer_list<std::uint32_t> regs) {
        std::vector<std::string> out;
        for (std::uint32_t r : regs) out.push_back(Hex(r, r == 0xFF0C ? chip::video_capture_address() : Reg(r)));
        return out;
    }
};

// The capabilities: the template with the effects and the auto-flip counts by chip.
TEST_F(VideoPort, CapabilitiesByChip) {
    struct Case {
        std::uint32_t chip;
        std::uint8_t kind;
        std::uint32_t effects, autoflip;
    };
    const Case cases[] = {
        {0x291, 7, 0xF00DE, 3}, {0x489, 4, 0xF085E, 2}, {0x228A, 6, 0xF085E, 4},
        {0x118C, 5, 0xF00DE, 3}, {0x218A, 5, 0xF00DE, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.chip);
        BeginChip(c.chip);
        EXPECT_EQ(sdd::VideoPortKind.get(sd), c.kind);
        const std::uint32_t expected[18] = {0x48, 0xFF, 0x400, 0x400, 0x200, 0, 0xA4F, c.effects, c.autoflip,
                                            8,    1,    1,     1,     16,    32, 0, c.autoflip, 0};
        for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(Caps(4 * i), expected[i]) << "word " << i;
        EXPECT_EQ(Caps(0x44), 0u) << "the two filter-tap counts";
    }
    EXPECT_EQ(RecordWord(0x186) & 0x2Cu, 0x2Cu);
    EXPECT_EQ(RecordWord(0x2AE), 1u);
    EXPECT_EQ(RecordWord(0x2B2), 0u);
    EXPECT_EQ(rec::get<std::uint16_t>(sd, 0x3F2), 16);
    EXPECT_EQ(rec::get<std::uint16_t>(sd, 0x3F4), 32);
    EXPECT_EQ(rec::get<std::uint8_t>(sd, 0x3E2), 16);
    EXPECT_EQ(RecordWord(0x3F6), 0xFFFFFFFFu);
    const auto* drop = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(RecordWord(0x3EE)));
    EXPECT_EQ(drop[0], 0x7FFFFFFFu);
    EXPECT_EQ(drop[15], 0x55555555u);
    EXPECT_EQ(drop[31], 0u);
    EXPECT_EQ(drop[32], 0x3FFFFFFFu);
    EXPECT_EQ(drop[47], 0u);
    const auto* handed = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(RecordWord(0x3EA)));
    EXPECT_EQ(handed[16], 0x7FFEFFFFu);
    EXPECT_EQ(handed[39], 0u);
}

// The switches under HKEY_CURRENT_CONFIG Display\Settings, compared case-sensitively.
TEST_F(VideoPort, RegistrySwitches) {
    const char* key = "Display\\Settings";
    win32::registry_set_string(HKEY_CURRENT_CONFIG, key, "INTERLEAVE", "off");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, key, "InvertWeavePolarity", "ON");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, key, "InvertBobPolarity", "on");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, key, "LPBVEU", "OFF");
    BeginChip(0x118C);
    EXPECT_EQ(Caps(0x1C) & 0x8u, 0x8u) << "\"off\" is not \"OFF\"";
    EXPECT_EQ(RecordWord(0x446), 0x5u);
    win32::registry_set_string(HKEY_CURRENT_CONFIG, key, "INTERLEAVE", "OFF");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, key, "InvertBobPolarity", "ON");
    InitVideoPortCaps(sd);
    EXPECT_EQ(Caps(0x1C) & 0x8u, 0u);
    EXPECT_EQ(RecordWord(0x446), 0x7u);
}

TEST_F(VideoPort, CanCreateByConnectionType) {
    BeginChip(0x118C);
    DDVIDEOPORTDESC desc = port.ddvpDesc;
    DDHAL_CANCREATEVPORTDATA d{dd, &desc, 0, nullptr};
    EXPECT_EQ(CanCreateVideoPort(&d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    desc.VideoPortType.guidTypeID = kUnknown;
    EXPECT_EQ(CanCreateVideoPort(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, static_cast<HRESULT>(0x88760231));
}

// Creation: the sub-kind, the chip's input set-up by kind, and the mode value 0xFF00 takes.
TEST_F(VideoPort, CreateModeValuesAndSetUp) {
    struct Case {
        std::uint32_t chip;
        GUID type;
        DWORD width;
        std::uint8_t sub;
        std::uint32_t mode;
    };
    const Case cases[] = {
        {0x118C, kTypeE_HREFH_VREFH, 16, 0, 2}, {0x118C, kTypeE_HREFH_VREFH, 8, 0, 4}, {0x118C, kType8, 16, 8, 12},
        {0x489, kType11, 8, 11, 12},           {0x228A, kType7, 16, 7, 2},            {0x291, kType8, 8, 8, 4},
        {0x291, kTypeE_HREFH_VREFH, 8, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.chip << " sub " << std::dec << int(c.sub));
        BeginChip(c.chip, c.type, c.width);
        SetRecordWord(0x3AE, 1);  // no kind-5 reset here
        HRESULT r;
        EXPECT_EQ(Create(&r), DDHAL_DRIVER_NOTHANDLED);
        EXPECT_EQ(r, DD_OK);
        EXPECT_EQ(sdd::VideoPortSubKind.get(sd), c.sub);
        EXPECT_EQ(Reg(0xFF00), c.mode | 0x600000);
        EXPECT_EQ(Reg(0xFF20), 0x13u);
    }
    // The input set-up by kind: SR0D bits 1:0, CR5C bits 1:0, SR1C bits 1:0, CR6F bit 0.
    struct SetUp {
        std::uint32_t chip;
        std::uint8_t sr0d, cr5c, sr1c, cr6f;
    };
    const SetUp setups[] = {
        {0x489, 0xFC, 0xFE, 0xFE, 0xFE}, {0x228A, 0xFD, 0xFF, 0xFE, 0xFF},
        {0x291, 0xFF, 0xFF, 0xFF, 0xFF}, {0x118C, 0xFD, 0xFC, 0xFE, 0xFF},
    };
    for (const SetUp& s : setups) {
        SCOPED_TRACE(testing::Message() << std::hex << s.chip);
        BeginChip(s.chip);
        SetRecordWord(0x3AE, 1);
        for (std::uint8_t r : {0x0D, 0x1C}) SetSr(r, 0xFF);
        for (std::uint8_t r : {0x5C, 0x6F}) SetCr(r, 0xFF);
        Create();
        EXPECT_EQ(Sr(0x0D), s.sr0d);
        EXPECT_EQ(Cr(0x5C), s.cr5c);
        EXPECT_EQ(Sr(0x1C), s.sr1c);
        EXPECT_EQ(Cr(0x6F), s.cr6f);
    }
    port.ddvpDesc.VideoPortType.guidTypeID = kUnknown;
    HRESULT r;
    EXPECT_EQ(Create(&r), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(r, static_cast<HRESULT>(0x88760231));
}

// The kind-5 reset sequence runs only while both counters are 0: CR3F and CR6F bit 0 around a
// spin, 0x48C18 briefly without bit 3, 0x48C0C and 0x48C18 back.
TEST_F(VideoPort, Kind5ResetSequence) {
    BeginChip(0x118C);
    chip::set_reg32(0x48C18, 0x0F);
    chip::set_reg32(0x48C0C, 0x33);
    Create();
    const auto w = Writes();
    const std::vector<std::string> reset = {"CR3F=70", "CR39=A5", "CR6F=01", "CR6F=00", "CR3F=00",
                                            "48C18=00000007", "48C0C=00000033", "48C18=0000000F"};
    std::vector<std::string> seen;
    for (const std::string& s : w)
        if (s.rfind("CR3F", 0) == 0 || s.rfind("CR6F", 0) == 0 || s.rfind("48C", 0) == 0 || s == "CR39=A5")
            seen.push_back(s);
    // WriteCrtcReg also puts back the register that was selected before (as it found it).
    std::vector<std::string> filtered;
    for (const std::string& s : seen)
        if (filtered.empty() || s != filtered.back()) filtered.push_back(s);
    EXPECT_NE(std::search(filtered.begin(), filtered.end(), reset.begin(), reset.end()), filtered.end())
        << testing::PrintToString(filtered);
    chip::clear_access_log();
    SetRecordWord(0x3AA, 1);
    Create();
    for (const std::string& s : Writes()) EXPECT_NE(s.rfind("48C", 0), 0u) << s;
}

// The kind-5 reset holds CR6F bit 0 for a spin of 100 empty iterations for every multimedia-clock
// reading taken until the clock has moved on by a millisecond: one reading when each reading moves
// the clock 1 ms; about a thousand (the creation's own readings before it come off) at 1 us, and
// about five hundred at 2 us, from the start of a millisecond.
TEST_F(VideoPort, Kind5ResetPulseLength) {
    const struct Case {
        std::uint64_t step_us;
        std::uint64_t low, high;  // NOPs spun, inclusive
    } cases[] = {{1000, 100, 100}, {1, 95000, 100000}, {2, 47500, 50000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step_us);
        BeginChip(0x118C);
        win32::clock_set_read_step_us(c.step_us);
        win32::clock_advance_us(1000 - win32::clock_now_us() % 1000);
        const std::uint64_t before = win32::processor_nops();
        Create();
        const std::uint64_t spun = win32::processor_nops() - before;
        EXPECT_GE(spun, c.low);
        EXPECT_LE(spun, c.high);
        win32::clock_set_read_step_us(1);
    }
}

// A start on each kind of port: 720 x 240 fields of YUY2 on an 8-bit connection, interleaved
// into a 720 x 480 target at its origin. Worked out from the control word of creation.
TEST_F(VideoPort, StartGoldenRegistersPerKind) {
    const std::initializer_list<std::uint32_t> regs = {0xFF00, 0xFF0C, 0xFF10, 0xFF24, 0xFF28, 0xFF34,
                                                       0xFF8C, 0xFF90, 0xFF30, 0xFF2C};
    // Kind 5: w = 0x600004 & 0xE | 0x600000 | 0x1000001 | 0x40 (not UYVY) | 0x100080 | 0x600 (sub 0),
    // bit 10 inverted, | interleave bit 30 | bit 14 = 0x417042C5.
    BeginChip(0x118C);
    SetRecordWord(0x3AE, 1);
    Create();
    ASSERT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK);
    EXPECT_EQ(PortRegisters(regs), (std::vector<std::string>{"FF00=417042C5", "FF0C=00100000", "FF10=00100000",
                                                              "FF24=00F0059F", "FF28=00000000", "FF34=000005A0",
                                                              "FF8C=00000001", "FF90=00000000", "FF30=00000000",
                                                              "FF2C=00000000"}));
    EXPECT_EQ(Reg(0xFF7C), 0x01001000u);  // 720 x 4096 / 720 | 720 x 256 / 720 << 16
    EXPECT_EQ(Reg(0xFF80), 0x01001000u);
    EXPECT_EQ(Reg(0xFF84), 0x00EF02CFu);  // (240 - 1) << 16 | (720 - 1)
    EXPECT_EQ(Reg(0x81CC), 0u);

    // Kind 4 prescaling to 360 x 120: bit 15, the prescaler, line-drop index 15.
    BeginChip(0x489);
    SetRecordWord(0x3AE, 1);
    Create();
    info.dwVPFlags |= DDVP_PRESCALE;
    info.dwPrescaleWidth = 360;
    info.dwPrescaleHeight = 120;
    ASSERT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK);
    EXPECT_EQ(Reg(0xFF00), 0x417082C5u);
    EXPECT_EQ(Reg(0xFF70), 0x001682D0u);  // 360 << 12 | 720
    EXPECT_EQ(Reg(0xFF74), 720u * 4096 / 361);
    EXPECT_EQ(Reg(0xFF30), 0x55555555u);
    EXPECT_EQ(RecordWord(0x3F6), 0x55555555u);

    // Kind 6 without prescale: the prescaler cleared, no line drop.
    BeginChip(0x228A);
    Create();
    chip::set_reg32(0xFF70, 0xDEAD);
    ASSERT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK);
    EXPECT_EQ(Reg(0xFF00), 0x417002C5u);
    EXPECT_EQ(Reg(0xFF70), 0u);
    EXPECT_EQ(Reg(0xFF30), 0u);

    // Kind 7: no 0x600000 nor 0x100080; the scaled size 10 wider; the input width even.
    BeginChip(0x291);
    Create();
    ASSERT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK);
    EXPECT_EQ(PortRegisters({0xFF00, 0xFF24, 0xFF84}),
              (std::vector<std::string>{"FF00=40004243", "FF24=00F002D0", "FF84=00EF02D9"}));
}

// The line-drop index k = prescaled lines x the y preshrink step (32 from the template, or the
// step of the capabilities DirectDraw keeps for the port) / field lines, less 1 when exact, into
// the whole 48-entry table; a prescale to as many lines or more drops none.
TEST_F(VideoPort, LineDropIndex) {
    const struct Case {
        DWORD lines, step;
        std::uint32_t mask;
    } cases[] = {
        {0, 0, 0xFFFFFFFF} /* index -1 */, {7, 0, 0x7FFFFFFF}, {8, 0, 0x7FFF7FFF}, {15, 0, 0x7FFF7FFF},
        {16, 0, 0x7F7F7FFF}, {120, 0, 0x55555555}, {121, 0, 0x15555555}, {225, 0, 0x00010001},
        {226, 0, 0x00000001}, {240, 0, 0x00000000},
        {241, 0, 0x00000000} /* index 32, enlarging */, {480, 0, 0x00000000},
        // A step of 48: 200 x 48 / 240 = 40 exactly, index 39; 199 x 48 / 240 = 39.8, index 39;
        // 235 x 48 / 240 = 47, index 46; 239 lines, index 47 (the table's last).
        {200, 48, 0x33333333}, {199, 48, 0x33333333}, {235, 48, 0x00000003}, {239, 48, 0x00000000},
        {241, 48, 0x00000000} /* enlarging */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, step " << c.step);
        BeginChip(0x489);
        Create();
        DDVIDEOPORTCAPS kept = sdd::VideoPortCaps.get(sd);
        if (c.step) {
            kept.dwPreshrinkYStep = c.step;
            port.lpCaps = &kept;
        }
        info.dwVPFlags = DDVP_PRESCALE;
        info.dwPrescaleWidth = 720;
        info.dwPrescaleHeight = c.lines;
        ASSERT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK);
        EXPECT_EQ(RecordWord(0x3F6), c.mask);
        port.lpCaps = nullptr;
    }
}

// VBI lines beside the video: their surface, line width and control word.
TEST_F(VideoPort, VbiLines) {
    BeginChip(0x118C);
    SetRecordWord(0x3AE, 1);
    Create();
    // 720 x 480 bytes: room for the whole field of VBI data below (240 lines of 1440 bytes).
    DDRAWI_DDRAWSURFACE_LCL* vbi = Placed(DDSCAPS_VIDEOPORT, 720, 480, 0x180000, 720, &kVbid);
    info.dwVBIHeight = 12;
    info.lpddpfVBIInputFormat = const_cast<DDPIXELFORMAT*>(&kVbid);
    ASSERT_EQ(Update(DDRAWI_VPORTSTART, {}, {vbi}).r, DD_OK);
    EXPECT_EQ(Reg(0xFF90), 0x180000u);
    // (720 - 1) << 6 | 2 x 12 | 720 << 18 | 1
    EXPECT_EQ(Reg(0xFF8C), ((719u << 6) & 0x3FFFF) | 24u | ((720u << 18) & 0x7FFFFFFF) | 1u);
    EXPECT_EQ(Reg(0xFF00), 0x417042C5u);

    // VBI data only: the field's lines as VBI data into the VBI surface.
    info.lpddpfInputFormat = nullptr;
    ASSERT_EQ(Update(DDRAWI_VPORTUPDATE, {}, {vbi}).r, DD_OK);
    EXPECT_EQ(Reg(0xFF24), (2u * 720 - 1) | (239u << 16));
    EXPECT_EQ(Reg(0xFF34), 1440u);
    EXPECT_EQ(chip::video_capture_address(), 0x180000u);
    EXPECT_EQ(Reg(0xFF00) & 0x620u, 0x220u) << "bit 10 inverted again, bit 5 set";
}

// VBI data only: the port writes every line of the field, (16 / port width) x field width bytes
// each, one after the other from the VBI surface's start (lines of 1440 bytes from an 8-bit port
// of 720 x 240 fields, 345600 bytes in all; 720 bytes, 172800 in all, from a 16-bit one). A VBI
// surface that cannot hold them, a port width other than 8 or 16, or a field without lines is
// refused before anything is written.
TEST_F(VideoPort, VbiDataOnlyFitsItsSurface) {
    const struct Case {
        const char* what;
        DWORD port_width, field_height;
        DWORD width, height;
        LONG pitch;
        bool taken;
    } cases[] = {
        {"720 x 24: 17280 bytes", 8, 240, 720, 24, 720, false},
        {"720 x 480: the field exactly", 8, 240, 720, 480, 720, true},
        {"720 x 479: one line short", 8, 240, 720, 479, 720, false},
        {"1440 x 240: the field exactly", 8, 240, 1440, 240, 1440, true},
        {"720 x 240 by a 16-bit port: the field exactly", 16, 240, 720, 240, 720, true},
        {"720 x 239 by a 16-bit port: one line short", 16, 240, 720, 239, 720, false},
        {"a 32-bit port", 32, 240, 720, 480, 720, false},
        {"a field without lines", 8, 0, 720, 480, 720, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginChip(0x118C, kTypeE_HREFH_VREFH, c.port_width);
        SetRecordWord(0x3AE, 1);
        Create();
        port.ddvpDesc.dwFieldHeight = c.field_height;
        DDRAWI_DDRAWSURFACE_LCL* vbi = Placed(DDSCAPS_VIDEOPORT, c.width, c.height, 0x180000, c.pitch, &kVbid);
        info.dwVBIHeight = 12;
        info.lpddpfVBIInputFormat = const_cast<DDPIXELFORMAT*>(&kVbid);
        info.lpddpfInputFormat = nullptr;
        chip::clear_access_log();
        ASSERT_EQ(Update(DDRAWI_VPORTSTART, {}, {vbi}).r, c.taken ? DD_OK : DDERR_INVALIDPARAMS);
        if (!c.taken) {
            EXPECT_EQ(MemoryMappedWrites(), std::vector<std::string>{});
            continue;
        }
        const std::uint32_t line = 16 / c.port_width * 720;
        EXPECT_EQ(Reg(0xFF24), (line - 1) | ((c.field_height - 1) << 16));
        EXPECT_EQ(Reg(0xFF34), line);
        EXPECT_EQ(chip::video_capture_address(), 0x180000u);
    }
}

// The crop's left edge in port units (D x left, D = 2 for YUY2 from an 8-bit port, 1 from a
// 16-bit one) goes to 0xFF28, 127 instead of 126 for an 8-bit port of sub-kind 3 only.
TEST_F(VideoPort, CropLeftOfSubKindThree) {
    constexpr GUID kType3 = {0xE09C77E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
    constexpr GUID kType2 = {0xA07A02E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
    const struct Case {
        const char* what;
        const GUID* type;
        DWORD port_width;
        LONG left;
        std::uint32_t x;
    } cases[] = {
        {"sub-kind 3, 8 bits: 126 becomes 127", &kType3, 8, 63, 127},
        {"sub-kind 3, 8 bits: 124 stays", &kType3, 8, 62, 124},
        {"sub-kind 3, 8 bits: 128 stays", &kType3, 8, 64, 128},
        {"sub-kind 2, 8 bits: 126 stays", &kType2, 8, 63, 126},
        {"sub-kind 3, 16 bits: 126 stays", &kType3, 16, 126, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginChip(0x118C, *c.type, c.port_width);
        Create();
        info.dwVPFlags = DDVP_CROP;
        info.rCrop = {c.left, 4, 700, 240};
        ASSERT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK);
        EXPECT_EQ(Reg(0xFF28), (4u << 16) | c.x);
    }
}

// Kind 7 adds (2 x VBI height + 5) AND 0x3F to 0xFF9C (after setting bit 7 of 0xFFA0), beside
// 512 for a converted VBI format.
TEST_F(VideoPort, KindSevenVbiCount) {
    const struct Case {
        DWORD vbi_height;
        bool convert;
        std::uint32_t ff9c;
    } cases[] = {{12, false, 29}, {29, false, 63}, {30, false, 1}, {12, true, 512 | 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vbi_height << (c.convert ? " converted" : ""));
        BeginChip(0x291);
        Create();
        DDRAWI_DDRAWSURFACE_LCL* vbi = Placed(DDSCAPS_VIDEOPORT, 720, 480, 0x180000, 1440, &kVbid);
        info.dwVBIHeight = c.vbi_height;
        info.lpddpfVBIInputFormat = const_cast<DDPIXELFORMAT*>(c.convert ? &kUyvy : &kVbid);
        info.lpddpfVBIOutputFormat = const_cast<DDPIXELFORMAT*>(c.convert ? &kYuy2 : &kVbid);
        if (c.convert) info.dwVPFlags |= DDVP_VBICONVERT;
        ASSERT_EQ(Update(DDRAWI_VPORTSTART, {}, {vbi}).r, DD_OK);
        EXPECT_EQ(Reg(0xFF9C), c.ff9c);
        EXPECT_EQ(Reg(0xFFA0) & 0x80, 0x80u);
    }
}

// Starts are checked before anything is written: an origin or size the target cannot hold, an
// auto-flip or VBI surface too small, a prescale of zero, a crop beyond the field; auto-flip
// counts outside 2 to the capabilities' count are the wrong mode.
TEST_F(VideoPort, StartsThatDoNotFitAreRefused) {
    BeginChip(0x118C);
    SetRecordWord(0x3AE, 1);
    Create();
    chip::clear_access_log();
    DDRAWI_DDRAWSURFACE_LCL* small = Placed(DDSCAPS_VIDEOPORT, 720, 200, 0x200000, 1440, &kYuy2);
    auto refused = [&](HRESULT expected, std::vector<DDRAWI_DDRAWSURFACE_LCL*> s = {},
                       std::vector<DDRAWI_DDRAWSURFACE_LCL*> v = {}) {
        const Answer a = Update(DDRAWI_VPORTSTART, s, v);
        EXPECT_EQ(a.r, expected);
        EXPECT_EQ(MemoryMappedWrites(), std::vector<std::string>{});
    };
    info.dwOriginY = 1;
    refused(DDERR_INVALIDPARAMS);  // 480 lines from line 1
    info.dwOriginY = 0;
    info.dwOriginX = 2;
    refused(DDERR_INVALIDPARAMS);  // 1440 bytes from byte 2
    info.dwOriginX = 0;
    info.dwVPFlags = DDVP_INTERLEAVE | DDVP_AUTOFLIP;
    refused(DDERR_INVALIDPARAMS, {target, small});
    refused(DDERR_WRONGMODE, {target});
    refused(DDERR_WRONGMODE, {target, target, target, target});
    info.dwVPFlags = DDVP_INTERLEAVE | DDVP_PRESCALE;
    info.dwPrescaleWidth = 0;
    info.dwPrescaleHeight = 100;
    refused(DDERR_INVALIDPARAMS);
    info.dwVPFlags = DDVP_CROP;
    info.rCrop = {0, 0, 721, 240};
    refused(DDERR_INVALIDPARAMS);
    info.dwVPFlags = DDVP_INTERLEAVE;
    info.dwVBIHeight = 30;
    DDRAWI_DDRAWSURFACE_LCL* vbi = Placed(DDSCAPS_VIDEOPORT, 720, 24, 0x180000, 720, &kVbid);
    info.lpddpfVBIInputFormat = const_cast<DDPIXELFORMAT*>(&kVbid);
    refused(DDERR_INVALIDPARAMS, {}, {vbi});
    info.dwVBIHeight = 0;
    EXPECT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK) << "the same start that fits";
}

// A prescaled capture is checked at the size the port writes. The scaler of kinds other than 4
// and 6 shrinks at most 16 times (its ratio no lower than 16 / 256): a field of 720 x 240 comes out
// at least 720 / 16 + 1 = 46 pixels by 240 / 16 + 1 = 16 lines; kind 7 rounds a width below the
// field's up to even. Kind 4's prescaler has no such floor; kinds 4 and 6 keep the lines their
// line-drop mask keeps, which can be more than the prescale height. YUY2, 2 bytes a pixel, a
// target of exactly `pitch` bytes by `lines` at the origin.
TEST_F(VideoPort, PrescaledCapturesFitAtTheSizeWritten) {
    const struct Case {
        const char* what;
        std::uint32_t chip;
        DWORD pw, ph;
        LONG pitch;
        DWORD lines;
        bool taken;
        DWORD field_width = 720, field_height = 240;
    } cases[] = {
        {"kind 5, 46 wide: 92 bytes", 0x118C, 46, 120, 92, 120, true},
        {"kind 5, 45 wide: written 46", 0x118C, 45, 120, 90, 120, false},
        {"kind 5, 40 wide: written 46", 0x118C, 40, 120, 80, 120, false},
        {"kind 5, 40 wide, room for 46", 0x118C, 40, 120, 92, 120, true},
        {"kind 5, 16 lines", 0x118C, 360, 16, 720, 16, true},
        {"kind 5, 15 lines: written 16", 0x118C, 360, 15, 720, 15, false},
        {"kind 5, 15 lines, room for 16", 0x118C, 360, 15, 720, 16, true},
        {"kind 5, 47 wide: an odd width as asked", 0x118C, 47, 120, 94, 120, true},
        {"kind 7, 322 wide", 0x291, 322, 120, 644, 120, true},
        {"kind 7, 321 wide: written 322", 0x291, 321, 120, 642, 120, false},
        {"kind 7, 321 wide, room for 322", 0x291, 321, 120, 644, 120, true},
        {"kind 4, 40 wide by 15 lines: as asked", 0x489, 40, 15, 80, 15, true},
        {"kind 7, a 721-wide field at 721: not below it, as asked", 0x291, 721, 120, 1442, 120, true, 721},
        // Kinds 4 and 6 drop lines by the mask of index k = ph x 32 / 240 (less 1 when exact), a
        // set bit dropping a line of each 32; 240 lines are 7 periods and 16 lines.
        {"kind 4, 120 lines: 0x55555555 keeps 7 x 16 + 8", 0x489, 720, 120, 1440, 120, true},
        {"kind 4, 60 lines: 0x77777777 keeps 7 x 8 + 4", 0x489, 720, 60, 1440, 60, true},
        {"kind 4, 100 lines: 0x55575557 keeps 7 x 14 + 7", 0x489, 720, 100, 1440, 100, false},
        {"kind 4, 100 lines, room for 104", 0x489, 720, 100, 1440, 104, false},
        {"kind 4, 100 lines, room for 105", 0x489, 720, 100, 1440, 105, true},
        {"kind 6, 100 lines: written 105", 0x228A, 720, 100, 1440, 100, false},
        // 16 lines: 0x7F7F7FFF keeps 3 a period; of the last 16 lines the low half 0x7FFF keeps 1,
        // the high half 0x7F7F 2: 7 x 3 + 2 at most.
        {"kind 4, 16 lines, room for 22", 0x489, 720, 16, 1440, 22, false},
        {"kind 4, 16 lines, room for 23", 0x489, 720, 16, 1440, 23, true},
        // A field of 256 lines, 8 whole periods: 100 lines, index 12, 0x55575757 keeps 13 of each.
        {"kind 4, 256-line field, 100 lines, room for 103", 0x489, 720, 100, 1440, 103, false, 720, 256},
        {"kind 4, 256-line field, 100 lines, room for 104", 0x489, 720, 100, 1440, 104, true, 720, 256},
        // 248 lines, 7 periods and 24 lines: 7 x 13, and of the last 24 the low 0x575757 keeps 9,
        // the high 0x555757 10.
        {"kind 4, 248-line field, 100 lines, room for 100", 0x489, 720, 100, 1440, 100, false, 720, 248},
        {"kind 4, 248-line field, 100 lines, room for 101", 0x489, 720, 100, 1440, 101, true, 720, 248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginChip(c.chip);
        port.ddvpDesc.dwFieldWidth = c.field_width;
        port.ddvpDesc.dwFieldHeight = c.field_height;
        Create();
        DDRAWI_DDRAWSURFACE_LCL* tight = Placed(DDSCAPS_VIDEOPORT, c.pitch / 2, c.lines, 0x200000, c.pitch, &kYuy2);
        info.dwVPFlags = DDVP_PRESCALE;
        info.dwPrescaleWidth = c.pw;
        info.dwPrescaleHeight = c.ph;
        chip::clear_access_log();
        const Answer a = Update(DDRAWI_VPORTSTART, {tight});
        EXPECT_EQ(a.r, c.taken ? DD_OK : DDERR_INVALIDPARAMS);
        if (!c.taken) {
            EXPECT_EQ(MemoryMappedWrites(), std::vector<std::string>{});
        }
    }
}

// Without usable memory-mapped registers the update does nothing at all, not even its result.
TEST_F(VideoPort, NothingWithoutMemoryMappedRegisters) {
    BeginChip(0x118C);
    SetCr(0x58, 0x00);
    const Answer a = Update(DDRAWI_VPORTSTART);
    EXPECT_EQ(a.handled, DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(a.r, 0x1234);
    DDHAL_GETVPORTSIGNALDATA s{dd, &port, 77, 0x1234, nullptr};
    EXPECT_EQ(GetVideoSignalStatus(&s), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(s.ddRVal, 0x1234);
    EXPECT_EQ(s.dwStatus, 77u);
}

// Stop: a skipping kind-5 port first waits for a field, then the port is reset and disabled.
TEST_F(VideoPort, StopAndDestroy) {
    BeginChip(0x118C);
    SetRecordWord(0x3AE, 1);
    Create();
    ASSERT_EQ(Update(DDRAWI_VPORTSTART).r, DD_OK);
    ASSERT_NE(Reg(0xFF00) & 0x4000u, 0u);
    ASSERT_EQ(Update(DDRAWI_VPORTSTOP).r, DD_OK);
    EXPECT_EQ(Reg(0xFF00) & 0x4001u, 0u);
    EXPECT_EQ(Reg(0xFF30), 0xFFFFFFFFu);
    EXPECT_EQ(Reg(0xFF2C), 0xFFFFFFFFu);
    EXPECT_EQ(RecordWord(0x3F6), 0xFFFFFFFFu);

    Update(DDRAWI_VPORTSTART);
    DDHAL_DESTROYVPORTDATA d{dd, &port, 0x1234, nullptr};
    EXPECT_EQ(DestroyVideoPort(&d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_EQ(Reg(0xFF00) & 0x4011u, 0u);
    EXPECT_EQ(RecordWord(0x3F6), 0xFFFFFFFFu);
}

// A flip writes the target's address (origin added); its status is still drawing until the port
// has taken it at the next field.
TEST_F(VideoPort, FlipAndItsStatus) {
    BeginChip(0x118C);
    SetRecordWord(0x3E6, 0x40);
    DDRAWI_DDRAWSURFACE_LCL* next = Placed(DDSCAPS_VIDEOPORT, 720, 480, 0x200000, 1440, &kYuy2);
    DDHAL_FLIPVPORTDATA f{dd, &port, target, next, 0x1234, nullptr};
    EXPECT_EQ(FlipVideoPort(&f), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(f.ddRVal, DD_OK);
    EXPECT_EQ(chip::video_capture_address(), 0x200040u);
    EXPECT_EQ(RecordWord(0x3FA), 0x200040u);
    DDHAL_GETVPORTFLIPSTATUSDATA s{dd, 0, 0, nullptr};
    EXPECT_EQ(GetVideoPortFlipStatus(&s), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(s.ddRVal, DDERR_WASSTILLDRAWING);
    win32::clock_advance_ms(17);
    GetVideoPortFlipStatus(&s);
    EXPECT_EQ(s.ddRVal, DD_OK);
}

TEST_F(VideoPort, FieldLineAndSignal) {
    BeginChip(0x118C);
    DDHAL_GETVPORTFIELDDATA field{dd, &port, 7, 0, nullptr};
    chip::set_reg32(0xFF00, 0x20000000);
    GetVideoPortField(&field);
    EXPECT_EQ(field.ddRVal, DDERR_VIDEONOTACTIVE);
    chip::set_reg32(0xFF00, 0x20000001);
    GetVideoPortField(&field);
    EXPECT_EQ(field.ddRVal, DD_OK);
    EXPECT_EQ(field.bField, 1);
    chip::set_reg32(0xFF00, 0x00000001);
    GetVideoPortField(&field);
    EXPECT_EQ(field.bField, 0);

    DDHAL_GETVPORTLINEDATA line{dd, &port, 9, 0, nullptr};
    EXPECT_EQ(GetVideoPortLine(&line), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(line.ddRVal, DDERR_UNSUPPORTED);
    EXPECT_EQ(line.dwLine, 0u);

    for (std::uint32_t chip_id : {0x118Cu, 0x291u}) {
        SCOPED_TRACE(testing::Message() << std::hex << chip_id);
        BeginChip(chip_id);
        SetCr(0x32, 0x5A);
        DDHAL_GETVPORTSIGNALDATA s{dd, &port, 0, 0x1234, nullptr};
        EXPECT_EQ(GetVideoSignalStatus(&s), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(s.ddRVal, DD_OK);
        EXPECT_EQ(s.dwStatus, DDVPSQ_SIGNALOK);
        chip::set_video_input(false);
        GetVideoSignalStatus(&s);
        EXPECT_EQ(s.dwStatus, DDVPSQ_NOSIGNAL);
        EXPECT_EQ(Cr(0x32), 0x5A) << "CR32 as it was";
    }
}

// Waiting for a field: bounded by the multimedia clock (one second at most).
TEST_F(VideoPort, WaitForSync) {
    BeginChip(0x118C);
    const chip::VideoInputTiming timing;
    DDHAL_WAITFORVPORTSYNCDATA w{dd, &port, DDVPWAIT_BEGIN, 0, 100, 0, nullptr};
    EXPECT_EQ(WaitForVideoPortSync(&w), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(w.ddRVal, DD_OK);
    EXPECT_LT(win32::clock_now_us() % timing.field_us, timing.sync_us + 10) << "at a field's start";
    w.dwFlags = DDVPWAIT_END;
    EXPECT_EQ(WaitForVideoPortSync(&w), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(w.ddRVal, DD_OK);
    EXPECT_GE(win32::clock_now_us() % timing.field_us, timing.sync_us);
    w.dwFlags = DDVPWAIT_LINE;
    EXPECT_EQ(WaitForVideoPortSync(&w), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(w.ddRVal, DDERR_UNSUPPORTED);

    chip::set_video_input(false);
    w.dwFlags = DDVPWAIT_BEGIN;
    w.dwTimeOut = 5000;
    const std::uint64_t start = win32::clock_now_us();
    WaitForVideoPortSync(&w);
    EXPECT_EQ(w.ddRVal, DDERR_VIDEONOTACTIVE);
    EXPECT_GE(win32::clock_now_us() - start, 999000u) << "one second by a clock of milliseconds";
    EXPECT_LT(win32::clock_now_us() - start, 1010000u) << "one second at most";

    BeginChip(0x489);
    port.ddvpInfo.dwVBIHeight = 3;
    w.dwFlags = DDVPWAIT_END;
    w.dwTimeOut = 100;
    EXPECT_EQ(WaitForVideoPortSync(&w), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(w.ddRVal, DD_OK);
}

TEST_F(VideoPort, ConnectInfoFormatsAndBandwidth) {
    BeginChip(0x118C);
    DDHAL_GETVPORTCONNECTDATA c{dd, 0, nullptr, 0, 0x1234, nullptr};
    EXPECT_EQ(GetVideoPortConnectInfo(&c), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(c.dwNumEntries, 20u);
    std::vector<DDVIDEOPORTCONNECT> entries(20);
    c.lpConnect = entries.data();
    GetVideoPortConnectInfo(&c);
    EXPECT_EQ(entries[0].dwPortWidth, 8u);
    EXPECT_TRUE(IsEqualGUID(entries[0].guidTypeID, kTypeE_HREFH_VREFH));
    EXPECT_TRUE(IsEqualGUID(entries[11].guidTypeID, kType11));
    EXPECT_EQ(entries[12].dwPortWidth, 16u);
    EXPECT_TRUE(IsEqualGUID(entries[12].guidTypeID, kTypeE_HREFH_VREFH));
    EXPECT_TRUE(IsEqualGUID(entries[19].guidTypeID, kType7));
    for (const DDVIDEOPORTCONNECT& e : entries) {
        EXPECT_EQ(e.dwSize, 32u);
        EXPECT_EQ(e.dwFlags, 0xFFu);
    }
    // A buffer smaller than the list gets as many entries as it holds, and the answer says so.
    std::vector<DDVIDEOPORTCONNECT> few(6);
    c.lpConnect = few.data();
    c.dwNumEntries = 5;
    GetVideoPortConnectInfo(&c);
    EXPECT_EQ(c.dwNumEntries, 5u);
    EXPECT_TRUE(IsEqualGUID(few[4].guidTypeID, kType4));
    EXPECT_EQ(few[5].dwSize, 0u) << "beyond the caller's count";

    DDHAL_GETVPORTINPUTFORMATDATA in{dd, &port, DDVPFORMAT_VIDEO, nullptr, 0, 0, nullptr};
    GetVideoPortInputFormats(&in);
    EXPECT_EQ(in.dwNumFormats, 2u);
    DDPIXELFORMAT formats[3] = {};
    in.dwFlags = DDVPFORMAT_VIDEO | DDVPFORMAT_VBI;
    in.lpddpfFormat = formats;
    in.dwNumFormats = 1;
    GetVideoPortInputFormats(&in);
    EXPECT_EQ(in.dwNumFormats, 1u) << "as many as the buffer holds";
    EXPECT_EQ(formats[0].dwFourCC, fourcc::UYVY);
    EXPECT_EQ(formats[1].dwFourCC, 0u);
    in.dwNumFormats = 3;
    GetVideoPortInputFormats(&in);
    EXPECT_EQ(in.dwNumFormats, 3u);
    EXPECT_EQ(formats[0].dwFourCC, fourcc::UYVY);
    EXPECT_EQ(formats[1].dwFourCC, fourcc::YUY2);
    EXPECT_EQ(formats[2].dwFourCC, fourcc::VBID);
    EXPECT_EQ(formats[2].dwRGBBitCount, 8u);
    EXPECT_EQ(formats[1].dwFlags, DDPF_FOURCC);
    EXPECT_EQ(formats[1].dwRBitMask, 0xFFFFFFFFu);
    DDHAL_GETVPORTOUTPUTFORMATDATA out{dd, &port, DDVPFORMAT_VIDEO, nullptr, nullptr, 0, 0, nullptr};
    GetVideoPortOutputFormats(&out);
    EXPECT_EQ(out.dwNumFormats, 1u);
    DDPIXELFORMAT output[2] = {};
    out.dwFlags = DDVPFORMAT_VIDEO | DDVPFORMAT_VBI;
    out.lpddpfOutputFormats = output;
    out.dwNumFormats = 2;
    GetVideoPortOutputFormats(&out);
    EXPECT_EQ(out.dwNumFormats, 2u);
    EXPECT_EQ(output[0].dwFourCC, fourcc::YUY2);
    EXPECT_EQ(output[1].dwFourCC, fourcc::VBID);

    rec::put<std::uint16_t>(sd, 0x3D4, 111);
    rec::put<std::uint16_t>(sd, 0x3D6, 222);
    DDVIDEOPORTBANDWIDTH bw{};
    DDHAL_GETVPORTBANDWIDTHDATA b{dd, &port, &in.lpddpfFormat[1], 720, 240, 0, &bw, 0, nullptr};
    EXPECT_EQ(GetVideoPortBandwidth(&b), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(b.ddRVal, DD_OK);
    EXPECT_EQ(bw.dwSize, 32u);
    EXPECT_EQ(bw.dwCaps, 2u);
    EXPECT_EQ(bw.dwOverlay, 111u);
    EXPECT_EQ(bw.dwColorkey, 111u);
    EXPECT_EQ(bw.dwYInterpolate, 222u);
    EXPECT_EQ(bw.dwYInterpAndColorkey, 222u);
    b.dwWidth = 721;
    EXPECT_EQ(GetVideoPortBandwidth(&b), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(b.ddRVal, DDERR_UNSUPPORTED);
    bw = {};
    b.dwFlags = DDVPB_TYPE;
    EXPECT_EQ(GetVideoPortBandwidth(&b), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(bw.dwCaps, 2u);
    EXPECT_EQ(bw.dwOverlay, 0u);
}

TEST_F(VideoPort, ColourControlAndKernelQuery) {
    BeginChip(0x118C);
    DDHAL_VPORTCOLORDATA c{dd, &port, 0xFF, nullptr, 0x1234, nullptr};
    EXPECT_EQ(VideoPortColorControl(&c), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(c.dwFlags, 0u);
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    SetRecordWord(0x3E6, 0x120);
    SetRecordWord(0x3F6, 0x55555555);
    DDHAL_SYNCVIDEOPORTDATA s{};
    s.lpDD = dd;
    s.lpVideoPort = &port;
    EXPECT_EQ(SyncVideoPortData(&s), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(s.dwOriginOffset, 0x120u);
    EXPECT_EQ(s.dwDriverReserved1, 0x55555555u);
    EXPECT_EQ(s.ddRVal, DD_OK);
}

}  // namespace
