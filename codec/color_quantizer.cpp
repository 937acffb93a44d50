// Colour block quantiser: principal axis, iterative fit of evenly spaced levels along it (with a
// variant that keeps the ends inside the colour cube), palette search and rounding to 5:6:5.
// Working state is static and rebuilt for every block.
//
// Every sum runs over the texels in block order, as one chain per quantity: the results, and so
// the blocks written, depend on that order. The working state keeps its points channel by channel
// so that SSE2 can carry two texels (or two candidates) at once; each lane then does exactly the
// operations, in exactly the order, of the one-texel form.
#include "codec/color_quantizer.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/numeric.h"

namespace {

constexpr double kUniformTolerance = 0.00048828125;  // 1/2048
constexpr double kInv255 = 1.0 / 255.0;
constexpr int kMaxN = MAX_PIXEL_PER_BLOCK;

// The quantiser's scratch: per-block working state, rebuilt for every block. Arrays of texels are
// channel-major ([channel][texel]); with an odd count, the texel after the last is kept at 0 so
// that a pair of texels never reads an undefined value.
struct ColorWork {
    int n;
    double w[3];                          // clamped weights
    alignas(16) double p[3][kMaxN];       // weighted points
    double mean[3];
    alignas(16) double d[3][kMaxN];       // centred points
    double dConstant;                     // sum of |d_i|^2, once a clamped fit needs it
    bool dConstantKnown;
    double lower[3], upper[3];            // cube bounds relative to the mean
    double axis[3];
    alignas(16) double t[kMaxN];          // projections on the axis
    int level[kMaxN];
    int count[MAX_RGB_LEVELS];
    int used;
    double e0[3], e1[3];                  // fitted ends relative to the mean
};
ColorWork gColorScratch;

// A least-squares line along the levels: its sums, ends and error.
struct LineFit {
    int s1;
    double d;
    double a[3];
    double e0[3], e1[3];
    double err;
};

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// t_i = d_i . axis for every texel, two at a time.
void Project() {
    ColorWork& s = gColorScratch;
    const __m128d a0 = _mm_set1_pd(s.axis[0]), a1 = _mm_set1_pd(s.axis[1]), a2 = _mm_set1_pd(s.axis[2]);
    for (int i = 0; i < s.n; i += 2) {
        __m128d x = _mm_mul_pd(_mm_load_pd(&s.d[0][i]), a0);
        __m128d y = _mm_mul_pd(_mm_load_pd(&s.d[1][i]), a1);
        __m128d z = _mm_mul_pd(_mm_load_pd(&s.d[2][i]), a2);
        _mm_store_pd(&s.t[i], _mm_add_pd(_mm_add_pd(x, y), z));
    }
}

double DConstant() {
    ColorWork& s = gColorScratch;
    if (!s.dConstantKnown) {
        double total = 0;
        for (int i = 0; i < s.n; ++i)
            for (int c = 0; c < 3; ++c) total += s.d[c][i] * s.d[c][i];
        s.dConstant = total;
        s.dConstantKnown = true;
    }
    return s.dConstant;
}

// Sum of squared distances of the points to their levels' positions on the line, less the
// constant sum of |d_i|^2 (the same measure as the unconstrained fit's -|A|^2 / D).
double DistanceError(const int* level, int levelCount, const double* e0, const double* e1) {
    const ColorWork& s = gColorScratch;
    const LevelTerm* terms = LevelTermTable()[levelCount];
    const double span[3] = {e1[0] - e0[0], e1[1] - e0[1], e1[2] - e0[2]};
    double total = 0;
    for (int i = 0; i < s.n; ++i) {
        double u = terms[level[i]].u;
        for (int c = 0; c < 3; ++c) {
            double diff = e0[c] + u * span[c] - s.d[c][i];
            total += diff * diff;
        }
    }
    return total - DConstant();
}

// The unconstrained ends of a fit from its sums.
void FitEnds(LineFit* f, int levelCount) {
    const int n = gColorScratch.n;
    for (int c = 0; c < 3; ++c) {
        f->e0[c] = -f->s1 * f->a[c] / f->d;
        f->e1[c] = (n * levelCount - f->s1) * f->a[c] / f->d;
    }
}

double UnclampedError(const LineFit& f) { return -Dot(f.a, f.a) / f.d; }

// Ends and error of a fit from its sums; the clamped variant keeps the ends inside the cube.
void FinishFit(LineFit* f, int levelCount, bool clamped, const int* level) {
    FitEnds(f, levelCount);
    if (!clamped) {
        f->err = UnclampedError(*f);
        return;
    }
    const LevelTerm* terms = LevelTermTable()[levelCount];
    LineCoupling r = CouplingOf(SumLevelTerms(terms, level, gColorScratch.n));
    for (int c = 0; c < 3; ++c)
        ClampLineEnds(f->e0[c], f->e1[c], gColorScratch.lower[c], gColorScratch.upper[c], r, &f->e0[c], &f->e1[c]);
    f->err = DistanceError(level, levelCount, f->e0, f->e1);
}

// The sums of a fit along the current levels: S1 = sum k_i, S2 = sum k_i^2 and sum k_i d_i.
struct LevelSums {
    int s1, s2;
    double sum[3];
};

void Refit(LineFit* f, const LevelSums& sums, int levelCount, bool clamped) {
    const int n = gColorScratch.n;
    f->s1 = sums.s1;
    f->d = static_cast<double>(n) * (n * sums.s2 - sums.s1 * sums.s1);
    for (int c = 0; c < 3; ++c) f->a[c] = n * sums.sum[c];
    FinishFit(f, levelCount, clamped, gColorScratch.level);
}

// Tries moving one texel to a neighbouring level (upwards first, then downwards); takes the
// first move whose fit error is not greater than the current one.
bool TryMoves(LineFit* fit, int levelCount, bool clamped) {
    ColorWork& s = gColorScratch;
    const int n = s.n;
    // Each level's texel of largest and of smallest projection, the first of equals (a NaN
    // projection is beyond none), all in one pass: nothing moves until a move is taken. Levels 0, 1
    // and 2, 3 are the lanes of two registers; a texel updates only its level's lane.
    alignas(16) static const std::uint64_t kLaneOfLevel[MAX_RGB_LEVELS][4] = {
        {~0ull, 0, 0, 0}, {0, ~0ull, 0, 0}, {0, 0, ~0ull, 0}, {0, 0, 0, ~0ull}};
    __m128d found[2], high[2], low[2], highAt[2], lowAt[2];
    for (int h = 0; h < 2; ++h) found[h] = high[h] = low[h] = highAt[h] = lowAt[h] = _mm_setzero_pd();
    for (int i = 0; i < n; ++i) {
        const double* lane = reinterpret_cast<const double*>(kLaneOfLevel[s.level[i]]);
        const __m128d t = _mm_set1_pd(s.t[i]), at = _mm_set1_pd(i);
        for (int h = 0; h < 2; ++h) {
            const __m128d mine = _mm_load_pd(lane + 2 * h);
            const __m128d first = _mm_andnot_pd(found[h], mine);
            const __m128d up = _mm_or_pd(first, _mm_and_pd(mine, _mm_cmpgt_pd(t, high[h])));
            const __m128d down = _mm_or_pd(first, _mm_and_pd(mine, _mm_cmplt_pd(t, low[h])));
            high[h] = _mm_or_pd(_mm_and_pd(up, t), _mm_andnot_pd(up, high[h]));
            highAt[h] = _mm_or_pd(_mm_and_pd(up, at), _mm_andnot_pd(up, highAt[h]));
            low[h] = _mm_or_pd(_mm_and_pd(down, t), _mm_andnot_pd(down, low[h]));
            lowAt[h] = _mm_or_pd(_mm_and_pd(down, at), _mm_andnot_pd(down, lowAt[h]));
            found[h] = _mm_or_pd(found[h], mine);
        }
    }
    alignas(16) double highest[MAX_RGB_LEVELS], lowest[MAX_RGB_LEVELS];
    for (int h = 0; h < 2; ++h) {
        _mm_store_pd(highest + 2 * h, highAt[h]);
        _mm_store_pd(lowest + 2 * h, lowAt[h]);
    }
    for (int pass = 0; pass < 2; ++pass) {
        int delta = pass == 0 ? +1 : -1;
        int kFirst = pass == 0 ? 0 : 1;
        int kLast = pass == 0 ? levelCount - 1 : levelCount;
        for (int k = kFirst; k <= kLast; ++k) {
            if (s.count[k] == 0 || (s.count[k] == 1 && s.used < 3)) continue;
            // The level's texel of largest (upwards) or smallest (downwards) projection.
            const int j = static_cast<int>(delta > 0 ? highest[k] : lowest[k]);
            LineFit cand;
            cand.s1 = fit->s1 + delta;
            cand.d = fit->d + n * ((n - 1) + 2.0 * delta * (n * k - fit->s1));
            if (!(cand.d > 0)) continue;
            for (int c = 0; c < 3; ++c) cand.a[c] = fit->a[c] + n * delta * s.d[c][j];
            if (clamped) {
                int moved[kMaxN];
                for (int i = 0; i < n; ++i) moved[i] = s.level[i];
                moved[j] = k + delta;
                FinishFit(&cand, levelCount, true, moved);
            } else {
                // The ends matter only for the move that is taken.
                cand.err = UnclampedError(cand);
                if (cand.err <= fit->err) FitEnds(&cand, levelCount);
            }
            if (cand.err <= fit->err) {
                *fit = cand;
                s.level[j] = k + delta;
                if (--s.count[k] == 0) --s.used;
                if (s.count[k + delta]++ == 0) ++s.used;
                return true;
            }
        }
    }
    return false;
}

// Gives each texel its level: the first whose threshold lies above its projection, else the last.
// With ascending thresholds (ascending = 2 or 3 of them) that is the number of thresholds the
// projection is not below (a NaN projection, below none, takes the last level either way); with
// ascending 0 the levelCount thresholds may lie in any order. The counts of the levels go in one
// word (8 bits each) and the sums a refit needs are gathered on the way. Returns whether a level
// changed.
inline __attribute__((always_inline)) bool Classify(int ascending, int levelCount, const double* thr, unsigned* counts,
                                                    LevelSums* sums) {
    ColorWork& s = gColorScratch;
    static const double kLevelValue[MAX_RGB_LEVELS] = {0.0, 1.0, 2.0, 3.0};
    bool changed = false;
    for (int i = 0; i < s.n; ++i) {
        double t = s.t[i];
        int lev;
        if (ascending == 3) {
            lev = !(t < thr[0]) + !(t < thr[1]) + !(t < thr[2]);
        } else if (ascending == 2) {
            lev = !(t < thr[0]) + !(t < thr[1]);
        } else {
            lev = levelCount;
            for (int k = levelCount - 1; k >= 0; --k)
                if (t < thr[k]) lev = k;
        }
        changed |= lev != s.level[i];
        s.level[i] = lev;
        *counts += 1u << (8 * lev);
        sums->s1 += lev;
        sums->s2 += lev * lev;
        double k = kLevelValue[lev];
        sums->sum[0] += k * s.d[0][i];
        sums->sum[1] += k * s.d[1][i];
        sums->sum[2] += k * s.d[2][i];
    }
    return changed;
}

// Fits levelCount + 1 evenly spaced levels along the axis; returns the final level count, 0 when
// every texel ends on one level. Leaves the levels, ends (e0, e1) and axis in the scratch.
int FitLevels(int levelCount, bool clamped) {
    ColorWork& s = gColorScratch;
    int L = levelCount;
    Project();
    double tmin = s.t[0], tmax = s.t[0];
    for (int i = 1; i < s.n; ++i) {
        if (s.t[i] < tmin) tmin = s.t[i];
        if (s.t[i] > tmax) tmax = s.t[i];
    }
    for (int i = 0; i < kMaxN; ++i) s.level[i] = -1;  // all of them: a fixed fill, no library call
    for (int c = 0; c < 3; ++c) s.e0[c] = s.e1[c] = 0;
    LineFit fit{};
    int counter = 20;
    for (;;) {
        bool changed = false;
        double thr[MAX_RGB_LEVELS];
        for (int k = 0; k < L; ++k) thr[k] = tmin + (k + 0.5) * (tmax - tmin) / L;
        unsigned counts = 0;
        LevelSums sums = {0, 0, {0, 0, 0}};
        bool ascending = L >= 2 && thr[0] <= thr[1] && (L == 2 || thr[1] <= thr[2]);
        if (ascending && L == 3) {
            changed |= Classify(3, 3, thr, &counts, &sums);
        } else if (ascending && L == 2) {
            changed |= Classify(2, 2, thr, &counts, &sums);
        } else {
            changed |= Classify(0, L, thr, &counts, &sums);
        }
        s.used = 0;
        for (int k = 0; k < MAX_RGB_LEVELS; ++k) {
            s.count[k] = (counts >> (8 * k)) & 0xFF;
            s.used += s.count[k] != 0;
        }
        if (s.used == 1) return 0;
        if (counter < 0) break;
        --counter;
        if (changed) {
            Refit(&fit, sums, L, clamped);
        } else {
            changed = TryMoves(&fit, L, clamped);
        }
        if (changed) {
            for (int c = 0; c < 3; ++c) {
                s.e0[c] = fit.e0[c];
                s.e1[c] = fit.e1[c];
                s.axis[c] = fit.a[c];
            }
            tmin = Dot(s.e0, s.axis);
            tmax = Dot(s.e1, s.axis);
            Project();
            if (counter != 0) continue;
        }
        // Level rules.
        if (s.used == 2 && (s.count[0] == 0 || s.count[L] == 0)) {
            int i0 = 0;
            while (s.count[i0] == 0) ++i0;
            int i1 = i0 + 1;
            while (s.count[i1] == 0) ++i1;
            double f0 = static_cast<double>(i0) / L, f1 = static_cast<double>(i1) / L;
            for (int c = 0; c < 3; ++c) {
                double e0 = s.e0[c], e1 = s.e1[c];
                s.e0[c] = e0 + f0 * (e1 - e0);
                s.e1[c] = e0 + f1 * (e1 - e0);
            }
            double t0 = tmin, t1 = tmax;
            tmin = t0 + f0 * (t1 - t0);
            tmax = t0 + f1 * (t1 - t0);
            continue;
        }
        if (L == 3 && s.used == 3 && s.count[0] == 0) {
            for (int c = 0; c < 3; ++c) s.e0[c] = 2.0 / 3.0 * s.e0[c] + 1.0 / 3.0 * s.e1[c];
            tmin = 2.0 / 3.0 * tmin + 1.0 / 3.0 * tmax;
            L = 2;
            continue;
        }
        if (L == 3 && s.used == 3 && s.count[3] == 0) {
            for (int c = 0; c < 3; ++c) s.e1[c] = 1.0 / 3.0 * s.e0[c] + 2.0 / 3.0 * s.e1[c];
            tmax = 1.0 / 3.0 * tmin + 2.0 / 3.0 * tmax;
            L = 2;
            continue;
        }
        if (!changed) break;
    }
    return L;
}

// The six distinct entries of a symmetric 3x3 matrix.
struct Symmetric3 {
    double m00, m01, m02, m11, m12, m22;
};

// The square of a symmetric matrix, entry for entry the sums of the full product in the same
// order (a symmetric matrix's square is symmetric to the last bit, products being commutative).
Symmetric3 Square(const Symmetric3& a) {
    return {a.m00 * a.m00 + a.m01 * a.m01 + a.m02 * a.m02, a.m00 * a.m01 + a.m01 * a.m11 + a.m02 * a.m12,
            a.m00 * a.m02 + a.m01 * a.m12 + a.m02 * a.m22, a.m01 * a.m01 + a.m11 * a.m11 + a.m12 * a.m12,
            a.m01 * a.m02 + a.m11 * a.m12 + a.m12 * a.m22, a.m02 * a.m02 + a.m12 * a.m12 + a.m22 * a.m22};
}

}  // namespace

// Power iteration on the covariance of the centred points: the axis is the dominant eigenvector.
// Returns false when the points do not spread (zero covariance).
static bool FindPrincipalAxis() {
    const ColorWork& s = gColorScratch;
    Symmetric3 m = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < s.n; ++i) {
        double x = s.d[0][i], y = s.d[1][i], z = s.d[2][i];
        m.m00 += x * x;
        m.m01 += x * y;
        m.m02 += x * z;
        m.m11 += y * y;
        m.m12 += y * z;
        m.m22 += z * z;
    }
    if (!(m.m00 + m.m11 + m.m22 > 0)) return false;
    Symmetric3 t = {0, 0, 0, 0, 0, 0};
    // A round is a function of its scaled matrix alone: once that repeats bit for bit, this round
    // and every later one give the last round's matrices again, so those stand.
    Symmetric3 lastStart = {0, 0, 0, 0, 0, 0};
    for (int round = 0; round < 3; ++round) {
        const Symmetric3 result = m;
        double scale = 3.5 / (m.m00 + m.m11 + m.m22);
        m = {m.m00 * scale, m.m01 * scale, m.m02 * scale, m.m11 * scale, m.m12 * scale, m.m22 * scale};
        if (round > 0 && std::memcmp(&m, &lastStart, sizeof m) == 0) {
            m = result;
            break;
        }
        lastStart = m;
        for (int step = 0; step < 4; ++step) {
            t = Square(m);
            m = Square(t);
        }
    }
    double column[3];
    double len;
    if (m.m00 > m.m11 && m.m00 > m.m22) {
        column[0] = t.m00, column[1] = t.m01, column[2] = t.m02;
        len = std::sqrt(m.m00);
    } else if (m.m00 <= m.m11 && m.m11 > m.m22) {
        column[0] = t.m01, column[1] = t.m11, column[2] = t.m12;
        len = std::sqrt(m.m11);
    } else {
        column[0] = t.m02, column[1] = t.m12, column[2] = t.m22;
        len = std::sqrt(m.m22);
    }
    for (int c = 0; c < 3; ++c) gColorScratch.axis[c] = column[c] / len;
    return true;
}

static int FitAxisLevels(int levelCount) { return FitLevels(levelCount, false); }
static int FitAxisLevelsClamped(int levelCount) { return FitLevels(levelCount, true); }

// Rounds a palette with ends e0, e1 (weighted space) to 5:6:5 and assigns each texel the nearest
// entry. position[i] is texel i's place along the axis. Returns the total error.
static double RoundEndpoints565(int colours, const double* e0, const double* e1, const int* position,
                                int endpoints[2][3], int* index) {
    static const int kEntryOfPosition[2][4] = {{0, 2, 1, 0}, {0, 2, 3, 1}};
    const int* entryOf = kEntryOfPosition[colours == 4];
    const ColorWork& s = gColorScratch;
    const int n = s.n;
    // Per channel, the four combinations of the ends' candidates side by side: their palettes,
    // and the weighted value each gives a texel at every position.
    int values[3][4][4] = {};           // [channel][combination][entry]
    alignas(16) double at[3][4][4];     // [channel][position][combination]
    for (int c = 0; c < 3; ++c) {
        const double w = s.w[c];
        int bits = kChannelBits[c];
        int step = 1 << (8 - bits);
        auto expand = [bits](int q) { return q + (q >> bits); };
        int lowHigh[2][2];
        const double* ends[2] = {e0, e1};
        for (int e = 0; e < 2; ++e) {
            double v = w > 0 ? ends[e][c] / w * 255 : 0.0;
            int q = v > 255 ? 256 - step : FloorClamped(v, 0, 255);
            q &= 256 - step;
            if (v < expand(q) && q >= step) q -= step;
            lowHigh[e][0] = expand(q);
            lowHigh[e][1] = q + step < 256 ? expand(q + step) : expand(q);
        }
        for (int combo = 0; combo < 4; ++combo) {
            int x0 = lowHigh[0][combo >> 1], x1 = lowHigh[1][combo & 1];
            int* v = values[c][combo];
            v[0] = x0;
            v[1] = x1;
            if (colours == 3) {
                v[2] = (x0 + x1) / 2;
            } else {
                v[2] = (2 * x0 + x1 + 1) / 3;
                v[3] = (x0 + 2 * x1 + 1) / 3;
            }
            double weighted[4];
            for (int k = 0; k < 4; ++k) weighted[k] = v[k] * w * kInv255;
            for (int pos = 0; pos < 4; ++pos) at[c][pos][combo] = weighted[entryOf[pos]];
        }
    }
    // The error of every combination of every channel: one sum each, over the texels in order.
    __m128d err[3][2] = {};
    for (int i = 0; i < n; ++i) {
        int pos = position[i];
        for (int c = 0; c < 3; ++c) {
            __m128d point = _mm_set1_pd(s.p[c][i]);
            __m128d diff01 = _mm_sub_pd(_mm_load_pd(at[c][pos]), point);
            __m128d diff23 = _mm_sub_pd(_mm_load_pd(at[c][pos] + 2), point);
            err[c][0] = _mm_add_pd(err[c][0], _mm_mul_pd(diff01, diff01));
            err[c][1] = _mm_add_pd(err[c][1], _mm_mul_pd(diff23, diff23));
        }
    }
    alignas(16) double pal[3][4] = {};  // [channel][entry], weighted
    for (int c = 0; c < 3; ++c) {
        alignas(16) double e[4];
        _mm_store_pd(e, err[c][0]);
        _mm_store_pd(e + 2, err[c][1]);
        int bestCombo = 0;
        for (int combo = 1; combo < 4; ++combo)
            if (e[combo] < e[bestCombo]) bestCombo = combo;
        const int* best = values[c][bestCombo];
        int bits = kChannelBits[c];
        endpoints[0][c] = best[0] >> (8 - bits);
        endpoints[1][c] = best[1] >> (8 - bits);
        for (int k = 0; k < colours; ++k) pal[c][k] = best[k] * s.w[c] * kInv255;
    }
    // Each texel's nearest entry, two texels at a time: entry by entry in order, a strictly
    // smaller distance takes the texel.
    const double start = 2 * Dot(s.w, s.w);
    double total = 0;
    for (int i = 0; i < n; i += 2) {
        __m128d p0 = _mm_load_pd(&s.p[0][i]), p1 = _mm_load_pd(&s.p[1][i]), p2 = _mm_load_pd(&s.p[2][i]);
        __m128d best = _mm_set1_pd(start);
        __m128i bestEntry = _mm_setzero_si128();
        for (int k = 0; k < colours; ++k) {
            __m128d d0 = _mm_sub_pd(_mm_set1_pd(pal[0][k]), p0);
            __m128d d1 = _mm_sub_pd(_mm_set1_pd(pal[1][k]), p1);
            __m128d d2 = _mm_sub_pd(_mm_set1_pd(pal[2][k]), p2);
            __m128d dist = _mm_add_pd(_mm_add_pd(_mm_mul_pd(d0, d0), _mm_mul_pd(d1, d1)), _mm_mul_pd(d2, d2));
            __m128d closer = _mm_cmplt_pd(dist, best);
            best = _mm_or_pd(_mm_and_pd(closer, dist), _mm_andnot_pd(closer, best));
            __m128i take = _mm_castpd_si128(closer);
            bestEntry = _mm_or_si128(_mm_and_si128(take, _mm_set1_epi32(k)), _mm_andnot_si128(take, bestEntry));
        }
        alignas(16) double dist[2];
        alignas(16) int entry[4];
        _mm_store_pd(dist, best);
        _mm_store_si128(reinterpret_cast<__m128i*>(entry), bestEntry);
        index[i] = entry[0];
        total += dist[0];
        if (i + 1 < n) {
            index[i + 1] = entry[2];
            total += dist[1];
        }
    }
    return total;
}

// Rounds the fitted palette and, where a three-level fit may use four colours, two four-colour
// palettes stretched past either end; the least error wins (ties keep the earlier).
static void SearchPalette(ColorBlock* block, const double* e0, const double* e1) {
    const int n = gColorScratch.n;
    int bestEndpoints[2][3];
    int bestIndex[MAX_PIXEL_PER_BLOCK];
    int bestColours = block->outLevel;
    double bestErr = RoundEndpoints565(bestColours, e0, e1, gColorScratch.level, bestEndpoints, bestIndex);
    if (block->inLevel == 4 && block->outLevel == 3) {
        for (int alt = 0; alt < 2; ++alt) {
            double n0[3], n1[3];
            int position[MAX_PIXEL_PER_BLOCK];
            for (int c = 0; c < 3; ++c) {
                n0[c] = alt == 0 ? 1.5 * e0[c] - 0.5 * e1[c] : e0[c];
                n1[c] = alt == 0 ? e1[c] : -0.5 * e0[c] + 1.5 * e1[c];
            }
            for (int i = 0; i < n; ++i) position[i] = gColorScratch.level[i] + (alt == 0 ? 1 : 0);
            int endpoints[2][3];
            int index[MAX_PIXEL_PER_BLOCK];
            double err = RoundEndpoints565(4, n0, n1, position, endpoints, index);
            if (err < bestErr) {
                bestErr = err;
                bestColours = 4;
                for (int e = 0; e < 2; ++e)
                    for (int c = 0; c < 3; ++c) bestEndpoints[e][c] = endpoints[e][c];
                for (int i = 0; i < n; ++i) bestIndex[i] = index[i];
            }
        }
    }
    block->outLevel = bestColours;
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 3; ++c) block->endpoints[e][c] = bestEndpoints[e][c];
    for (int i = 0; i < n; ++i) block->index[i] = bestIndex[i];
}

static void QuantizeAsUniform(ColorBlock* block) {
    block->outLevel = QuantizeUniformBlock(block->inLevel, gColorScratch.n, gColorScratch.p, block->rgb[0],
                                           gColorScratch.w, block->endpoints, block->index);
}

// The last block quantised: its inputs bit for bit (count, colour count allowed, weights, colours)
// and its results. The result is a function of those inputs alone (the working state is rebuilt
// for every block), so a block equal to the last one (flat areas, repeated patterns) takes the
// last result as it is.
struct LastColorBlock {
    bool valid;
    int n, inLevel;
    double weights[3];
    double rgb[MAX_PIXEL_PER_BLOCK][3];
    int outLevel;
    int endpoints[2][3];
    int index[MAX_PIXEL_PER_BLOCK];
};
static LastColorBlock gLastColorBlock;

static bool RepeatsLastBlock(ColorBlock& block, int n) {
    const LastColorBlock& last = gLastColorBlock;
    if (!last.valid || last.n != n || last.inLevel != block.inLevel ||
        std::memcmp(last.weights, block.weights, sizeof last.weights) != 0 ||
        std::memcmp(last.rgb, block.rgb, sizeof(double) * 3 * static_cast<std::size_t>(n)) != 0)
        return false;
    block.outLevel = last.outLevel;
    std::memcpy(block.endpoints, last.endpoints, sizeof last.endpoints);
    std::memcpy(block.index, last.index, sizeof(int) * static_cast<std::size_t>(n));
    return true;
}

static void RememberLastBlock(const ColorBlock& block, int n) {
    LastColorBlock& last = gLastColorBlock;
    last.valid = true;
    last.n = n;
    last.inLevel = block.inLevel;
    std::memcpy(last.weights, block.weights, sizeof last.weights);
    std::memcpy(last.rgb, block.rgb, sizeof(double) * 3 * static_cast<std::size_t>(n));
    last.outLevel = block.outLevel;
    std::memcpy(last.endpoints, block.endpoints, sizeof last.endpoints);
    std::memcpy(last.index, block.index, sizeof(int) * static_cast<std::size_t>(n));
}

static void QuantizeFreshBlock(ColorBlock* block, int n) {
    ColorWork& s = gColorScratch;
    s.n = n;
    // A weight that is not positive and finite counts as 0: that channel drops out of the measure.
    for (int c = 0; c < 3; ++c) {
        double wc = block->weights[c];
        s.w[c] = wc > 0 && std::isfinite(wc) ? wc : 0.0;
    }
    // The weighted points, and whether every texel lies within the tolerance of texel 0: two texels
    // at a time (their six values are three registers, regrouped by channel), then an odd last.
    const __m128d w0 = _mm_set1_pd(s.w[0]), w1 = _mm_set1_pd(s.w[1]), w2 = _mm_set1_pd(s.w[2]);
    const __m128d first0 = _mm_set1_pd(block->rgb[0][0]), first1 = _mm_set1_pd(block->rgb[0][1]);
    const __m128d first2 = _mm_set1_pd(block->rgb[0][2]);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m128d tolerance = _mm_set1_pd(kUniformTolerance);
    __m128d near = _mm_castsi128_pd(_mm_set1_epi32(-1));
    int i = 0;
    for (; i + 1 < n; i += 2) {
        const double* v = block->rgb[i];
        __m128d a = _mm_loadu_pd(v), b = _mm_loadu_pd(v + 2), c = _mm_loadu_pd(v + 4);
        __m128d red = _mm_shuffle_pd(a, b, 2), green = _mm_shuffle_pd(a, c, 1), blue = _mm_shuffle_pd(b, c, 2);
        _mm_store_pd(&s.p[0][i], _mm_mul_pd(w0, red));
        _mm_store_pd(&s.p[1][i], _mm_mul_pd(w1, green));
        _mm_store_pd(&s.p[2][i], _mm_mul_pd(w2, blue));
        near = _mm_and_pd(near, _mm_cmplt_pd(_mm_and_pd(_mm_sub_pd(red, first0), magnitude), tolerance));
        near = _mm_and_pd(near, _mm_cmplt_pd(_mm_and_pd(_mm_sub_pd(green, first1), magnitude), tolerance));
        near = _mm_and_pd(near, _mm_cmplt_pd(_mm_and_pd(_mm_sub_pd(blue, first2), magnitude), tolerance));
    }
    bool uniform = _mm_movemask_pd(near) == 3;
    if (i < n) {
        for (int c = 0; c < 3; ++c) {
            s.p[c][i] = s.w[c] * block->rgb[i][c];
            if (!(std::fabs(block->rgb[i][c] - block->rgb[0][c]) < kUniformTolerance)) uniform = false;
            s.p[c][i + 1] = 0;
        }
    }
    if (uniform) return QuantizeAsUniform(block);

    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += s.p[c][i];
        s.mean[c] = sum / n;
        s.lower[c] = -s.mean[c];
        s.upper[c] = s.w[c] - s.mean[c];
        for (int i = 0; i < n; ++i) s.d[c][i] = s.p[c][i] - s.mean[c];
        if (n % 2 != 0) s.d[c][n] = 0;
    }
    s.dConstantKnown = false;
    // Points that differ only in channels without weight coincide in the weighted space.
    if (!FindPrincipalAxis()) return QuantizeAsUniform(block);

    int L = FitAxisLevels(block->inLevel - 1);
    bool outside = false;
    for (int c = 0; c < 3; ++c) {
        double lo = s.lower[c], hi = s.upper[c];
        double e0 = s.e0[c], e1 = s.e1[c];
        if (e0 < lo || e0 > hi || e1 < lo || e1 > hi) outside = true;
    }
    if (outside) L = FitAxisLevelsClamped(block->inLevel - 1);
    if (L == 0) return QuantizeAsUniform(block);

    block->outLevel = L + 1;
    double e0[3], e1[3];
    for (int c = 0; c < 3; ++c) {
        e0[c] = s.e0[c] + s.mean[c];
        e1[c] = s.e1[c] + s.mean[c];
    }
    SearchPalette(block, e0, e1);
}

void QuantizeColorBlock(ColorBlock* block) {
    if (block == nullptr || block->n <= 0) return;
    const int n = block->n < MAX_PIXEL_PER_BLOCK ? block->n : MAX_PIXEL_PER_BLOCK;
    block->inLevel = block->inLevel >= 4 ? 4 : 3;
    if (RepeatsLastBlock(*block, n)) return;
    QuantizeFreshBlock(block, n);
    RememberLastBlock(*block, n);
}
