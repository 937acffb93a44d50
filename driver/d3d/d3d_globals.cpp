// The Direct3D driver's library-wide data and the register shadows of a context.
#include "driver/d3d/d3d_globals.h"

#include "driver/core/driver_globals.h"
#include "driver/d3d/draw_packet.h"
#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/hal_texture.h"
#include "driver/d3d/load_state.h"

// Only the power-of-two entries are ever filled. Everything else stays 0, and ResetD3DLoadState
// sets every entry back to 0.
std::uint8_t Log2Table[kLog2TableSize] = {};
VertexLayout TlVertexLayout = {};
PendingPaletteTagState PendingPaletteTag = {};

void FillLog2Table() {
    // Runs for k = 0..11 while 2^k is below 2049, so entry 1 = 0, entry 2 = 1, and so on up to
    // entry 2048 = 11.
    for (std::uint32_t k = 0; (1u << k) < kLog2TableSize; ++k) Log2Table[1u << k] = static_cast<std::uint8_t>(k);
}

// Zero is excluded explicitly because 0 & (0 - 1) is also 0. For example, 2048 passes, 2047 fails
// the single-bit test, and 4096 fails the size bound.
bool InLog2Table(std::uint32_t size) { return size != 0 && size < kLog2TableSize && (size & (size - 1)) == 0; }

// D3DTLVERTEX: x, y, z, reciprocal W, diffuse, specular, one pair of texture coordinates.
void FillTlVertexLayout() {
    // Resetting first leaves the position at offset 0 and leaves every other coordinate set and
    // field at 0 before the five fields below are set.
    TlVertexLayout = VertexLayout{};
    TlVertexLayout.rhw = 12;
    TlVertexLayout.diffuse = 16;
    TlVertexLayout.specular = 20;
    TlVertexLayout.texcoord[0] = 24;
    TlVertexLayout.size = 32;
}

D3DContext* ContextListHead(SharedDriverData* sd) {
    if (!sd) return nullptr;
    // The shared record holds the list head as an address word, which is widened back into a
    // pointer.
    return reinterpret_cast<D3DContext*>(static_cast<std::uintptr_t>(sdd::ContextListHead.get(sd)));
}

D3DContext* FindContext(std::uint32_t handle) {
    if (!handle) return nullptr;
    // A handle is the context's own address. It is only accepted when it matches a context in the
    // list, so a stale or made-up handle gives null.
    for (D3DContext* c = ContextListHead(GlobalDriverData); c; c = c->next)
        if (reinterpret_cast<std::uintptr_t>(c) == handle) return c;
    return nullptr;
}

std::uint32_t& Reg(D3DContext* context, unsigned r) {
    // Maps a register number to its shadow word. For example, 0x2A gives fog_table[2]. Every
    // number outside 0x1E..0x36 falls through to reg_39.
    if (r >= 0x1E && r <= 0x27) return context->regs_1e[r - 0x1E];
    if (r >= 0x28 && r <= 0x2F) return context->fog_table[r - 0x28];
    if (r >= 0x30 && r <= 0x36) return context->regs_30[r - 0x30];
    return context->reg_39;
}

std::uint32_t RegisterBit(unsigned r) {
    // Registers 0x1E..0x27 map to bits 0..9, and 0x30..0x39 map to bits 11..20 (for example, 0x32
    // gives bit 13). The fog-table registers 0x28..0x2F and any other number give 0.
    if (r >= 0x1E && r <= 0x27) return 1u << (r - 0x1E);
    if (r >= 0x30 && r <= 0x39) return 1u << (r - 0x30 + 11);
    return 0;
}

void ResetD3DLoadState() {
    // Zeroes the table without refilling it, so FillLog2Table, like FillTlVertexLayout, must run
    // again before either is read.
    for (std::uint8_t& e : Log2Table) e = 0;
    TlVertexLayout = VertexLayout{};
    PendingPaletteTag = PendingPaletteTagState{};
    EmitVertexFormat = VertexFormatRecord{};
    D3DBufferList = nullptr;
}
