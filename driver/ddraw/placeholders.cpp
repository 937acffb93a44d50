// Placeholder for what the DirectDraw area still lacks: GetDriverInfo and the capability tables
// (the runtime gets no optional callback tables: not handled).
#include "driver/ddraw/ddraw_callbacks.h"

DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA*) { return DDHAL_DRIVER_NOTHANDLED; }
