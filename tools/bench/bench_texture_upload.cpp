// Texture upload: texels per second through UploadTexture for a 256x256 level of 16-bit texels on
// each of its four write paths (the tiling window with the plain and the MMX row copy, the
// processor tiler plain and MMX), beside a plain memcpy of the same bytes; and through the palette
// quantiser for a 256x256 32-bit texture. The window paths go through the chip model's aperture,
// one accessor call per four bytes (eight for MMX stores), which is where their time goes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/ddraw/palette_quantizer.h"
#include "driver/ddraw/surface.h"
#include "driver/ddraw/texture_upload.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"

namespace {

// Builds one driver and one pair of 256x256 surfaces, then times UploadTexture from a
// system-memory source into a video-memory texture, a straight memcpy into the same destination,
// and QuantizePalette on its own texels. The driver() accessor creates the shared Driver on first
// use, so every benchmark works on the same state. Driver::Use picks a write path before a run by
// setting or clearing two bits in the shared driver data. Each benchmark reports texels per second
// through SetTexels.
constexpr std::uint32_t kSide = 256;
// Sixteen bits per texel, with the red, green and blue masks of a 5-6-5 layout.
constexpr DDPIXELFORMAT kRgb565 = {32, DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};

// The values are the benchmark arguments through DenseRange and also index kPathNames, so both
// must keep the same order.
enum Path { kWindow, kWindowMmx, kProcessor, kProcessorMmx };
const char* const kPathNames[] = {"tiling window, plain rows", "tiling window, MMX rows", "processor tiler",
                                  "MMX tiler"};

struct Driver {
    SharedDriverData* sd = nullptr;
    // The source surface points straight into this vector, so it must live as long as the Driver.
    std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(kSide * kSide);
    DDRAWI_DDRAWSURFACE_LCL* source = nullptr;
    DDRAWI_DDRAWSURFACE_LCL* texture = nullptr;

    // Resets the platform models, loads the driver and sets up both surfaces; the source has a
    // pitch of 256 * 2 = 512 bytes.
    Driver() {
        win32::reset_all();
        win32::memory_reset();
        ddraw::reset();
        display16::start();
        DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
        DriverInit(display16::record_16_16());
        sd = display16::record();
        // Fills the texels with a varied pattern taken from the high 16 bits of a wrapping 32-bit
        // product, so the data is not constant.
        for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
        ddraw::SurfaceSpec spec;
        spec.width = spec.height = kSide;
        spec.format = &kRgb565;
        spec.caps = DDSCAPS_SYSTEMMEMORY;
        source = ddraw::new_surface(spec);
        source->lpGbl->fpVidMem = static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(texels.data()));
        source->lpGbl->lPitch = kSide * 2;
        spec.caps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        texture = ddraw::new_surface(spec);
        texture->lpGbl->fpVidMem = chip::video_memory() + 0x200000;
    }
    void Use(Path p) {
        // For example, kWindowMmx clears opt::AA and sets hwflag::HasMmx, while kProcessor sets
        // opt::AA and clears HasMmx; every other bit is kept.
        const bool processor = p == kProcessor || p == kProcessorMmx, mmx = p == kWindowMmx || p == kProcessorMmx;
        sdd::DriverOptions.put(sd, (sdd::DriverOptions.get(sd) & ~opt::AA) | (processor ? opt::AA : 0));
        sdd::HardwareFlags.put(sd, (sdd::HardwareFlags.get(sd) & ~hwflag::HasMmx) | (mmx ? hwflag::HasMmx : 0));
    }
};

Driver& driver() {
    // A function-local static, so the set-up runs once, on the first benchmark that asks for it.
    static Driver d;
    return d;
}

void SetTexels(benchmark::State& state, std::uint64_t texels) {
    // An iteration-invariant rate is multiplied by the iteration count and divided by the elapsed
    // time, which gives texels per second.
    state.counters["texels"] = benchmark::Counter(static_cast<double>(texels), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memcpy(benchmark::State& state) {
    Driver& d = driver();
    // Turns the texture's video-memory address into a host pointer, so memcpy writes linearly with
    // no tiling and no aperture.
    auto* to = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(d.texture->lpGbl->fpVidMem));
    for (auto _ : state) {
        std::memcpy(to, d.texels.data(), kSide * kSide * 2);
        benchmark::ClobberMemory();
    }
    state.SetLabel("memcpy of the same bytes");
    SetTexels(state, kSide * kSide);
}

void BM_UploadTexture(benchmark::State& state) {
    Driver& d = driver();
    const auto path = static_cast<Path>(state.range(0));
    // Chosen before the timed loop; each argument runs as its own benchmark instance.
    d.Use(path);
    for (auto _ : state) {
        UploadTexture(d.source, d.texture, kSide, kSide, d.sd);
        benchmark::ClobberMemory();
    }
    state.SetLabel(kPathNames[path]);
    SetTexels(state, kSide * kSide);
}

void BM_QuantizePalette(benchmark::State& state) {
    // Called only so that the driver is initialised, as in the other benchmarks.
    driver();
    std::vector<std::uint32_t> texels(kSide * kSide);
    std::uint32_t s = 12345;
    for (auto& t : texels) {
        s = s * 1664525u + 1013904223u;
        // Random colours with the alpha's top four bits always set.
        t = s | 0xF0000000u;
    }
    std::vector<std::uint8_t> indices(texels.size());
    std::uint32_t palette[256];
    for (auto _ : state) {
        // The source pitch is 256 * 4 bytes per row of 32-bit texels, and the palette has room for
        // 256 entries.
        benchmark::DoNotOptimize(QuantizePalette(texels.data(), kSide * 4, indices.data(), palette, quantize::Argb8888, 256,
                                                 kSide, kSide));
    }
    state.SetLabel("256 colours from random 32-bit texels");
    SetTexels(state, kSide * kSide);
}

}  // namespace

BENCHMARK(BM_Memcpy);
// Covers all four paths, from 0 to 3.
BENCHMARK(BM_UploadTexture)->DenseRange(kWindow, kProcessorMmx);
BENCHMARK(BM_QuantizePalette);

BENCHMARK_MAIN();
