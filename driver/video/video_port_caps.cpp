// The video port's capabilities, the line-drop mask tables and the registry switches, set up at
// DriverInit.
#include <cstring>

#include "driver/core/registry_values.h"
#include "driver/video/video_callbacks.h"
#include "driver/video/video_port.h"

namespace {

// Positional values in DDVIDEOPORTCAPS member order. The preshrink flag in dwFX and the auto-flip
// counts are adjusted per chip in InitVideoPortCaps.
constexpr DDVIDEOPORTCAPS kCapsTemplate = {
    0x48, 0xFF, 0x400, 0x400, 0x200, 0, 0xA4F, 0xF005E, 2, 8, 1, 1, 1, 16, 32, 0, 0, 0, 0,
};

// One run of 32 (index k keeps 31 - k of the 32 line positions) and a second run of 16.
constexpr std::uint32_t kLineDropMasks[kLineDropMaskCount] = {
    0x7FFFFFFF, 0x7FFF7FFF, 0x7F7F7FFF, 0x7F7F7F7F, 0x777F7F7F, 0x777F777F, 0x7777777F, 0x77777777,
    0x57777777, 0x57775777, 0x57575777, 0x57575757, 0x55575757, 0x55575557, 0x55555557, 0x55555555,
    0x15555555, 0x15551555, 0x15151555, 0x15151515, 0x11151515, 0x11151115, 0x11111115, 0x11111111,
    0x01111111, 0x01110111, 0x01010111, 0x01010101, 0x00010101, 0x00010001, 0x00000001, 0x00000000,
    0x3FFFFFFF, 0x3FFF3FFF, 0x3F3F3FFF, 0x3F3F3F3F, 0x333F3F3F, 0x333F333F, 0x3333333F, 0x33333333,
    0x03333333, 0x03330333, 0x03030333, 0x03030303, 0x00030303, 0x00030003, 0x00000003, 0x00000000,
};

// Handed only to the display driver.
constexpr std::uint32_t kDisplayDriverMasks[40] = {
    0x7FFF7FFF, 0x7F7F7F7F, 0x777F777F, 0x77777777, 0x57775777, 0x57575757, 0x55575557, 0x55555555,
    0x15551555, 0x15151515, 0x11151115, 0x11111111, 0x01110111, 0x01010101, 0x00010001, 0x00000000,
    0x7FFEFFFF, 0x7F7F7F7F, 0x7777F77F, 0x77777777, 0x57757777, 0x57575757, 0x55557557, 0x55555555,
    0x15515555, 0x15151515, 0x11115115, 0x11111111, 0x01101111, 0x01010101, 0x00008001, 0x00000000,
    0x7F7F7F7F, 0x77777777, 0x57575757, 0x55555555, 0x15151515, 0x11111111, 0x01010101, 0x00000000,
};

constexpr char kSettingsKey[] = "Display\\Settings";
// At most 16 bytes of a value are read; the buffer is one byte larger so the terminator fits after
// a full read.
constexpr DWORD kSwitchBytes = 16;

// A registry switch compared case-sensitively with `text`.
bool switch_is(const char* name, const char* text) {
    char value[kSwitchBytes + 1] = {};
    DWORD got = 0;
    // A missing or unreadable value counts as not matching, so the default is kept.
    if (!QueryRegValue(HKEY_CURRENT_CONFIG, kSettingsKey, name, value, kSwitchBytes, &got)) return false;
    value[got] = '\0';
    return std::strcmp(value, text) == 0;
}

// The tables' addresses are stored in the driver data as 32-bit words, so the pointer is truncated
// to its low 32 bits.
std::uint32_t address_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

std::uint32_t LineDropMask(std::int32_t index) {
    // A negative index gives a mask with every bit set. An index of 48 or more is clamped to entry
    // 47.
    if (index < 0) return 0xFFFFFFFF;
    return kLineDropMasks[index < kLineDropMaskCount ? index : kLineDropMaskCount - 1];
}

void InitVideoPortCaps(SharedDriverData* sd) {
    DDVIDEOPORTCAPS caps = kCapsTemplate;
    // Table A is the 40-entry set meant for the display driver; table B is the 48-entry set that
    // LineDropMask reads.
    sdd::LineDropTableA.put(sd, address_of(kDisplayDriverMasks));
    sdd::LineDropTableB.put(sd, address_of(kLineDropMasks));
    sdd::VideoPortWord3F2.put(sd, 16);
    sdd::VideoPortWord3F4.put(sd, 32);
    sdd::VideoPortByte3E2.put(sd, 16);
    sdd::VideoPortFf30.put(sd, 0xFFFFFFFF);
    // Exactly one port is offered, and none exists yet.
    sdd::MaxVideoPorts.put(sd, 1);
    sdd::CurrentVideoPorts.put(sd, 0);
    sdd::CoreCaps2.set_bits(sd, DDCAPS2_VIDEOPORT | DDCAPS2_AUTOFLIPOVERLAY | DDCAPS2_CANBOBNONINTERLEAVED);

    std::uint8_t kind;
    DWORD autoflip;
    // The chip id picks the port kind, the preshrink flag and the auto-flip count. Any unlisted
    // chip is treated as kind 5. UpdateVideoPort uses dwNumAutoFlipSurfaces as the upper limit of
    // an auto-flip request.
    switch (sdd::ChipId.get(sd)) {
        case 0x291: kind = 7, caps.dwFX |= DDVPFX_PRESHRINKY, autoflip = 3; break;
        case 0x489: kind = 4, caps.dwFX |= DDVPFX_PRESHRINKYS, autoflip = 2; break;
        case 0x228A: kind = 6, caps.dwFX |= DDVPFX_PRESHRINKYS, autoflip = 4; break;
        default: kind = 5, caps.dwFX |= DDVPFX_PRESHRINKY, autoflip = 3; break;
    }
    sdd::VideoPortKind.put(sd, kind);
    caps.dwNumAutoFlipSurfaces = autoflip;
    caps.dwNumPreferredAutoflip = autoflip;
    caps.dwNumVBIAutoFlipSurfaces = 0;

    // Registry values are compared exactly and case-sensitively, so only "OFF" or "ON" change
    // anything. INTERLEAVE=OFF removes interleave from the caps.
    if (switch_is("INTERLEAVE", "OFF")) caps.dwFX &= ~DDVPFX_INTERLEAVE;
    std::uint32_t switches = 0;
    // InvertWeave flips the polarity that program_video writes into control bit 29. LpbveuOff
    // keeps program_scale from setting the skipping bit.
    if (switch_is("InvertWeavePolarity", "ON")) switches |= vpswitch::InvertWeave;
    if (switch_is("InvertBobPolarity", "ON")) switches |= vpswitch::InvertBob;
    if (switch_is("LPBVEU", "OFF")) switches |= vpswitch::LpbveuOff;
    sdd::VideoPortSwitches.put(sd, switches);
    // The caps are stored last, after the per-chip and registry adjustments.
    sdd::VideoPortCaps.put(sd, caps);
}
