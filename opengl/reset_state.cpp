// The library's load-time state.
#include "opengl/reset_state.h"

#include <algorithm>
#include <iterator>

#include "common/reset.h"
#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/extension_procs.h"
#include "opengl/fast_paths.h"
#include "opengl/frx_device.h"
#include "opengl/matrices.h"
#include "opengl/transform.h"

namespace {

// The tables that context creation rewrites, as the image holds them at load: copied the first
// time the reset runs, before anything has changed them.
struct LoadTimeTables {
    FastPathTable fast_paths = g_fast_paths;
    InterpolateVertexFn interpolate_vertex = g_interpolate_vertex;
    ExtensionProc extension_procs[kExtensionProcCount];
    float wbuffer_scale = g_wbuffer_scale;
    LoadTimeTables() { std::copy(std::begin(g_extension_procs), std::end(g_extension_procs), extension_procs); }
};

}  // namespace

void GlovanResetState() {
    static const LoadTimeTables loaded;
    g_context = GlovanContext{};
    g_options = GlovanOptions{};
    g_device_id = 0;
    g_triple_buffering = false;
    g_frx_device = nullptr;
    g_matmul_destination = nullptr;
    g_matmul_a = nullptr;
    g_matmul_b = nullptr;
    ResetMatrices();  // also the scratch matrix of the modes Glovan does not keep
    g_matrices = MatrixState{};
    g_fast_paths = loaded.fast_paths;
    g_interpolate_vertex = loaded.interpolate_vertex;
    std::copy(std::begin(loaded.extension_procs), std::end(loaded.extension_procs), g_extension_procs);
    g_wbuffer_scale = loaded.wbuffer_scale;
}

namespace {
const zq::ResetRegistration registration{zq::ResetLayer::Library, GlovanResetState};
}  // namespace
