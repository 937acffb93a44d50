// ReadDriverOptions: the registry switches and numbers into DriverOptions and the numeric fields.
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/core/registry_values.h"

namespace {

// Read under HKEY_CURRENT_CONFIG; every switch and number below, and TFM, comes from here, while
// the Vsync and colour-adjust values are read under HKEY_LOCAL_MACHINE.
constexpr const char* kSettings = "Display\\Settings";
// Read under HKEY_LOCAL_MACHINE as the text value "Current Setting"; only a first character of '0'
// turns Vsync off.
constexpr const char* kVsyncKey = "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank";
// Read under HKEY_LOCAL_MACHINE for the binary YUVColorAdjust value, whose first four bytes become
// YuvColorAdjust.
constexpr const char* kColorKey = "SOFTWARE\\Zq\\ZqCOLOR";

// Number of entries of the pacing time-stamp ring; AVCT looks back at most one ring less one.
constexpr std::uint32_t kMaxAvct = 31;

// One on/off option: its registry value name, the DriverOptions bit it drives, and its default,
// which decides whether "ON" or "OFF" is the word that flips it.
struct Switch {
    const char* name;
    std::uint32_t bit;
    bool on_by_default;
};

// Every switch and number goes through the 10-byte text read, so a value longer than 9 characters
// counts as absent and the default applies.
bool text_value(const char* name, RegText* t) { return QueryRegText(HKEY_CURRENT_CONFIG, kSettings, name, t); }

// A switch that is off by default turns on with "ON"; one that is on turns off with "OFF".
void read_switch(std::uint32_t& options, const Switch& s) {
    RegText t;
    // The default is written first, so a bit set by an earlier read of the same bit is replaced; a
    // missing value or any text other than the opposite word keeps the default.
    if (s.on_by_default) {
        options |= s.bit;
        if (text_value(s.name, &t) && TextEqualsNoCase(t.text, "OFF")) options &= ~s.bit;
    } else {
        options &= ~s.bit;
        if (text_value(s.name, &t) && TextEqualsNoCase(t.text, "ON")) options |= s.bit;
    }
}

// A number: the default unless the value reads.
double read_number(const char* name, double default_value) {
    RegText t;
    // A present value holding no digits parses as 0, not as the default: TM set to "abc" stores 0.
    return text_value(name, &t) ? ParseDecimal(t.text) : default_value;
}
std::uint32_t read_integer(const char* name, std::int32_t default_value) {
    // Fractions truncate toward zero and out-of-range numbers saturate before the cast, so "-1"
    // stores 0xFFFFFFFF and "1e12" stores 0x7FFFFFFF.
    return static_cast<std::uint32_t>(SaturateToInt32(read_number(name, default_value)));
}

// Compares as signed, so a stored 0xFFFFFFFF (from "-1") counts as -1 and is raised to lo rather
// than cut to hi: AVCT "-1" gives 0, AVCT "40" gives 31.
std::uint32_t clamp(std::uint32_t v, std::int32_t lo, std::int32_t hi) {
    const std::int32_t s = static_cast<std::int32_t>(v);
    return static_cast<std::uint32_t>(s < lo ? lo : s > hi ? hi : s);
}

}  // namespace

void ReadDriverOptions(SharedDriverData* sd) {
    // Options are gathered in this local word and written to the record only once, at the end.
    std::uint32_t o = 0;
    ClearSurfaceCreateWords();

    RegText t;
    o |= opt::Vsync;
    // Vsync defaults to on; "0", "00" or "0x" all turn it off because only the first character is
    // tested.
    if (QueryRegText(HKEY_LOCAL_MACHINE, kVsyncKey, "Current Setting", &t) && t.text[0] == '0') o &= ~opt::Vsync;

    read_switch(o, {"VO", opt::VO, false});
    // AA is read only while VO is off; with VO on, AA keeps the 0 it has from the initial word.
    if (!(o & opt::VO)) read_switch(o, {"AA", opt::AA, false});
    const Switch middle[] = {
        {"NK", opt::NK, false},          {"ND", opt::ND, false},           {"NC", opt::NC, false},
        {"AM", opt::AM, true},           {"FF", opt::FF, false},           {"IDCTOS", opt::ZB, false},
        {"MCZqUSEMMIO", opt::MCZqUSEMMIO, false}, {"MCZqINYUV", opt::MCZqINYUV, false},
        {"MCZqUSETIMER", opt::MCZqUSETIMER, false}, {"VB", opt::VB, false}, {"EF", opt::EF, false},
        {"ES", opt::ES, false},
    };
    for (const Switch& s : middle) read_switch(o, s);
    read_switch(o, {"FD", opt::FD, true});
    o |= opt::FD;  // FD stays on whatever it holds
    const Switch after_fd[] = {{"AP", opt::AP, false}, {"AT", opt::AT, false}, {"ATB", opt::ATB, false}};
    for (const Switch& s : after_fd) read_switch(o, s);
    // With Vsync on, ATB is dropped whatever the registry says.
    if (o & opt::Vsync) o &= ~opt::ATB;
    read_switch(o, {"AC", opt::AC, false});
    read_switch(o, {"ZB", opt::ZB, false});
    // Bit9 has no registry value of its own; it is cleared here.
    o &= ~opt::Bit9;
    const Switch tail[] = {
        {"WE", opt::WE, true},   {"WF", opt::WF, true},   {"ICD", opt::ICD, true},     {"TP", opt::TP, false},
        {"ATP", opt::ATP, false}, {"VC", opt::VC, true},   {"GBCLIP", opt::GBCLIP, true}, {"NF", opt::NF, false},
    };
    for (const Switch& s : tail) read_switch(o, s);

    // Defaults when absent: TM and TC 64, RR 1.0, FRCT 900, AVCT 5; RR and DB keep their fractions
    // as floats, the others truncate.
    sdd::Tm.put(sd, read_integer("TM", 64));
    sdd::Tc.put(sd, read_integer("TC", 64));
    sdd::Rr.put(sd, static_cast<float>(read_number("RR", 1.0)));
    sdd::Frct.put(sd, read_integer("FRCT", 900));
    // AVCT is held to 0..31 so the look-back stays inside the time-stamp ring.
    sdd::Avct.put(sd, clamp(read_integer("AVCT", 5), 0, kMaxAvct));
    // QF is the depth of the flip queue, whose tags live in the 200 words of FlipTagQueue.
    Pacing.queue_depth_qf = clamp(read_integer("QF", 200), 2, kFlipTagQueueSize);
    // The record's flip-queue depth is fixed at 4, whatever QF holds.
    sdd::FlipQueueDepth.put(sd, 4);
    // The upper bound is the largest signed value, so only values below 2 change: PS "1" or "-5"
    // gives 2.
    sdd::Ps.put(sd, clamp(read_integer("PS", 2), 2, 0x7FFFFFFF));
    sdd::McTimeout3D.put(sd, read_integer("MCZqTimeout3D", 0));
    sdd::McTimeoutMau.put(sd, read_integer("MCZqTimeoutMAU", 0));
    sdd::Db.put(sd, static_cast<float>(read_number("DB", 0.0)));

    read_switch(o, {"OS", opt::OS, false});
    if (o & opt::OS) o &= ~opt::Bit9;
    // Exactly "4X", in any case, gives an oversample factor of 4; any other text or a missing
    // value gives 2.
    sdd::OversampleFactor.put(sd, text_value("OSX", &t) && TextEqualsNoCase(t.text, "4X") ? 4 : 2);
    read_switch(o, {"TSL", opt::TSL, false});

    std::uint8_t color[16] = {};
    DWORD got = 0;
    std::uint32_t adjust = 0;
    // The value may hold up to 16 bytes and only its first four are used; a value shorter than 4
    // bytes, longer than 16 or missing leaves 0.
    if (QueryRegValue(HKEY_LOCAL_MACHINE, kColorKey, "YUVColorAdjust", color, sizeof color, &got) && got >= 4)
        adjust = rec::get<std::uint32_t>(color, 0);
    sdd::YuvColorAdjust.put(sd, adjust);

    std::uint32_t tfm = 0;
    // TFM is read as a raw 4-byte value, not as text; a failed read, a shorter value or a longer
    // one stores 0.
    if (!QueryRegValue(HKEY_CURRENT_CONFIG, kSettings, "TFM", &tfm, 4, &got) || got < 4) tfm = 0;
    sdd::Tfm.put(sd, tfm);

    sdd::DriverOptions.put(sd, o);
}
