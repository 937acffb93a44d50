// The OpenGL state front end's pieces that the context, drawing and points use.
#pragma once

#include <cstdint>

#include "opengl/gl_types.h"

// What the front end keeps besides the device: the values other parts read, and the device
// states a scissored clear changes and puts back. Defaults as when the library is loaded; context
// creation sets them again (ResetGLStateDefaults).
struct GLState {
    // Scissor box in window pixels, y counted from the bottom.
    bool scissor_test = false;
    std::int32_t scissor_x = 0;
    std::int32_t scissor_y = 0;
    std::int32_t scissor_width = 640;
    std::int32_t scissor_height = 480;
    // Blending and its device factor codes.
    bool blend = false;
    std::uint32_t blend_source = 1;
    std::uint32_t blend_destination = 0;
    bool cull_face = false;
    GLenum cull_mode = GL_BACK;
    std::uint32_t clear_colour = 0;  // ARGB
    bool alpha_test = false;
    bool depth_test = false;
    bool depth_write = true;  // the device writes depth until glDepthMask says otherwise
    // The palette glColorTableEXT and the global-palette procedure fill: R, G, B and a fourth byte
    // that is never set.
    std::uint8_t palette[256][4] = {};
};
extern GLState g_gl_state;

// Sends the clip rectangle (viewport, intersected with the scissor box when the test is on).
void UpdateClipRect();
// Context-creation defaults: scissor box (0, 0, width, height) with the test off, culling off
// with GL_BACK, blending off with ONE and ZERO, and the device's own defaults for the states a
// scissored clear puts back (depth function less, depth write on, depth and alpha tests off).
void ResetGLStateDefaults(std::int32_t width, std::int32_t height);

// State 0x32: 4 while culling is off, else 8 for GL_BACK and 12 for any other mode.
void SendCullState();
// States 0x12 and 0x13: the stored factors while blending is on, else one and zero.
void SendBlendFactors();

// The depth function's device code as glDepthFunc stored it; GL_LESS (1, the device's own
// default) until then, so sending it again never turns depth testing into "never".
constexpr std::uint32_t kDepthCodeLess = 1;
extern std::uint32_t g_depth_function;
// Sends the depth function (state 0x25), inverted while the depth range is reversed.
void SendDepthFunction();
