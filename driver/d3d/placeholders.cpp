// Placeholders for what the Direct3D area still lacks: the driver data handed to DriverInit (no
// Direct3D data is offered: both addresses are stored as 0).
#include <cstring>

#include "driver/d3d/d3d_callbacks.h"

void BuildD3DDriverData(void* global_driver_data, void* callbacks, SharedDriverData*) {
    std::memset(global_driver_data, 0, 4);
    std::memset(callbacks, 0, 4);
}
