// The records through which the Direct3D driver describes itself: the global driver data with
// the device description and texture formats, the callback tables, the extended capabilities and
// the depth formats, and the per-application rules applied while they are built.
#pragma once

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/d3dhal_driver.h"

constexpr DWORD kTextureFormatCount = 11;

// The records BuildD3DDriverData fills (library-wide: the runtime keeps pointers to them).
extern D3DHAL_GLOBALDRIVERDATA D3DGlobalData;
extern const D3DHAL_CALLBACKS D3DCallbackTable;
extern const DDSURFACEDESC TextureFormatTable[kTextureFormatCount];

// Scans the running processes and sets the format mask and per-application bits their names ask for.
void ApplyAppRules(SharedDriverData* sd);

// The records GetDriverInfo answers with; `name` is the running program's file name (no folder).
D3DHAL_CALLBACKS2 BuildD3DCallbacks2();
D3DHAL_CALLBACKS3 BuildD3DCallbacks3();
D3DHAL_D3DEXTENDEDCAPS BuildExtendedCaps(SharedDriverData* sd, const char* name);
// The depth-format answer: the count (2) and the two formats.
struct D3DDepthFormats {
    DWORD count;
    DDPIXELFORMAT formats[2];
};
static_assert(sizeof(D3DDepthFormats) == 68);
D3DDepthFormats BuildDepthFormats();
