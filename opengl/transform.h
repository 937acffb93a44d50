// Transform facts the matrices use.
#pragma once

// Multiplies every element of the combined matrix (default 20.0).
extern float g_wbuffer_scale;
