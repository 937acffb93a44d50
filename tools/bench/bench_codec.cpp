// Codec throughput: encode and decode megapixels per second for each encode type, on 256x256 and
// 1024x1024 images of four kinds (smooth gradient, noise, hard-edged, with alpha). Beside each
// decode figure: a plain memcpy of the same output bytes timed in the same run (memcpy_ms, per
// iteration) and how many times longer the decode took (decode/memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/codec.h"

namespace {

enum Kind { kGradient, kNoise, kHardEdged, kWithAlpha };
const char* const kKindNames[] = {"gradient", "noise", "hard-edged", "with-alpha"};
const EncodeType kTypes[] = {0x000, 0x001, 0x002, 0x100, 0x200};

std::vector<std::uint32_t> MakeImage(Kind kind, DWORD size) {
    std::vector<std::uint32_t> texels(size * size);
    std::uint32_t s = 0x12345678;
    for (DWORD y = 0; y < size; ++y) {
        for (DWORD x = 0; x < size; ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            std::uint32_t v;
            switch (kind) {
                case kGradient: v = 0xFF000000u | ((x * 255 / size) << 16) | ((y * 255 / size) << 8) | ((x + y) * 127 / size); break;
                case kNoise: v = s | 0xFF000000u; break;
                case kHardEdged: v = ((x / 8 + y / 8) & 1) ? 0xFFE02010u : 0xFF1040C0u; break;
                default: v = (((x ^ y) & 0xFF) << 24) | ((x * 255 / size) << 16) | (s & 0xFF00) | 0x40; break;
            }
            texels[y * size + x] = v;
        }
    }
    return texels;
}

DDSURFACEDESC Describe(std::vector<std::uint32_t>& texels, DWORD size) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwWidth = d.dwHeight = size;
    d.lPitch = static_cast<LONG>(size * 4);
    d.lpSurface = texels.data();
    d.ddckCKSrcBlt = {0x1040C0, 0x1040C0};
    SetArgb32PixelFormat(&d.ddpfPixelFormat);
    return d;
}

void SetLabel(benchmark::State& state, Kind kind, EncodeType type) {
    char label[64];
    std::snprintf(label, sizeof label, "%s type 0x%03lX", kKindNames[kind], static_cast<unsigned long>(type));
    state.SetLabel(label);
    state.counters["pixels"] =
        benchmark::Counter(static_cast<double>(state.range(1)) * static_cast<double>(state.range(1)),
                           benchmark::Counter::kIsIterationInvariantRate);
}

// The image, descriptor and encode type a benchmark run works on (its arguments: kind, size, type).
struct Input {
    Kind kind;
    DWORD size;
    EncodeType type;
    std::vector<std::uint32_t> texels;
    DDSURFACEDESC src;

    explicit Input(const benchmark::State& state)
        : kind(static_cast<Kind>(state.range(0))),
          size(static_cast<DWORD>(state.range(1))),
          type(kTypes[state.range(2)]),
          texels(MakeImage(kind, size)),
          src(Describe(texels, size)) {
        SetAlphaReference(170);
    }
    void encode(DDSURFACEDESC* enc, std::vector<std::uint8_t>& out) {
        EncodeImage(&src, nullptr, enc, out.data(), type, 0.3086f, 0.6094f, 0.0820f);
    }
};

void BM_Encode(benchmark::State& state) {
    Input in(state);
    std::vector<std::uint8_t> out(GetEncodedSize(&in.src, in.type));
    for (auto _ : state) {
        DDSURFACEDESC enc{};
        in.encode(&enc, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetLabel(state, in.kind, in.type);
}

void BM_Decode(benchmark::State& state) {
    Input in(state);
    std::vector<std::uint8_t> encoded(GetEncodedSize(&in.src, in.type));
    DDSURFACEDESC enc{};
    in.encode(&enc, encoded);
    std::vector<std::uint32_t> out(GetDecodedSize(&enc) / 4);
    const auto decode_start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DDSURFACEDESC dec{};
        DecodeImage(&enc, &dec, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> decode_time = std::chrono::steady_clock::now() - decode_start;
    // The same output bytes copied as often, in the same run.
    std::vector<std::uint32_t> copy(out.size());
    const auto copy_start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        std::memcpy(copy.data(), out.data(), out.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> copy_time = std::chrono::steady_clock::now() - copy_start;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["memcpy_ms"] = copy_time.count() * 1e3 / iterations;
    state.counters["decode/memcpy"] = copy_time.count() > 0 ? decode_time.count() / copy_time.count() : 0.0;
    SetLabel(state, in.kind, in.type);
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 4; ++kind)
        for (int size : {256, 1024})
            for (int type = 0; type < 5; ++type) b->Args({kind, size, type});
    b->ArgNames({"kind", "size", "type"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Encode)->Apply(Arguments);
BENCHMARK(BM_Decode)->Apply(Arguments);

}  // namespace

BENCHMARK_MAIN();
