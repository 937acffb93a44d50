// The colour quantiser's fit on blocks whose answers follow from its rules: the principal axis,
// the level thresholds, the moves and their pass count, the level rules, the palette search, the
// rounding of the ends and the three-colour palette order. Most blocks are greys (red = green =
// blue) under Glovan's weights, so the weighted points lie on one line and the answer turns on the
// rule at hand. The answers were worked out step by step from those rules, outside this code; a
// block on a boundary (a texel on a threshold, two equal errors) depends on it exactly.
#include <gtest/gtest.h>

#include "tests/codec/color_blocks.h"

namespace {

using namespace codec_test;

TEST(ColorFit, PrincipalAxisTiesGoToTheLaterChannel) {
    // Eight texels of each of two pure colours under equal weights for their two channels: the
    // covariance's diagonal ties between the two channels. The axis is the column of the later
    // channel, pointing towards it, so the texels of the earlier channel's colour project lowest,
    // take level 0 and make endpoint 0.
    struct Case {
        const char* name;
        double weights[3];
        double colour[2][3];
        ColorAnswer answer;
    };
    const Case cases[] = {
        {"red and green", {0.5, 0.5, 0.25}, {{1, 0, 0}, {0, 1, 0}}, {4, {{31, 0, 0}, {0, 63, 0}}, {}}},
        {"red and blue", {0.5, 0.25, 0.5}, {{1, 0, 0}, {0, 0, 1}}, {4, {{31, 0, 0}, {0, 0, 31}}, {}}},
        {"green and blue", {0.25, 0.5, 0.5}, {{0, 1, 0}, {0, 0, 1}}, {4, {{0, 63, 0}, {0, 0, 31}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double rgb[16][3];
        ColorAnswer answer = c.answer;
        for (int i = 0; i < 16; ++i) {
            for (int k = 0; k < 3; ++k) rgb[i][k] = c.colour[i % 2][k];
            answer.index.push_back(i % 2);
        }
        ColorBlock b = MakeBlock(16, rgb, 4, c.weights[0], c.weights[1], c.weights[2]);
        QuantizeColorBlock(&b);
        ExpectAnswer(b, answer);
    }
}

struct GreyCase {
    const char* name;
    std::initializer_list<int> levels;
    int inLevel;
    ColorAnswer answer;
};

// Codes of grey ends: red and blue take the 5-bit code, green the 6-bit one (51 -> 6, 13; 102 ->
// 12, 25; 153 -> 19, 38; 204 -> 25, 50).
const GreyCase kGreyCases[] = {
    // Three colours: position 0 is entry 0, position 1 (the middle) entry 2, position 2 entry 1.
    // Ends 0 and 51: red 51 lies between the expansions 49 and 57 and takes 49 (code 6), green
    // between 48 and 52 and takes 52 (code 13). Ranked as entry 2, the grey would pull the ends
    // towards twice its value.
    {"three colours: the far end is entry 1", {0, 51}, 3, {3, {{0, 0, 0}, {6, 13, 6}}, {0, 1}}},
    {"three colours: the middle is entry 2", {0, 51, 102}, 3, {3, {{0, 0, 0}, {12, 25, 12}}, {0, 2, 1}}},

    // Four levels over 0..204: the two 102s lie on the threshold between levels 1 and 2 and take
    // level 2 (a texel's level is the first whose threshold it lies below). Black then moves up to
    // level 1 at no cost, level 0 empties and the fit goes on with three levels.
    {"a texel on a threshold takes the upper level", {0, 102, 102, 204}, 4,
     {3, {{0, 0, 0}, {25, 50, 25}}, {0, 2, 2, 1}}},
    // Three levels over 0..204: the thresholds lie a quarter and three quarters of the way, and
    // the 51s, on the first one, project just below it onto level 0 with black.
    {"thresholds at a quarter and three quarters", {0, 0, 51, 51, 204}, 3,
     {3, {{3, 6, 3}, {25, 50, 25}}, {0, 0, 0, 0, 1}}},
    {"a texel on a threshold, three levels", {102, 153, 204, 204}, 4,
     {4, {{6, 13, 6}, {25, 50, 25}}, {2, 3, 1, 1}}},

    // A single texel midway between two clusters: every unchanged pass moves it to the other middle
    // level at an equal error. The count stops the fit after 22 classifications (20 moves), with
    // 102 on level 2 here: ends 48.8 and 148.6, red codes 6 and 18 (49 and 148), 102 nearest the
    // third (49 + 2 x 148 + 1) / 3 = 115.
    {"the pass count stops an oscillating fit", {51, 51, 102, 153, 153}, 4,
     {4, {{6, 12, 6}, {18, 37, 18}}, {0, 0, 3, 1, 1}}},
    // The same with 153 ending on level 1: ends 105.2 and 205.6, red codes 13 and 25 (107 and 206),
    // 153 nearest (2 x 107 + 206 + 1) / 3 = 140.
    {"the pass count stops an oscillating fit, the other way", {102, 102, 102, 153, 204, 204, 204}, 4,
     {4, {{13, 26, 13}, {25, 51, 25}}, {0, 0, 0, 2, 1, 1, 1}}},

    // Five evenly spaced greys: the thresholds fall on the middle greys, and the fit oscillates
    // until the count stops it. Where it stops depends on the last bits of the axis.
    {"evenly spaced greys", {0, 51, 102, 153, 204}, 4, {4, {{1, 1, 1}, {26, 52, 26}}, {0, 2, 2, 3, 1}}},

    // Three evenly spaced greys with four colours allowed: moves of equal error are taken (102 up
    // to level 2, then black up to level 1), level 0 empties and the fit ends with three levels.
    {"moves of equal error are taken", {0, 102, 204}, 4, {3, {{0, 0, 0}, {25, 50, 25}}, {0, 2, 1}}},
    // 255 moves down to level 2 at no cost: level 3 empties and the fit goes on with three levels.
    {"an empty top level leaves three levels", {51, 153, 153, 255}, 4, {3, {{6, 13, 6}, {31, 63, 31}}, {0, 2, 2, 1}}},
    // Three levels: 51 moves up to the 102s at no cost, two levels stay in use with level 0 empty,
    // and the ends move onto the two used levels (102 and 255).
    {"two used levels become the ends", {51, 102, 102, 255}, 3, {3, {{10, 21, 10}, {31, 63, 31}}, {0, 0, 0, 1}}},

    // A three-level fit where four colours are allowed tries two four-colour palettes. Here the
    // second, stretched past the E1 end (E0, 1.5 E1 - 0.5 E0), holds 0, 51 and 102 on positions
    // 0, 1 and 2: ends near 0 and 153 (red codes 0 and 19, expanded 0 and 156, thirds 52 and 104).
    {"the palette stretched past E1 wins", {0, 51, 102}, 4, {4, {{0, 0, 0}, {19, 38, 19}}, {0, 2, 3}}},
    {"the palette stretched past E1 wins, two texels a level", {0, 0, 51, 51, 102}, 4,
     {4, {{0, 0, 0}, {19, 38, 19}}, {0, 0, 2, 2, 3}}},
    // The first, stretched past E0 (1.5 E0 - 0.5 E1, E1), holds 102, 153 and 204 on positions 1, 2
    // and 3: ends near 51 and 204 (red 49 and 206, thirds 101 and 154), on entries 2, 3 and 1.
    {"the palette stretched past E0 wins", {102, 153, 204}, 4, {4, {{6, 13, 6}, {25, 50, 25}}, {2, 3, 1}}},
    // Here the palette stretched past E1 rounds to an error equal to the three-colour one, which
    // stays.
    {"a four-colour palette of equal error loses", {0, 14, 32}, 4, {3, {{0, 0, 0}, {4, 8, 4}}, {0, 2, 1}}},

    // Rounding the ends: per channel each end has a lower and a higher 5:6:5 candidate, and the
    // combination whose palette values lie closest to the texels wins, the first on equal errors.
    // The palette values round as the decoder's do: here the choice turns on that rounding.
    {"three colours: the mean rounds down", {0, 102, 255}, 3, {3, {{0, 0, 0}, {30, 61, 30}}, {0, 2, 1}}},
    {"four colours: the thirds round with + 1", {0, 102, 153, 255}, 4, {4, {{1, 2, 1}, {30, 61, 30}}, {0, 2, 3, 1}}},
    {"four colours: the first third", {0, 51, 51, 255}, 4, {4, {{0, 0, 0}, {28, 58, 28}}, {0, 2, 2, 1}}},
    {"four colours: the first third, again", {0, 51, 204}, 4, {4, {{0, 0, 0}, {24, 49, 24}}, {0, 2, 1}}},
    {"four colours: the second third", {0, 204, 255}, 4, {4, {{1, 2, 1}, {31, 63, 31}}, {0, 3, 1}}},
    {"equal errors keep the first combination", {0, 51, 51, 204}, 3, {3, {{4, 8, 4}, {25, 50, 25}}, {0, 0, 0, 1}}},
};

TEST(ColorFit, GreyBlocks) {
    for (const GreyCase& c : kGreyCases) {
        SCOPED_TRACE(c.name);
        ColorBlock b = Greys(c.levels, c.inLevel);
        QuantizeColorBlock(&b);
        ExpectAnswer(b, c.answer);
    }
}

}  // namespace
