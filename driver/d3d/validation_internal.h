// The steps of state validation, shared between its files.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"
#include "driver/d3d/hal_texture.h"

// DirtyBits and the stage masks as they were when validation began; a stage whose texture
// validation dropped has bit 0 as well.
struct ValidationEntry {
    std::uint32_t dirty;
    std::uint32_t stage0_mask;
    std::uint32_t stage1_mask;
};

// Steps 2 to 7 for one stage: the texture's address, binding, filters, addressing, LOD bias and
// last mip level.
void ValidateStage(D3DContext* context, int stage);
// The legacy blend mapping and the combiners of the textured stages.
void ValidateLegacyBlend(D3DContext* context, const ValidationEntry& entry);
void ValidateCombiners(D3DContext* context);
// The render-state groups of DirtyBits.
void ValidateRenderStateGroups(D3DContext* context);
// The steps that run at every validation, and the packets.
void ValidateFinalSteps(D3DContext* context, const ValidationEntry& entry);
void SendRegisters(D3DContext* context);

// Stage s's operations and arguments in effect: COLOROP, COLORARG1, COLORARG2, ALPHAOP,
// ALPHAARG1, ALPHAARG2 (the legacy stage-0 operations while the legacy mapping runs).
std::uint32_t* StageOps(D3DContext* context, int stage);
// Stage s's colour and alpha operation in effect (stage 1's count as disabled under the legacy
// mapping).
D3DTEXTUREOP ColourOp(D3DContext* context, int stage);
D3DTEXTUREOP AlphaOp(D3DContext* context, int stage);
// The texture's bits per texel is 8 (palettised).
inline bool Palettised(const HalTexture* t) { return t && TextureBits(t) == 8; }
// Bits per pixel of a surface: its own pixel format, else the display's.
std::uint32_t SurfaceBits(const DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd);
// The W-based depth condition of the depth control and the fog table.
bool WScalingWanted(D3DContext* context);
