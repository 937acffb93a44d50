// What the core still lacks: the per-application schemes. Until they are built the exclusive-mode
// callback leaves the work to the runtime and no scheme is applied: the fog-table switch keeps
// its default, on.
#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"

DWORD WINAPI SetExclusiveMode(DDHAL_SETEXCLUSIVEMODEDATA*) { return DDHAL_DRIVER_NOTHANDLED; }
void LoadAppSettings(SharedDriverData*) { FogTableFlag = 1; }
