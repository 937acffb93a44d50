// The Direct3D runtime's DrawPrimitives2 share: command streams, buffer surfaces and the parser
// for commands the driver hands back.
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>

#include "platform/ddraw/ddraw_control.h"
#include "platform/ddraw/dp2_control.h"

namespace ddraw {
namespace {

// Memory of buffer surfaces, allocated 32-byte aligned.
constexpr std::size_t kAlignment = 32;
// Releases memory with the aligned form of delete[] and the same alignment, matching the aligned
// array new in buffer_surface.
struct AlignedDelete {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(kAlignment)); }
};

// Holds all of the parser's and buffer surfaces' state in one object, so detail::dp2_reset can
// restore every field at once by assigning a fresh one.
struct Dp2Runtime {
    // A deque, so adding an owner never moves the others. Each allocation lives until reset, which
    // keeps the addresses stored in surfaces readable.
    std::deque<std::unique_ptr<std::uint8_t[], AlignedDelete>> memory;
    // Maps an opcode to its whole command size in bytes, header included. WINFO starts known as a
    // 4-byte header plus two floats. parser_knows overwrites entries, so it can also change
    // WINFO's size.
    std::map<BYTE, DWORD> known{{D3DDP2OP_WINFO, 4 + 8}};
    // Set by parser_fail_next and cleared by the next parser call, so exactly one call answers
    // fail_result.
    bool fail_next = false;
    HRESULT fail_result = D3D_OK;
    // Every parser call in order, including forced failures and unknown opcodes.
    std::vector<ParserCall> calls;
};

Dp2Runtime& dp2() {
    static Dp2Runtime r;
    return r;
}

}  // namespace

// Takes the offset before writing, so it points at the header. The header is four bytes: the
// opcode, a zero byte, then the 16-bit count.
std::size_t Dp2Stream::command(BYTE op, WORD count) {
    const std::size_t at = bytes.size();
    u8(op).u8(0).u16(count);
    return at;
}
Dp2Stream& Dp2Stream::u8(std::uint8_t v) { return raw(&v, 1); }
// Each value is appended as a raw copy of its bytes in the host's byte order.
Dp2Stream& Dp2Stream::u16(std::uint16_t v) { return raw(&v, 2); }
Dp2Stream& Dp2Stream::u32(std::uint32_t v) { return raw(&v, 4); }
Dp2Stream& Dp2Stream::f32(float v) { return raw(&v, 4); }
Dp2Stream& Dp2Stream::raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
}
// Pads by the stream's length, not by any memory address.
Dp2Stream& Dp2Stream::align4() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
}

Dp2Stream& Dp2Stream::points(std::initializer_list<Point> runs) {
    command(D3DDP2OP_POINTS, static_cast<WORD>(runs.size()));
    for (const Point& p : runs) u16(p.count).u16(p.start);
    return *this;
}
Dp2Stream& Dp2Stream::indexed_line_list(std::initializer_list<Line> lines) {
    command(D3DDP2OP_INDEXEDLINELIST, static_cast<WORD>(lines.size()));
    for (const Line& l : lines) u16(l.v1).u16(l.v2);
    return *this;
}
Dp2Stream& Dp2Stream::indexed_triangle_list(std::initializer_list<Triangle> triangles) {
    command(D3DDP2OP_INDEXEDTRIANGLELIST, static_cast<WORD>(triangles.size()));
    for (const Triangle& t : triangles) u16(t.v1).u16(t.v2).u16(t.v3).u16(t.flags);
    return *this;
}
Dp2Stream& Dp2Stream::render_states(std::initializer_list<State> states) {
    command(D3DDP2OP_RENDERSTATE, static_cast<WORD>(states.size()));
    for (const State& s : states) u32(s.state).u32(s.value);
    return *this;
}
// Only the first vertex follows the header, because the count already sits in the header.
Dp2Stream& Dp2Stream::run(BYTE op, WORD count, WORD start) {
    command(op, count);
    return u16(start);
}
Dp2Stream& Dp2Stream::indexed_run(BYTE op, WORD base, const std::vector<WORD>& indices) {
    // Consecutive lines in a strip share one index, and consecutive triangles share two. Five
    // indices give a count of 4 for INDEXEDLINESTRIP and 3 for a triangle strip or fan. Too few
    // indices give 0, but every index is still written.
    const std::size_t shared = op == D3DDP2OP_INDEXEDLINESTRIP ? 1 : 2;
    const std::size_t count = indices.size() > shared ? indices.size() - shared : 0;
    command(op, static_cast<WORD>(count));
    // The base comes right after the header and before the indices.
    u16(base);
    for (WORD i : indices) u16(i);
    return *this;
}
Dp2Stream& Dp2Stream::indexed_triangle_list2(WORD base, std::initializer_list<Triangle2> triangles) {
    command(D3DDP2OP_INDEXEDTRIANGLELIST2, static_cast<WORD>(triangles.size()));
    u16(base);
    for (const Triangle2& t : triangles) u16(t.v1).u16(t.v2).u16(t.v3);
    return *this;
}
Dp2Stream& Dp2Stream::indexed_line_list2(WORD base, std::initializer_list<Line> lines) {
    command(D3DDP2OP_INDEXEDLINELIST2, static_cast<WORD>(lines.size()));
    u16(base);
    for (const Line& l : lines) u16(l.v1).u16(l.v2);
    return *this;
}
Dp2Stream& Dp2Stream::triangle_fan_imm(DWORD edge_flags, const std::vector<std::uint8_t>& vertex_bytes, WORD vertices) {
    // A fan of n vertices makes n - 2 triangles, so 5 vertices give 3. Fewer than 3 give 0. The
    // count comes from `vertices`, never from the size of vertex_bytes.
    command(D3DDP2OP_TRIANGLEFAN_IMM, static_cast<WORD>(vertices > 2 ? vertices - 2 : 0));
    // The header and the flags take eight bytes, so align4 pads only when the command itself began
    // off a 4-byte boundary.
    u32(edge_flags).align4();
    bytes.insert(bytes.end(), vertex_bytes.begin(), vertex_bytes.end());
    return *this;
}
Dp2Stream& Dp2Stream::line_list_imm(const std::vector<std::uint8_t>& vertex_bytes, WORD vertices) {
    // An odd last vertex is not counted: 7 vertices make 3 lines.
    command(D3DDP2OP_LINELIST_IMM, static_cast<WORD>(vertices / 2));
    align4();
    bytes.insert(bytes.end(), vertex_bytes.begin(), vertex_bytes.end());
    return *this;
}
Dp2Stream& Dp2Stream::texture_stage_states(std::initializer_list<StageState> states) {
    command(D3DDP2OP_TEXTURESTAGESTATE, static_cast<WORD>(states.size()));
    for (const StageState& s : states) u16(s.stage).u16(s.state).u32(s.value);
    return *this;
}
Dp2Stream& Dp2Stream::viewport(DWORD x, DWORD y, DWORD width, DWORD height) {
    command(D3DDP2OP_VIEWPORTINFO, 1);
    return u32(x).u32(y).u32(width).u32(height);
}
Dp2Stream& Dp2Stream::winfo(float w_near, float w_far) {
    command(D3DDP2OP_WINFO, 1);
    return f32(w_near).f32(w_far);
}

// The memory is exactly as long as the bytes, so that a read past its end is a fault the
// sanitizer reports.
DDRAWI_DDRAWSURFACE_LCL* buffer_surface(const std::vector<std::uint8_t>& bytes) {
    // Empty input still allocates one byte, so fpVidMem is a real address while dwLinearSize stays
    // 0.
    auto* memory = new (std::align_val_t(kAlignment)) std::uint8_t[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty()) std::memcpy(memory, bytes.data(), bytes.size());
    // The deque takes ownership at once; the memory is released only by detail::dp2_reset.
    dp2().memory.emplace_back(memory);
    SurfaceSpec spec;
    spec.caps = DDSCAPS_SYSTEMMEMORY;
    DDRAWI_DDRAWSURFACE_LCL* s = new_surface(spec);
    s->lpGbl->fpVidMem = static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(memory));
    s->lpGbl->dwLinearSize = static_cast<DWORD>(bytes.size());
    return s;
}

// The memcpy is guarded because an empty vector's data() may be null.
std::vector<std::uint8_t> word_bytes(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> out(words.size() * 4);
    if (!words.empty()) std::memcpy(out.data(), words.data(), out.size());
    return out;
}

HRESULT WINAPI ParseUnknownCommand(LPVOID command, LPVOID* next) {
    Dp2Runtime& r = dp2();
    BYTE op = 0;
    std::memcpy(&op, command, 1);
    // The call is recorded before any answer is chosen, with its address cut to 32 bits.
    r.calls.push_back({op, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(command))});
    // A forced answer leaves *next untouched and consumes the failure.
    if (r.fail_next) {
        r.fail_next = false;
        return r.fail_result;
    }
    const auto known = r.known.find(op);
    if (known == r.known.end()) return D3DERR_COMMAND_UNPARSED;
    *next = static_cast<std::uint8_t*>(command) + known->second;
    return D3D_OK;
}

void parser_knows(BYTE op, DWORD bytes) { dp2().known[op] = bytes; }
void parser_fail_next(HRESULT result) {
    dp2().fail_next = true;
    dp2().fail_result = result;
}
const std::vector<ParserCall>& parser_calls() { return dp2().calls; }
void parser_forget_calls() { dp2().calls.clear(); }

namespace detail {
// A fresh object frees every buffer's memory, empties the call record and leaves WINFO as the only
// known command.
void dp2_reset() { dp2() = Dp2Runtime{}; }
}  // namespace detail

}  // namespace ddraw
