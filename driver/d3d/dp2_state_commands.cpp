// The state commands of DrawPrimitives2: render states, texture-stage states, the viewport and
// the W range.
#include <cmath>

#include "driver/d3d/dp2_walk.h"
#include "driver/d3d/render_state.h"
#include "driver/d3d/validation.h"

namespace {

constexpr std::uint32_t kRuntimeStates = 256;       // entries of the runtime's render-state array
constexpr std::uint32_t kStageStates = 24;          // entries of a stage's block
constexpr std::uint32_t kOperationMask = 0x7E;      // stage states 1-6: operations and arguments
constexpr std::uint32_t kMaxWRangeExponent = 0xFF;  // the register field is 8 bits wide

}  // namespace

// With D3DHALDP2_EXECUTEBUFFER every state below 256 is first mirrored into the runtime's array
// (when it gave one), and the pair then goes through the override bits as an execute buffer's do.
void Dp2RenderStates(const Dp2Command& cmd, Dp2Walk& w) {
    const bool execute_buffer = (w.data->dwFlags & D3DHALDP2_EXECUTEBUFFER) != 0;
    for (std::uint32_t i = 0; i < cmd.count; ++i) {
        const auto pair = Dp2Record<D3DHAL_DP2RENDERSTATE>(cmd.data + i * sizeof(D3DHAL_DP2RENDERSTATE));
        if (!execute_buffer) {
            SetOneRenderState(w.c, pair.State, pair.Value);
            continue;
        }
        if (pair.State < kRuntimeStates && w.data->lpdwRStates) w.data->lpdwRStates[pair.State] = pair.Value;
        SetExecuteBufferState(w.c, pair.State, pair.Value);
    }
}

// Records for stages other than 0 and 1, and states beyond a stage's block, are skipped.
void Dp2TextureStageStates(const Dp2Command& cmd, Dp2Walk& w) {
    D3DContext* c = w.c;
    c->RenderFlags |= rflag::StageMode;
    for (std::uint32_t i = 0; i < cmd.count; ++i) {
        const auto r = Dp2Record<D3DHAL_DP2TEXTURESTAGESTATE>(cmd.data + i * sizeof(D3DHAL_DP2TEXTURESTAGESTATE));
        if (r.wStage > 1 || r.wState >= kStageStates) continue;
        std::uint32_t* st = c->StageStates[r.wStage];
        std::uint32_t& mask = c->StageDirtyMask[r.wStage];
        if (r.wState == tss::Texture && st[tss::Texture] == 0 && r.dwValue != 0) mask |= kOperationMask;
        if (r.wState >= tss::ColorOp && r.wState <= tss::AlphaArg2) {
            c->RenderFlags &= ~rflag::LegacyBlend;
            mask |= kOperationMask;
        }
        if (st[r.wState] == r.dwValue) continue;
        st[r.wState] = r.dwValue;
        if (r.wState == tss::Address) st[tss::AddressU] = st[tss::AddressV] = r.dwValue;
        mask |= (1u << r.wState) & tss::AllValidated;
    }
}

void Dp2Viewport(const Dp2Command& cmd, Dp2Walk& w) {
    const auto v = Dp2Record<D3DHAL_DP2VIEWPORTINFO>(cmd.data);
    w.c->viewport[0] = v.dwX;
    w.c->viewport[1] = v.dwY;
    w.c->viewport[2] = v.dwWidth;
    w.c->viewport[3] = v.dwHeight;
    w.c->DirtyBits |= dirty::Target;
    ValidateHwState(w.c);
}

// Worked in double from the integer part of W far: n = m x 2^e with m in [0.5, 1) gives
// ceil(log2 n) = e, or e - 1 when m is exactly 0.5 (a power of two).
std::uint32_t WRangeExponent(float w_far) {
    const double n = std::trunc(static_cast<double>(w_far));
    if (!(n > 1.0)) return 0;  // also NaN
    if (std::isinf(n)) return kMaxWRangeExponent;
    int e = 0;
    const double m = std::frexp(n, &e);
    const int exponent = m == 0.5 ? e - 1 : e;
    return exponent > static_cast<int>(kMaxWRangeExponent) ? kMaxWRangeExponent : static_cast<std::uint32_t>(exponent);
}

void Dp2WInfo(const Dp2Command& cmd, Dp2Walk& w) {
    const auto r = Dp2Record<D3DHAL_DP2WINFO>(cmd.data);
    w.c->w_near = r.WNear;
    w.c->w_far = r.WFar;
    w.c->w_range_exponent = WRangeExponent(r.WFar);
    w.c->DirtyBits |= dirty::DepthControl | dirty::FogTable;
    w.c->RenderFlags |= rflag::WInfo;
}
