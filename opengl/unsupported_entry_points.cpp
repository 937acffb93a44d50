// The unsupported OpenGL 1.1 entry points: each logs its call and returns, touching no state.
// Their rows in the list of exports give the log format and the arguments it shows.
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"

#define GL_ENTRY(type, name, params)
#define GL_UNSUPPORTED(type, name, params) \
    type name params {                     \
        LogPrintf(#name);                  \
        return static_cast<type>(0);       \
    }
#define GL_UNSUPPORTED_LOG(type, name, params, format, ...) \
    type name params { LogPrintf(format, __VA_ARGS__); }
#include "opengl/entry_points.inc"
