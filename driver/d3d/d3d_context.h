// D3DContext: the Direct3D context record (its handle is its address). It begins with the
// fields that the command-port and frame-pacing code use; then the render states, the shadows of
// the 3D engine's registers, the render target and depth buffer, the texture-stage states and
// the links of the system-wide context list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "driver/core/d3d_context_head.h"
#include "driver/d3d/vertex_layout.h"
#include "platform/ddraw/d3dhal.h"

struct HalTexture;

// The emitter that writes one triangle of any vertex format as its own draw packet.
using FvfTriangleEmitter = void (*)(D3DContext* context, const void* p0, const void* p1, const void* p2,
                                    const VertexLayout* layout);

struct D3DContext {
    D3DContextHead head;             // owner, pacing flags, pacing LOD bias
    std::uint32_t DirtyBits;         // render-state groups validation must recompute (dirty::*)
    std::uint32_t texture_map_blend; // TEXTUREMAPBLEND
    std::uint32_t wrap0;             // WRAP0: bit 0 U, bit 1 V of coordinate set 0
    std::uint32_t wrap1;
    D3DCULL cull_mode;
    std::uint32_t src_blend;
    std::uint32_t dest_blend;
    std::uint32_t alpha_ref;
    D3DCMPFUNC alpha_func;
    D3DZBUFFERTYPE z_enable;         // 0 none, 1 Z, 2 W
    D3DCMPFUNC z_func;
    D3DSHADEMODE shade_mode;
    D3DFILLMODE fill_mode;           // 1 point, 2 wireframe, 3 solid
    D3DFOGMODE fog_table_mode;
    float fog_table_start;
    float fog_table_end;
    float fog_table_density;
    std::uint32_t fog_color;         // 0x00RRGGBB
    std::uint32_t antialias;         // last ANTIALIAS or EDGEANTIALIAS value
    float w_near;
    float w_far;
    std::uint32_t w_range_exponent;  // ceil(log2(W far)), 0 while W far is at most 1
    std::uint32_t texture_factor;    // 0xAARRGGBB
    std::uint32_t stencil_fail;
    std::uint32_t stencil_zfail;
    std::uint32_t stencil_pass;
    std::uint32_t stencil_func;
    std::uint32_t stencil_ref;
    std::uint32_t stencil_mask;
    std::uint32_t stencil_write_mask;
    std::uint32_t viewport[4];       // X, Y, width, height; all 0 until a viewport is given
    std::uint32_t regs_1e[10];       // shadows of registers 0x1E-0x27
    std::uint32_t fog_table[8];      // registers 0x28-0x2F
    std::uint32_t regs_30[7];        // shadows of registers 0x30-0x36
    std::uint32_t reg_39;            // shadow of register 0x39
    std::uint32_t texture_count;
    std::uint32_t RenderFlags;       // boolean render states and validation latches (rflag::*)
    std::uint32_t RegisterDirtyBits; // registers whose shadow must be sent
    std::uint32_t last_target_address;
    std::uint32_t vertex_format;     // flexible-vertex-format code of the last draw
    DDRAWI_DDRAWSURFACE_LCL* render_target;
    DDRAWI_DDRAWSURFACE_LCL* depth_buffer;  // null without one
    FvfTriangleEmitter fvf_triangle_emitter;
    std::uint32_t process_id;
    std::uint32_t override_bits[8];  // bit n-1: render state n is locked by an execute-buffer override
    std::uint32_t StageStates[2][24];
    std::uint32_t StageDirtyMask[2]; // bit k: stage state k must be revalidated
    std::uint32_t texture_unit_mode; // bit 0: stage 0's trilinear filter runs on both texture units
    std::uint32_t legacy_ops[6];     // COLOROP, COLORARG1, COLORARG2, ALPHAOP, ALPHAARG1, ALPHAARG2
    D3DContext* previous;
    D3DContext* next;
    HalTexture* textures;            // head of the context's texture list
};
static_assert(std::is_standard_layout_v<D3DContext>);
static_assert(offsetof(D3DContext, head) == 0);
static_assert(offsetof(D3DContext, DirtyBits) == 12);
static_assert(offsetof(D3DContext, fog_table_start) == 68);
static_assert(offsetof(D3DContext, stencil_fail) == 104);
static_assert(offsetof(D3DContext, viewport) == 132);
static_assert(offsetof(D3DContext, regs_1e) == 148);
static_assert(offsetof(D3DContext, fog_table) == 188);
static_assert(offsetof(D3DContext, regs_30) == 220);
static_assert(offsetof(D3DContext, reg_39) == 248);
static_assert(offsetof(D3DContext, RenderFlags) == 256);
static_assert(offsetof(D3DContext, render_target) == 272);
static_assert(offsetof(D3DContext, override_bits) == 288);
static_assert(offsetof(D3DContext, StageStates) == 320);
static_assert(offsetof(D3DContext, StageDirtyMask) == 512);
static_assert(offsetof(D3DContext, legacy_ops) == 524);
static_assert(offsetof(D3DContext, previous) == 548);
static_assert(sizeof(D3DContext) == 560);

// DirtyBits: the render-state groups of validation.
namespace dirty {
constexpr std::uint32_t DepthBuffer = 0x1;      // register 0x33
constexpr std::uint32_t TextureFactor = 0x2;    // register 0x39
constexpr std::uint32_t Perspective = 0x4;      // register 0x27 resent
constexpr std::uint32_t DepthControl = 0x8;     // registers 0x32 and 0x1E
constexpr std::uint32_t DepthFunc = 0x10;
constexpr std::uint32_t Fog = 0x20;             // register 0x30
constexpr std::uint32_t FogTable = 0x40;
constexpr std::uint32_t AntiAlias = 0x80;
constexpr std::uint32_t Stencil = 0x100;
constexpr std::uint32_t Cull = 0x200;
constexpr std::uint32_t Shade = 0x400;
constexpr std::uint32_t Target = 0x800;         // registers 0x34-0x36
constexpr std::uint32_t Dither = 0x1000;
constexpr std::uint32_t Specular = 0x2000;
constexpr std::uint32_t AlphaTest = 0x4000;
constexpr std::uint32_t Blend = 0x8000;
constexpr std::uint32_t AlphaRef = 0x10000;
constexpr std::uint32_t ColourKey = 0x20000;
constexpr std::uint32_t LegacyBlend = 0x40000;
constexpr std::uint32_t All = 0x3FFFF;
}  // namespace dirty

// RenderFlags.
namespace rflag {
constexpr std::uint32_t Specular = 0x1;
constexpr std::uint32_t Fog = 0x8;
constexpr std::uint32_t ZBuffer = 0x10;          // ZENABLE 1 with a depth buffer
constexpr std::uint32_t ZWrite = 0x20;
constexpr std::uint32_t ZVisible = 0x40;
constexpr std::uint32_t AlphaTest = 0x80;
constexpr std::uint32_t Dither = 0x100;
constexpr std::uint32_t AlphaBlend = 0x200;
constexpr std::uint32_t ColourKey = 0x400;
constexpr std::uint32_t Perspective = 0x2000;
constexpr std::uint32_t Private1000 = 0x4000;
constexpr std::uint32_t AntiAlias = 0x10000;
constexpr std::uint32_t StageMode = 0x20000;     // texture stages set by texture-stage commands
constexpr std::uint32_t Stencil = 0x80000;
constexpr std::uint32_t WBuffer = 0x200000;      // ZENABLE 2 with a depth buffer
constexpr std::uint32_t StencilLatch = 0x400000; // stencil was enabled once
constexpr std::uint32_t LegacyBlend = 0x800000;  // the TEXTUREMAPBLEND mapping runs stage 0
constexpr std::uint32_t WInfo = 0x1000000;       // a WINFO command gave the W range
}  // namespace rflag

// Texture-stage states: the index into a stage's block of StageStates (and its StageDirtyMask bit).
namespace tss {
constexpr int Texture = 0;
constexpr int ColorOp = 1;
constexpr int ColorArg1 = 2;
constexpr int ColorArg2 = 3;
constexpr int AlphaOp = 4;
constexpr int AlphaArg1 = 5;
constexpr int AlphaArg2 = 6;
constexpr int Address = 12;
constexpr int AddressU = 13;
constexpr int AddressV = 14;
constexpr int MagFilter = 16;
constexpr int MinFilter = 17;
constexpr int MipFilter = 18;
constexpr int MipMapLodBias = 19;
constexpr int MaxMipLevel = 20;
constexpr int MaxAnisotropy = 21;
constexpr std::uint32_t AllValidated = 0x1F707F;  // every bit validation acts on
}  // namespace tss

// Texture-stage argument modifiers; the sources are the D3DTA_* values.
namespace ta {
constexpr std::uint32_t SelectMask = 0xF;
constexpr std::uint32_t Complement = 0x10;
constexpr std::uint32_t AlphaReplicate = 0x20;
}  // namespace ta

// The 3D engine's registers that the context shadows.
namespace reg3d {
constexpr unsigned Pipeline = 0x1E;
constexpr unsigned PaletteAddress = 0x1F;
constexpr unsigned Unit0 = 0x20;          // texture unit control, stage 0 (0x21 stage 1)
constexpr unsigned Address0 = 0x22;       // texture address, stage 0 (0x23 stage 1)
constexpr unsigned Combiner0 = 0x24;      // combiner, stage 0 (0x25 stage 1)
constexpr unsigned ColourKeys = 0x26;
constexpr unsigned TextureSetup = 0x27;
constexpr unsigned FogTable = 0x28;       // 0x28-0x2F
constexpr unsigned FogControl = 0x30;
constexpr unsigned Stencil = 0x31;
constexpr unsigned DepthControl = 0x32;
constexpr unsigned DepthBuffer = 0x33;
constexpr unsigned ColourBuffer = 0x34;
constexpr unsigned ClipTopLeft = 0x35;
constexpr unsigned ClipBottomRight = 0x36;
constexpr unsigned TextureFactor = 0x39;
}  // namespace reg3d

// The shadow of register `r` (0x1E-0x36 or 0x39).
std::uint32_t& Reg(D3DContext* context, unsigned r);
// RegisterDirtyBits bit of register `r`: bit r - 0x1E for 0x1E-0x27, bit r - 0x30 + 11 for
// 0x30-0x39; 0 for the fog table, which its builders send themselves.
std::uint32_t RegisterBit(unsigned r);
// Marks register `r` to be sent.
inline void Mark(D3DContext* context, unsigned r) { context->RegisterDirtyBits |= RegisterBit(r); }
// Sets or clears the bits of `mask` in register `r`'s shadow.
inline void SetBits(D3DContext* context, unsigned r, std::uint32_t mask, bool on) {
    std::uint32_t& v = Reg(context, r);
    v = on ? (v | mask) : (v & ~mask);
}
// Writes `value` into the field `mask` (contiguous bits from `shift`) of register `r`'s shadow.
inline void SetField(D3DContext* context, unsigned r, std::uint32_t mask, unsigned shift, std::uint32_t value) {
    std::uint32_t& v = Reg(context, r);
    v = (v & ~mask) | ((value << shift) & mask);
}

// The context's record (its owner's SharedDriverData).
inline SharedDriverData* OwnerOf(const D3DContext* context) { return context->head.owner; }
