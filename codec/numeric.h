// Small numeric helpers shared by the quantisers: float-to-int conversions with defined results
// for NaN and out-of-range values, and the clamped line fit along evenly spaced levels.
#pragma once

#include <emmintrin.h>

#include <cmath>

// floor(v) clamped to lo..hi; NaN gives lo. Within a range that starts at 0 or above, floor is the
// conversion's truncation.
inline int FloorClamped(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    if (lo >= 0) return static_cast<int>(v);
    return static_cast<int>(std::floor(v));
}

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A level's place along a line fit of levelCount intervals: u = level / levelCount, and its terms
// (1 - u)^2, u^2 and (1 - u) u, computed once for every levelCount 1..7 and level 0..levelCount.
struct alignas(16) LevelTerm {
    double hu, hv, huv, u;
};
constexpr int kMaxLevelCount = 7;
const LevelTerm (&LevelTermTable())[kMaxLevelCount + 1][kMaxLevelCount + 1];

// Normal-equation terms of a line fit along levels k_i / L: Hu = sum (1 - u)^2, Hv = sum u^2,
// Huv = sum (1 - u) u with u = k_i / L, summed in the order of the levels.
struct LevelTerms {
    double hu = 0, hv = 0, huv = 0;
};

// The terms of the levels level[0..n-1], summed in that order (Hu and Hv side by side in SSE2).
inline LevelTerms SumLevelTerms(const LevelTerm* terms, const int* level, int n) {
    __m128d huHv = _mm_setzero_pd();
    double huv = 0;
    for (int i = 0; i < n; ++i) {
        const LevelTerm& t = terms[level[i]];
        huHv = _mm_add_pd(huHv, _mm_load_pd(&t.hu));
        huv += t.huv;
    }
    LevelTerms h;
    _mm_storel_pd(&h.hu, huHv);
    _mm_storeh_pd(&h.hv, huHv);
    h.huv = huv;
    return h;
}

// How a move of one end couples to the other: Huv / Hu and Huv / Hv (0 for a zero term).
struct LineCoupling {
    double r0, r1;
};
inline LineCoupling CouplingOf(const LevelTerms& h) {
    return {h.hu != 0 ? h.huv / h.hu : 0.0, h.hv != 0 ? h.huv / h.hv : 0.0};
}

// Moves the unconstrained ends e0u, e1u of a least-squares line into lower..upper: clamp end 0,
// move end 1 by the amount coupled to that change and clamp it, then move end 0 by the amount
// coupled to end 1's move and clamp it.
inline void ClampLineEnds(double e0u, double e1u, double lower, double upper, const LineCoupling& r, double* e0,
                          double* e1) {
    double d0 = Clamp(e0u, lower, upper) - e0u;
    double d1 = Clamp(-r.r1 * d0, lower - e1u, upper - e1u);
    double d0b = Clamp(-r.r0 * d1, lower - e0u, upper - e0u);
    *e0 = e0u + d0b;
    *e1 = e1u + d1;
}
