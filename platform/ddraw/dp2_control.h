// Control side of the Direct3D runtime's DrawPrimitives2 share: a builder that assembles command
// streams as the runtime lays them out, surfaces that hold command streams and vertex buffers,
// and the runtime's parser for commands the driver does not know. Tests, the demonstration and
// the benchmarks use it; the system's code never does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/ddraw/d3dhal.h"

namespace ddraw {

// A command stream: each command is a D3DHAL_DP2COMMAND (opcode, reserved 0, count) followed by
// its data, byte by byte as the runtime writes it. Inline vertices start at the next 4-byte
// boundary counted from the start of the stream, so a stream placed at a 4-byte aligned address
// keeps that alignment.
struct Dp2Stream {
    std::vector<std::uint8_t> bytes;

    // Appends a command header; answers its offset in the stream.
    std::size_t command(BYTE op, WORD count);
    Dp2Stream& u8(std::uint8_t v);
    Dp2Stream& u16(std::uint16_t v);
    Dp2Stream& u32(std::uint32_t v);
    Dp2Stream& f32(float v);
    Dp2Stream& raw(const void* data, std::size_t size);
    Dp2Stream& align4();  // zero bytes up to the next 4-byte boundary

    // One command each, with the count the data implies.
    struct Point {
        WORD count, start;
    };
    struct Line {
        WORD v1, v2;
    };
    struct Triangle {
        WORD v1, v2, v3, flags;
    };
    struct Triangle2 {
        WORD v1, v2, v3;
    };
    struct State {
        DWORD state, value;
    };
    struct StageState {
        WORD stage, state;
        DWORD value;
    };
    Dp2Stream& points(std::initializer_list<Point> runs);
    Dp2Stream& indexed_line_list(std::initializer_list<Line> lines);
    Dp2Stream& indexed_triangle_list(std::initializer_list<Triangle> triangles);
    Dp2Stream& render_states(std::initializer_list<State> states);
    // LINELIST, LINESTRIP, TRIANGLELIST, TRIANGLESTRIP, TRIANGLEFAN: a count and the first vertex.
    Dp2Stream& run(BYTE op, WORD count, WORD start);
    // INDEXEDLINESTRIP, INDEXEDTRIANGLESTRIP, INDEXEDTRIANGLEFAN: the base and the indices (the
    // count is the number of lines or triangles they make).
    Dp2Stream& indexed_run(BYTE op, WORD base, const std::vector<WORD>& indices);
    Dp2Stream& indexed_triangle_list2(WORD base, std::initializer_list<Triangle2> triangles);
    Dp2Stream& indexed_line_list2(WORD base, std::initializer_list<Line> lines);
    // Inline vertices: `vertex_bytes` holds `vertices` vertices of the stream's vertex format.
    Dp2Stream& triangle_fan_imm(DWORD edge_flags, const std::vector<std::uint8_t>& vertex_bytes, WORD vertices);
    Dp2Stream& line_list_imm(const std::vector<std::uint8_t>& vertex_bytes, WORD vertices);
    Dp2Stream& texture_stage_states(std::initializer_list<StageState> states);
    Dp2Stream& viewport(DWORD x, DWORD y, DWORD width, DWORD height);
    Dp2Stream& winfo(float w_near, float w_far);
};

// A surface whose memory (32-byte aligned, owned by the stand-in until reset()) holds `bytes`,
// with dwLinearSize the byte count: a command buffer or a vertex buffer as the runtime hands it
// to DrawPrimitives2.
DDRAWI_DDRAWSURFACE_LCL* buffer_surface(const std::vector<std::uint8_t>& bytes);
// The bytes of a vector of 32-bit words (vertices built as words).
std::vector<std::uint8_t> word_bytes(const std::vector<std::uint32_t>& words);

// ---- The runtime's parser for unknown commands ----------------------------------------------------
// The runtime's callback as GetDriverInfo hands it to the driver: it knows D3DDP2OP_WINFO (8 bytes
// of data) and the commands registered with parser_knows; for those it stores the address of the
// next command and answers D3D_OK, for any other D3DERR_COMMAND_UNPARSED.
HRESULT WINAPI ParseUnknownCommand(LPVOID command, LPVOID* next);
// Registers a command the parser knows: `bytes` is its whole size, header included.
void parser_knows(BYTE op, DWORD bytes);
// The next call answers `result` (and advances nothing) instead of parsing.
void parser_fail_next(HRESULT result);
struct ParserCall {
    BYTE op;
    std::uint32_t address;
};
const std::vector<ParserCall>& parser_calls();
void parser_forget_calls();  // for long runs: the record of calls starts empty again

namespace detail {
void dp2_reset();
}

}  // namespace ddraw
