// Interpolated alpha quantiser: up to five candidate fits (eight levels, six levels, and six
// levels with alpha 0 and/or full alpha on the fixed codes 6 and 7); the least error wins among
// those that honour the keep-alpha requests.
#include "codec/alpha_quantizer.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "codec/numeric.h"

namespace {

constexpr int kMaxValues = 16;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The fit's scratch: static working state of one FitAlphaLevels call.
struct AlphaFitWork {
    double c[kMaxValues];      // centred values
    double constant;           // sum of c_i^2
    const LevelTerm* terms;    // of the fit's level count
    int level[kMaxValues];
    int count[MAX_ALPHA_LEVELS];
    int used;
};
AlphaFitWork gAlphaFitScratch;

// Constrained least-squares ends from the fit's sums, and the fit's error (squared distances of
// the values to their levels' positions, less the constant sum of c_i^2).
struct AlphaLine {
    double s, kbar, d;
    double e0, e1, err;
};

void FinishAlphaLine(AlphaLine* f, int n, int levelCount, double lower, double upper, const int* level) {
    const AlphaFitWork& w = gAlphaFitScratch;
    double e0u = -f->kbar * f->s / f->d;
    double e1u = (levelCount - f->kbar) * f->s / f->d;
    ClampLineEnds(e0u, e1u, lower, upper, CouplingOf(SumLevelTerms(w.terms, level, n)), &f->e0, &f->e1);
    const double span = f->e1 - f->e0;
    double total = 0;
    for (int i = 0; i < n; ++i) {
        double u = w.terms[level[i]].u;
        double diff = f->e0 + u * span - w.c[i];
        total += diff * diff;
    }
    f->err = total - w.constant;
}

}  // namespace

double FitAlphaLevels(int levelCount, int count, const double* values, int* alpha0, int* alpha1,
                      int* codes) {
    if (count <= 0) return 0;
    int n = count < kMaxValues ? count : kMaxValues;
    int M = levelCount < 2 ? 2 : (levelCount > MAX_ALPHA_LEVELS ? MAX_ALPHA_LEVELS : levelCount);
    int L = M - 1;

    double sum = 0, vmin = values[0], vmax = values[0];
    for (int i = 0; i < n; ++i) {
        sum += values[i];
        if (values[i] < vmin) vmin = values[i];
        if (values[i] > vmax) vmax = values[i];
    }
    double mean = sum / n;
    double constant = 0;
    for (int i = 0; i < n; ++i) {
        gAlphaFitScratch.c[i] = values[i] - mean;
        gAlphaFitScratch.level[i] = 0;
        constant += gAlphaFitScratch.c[i] * gAlphaFitScratch.c[i];
    }
    gAlphaFitScratch.constant = constant;
    gAlphaFitScratch.terms = LevelTermTable()[L];
    double lower = -mean, upper = 1 - mean;
    double e0 = vmin - mean, e1 = vmax - mean;
    bool first = true;
    int counter = 64;
    for (;;) {
        bool changed = first;
        first = false;
        double thr[MAX_ALPHA_LEVELS];
        for (int k = 0; k < L; ++k) thr[k] = e0 + (k + 0.5) * (e1 - e0) / L;
        for (int k = 0; k < MAX_ALPHA_LEVELS; ++k) gAlphaFitScratch.count[k] = 0;
        // A value's level: the first whose threshold lies above it, else the last. With ascending
        // thresholds that is the number of thresholds it is not below, found by halving among
        // eight (those past L at infinity; a NaN or infinite value counts past L and takes L).
        bool ascending = true;
        for (int k = 1; k < L; ++k) ascending &= thr[k - 1] <= thr[k];
        for (int k = L; k < MAX_ALPHA_LEVELS; ++k) thr[k] = kInfinity;
        for (int i = 0; i < n; ++i) {
            int lev = 0;
            double c = gAlphaFitScratch.c[i];
            if (ascending) {
                if (!(c < thr[3])) lev = 4;
                if (!(c < thr[lev + 1])) lev += 2;
                if (!(c < thr[lev])) lev += 1;
                if (lev > L) lev = L;
            } else {
                lev = L;
                for (int k = L - 1; k >= 0; --k)
                    if (c < thr[k]) lev = k;
            }
            if (lev != gAlphaFitScratch.level[i]) changed = true;
            gAlphaFitScratch.level[i] = lev;
            ++gAlphaFitScratch.count[lev];
        }
        gAlphaFitScratch.used = 0;
        for (int k = 0; k <= L; ++k) gAlphaFitScratch.used += gAlphaFitScratch.count[k] != 0;
        if (gAlphaFitScratch.used == 1) break;

        AlphaLine fit;
        int ksum = 0, k2sum = 0;
        fit.s = 0;
        for (int i = 0; i < n; ++i) {
            fit.s += gAlphaFitScratch.level[i] * gAlphaFitScratch.c[i];
            ksum += gAlphaFitScratch.level[i];
            k2sum += gAlphaFitScratch.level[i] * gAlphaFitScratch.level[i];
        }
        fit.kbar = static_cast<double>(ksum) / n;
        fit.d = k2sum - n * fit.kbar * fit.kbar;
        if (!(fit.d > 0)) break;
        FinishAlphaLine(&fit, n, L, lower, upper, gAlphaFitScratch.level);
        e0 = fit.e0;
        e1 = fit.e1;

        if (counter == 0) break;
        --counter;
        if (changed) continue;

        // Unchanged classification: try moving one value to a neighbouring level.
        // Each level's largest and smallest value, the first of equals, in one pass: nothing moves
        // until a move is taken.
        int highest[MAX_ALPHA_LEVELS], lowest[MAX_ALPHA_LEVELS];
        for (int k = 0; k <= L; ++k) highest[k] = lowest[k] = -1;
        for (int i = 0; i < n; ++i) {
            const int k = gAlphaFitScratch.level[i];
            const double* c = gAlphaFitScratch.c;
            if (highest[k] < 0 || c[i] > c[highest[k]]) highest[k] = i;
            if (lowest[k] < 0 || c[i] < c[lowest[k]]) lowest[k] = i;
        }
        bool taken = false;
        for (int pass = 0; pass < 2 && !taken; ++pass) {
            int delta = pass == 0 ? +1 : -1;
            for (int k = pass == 0 ? 0 : 1; k <= (pass == 0 ? L - 1 : L) && !taken; ++k) {
                const int* count = gAlphaFitScratch.count;
                if (count[k] == 0 || (count[k] == 1 && gAlphaFitScratch.used < 3)) continue;
                const int j = delta > 0 ? highest[k] : lowest[k];
                AlphaLine cand;
                cand.s = fit.s + delta * gAlphaFitScratch.c[j];
                cand.kbar = fit.kbar + static_cast<double>(delta) / n;
                cand.d = fit.d + 2.0 * delta * (k - fit.kbar) + 1 - 1.0 / n;
                if (!(cand.d > 0)) continue;
                int moved[kMaxValues];
                std::memcpy(moved, gAlphaFitScratch.level, sizeof moved);
                moved[j] = k + delta;
                FinishAlphaLine(&cand, n, L, lower, upper, moved);
                if (cand.err < fit.err) {
                    e0 = cand.e0;
                    e1 = cand.e1;
                    gAlphaFitScratch.level[j] = k + delta;
                    taken = true;
                }
            }
        }
        if (!taken) break;
    }

    // Final rounding: endpoints to 8 bits, the rounded palette, each value's nearest entry.
    int a0 = FloorClamped((mean + e0) * 255 + 0.5, 0, 255);
    int a1 = FloorClamped((mean + e1) * 255 + 0.5, 0, 255);
    double palette[MAX_ALPHA_LEVELS] = {static_cast<double>(a0), static_cast<double>(a1)};
    for (int k = 2; k < M; ++k) palette[k] = ((M - k) * a0 + (k - 1) * a1 + (M - 2) / 2) / (M - 1);
    double err = 0;
    for (int i = 0; i < n; ++i) {
        double target = 255 * values[i];
        int best = 0;
        double bestDiff = std::fabs(palette[0] - target);
        for (int k = 1; k < M; ++k) {
            double dist = std::fabs(palette[k] - target);
            if (dist < bestDiff) {
                best = k;
                bestDiff = dist;
            }
        }
        codes[i] = best;
        err += bestDiff * bestDiff;
    }
    *alpha0 = a0;
    *alpha1 = a1;
    return err;
}

namespace {

struct AlphaCandidate {
    int levels;
    bool zeroSpecial;  // value 0.0 is coded 6 and left out of the fit
    bool oneSpecial;   // value 1.0 is coded 7 and left out of the fit
    bool tried;
    int count;
    double values[kMaxValues];
    int a0, a1;
    int codes[kMaxValues];
    double err;
};
// The quantiser's scratch: the five candidates of the current block.
AlphaCandidate gAlphaCandidates[5];

// The last block quantised: its inputs bit for bit (count, values, keep requests) and its
// results. The result is a function of those inputs alone, so a block equal to the last one
// (opaque or flat areas, repeated patterns) takes the last result as it is.
struct LastAlphaBlock {
    bool valid;
    int n;
    bool keepZero, keepOne;
    float alpha[kMaxValues];
    int levels, alpha0, alpha1;
    int code[kMaxValues];
};
LastAlphaBlock gLastAlphaBlock;

bool RepeatsLastAlphaBlock(AlphaBlock* block, int n) {
    const LastAlphaBlock& last = gLastAlphaBlock;
    if (!last.valid || last.n != n || last.keepZero != (block->keepZero != 0) ||
        last.keepOne != (block->keepOne != 0) ||
        std::memcmp(last.alpha, block->alpha, sizeof(float) * static_cast<std::size_t>(n)) != 0)
        return false;
    block->levels = last.levels;
    block->alpha0 = last.alpha0;
    block->alpha1 = last.alpha1;
    std::memcpy(block->code, last.code, sizeof(int) * static_cast<std::size_t>(n));
    return true;
}

void RememberLastAlphaBlock(const AlphaBlock& block, int n) {
    LastAlphaBlock& last = gLastAlphaBlock;
    last.valid = true;
    last.n = n;
    last.keepZero = block.keepZero != 0;
    last.keepOne = block.keepOne != 0;
    std::memcpy(last.alpha, block.alpha, sizeof(float) * static_cast<std::size_t>(n));
    last.levels = block.levels;
    last.alpha0 = block.alpha0;
    last.alpha1 = block.alpha1;
    std::memcpy(last.code, block.code, sizeof(int) * static_cast<std::size_t>(n));
}

void QuantizeFreshAlphaBlock(AlphaBlock* block, int n) {
    bool hasZero = false, hasOne = false;
    for (int i = 0; i < n; ++i) {
        hasZero |= block->alpha[i] == 0.0f;
        hasOne |= block->alpha[i] == 1.0f;
    }
    static const struct { int levels; bool zero, one; } kShape[5] = {
        {8, false, false}, {6, false, false}, {6, true, false}, {6, false, true}, {6, true, true}};
    for (int k = 0; k < 5; ++k) {
        AlphaCandidate& cand = gAlphaCandidates[k];
        cand.levels = kShape[k].levels;
        cand.zeroSpecial = kShape[k].zero;
        cand.oneSpecial = kShape[k].one;
        cand.tried = k < 2 || (k == 2 && hasZero) || (k == 3 && hasOne) || (k == 4 && (hasZero || hasOne));
        cand.count = 0;
        if (!cand.tried) continue;  // its list is never read
        for (int i = 0; i < n; ++i) {
            float a = block->alpha[i];
            if ((cand.zeroSpecial && a == 0.0f) || (cand.oneSpecial && a == 1.0f)) continue;
            cand.values[cand.count++] = a;
        }
    }
    bool keepZero = block->keepZero != 0 && hasZero;
    bool keepOne = block->keepOne != 0 && hasOne;
    int winner = -1;
    for (int k = 0; k < 5; ++k) {
        AlphaCandidate& cand = gAlphaCandidates[k];
        if (!cand.tried) continue;
        // A candidate with nothing left to fit holds all its values on the fixed codes; its
        // endpoints are 0 and 0, which the encoder writes as a valid six-level block.
        cand.a0 = cand.a1 = 0;
        if (k == 4 && !(hasZero && hasOne)) {
            // Without one of the two special values the list is that of the candidate that sets
            // aside the other (same level count too): its fit stands.
            const AlphaCandidate& same = gAlphaCandidates[hasZero ? 2 : 3];
            cand.a0 = same.a0;
            cand.a1 = same.a1;
            std::memcpy(cand.codes, same.codes, sizeof cand.codes);
            cand.err = same.err;
        } else {
            cand.err = FitAlphaLevels(cand.levels, cand.count, cand.values, &cand.a0, &cand.a1, cand.codes);
        }
        bool eligible = true;
        if (keepZero && !cand.zeroSpecial && cand.a0 != 0 && cand.a1 != 0) eligible = false;
        if (keepOne && !cand.oneSpecial && cand.a0 != 255 && cand.a1 != 255) eligible = false;
        if (eligible && (winner < 0 || cand.err < gAlphaCandidates[winner].err)) winner = k;
    }
    if (winner < 0) winner = 0;  // not reached: a request in force always leaves candidate 4
    const AlphaCandidate& win = gAlphaCandidates[winner];
    block->levels = win.levels;
    block->alpha0 = win.a0;
    block->alpha1 = win.a1;
    int next = 0;
    for (int i = 0; i < n; ++i) {
        float a = block->alpha[i];
        if (win.zeroSpecial && a == 0.0f) block->code[i] = 6;
        else if (win.oneSpecial && a == 1.0f) block->code[i] = 7;
        else block->code[i] = win.codes[next++];
    }
}

}  // namespace

void QuantizeAlphaBlock(AlphaBlock* block) {
    int n = block->n < 0 ? 0 : (block->n > kMaxValues ? kMaxValues : block->n);
    if (RepeatsLastAlphaBlock(block, n)) return;
    QuantizeFreshAlphaBlock(block, n);
    RememberLastAlphaBlock(*block, n);
}
