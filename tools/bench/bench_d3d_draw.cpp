// DrawPrimitives2 throughput: triangles per second for a large indexed triangle list (a mesh
// whose rows join into strip packets) and for triangle strips, written into the command buffer
// while the chip stand-in consumes the chunks without decoding them; and the bytes written per
// second beside a plain memcpy of the same volume in the same run. The strips go once with the
// context's counter-clockwise culling and once with culling off, to show what the back-face test
// costs.
//
// Run the release build: scripts/configure release; cmake --build build/release --target
// bench_d3d_draw; scripts/run-i386 build/release/tools/bench_d3d_draw
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/d3d/d3d_context.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/ddraw/dp2_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"

namespace {

constexpr std::uint32_t kColumns = 101, kRows = 100;           // mesh: 101 x 101 vertices
constexpr std::uint32_t kMeshTriangles = 2 * (kColumns - 1) * kRows;  // 20000
constexpr std::uint32_t kStripTriangles = 200, kStrips = 100;   // 100 strips of 200 triangles

struct TlVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

struct Scene {
    SharedDriverData* sd = nullptr;
    DWORD context = 0;
    DDRAWI_DDRAWSURFACE_LCL* mesh_vertices = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* strip_vertices = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* list_commands = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* strip_commands = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* unculled_strip_commands = nullptr;
};
Scene scene;

TlVertex vertex(float x, float y) { return {x, y, 0.5f, 1.0f, 0xFF808080, 0, 0, 0}; }

std::vector<std::uint8_t> bytes_of(const std::vector<TlVertex>& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    return std::vector<std::uint8_t>(p, p + v.size() * sizeof(TlVertex));
}

// A mesh row as a strip of vertex pairs (row r + 1 above row r); its triangles listed so that
// each continues across the previous one's last edge, all facing the camera.
ddraw::Dp2Stream mesh_stream() {
    ddraw::Dp2Stream s;
    s.render_states({{22, 3}});
    s.command(D3DDP2OP_INDEXEDTRIANGLELIST2, static_cast<WORD>(kMeshTriangles));
    s.u16(0);
    for (std::uint32_t r = 0; r < kRows; ++r) {
        auto strip_vertex = [&](std::uint32_t k) {
            return static_cast<WORD>((k & 1 ? r : r + 1) * kColumns + k / 2);
        };
        for (std::uint32_t k = 0; k < 2 * (kColumns - 1); ++k) {
            if (k & 1) s.u16(strip_vertex(k + 1)).u16(strip_vertex(k)).u16(strip_vertex(k + 2));
            else s.u16(strip_vertex(k)).u16(strip_vertex(k + 1)).u16(strip_vertex(k + 2));
        }
    }
    return s;
}

// D3DRENDERSTATE_CULLMODE (22): 1 none, 3 counter-clockwise.
ddraw::Dp2Stream strip_stream(DWORD cull_mode) {
    ddraw::Dp2Stream s;
    s.render_states({{22, cull_mode}});
    for (std::uint32_t i = 0; i < kStrips; ++i)
        s.run(D3DDP2OP_TRIANGLESTRIP, static_cast<WORD>(kStripTriangles), static_cast<WORD>(i * (kStripTriangles + 2)));
    return s;
}

void set_up() {
    win32::reset_all();
    ddraw::reset();
    display16::start();
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    const DWORD record = ddraw::load_driver(DriverInit, display16::record_16_16());
    scene.sd = reinterpret_cast<SharedDriverData*>(static_cast<std::uintptr_t>(record));
    DDRAWI_DIRECTDRAW_GBL* dd = ddraw::direct_draw(record);
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.caps = DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    spec.width = 640;
    spec.height = 480;
    DDRAWI_DDRAWSURFACE_LCL* target = ddraw::new_surface(spec);
    target->lpGbl->fpVidMem = chip::video_memory() + 0x600000;
    D3DHAL_CONTEXTCREATEDATA create{dd, ddraw::interface_of(target), nullptr, 0x1000, 0, D3D_OK};
    ContextCreate(&create);
    scene.context = create.dwhContext;

    std::vector<TlVertex> mesh;
    for (std::uint32_t y = 0; y <= kRows; ++y)
        for (std::uint32_t x = 0; x < kColumns; ++x) mesh.push_back(vertex(6.0f * x, 4.0f * y));
    scene.mesh_vertices = ddraw::buffer_surface(bytes_of(mesh));
    std::vector<TlVertex> strips;
    for (std::uint32_t i = 0; i < kStrips; ++i)
        for (std::uint32_t k = 0; k < kStripTriangles + 2; ++k)
            strips.push_back(vertex(3.0f * (k / 2), 4.0f * i + (k & 1 ? 0.0f : 4.0f)));
    scene.strip_vertices = ddraw::buffer_surface(bytes_of(strips));
    scene.list_commands = ddraw::buffer_surface(mesh_stream().bytes);
    scene.strip_commands = ddraw::buffer_surface(strip_stream(3).bytes);
    scene.unculled_strip_commands = ddraw::buffer_surface(strip_stream(1).bytes);
    chip::consume_without_decoding(true);
}

// One DrawPrimitives2 call and the hand-over of what it left in the buffer; the bytes the chip
// fetched.
std::uint64_t draw(DDRAWI_DDRAWSURFACE_LCL* commands, DDRAWI_DDRAWSURFACE_LCL* vertices) {
    const std::uint64_t before = chip::consumed_bytes();
    win32::poll_set_budget(~0ull);
    D3DHAL_DRAWPRIMITIVES2DATA d{};
    d.dwhContext = scene.context;
    d.dwVertexType = D3DFVF_TLVERTEX;
    d.lpDDCommands = commands;
    d.dwCommandLength = commands->lpGbl->dwLinearSize;
    d.lpDDVertex = vertices;
    d.dwVertexLength = vertices->lpGbl->dwLinearSize / sizeof(TlVertex);
    DrawPrimitives2(&d);
    CmdBufKick(scene.sd);
    if (d.ddrval != D3D_OK) std::fprintf(stderr, "DrawPrimitives2 failed: %08X\n", static_cast<unsigned>(d.ddrval));
    return chip::consumed_bytes() - before;
}

void run_draw(benchmark::State& state, DDRAWI_DDRAWSURFACE_LCL* commands, DDRAWI_DDRAWSURFACE_LCL* vertices,
              std::uint32_t triangles) {
    std::uint64_t bytes = 0;
    for (auto _ : state) bytes += draw(commands, vertices);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * triangles);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["bytes_per_call"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

// The same volume copied with memcpy into a buffer as large as the command buffer, chunk by chunk.
void run_memcpy(benchmark::State& state, std::uint64_t volume) {
    static std::vector<std::uint8_t> source(1u << 20, 0x5A), destination(1u << 20);
    constexpr std::size_t kChunk = 8160;
    for (auto _ : state) {
        std::uint64_t left = volume;
        std::size_t at = 0;
        while (left) {
            const std::size_t n = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
            if (at + n > destination.size()) at = 0;
            std::memcpy(destination.data() + at, source.data() + at, n);
            at += n;
            left -= n;
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(volume * state.iterations()));
}

// Keeps each benchmark's bytes per second for the closing comparison.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytes_per_second;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) bytes_per_second[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    set_up();
    const std::uint64_t list_volume = draw(scene.list_commands, scene.mesh_vertices);
    const std::uint64_t strip_volume = draw(scene.strip_commands, scene.strip_vertices);
    benchmark::RegisterBenchmark("DrawPrimitives2/indexed_list_20000", [](benchmark::State& s) {
        run_draw(s, scene.list_commands, scene.mesh_vertices, kMeshTriangles);
    });
    benchmark::RegisterBenchmark("memcpy/indexed_list_volume", [=](benchmark::State& s) { run_memcpy(s, list_volume); });
    benchmark::RegisterBenchmark("DrawPrimitives2/strips_100x200", [](benchmark::State& s) {
        run_draw(s, scene.strip_commands, scene.strip_vertices, kStrips * kStripTriangles);
    });
    benchmark::RegisterBenchmark("memcpy/strips_volume", [=](benchmark::State& s) { run_memcpy(s, strip_volume); });
    benchmark::RegisterBenchmark("DrawPrimitives2/strips_100x200_cull_none", [](benchmark::State& s) {
        run_draw(s, scene.unculled_strip_commands, scene.strip_vertices, kStrips * kStripTriangles);
    });
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& b = reporter.bytes_per_second;
    auto ratio = [&](const char* draw_name, const char* copy_name) {
        const auto d = b.find(draw_name), m = b.find(copy_name);
        if (d == b.end() || m == b.end() || m->second == 0) return;
        std::printf("%s: %.1f%% of memcpy's bandwidth (%.1f MB/s against %.1f MB/s)\n", draw_name,
                    100.0 * d->second / m->second, d->second / 1e6, m->second / 1e6);
    };
    std::printf("Bytes written per call: indexed list %llu, strips %llu\n", static_cast<unsigned long long>(list_volume),
                static_cast<unsigned long long>(strip_volume));
    ratio("DrawPrimitives2/indexed_list_20000", "memcpy/indexed_list_volume");
    ratio("DrawPrimitives2/strips_100x200", "memcpy/strips_volume");
    ratio("DrawPrimitives2/strips_100x200_cull_none", "memcpy/strips_volume");
    benchmark::Shutdown();
    return 0;
}
