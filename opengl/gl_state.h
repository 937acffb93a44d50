// The OpenGL state front end's pieces that the context uses.
#pragma once

#include <cstdint>

// Sends the clip rectangle (viewport, intersected with the scissor box when the test is on).
void UpdateClipRect();
// Context-creation defaults of the scissor box and test, culling and blending.
void ResetGLStateDefaults(std::int32_t width, std::int32_t height);
