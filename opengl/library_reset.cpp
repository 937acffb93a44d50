// The library's globals as they are when it is loaded.
#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/extension_procs.h"
#include "opengl/fast_paths.h"
#include "opengl/frx_device.h"
#include "opengl/gl_state.h"
#include "opengl/matrices.h"
#include "opengl/points.h"
#include "opengl/texture_manager.h"
#include "opengl/transform.h"
#include "opengl/vertex_batch.h"

// Puts each global below back to its load-time value; afterwards no device is open, since
// g_frx_device is null.
void GlovanReset() {
    g_context = GlovanContext{};
    g_options = GlovanOptions{};
    g_frx_device = nullptr;
    g_device_id = 0;
    g_triple_buffering = false;
    ClearMultitextureExtensionProcs();
    g_fast_paths = kInitialFastPaths;
    // The one-unit Z-layout form is the default clip interpolator.
    g_interpolate_vertex = InterpolateVertexZ;
    g_matrices = MatrixState{};
    // These three hold a 3DNow! product's operands and are null while none runs.
    g_matmul_destination = nullptr;
    g_matmul_a = nullptr;
    g_matmul_b = nullptr;
    EmptyVertexBatch();
    g_batch.mode = GL_POINTS;
    g_batch.colour = 0;
    ResetBatchDefaults();
    ResetTransformDefaults();
    g_viewport = ViewportRecord{1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // The GL_LESS device code, so resending the depth function before any glDepthFunc keeps the
    // device's default.
    g_depth_function = kDepthCodeLess;
    g_gl_state = GLState{};
    ResetTextureManager();
    g_points = kInitialPointState;
}
