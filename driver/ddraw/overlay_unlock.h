// Unlock of an overlay for the applications that want its picture on the screen itself.
#pragma once

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

// Draws the overlay's source rectangle into its destination rectangle on the screen with the 3D
// engine, in vertical bands; nothing for an overlay that was never shown (no rectangles) or of a
// format the engine does not stretch.
void DrawOverlayOnScreen(DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* overlay, SharedDriverData* sd);
