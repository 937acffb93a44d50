// Codec throughput: encode and decode megapixels per second for each encode type, on 256x256 and
// 1024x1024 images of four kinds (smooth gradient, noise, hard-edged, with alpha). Beside each
// decode figure: a plain memcpy of the same output bytes timed in the same run (memcpy_ms, per
// iteration) and how many times longer the decode took (decode/memcpy).
//
// Then the comparison with the peers, on the same made-up photographs and in the same run (the
// benchmarks named compare/...): the codec's colour encode (type 0) beside libsquish's cluster fit
// (DXT1) and stb_dxt's high-quality mode, its interpolated-alpha encode (type 0x200) beside the
// same peers' DXT5, and its decode of each beside a memcpy of the decoded bytes and libsquish's
// decoder on the same blocks. The peers are used through their public interfaces only, block by
// block on one thread; they are linked where the build finds them (the x86_64 build). After the
// run a summary prints each time as a ratio to the codec's, and the PSNR of each encoder (every
// encoder's blocks decoded by one decoder, libsquish's where present, else the codec's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "tests/codec/photo_image.h"

#ifdef ZQ_BENCH_PEERS
#include <squish.h>
#include <stb/stb_dxt.h>  // declarations only: the code is Debian's libstb
#endif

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

// ---- The comparison with the peers ----

constexpr float kWeights[3] = {0.3086f, 0.6094f, 0.0820f};
constexpr DWORD kPhotoSize = 512;
constexpr std::uint32_t kPhotoSeeds[] = {1, 2, 3, 4};

// A photograph in the forms the encoders take: A8R8G8B8 words for the codec, R, G, B, A bytes for
// the peers (opaque for the colour-only formats, with its alpha for the alpha formats).
struct Photo {
    std::vector<std::uint32_t> argb;
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> rgbaOpaque;
    DDSURFACEDESC desc{};
};

std::vector<Photo>& Photos() {
    static std::vector<Photo> photos;
    return photos;
}

void MakePhotos() {
    for (std::uint32_t seed : kPhotoSeeds) {
        Photo p;
        p.argb = codec_test::MakePhoto(kPhotoSize, kPhotoSize, seed);
        p.rgba.resize(p.argb.size() * 4);
        for (std::size_t i = 0; i < p.argb.size(); ++i) {
            std::uint32_t v = p.argb[i];
            std::uint8_t* px = &p.rgba[4 * i];
            px[0] = static_cast<std::uint8_t>(v >> 16);
            px[1] = static_cast<std::uint8_t>(v >> 8);
            px[2] = static_cast<std::uint8_t>(v);
            px[3] = static_cast<std::uint8_t>(v >> 24);
        }
        p.rgbaOpaque = p.rgba;
        for (std::size_t i = 3; i < p.rgbaOpaque.size(); i += 4) p.rgbaOpaque[i] = 255;
        Photos().push_back(std::move(p));
    }
    for (Photo& p : Photos()) p.desc = Describe(p.argb, kPhotoSize);
}

// The two formats compared: colour only (the codec's type 0, DXT1) and colour with interpolated
// alpha (type 0x200, DXT5; the codec's Glovan build writes the alpha half first, as DXT5 does).
struct Format {
    const char* name;
    EncodeType type;
    bool alpha;
};
const Format kFormats[] = {{"colour", 0x000, false}, {"alpha", 0x200, true}};

std::size_t EncodedBytes(const Format& f) { return (kPhotoSize / 4) * (kPhotoSize / 4) * (f.alpha ? 16 : 8); }

void EncodeWithCodec(Photo& p, const Format& f, std::uint8_t* out) {
    DDSURFACEDESC enc{};
    EncodeImage(&p.desc, nullptr, &enc, out, f.type, kWeights[0], kWeights[1], kWeights[2]);
}

void DecodeWithCodec(const Format& f, const std::uint8_t* blocks, std::uint32_t* out) {
    DDSURFACEDESC enc{};
    enc.dwWidth = enc.dwHeight = kPhotoSize;
    enc.ddpfPixelFormat.dwRGBBitCount = f.type;
    enc.lpSurface = const_cast<std::uint8_t*>(blocks);
    DDSURFACEDESC dec{};
    DecodeImage(&enc, &dec, out);
}

#ifdef ZQ_BENCH_PEERS
// The 4x4 block at (x, y) of an R, G, B, A image, its texels in row order.
void GatherBlock(const std::uint8_t* rgba, DWORD x, DWORD y, std::uint8_t block[64]) {
    for (int r = 0; r < 4; ++r) std::memcpy(block + 16 * r, rgba + ((y + r) * kPhotoSize + x) * 4, 16);
}

void EncodeWithSquish(Photo& p, const Format& f, std::uint8_t* out) {
    const std::uint8_t* rgba = f.alpha ? p.rgba.data() : p.rgbaOpaque.data();
    int flags = (f.alpha ? squish::kDxt5 : squish::kDxt1) | squish::kColourClusterFit;
    std::size_t step = f.alpha ? 16 : 8;
    std::uint8_t block[64];
    for (DWORD y = 0; y < kPhotoSize; y += 4)
        for (DWORD x = 0; x < kPhotoSize; x += 4, out += step) {
            GatherBlock(rgba, x, y, block);
            squish::Compress(block, out, flags);
        }
}

void EncodeWithStb(Photo& p, const Format& f, std::uint8_t* out) {
    const std::uint8_t* rgba = f.alpha ? p.rgba.data() : p.rgbaOpaque.data();
    std::size_t step = f.alpha ? 16 : 8;
    std::uint8_t block[64];
    for (DWORD y = 0; y < kPhotoSize; y += 4)
        for (DWORD x = 0; x < kPhotoSize; x += 4, out += step) {
            GatherBlock(rgba, x, y, block);
            stb_compress_dxt_block(out, block, f.alpha ? 1 : 0, STB_DXT_HIGHQUAL);
        }
}

// libsquish's decoder, block by block, into R, G, B, A bytes.
void DecodeWithSquish(const Format& f, const std::uint8_t* blocks, std::uint8_t* rgba) {
    int flags = f.alpha ? squish::kDxt5 : squish::kDxt1;
    std::size_t step = f.alpha ? 16 : 8;
    std::uint8_t block[64];
    for (DWORD y = 0; y < kPhotoSize; y += 4)
        for (DWORD x = 0; x < kPhotoSize; x += 4, blocks += step) {
            squish::Decompress(block, blocks, flags);
            for (int r = 0; r < 4; ++r) std::memcpy(rgba + ((y + r) * kPhotoSize + x) * 4, block + 16 * r, 16);
        }
}
#endif

// Encoders and decoders of the comparison, in the order the summary lists them.
struct Encoder {
    const char* name;
    void (*encode)(Photo&, const Format&, std::uint8_t*);
};
const Encoder kEncoders[] = {
    {"codec", EncodeWithCodec},
#ifdef ZQ_BENCH_PEERS
    {"libsquish cluster fit", EncodeWithSquish},
    {"stb_dxt high quality", EncodeWithStb},
#endif
};

// Decoded R, G, B, A bytes of blocks, by the one decoder that reads every encoder's blocks.
std::vector<std::uint8_t> ReferenceDecode(const Format& f, const std::uint8_t* blocks) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kPhotoSize) * kPhotoSize * 4);
#ifdef ZQ_BENCH_PEERS
    DecodeWithSquish(f, blocks, rgba.data());
#else
    std::vector<std::uint32_t> words(rgba.size() / 4);
    DecodeWithCodec(f, blocks, words.data());
    for (std::size_t i = 0; i < words.size(); ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(words[i] >> 16);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(words[i]);
        rgba[4 * i + 3] = static_cast<std::uint8_t>(words[i] >> 24);
    }
#endif
    return rgba;
}

// Squared errors of every photograph under one encoder: colour (R, G, B) and alpha.
struct ErrorSums {
    double colour = 0, alpha = 0;
    double colourSamples = 0, alphaSamples = 0;
};
std::map<std::string, ErrorSums>& Errors() {
    static std::map<std::string, ErrorSums> errors;
    return errors;
}

std::string Key(const Format& f, const char* who) { return std::string(f.name) + "/" + who; }

void MeasureQuality() {
    for (const Format& f : kFormats) {
        for (const Encoder& e : kEncoders) {
            ErrorSums& sums = Errors()[Key(f, e.name)];
            for (Photo& p : Photos()) {
                std::vector<std::uint8_t> blocks(EncodedBytes(f));
                e.encode(p, f, blocks.data());
                std::vector<std::uint8_t> decoded = ReferenceDecode(f, blocks.data());
                const std::vector<std::uint8_t>& source = f.alpha ? p.rgba : p.rgbaOpaque;
                for (std::size_t i = 0; i < decoded.size(); ++i) {
                    double d = static_cast<double>(decoded[i]) - source[i];
                    if (i % 4 == 3) {
                        sums.alpha += d * d;
                        sums.alphaSamples += 1;
                    } else {
                        sums.colour += d * d;
                        sums.colourSamples += 1;
                    }
                }
            }
        }
    }
}

double Psnr(double squares, double samples) {
    double mse = squares / samples;
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// One benchmark: the work on every photograph once per iteration.
void RegisterComparison() {
    for (const Format& f : kFormats) {
        for (const Encoder& e : kEncoders) {
            std::string name = "compare/encode/" + Key(f, e.name);
            benchmark::RegisterBenchmark(name.c_str(), [&f, &e](benchmark::State& state) {
                std::vector<std::uint8_t> out(EncodedBytes(f));
                for (auto _ : state) {
                    for (Photo& p : Photos()) e.encode(p, f, out.data());
                    benchmark::DoNotOptimize(out.data());
                    benchmark::ClobberMemory();
                }
            })->Unit(benchmark::kMillisecond);
        }
        // Decoders read the codec's own blocks of every photograph.
        auto encoded = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
        for (Photo& p : Photos()) {
            encoded->emplace_back(EncodedBytes(f));
            EncodeWithCodec(p, f, encoded->back().data());
        }
        std::size_t decodedWords = static_cast<std::size_t>(kPhotoSize) * kPhotoSize;
        benchmark::RegisterBenchmark(("compare/decode/" + Key(f, "codec")).c_str(), [&f, encoded, decodedWords](benchmark::State& state) {
            std::vector<std::uint32_t> out(decodedWords);
            for (auto _ : state) {
                for (const auto& blocks : *encoded) DecodeWithCodec(f, blocks.data(), out.data());
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("compare/decode/" + Key(f, "memcpy")).c_str(), [encoded, decodedWords](benchmark::State& state) {
            // The codec's decoded photographs, copied as they are.
            std::vector<std::vector<std::uint32_t>> decoded(encoded->size(), std::vector<std::uint32_t>(decodedWords));
            std::vector<std::uint32_t> out(decodedWords);
            for (auto _ : state) {
                for (const auto& words : decoded) std::memcpy(out.data(), words.data(), decodedWords * 4);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
        })->Unit(benchmark::kMillisecond);
#ifdef ZQ_BENCH_PEERS
        benchmark::RegisterBenchmark(("compare/decode/" + Key(f, "libsquish")).c_str(), [&f, encoded, decodedWords](benchmark::State& state) {
            std::vector<std::uint8_t> out(decodedWords * 4);
            for (auto _ : state) {
                for (const auto& blocks : *encoded) DecodeWithSquish(f, blocks.data(), out.data());
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
        })->Unit(benchmark::kMillisecond);
#endif
    }
}

// The console report, then a summary of the comparison: the least CPU time of each benchmark
// (over repetitions) as a ratio to the codec's.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto [it, inserted] = times_.emplace(run.run_name.function_name, seconds);
            if (!inserted) it->second = std::min(it->second, seconds);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        double photos = static_cast<double>(Photos().size());
        char line[256];
        std::snprintf(line, sizeof line, "\nComparison on %zu photographs of %ux%u, one thread (CPU time per photograph):\n",
                      Photos().size(), static_cast<unsigned>(kPhotoSize), static_cast<unsigned>(kPhotoSize));
        out << line;
        for (const Format& f : kFormats) {
            double codec = Time("encode/" + Key(f, "codec"));
            for (const Encoder& e : kEncoders) {
                double t = Time("encode/" + Key(f, e.name));
                if (t <= 0 || codec <= 0) continue;
                const ErrorSums& q = Errors()[Key(f, e.name)];
                std::snprintf(line, sizeof line, "encode %-6s %-22s %9.3f ms  time / codec's %7.2f  PSNR RGB %6.2f dB",
                              f.name, e.name, t * 1e3 / photos, t / codec, Psnr(q.colour, q.colourSamples));
                out << line;
                if (f.alpha) {
                    std::snprintf(line, sizeof line, ", alpha %6.2f dB", Psnr(q.alpha, q.alphaSamples));
                    out << line;
                }
                out << "\n";
            }
            double decode = Time("decode/" + Key(f, "codec"));
            for (const char* who : {"codec", "memcpy", "libsquish"}) {
                double t = Time("decode/" + Key(f, who));
                if (t <= 0 || decode <= 0) continue;
                std::snprintf(line, sizeof line, "decode %-6s %-22s %9.3f ms  time / codec's %7.2f  (codec's time / this %.2f)\n",
                              f.name, who, t * 1e3 / photos, t / decode, decode / t);
                out << line;
            }
        }
        out.flush();
    }

private:
    double Time(const std::string& what) const {
        auto it = times_.find("compare/" + what);
        return it == times_.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MakePhotos();
    MeasureQuality();
    RegisterComparison();
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
