// The unsupported OpenGL 1.1 entry points: each logs its call and returns, touching no state.
#include "opengl/gl_types.h"
#include "opengl/log.h"

#define GL_STUB(name, params) \
    extern "C" void name params { LogPrintf(#name); }
#define GL_STUB_ZERO(type, name, params) \
    extern "C" type name params {        \
        LogPrintf(#name);                \
        return 0;                        \
    }
#define GL_STUB_LOG(name, params, format, ...) \
    extern "C" void name params { LogPrintf(format, __VA_ARGS__); }
#include "opengl/unsupported_entry_points.inc"
#undef GL_STUB
#undef GL_STUB_ZERO
#undef GL_STUB_LOG
