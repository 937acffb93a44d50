// What the Direct3D driver hands to DriverInit: the global driver data and the callback table.
#pragma once

#include "driver/core/shared_driver_data.h"

// Fills the Direct3D driver data and stores the addresses of the global driver data and of the
// callback table at the two (unaligned) u32 fields given by address.
void BuildD3DDriverData(void* global_driver_data, void* callbacks, SharedDriverData* sd);
