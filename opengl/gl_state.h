// The OpenGL state front end's pieces that the context uses.
#pragma once

#include <cstdint>

// Sends the clip rectangle (viewport, intersected with the scissor box when the test is on).
void UpdateClipRect();
// Context-creation defaults of the scissor box and test, culling and blending.
void ResetGLStateDefaults(std::int32_t width, std::int32_t height);

// The depth function's device code as glDepthFunc stored it, or kDepthFunctionUnset before any
// glDepthFunc.
constexpr std::uint32_t kDepthFunctionUnset = 0xFFFFFFFFu;
extern std::uint32_t g_depth_function;
// Sends the depth function (state 0x25), inverted while the depth range is reversed. Before any
// glDepthFunc the OpenGL default, GL_LESS, is sent.
void SendDepthFunction();
