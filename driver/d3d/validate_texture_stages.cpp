// ValidateTextureStageState: whether the two texture stages as set can be drawn in one pass.
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/validation_internal.h"

namespace {

constexpr std::uint32_t kFirstUnsupportedFilter = 5;
constexpr std::uint32_t kPremodulate = 17;  // the colour operation the combiners lack
constexpr std::uint32_t kLastColourOp = 21;
constexpr std::uint32_t kLastAlphaOp = 16;

bool palettised_surface(D3DContext* c, int stage) {
    const HalTexture* t = StageTexture(c, stage);
    return t && t->surface && SurfaceBits(t->surface, OwnerOf(c)) == 8;
}

// The first problem of a stage, or D3D_OK; `passes` becomes 0 for operations the stage cannot do.
HRESULT check_stage(const D3DContext* c, int stage, DWORD* passes) {
    const std::uint32_t* st = c->StageStates[stage];
    if (st[tss::MagFilter] >= kFirstUnsupportedFilter || st[tss::MinFilter] >= kFirstUnsupportedFilter)
        return D3DERR_CONFLICTINGTEXTUREFILTER;
    const std::uint32_t colour = st[tss::ColorOp], alpha = st[tss::AlphaOp];
    if (colour < 1 || colour > kLastColourOp || colour == kPremodulate) {
        *passes = 0;
        return D3DERR_UNSUPPORTEDCOLOROPERATION;
    }
    if (alpha < 1 || alpha > kLastAlphaOp) {
        *passes = 0;
        return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    return D3D_OK;
}

}  // namespace

DWORD WINAPI ValidateTextureStageState(D3DHAL_VALIDATETEXTURESTAGESTATEDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    data->dwNumPasses = 1;
    data->ddrval = D3D_OK;
    if (palettised_surface(c, 0) && palettised_surface(c, 1)) {
        data->dwNumPasses = 0;
        data->ddrval = D3DERR_WRONGTEXTUREFORMAT;
        return DDHAL_DRIVER_HANDLED;
    }
    for (int stage = 0; stage < 2 && data->ddrval == D3D_OK; ++stage) data->ddrval = check_stage(c, stage, &data->dwNumPasses);
    return DDHAL_DRIVER_HANDLED;
}
