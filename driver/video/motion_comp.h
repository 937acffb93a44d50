// Motion-compensated video surfaces (FourCC "MCZq"), as surface creation and destruction hand
// them over.
#pragma once

#include "platform/ddraw/ddrawi.h"

DWORD McCreateSurface(DDHAL_CREATESURFACEDATA* data);
DWORD McDestroySurface(DDHAL_DESTROYSURFACEDATA* data);
