// The token tables of the state front end.
#include "opengl/device_codes.h"

namespace {

// Pairs a GL token with the device's code for it.
struct TokenCode {
    GLenum token;
    std::uint32_t code;
};

// The codes follow GL order. The depth function's reversal swaps 1 with 4 and 3 with 6, so it
// depends on these values.
constexpr TokenCode kComparisons[] = {
    {GL_NEVER, 0}, {GL_LESS, 1},     {GL_EQUAL, 2},  {GL_LEQUAL, 3},
    {GL_GREATER, 4}, {GL_NOTEQUAL, 5}, {GL_GEQUAL, 6}, {GL_ALWAYS, 7},
};

// The source side has DST_COLOR at codes 2 and 3, where the destination side has SRC_COLOR. The
// same code thus names a different factor on each side.
constexpr TokenCode kBlendSources[] = {
    {GL_ZERO, 0},      {GL_ONE, 1},           {GL_DST_COLOR, 2}, {GL_ONE_MINUS_DST_COLOR, 3},
    {GL_SRC_ALPHA, 4}, {GL_ONE_MINUS_SRC_ALPHA, 5}, {GL_DST_ALPHA, 6}, {GL_ONE_MINUS_DST_ALPHA, 7},
};

constexpr TokenCode kBlendDestinations[] = {
    {GL_ZERO, 0},      {GL_ONE, 1},           {GL_SRC_COLOR, 2}, {GL_ONE_MINUS_SRC_COLOR, 3},
    {GL_SRC_ALPHA, 4}, {GL_ONE_MINUS_SRC_ALPHA, 5}, {GL_DST_ALPHA, 6}, {GL_ONE_MINUS_DST_ALPHA, 7},
};

constexpr TokenCode kStencilOps[] = {
    {GL_KEEP, 0}, {GL_ZERO, 1}, {GL_REPLACE, 2}, {GL_INCR, 3}, {GL_DECR, 4}, {GL_INVERT, 5},
};

// Linear search where the first match wins. On a miss, *code is left as it was.
template <std::size_t N>
bool Find(const TokenCode (&table)[N], GLenum token, std::uint32_t* code) {
    for (const TokenCode& entry : table)
        if (entry.token == token) {
            *code = entry.code;
            return true;
        }
    return false;
}

}  // namespace

bool ComparisonCode(GLenum func, std::uint32_t* code) { return Find(kComparisons, func, code); }
bool BlendSourceCode(GLenum factor, std::uint32_t* code) { return Find(kBlendSources, factor, code); }
bool BlendDestinationCode(GLenum factor, std::uint32_t* code) { return Find(kBlendDestinations, factor, code); }
bool StencilOpCode(GLenum op, std::uint32_t* code) { return Find(kStencilOps, op, code); }
