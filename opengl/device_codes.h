// OpenGL tokens turned into the small codes the device takes. Each lookup answers false for a
// token the device has no code for.
#pragma once

#include <cstdint>

#include "opengl/gl_types.h"

// GL_NEVER .. GL_ALWAYS: 0 .. 7 (states 0x14, 0x25, 0x48).
bool ComparisonCode(GLenum func, std::uint32_t* code);
// Blend factors (states 0x12 and 0x13); the two sides know different factors.
bool BlendSourceCode(GLenum factor, std::uint32_t* code);
bool BlendDestinationCode(GLenum factor, std::uint32_t* code);
// Stencil operations (states 0x4C .. 0x4E).
bool StencilOpCode(GLenum op, std::uint32_t* code);
