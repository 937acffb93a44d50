// Colour block quantiser: principal axis, iterative fit of evenly spaced levels along it (with a
// variant that keeps the ends inside the colour cube), palette search and rounding to 5:6:5.
// Working state is static and rebuilt for every block.
#include "codec/color_quantizer.h"

#include <cmath>

#include "codec/numeric.h"

namespace {

constexpr double kUniformTolerance = 0.00048828125;  // 1/2048
constexpr double kInv255 = 1.0 / 255.0;

// The quantiser's scratch: per-block working state, rebuilt for every block.
struct ColorWork {
    int n;
    double w[3];                          // clamped weights
    double p[MAX_PIXEL_PER_BLOCK][3];     // weighted points
    double mean[3];
    double d[MAX_PIXEL_PER_BLOCK][3];     // centred points
    double dConstant;                     // sum of |d_i|^2
    double lower[3], upper[3];            // cube bounds relative to the mean
    double axis[3];
    double t[MAX_PIXEL_PER_BLOCK];        // projections on the axis
    int level[MAX_PIXEL_PER_BLOCK];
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

void Project() {
    for (int i = 0; i < gColorScratch.n; ++i) gColorScratch.t[i] = Dot(gColorScratch.d[i], gColorScratch.axis);
}

// Sum of squared distances of the points to their levels' positions on the line, less the
// constant sum of |d_i|^2 (the same measure as the unconstrained fit's -|A|^2 / D).
double DistanceError(const int* level, int levelCount, const double* e0, const double* e1) {
    double total = 0;
    for (int i = 0; i < gColorScratch.n; ++i) {
        double u = static_cast<double>(level[i]) / levelCount;
        for (int c = 0; c < 3; ++c) {
            double diff = e0[c] + u * (e1[c] - e0[c]) - gColorScratch.d[i][c];
            total += diff * diff;
        }
    }
    return total - gColorScratch.dConstant;
}

// Ends and error of a fit from its sums; the clamped variant keeps the ends inside the cube.
void FinishFit(LineFit* f, int levelCount, bool clamped, const int* level) {
    for (int c = 0; c < 3; ++c) {
        f->e0[c] = -f->s1 * f->a[c] / f->d;
        f->e1[c] = (gColorScratch.n * levelCount - f->s1) * f->a[c] / f->d;
    }
    if (!clamped) {
        f->err = -Dot(f->a, f->a) / f->d;
        return;
    }
    LevelTerms h;
    for (int i = 0; i < gColorScratch.n; ++i) h.add(level[i], levelCount);
    for (int c = 0; c < 3; ++c)
        ClampLineEnds(f->e0[c], f->e1[c], gColorScratch.lower[c], gColorScratch.upper[c], h, &f->e0[c], &f->e1[c]);
    f->err = DistanceError(level, levelCount, f->e0, f->e1);
}

void Refit(LineFit* f, int levelCount, bool clamped) {
    int s1 = 0, s2 = 0;
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < gColorScratch.n; ++i) {
        int k = gColorScratch.level[i];
        s1 += k;
        s2 += k * k;
        for (int c = 0; c < 3; ++c) sum[c] += k * gColorScratch.d[i][c];
    }
    f->s1 = s1;
    f->d = static_cast<double>(gColorScratch.n) * (gColorScratch.n * s2 - s1 * s1);
    for (int c = 0; c < 3; ++c) f->a[c] = gColorScratch.n * sum[c];
    FinishFit(f, levelCount, clamped, gColorScratch.level);
}

// Tries moving one texel to a neighbouring level (upwards first, then downwards); takes the
// first move whose fit error is not greater than the current one.
bool TryMoves(LineFit* fit, int levelCount, bool clamped) {
    for (int pass = 0; pass < 2; ++pass) {
        int delta = pass == 0 ? +1 : -1;
        int kFirst = pass == 0 ? 0 : 1;
        int kLast = pass == 0 ? levelCount - 1 : levelCount;
        for (int k = kFirst; k <= kLast; ++k) {
            if (gColorScratch.count[k] == 0 || (gColorScratch.count[k] == 1 && gColorScratch.used < 3)) continue;
            int j = -1;
            for (int i = 0; i < gColorScratch.n; ++i) {
                if (gColorScratch.level[i] != k) continue;
                const double* t = gColorScratch.t;
                if (j < 0 || (delta > 0 ? t[i] > t[j] : t[i] < t[j])) j = i;
            }
            LineFit cand;
            cand.s1 = fit->s1 + delta;
            cand.d = fit->d + gColorScratch.n * ((gColorScratch.n - 1) + 2.0 * delta * (gColorScratch.n * k - fit->s1));
            if (!(cand.d > 0)) continue;
            for (int c = 0; c < 3; ++c) cand.a[c] = fit->a[c] + gColorScratch.n * delta * gColorScratch.d[j][c];
            int moved[MAX_PIXEL_PER_BLOCK];
            for (int i = 0; i < gColorScratch.n; ++i) moved[i] = gColorScratch.level[i];
            moved[j] = k + delta;
            FinishFit(&cand, levelCount, clamped, moved);
            if (cand.err <= fit->err) {
                *fit = cand;
                gColorScratch.level[j] = k + delta;
                if (--gColorScratch.count[k] == 0) --gColorScratch.used;
                if (gColorScratch.count[k + delta]++ == 0) ++gColorScratch.used;
                return true;
            }
        }
    }
    return false;
}

// Fits levelCount + 1 evenly spaced levels along the axis; returns the final level count, 0 when
// every texel ends on one level. Leaves the levels, ends (e0, e1) and axis in the scratch.
int FitLevels(int levelCount, bool clamped) {
    int L = levelCount;
    Project();
    double tmin = gColorScratch.t[0], tmax = gColorScratch.t[0];
    for (int i = 1; i < gColorScratch.n; ++i) {
        if (gColorScratch.t[i] < tmin) tmin = gColorScratch.t[i];
        if (gColorScratch.t[i] > tmax) tmax = gColorScratch.t[i];
    }
    for (int i = 0; i < gColorScratch.n; ++i) gColorScratch.level[i] = -1;
    for (int c = 0; c < 3; ++c) gColorScratch.e0[c] = gColorScratch.e1[c] = 0;
    LineFit fit{};
    int counter = 20;
    for (;;) {
        bool changed = false;
        double thr[MAX_RGB_LEVELS];
        for (int k = 0; k < L; ++k) thr[k] = tmin + (k + 0.5) * (tmax - tmin) / L;
        for (int k = 0; k < MAX_RGB_LEVELS; ++k) gColorScratch.count[k] = 0;
        for (int i = 0; i < gColorScratch.n; ++i) {
            int lev = L;
            for (int k = 0; k < L; ++k) {
                if (gColorScratch.t[i] < thr[k]) {
                    lev = k;
                    break;
                }
            }
            if (lev != gColorScratch.level[i]) changed = true;
            gColorScratch.level[i] = lev;
            ++gColorScratch.count[lev];
        }
        gColorScratch.used = 0;
        for (int k = 0; k <= L; ++k) gColorScratch.used += gColorScratch.count[k] != 0;
        if (gColorScratch.used == 1) return 0;
        if (counter < 0) break;
        --counter;
        if (changed) {
            Refit(&fit, L, clamped);
        } else {
            changed = TryMoves(&fit, L, clamped);
        }
        if (changed) {
            for (int c = 0; c < 3; ++c) {
                gColorScratch.e0[c] = fit.e0[c];
                gColorScratch.e1[c] = fit.e1[c];
                gColorScratch.axis[c] = fit.a[c];
            }
            tmin = Dot(gColorScratch.e0, gColorScratch.axis);
            tmax = Dot(gColorScratch.e1, gColorScratch.axis);
            Project();
            if (counter != 0) continue;
        }
        // Level rules.
        if (gColorScratch.used == 2 && (gColorScratch.count[0] == 0 || gColorScratch.count[L] == 0)) {
            int i0 = 0;
            while (gColorScratch.count[i0] == 0) ++i0;
            int i1 = i0 + 1;
            while (gColorScratch.count[i1] == 0) ++i1;
            double f0 = static_cast<double>(i0) / L, f1 = static_cast<double>(i1) / L;
            for (int c = 0; c < 3; ++c) {
                double e0 = gColorScratch.e0[c], e1 = gColorScratch.e1[c];
                gColorScratch.e0[c] = e0 + f0 * (e1 - e0);
                gColorScratch.e1[c] = e0 + f1 * (e1 - e0);
            }
            double t0 = tmin, t1 = tmax;
            tmin = t0 + f0 * (t1 - t0);
            tmax = t0 + f1 * (t1 - t0);
            continue;
        }
        if (L == 3 && gColorScratch.used == 3 && gColorScratch.count[0] == 0) {
            for (int c = 0; c < 3; ++c)
                gColorScratch.e0[c] = 2.0 / 3.0 * gColorScratch.e0[c] + 1.0 / 3.0 * gColorScratch.e1[c];
            tmin = 2.0 / 3.0 * tmin + 1.0 / 3.0 * tmax;
            L = 2;
            continue;
        }
        if (L == 3 && gColorScratch.used == 3 && gColorScratch.count[3] == 0) {
            for (int c = 0; c < 3; ++c)
                gColorScratch.e1[c] = 1.0 / 3.0 * gColorScratch.e0[c] + 2.0 / 3.0 * gColorScratch.e1[c];
            tmax = 1.0 / 3.0 * tmin + 2.0 / 3.0 * tmax;
            L = 2;
            continue;
        }
        if (!changed) break;
    }
    return L;
}

}  // namespace

// Power iteration on the covariance of the centred points: the axis is the dominant eigenvector.
// Returns false when the points do not spread (zero covariance).
static bool FindPrincipalAxis() {
    double m[3][3];
    for (int x = 0; x < 3; ++x) {
        for (int y = x; y < 3; ++y) {
            double s = 0;
            for (int i = 0; i < gColorScratch.n; ++i) s += gColorScratch.d[i][x] * gColorScratch.d[i][y];
            m[x][y] = m[y][x] = s;
        }
    }
    if (!(m[0][0] + m[1][1] + m[2][2] > 0)) return false;
    double t[3][3] = {};
    auto square = [](const double (&a)[3][3], double (&r)[3][3]) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * a[0][j] + a[i][1] * a[1][j] + a[i][2] * a[2][j];
    };
    for (int round = 0; round < 3; ++round) {
        double scale = 3.5 / (m[0][0] + m[1][1] + m[2][2]);
        for (auto& row : m)
            for (double& v : row) v *= scale;
        for (int s = 0; s < 4; ++s) {
            square(m, t);
            square(t, m);
        }
    }
    int k;
    if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) k = 0;
    else if (m[0][0] <= m[1][1] && m[1][1] > m[2][2]) k = 1;
    else k = 2;
    double len = std::sqrt(m[k][k]);
    for (int c = 0; c < 3; ++c) gColorScratch.axis[c] = t[c][k] / len;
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
    double pal[4][3];
    for (int c = 0; c < 3; ++c) {
        int bits = kChannelBits[c];
        int step = 1 << (8 - bits);
        auto expand = [bits](int q) { return q + (q >> bits); };
        int lowHigh[2][2];
        const double* ends[2] = {e0, e1};
        for (int e = 0; e < 2; ++e) {
            double v = gColorScratch.w[c] > 0 ? ends[e][c] / gColorScratch.w[c] * 255 : 0.0;
            int q = v > 255 ? 256 - step : FloorClamped(v, 0, 255);
            q &= 256 - step;
            if (v < expand(q) && q >= step) q -= step;
            lowHigh[e][0] = expand(q);
            lowHigh[e][1] = q + step < 256 ? expand(q + step) : expand(q);
        }
        double best = 0;
        int bestCombo = -1;
        int bestValues[4] = {};
        for (int combo = 0; combo < 4; ++combo) {
            int x0 = lowHigh[0][combo >> 1], x1 = lowHigh[1][combo & 1];
            int values[4] = {x0, x1, 0, 0};
            if (colours == 3) {
                values[2] = (x0 + x1) / 2;
            } else {
                values[2] = (2 * x0 + x1 + 1) / 3;
                values[3] = (x0 + 2 * x1 + 1) / 3;
            }
            double err = 0;
            for (int i = 0; i < gColorScratch.n; ++i) {
                double diff = values[entryOf[position[i]]] * gColorScratch.w[c] * kInv255 - gColorScratch.p[i][c];
                err += diff * diff;
            }
            if (bestCombo < 0 || err < best) {
                best = err;
                bestCombo = combo;
                for (int k = 0; k < 4; ++k) bestValues[k] = values[k];
            }
        }
        endpoints[0][c] = bestValues[0] >> (8 - bits);
        endpoints[1][c] = bestValues[1] >> (8 - bits);
        for (int k = 0; k < colours; ++k) pal[k][c] = bestValues[k] * gColorScratch.w[c] * kInv255;
    }
    double total = 0;
    double start = 2 * Dot(gColorScratch.w, gColorScratch.w);
    for (int i = 0; i < gColorScratch.n; ++i) {
        double best = start;
        int bestEntry = 0;
        for (int k = 0; k < colours; ++k) {
            double dist = 0;
            for (int c = 0; c < 3; ++c) {
                double diff = pal[k][c] - gColorScratch.p[i][c];
                dist += diff * diff;
            }
            if (dist < best) {
                best = dist;
                bestEntry = k;
            }
        }
        index[i] = bestEntry;
        total += best;
    }
    return total;
}

// Rounds the fitted palette and, where a three-level fit may use four colours, two four-colour
// palettes stretched past either end; the least error wins (ties keep the earlier).
static void SearchPalette(ColorBlock* block, const double* e0, const double* e1) {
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
            for (int i = 0; i < gColorScratch.n; ++i) position[i] = gColorScratch.level[i] + (alt == 0 ? 1 : 0);
            int endpoints[2][3];
            int index[MAX_PIXEL_PER_BLOCK];
            double err = RoundEndpoints565(4, n0, n1, position, endpoints, index);
            if (err < bestErr) {
                bestErr = err;
                bestColours = 4;
                for (int e = 0; e < 2; ++e)
                    for (int c = 0; c < 3; ++c) bestEndpoints[e][c] = endpoints[e][c];
                for (int i = 0; i < gColorScratch.n; ++i) bestIndex[i] = index[i];
            }
        }
    }
    block->outLevel = bestColours;
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 3; ++c) block->endpoints[e][c] = bestEndpoints[e][c];
    for (int i = 0; i < gColorScratch.n; ++i) block->index[i] = bestIndex[i];
}

static void QuantizeAsUniform(ColorBlock* block) {
    block->outLevel = QuantizeUniformBlock(block->inLevel, gColorScratch.n, gColorScratch.p, block->rgb[0],
                                           gColorScratch.w, block->endpoints, block->index);
}

void QuantizeColorBlock(ColorBlock* block) {
    if (block == nullptr || block->n <= 0) return;
    gColorScratch.n = block->n < MAX_PIXEL_PER_BLOCK ? block->n : MAX_PIXEL_PER_BLOCK;
    block->inLevel = block->inLevel >= 4 ? 4 : 3;
    // A weight that is not positive and finite counts as 0: that channel drops out of the measure.
    for (int c = 0; c < 3; ++c) {
        double wc = block->weights[c];
        gColorScratch.w[c] = wc > 0 && std::isfinite(wc) ? wc : 0.0;
    }
    bool uniform = true;
    for (int i = 0; i < gColorScratch.n; ++i) {
        for (int c = 0; c < 3; ++c) {
            gColorScratch.p[i][c] = gColorScratch.w[c] * block->rgb[i][c];
            if (!(std::fabs(block->rgb[i][c] - block->rgb[0][c]) < kUniformTolerance)) uniform = false;
        }
    }
    if (uniform) return QuantizeAsUniform(block);

    gColorScratch.dConstant = 0;
    for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int i = 0; i < gColorScratch.n; ++i) s += gColorScratch.p[i][c];
        gColorScratch.mean[c] = s / gColorScratch.n;
        gColorScratch.lower[c] = -gColorScratch.mean[c];
        gColorScratch.upper[c] = gColorScratch.w[c] - gColorScratch.mean[c];
    }
    for (int i = 0; i < gColorScratch.n; ++i) {
        for (int c = 0; c < 3; ++c) {
            gColorScratch.d[i][c] = gColorScratch.p[i][c] - gColorScratch.mean[c];
            gColorScratch.dConstant += gColorScratch.d[i][c] * gColorScratch.d[i][c];
        }
    }
    // Points that differ only in channels without weight coincide in the weighted space.
    if (!FindPrincipalAxis()) return QuantizeAsUniform(block);

    int L = FitAxisLevels(block->inLevel - 1);
    bool outside = false;
    for (int c = 0; c < 3; ++c) {
        double lo = gColorScratch.lower[c], hi = gColorScratch.upper[c];
        double e0 = gColorScratch.e0[c], e1 = gColorScratch.e1[c];
        if (e0 < lo || e0 > hi || e1 < lo || e1 > hi) outside = true;
    }
    if (outside) L = FitAxisLevelsClamped(block->inLevel - 1);
    if (L == 0) return QuantizeAsUniform(block);

    block->outLevel = L + 1;
    double e0[3], e1[3];
    for (int c = 0; c < 3; ++c) {
        e0[c] = gColorScratch.e0[c] + gColorScratch.mean[c];
        e1[c] = gColorScratch.e1[c] + gColorScratch.mean[c];
    }
    SearchPalette(block, e0, e1);
}
