// RenderState (render states from an execute buffer, with their override bits) and GetState.
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_globals.h"
#include "driver/d3d/render_state.h"
#include "platform/chip/mmio.h"

namespace {

// State 257+k locks state k+1 through bit k of override_bits, found in word k/32 at position k%32;
// for example state 300 is bit 43, bit 11 of word 1.
constexpr std::uint32_t kOverrideFirst = 257;  // states 257..512 lock states 1..256
constexpr std::uint32_t kOverrideLast = 512;

bool override_bit(const D3DContext* c, std::uint32_t bit) { return (c->override_bits[bit / 32] >> (bit % 32)) & 1; }
void set_override_bit(D3DContext* c, std::uint32_t bit, bool on) {
    std::uint32_t& w = c->override_bits[bit / 32];
    w = on ? (w | (1u << (bit % 32))) : (w & ~(1u << (bit % 32)));
}

}  // namespace

// A record of state 263 with value 1 sets bit 6, after which ZENABLE (7) records are skipped until
// a 263 record with value 0 clears it.
void SetExecuteBufferState(D3DContext* c, std::uint32_t state, std::uint32_t value) {
    if (state == 0 || state > kOverrideLast) return;
    if (state >= kOverrideFirst) {
        set_override_bit(c, state - kOverrideFirst, value != 0);
        return;
    }
    if (!override_bit(c, state - 1)) SetOneRenderState(c, state, value);
}

// The records must lie inside the execute buffer: a request that reaches past its end is
// refused before any state changes.
DWORD WINAPI RenderState(D3DHAL_RENDERSTATEDATA* data) {
    D3DContext* c = ContextOfRequest(data);
    if (!c) return DDHAL_DRIVER_HANDLED;
    const DDRAWI_DDRAWSURFACE_LCL* lcl = data->lpExeBuf ? data->lpExeBuf->lpLcl : nullptr;
    const DDRAWI_DDRAWSURFACE_GBL* buffer = lcl ? lcl->lpGbl : nullptr;
    // Each record is 8 bytes, state then value; the end is summed in 64 bits so a large count
    // cannot wrap below the buffer size.
    const std::uint64_t end = std::uint64_t(data->dwOffset) + std::uint64_t(data->dwCount) * 8;
    if (!buffer || buffer->fpVidMem == 0 || end > buffer->dwLinearSize) {
        data->ddrval = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    const std::uint32_t records = buffer->fpVidMem + data->dwOffset;
    // Records apply in order, so a later record for the same state wins and an override record
    // affects only records after it.
    for (std::uint32_t i = 0; i < data->dwCount; ++i)
        SetExecuteBufferState(c, chip::mmio_read32(records + 8 * i), chip::mmio_read32(records + 8 * i + 4));
    data->ddrval = D3D_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI GetState(D3DHAL_GETSTATEDATA* data) {
    // Only the context handle is checked; no state is read back.
    data->ddrval = FindContext(data->dwhContext) ? D3D_OK : D3DHAL_CONTEXT_BAD;
    return DDHAL_DRIVER_HANDLED;
}
