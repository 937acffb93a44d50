// The last steps of state validation, which run every time, the choice between one and two
// texture units for trilinear filtering, and the packets that carry the registers.
#include <initializer_list>

#include "driver/core/cmdbuf_state.h"
#include "driver/d3d/validation.h"
#include "driver/d3d/validation_internal.h"

namespace {

constexpr std::uint32_t kBothUnits = 1u << 24;      // register 0x27
constexpr std::uint32_t kStage0Textured = 1u << 25; // register 0x27
constexpr std::uint32_t kStage1Textured = 1u << 26; // register 0x27
constexpr std::uint32_t kDualTrilinear = 1u << 28;  // register 0x27
constexpr std::uint32_t kRenderingMode = 1u << 11;  // register 0x36
constexpr std::uint32_t kMaskTrilinearChoice = 0x70001;  // stage 0: texture and filters
constexpr std::uint32_t kMaskFilters = 0x70000;          // stage states 16-18
constexpr std::uint32_t kShortForm = 0x3FF;         // exactly registers 0x1E-0x27

// Sets bit `mask` of register r to `on`; marks it when it changed.
void set_marked(D3DContext* c, unsigned r, std::uint32_t mask, bool on) {
    const std::uint32_t before = Reg(c, r);
    SetBits(c, r, mask, on);
    if (Reg(c, r) != before) Mark(c, r);
}

bool rendering_mode(D3DContext* c, const HalTexture* t0) {
    SharedDriverData* sd = OwnerOf(c);
    const std::uint32_t af = sdd::AppCompatFlags.get(sd);
    if (af & 0x20000000) return false;
    if ((af & 0x200000) && t0 && t0->two_unit_trilinear) return true;
    const std::uint32_t depth = Reg(c, reg3d::DepthControl);
    const std::uint32_t* st = c->StageStates[0];
    if (!(depth & (1u << 5))) return !(Reg(c, reg3d::TextureSetup) & (kStage0Textured | kStage1Textured));
    if (st[tss::MipFilter] == 3 && st[tss::MinFilter] == 1) return true;
    if (st[tss::MagFilter] > 1 || st[tss::MinFilter] > 1) return false;
    const bool greater_equal = !(depth & (1u << 31)) && (depth & 7) == 6;
    const bool small = t0 && t0->width <= 16 && t0->height <= 16;
    return greater_equal || small;
}

bool dual_trilinear_wanted(D3DContext* c, const HalTexture* t0) {
    const std::uint32_t unit0 = Reg(c, reg3d::Unit0);
    return t0 && t0->two_unit_trilinear && c->StageStates[0][tss::MipFilter] == 3 && (unit0 & 4) && (unit0 & 3) == 3 &&
           !StageTexture(c, 1) && !(sdd::AppCompatFlags.get(OwnerOf(c)) & 0x10000) && !(c->texture_unit_mode & 1) &&
           c->texture_count < 10;
}

// Trilinear filtering by two units takes unit 1 from stage 1: once stage 1 has a texture, stage 0
// goes back to one unit and unit 1 to stage 1. This happens before the stages are validated, and
// both are validated afresh, since SelectDualTexture left its values in registers 0x20, 0x21 and
// 0x25 and SelectSingleTexture clears register 0x21.
void give_unit1_to_stage1(D3DContext* c) {
    if (!(c->texture_unit_mode & 1) || !StageTexture(c, 1)) return;
    c->texture_unit_mode &= ~1u;
    SelectSingleTexture(c);
    c->StageDirtyMask[0] |= kMaskFilters;
    c->StageDirtyMask[1] |= tss::AllValidated;
}

}  // namespace

void ValidateFinalSteps(D3DContext* c, const ValidationEntry& entry) {
    const HalTexture* t0 = StageTexture(c, 0);
    const std::uint32_t af = sdd::AppCompatFlags.get(OwnerOf(c));
    set_marked(c, reg3d::TextureSetup, kBothUnits, (c->texture_unit_mode & 1) || StageTexture(c, 1));
    if (entry.dirty & (dirty::AlphaTest | dirty::Blend | dirty::ColourKey))
        set_marked(c, reg3d::Pipeline, 1u << 25, c->RenderFlags & (rflag::AlphaTest | rflag::ColourKey));
    if (c->RegisterDirtyBits & (RegisterBit(reg3d::DepthControl) | RegisterBit(reg3d::Pipeline) | RegisterBit(reg3d::Unit0))) {
        SetBits(c, reg3d::ClipBottomRight, kRenderingMode, rendering_mode(c, t0));
        Mark(c, reg3d::ClipBottomRight);
    }
    // Made again when stage 0's texture or filters changed, or stage 1's texture (which it needs
    // absent). Two units still in use here mean stage 1 has no texture (one it has took unit 1
    // back before the stages were validated): a change that left it without one keeps them.
    const bool stage1_changed = (entry.stage1_mask & 1) && !(c->texture_unit_mode & 1);
    if ((entry.stage0_mask & kMaskTrilinearChoice) || stage1_changed) {
        if (dual_trilinear_wanted(c, t0)) {
            c->texture_unit_mode |= 1;
            SelectDualTexture(c);
        } else if (c->texture_unit_mode & 1) {
            c->texture_unit_mode &= ~1u;
            SelectSingleTexture(c);
        }
    }
    const std::uint32_t arg1 = StageOps(c, 0)[4] & ta::SelectMask, arg2 = StageOps(c, 0)[5] & ta::SelectMask;
    if ((Reg(c, reg3d::Unit0) & (1u << 20)) && t0 && (t0->flags & texflag::KeyCompare) && (af & 0x4000) &&
        (arg1 == D3DTA_TEXTURE || arg2 == D3DTA_TEXTURE)) {
        SetBits(c, reg3d::Unit0, 1u << 20, false);
        Mark(c, reg3d::Unit0);
    }
    if (!(c->head.pacing_flags & 1)) {
        Reg(c, reg3d::Pipeline) |= 0xC0000000;
        if (c->RenderFlags & (rflag::AlphaTest | rflag::ColourKey)) Reg(c, reg3d::Pipeline) |= 1u << 25;
    }
}

void SelectDualTexture(D3DContext* c) {
    Reg(c, reg3d::TextureSetup) |= 0x11000000;
    SetField(c, reg3d::Unit0, 0x7, 0, 5);
    Reg(c, reg3d::Address0 + 1) = Reg(c, reg3d::Address0);
    // The second unit samples stage 0's texture bilinear with mip-mapping; it keeps its own unit
    // control, so none of stage 0's colour key, alpha sources or operand modifiers reach it.
    Reg(c, reg3d::Unit0 + 1) = (Reg(c, reg3d::Unit0 + 1) & ~2u) | 0xE00005;
    Reg(c, reg3d::Combiner0 + 1) = (Reg(c, reg3d::Combiner0 + 1) & 0xFC87EAE0) | 0x872A00;
    for (unsigned r : {reg3d::Unit0, reg3d::Unit0 + 1, reg3d::Address0 + 1, reg3d::Combiner0 + 1, reg3d::TextureSetup})
        Mark(c, r);
}

void SelectSingleTexture(D3DContext* c) {
    SetBits(c, reg3d::TextureSetup, kDualTrilinear, false);
    if (!StageTexture(c, 1)) SetBits(c, reg3d::TextureSetup, kStage1Textured, false);
    SetBits(c, reg3d::TextureSetup, kBothUnits, false);
    Reg(c, reg3d::Unit0 + 1) = 0;
    Mark(c, reg3d::Unit0 + 1);
    Mark(c, reg3d::TextureSetup);
}

void SendRegisters(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    const std::uint32_t g = c->RegisterDirtyBits;
    if (g == 0) return;
    if (g == kShortForm) {
        CmdBufReserve(sd, 11);
        CmdBufWrite(sd, CmdSetRegisters(reg3d::Pipeline, 10));
        for (std::uint32_t v : c->regs_1e) CmdBufWrite(sd, v);
    } else {
        CmdBufReserve(sd, 23);
        CmdBufReserve(sd, 1);
        CmdBufWrite(sd, CmdWait(1));
        CmdBufWrite(sd, CmdSetRegisters(reg3d::Pipeline, 10));
        for (std::uint32_t v : c->regs_1e) CmdBufWrite(sd, v);
        CmdBufWrite(sd, CmdSetRegisters(reg3d::FogControl, 7));
        for (std::uint32_t v : c->regs_30) CmdBufWrite(sd, v);
        if (g & RegisterBit(reg3d::TextureFactor)) {
            CmdBufWrite(sd, CmdSetRegisters(reg3d::TextureFactor, 1));
            CmdBufWrite(sd, c->reg_39);
        }
    }
    c->RegisterDirtyBits = 0;
}

std::uint32_t TextureStageChanged(D3DContext* c) {
    const HalTexture* t = StageTexture(c, 0);
    const DDRAWI_DDRAWPALETTE_GBL* palette = t ? TexturePalette(t) : nullptr;
    if (!palette) return 0;
    const DDRAWI_DDRAWSURFACE_GBL* g = c->render_target ? c->render_target->lpGbl : nullptr;
    if (g) {
        const DDRAWI_DDRAWSURFACE_GBL_MORE* more = GET_LPDDRAWSURFACE_GBL_MORE(const_cast<DDRAWI_DDRAWSURFACE_GBL*>(g));
        if (more->dwContentsStamp != more->dwDriverReserved) return 1;
    }
    return palette->dwContentsStamp != palette->dwReserved1 ? 1 : 0;
}

// The stages are examined when anything is marked, and also when stage 0's palette or the
// target changed, so that the palette is loaded again.
void ValidateHwState(D3DContext* c) {
    ValidationEntry entry{c->DirtyBits, c->StageDirtyMask[0], c->StageDirtyMask[1]};
    if (c->DirtyBits || c->StageDirtyMask[0] || c->StageDirtyMask[1] || TextureStageChanged(c)) {
        PruneTextureStages(c);
        entry.stage0_mask |= c->StageDirtyMask[0] & 1;
        entry.stage1_mask |= c->StageDirtyMask[1] & 1;
        give_unit1_to_stage1(c);
        ValidateStage(c, 0);
        ValidateStage(c, 1);
        ValidateLegacyBlend(c, entry);
        ValidateCombiners(c);
    }
    ValidateRenderStateGroups(c);
    ValidateFinalSteps(c, entry);
    SendRegisters(c);
}
