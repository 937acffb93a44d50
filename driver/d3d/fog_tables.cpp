// The two fog-table builders.
#include "driver/d3d/fog_tables.h"

#include <cmath>

#include "driver/core/cmdbuf_state.h"

namespace {

// The table has 32 one-byte entries, packed four to a 32-bit word, giving 8 words.
constexpr int kEntries = 32;
constexpr std::uint32_t kWScalingOff = 1u << 31;    // register 0x32
constexpr std::uint32_t kDepthTest = 1u << 5;       // register 0x32
constexpr std::uint32_t kTableStartField = 0x07000000;  // register 0x30 bits 24-26
constexpr std::uint32_t kAfEyeSpacePlanes = 0x2000000;
constexpr std::uint32_t kAfSteepExp = 0x800000;
constexpr std::uint32_t kAfFlatFogWithoutDepth = 0x40000;
constexpr std::uint32_t kAf2MirroredTable = 0x1;

// A range end that is not a number counts as 0.
double sane(double v) { return std::isnan(v) ? 0.0 : v; }

// trunc(v) as a table index, limited far outside 0..31 so that it always fits an int.
constexpr double kIndexLimit = 1048576.0;
// Clamps to ±2^20 before the cast, because converting an out-of-range double to int is undefined.
// Truncation runs towards zero, so 40.7 gives 40 and −0.5 gives 0.
int index_of(double v) {
    if (std::isnan(v)) return 0;
    if (v < -kIndexLimit) return -static_cast<int>(kIndexLimit);
    if (v > kIndexLimit) return static_cast<int>(kIndexLimit);
    return static_cast<int>(v);  // truncates towards zero
}

// Entries below `li` are 255, above `hi_i` 0, and `factor(i)` between.
template <typename Factor>
void fill_range(std::uint8_t (&e)[kEntries], int li, int hi_i, Factor factor) {
    for (int i = 0; i < kEntries; ++i) e[i] = i < li ? 255 : i > hi_i ? 0 : FogEntry(factor(i));
}

// Writes a wait, a register-set header for 9 registers starting at FogTable, the 8 packed words
// with entry 4k in the low byte, and then the current FogControl value.
void send(D3DContext* c, const std::uint8_t (&e)[kEntries]) {
    SharedDriverData* sd = OwnerOf(c);
    CmdBufReserve(sd, 13);
    CmdBufReserve(sd, 1);
    CmdBufWrite(sd, CmdWait(1));
    CmdBufWrite(sd, CmdSetRegisters(reg3d::FogTable, 9));
    for (int k = 0; k < 8; ++k)
        CmdBufWrite(sd, std::uint32_t(e[4 * k]) | std::uint32_t(e[4 * k + 1]) << 8 | std::uint32_t(e[4 * k + 2]) << 16 |
                            std::uint32_t(e[4 * k + 3]) << 24);
    CmdBufWrite(sd, Reg(c, reg3d::FogControl));
}

// Leading one bits of a 16-bit fraction, at most 7.
std::uint32_t leading_ones(double fraction) {
    // Scales the fraction to 16 bits and counts ones from bit 15 down; for example, 0.9 gives
    // 58982 = 0xE666, which is 3.
    const std::uint32_t bits = static_cast<std::uint32_t>(fraction * 65536.0);
    std::uint32_t n = 0;
    while (n < 7 && (bits & (0x8000u >> n))) ++n;
    return n;
}

}  // namespace

// Rounds 255 × f to the nearest value by adding 0.5 and truncating, clamped to 0..255, with NaN
// giving 255; for example, 0.5 gives 128.
std::uint8_t FogEntry(double f) {
    if (std::isnan(f)) return 255;
    const double v = 0.5 + 255.0 * f;
    if (v <= 0.0) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v);
}

// A zero denominator gives 1 for a positive numerator and 0 otherwise, instead of dividing.
double FogRatio(double num, double den) {
    if (den == 0.0) return num > 0.0 ? 1.0 : 0.0;
    return num / den;
}

void BuildTableFog(D3DContext* c) {
    const double s = c->fog_table_start, e = c->fog_table_end, density = c->fog_table_density;
    const double wn = c->w_near, wf = c->w_far;
    const bool w_scaling = !(Reg(c, reg3d::DepthControl) & kWScalingOff);
    // When both ends are below 1 they are already fractions and d is 1; otherwise d is 2 to the
    // low byte of w_range_exponent. For example, exponent 8 gives d = 256, so start 32 and end 128
    // become 0.125 and 0.5.
    const double d = (s < 1.0 && e < 1.0) ? 1.0 : std::ldexp(1.0, static_cast<int>(c->w_range_exponent & 0xFF));
    double lo, hi;
    if (s >= 0.0) {
        lo = s / d;
        hi = e / d;
    } else if (w_scaling) {
        lo = 0.0;
        hi = (e - s) / d;
    } else {
        const double den = 1.0 - wn / wf;
        lo = (1.0 - wn / e) / den;
        hi = (1.0 - wn / s) / den;
    }
    lo = sane(lo);
    hi = sane(hi);
    // If both ends are below 0.01, the fallback range 0.1 to 1.0 is used.
    if (lo < 0.01 && hi < 0.01) {
        lo = 0.1;
        hi = 1.0;
    }
    // The range is clamped to [0, 1] only with W scaling, and lo stays below 1.
    if (w_scaling) {
        if (lo < 0.0) lo = 0.0;
        if (lo >= 1.0) lo = 0.999999;
        if (hi < 0.0) hi = 0.0;
        if (hi > 1.0) hi = 1.0;
    }
    std::uint8_t entries[kEntries];
    if (c->fog_table_mode == 1) {
        for (int i = 0; i < kEntries; ++i) entries[i] = FogEntry(std::exp(-d * i / 33.0 * density));
    } else if (c->fog_table_mode == 2) {
        for (int i = 0; i < kEntries; ++i) {
            const double x = d * i / 33.0 * density;
            entries[i] = FogEntry(std::exp(-(x * x)));
        }
    } else {
        // The ends are scaled to 32 entries, hi_i is capped at 31, and li is at most hi_i. For
        // example, lo 0.125 and hi 0.5 give entries 0-3 of 255, a ramp over entries 4-16, and
        // entries 17-31 of 0.
        const int lo_i = index_of(lo * 32.0), top = index_of(hi * 32.0);
        const int hi_i = top < 31 ? top : 31;
        const int li = lo_i < hi_i ? lo_i : hi_i;
        fill_range(entries, li, hi_i, [&](int i) {
            double u;
            if (w_scaling) {
                // Each entry samples its position at i + 0.27. For example, i 8 gives u = (8.27/32
                // − 0.125) / 0.375 ≈ 0.356, so the entry is 164.
                u = FogRatio((i + 0.27) / 32.0 - lo, hi - lo);
                if (u < 0.0) u = 0.0;
                if (u > 1.0) u = 1.0;
            } else {
                // An empty index span makes the position infinite: the entry becomes 0 or 255.
                u = FogRatio((i + 0.27) / static_cast<double>(top - lo_i) - lo, hi - lo);
            }
            return 1.0 - u;
        });
    }
    // Keeps the same packing as send: entry 4k in the low byte.
    for (int k = 0; k < 8; ++k)
        c->fog_table[k] = std::uint32_t(entries[4 * k]) | std::uint32_t(entries[4 * k + 1]) << 8 |
                          std::uint32_t(entries[4 * k + 2]) << 16 | std::uint32_t(entries[4 * k + 3]) << 24;
    // Clears bits 24-26 (the table-start field) and 30-31, before send reads this register.
    Reg(c, reg3d::FogControl) &= 0x38FFFFFF;
    send(c, entries);
}

void BuildLinearFogTable(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    const std::uint32_t af = sdd::AppCompatFlags.get(sd), af2 = sdd::AppCompatFlags2.get(sd);
    const double s = c->fog_table_start, e = c->fog_table_end, density = c->fog_table_density;
    const std::uint32_t mode = c->fog_table_mode;
    const bool exponential = mode == 1 || mode == 2;
    // Ends that are both at most 1 are used directly as depth values, with no plane mapping.
    const bool depth_range = s <= 1.0 && e <= 1.0;

    // Eye-space distances become depth-buffer values through the near and far planes.
    double n = 1.0, f = e, s_start = s;
    const bool eye_planes = af & kAfEyeSpacePlanes, mirrored = af2 & kAf2MirroredTable;
    const bool one_to_nine = s == 1.0 && e == 9.0;
    double lo, hi;
    if (depth_range) {
        lo = s;
        hi = e;
    } else {
        if (eye_planes) {
            // For example, e 200 gives n 1 and f 600, and e 85 gives n 2 and f 204.
            n = e > 100.0 ? 0.005 * e : e * 2.0 / 85.0;
            f = e > 100.0 ? 3.0 * e : 2.4 * e;
        }
        if (mirrored) {
            n = s * 5.0 / 13.0;
            f = 2.0 * e;
        }
        if (one_to_nine) {
            n = 0.1;
            f = 20.0;
        }
        if (c->w_range_exponent != 0) {
            n = c->w_near;
            f = c->w_far;
        }
        // Only when no special case applies is the start raised to at least e/32; for example, s 0
        // with e 320 uses 10.
        if (!eye_planes && !mirrored && !one_to_nine) s_start = s > e / 32.0 ? s : e / 32.0;
        // This is the depth value of distance w, (1 − n/w) / (1 − n/f). For example, n 1, f 600
        // and w 10 give about 0.9015.
        lo = (1.0 - n / s_start) / (1.0 - n / f);
        hi = (1.0 - n / e) / (1.0 - n / f);
    }
    lo = sane(lo);
    hi = sane(hi);
    if (lo < 0.0) lo = 0.0;
    if (lo >= 1.0) lo = 0.999999;
    if (hi < 0.0) hi = 0.0;
    if (hi > 1.0) hi = 1.0;

    // t is the number of leading one bits of lo, and the 32 entries then span only [b, 1) with b =
    // 1 − 2^−t. For example, lo 0.9 gives t 3 and b 0.875, a step of 1/256. Exponential modes keep
    // t 0 and span 0..1.
    std::uint32_t t = exponential ? 0 : leading_ones(lo);
    const double b = 1.0 - std::ldexp(1.0, -static_cast<int>(t));
    auto span_index = [&](double v) { return index_of(32.0 * (v - b) / (1.0 - b)); };
    const int top = span_index(hi);
    const int hi_i = top < 31 ? top : 31;
    const int lo_i = span_index(lo);
    const int li = lo_i < hi_i ? lo_i : hi_i;
    // Inverts the depth mapping: depth 0 gives distance n and depth 1 gives f.
    auto distance = [&](double v) { return n / (1.0 - v * (1.0 - n / f)); };

    std::uint8_t entries[kEntries];
    if (depth_range) {
        if (mode == 1) {
            for (int i = 0; i < kEntries; ++i)
                entries[i] = FogEntry(std::exp((af & kAfSteepExp) ? -i * density * 31.25 : -i * density / 32.0));
        } else if (mode == 2) {
            for (int i = 0; i < kEntries; ++i) entries[i] = FogEntry(std::exp(-i * i * density / 1024.0));
        } else {
            fill_range(entries, li, hi_i, [&](int i) {
                // The sampled depth is never below lo, so the entry is (hi − z) / (hi − lo),
                // reaching 1 at lo.
                const double z = std::fmax(lo, b + i * (1.0 - b) / 32.0);
                return FogRatio(hi - z, hi - lo);
            });
        }
    } else if (mode == 1 || mode == 2) {
        for (int i = 0; i < kEntries; ++i) {
            // Samples at i/31, so entry 31 lies exactly at the far distance f.
            const double dist = distance(i / 31.0);
            entries[i] = FogEntry(std::exp(-density * (mode == 1 ? dist : dist * dist)));
        }
    } else if ((af & kAfFlatFogWithoutDepth) && !(Reg(c, reg3d::DepthControl) & kDepthTest)) {
        t = 0;
        for (std::uint8_t& entry : entries) entry = 0x60;
    } else if (mirrored) {
        t = 0;
        const int m_top = index_of(32.0 * hi);
        const int m_hi = m_top < 31 ? m_top : 31;
        const int m_lo = index_of(32.0 * lo);
        const int m_li = m_lo < m_hi ? m_lo : m_hi;
        std::uint8_t straight[kEntries];
        fill_range(straight, m_li, m_hi, [&](int i) {
            return FogRatio(e - distance(std::fmax(lo, i / 32.0)), e - s_start);
        });
        // Built over the whole 0..1 range with t 0, then reversed so that entry 31 − i holds
        // straight[i].
        for (int i = 0; i < kEntries; ++i) entries[31 - i] = straight[i];
    } else {
        fill_range(entries, li, hi_i, [&](int i) {
            return FogRatio(e - distance(std::fmax(lo, b + i * (1.0 - b) / 32.0)), e - s_start);
        });
    }
    // Must come before send, which writes the current FogControl value and so carries this start
    // field t.
    SetField(c, reg3d::FogControl, kTableStartField, 24, t);
    send(c, entries);
}
