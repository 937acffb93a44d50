// The refresh rate chosen before a mode change (registry settings, the monitor's EDID, the VDD's
// rate) and its coding in the video BIOS's scratch registers.
#include <cstring>

#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/refresh_internal.h"
#include "vxd/vexdrel/refresh_state.h"

namespace {

// Device-node handles for the display adapter and its monitor: the RefreshRate strings go under
// kDisplay's software key and the EDID under kMonitor, and DISPLAYINFO names both so the handler
// can find them.
constexpr DEVNODE kDisplay = 0x1000, kMonitor = 0x2000;

// An EDID 1.x block with the established-timing bytes 0x23-0x25 and standard timings (pairs of
// bytes from 0x26; the rest unused).
std::vector<std::uint8_t> edid1(std::uint8_t e23, std::uint8_t e24, std::vector<std::uint8_t> standard = {},
                                std::uint8_t e25 = 0) {
    // The block is 128 bytes long; the 127-byte case shows that a value of another length is
    // ignored.
    std::vector<std::uint8_t> e(128, 0);
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(e.data(), header, 8);
    e[0x23] = e23;
    e[0x24] = e24;
    e[0x25] = e25;
    // The eight standard-timing pairs from 0x26 start as 01h 01h, the unused marker, so the list
    // ends where the supplied pairs stop; with e25 left at 0, bytes 0x23-0x26 read as 01010101h
    // only when the caller asks for it.
    for (int i = 0; i < 16; ++i) e[0x26 + i] = 1;
    if (!standard.empty()) std::memcpy(&e[0x26], standard.data(), standard.size());
    return e;
}

// Truncates (or zero-pads) a copy to n bytes, to build an EDID value of the wrong length.
std::vector<std::uint8_t> first_bytes(std::vector<std::uint8_t> v, std::size_t n) {
    v.resize(n);
    return v;
}

// One scenario of the refresh choice: the mode, the VDD's current rate, which registry settings
// and EDID exist, and the rate the handler should report.
struct RefreshCase {
    const char* what;
    std::uint16_t width, height;
    std::uint16_t vdd_rate;
    const char* mode_setting;     // null: none
    const char* default_setting;  // null: none
    std::vector<std::uint8_t> edid;  // empty: none
    std::uint32_t reported;       // client CX
};

TEST_F(ModeTest, RefreshRateChoice) {
    // A mode key of "0" forces 60 Hz; any other explicit rate, in the mode key or DEFAULT, leaves
    // the VDD's rate; otherwise the EDID decides. Established timings give the highest listed rate
    // not above the current one (70 under 72; none under 56 keeps 56; 75 when the current rate is
    // 0). A standard pair such as 61h, 25 means width (0x61 + 31) * 8 = 1024 at 25 + 60 = 85 Hz,
    // which wins over the lower current 60.
    const RefreshCase cases[] = {
        {"mode key 0: 60 whatever the monitor", 1024, 768, 72, "0", nullptr, edid1(0, 0x02), 60},
        {"mode key rate: the VDD's rate stands", 1024, 768, 72, "75", nullptr, edid1(0, 0x02), 72},
        {"DEFAULT rate: the VDD's rate stands", 1024, 768, 72, nullptr, "85", edid1(0, 0x02), 72},
        {"established 75 and 70, current 72: 70", 1024, 768, 72, nullptr, "-1", edid1(0, 0x06), 70},
        {"established 75 and 70, current 75: 75", 1024, 768, 75, "-1", nullptr, edid1(0, 0x06), 75},
        {"established, none fits under the current rate", 1024, 768, 56, nullptr, nullptr, edid1(0, 0x06), 56},
        {"established with no current rate: the highest", 1024, 768, 0, nullptr, nullptr, edid1(0, 0x06), 75},
        {"standard 1024 at 85 over current 60", 1024, 768, 60, nullptr, nullptr, edid1(0, 0x08, {0x61, 25}), 85},
        {"standard at the current rate", 1024, 768, 72, nullptr, nullptr, edid1(0, 0x08, {0x61, 12}), 72},
        {"standard below the current rate: established", 1024, 768, 72, nullptr, nullptr, edid1(0, 0x08, {0x61, 11}), 60},
        {"standard 76 over current 80", 1024, 768, 80, nullptr, nullptr, edid1(0, 0, {0x61, 16}), 76},
        {"standard 75 under current 80", 1024, 768, 80, nullptr, nullptr, edid1(0, 0, {0x61, 15}), 80},
        {"standard of another width, then the right one", 800, 600, 60, nullptr, nullptr, edid1(0, 0, {0x61, 25, 0x45, 15}), 75},
        {"standard list ends at an unused entry", 800, 600, 60, nullptr, nullptr, edid1(0, 0, {0x01, 0x01, 0x45, 15}), 60},
        {"established bits 01010101h mean none", 800, 600, 85, nullptr, nullptr, edid1(0x01, 0x01, {}, 0x01), 85},
        {"an EDID of 127 bytes is not used", 1024, 768, 72, nullptr, nullptr,
         first_bytes(edid1(0, 0x06), 127), 72},
        {"800 at 72 established", 800, 600, 74, nullptr, nullptr, edid1(0x03, 0xC0), 72},
        {"no EDID: the VDD's rate", 640, 480, 67, nullptr, nullptr, {}, 67},
        {"640 established 60 only", 640, 480, 75, nullptr, nullptr, edid1(0x20, 0), 60},
        {"1280 at 75 established", 1280, 1024, 85, nullptr, nullptr, edid1(0, 0x01), 75},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh driver and VMM state, so registry keys and EDID values of an
        // earlier case cannot leak into this one.
        DisplayMiniResetState();
        vmm::reset();
        Boot();
        DISPLAYINFO& info = vmm::display_info();
        info.diXRes = c.width;
        info.diYRes = c.height;
        // 16 bits per pixel is what puts the key under MODES\16.
        info.diBpp = 16;
        // diRefreshRateMax serves as the VDD's current rate, which caps the EDID choice and is the
        // fallback.
        info.diRefreshRateMax = c.vdd_rate;
        info.diDevNodeHandle = kDisplay;
        info.diMonitorDevNodeHandle = kMonitor;
        vmm::devnode_create(kDisplay);
        vmm::devnode_create(kMonitor);
        // This name must match Refresh.ModeKeyName byte for byte, so a change to its format fails
        // every case.
        const std::string mode_key = "MODES\\16\\" + std::to_string(c.width) + "," + std::to_string(c.height);
        if (c.mode_setting) vmm::devnode_set_key_string(kDisplay, CM_REGISTRY_SOFTWARE, mode_key, "RefreshRate", c.mode_setting);
        if (c.default_setting) vmm::devnode_set_key_string(kDisplay, CM_REGISTRY_SOFTWARE, "DEFAULT", "RefreshRate", c.default_setting);
        // Nothing is written for an empty vector, so the no-EDID case is a missing value rather
        // than an empty one.
        if (!c.edid.empty()) vmm::devnode_set_value(kMonitor, "EDID", REG_BINARY, c.edid);
        const VMHANDLE sys = Get_Sys_VM_Handle();
        // The high word 0xABCD must survive: the handler writes only the low word, CX, with the
        // chosen rate.
        vmm::client_regs(sys).Client_ECX = 0xABCD0000;
        Slot(PRE_CRTC_MODE_CHANGE, sys);
        EXPECT_EQ(vmm::client_regs(sys).Client_ECX, 0xABCD0000u | c.reported);
        EXPECT_STREQ(Refresh.ModeKeyName, mode_key.c_str());
    }
}

// The steps share one boot and one DISPLAYINFO, so each sets only the fields it changes and relies
// on those the step before left.
TEST_F(ModeTest, RefreshRateSpecialModes) {
    Boot();
    const VMHANDLE sys = Get_Sys_VM_Handle();
    DISPLAYINFO& info = vmm::display_info();
    info.diDevNodeHandle = kDisplay;
    vmm::devnode_create(kDisplay);
    // 640 x 400 text mode (720 wide): the setting's text decides; "-1" is 75 Hz, at width 640.
    info.diXRes = 720;
    info.diYRes = 400;
    info.diRefreshRateMax = 70;
    const struct {
        const char* text;
        std::uint8_t code;  // CR52 bits 4-6 for 640 wide
    } texts[] = {{"-1", 3}, {"0", 1}, {"00", 1}, {"60", 1}, {"72", 2}, {"75", 3}, {"85", 4}, {"90", 1}};
    for (const auto& t : texts) {
        vmm::devnode_set_key_string(kDisplay, CM_REGISTRY_SOFTWARE, "MODES\\16\\640,400", "RefreshRate", t.text);
        // DEFAULT is set to "-1" each time so the later unterminated mode setting has a fallback
        // to read.
        vmm::devnode_set_key_string(kDisplay, CM_REGISTRY_SOFTWARE, "DEFAULT", "RefreshRate", "-1");
        Slot(PRE_CRTC_MODE_CHANGE, sys);
        EXPECT_EQ(crtc(0x52) >> 4 & 7, t.code) << t.text;
    }
    // A setting that is not a terminated string counts as missing.
    vmm::devnode_set_key_value(kDisplay, CM_REGISTRY_SOFTWARE, "MODES\\16\\640,400", "RefreshRate", REG_SZ, {'8', '5'});
    Slot(PRE_CRTC_MODE_CHANGE, sys);
    EXPECT_EQ(crtc(0x52) >> 4 & 7, 3);  // DEFAULT's "-1"
    // Below 480 lines: 640 wide at 60 Hz.
    info.diXRes = 1024;
    info.diYRes = 479;
    // CR52 is cleared so the code read back is the one this call writes.
    set_crtc(0x52, 0);
    Slot(PRE_CRTC_MODE_CHANGE, sys);
    EXPECT_EQ(crtc(0x52) >> 4 & 7, 1);
    // DISPLAYINFO flags bit 0: the previous rate is programmed again.
    info.diYRes = 768;
    info.diRefreshRateMax = 85;
    vmm::devnode_set_key_string(kDisplay, CM_REGISTRY_SOFTWARE, "MODES\\16\\1024,768", "RefreshRate", "75");
    Slot(PRE_CRTC_MODE_CHANGE, sys);
    // The mode key's 75 is an explicit rate, so the VDD's 85 stands and CR41 gets code 4.
    EXPECT_EQ(crtc(0x41) >> 2 & 7, 4);  // 85 Hz
    info.diInfoFlags = 1;
    info.diRefreshRateMax = 60;
    set_crtc(0x41, 0);
    // ECX is zeroed so the 85 read back can only have come from the handler.
    vmm::client_regs(sys).Client_ECX = 0;
    Slot(PRE_CRTC_MODE_CHANGE, sys);
    EXPECT_EQ(crtc(0x41) >> 2 & 7, 4);
    EXPECT_EQ(vmm::client_regs(sys).Client_ECX, 85u);
    // Width 0: nothing programmed, the kept rate still reported.
    info.diInfoFlags = 0;
    info.diXRes = 0;
    // CR41 is cleared just before, so reading 0 afterwards means the call wrote no code at all.
    set_crtc(0x41, 0);
    Slot(PRE_CRTC_MODE_CHANGE, sys);
    EXPECT_EQ(crtc(0x41), 0);
}

// One expected field: the chip, the width and rate given to ProgramRefreshScratch, and the value
// of the bits-wide field at shift in CRTC register reg.
struct ScratchCase {
    ChipIdentity chip;
    std::uint32_t width, rate;
    std::uint8_t reg, shift, bits, value;
};

TEST_F(ModeTest, RefreshScratchEncoding) {
    const ChipIdentity c80{0x81, 0, 0, 0}, cA0{0xA0, 0, 0, 0}, c889{0xE1, 0x88, 0x90, 0}, c8811{0xE1, 0x88, 0x11, 0x40};
    // Class 4 codes at 1024 rise at thresholds: below 60 is 0, 60-69 is 1, 70-74 is 2, 75-84 is 3,
    // 85-99 is 4, 100 is 6. At 800 the code spans two registers: 85 Hz is code 4 = 100b, so CR52
    // bit 7 gets 0 and CR41 bits 0-1 get 10b = 2; 69 Hz is code 1, giving 1 and 0.
    const ScratchCase cases[] = {
        // Class 4 (and class bit 0): CR41 bits 2-4 for 1024 and 1152.
        {kClass4Chip, 1024, 100, 0x41, 2, 3, 6}, {kClass4Chip, 1024, 99, 0x41, 2, 3, 4},
        {kClass4Chip, 1152, 85, 0x41, 2, 3, 4},  {kClass4Chip, 1024, 84, 0x41, 2, 3, 3},
        {kClass4Chip, 1024, 75, 0x41, 2, 3, 3},  {kClass4Chip, 1024, 74, 0x41, 2, 3, 2},
        {kClass4Chip, 1024, 70, 0x41, 2, 3, 2},  {kClass4Chip, 1024, 69, 0x41, 2, 3, 1},
        {kClass4Chip, 1024, 60, 0x41, 2, 3, 1},  {kClass4Chip, 1024, 59, 0x41, 2, 3, 0},
        {kClass4Chip, 1280, 75, 0x41, 5, 3, 3},  {kClass4Chip, 1280, 85, 0x41, 5, 3, 4},
        {kClass4Chip, 640, 100, 0x52, 4, 3, 5},  {kClass4Chip, 640, 99, 0x52, 4, 3, 4},
        {kClass4Chip, 1600, 70, 0x52, 0, 3, 2},
        // 800 wide: code bit 0 in CR52 bit 7, bits 1-2 in CR41 bits 0-1.
        {kClass4Chip, 800, 85, 0x52, 7, 1, 0},   {kClass4Chip, 800, 85, 0x41, 0, 2, 2},
        {kClass4Chip, 800, 70, 0x52, 7, 1, 0},   {kClass4Chip, 800, 70, 0x41, 0, 2, 1},
        {kClass4Chip, 800, 69, 0x52, 7, 1, 1},   {kClass4Chip, 800, 69, 0x41, 0, 2, 0},
        // The third group: CR5B as the second register on 0x889000, CR41 on class bit 1 chips.
        {c889, 1024, 85, 0x5B, 2, 3, 5},         {c889, 1024, 84, 0x5B, 2, 3, 4},
        {c889, 1280, 72, 0x5B, 5, 3, 5},         {c889, 1280, 71, 0x5B, 5, 3, 4},
        {c889, 640, 75, 0x52, 4, 3, 2},          {c889, 640, 74, 0x52, 4, 3, 1},
        {c889, 1600, 75, 0x52, 0, 3, 3},         {c889, 1600, 59, 0x52, 0, 3, 0},
        {c889, 800, 72, 0x52, 7, 1, 0},          {c889, 800, 72, 0x5B, 0, 2, 1},
        {c8811, 1024, 100, 0x41, 2, 3, 6},
        // 0x90, 0xA0, 0xB0: two-bit fields of CR52; 1152 shares bits 4-5 with 1024.
        {cA0, 640, 72, 0x52, 0, 2, 3},           {cA0, 640, 71, 0x52, 0, 2, 2},
        {cA0, 800, 60, 0x52, 2, 2, 2},           {cA0, 800, 59, 0x52, 2, 2, 1},
        {cA0, 1024, 56, 0x52, 4, 2, 1},          {cA0, 1152, 55, 0x52, 4, 2, 0},
        {cA0, 1152, 56, 0x52, 4, 2, 1},          {cA0, 1152, 72, 0x52, 4, 2, 3},
        {cA0, 1280, 72, 0x52, 6, 2, 3},          {cA0, 1280, 71, 0x52, 6, 2, 2},
        // 0x80: CR41 bits 0-2.
        {c80, 640, 72, 0x41, 0, 3, 1},           {c80, 640, 71, 0x41, 0, 3, 0},
        {c80, 800, 60, 0x41, 0, 3, 2},           {c80, 800, 59, 0x41, 0, 3, 4},
        {c80, 1024, 70, 0x41, 0, 3, 7},          {c80, 1024, 69, 0x41, 0, 3, 6},
        {c80, 1024, 59, 0x41, 0, 3, 5},          {c80, 1600, 85, 0x41, 0, 3, 7},
    };
    // Each case reboots on its own chip, since which register and field a width uses depends on
    // the chip identity.
    for (const ScratchCase& c : cases) {
        DisplayMiniResetState();
        vmm::reset();
        Boot(c.chip);
        // For bits 3 and shift 2 the mask is 7 << 2 = 0x1C; the register is preset to ~0x1C = 0xE3
        // so the field starts at 0 and every other bit at 1.
        const std::uint8_t mask = static_cast<std::uint8_t>(((1u << c.bits) - 1) << c.shift);
        set_crtc(c.reg, static_cast<std::uint8_t>(~mask));  // the other bits must stay
        ProgramRefreshScratch(c.width, c.rate);
        // Class 4 at 1024 and 100 Hz thus expects 0xE3 | 6 << 2 = 0xFB: the field written and no
        // other bit cleared.
        EXPECT_EQ(crtc(c.reg), static_cast<std::uint8_t>(~mask | c.value << c.shift))
            << std::hex << Device.ChipId << std::dec << " " << c.width << " at " << c.rate;
    }
}

// FormatDecimal writes the digits and a terminator only when both fit in the given size and
// returns the digit count; otherwise it returns 0 and leaves the buffer as it was.
TEST_F(ModeTest, BoundedModeKeyName) {
    char key[8] = "ab";
    // 12345 needs five digits plus the terminator, exactly the six bytes after "ab".
    EXPECT_EQ(FormatDecimal(key + 2, 6, 12345), 5u);
    EXPECT_STREQ(key, "ab12345");
    EXPECT_EQ(FormatDecimal(key + 2, 6, 123456), 0u);  // six digits and the terminator do not fit
    EXPECT_STREQ(key, "ab12345");
    // With room for two bytes, 0 becomes "0" at the buffer's start, overwriting "ab".
    EXPECT_EQ(FormatDecimal(key, 2, 0), 1u);
    EXPECT_STREQ(key, "0");
}

}  // namespace
