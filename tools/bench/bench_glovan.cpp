// Glovan's vertex path: vertices per second from glBegin through the transform, clip codes,
// projection (and clipping) to the draw call, on each processor path, for a batch wholly inside
// the view and for one where a third of the triangles cross its right edge; beside them, a plain
// loop that multiplies the same vertices by a 4x4 matrix, and the transform alone.
// Ferrox's draw slots are replaced by empty ones so that only Glovan's work is timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "opengl/context.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/matrices.h"
#include "opengl/transform.h"
#include "platform/ferrox/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_window.h"

namespace {

constexpr int kTriangles = 1024;
constexpr int kVertices = 3 * kTriangles;

enum Path { kX87, kCmov, k3DNow };
const char* const kPathNames[] = {"x87", "CMOV", "3DNow!"};

// Small triangles within x, y in -0.8 .. 0.9; with `crossing`, every third one reaches 10 to the
// right, past the view's right edge.
std::vector<float> MakeVertices(bool crossing) {
    std::vector<float> v;
    std::uint32_t s = 0x1234567;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;  // 0 .. 1
    };
    for (int t = 0; t < kTriangles; ++t) {
        const float cx = -0.8f + 1.6f * next(), cy = -0.8f + 1.6f * next(), cz = -0.5f + next();
        const float reach = (crossing && t % 3 == 0) ? 10.0f : 0.1f;
        v.insert(v.end(), {cx, cy, cz, cx + reach, cy, cz, cx, cy + 0.1f, cz});
    }
    return v;
}

int NoDraw(FrxDevice*, std::uint32_t, int, const void*) { return 1; }
int NoIndexedDraw(FrxDevice*, std::uint32_t, int, const std::uint16_t*, const void*) { return 1; }
FrxDeviceFunctions g_quiet_functions;

// A context on the path's processor, with a perspective view, and Ferrox's draws made empty.
bool CreateContext(Path path) {
    static HDC dc;
    if (g_context.context_exists) wglDeleteContext(nullptr);
    win32::reset_all();
    win32::window_reset();
    ferrox::reset();
    GlovanReset();
    win32::processor_set(path == kX87 ? win32::processor_pentium()
                         : path == kCmov ? win32::processor_pentium2()
                                         : win32::processor_k6_2());
    win32::screen_set(640, 480);
    HWND window = win32::window_create(RECT{0, 0, 640, 480}, 640, 480);
    dc = win32::window_dc(window);
    if (!wglCreateContext(dc)) return false;
    g_quiet_functions = *g_frx_device->functions;
    g_quiet_functions.DrawPrimitive = NoDraw;
    g_quiet_functions.DrawIndexedPrimitive = NoIndexedDraw;
    g_frx_device->functions = &g_quiet_functions;
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -3);  // 2.5 to 3.5 in front of the eye: the view is 5 to 7 wide there
    return true;
}

void BM_GlBeginEnd(benchmark::State& state) {
    const Path path = static_cast<Path>(state.range(0));
    const bool crossing = state.range(1) != 0;
    if (!CreateContext(path)) {
        state.SkipWithError("no context");
        return;
    }
    const std::vector<float> vertices = MakeVertices(crossing);
    for (auto _ : state) {
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < kVertices; ++i) glVertex3fv(&vertices[3 * i]);
        glEnd();
        ferrox::clear_calls();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetLabel(std::string(kPathNames[path]) + (crossing ? ", a third crossing" : ", all inside"));
}

// The transform, codes and projection alone, over a collected batch of inside vertices.
void BM_TransformOnly(benchmark::State& state) {
    const Path path = static_cast<Path>(state.range(0));
    if (!CreateContext(path)) {
        state.SkipWithError("no context");
        return;
    }
    const std::vector<float> vertices = MakeVertices(false);
    UpdateCombinedMatrix();
    TransposeMatrix();
    for (auto _ : state) {
        state.PauseTiming();
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < kVertices; ++i) glVertex3fv(&vertices[3 * i]);
        state.ResumeTiming();
        if (path == k3DNow)
            TransformVertices3DNowW();
        else
            benchmark::DoNotOptimize(
                TransformVertices(g_matrices.combined, g_vertices, g_clip_vertices, g_batch.count));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetLabel(kPathNames[path]);
}

// The yardstick: the same vertices multiplied by a 4x4 matrix into four floats each.
void BM_PlainMatrixLoop(benchmark::State& state) {
    const std::vector<float> vertices = MakeVertices(false);
    std::vector<float> out(4 * kVertices);
    // A perspective matrix the compiler cannot fold into the loop.
    std::vector<float> matrix = {2.4f, 0, 0, 0, 0, 2.4f, 0, 0, 0, 0, -1.02f, -1, 0.1f, 0.2f, -2.02f, 2};
    benchmark::DoNotOptimize(matrix.data());
    const float* m = matrix.data();
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            const float x = vertices[3 * i], y = vertices[3 * i + 1], z = vertices[3 * i + 2];
            float* o = &out[4 * i];
            o[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
            o[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
            o[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
            o[3] = m[3] * x + m[7] * y + m[11] * z + m[15];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetLabel("4x4 matrix times vertex");
}

BENCHMARK(BM_PlainMatrixLoop);
BENCHMARK(BM_TransformOnly)->Arg(kX87)->Arg(kCmov)->Arg(k3DNow);
BENCHMARK(BM_GlBeginEnd)->ArgsProduct({{kX87, kCmov, k3DNow}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
