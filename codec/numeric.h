// Small numeric helpers shared by the quantisers: float-to-int conversions with defined results
// for NaN and out-of-range values, and the clamped line fit along evenly spaced levels.
#pragma once

#include <cmath>

// floor(v) clamped to lo..hi; NaN gives lo.
inline int FloorClamped(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(std::floor(v));
}

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Normal-equation terms of a line fit along levels k_i / L: Hu = sum (1 - u)^2, Hv = sum u^2,
// Huv = sum (1 - u) u with u = k_i / L.
struct LevelTerms {
    double hu = 0, hv = 0, huv = 0;
    void add(int level, int levelCount) {
        double u = static_cast<double>(level) / levelCount;
        hu += (1 - u) * (1 - u);
        hv += u * u;
        huv += (1 - u) * u;
    }
};

// Moves the unconstrained ends e0u, e1u of a least-squares line into lower..upper: clamp end 0,
// move end 1 by the amount coupled to that change and clamp it, then move end 0 by the amount
// coupled to end 1's move and clamp it.
inline void ClampLineEnds(double e0u, double e1u, double lower, double upper, const LevelTerms& h,
                          double* e0, double* e1) {
    double d0 = Clamp(e0u, lower, upper) - e0u;
    double r1 = h.hv != 0 ? h.huv / h.hv : 0.0;
    double d1 = Clamp(-r1 * d0, lower - e1u, upper - e1u);
    double r0 = h.hu != 0 ? h.huv / h.hu : 0.0;
    double d0b = Clamp(-r0 * d1, lower - e0u, upper - e0u);
    *e0 = e0u + d0b;
    *e1 = e1u + d1;
}
