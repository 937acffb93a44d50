// The DrawPrimitives2 command walk, shared between its files: the walk's state, one command as
// the walk sees it, and the table of the commands the driver carries out itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "driver/d3d/d3d_context.h"
#include "platform/ddraw/d3dhal.h"

struct Dp2Walk {
    D3DContext* c;
    D3DHAL_DRAWPRIMITIVES2DATA* data;
    std::uint8_t* vertices;       // the first vertex
    std::uint32_t vertex_count;   // vertices in the buffer (dwVertexLength)
    VertexLayout layout;
    std::uint8_t* end;            // just past the last command byte
};

struct Dp2Command {
    std::uint8_t* at;    // the D3DHAL_DP2COMMAND
    BYTE op;
    WORD count;
    std::uint8_t* data;  // at + 4
};

// A command the driver carries out. Its size is fixed + per_count x count, or what `size` answers
// (commands with inline vertices). `in_range` checks that every vertex the command names lies in
// the vertex buffer; the walk calls `run` only for a command that lies whole inside the command
// data and passes that check. Draw commands run the draw prologue first. A command that the
// runtime's parser must step over afterwards (WINFO) has no size of its own.
struct Dp2Op {
    BYTE op;
    bool draw;
    bool parsed_by_runtime;
    std::uint32_t fixed;
    std::uint32_t per_count;
    std::uint64_t (*size)(const Dp2Command& cmd, const Dp2Walk& w);
    bool (*in_range)(const Dp2Command& cmd, const Dp2Walk& w);
    void (*run)(const Dp2Command& cmd, Dp2Walk& w);
};
// The row of `op`, or null for a command the driver leaves to the runtime's parser.
const Dp2Op* FindDp2Op(BYTE op);

// The state commands (dp2_state_commands.cpp).
void Dp2RenderStates(const Dp2Command& cmd, Dp2Walk& w);
void Dp2TextureStageStates(const Dp2Command& cmd, Dp2Walk& w);
void Dp2Viewport(const Dp2Command& cmd, Dp2Walk& w);
void Dp2WInfo(const Dp2Command& cmd, Dp2Walk& w);
// ceil(log2(trunc(w_far))), 0 when that integer is at most 1, limited to the 8-bit register field.
std::uint32_t WRangeExponent(float w_far);

// Reads the record of type T at `p` (records lie at any byte address).
template <typename T>
T Dp2Record(const std::uint8_t* p) {
    T r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
