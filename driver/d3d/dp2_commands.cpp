// The commands of DrawPrimitives2 the driver carries out: their sizes, the vertices they name,
// and how they are drawn (through the fill-mode table or the point and line emulation).
#include "driver/d3d/draw_packet.h"
#include "driver/d3d/dp2_walk.h"
#include "driver/d3d/emitters.h"
#include "platform/ddraw/d3dhal.h"

namespace {

// Vertex k lies k × layout.size bytes past the first. The command's in_range check has already
// bounded k by vertex_count before any run function calls this.
std::uint8_t* vertex(const Dp2Walk& w, std::uint32_t k) { return w.vertices + k * w.layout.size; }
std::uint16_t u16_at(const std::uint8_t* p, std::uint32_t i) { return IndexAt(p, i); }

// The command with culling off, the context's cull mode put back afterwards.
template <typename Draw>
void without_culling(Dp2Walk& w, Draw draw) {
    // The cull mode is saved and put back around the lambda so it cannot drop anything the
    // emulation draws. Later commands still see the caller's mode.
    const std::uint32_t saved = w.c->cull_mode;
    w.c->cull_mode = D3DCULL_NONE;
    draw();
    w.c->cull_mode = saved;
}

// ---- Vertex ranges ---------------------------------------------------------------------------------
// `n` consecutive vertices from `first` (nothing to check when none is used).
bool run_fits(const Dp2Walk& w, std::uint32_t first, std::uint64_t n) {
    // first + n is worked in 64 bits because n is 64-bit. For example, first 65535 with n = 2 and
    // 65536 vertices gives 65537, which fails. When n is 0, any first passes.
    return n == 0 || first + n <= w.vertex_count;
}
// `n` u16 indices at `indices`, each added to `base`.
bool indices_fit(const Dp2Walk& w, std::uint32_t base, const std::uint8_t* indices, std::uint32_t n) {
    // base and each index are at most 65535, so base + index cannot overflow 32 bits. Each index
    // is checked separately.
    for (std::uint32_t i = 0; i < n; ++i)
        if (base + u16_at(indices, i) >= w.vertex_count) return false;
    return true;
}
// Records of `stride` bytes with `per_record` indices each at their start.
bool records_fit(const Dp2Walk& w, std::uint32_t base, const std::uint8_t* records, std::uint32_t count,
                 std::uint32_t stride, std::uint32_t per_record) {
    // Record r starts at r × stride. Only its first per_record u16 words are checked, so a
    // trailing word such as a triangle's flags is never compared.
    for (std::uint32_t r = 0; r < count; ++r)
        if (!indices_fit(w, base, records + r * stride, per_record)) return false;
    return true;
}
// The first u16 of the data is the first vertex for a non-indexed command, and the base added to
// every index for an indexed one.
std::uint32_t start_of(const Dp2Command& cmd) { return u16_at(cmd.data, 0); }
// A strip or fan of count triangles uses count + 2 vertices, for example 3 gives 5. Zero
// primitives need no vertices, so the run check passes.
std::uint64_t strip_vertices(const Dp2Command& cmd) { return cmd.count ? cmd.count + 2u : 0; }

bool points_fit(const Dp2Command& cmd, const Dp2Walk& w) {
    for (std::uint32_t i = 0; i < cmd.count; ++i) {
        // Each point record is 4 bytes with wCount then wVStart, so record i lies 4 × i bytes into
        // the data.
        const auto p = Dp2Record<D3DHAL_DP2POINTS>(cmd.data + 4 * i);
        if (!run_fits(w, p.wVStart, p.wCount)) return false;
    }
    return true;
}
// Both record kinds are read with base 0: line records are 4 bytes holding two indices, and
// triangle records are 8 bytes holding three indices.
bool line_records_fit(const Dp2Command& cmd, const Dp2Walk& w) { return records_fit(w, 0, cmd.data, cmd.count, 4, 2); }
bool triangle_records_fit(const Dp2Command& cmd, const Dp2Walk& w) {
    return records_fit(w, 0, cmd.data, cmd.count, 8, 3);
}
// A list of count lines takes 2 × count consecutive vertices from the start. 2ull keeps the
// product 64-bit.
bool line_list_fits(const Dp2Command& cmd, const Dp2Walk& w) { return run_fits(w, start_of(cmd), 2ull * cmd.count); }
bool line_strip_fits(const Dp2Command& cmd, const Dp2Walk& w) {
    // Strip lines share vertices, so count lines need count + 1 vertices. Zero lines need none.
    return run_fits(w, start_of(cmd), cmd.count ? cmd.count + 1u : 0);
}
bool indexed_line_strip_fits(const Dp2Command& cmd, const Dp2Walk& w) {
    // The indices begin after the u16 base at data + 2, and count lines read count + 1 of them.
    return indices_fit(w, start_of(cmd), cmd.data + 2, cmd.count ? cmd.count + 1u : 0);
}
bool triangle_list_fits(const Dp2Command& cmd, const Dp2Walk& w) { return run_fits(w, start_of(cmd), 3ull * cmd.count); }
bool strip_fits(const Dp2Command& cmd, const Dp2Walk& w) { return run_fits(w, start_of(cmd), strip_vertices(cmd)); }
bool indexed_strip_fits(const Dp2Command& cmd, const Dp2Walk& w) {
    // strip_vertices is at most 65537 here, so narrowing it to 32 bits loses nothing.
    return indices_fit(w, start_of(cmd), cmd.data + 2, static_cast<std::uint32_t>(strip_vertices(cmd)));
}
bool triangle_records2_fit(const Dp2Command& cmd, const Dp2Walk& w) {
    // The list2 forms put the base first, then 6-byte records of three indices; the line form uses
    // 4-byte records of two.
    return records_fit(w, start_of(cmd), cmd.data + 2, cmd.count, 6, 3);
}
bool line_records2_fit(const Dp2Command& cmd, const Dp2Walk& w) {
    return records_fit(w, start_of(cmd), cmd.data + 2, cmd.count, 4, 2);
}

// ---- Inline vertices ---------------------------------------------------------------------------
// Inline vertices start at the first 4-byte aligned address at or after the bytes before them;
// their offset from the command.
std::uint32_t aligned_offset(const Dp2Command& cmd, std::uint32_t before) {
    // For example, a command at 0x1001 with 4 bytes before gives 0x1005, rounded up to 0x1008,
    // which is an offset of 7.
    const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(cmd.at) + before;
    return static_cast<std::uint32_t>(((after + 3) & ~std::uintptr_t(3)) - reinterpret_cast<std::uintptr_t>(cmd.at));
}
// The fan's head is the 4-byte command header plus its edge-flag record, so its vertices are
// aligned after both.
constexpr std::uint32_t kFanHead = 4 + sizeof(D3DHAL_DP2TRIANGLEFAN_IMM);  // header and edge flags
constexpr std::uint32_t kLineHead = 4;
std::uint8_t* fan_vertices(const Dp2Command& cmd) { return cmd.at + aligned_offset(cmd, kFanHead); }
std::uint8_t* line_vertices(const Dp2Command& cmd) { return cmd.at + aligned_offset(cmd, kLineHead); }
// The size covers the aligned offset plus count + 2 inline vertices. For example, with an aligned
// command, count 1 and 32-byte vertices give 8 + 96 = 104. Because step checks this size against
// the bytes left, the inline rows need no in_range.
std::uint64_t fan_imm_size(const Dp2Command& cmd, const Dp2Walk& w) {
    return aligned_offset(cmd, kFanHead) + (cmd.count + 2ull) * w.layout.size;
}
// Each inline line carries its own two vertices, so count lines take 2 × count × size bytes after
// the aligned head.
std::uint64_t line_imm_size(const Dp2Command& cmd, const Dp2Walk& w) {
    return aligned_offset(cmd, kLineHead) + 2ull * cmd.count * w.layout.size;
}

// ---- Drawing -------------------------------------------------------------------------------------
void line(Dp2Walk& w, const std::uint8_t* a, const std::uint8_t* b) { DrawLineAsQuad(w.c, a, b, a, &w.layout); }

void run_points(const Dp2Command& cmd, Dp2Walk& w) {
    without_culling(w, [&] {
        for (std::uint32_t i = 0; i < cmd.count; ++i) {
            const auto p = Dp2Record<D3DHAL_DP2POINTS>(cmd.data + 4 * i);
            // Each point of each record is drawn as a quad, from wVStart through wVStart + wCount
            // - 1.
            for (std::uint32_t k = 0; k < p.wCount; ++k) DrawPointAsQuad(w.c, vertex(w, p.wVStart + k), &w.layout);
        }
    });
}
void run_indexed_line_list(const Dp2Command& cmd, Dp2Walk& w) {
    without_culling(w, [&] {
        // Line i uses indices 2i and 2i + 1 of the records, with base 0.
        for (std::uint32_t i = 0; i < cmd.count; ++i)
            line(w, vertex(w, u16_at(cmd.data, 2 * i)), vertex(w, u16_at(cmd.data, 2 * i + 1)));
    });
}
void run_indexed_triangle_list(const Dp2Command& cmd, Dp2Walk& w) {
    // Gets the whole command and the raw records. triangle_records_fit has already checked the
    // three indices of every record.
    DrawTrianglesByFill(w.c, cmd.at, w.vertices, cmd.data, &w.layout);
}
void run_line_list(const Dp2Command& cmd, Dp2Walk& w) {
    const std::uint32_t s = start_of(cmd);
    without_culling(w, [&] {
        // Lines do not share vertices: line i joins s + 2i and s + 2i + 1.
        for (std::uint32_t i = 0; i < cmd.count; ++i) line(w, vertex(w, s + 2 * i), vertex(w, s + 2 * i + 1));
    });
}
void run_line_strip(const Dp2Command& cmd, Dp2Walk& w) {
    const std::uint32_t s = start_of(cmd);
    without_culling(w, [&] {
        // Each line shares its end vertex with the next: line i joins s + i and s + i + 1.
        for (std::uint32_t i = 0; i < cmd.count; ++i) line(w, vertex(w, s + i), vertex(w, s + i + 1));
    });
}
void run_indexed_line_strip(const Dp2Command& cmd, Dp2Walk& w) {
    const std::uint32_t base = start_of(cmd);
    const std::uint8_t* indices = cmd.data + 2;
    without_culling(w, [&] {
        for (std::uint32_t i = 0; i < cmd.count; ++i)
            line(w, vertex(w, base + u16_at(indices, i)), vertex(w, base + u16_at(indices, i + 1)));
    });
}
void run_triangle_list(const Dp2Command& cmd, Dp2Walk& w) {
    // These vertex counts, 3 × count here and count + 2 for strips and fans, are the same counts
    // the matching in_range check bounded.
    DrawPrimitiveByFill(w.c, D3DPT_TRIANGLELIST, 3u * cmd.count, vertex(w, start_of(cmd)), &w.layout);
}
void run_triangle_strip(const Dp2Command& cmd, Dp2Walk& w) {
    DrawPrimitiveByFill(w.c, D3DPT_TRIANGLESTRIP, cmd.count + 2u, vertex(w, start_of(cmd)), &w.layout);
}
void run_triangle_fan(const Dp2Command& cmd, Dp2Walk& w) {
    DrawPrimitiveByFill(w.c, D3DPT_TRIANGLEFAN, cmd.count + 2u, vertex(w, start_of(cmd)), &w.layout);
}
void run_indexed_triangle_strip(const Dp2Command& cmd, Dp2Walk& w) {
    // The vertex pointer starts at the base, so the index list at data + 2 counts from it, as
    // indexed_strip_fits assumed.
    DrawIndexedByFill(w.c, D3DPT_TRIANGLESTRIP, cmd.count + 2u, vertex(w, start_of(cmd)), cmd.data + 2, &w.layout);
}
void run_indexed_triangle_fan(const Dp2Command& cmd, Dp2Walk& w) {
    DrawIndexedByFill(w.c, D3DPT_TRIANGLEFAN, cmd.count + 2u, vertex(w, start_of(cmd)), cmd.data + 2, &w.layout);
}
void run_indexed_triangle_list2(const Dp2Command& cmd, Dp2Walk& w) {
    // Uses 3 × count indices from the list after the base, matching the 6-byte records
    // triangle_records2_fit checked.
    DrawIndexedByFill(w.c, D3DPT_TRIANGLELIST, 3u * cmd.count, vertex(w, start_of(cmd)), cmd.data + 2, &w.layout);
}
void run_indexed_line_list2(const Dp2Command& cmd, Dp2Walk& w) {
    const std::uint32_t base = start_of(cmd);
    const std::uint8_t* lines = cmd.data + 2;
    without_culling(w, [&] {
        for (std::uint32_t i = 0; i < cmd.count; ++i)
            line(w, vertex(w, base + u16_at(lines, 2 * i)), vertex(w, base + u16_at(lines, 2 * i + 1)));
    });
}
// Inline vertices: the layout's data words point into the command for the call.
void run_triangle_fan_imm(const Dp2Command& cmd, Dp2Walk& w) {
    // Works on a copy so that w.layout keeps the buffer's data range for the commands that follow.
    VertexLayout layout = w.layout;
    std::uint8_t* first = fan_vertices(cmd);
    layout.data_start = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(first));
    // For example, count 1 with 32-byte vertices ends the range 96 bytes past the first inline
    // vertex.
    layout.data_end = layout.data_start + (cmd.count + 2u) * layout.size;
    DrawPrimitiveByFill(w.c, D3DPT_TRIANGLEFAN, cmd.count + 2u, first, &layout);
}
void run_line_list_imm(const Dp2Command& cmd, Dp2Walk& w) {
    VertexLayout layout = w.layout;
    std::uint8_t* first = line_vertices(cmd);
    layout.data_start = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(first));
    layout.data_end = layout.data_start + 2u * cmd.count * layout.size;
    without_culling(w, [&] {
        for (std::uint32_t i = 0; i < cmd.count; ++i) {
            // Line i's two vertices lie at 2i × size and one vertex further. The first vertex is
            // passed again as the third argument, as in line().
            const std::uint8_t* a = first + 2 * i * layout.size;
            DrawLineAsQuad(w.c, a, a + layout.size, a, &layout);
        }
    });
}

// A row's size is fixed + per_count × count. For example, INDEXEDTRIANGLESTRIP is 4 header + 2
// base + 2 × (count + 2) indices, which gives 10 + 2 × count. Because WINFO is passed on to the
// runtime's parser after running, its fixed size is only checked and never used to advance.
constexpr Dp2Op kOps[] = {
    // op, draw, parsed by runtime, fixed, per count, size, in range, run
    {D3DDP2OP_POINTS, true, false, 4, 4, nullptr, points_fit, run_points},
    {D3DDP2OP_INDEXEDLINELIST, true, false, 4, 4, nullptr, line_records_fit, run_indexed_line_list},
    {D3DDP2OP_INDEXEDTRIANGLELIST, true, false, 4, 8, nullptr, triangle_records_fit, run_indexed_triangle_list},
    {D3DDP2OP_RENDERSTATE, false, false, 4, 8, nullptr, nullptr, Dp2RenderStates},
    {D3DDP2OP_LINELIST, true, false, 6, 0, nullptr, line_list_fits, run_line_list},
    {D3DDP2OP_LINESTRIP, true, false, 6, 0, nullptr, line_strip_fits, run_line_strip},
    {D3DDP2OP_INDEXEDLINESTRIP, true, false, 8, 2, nullptr, indexed_line_strip_fits, run_indexed_line_strip},
    {D3DDP2OP_TRIANGLELIST, true, false, 6, 0, nullptr, triangle_list_fits, run_triangle_list},
    {D3DDP2OP_TRIANGLESTRIP, true, false, 6, 0, nullptr, strip_fits, run_triangle_strip},
    {D3DDP2OP_INDEXEDTRIANGLESTRIP, true, false, 10, 2, nullptr, indexed_strip_fits, run_indexed_triangle_strip},
    {D3DDP2OP_TRIANGLEFAN, true, false, 6, 0, nullptr, strip_fits, run_triangle_fan},
    {D3DDP2OP_INDEXEDTRIANGLEFAN, true, false, 10, 2, nullptr, indexed_strip_fits, run_indexed_triangle_fan},
    {D3DDP2OP_TRIANGLEFAN_IMM, true, false, 0, 0, fan_imm_size, nullptr, run_triangle_fan_imm},
    {D3DDP2OP_LINELIST_IMM, true, false, 0, 0, line_imm_size, nullptr, run_line_list_imm},
    {D3DDP2OP_TEXTURESTAGESTATE, false, false, 4, 8, nullptr, nullptr, Dp2TextureStageStates},
    {D3DDP2OP_INDEXEDTRIANGLELIST2, true, false, 6, 6, nullptr, triangle_records2_fit, run_indexed_triangle_list2},
    {D3DDP2OP_INDEXEDLINELIST2, true, false, 6, 4, nullptr, line_records2_fit, run_indexed_line_list2},
    {D3DDP2OP_VIEWPORTINFO, false, false, 4 + sizeof(D3DHAL_DP2VIEWPORTINFO), 0, nullptr, nullptr, Dp2Viewport},
    {D3DDP2OP_WINFO, false, true, 4 + sizeof(D3DHAL_DP2WINFO), 0, nullptr, nullptr, Dp2WInfo},
};

}  // namespace

// Scans the rows in order. An op with no row gives null, and step then hands that command to the
// runtime's parser.
const Dp2Op* FindDp2Op(BYTE op) {
    for (const Dp2Op& row : kOps)
        if (row.op == op) return &row;
    return nullptr;
}
