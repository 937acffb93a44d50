// The texture combiners (registers 0x24 and 0x25) from the stages' colour and alpha operations
// and arguments, and the legacy TEXTUREMAPBLEND mapping onto stage 0.
#include "driver/core/driver_options.h"
#include "driver/d3d/validation.h"
#include "driver/d3d/validation_internal.h"

namespace {

// Indices into a stage's operations (StageOps).
constexpr int kColourOp = 0, kColourArg1 = 1, kColourArg2 = 2, kAlphaOp = 3, kAlphaArg1 = 4, kAlphaArg2 = 5;

// Code values from colour_row and alpha_row are already in place within these fields, so they are
// written with a shift of 0, while the scale goes in with a shift of 30.
constexpr std::uint32_t kColourCodeField = 0x7FE0;     // bits 5-14
constexpr std::uint32_t kAlphaCodeField = 0x07E00000;  // bits 21-26
constexpr std::uint32_t kScaleField = 0xC0000000;      // bits 30-31: the colour result scale in 0x24, the alpha one in 0x25
constexpr std::uint32_t kSigned = 1u << 15;            // signed colour result in 0x24, signed alpha result in 0x25
// A stage's own combiner is Combiner0 + s, but scale and sign are split by kind: colour ones
// always go to kCombiner0 and alpha ones to kCombiner1, whichever stage produced them.
constexpr unsigned kCombiner0 = reg3d::Combiner0;
constexpr unsigned kCombiner1 = reg3d::Combiner0 + 1;

// Operand sources. Operand 1 (bits 0-1, 16-17): texture 0, diffuse 1, factor 2, current 3;
// operand 2 (bits 2-4, 18-20): texture 4, diffuse 1, factor 2, current 0. On stage 0 current is
// diffuse, and so is a texture on a stage without one.
std::uint32_t operand1(std::uint32_t arg, int s, bool textured) {
    // Only the select bits count; modifier bits are handled through the unit register. A diffuse
    // argument and any unlisted source both give 1, e.g. D3DTA_CURRENT gives 3 on stage 1 and 1 on
    // stage 0.
    switch (arg & ta::SelectMask) {
        case D3DTA_CURRENT: return s ? 3 : 1;
        case D3DTA_TEXTURE: return textured ? 0 : 1;
        case D3DTA_TFACTOR: return 2;
        default: return 1;
    }
}
// Same sources as operand1 but in operand 2's codes, where current is 0 and texture is 4.
std::uint32_t operand2(std::uint32_t arg, int s, bool textured) {
    switch (arg & ta::SelectMask) {
        case D3DTA_CURRENT: return s ? 0 : 1;
        case D3DTA_TEXTURE: return textured ? 4 : 1;
        case D3DTA_TFACTOR: return 2;
        default: return 1;
    }
}
// Operand 2's source as an alpha source (bits 22-23): texture 0, diffuse 1, factor 2, current 3.
std::uint32_t alpha_source_of_operand2(std::uint32_t source) {
    // Used only for operations 18 to 21, which read the code back from bits 2-4 of the combiner;
    // e.g. texture (4) gives 0 and current (0) gives 3.
    switch (source) {
        case 4: return 0;
        case 2: return 2;
        case 0: return 3;
        default: return 1;
    }
}

// For these operations argument 2 goes into operand slot 1 and argument 1 into slot 2.
bool swaps_arguments(std::uint32_t op) { return op == 15 || (op >= 18 && op <= 21); }

// The unit register is marked only when the bit really changes, so unchanged writes cause no
// reload.
void set_unit_bit(D3DContext* c, int s, unsigned bit, bool on) {
    const unsigned unit = reg3d::Unit0 + s;
    const std::uint32_t before = Reg(c, unit);
    SetBits(c, unit, 1u << bit, on);
    if (Reg(c, unit) != before) Mark(c, unit);
}

// Writes the operand codes into bits 0-4 of the stage's combiner and the alpha-replicate and
// complement modifiers into bits 24-27 of its unit register; the combiner is marked every time.
void place_colour_operands(D3DContext* c, int s, bool textured) {
    const std::uint32_t* ops = StageOps(c, s);
    const bool swap = swaps_arguments(ColourOp(c, s));
    const std::uint32_t a1 = swap ? ops[kColourArg2] : ops[kColourArg1];
    const std::uint32_t a2 = swap ? ops[kColourArg1] : ops[kColourArg2];
    const unsigned comb = reg3d::Combiner0 + s;
    SetField(c, comb, 0x3, 0, operand1(a1, s, textured));
    SetField(c, comb, 0x1C, 2, operand2(a2, s, textured));
    set_unit_bit(c, s, 24, a1 & ta::AlphaReplicate);
    set_unit_bit(c, s, 26, a1 & ta::Complement);
    set_unit_bit(c, s, 25, a2 & ta::AlphaReplicate);
    set_unit_bit(c, s, 27, a2 & ta::Complement);
    Mark(c, comb);
}

// Alpha arguments take no alpha-replicate bit; only the complement modifiers at bits 30 and 31 are
// kept.
void place_alpha_operands(D3DContext* c, int s, bool textured) {
    const std::uint32_t* ops = StageOps(c, s);
    const unsigned comb = reg3d::Combiner0 + s;
    SetField(c, comb, 0x30000, 16, operand1(ops[kAlphaArg1], s, textured));
    set_unit_bit(c, s, 30, ops[kAlphaArg1] & ta::Complement);
    SetField(c, comb, 0x1C0000, 18, operand2(ops[kAlphaArg2], s, textured));
    set_unit_bit(c, s, 31, ops[kAlphaArg2] & ta::Complement);
    Mark(c, comb);
}

// Stage 1 passes the current colour (or alpha) on: what stage 1 does while stage 0's operation of
// that kind is disabled.
void colour_pass_through(D3DContext* c) {
    // 0x900 is the same code colour_row gives operation 1, and operand 2 set to 0 selects current;
    // its replicate and complement bits 25 and 27 are cleared.
    SetField(c, kCombiner1, kColourCodeField, 0, 0x900);
    SetField(c, kCombiner1, 0x1C, 2, 0);
    SetBits(c, reg3d::Unit0 + 1, (1u << 25) | (1u << 27), false);
    Mark(c, reg3d::Unit0 + 1);
    Mark(c, kCombiner1);
}
void alpha_pass_through(D3DContext* c) {
    // 0x1200000 is alpha_row's code for operation 1, with operand 2 set to current and its
    // complement bit 31 cleared.
    SetField(c, kCombiner1, kAlphaCodeField, 0, 0x1200000);
    SetField(c, kCombiner1, 0x1C0000, 18, 0);
    SetBits(c, reg3d::Unit0 + 1, 1u << 31, false);
    Mark(c, reg3d::Unit0 + 1);
    Mark(c, kCombiner1);
}

// Stage 1's result scale and sign apply always; stage 0's only when stage 1's operation of the
// same kind lets them through.
bool result_applies(int s, std::uint32_t op, std::uint32_t stage1_op) {
    // For example stage 0 with operation 5 and stage 1 with operation 2 gives true, so stage 0's
    // doubling is written; with stage 1 on operation 7 it gives false.
    if (s == 1) return true;
    switch (op) {
        case 5:
        case 6: return stage1_op >= 1 && stage1_op <= 4;
        case 8: return (stage1_op >= 1 && stage1_op <= 3) || stage1_op == 7 || stage1_op == 8 || stage1_op == 10;
        case 9: return stage1_op >= 1 && stage1_op <= 3;
        default: return false;
    }
}

struct OpRow {
    std::uint32_t code;
    // Zero leaves the scale field as cleared.
    std::uint32_t scale;   // 1 doubles, 2 quadruples
    bool is_signed;
};
// Operations 1 and 3 share code 0x900; operations 4, 5 and 6 differ only in scale, and any
// unlisted value gets code 0.
OpRow colour_row(std::uint32_t op) {
    switch (op) {
        case 1: return {0x900, 0, false};
        case 2: return {0x400, 0, false};
        case 3: return {0x900, 0, false};
        case 4: return {0, 0, false};
        case 5: return {0, 1, false};
        case 6: return {0, 2, false};
        case 7: return {0xC00, 0, false};
        case 8: return {0xC00, 0, true};
        case 9: return {0xC00, 1, true};
        case 10: return {0x4C00, 0, false};
        case 11: return {0x840, 0, false};
        case 12:
        case 13:
        case 14:
        case 16: return {0x2A00, 0, false};
        case 15: return {0xA20, 0, false};
        case 17: return {0x600, 0, false};
        case 18: return {0xA00, 0, false};
        case 19: return {0x1800, 0, false};
        case 20: return {0xA20, 0, false};
        case 21: return {0x1840, 0, false};
        default: return {0, 0, false};
    }
}
// Only operations 1 to 10 and the blend operations 12, 13, 14 and 16 have alpha codes; every other
// value gets code 0.
OpRow alpha_row(std::uint32_t op) {
    switch (op) {
        case 1: return {0x1200000, 0, false};
        case 2: return {0x800000, 0, false};
        case 3: return {0x1200000, 0, false};
        case 4: return {0, 0, false};
        case 5: return {0, 1, false};
        case 6: return {0, 2, false};
        case 7: return {0x1800000, 0, false};
        case 8: return {0x1800000, 0, true};
        case 9: return {0x1800000, 1, true};
        case 10: return {0x5800000, 0, false};
        case 12:
        case 13:
        case 14:
        case 16: return {0x3400000, 0, false};
        default: return {0, 0, false};
    }
}

// The alpha source a blend operation takes (12 diffuse, 13 and 15 texture, 14 factor, 16 current);
// -1 for the other operations.
int blend_alpha_source(std::uint32_t op, int s, bool textured) {
    switch (op) {
        case 12: return 1;
        case 13:
        case 15: return textured ? 0 : 1;
        case 14: return 2;
        case 16: return s ? 3 : 1;
        default: return -1;
    }
}

// The order matters: fields are cleared before the stage's operation is looked at. Because the
// colour scale field in kCombiner0 is cleared on every call, stage 1's call in ValidateCombiners
// replaces any scale stage 0 wrote.
void validate_colour_op(D3DContext* c, int s, bool textured) {
    const unsigned comb = reg3d::Combiner0 + s;
    SetBits(c, kCombiner0, kScaleField, false);
    SetField(c, comb, kColourCodeField, 0, 0);
    if (s == 0) {
        SetBits(c, kCombiner0, 1u << 27, true);
        SetBits(c, kCombiner1, 1u << 27, true);
        SetBits(c, kCombiner0, kSigned, false);
    }
    Mark(c, comb);
    const std::uint32_t op = ColourOp(c, s);
    // With stage 0 disabled, stage 1 only passes the current colour on and keeps nothing of its
    // own operation.
    if (s == 1 && ColourOp(c, 0) == 1) return colour_pass_through(c);
    if (s == 0 && op == 1) colour_pass_through(c);
    // This writes into the stage's states (or legacy_ops), so later reads see current as argument
    // 2; operands are then placed again to pick up the change or a swap.
    if (op == 1) StageOps(c, s)[kColourArg2] = D3DTA_CURRENT;
    if (op == 1 || swaps_arguments(op)) place_colour_operands(c, s, textured);
    const OpRow row = colour_row(op);
    SetField(c, comb, kColourCodeField, 0, row.code);
    const int source = blend_alpha_source(op, s, textured);
    // Bits 22-23 of the unit register take the alpha source the blend operation uses.
    if (source >= 0) SetField(c, reg3d::Unit0 + s, 0xC00000, 22, static_cast<std::uint32_t>(source));
    // These operations take the alpha source from operand 2 as it was just placed, read back from
    // bits 2-4 of the combiner.
    if (op >= 18 && op <= 21)
        SetField(c, reg3d::Unit0 + s, 0xC00000, 22, alpha_source_of_operand2((Reg(c, comb) >> 2) & 7));
    if (result_applies(s, op, ColourOp(c, 1))) {
        if (row.scale) SetField(c, kCombiner0, kScaleField, 30, row.scale);
        if (row.is_signed) SetBits(c, kCombiner0, kSigned, true);
    }
}

// Mirrors validate_colour_op for alpha, with the scale in kCombiner1 and the alpha source in bits
// 28-29 of the unit register.
void validate_alpha_op(D3DContext* c, int s, bool textured) {
    const unsigned comb = reg3d::Combiner0 + s;
    SetField(c, comb, kAlphaCodeField, 0, 0);
    SetBits(c, kCombiner1, kScaleField, false);
    if (s == 0) {
        SetBits(c, kCombiner0, 1u << 28, true);
        SetBits(c, kCombiner1, 1u << 28, true);
        SetBits(c, kCombiner1, kSigned, false);
    }
    Mark(c, comb);
    const std::uint32_t op = AlphaOp(c, s);
    if (s == 1 && AlphaOp(c, 0) == 1) return alpha_pass_through(c);
    if (s == 0 && op == 1) alpha_pass_through(c);
    const OpRow row = alpha_row(op);
    SetField(c, comb, kAlphaCodeField, 0, row.code);
    if (op == 1) {
        // Operation 1 sets operand 2 to current on stage 1 (0) and to diffuse on stage 0 (1), and
        // clears its complement.
        SetField(c, comb, 0x1C0000, 18, s ? 0 : 1);
        set_unit_bit(c, s, 31, false);
    }
    // Operation 15 has an alpha source only on the colour side, so none is written here.
    const int source = op == 15 ? -1 : blend_alpha_source(op, s, textured);
    if (source >= 0) SetField(c, reg3d::Unit0 + s, 0x30000000, 28, static_cast<std::uint32_t>(source));
    if (result_applies(s, op, AlphaOp(c, 1))) {
        if (row.scale) SetField(c, kCombiner1, kScaleField, 30, row.scale);
        if (row.is_signed) SetBits(c, kCombiner1, kSigned, true);
    }
}

// The operations and arguments a TEXTUREMAPBLEND value stands for.
struct LegacyRow {
    // In StageOps order: colour operation, its two arguments, alpha operation, its two arguments.
    std::uint32_t ops[6];
};
LegacyRow legacy_row(std::uint32_t blend, bool vc) {
    constexpr DWORD Diffuse = D3DTA_DIFFUSE, Current = D3DTA_CURRENT, Texture = D3DTA_TEXTURE;
    switch (blend) {
        case 2: return {{4, Diffuse, Texture, 3, Texture, Texture}};
        case 3:
        case 5: return {{13, Texture, Diffuse, 2, Diffuse, Current}};
        // The VC option makes value 4 modulate colour (operation 4) rather than take argument 2
        // (the texture) alone.
        case 4: return {{vc ? 4u : 3u, Diffuse, Texture, 4, Diffuse, Texture}};
        case 6: return {{4, Diffuse, Texture, 4, Diffuse, Texture}};
        case 8: return {{7, Diffuse, Texture, 2, Diffuse, Diffuse}};
        case 1:
        case 7: return {{2, Texture, Diffuse, 2, Texture, Current}};
        default: return {{2, Diffuse, Diffuse, 2, Texture, Current}};
    }
}

}  // namespace

// Outside legacy mode this relies on the six stage states following tss::ColorOp in the same order
// as the indices at the top of the file.
std::uint32_t* StageOps(D3DContext* c, int s) {
    return s == 0 && (c->RenderFlags & rflag::LegacyBlend) ? c->legacy_ops : &c->StageStates[s][tss::ColorOp];
}
D3DTEXTUREOP ColourOp(D3DContext* c, int s) {
    // In legacy mode stage 1 always reports operation 1, so it passes stage 0's result on.
    if (s == 1 && (c->RenderFlags & rflag::LegacyBlend)) return 1;
    return StageOps(c, s)[kColourOp];
}
D3DTEXTUREOP AlphaOp(D3DContext* c, int s) {
    if (s == 1 && (c->RenderFlags & rflag::LegacyBlend)) return 1;
    return StageOps(c, s)[kAlphaOp];
}

void MapLegacyTextureBlend(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    std::uint32_t blend = c->texture_map_blend;
    // Modulate on a texture without alpha of its own, under alpha blending, modulates alpha too.
    const HalTexture* t0 = StageTexture(c, 0);
    if (blend == 2 && t0 && (c->RenderFlags & rflag::AlphaBlend)) {
        const std::uint32_t f = t0->format_code;
        const bool opaque_format = f == texfmt::Pal565 || f == texfmt::Rgb565 ||
                                   ((f == texfmt::Argb8888 || f == texfmt::Argb4444) && (t0->flags & texflag::NoAlpha));
        const bool unkeyed = (sdd::AppCompatFlags.get(sd) & 0x100000) || !(c->RenderFlags & rflag::ColourKey) ||
                             !(t0->flags & texflag::Keyed);
        // Value 2 becomes 4 only when the format holds no alpha and no colour key applies; the
        // 0x100000 AppCompatFlags bit counts the texture as unkeyed.
        if (opaque_format && unkeyed) blend = 4;
    }
    const LegacyRow row = legacy_row(blend, sdd::DriverOptions.get(sd) & opt::VC);
    // Dirty bits per entry: a changed operation marks 0xE or 0x70, so both operand placement and
    // operation validation run, while a changed argument marks only placement.
    static constexpr std::uint32_t kMarks[6] = {0xE, 0x4, 0x8, 0x70, 0x20, 0x40};
    for (int i = 0; i < 6; ++i) {
        if (c->legacy_ops[i] == row.ops[i]) continue;
        c->legacy_ops[i] = row.ops[i];
        c->StageDirtyMask[0] |= kMarks[i];
    }
}

void ValidateLegacyBlend(D3DContext* c, const ValidationEntry& entry) {
    if (!StageTexture(c, 0) || !(c->RenderFlags & rflag::LegacyBlend)) return;
    // Runs only when something that can change the mapping is dirty: the colour key, bit 0 of
    // stage 0's mask or the legacy flag.
    if (!((entry.dirty & dirty::ColourKey) || (entry.stage0_mask & 1) || (c->DirtyBits & dirty::LegacyBlend))) return;
    c->DirtyBits &= ~dirty::LegacyBlend;
    const std::uint32_t* stage1 = c->StageStates[1];
    if (!StageTexture(c, 1) && stage1[tss::ColorOp] == 1 && stage1[tss::AlphaOp] == 1) {
        MapLegacyTextureBlend(c);
    } else {
        // Legacy mode ends for good once stage 1 is in use; marking 0x7E makes stage 0 revalidate
        // from its own stage states, which StageOps now returns.
        c->RenderFlags &= ~rflag::LegacyBlend;
        c->StageDirtyMask[0] |= 0x7E;
    }
}

void ValidateCombiners(D3DContext* c) {
    for (int s = 0; s < 2; ++s) {
        // A stage without a texture is skipped and keeps its dirty bits until a texture is bound;
        // because of this, textured is always true below.
        if (!StageTexture(c, s)) continue;
        std::uint32_t& m = c->StageDirtyMask[s];
        const bool textured = true;
        if (m & 0xE) {
            place_colour_operands(c, s, textured);
            if (m & 0x2) validate_colour_op(c, s, textured);
        }
        if (m & 0x70) {
            place_alpha_operands(c, s, textured);
            if (m & 0x10) validate_alpha_op(c, s, textured);
        }
        // Only the operation and argument bits are cleared; bit 0 and higher bits stay for other
        // validation.
        m &= ~0x7Eu;
    }
}
