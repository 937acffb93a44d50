// One function for each path of the demonstration; each returns 0 when its path ran as expected.
#pragma once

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
struct SharedDriverData;
int demo_driver_textures(SharedDriverData* sd);
