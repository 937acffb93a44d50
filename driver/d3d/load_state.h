// The Direct3D area's library-wide state as the library is loaded: ResetD3DLoadState puts it back
// (tests and the demonstration, between runs in one process).
#pragma once

void ResetD3DLoadState();
