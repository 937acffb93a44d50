/*
 * Checks how the option reader maps registry values into DriverOptions bits and numeric fields.
 * Each case clears the registry, seeds strings, DWORDs or binary values, runs Start, and inspects
 * the record or Pacing. Some checks then call ReadDriverOptions again to see the reader's own
 * result, without the later steps of DriverInit that turn the vertical blank back on, put the
 * oversampling factor back to 2 and mask Tfm. Every case must also leave no registry handle open.
 */
#include <functional>
#include <string>
#include <vector>

#include "driver/core/driver_options.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

// The bits set here are Vsync, AM, WE, ICD, WF, FD, VC and GBCLIP: 0x1 + 0x20 + 0x400 + 0x1000 +
// 0x4000 + 0x10000 + 0x800000 + 0x1000000 = 0x01815421.
constexpr std::uint32_t kDefault = 0x01815421;  // no registry values at all

// DriverOptions bits, one per switch.
namespace bits {
// Not every constant is used, hence [[maybe_unused]]. Bits 0x200 and 0x800 have no switch.
[[maybe_unused]] constexpr std::uint32_t Vsync = 0x1, AA = 0x2, VO = 0x4, ND = 0x8, NC = 0x10, AM = 0x20, AT = 0x40, AC = 0x80,
                        OS = 0x100, WE = 0x400, ICD = 0x1000, NK = 0x2000, WF = 0x4000, AP = 0x8000, FD = 0x10000,
                        TP = 0x20000, FF = 0x40000, NF = 0x80000, EF = 0x100000, ES = 0x200000, VB = 0x400000,
                        VC = 0x800000, GBCLIP = 0x1000000, ZB = 0x2000000, ATP = 0x4000000, MCZqUSEMMIO = 0x8000000,
                        TSL = 0x10000000, MCZqINYUV = 0x20000000, MCZqUSETIMER = 0x40000000, ATB = 0x80000000;
}  // namespace bits
const char* const kSettings = "Display\\Settings";
// The vertical-blank switch lives under HKEY_LOCAL_MACHINE rather than the display settings; its
// "Current Setting" value "0" turns it off.
const char* const kVsync = "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank";

// Writes a string value under HKEY_CURRENT_CONFIG's display settings, where most switches and
// numbers are read.
void text(const char* name, const std::string& value) {
    win32::registry_set_string(HKEY_CURRENT_CONFIG, kSettings, name, value);
}

// seed runs after the registry is cleared; check receives the record once Start has run.
struct OptionCase {
    const char* what;
    std::function<void()> seed;
    std::function<void(SharedDriverData*)> check;
};

}  // namespace

TEST_F(DriverFixture, RegistryOptionsFollowTheirRulesAndQuirks) {
    const OptionCase cases[] = {
        {"VO in lower case, AA on: AA is not read",
         [] { text("VO", "on"), text("AA", "ON"); },
         [](SharedDriverData* s) {
             // The reader accepts "on" in lower case.
             EXPECT_TRUE(sdd::DriverOptions.get(s) & bits::VO);
             // Once VO is on, AA's value is ignored, although "AA alone" sets bit 0x2.
             EXPECT_FALSE(sdd::DriverOptions.get(s) & bits::AA);
         }},
        {"AA alone", [] { text("AA", "On"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault | bits::AA); }},
        {"vertical blank off and ATB on",
         [] {
             win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsync, "Current Setting", "0");
             text("ATB", "ON");
         },
         [](SharedDriverData* s) {
             // A first run's scheme turns the vertical blank on again, and ATB off with it.
             EXPECT_EQ(sdd::DriverOptions.get(s) & (bits::ATB | bits::Vsync), bits::Vsync);
             ReadDriverOptions(s);  // the reader's own result
             // The raw reader result shows ATB on and Vsync off, which DriverInit's first-run
             // scheme reverses.
             EXPECT_EQ(sdd::DriverOptions.get(s) & (bits::ATB | bits::Vsync), bits::ATB);
         }},
        {"vertical blank missing and ATB on", [] { text("ATB", "ON"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault); }},
        {"numbers: caps, floors and truncation",
         [] { text("QF", "500"), text("PS", "1"), text("TM", "96.9"), text("TC", "  -7e1x"), text("DB", "0.5"); },
         [](SharedDriverData* s) {
             // 500 is cut to the cap of 200.
             EXPECT_EQ(Pacing.queue_depth_qf, 200u);
             // 1 is raised to the floor of 2.
             EXPECT_EQ(sdd::Ps.get(s), 2u);
             // 96.9 is truncated toward zero, giving 96.
             EXPECT_EQ(sdd::Tm.get(s), 96u);
             // Leading spaces are skipped, 7e1 is read as 70 and the trailing x is ignored. The
             // resulting -70 is stored as its unsigned 32-bit pattern.
             EXPECT_EQ(sdd::Tc.get(s), static_cast<std::uint32_t>(-70));
             EXPECT_EQ(sdd::Db.get(s), 0.5f);
         }},
        {"QF below 2 and AVCT beyond the ring", [] { text("QF", "0"), text("AVCT", "99"); },
         [](SharedDriverData* s) {
             // 0 is raised to the QF floor of 2.
             EXPECT_EQ(Pacing.queue_depth_qf, 2u);
             // 99 is cut to 31, the largest index into the ring of 32 flip times.
             EXPECT_EQ(sdd::Avct.get(s), 31u);
         }},
        {"huge and empty numbers", [] { text("FRCT", "1e30"), text("TM", "abc"), text("PS", "x"); },
         [](SharedDriverData* s) {
             // 1e30 saturates at the largest signed 32-bit value.
             EXPECT_EQ(sdd::Frct.get(s), 0x7FFFFFFFu);
             // Text with no digits reads as 0.
             EXPECT_EQ(sdd::Tm.get(s), 0u);
             // PS's floor still applies to text that reads as 0.
             EXPECT_EQ(sdd::Ps.get(s), 2u);
         }},
        {"zero with a huge exponent is zero", [] { text("DB", "0e9999999"), text("RR", "0.0e99999"); },
         [](SharedDriverData* s) {
             // A zero mantissa stays zero whatever the exponent, so it neither overflows nor
             // saturates.
             EXPECT_EQ(sdd::Db.get(s), 0.0f);
             EXPECT_EQ(sdd::Rr.get(s), 0.0f);
         }},
        {"ONON is not ON; ten characters count as missing", [] { text("VO", "ONON"), text("WF", "OFFOFFOFF0"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault); }},
        {"nine characters still read", [] { text("RR", "123456789"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::Rr.get(s), 123456789.0f); }},
        {"a value stored without its terminating zero",
         [] { win32::registry_set(HKEY_CURRENT_CONFIG, kSettings, "NF", REG_SZ, {'O', 'N'}); },
         [](SharedDriverData* s) { EXPECT_TRUE(sdd::DriverOptions.get(s) & bits::NF); }},
        {"without terminating zeros, nine characters read and ten count as missing",
         [] {
             // The strings are stored without terminators. Nine characters are read; ten count as
             // missing.
             const std::string nine = "123456789", ten = "1234567890";
             win32::registry_set(HKEY_CURRENT_CONFIG, kSettings, "TM", REG_SZ, {nine.begin(), nine.end()});
             win32::registry_set(HKEY_CURRENT_CONFIG, kSettings, "FRCT", REG_SZ, {ten.begin(), ten.end()});
         },
         [](SharedDriverData* s) {
             EXPECT_EQ(sdd::Tm.get(s), 123456789u);
             // FRCT keeps its default of 900 because its ten-character value counts as missing.
             EXPECT_EQ(sdd::Frct.get(s), 900u);
         }},
        {"FD off still leaves bit 16; switches that are on turn off", [] { text("FD", "OFF"), text("WE", "off"), text("GBCLIP", "OFF"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault & ~(bits::WE | bits::GBCLIP)); }},
        {"IDCTOS has no effect of its own", [] { text("IDCTOS", "ON"); },
         [](SharedDriverData* s) { EXPECT_FALSE(sdd::DriverOptions.get(s) & bits::ZB); }},
        {"OS set, OSX 4X (DriverInit puts the factor back to 2), TSL", [] { text("OS", "ON"), text("OSX", "4X"), text("TSL", "ON"); },
         [](SharedDriverData* s) {
             // OSX does not reach OversampleFactor here, because DriverInit writes 2 after the
             // reader has run.
             EXPECT_EQ(sdd::DriverOptions.get(s), kDefault | bits::OS | bits::TSL);
             EXPECT_EQ(sdd::OversampleFactor.get(s), 2u);
         }},
        {"YUVColorAdjust and TFM",
         [] {
             win32::registry_set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zq\\ZqCOLOR", "YUVColorAdjust", REG_BINARY,
                                 {1, 2, 3, 4, 5, 6});
             win32::registry_set_dword(HKEY_CURRENT_CONFIG, kSettings, "TFM", 0x55AA);
         },
         [](SharedDriverData* s) {
             // The first four of the six bytes are read little-endian: 01 02 03 04 becomes
             // 0x04030201.
             EXPECT_EQ(sdd::YuvColorAdjust.get(s), 0x04030201u);
             EXPECT_EQ(sdd::Tfm.get(s), 0x55AAu);
         }},
        {"short or oversized binary values keep the default",
         [] {
             win32::registry_set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zq\\ZqCOLOR", "YUVColorAdjust", REG_BINARY,
                                 std::vector<std::uint8_t>(17, 1));
             win32::registry_set(HKEY_CURRENT_CONFIG, kSettings, "TFM", REG_BINARY, {7, 7});
         },
         [](SharedDriverData* s) {
             // A 17-byte value is refused, so the default of 0 stays.
             EXPECT_EQ(sdd::YuvColorAdjust.get(s), 0u);
             EXPECT_EQ(sdd::Tfm.get(s), 0x8u);  // the Direct3D rules hide the 32-bit RGB format
             ReadDriverOptions(s);
             // The reader alone leaves Tfm at 0 for a two-byte binary value; the 0x8 comes from
             // DriverInit.
             EXPECT_EQ(sdd::Tfm.get(s), 0u);
         }},
        {"every off switch turned on",
         [] {
             for (const char* n : {"ND", "NC", "FF", "MCZqUSEMMIO", "MCZqINYUV", "MCZqUSETIMER", "VB", "EF", "ES", "AP",
                                   "AT", "AC", "ZB", "NK", "TP", "ATP", "NF"})
                 text(n, "ON");
         },
         [](SharedDriverData* s) {
             // The switches that are off by default, all turned on, OR their bits onto kDefault.
             EXPECT_EQ(sdd::DriverOptions.get(s),
                       kDefault | bits::ND | bits::NC | bits::FF | bits::MCZqUSEMMIO | bits::MCZqINYUV | bits::MCZqUSETIMER |
                           bits::VB | bits::EF | bits::ES | bits::AP | bits::AT | bits::AC | bits::ZB | bits::NK | bits::TP |
                           bits::ATP | bits::NF);
         }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the registry here stops one case's values from leaking into the next, because
        // all cases share one test.
        win32::registry_reset();
        c.seed();
        // Start runs once per case against a fresh display driver start; the library is attached
        // only on the first.
        ASSERT_NE(Start(), 0u);
        c.check(sd);
        // Every key the reader opened during this case must have been closed.
        EXPECT_EQ(win32::registry_open_handles(), 0u);
    }
}

TEST_F(DriverFixture, NumericOptionLimitsHoldOnEachSideOfTheirBounds) {
    // QF: at most 200 (the flip tags live in 200 words) and at least 2; PS: at least 2; AVCT:
    // 0 to 31 (it looks back through a ring of 32 flip times). The texts are truncated toward
    // zero before the bounds apply.
    const struct {
        const char* name;
        const char* text;
        std::uint32_t stored;
    } cases[] = {
        {"QF", "199", 199},   {"QF", "200", 200}, {"QF", "201", 200},    {"QF", "200.9", 200},
        {"QF", "3", 3},       {"QF", "2", 2},     {"QF", "1", 2},        {"QF", "-1", 2},
        {"PS", "3", 3},       {"PS", "2", 2},     {"PS", "1.9", 2},      {"PS", "1", 2},
        {"PS", "-5", 2},      {"PS", "4096", 4096},
        {"AVCT", "30", 30},   {"AVCT", "31", 31}, {"AVCT", "31.9", 31}, {"AVCT", "32", 31},
        {"AVCT", "1", 1},     {"AVCT", "0", 0},   {"AVCT", "-1", 0},    {"AVCT", "-0.9", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.text);
        win32::registry_reset();
        text(c.name, c.text);
        ASSERT_NE(Start(), 0u);
        const std::string name = c.name;
        // The name picks where the value is kept: QF in the Pacing global, PS and AVCT in the
        // record.
        const std::uint32_t got = name == "QF" ? Pacing.queue_depth_qf : name == "PS" ? sdd::Ps.get(sd) : sdd::Avct.get(sd);
        EXPECT_EQ(got, c.stored);
    }
}

TEST_F(DriverFixture, EachSwitchMovesItsOwnBit) {
    // A switch that is off by default turns its bit on with "ON"; one that is on by default
    // turns it off with "OFF". Nothing else changes.
    const struct {
        const char* name;
        const char* text;
        std::uint32_t bit;
    } cases[] = {
        {"VO", "ON", 0x4},           {"AA", "ON", 0x2},           {"ND", "ON", 0x8},
        {"NC", "ON", 0x10},          {"AM", "OFF", 0x20},         {"AT", "ON", 0x40},
        {"AC", "ON", 0x80},          {"OS", "ON", 0x100},         {"WE", "OFF", 0x400},
        {"ICD", "OFF", 0x1000},      {"NK", "ON", 0x2000},        {"WF", "OFF", 0x4000},
        {"AP", "ON", 0x8000},        {"TP", "ON", 0x20000},       {"FF", "ON", 0x40000},
        {"NF", "ON", 0x80000},       {"EF", "ON", 0x100000},      {"ES", "ON", 0x200000},
        {"VB", "ON", 0x400000},      {"VC", "OFF", 0x800000},     {"GBCLIP", "OFF", 0x1000000},
        {"ZB", "ON", 0x2000000},     {"ATP", "ON", 0x4000000},    {"MCZqUSEMMIO", "ON", 0x8000000},
        {"TSL", "ON", 0x10000000},   {"MCZqINYUV", "ON", 0x20000000}, {"MCZqUSETIMER", "ON", 0x40000000},
        {"FD", "OFF", 0},            {"IDCTOS", "ON", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win32::registry_reset();
        text(c.name, c.text);
        ASSERT_NE(Start(), 0u);
        ReadDriverOptions(sd);  // the reader's own result, before the scheme's vertical blank
        // XOR with the bit covers both directions: switches that are off by default turn on and
        // those on by default turn off. FD and IDCTOS use 0, so the options must not change.
        EXPECT_EQ(sdd::DriverOptions.get(sd), kDefault ^ c.bit);
    }
    // The vertical-blank switch lives under its own key; ATB needs it off.
    win32::registry_reset();
    // With the vertical blank off and nothing else set, the reader gives 0x01815420.
    win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsync, "Current Setting", "0");
    ASSERT_NE(Start(), 0u);
    ReadDriverOptions(sd);
    EXPECT_EQ(sdd::DriverOptions.get(sd), kDefault ^ 0x1);
    // The registry is not cleared before this, so ATB is read with the vertical blank still off
    // and sets bit 0x80000000.
    text("ATB", "ON");
    ASSERT_NE(Start(), 0u);
    ReadDriverOptions(sd);
    EXPECT_EQ(sdd::DriverOptions.get(sd), kDefault ^ 0x1 ^ 0x80000000);
}
