// Placeholders for what the DirectDraw area still lacks: Lock and Unlock, GetDriverInfo, the
// engine stretch and raster-operation blits, and the texture load. Each callback leaves the work
// to the runtime (not handled); the engine stretch fails, so Blt answers E_NOTIMPL; the texture
// load writes nothing.
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/rop_blt.h"

// GetDriverInfo and the capability tables.
DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA*) { return DDHAL_DRIVER_NOTHANDLED; }
// Engine stretch and raster-operation blits.
std::uint32_t EngineStretchBlt(DDHAL_BLTDATA*, std::uint32_t) { return 1; }
DWORD RopBlt(DDHAL_BLTDATA* data) {
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
}
