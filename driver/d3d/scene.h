// Scene capture with the full-scene anti-aliasing that hangs on it, and the clears.
#pragma once

#include "driver/d3d/d3d_context.h"
#include "platform/ddraw/d3dhal_driver.h"

DWORD WINAPI SceneCapture(D3DHAL_SCENECAPTUREDATA* data);
DWORD WINAPI Clear2(D3DHAL_CLEAR2DATA* data);
// Built like Clear2 but handed out in no callback table.
DWORD WINAPI Clear(D3DHAL_CLEARDATA* data);

// Allocation or release of the oversampled buffer at scene start, the resolve at scene end.
void SceneAntialiasStep(D3DHAL_SCENECAPTUREDATA* data);
// 1 when the oversampled buffer exists or was made for the context's target, else 0.
std::uint32_t AllocOversampledBuffer(D3DContext* c);
// True while the buffer is in use, was made for the context's target and holds it: only then does
// the context draw, clear and resolve through it. A context drawing into another surface (a second
// context, or one moved by SetRenderTarget after the scene start that made the buffer) draws
// without anti-aliasing.
bool OversampledBufferServes(D3DContext* c);
// True when a context other than `c` draws into the surface the buffer was made for.
bool OversampledSurfaceDrawnByOthers(D3DContext* c);
// Gives the oversampled buffer back (with `c`'s DirectDraw object) and clears the record's
// anti-aliasing words; every context recomputes its target and anti-aliasing registers.
void ReleaseOversampledBuffer(SharedDriverData* sd, D3DContext* c);

// The depth-sense toggle of the frame-pacing mode (flipped at each scene start that uses it).
extern std::uint32_t DepthSenseToggle;
