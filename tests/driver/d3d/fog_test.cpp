// Fog tables: each entry against the fog factor worked out here in double precision.
#include <array>
#include <cmath>
#include <functional>

#include "driver/d3d/fog_tables.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

using Table = std::array<int, 32>;

int entry_of(double f) {
    const double v = std::trunc(0.5 + 255.0 * f);
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

// Entries below `li` 255, above `hi_i` 0, `f(i)` between.
Table ranged(int li, int hi_i, const std::function<double(int)>& f) {
    Table t{};
    for (int i = 0; i < 32; ++i) t[i] = i < li ? 255 : i > hi_i ? 0 : entry_of(f(i));
    return t;
}
Table each(const std::function<double(int)>& f) { return ranged(0, 31, f); }

class FogTest : public D3DFixture {
protected:
    D3DContext* c = nullptr;
    void SetUp() override {
        D3DFixture::SetUp();
        Begin3D();
        c = NewContext();
        Validate(c);
        Reg(c, reg3d::FogControl) = 0xFF123456;
    }
    void Range(std::uint32_t mode, float start, float end, float density = 1.0f) {
        c->fog_table_mode = mode;
        c->fog_table_start = start;
        c->fog_table_end = end;
        c->fog_table_density = density;
    }
    void WScaling(bool on) { SetBits(c, reg3d::DepthControl, 1u << 31, !on); }
    // Builds with `build`, hands the buffer over and returns the table the chip received, after
    // checking the packet's form.
    Table Sent(void (*build)(D3DContext*)) {
        chip::clear_commands();
        build(c);
        CmdBufKick(sd);
        const std::vector<chip::Command> cmds = BufferCommands();
        EXPECT_EQ(cmds.size(), 2u);
        if (cmds.size() != 2) return {};
        EXPECT_EQ(cmds[0].word, 0xC0010000u);
        EXPECT_EQ(cmds[1].word, 0x96090028u);
        EXPECT_EQ(cmds[1].args.size(), 9u);
        EXPECT_EQ(cmds[1].args[8], Reg(c, reg3d::FogControl));
        Table t{};
        for (int i = 0; i < 32; ++i) t[i] = (cmds[1].args[i / 4] >> (8 * (i % 4))) & 0xFF;
        return t;
    }
    std::uint32_t TableStart() { return Reg(c, reg3d::FogControl) >> 24 & 7; }
};

TEST_F(FogTest, TableFogExponential) {
    WScaling(true);
    Range(1, 0.5f, 0.9f);  // both below 1: divisor 1
    Table t = Sent(BuildTableFog);
    EXPECT_EQ(t, each([](int i) { return std::exp(-1.0 * i / 33.0 * 1.0); }));
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[31], 100);
    // The context keeps the table; register 0x30 loses its table start and bits 30-31.
    EXPECT_EQ(c->fog_table[7], std::uint32_t(t[28] | t[29] << 8 | t[30] << 16 | t[31] << 24));
    EXPECT_EQ(Reg(c, reg3d::FogControl), 0x38123456u);

    c->w_range_exponent = 4;
    Range(2, 2.0f, 100.0f, 0.5f);  // divisor 2^4
    EXPECT_EQ(Sent(BuildTableFog), each([](int i) {
                  const double x = 16.0 * i / 33.0 * 0.5;
                  return std::exp(-x * x);
              }));
}

TEST_F(FogTest, TableFogLinear) {
    WScaling(true);
    // Start and end 0: the range 0.1 to 1.0.
    Range(3, 0.0f, 0.0f);
    EXPECT_EQ(Sent(BuildTableFog), ranged(3, 31, [](int i) { return 1.0 - ((i + 0.27) / 32.0 - 0.1) / 0.9; }));
    // W range exponent 7: 4..64 becomes 1/32..1/2.
    c->w_range_exponent = 7;
    Range(3, 4.0f, 64.0f);
    EXPECT_EQ(Sent(BuildTableFog), ranged(1, 16, [](int i) {
                  double u = ((i + 0.27) / 32.0 - 0.03125) / (0.5 - 0.03125);
                  u = u < 0 ? 0 : u > 1 ? 1 : u;
                  return 1.0 - u;
              }));
    // A negative start with W scaling: 0 to (end - start) / 2^x.
    c->w_range_exponent = 6;
    Range(3, -10.0f, 54.0f);
    EXPECT_EQ(Sent(BuildTableFog), ranged(0, 31, [](int i) {
                  double u = ((i + 0.27) / 32.0 - 0.0) / 1.0;
                  return 1.0 - (u > 1 ? 1 : u);
              }));
}

TEST_F(FogTest, TableFogWithoutWScaling) {
    WScaling(false);
    Range(3, 0.5f, 0.75f);
    // Unlimited: the position is taken over the span of indices 16..24.
    EXPECT_EQ(Sent(BuildTableFog), ranged(16, 24, [](int i) { return 1.0 - ((i + 0.27) / 8.0 - 0.5) / 0.25; }));
    // A negative start: the depth of W near over start and end.
    c->w_near = 1.0f;
    c->w_far = 100.0f;
    c->w_range_exponent = 7;
    Range(3, -2.0f, 50.0f);
    const double den = 1.0 - 1.0 / 100.0;
    const double lo = (1.0 - 1.0 / 50.0) / den, hi = (1.0 - 1.0 / -2.0) / den;
    const int li = static_cast<int>(lo * 32), top = static_cast<int>(hi * 32);
    ASSERT_EQ(li, 31);
    EXPECT_EQ(Sent(BuildTableFog), ranged(li, 31, [&](int i) { return 1.0 - ((i + 0.27) / (top - li) - lo) / (hi - lo); }));
}

TEST_F(FogTest, TableFogDegenerateInputsGetDefinedEntries) {
    WScaling(true);
    // A zero range is a step: no fog before it, full fog from it on.
    Range(3, 0.5f, 0.5f);
    Table step{};
    for (int i = 0; i < 32; ++i) step[i] = i < 16 ? 255 : 0;
    EXPECT_EQ(Sent(BuildTableFog), step);
    // A density that is not a number: no fog.
    Range(1, 0.5f, 0.9f, std::nanf(""));
    Table clear{};
    clear.fill(255);
    EXPECT_EQ(Sent(BuildTableFog), clear);
    // An infinite end and start: entries stay within 0..255 and the packet is sent.
    Range(3, 0.0f, INFINITY);
    Sent(BuildTableFog);
    WScaling(false);
    Range(3, -INFINITY, INFINITY);
    Sent(BuildTableFog);
    Range(3, std::nanf(""), 0.5f);
    Sent(BuildTableFog);
}

TEST_F(FogTest, LinearFogOverTheDepthBuffer) {
    // 0.5 to 1.0: table start 1, the table covers the far half of the depth buffer.
    Range(3, 0.5f, 1.0f);
    EXPECT_EQ(Sent(BuildLinearFogTable), each([](int i) {
                  const double z = std::fmax(0.5, 0.5 + i * 0.5 / 32.0);
                  return (1.0 - z) / 0.5;
              }));
    EXPECT_EQ(TableStart(), 1u);
    EXPECT_EQ(Reg(c, reg3d::FogControl) & 0xF8FFFFFF, 0xF8123456u);
    EXPECT_EQ(c->fog_table[0], 0u);  // the context's table is left as it was
    // 0.9375 to 0.99: four leading ones (0xF000).
    Range(3, 0.9375f, 0.99f);
    const double b = 1.0 - 1.0 / 16.0;
    const double lo = 0.9375f, hi = 0.99f;
    const int hi_i = std::min(static_cast<int>(32 * (hi - b) / (1 - b)), 31);
    EXPECT_EQ(Sent(BuildLinearFogTable), ranged(0, hi_i, [&](int i) { return (hi - std::fmax(lo, b + i * (1 - b) / 32)) / (hi - lo); }));
    EXPECT_EQ(TableStart(), 4u);
    // 0.999 and up: at most seven.
    Range(3, 0.999f, 1.0f);
    Sent(BuildLinearFogTable);
    EXPECT_EQ(TableStart(), 7u);
    // Exponential modes start at 0.
    Range(1, 0.5f, 1.0f, 2.0f);
    EXPECT_EQ(Sent(BuildLinearFogTable), each([](int i) { return std::exp(-i * 2.0 / 32.0); }));
    EXPECT_EQ(TableStart(), 0u);
    sdd::AppCompatFlags.put(sd, 0x800000);
    EXPECT_EQ(Sent(BuildLinearFogTable), each([](int i) { return std::exp(-i * 2.0 * 31.25); }));
    sdd::AppCompatFlags.put(sd, 0);
    Range(2, 0.5f, 1.0f, 3.0f);
    EXPECT_EQ(Sent(BuildLinearFogTable), each([](int i) { return std::exp(-double(i) * i * 3.0 / 1024.0); }));
}

// The eye-space table of near and far planes n, f from s' to e.
Table eye_space(double s_start, double e, double n, double f, std::uint32_t* start_out) {
    const double lo = std::min((1 - n / s_start) / (1 - n / f), 0.999999);
    const double hi = std::min((1 - n / e) / (1 - n / f), 1.0);
    std::uint32_t t = 0;
    const std::uint32_t bits = static_cast<std::uint32_t>(std::max(lo, 0.0) * 65536);
    while (t < 7 && (bits & (0x8000u >> t))) ++t;
    *start_out = t;
    const double b = 1 - std::pow(2.0, -double(t));
    const int hi_i = std::min(static_cast<int>(32 * (hi - b) / (1 - b)), 31);
    const int li = std::min(static_cast<int>(32 * (std::max(lo, 0.0) - b) / (1 - b)), hi_i);
    return ranged(li, hi_i, [&](int i) {
        const double v = std::fmax(std::max(lo, 0.0), b + i * (1 - b) / 32);
        const double d = n / (1 - v * (1 - n / f));
        return (e - d) / (e - s_start);
    });
}

TEST_F(FogTest, LinearFogOverEyeSpaceDistances) {
    struct EyeCase {
        const char* what;
        float s, e;
        std::uint32_t af, af2, w_exponent;
        double s_start, n, f;
    } cases[] = {
        {"default planes", 10.0f, 1000.0f, 0, 0, 0, 1000.0 / 32, 1.0, 1000.0},
        {"start beyond e/32", 100.0f, 1000.0f, 0, 0, 0, 100.0, 1.0, 1000.0},
        {"1 to 9: planes 0.1 and 20", 1.0f, 9.0f, 0, 0, 0, 1.0, 0.1, 20.0},
        {"wide-range rule, far", 20.0f, 200.0f, 0x2000000, 0, 0, 20.0, 0.005 * 200, 3 * 200.0},
        {"wide-range rule, near", 2.0f, 50.0f, 0x2000000, 0, 0, 2.0, 50.0 * 2 / 85, 2.4 * 50},
        {"W range given", 5.0f, 500.0f, 0, 0, 9, 500.0 / 32, 0.5, 400.0},
    };
    for (const EyeCase& k : cases) {
        SCOPED_TRACE(k.what);
        sdd::AppCompatFlags.put(sd, k.af);
        sdd::AppCompatFlags2.put(sd, k.af2);
        c->w_range_exponent = k.w_exponent;
        c->w_near = 0.5f;
        c->w_far = 400.0f;
        Range(3, k.s, k.e);
        std::uint32_t start = 99;
        const Table expected = eye_space(k.s_start, k.e, k.n, k.f, &start);
        EXPECT_EQ(Sent(BuildLinearFogTable), expected);
        EXPECT_EQ(TableStart(), start);
    }
}

TEST_F(FogTest, LinearFogOtherTables) {
    // Exponential eye-space fog over the distance of each depth value i/31.
    Range(1, 10.0f, 1000.0f, 0.01f);
    EXPECT_EQ(Sent(BuildLinearFogTable), each([](int i) {
                  const double d = 1.0 / (1 - i / 31.0 * (1 - 1.0 / 1000.0));
                  return std::exp(-0.01 * d);
              }));
    EXPECT_EQ(TableStart(), 0u);
    Range(2, 10.0f, 1000.0f, 0.01f);
    EXPECT_EQ(Sent(BuildLinearFogTable), each([](int i) {
                  const double d = 1.0 / (1 - i / 31.0 * (1 - 1.0 / 1000.0));
                  return std::exp(-0.01 * d * d);
              }));
    // The flat-fog rule while the depth test is off: every entry 0x60.
    sdd::AppCompatFlags.put(sd, 0x40000);
    Range(3, 10.0f, 1000.0f);
    Table flat{};
    flat.fill(0x60);
    SetBits(c, reg3d::DepthControl, 1u << 5, false);
    EXPECT_EQ(Sent(BuildLinearFogTable), flat);
    SetBits(c, reg3d::DepthControl, 1u << 5, true);
    EXPECT_NE(Sent(BuildLinearFogTable), flat);
    // The mirrored table: planes s 5/13 and 2e, the entries in reverse.
    sdd::AppCompatFlags.put(sd, 0);
    sdd::AppCompatFlags2.put(sd, 0x1);
    Range(3, 13.0f, 100.0f);
    const double n = 5.0, f = 200.0;
    const double lo = (1 - n / 13.0) / (1 - n / f), hi = (1 - n / 100.0) / (1 - n / f);
    const int hi_i = std::min(static_cast<int>(32 * hi), 31), li = std::min(static_cast<int>(32 * lo), hi_i);
    const Table straight = ranged(li, hi_i, [&](int i) {
        const double d = n / (1 - std::fmax(lo, i / 32.0) * (1 - n / f));
        return (100.0 - d) / (100.0 - 13.0);
    });
    Table mirrored{};
    for (int i = 0; i < 32; ++i) mirrored[31 - i] = straight[i];
    EXPECT_EQ(Sent(BuildLinearFogTable), mirrored);
    EXPECT_EQ(TableStart(), 0u);
}

TEST_F(FogTest, LinearFogDegenerateInputsGetDefinedEntries) {
    // A zero range over the depth buffer: full fog from the table start on.
    Range(3, 0.5f, 0.5f);
    Table full{};
    EXPECT_EQ(Sent(BuildLinearFogTable), full);
    // Eye-space start equal to end.
    Range(3, 50.0f, 50.0f);
    Sent(BuildLinearFogTable);
    // Planes that meet, and W far 0.
    c->w_range_exponent = 3;
    c->w_near = 10.0f;
    c->w_far = 10.0f;
    Range(3, 20.0f, 40.0f);
    Sent(BuildLinearFogTable);
    c->w_far = 0.0f;
    Sent(BuildLinearFogTable);
    Range(1, std::nanf(""), INFINITY, INFINITY);
    Sent(BuildLinearFogTable);
}

// W scaling (register 0x32 bit 31 clear, the exponent in bits 7-14, bit 30 while no WINFO gave
// the range) and the table-fog builder: with TEXTUREPERSPECTIVE, W buffering always; table fog
// (FOGENABLE, FOGTABLEMODE not 0) only with an exponent of 1 to 15 and AppCompatFlags bit
// 0x80000000 clear.
struct WConditionCase {
    const char* what;
    std::uint32_t perspective, z_enable, fog, fog_mode, exponent, app_compat;
    bool winfo;
    bool w_scaling;
};
const WConditionCase kWConditions[] = {
    {"W buffering before any WINFO", 1, 2, 0, 0, 0, 0, false, true},
    {"W buffering, range from WINFO", 1, 2, 0, 0, 10, 0, true, true},
    {"W buffering, exponent 16", 1, 2, 0, 0, 16, 0, true, true},
    {"W buffering with AppCompatFlags 0x80000000", 1, 2, 0, 0, 10, 0x80000000, true, true},
    {"W buffering without perspective", 0, 2, 0, 0, 10, 0, true, false},
    {"table fog, exponent 0", 1, 1, 1, 1, 0, 0, false, false},
    {"table fog, exponent 1", 1, 1, 1, 1, 1, 0, true, true},
    {"table fog, exponent 15", 1, 1, 1, 2, 15, 0, true, true},
    {"table fog, exponent 16", 1, 1, 1, 3, 16, 0, true, false},
    {"table fog with AppCompatFlags 0x80000000", 1, 1, 1, 1, 10, 0x80000000, true, false},
    {"table fog without perspective", 0, 1, 1, 1, 10, 0, true, false},
    {"vertex fog (FOGTABLEMODE 0)", 1, 1, 1, 0, 10, 0, true, false},
    {"fog off", 1, 1, 0, 1, 10, 0, true, false},
};

TEST_F(FogTest, ValidationChoosesWScalingAndTheBuilderByTheWCondition) {
    for (const WConditionCase& k : kWConditions) {
        SCOPED_TRACE(k.what);
        sdd::AppCompatFlags.put(sd, k.app_compat);
        SetOneRenderState(c, rs::TexturePerspective, k.perspective);
        SetOneRenderState(c, rs::ZEnable, k.z_enable);
        SetOneRenderState(c, rs::FogEnable, k.fog);
        SetOneRenderState(c, rs::FogTableMode, k.fog_mode);
        Range(k.fog_mode, 0.5f, 0.9f);
        c->w_range_exponent = k.exponent;
        c->RenderFlags = k.winfo ? c->RenderFlags | rflag::WInfo : c->RenderFlags & ~rflag::WInfo;
        c->DirtyBits |= dirty::DepthControl;
        std::fill(std::begin(c->fog_table), std::end(c->fog_table), 0u);
        Validate(c);
        const std::uint32_t r = chip::engine_reg(0x32);
        EXPECT_EQ(r >> 7 & 0xFF, k.w_scaling ? k.exponent : 0u);
        EXPECT_EQ((r >> 30) & 1, k.w_scaling && !k.winfo ? 1u : 0u);
        EXPECT_EQ(r >> 31, k.w_scaling ? 0u : 1u);
        // Only the table builder keeps its table in the context.
        EXPECT_EQ(c->fog_table[0] != 0, k.w_scaling);
    }
}

}  // namespace
