// Hardware state validation: the render states and texture-stage states of a context turned into
// the 3D engine's register values, kept in the context's shadows and sent as set-register packets.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"

void ValidateHwState(D3DContext* context);
// Drops stage textures that must not be used; their stages are marked to be unbound.
void PruneTextureStages(D3DContext* context);
// The legacy TEXTUREMAPBLEND value as stage 0's operations and arguments.
void MapLegacyTextureBlend(D3DContext* context);
// Trilinear filtering of stage 0 by both texture units, and back to one unit.
void SelectDualTexture(D3DContext* context);
void SelectSingleTexture(D3DContext* context);
// 1 when stage 0's palettised texture must be revalidated because its palette or the render
// target's contents changed.
std::uint32_t TextureStageChanged(D3DContext* context);
