// One function for each path of the demonstration; each returns 0 when its path ran as expected.
#pragma once

int demo_codec();
int demo_driver();
int demo_d3d();
int demo_video();
int demo_mc();
int demo_opengl();
int demo_vxd();
int demo_chipset();
