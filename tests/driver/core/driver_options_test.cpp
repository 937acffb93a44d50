#include <functional>
#include <string>
#include <vector>

#include "driver/core/driver_options.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

constexpr std::uint32_t kDefault = 0x01815421;  // no registry values at all
const char* const kSettings = "Display\\Settings";
const char* const kVsync = "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank";

void text(const char* name, const std::string& value) {
    win32::registry_set_string(HKEY_CURRENT_CONFIG, kSettings, name, value);
}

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
             EXPECT_TRUE(sdd::DriverOptions.get(s) & opt::VO);
             EXPECT_FALSE(sdd::DriverOptions.get(s) & opt::AA);
         }},
        {"AA alone", [] { text("AA", "On"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault | opt::AA); }},
        {"vertical blank off and ATB on",
         [] {
             win32::registry_set_string(HKEY_LOCAL_MACHINE, kVsync, "Current Setting", "0");
             text("ATB", "ON");
         },
         [](SharedDriverData* s) {
             EXPECT_EQ(sdd::DriverOptions.get(s) & (opt::ATB | opt::Vsync), opt::ATB);
         }},
        {"vertical blank missing and ATB on", [] { text("ATB", "ON"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault); }},
        {"numbers: caps, floors and truncation",
         [] { text("QF", "500"), text("PS", "1"), text("TM", "96.9"), text("TC", "  -7e1x"), text("DB", "0.5"); },
         [](SharedDriverData* s) {
             EXPECT_EQ(Pacing.queue_depth_qf, 200u);
             EXPECT_EQ(sdd::Ps.get(s), 2u);
             EXPECT_EQ(sdd::Tm.get(s), 96u);
             EXPECT_EQ(sdd::Tc.get(s), static_cast<std::uint32_t>(-70));
             EXPECT_EQ(sdd::Db.get(s), 0.5f);
         }},
        {"QF below 2 and AVCT beyond the ring", [] { text("QF", "0"), text("AVCT", "99"); },
         [](SharedDriverData* s) {
             EXPECT_EQ(Pacing.queue_depth_qf, 2u);
             EXPECT_EQ(sdd::Avct.get(s), 31u);
         }},
        {"huge and empty numbers", [] { text("FRCT", "1e30"), text("TM", "abc"), text("PS", "x"); },
         [](SharedDriverData* s) {
             EXPECT_EQ(sdd::Frct.get(s), 0x7FFFFFFFu);
             EXPECT_EQ(sdd::Tm.get(s), 0u);
             EXPECT_EQ(sdd::Ps.get(s), 2u);
         }},
        {"zero with a huge exponent is zero", [] { text("DB", "0e9999999"), text("RR", "0.0e99999"); },
         [](SharedDriverData* s) {
             EXPECT_EQ(sdd::Db.get(s), 0.0f);
             EXPECT_EQ(sdd::Rr.get(s), 0.0f);
         }},
        {"ONON is not ON; ten characters count as missing", [] { text("VO", "ONON"), text("WF", "OFFOFFOFF0"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault); }},
        {"nine characters still read", [] { text("RR", "123456789"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::Rr.get(s), 123456789.0f); }},
        {"a value stored without its terminating zero",
         [] { win32::registry_set(HKEY_CURRENT_CONFIG, kSettings, "NF", REG_SZ, {'O', 'N'}); },
         [](SharedDriverData* s) { EXPECT_TRUE(sdd::DriverOptions.get(s) & opt::NF); }},
        {"FD off still leaves bit 16; switches that are on turn off", [] { text("FD", "OFF"), text("WE", "off"), text("GBCLIP", "OFF"); },
         [](SharedDriverData* s) { EXPECT_EQ(sdd::DriverOptions.get(s), kDefault & ~(opt::WE | opt::GBCLIP)); }},
        {"IDCTOS has no effect of its own", [] { text("IDCTOS", "ON"); },
         [](SharedDriverData* s) { EXPECT_FALSE(sdd::DriverOptions.get(s) & opt::ZB); }},
        {"OS set, OSX 4X (DriverInit puts the factor back to 2), TSL", [] { text("OS", "ON"), text("OSX", "4X"), text("TSL", "ON"); },
         [](SharedDriverData* s) {
             EXPECT_EQ(sdd::DriverOptions.get(s), kDefault | opt::OS | opt::TSL);
             EXPECT_EQ(sdd::OversampleFactor.get(s), 2u);
         }},
        {"YUVColorAdjust and TFM",
         [] {
             win32::registry_set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zq\\ZqCOLOR", "YUVColorAdjust", REG_BINARY,
                                 {1, 2, 3, 4, 5, 6});
             win32::registry_set_dword(HKEY_CURRENT_CONFIG, kSettings, "TFM", 0x55AA);
         },
         [](SharedDriverData* s) {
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
             EXPECT_EQ(sdd::YuvColorAdjust.get(s), 0u);
             EXPECT_EQ(sdd::Tfm.get(s), 0u);
         }},
        {"every off switch turned on",
         [] {
             for (const char* n : {"ND", "NC", "FF", "MCZqUSEMMIO", "MCZqINYUV", "MCZqUSETIMER", "VB", "EF", "ES", "AP",
                                   "AT", "AC", "ZB", "NK", "TP", "ATP", "NF"})
                 text(n, "ON");
         },
         [](SharedDriverData* s) {
             EXPECT_EQ(sdd::DriverOptions.get(s),
                       kDefault | opt::ND | opt::NC | opt::FF | opt::MCZqUSEMMIO | opt::MCZqINYUV | opt::MCZqUSETIMER |
                           opt::VB | opt::EF | opt::ES | opt::AP | opt::AT | opt::AC | opt::ZB | opt::NK | opt::TP |
                           opt::ATP | opt::NF);
         }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        win32::registry_reset();
        c.seed();
        ASSERT_NE(Start(), 0u);
        c.check(sd);
        EXPECT_EQ(win32::registry_open_handles(), 0u);
    }
}
