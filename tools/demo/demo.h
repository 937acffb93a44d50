// One function for each path of the demonstration; each returns 0 when its path ran as expected.
#pragma once

#include <cstdint>

struct SharedDriverData;
struct DDRAWI_DDRAWSURFACE_LCL;

int demo_codec();
int demo_driver();
int demo_d3d();
int demo_video();
int demo_mc();
int demo_opengl();
int demo_vxd();
// The vxd path's mode switch and power states (after the display driver registered).
int demo_vxd_modes();
int demo_chipset();

// Part of the driver path: textures loaded, stored and locked back, and an engine stretch.
int demo_driver_textures(SharedDriverData* sd);
// The Direct3D path's frame through DrawPrimitives2 on an existing context; true when it drew.
bool demo_d3d_frame(SharedDriverData* sd, std::uint32_t context);
// The Direct3D path's anti-aliased frame through the older interface (SceneCapture, Clear2,
// DrawPrimitives); true when the scene was oversampled, drawn and resolved.
bool demo_d3d_scene(SharedDriverData* sd, std::uint32_t context, DDRAWI_DDRAWSURFACE_LCL* target,
                    DDRAWI_DDRAWSURFACE_LCL* depth);
