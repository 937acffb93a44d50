// Uniform blocks: every coloured texel has one colour, which is matched exactly where a pair of
// 5:6:5 codes can produce it, through a table of code pairs built once.
#include <cstdlib>

#include "codec/color_quantizer.h"
#include "codec/numeric.h"

namespace {

// [value][channel][mode], built on the first uniform block and kept for the life of the library.
UniformPairEntry gUniformPairTable[256][3][3];
bool gUniformPairTableBuilt = false;

int PairModeValue(int mode, int x0, int x1) {
    switch (mode) {
        case kPairEndpoint0: return x0;
        case kPairMean3: return (x0 + x1) / 2;
        default: return (x0 + 2 * x1 + 1) / 3;
    }
}

// For each value, channel and mode, the first pair found walking both codes downwards from the
// largest, replaced by a later pair whose expanded values lie closer together than the stored
// (top-aligned) codes do.
void BuildPairTable() {
    for (int c = 0; c < 3; ++c) {
        int bits = kChannelBits[c];
        int shift = 8 - bits;
        int maxCode = (1 << bits) - 1;
        for (int code0 = maxCode; code0 >= 0; --code0) {
            for (int code1 = maxCode; code1 >= 0; --code1) {
                int x0 = ExpandCode(code0, bits);
                int x1 = ExpandCode(code1, bits);
                for (int m = 0; m < 3; ++m) {
                    UniformPairEntry& e = gUniformPairTable[PairModeValue(m, x0, x1)][c][m];
                    if (!e.valid || std::abs(x1 - x0) < std::abs(e.code1 - e.code0)) {
                        e.valid = 1;
                        e.code0 = static_cast<std::uint8_t>(code0 << shift);
                        e.code1 = static_cast<std::uint8_t>(code1 << shift);
                    }
                }
            }
        }
    }
    gUniformPairTableBuilt = true;
}

// First value from start walking by step (inside 0..255) whose entry is valid; fallback when none.
int WalkToValid(int start, int step, int channel, int mode, int fallback) {
    for (int v = start; v >= 0 && v <= 255; v += step)
        if (gUniformPairTable[v][channel][mode].valid) return v;
    return fallback;
}

double CandidateError(int candidate, int n, const double* points, double w) {
    double err = 0;
    for (int i = 0; i < n; ++i) {
        double diff = candidate * w - 255.0 * points[i];
        err += diff * diff;
    }
    return err;
}

}  // namespace

const UniformPairEntry (&UniformPairTable())[256][3][3] {
    if (!gUniformPairTableBuilt) BuildPairTable();
    return gUniformPairTable;
}

int QuantizeUniformBlock(int colours, int n, const double (*points)[MAX_PIXEL_PER_BLOCK], const double* rgb0,
                         const double* weights, int endpoints[2][3], int* index) {
    if (!gUniformPairTableBuilt) BuildPairTable();
    int value[3][3] = {};
    double modeError[3] = {};
    int modes = colours - 1;
    for (int m = 0; m < modes; ++m) {
        for (int c = 0; c < 3; ++c) {
            double w = weights[c];
            // A channel without weight carries no colour in the weighted points: use texel 0's own.
            double exact = w > 0 ? points[c][0] * 255 / w : rgb0[c] * 255;
            int t = FloorClamped(exact + 0.5, 0, 255);
            bool valid = gUniformPairTable[t][c][m].valid != 0;
            int up = valid && !(exact > t) ? t : WalkToValid(t < 255 ? t + 1 : 255, +1, c, m, t);
            int down = valid && !(exact < t) ? t : WalkToValid(t > 0 ? t - 1 : 0, -1, c, m, t);
            double errUp = CandidateError(up, n, points[c], w);
            double errDown = CandidateError(down, n, points[c], w);
            bool takeUp = errUp < errDown || (!(errDown < errUp) && (t & 1) != 0);
            value[m][c] = takeUp ? up : down;
            modeError[m] += takeUp ? errUp : errDown;
        }
    }
    int m;
    if (colours == 3) {
        m = modeError[0] <= modeError[1] ? 0 : 1;
    } else if (modeError[1] < modeError[0]) {
        m = modeError[1] <= modeError[2] ? 1 : 2;
    } else {
        m = modeError[0] <= modeError[2] ? 0 : 2;
    }
    for (int c = 0; c < 3; ++c) {
        const UniformPairEntry& e = gUniformPairTable[value[m][c]][c][m];
        endpoints[0][c] = e.code0 >> (8 - kChannelBits[c]);
        endpoints[1][c] = e.code1 >> (8 - kChannelBits[c]);
    }
    for (int i = 0; i < n; ++i) index[i] = m + 1;
    return m != 0 ? m + 2 : colours;
}
