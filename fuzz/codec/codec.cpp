// Fuzz target: the texture codec's four entry points with arbitrary descriptors: sizes (small, or
// any 32-bit value), pitches, bit counts, masks, colour keys, encode types, palettised sources and
// colour weights (NaN, infinities and negatives included).
//
// Input (little-endian; fields past the end read as zero):
//   u8 flags: bit 0 the Pallix build, bit 1 a palettised source, bit 2 sizes as given (else each
//     side is the value mod 19), bit 3 pitch as given (else the row's bytes plus a signed byte),
//     bit 4 bit count as given (else the value mod 40)
//   u32 width, u32 height, u32 pitch, u32 bit count, u32 pixel-format flags,
//   u32 red, green, blue and alpha masks, u32 colour key low and high, u32 encode type,
//   f32 red, green and blue weights, u8 alpha reference;
//   then the bytes the source texels, the palette and the encoded blocks are filled with.
//
// Rules: the sizes are the exact block and texel byte counts, or 0 when they do not fit in 32 bits;
// a refused image writes nothing, not even the output descriptor; an image with a zero side writes
// no byte of the output buffer; the encoder reads only the texels its descriptor covers and writes
// exactly GetEncodedSize bytes, the decoder exactly GetDecodedSize; an opaque image (no alpha
// half, no transparency mode) decodes with every texel opaque.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/codec.h"
#include "fuzz/common/input_reader.h"

namespace {

constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;
constexpr std::uint64_t kMaxBuffer = 1u << 16;  // larger images are only sized, not coded
constexpr std::uint8_t kSentinel = 0x5A;

[[noreturn]] void Broken(const char* rule) {
    std::fprintf(stderr, "codec: %s\n", rule);
    std::abort();
}

// The encoded image's byte count, or kMaxSize + 1 for any count beyond 32 bits.
std::uint64_t EncodedBytes(DWORD width, DWORD height, EncodeType type) {
    const std::uint64_t blocks = ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4);  // < 2^61
    if (blocks > kMaxSize) return kMaxSize + 1;
    return blocks * ((type & kAlphaBlockModeMask) ? 16 : 8);
}

bool SameBytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

bool AllSentinel(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes)
        if (b != kSentinel) return false;
    return true;
}

// The source's texels: rows of width texels of bytesPerTexel bytes, pitch bytes apart (upwards
// when negative). The buffer holds exactly the bytes those rows reach (a palettised texel is read
// as one byte even at 0 bits).
struct SourceBuffer {
    std::vector<std::uint8_t> bytes;
    std::int64_t first = 0;  // offset of row 0 in bytes
};

bool MakeSource(DWORD width, DWORD height, std::int64_t pitch, DWORD bits, const fuzz_input::Reader& rest,
                SourceBuffer* source) {
    const std::int64_t texel = (static_cast<std::int64_t>(bits) + 7) / 8;
    const std::int64_t last_row = static_cast<std::int64_t>(height - 1) * pitch;
    const std::int64_t low = last_row < 0 ? last_row : 0;
    const std::int64_t high = (last_row > 0 ? last_row : 0) + (static_cast<std::int64_t>(width) - 1) * texel +
                              (texel > 0 ? texel : 1);
    if (high - low > static_cast<std::int64_t>(kMaxBuffer)) return false;
    source->bytes.resize(static_cast<std::size_t>(high - low));
    rest.fill(source->bytes.data(), source->bytes.size());
    source->first = -low;
    return true;
}

void CheckSizes(const DDSURFACEDESC& desc, EncodeType type) {
    const std::uint64_t encoded = EncodedBytes(desc.dwWidth, desc.dwHeight, type);
    if (GetEncodedSize(&desc, type) != (encoded <= kMaxSize ? encoded : 0)) Broken("GetEncodedSize");
    const std::uint64_t decoded = std::uint64_t{desc.dwWidth} * desc.dwHeight * 4;
    if (GetDecodedSize(&desc) != (decoded <= kMaxSize ? decoded : 0)) Broken("GetDecodedSize");
}

// An out buffer and an output descriptor full of marks, to see whether a call wrote them.
struct Marked {
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(64, kSentinel);
    DDSURFACEDESC output;
    Marked() { std::memset(&output, 0xA5, sizeof output); }
    bool out_untouched() const { return AllSentinel(out); }
    bool output_untouched() const {
        DDSURFACEDESC marks;
        std::memset(&marks, 0xA5, sizeof marks);
        return SameBytes(&output, &marks, sizeof marks);
    }
};

// The decoder on an image it refuses (refused) or that has no texels: not a byte of the out buffer
// is written, and for a refused image not the output descriptor either.
void CheckDecodeWritesNothing(const DDSURFACEDESC& source, EncodeType type, CodecBuild build, bool refused) {
    Marked m;
    DDSURFACEDESC encoded = source;
    encoded.lpSurface = nullptr;  // not a block may be read
    encoded.ddpfPixelFormat.dwRGBBitCount = type;
    DecodeImage(&encoded, &m.output, m.out.data(), build);
    if (!m.out_untouched()) Broken("an empty or refused image was decoded into the buffer");
    if (refused != m.output_untouched())
        Broken(refused ? "a refused decode wrote the descriptor" : "an empty decode left the descriptor");
}

// The encoder (and decoder) on an image whose encoded size does not fit (refused) or that has no
// texels.
void CheckEmptyOrRefused(const DDSURFACEDESC& source, const PALETTEENTRY* palette, EncodeType type,
                         const float weights[3], CodecBuild build, bool refused) {
    Marked m;
    DDSURFACEDESC nothing = source;
    nothing.lpSurface = nullptr;  // not a texel may be read
    EncodeImage(&nothing, palette, &m.output, m.out.data(), type, weights[0], weights[1], weights[2], build);
    if (!m.out_untouched()) Broken("an empty or refused image was encoded into the buffer");
    if (refused != m.output_untouched())
        Broken(refused ? "a refused encode wrote the descriptor" : "an empty encode left the descriptor");
    CheckDecodeWritesNothing(source, type, build, refused);
}

void CheckDecode(const DDSURFACEDESC& encoded, CodecBuild build, bool opaque) {
    std::vector<std::uint8_t> texels(GetDecodedSize(&encoded));
    DDSURFACEDESC output{};
    DecodeImage(&encoded, &output, texels.data(), build);
    if (output.dwWidth != encoded.dwWidth || output.dwHeight != encoded.dwHeight ||
        output.lPitch != static_cast<LONG>(encoded.dwWidth * 4) || output.lpSurface != texels.data())
        Broken("decoded descriptor");
    if (!opaque) return;
    for (std::size_t i = 3; i < texels.size(); i += 4)
        if (texels[i] != 0xFF) Broken("an opaque image decoded with a transparent texel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input::Reader in{data, size};
    const std::uint8_t flags = in.u8();
    const CodecBuild build = (flags & 0x01) ? CodecBuild::Pallix : CodecBuild::Glovan;
    DDSURFACEDESC source{};
    source.dwSize = sizeof source;
    source.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    source.dwWidth = in.u32();
    source.dwHeight = in.u32();
    if (!(flags & 0x04)) {
        source.dwWidth %= 19;
        source.dwHeight %= 19;
    }
    const std::uint32_t pitch_word = in.u32();
    DWORD bits = in.u32();
    if (!(flags & 0x10)) bits %= 40;
    const std::int64_t row_bytes = static_cast<std::int64_t>(source.dwWidth) * ((std::int64_t{bits} + 7) / 8);
    source.lPitch = (flags & 0x08) ? static_cast<LONG>(pitch_word)
                                   : static_cast<LONG>(row_bytes + static_cast<std::int8_t>(pitch_word & 0xFF));
    DDPIXELFORMAT& pf = source.ddpfPixelFormat;
    pf.dwSize = sizeof pf;
    pf.dwFlags = in.u32();
    pf.dwRGBBitCount = bits;
    pf.dwRBitMask = in.u32();
    pf.dwGBitMask = in.u32();
    pf.dwBBitMask = in.u32();
    pf.dwRGBAlphaBitMask = in.u32();
    source.ddckCKSrcBlt.dwLowValue = in.u32();
    source.ddckCKSrcBlt.dwHighValue = in.u32();
    const EncodeType type = in.u32();
    const float weights[3] = {in.f32(), in.f32(), in.f32()};
    SetAlphaReference(in.u8());

    std::vector<PALETTEENTRY> palette_entries(256);
    in.fill(reinterpret_cast<std::uint8_t*>(palette_entries.data()), 256 * sizeof(PALETTEENTRY));
    const PALETTEENTRY* palette = (flags & 0x02) ? palette_entries.data() : nullptr;

    CheckSizes(source, type);
    const std::uint64_t encoded_bytes = EncodedBytes(source.dwWidth, source.dwHeight, type);
    if (encoded_bytes == 0 || encoded_bytes > kMaxSize) {
        CheckEmptyOrRefused(source, palette, type, weights, build, encoded_bytes != 0);
        return 0;
    }
    if (std::uint64_t{source.dwWidth} * source.dwHeight * 4 > kMaxSize) {
        CheckDecodeWritesNothing(source, type, build, true);
        return 0;
    }
    if (encoded_bytes > kMaxBuffer) return 0;

    // The decoder on arbitrary blocks.
    DDSURFACEDESC blocks{};
    blocks.dwWidth = source.dwWidth;
    blocks.dwHeight = source.dwHeight;
    blocks.ddpfPixelFormat.dwRGBBitCount = type;
    std::vector<std::uint8_t> block_bytes(static_cast<std::size_t>(encoded_bytes));
    in.fill(block_bytes.data(), block_bytes.size());
    blocks.lpSurface = block_bytes.data();
    CheckDecode(blocks, build, false);

    // The encoder on the source, and the decoder on what it wrote.
    SourceBuffer texels;
    if (!MakeSource(source.dwWidth, source.dwHeight, source.lPitch, bits, in, &texels)) return 0;
    source.lpSurface = texels.bytes.data() + texels.first;
    const std::vector<std::uint8_t> texels_before = texels.bytes;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(encoded_bytes));
    DDSURFACEDESC encoded{};
    EncodeImage(&source, palette, &encoded, out.data(), type, weights[0], weights[1], weights[2], build);
    if (texels.bytes != texels_before) Broken("the encoder wrote into its source");
    if (encoded.dwWidth != source.dwWidth || encoded.dwHeight != source.dwHeight || encoded.lpSurface != out.data() ||
        encoded.ddpfPixelFormat.dwFourCC != kEncodedFourCC || encoded.ddpfPixelFormat.dwRGBBitCount != type)
        Broken("encoded descriptor");
    const DWORD transparency = type & kTransparencyModeMask;
    const bool opaque = (type & kAlphaBlockModeMask) == 0 &&
                        (transparency == kTransparencyOpaque || transparency > kTransparencyAlphaCompare ||
                         (palette && transparency == kTransparencyAlphaCompare));
    CheckDecode(encoded, build, opaque);
    return 0;
}
