// Every gl and wgl entry point Glovan exports, declared with C linkage from the one list of
// exports. The library, the tests and the demonstration include this header.
#pragma once

#include "opengl/gl_types.h"
#include "platform/win32/pixel_format.h"
#include "platform/win32/win32.h"

extern "C" {
#define GL_ENTRY(type, name, params) type name params;
#include "opengl/entry_points.inc"
}
