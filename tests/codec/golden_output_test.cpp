// Golden outputs: what the codec writes for a fixed corpus, held by checksums.
//
// The corpus: made-up photographs (tests/codec/photo_image.h) and odd sizes, in every source
// layout the encoder reads (32-, 24- and 16-bit direct colour with and without alpha, padded and
// upside-down rows, 8-bit palettised), encoded with every encode type, both builds, a range of
// colour weights and alpha references; then decoded again. A second table decodes random block
// bytes of every alpha-block mode in both builds; a third holds the quantisers' answers to values
// that no image gives (far out of range, infinite, NaN).
//
// Unlike the codec's other tests, the expected checksums here were not worked out by hand: they
// were computed once from the codec's own output, before any work on its speed. Their only job is
// to hold that output byte for byte while the code is made faster, in the i686 and the x86_64
// build alike. A change to any of them is a change to the codec's output and needs a reason of its
// own; it is never the way to make this test pass after an optimisation.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>

#include "codec/alpha_quantizer.h"
#include "codec/color_quantizer.h"
#include "tests/codec/codec_test_image.h"
#include "tests/codec/photo_image.h"

namespace {

using namespace codec_test;

// 64-bit FNV-1a.
struct Fnv {
    // The 64-bit FNV-1a offset basis. Every checksum in the tables below starts from it, so
    // changing it would change every expected value.
    std::uint64_t h = 0xCBF29CE484222325ull;
    // Folds the bytes in one at a time: XOR the byte into the state, then multiply by the FNV
    // prime modulo 2^64. Hashing two buffers in turn gives the same state as hashing their
    // concatenation once. A checksum therefore depends only on the byte sequence, not on how the
    // calls split it.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The unsigned 64-bit multiply wraps modulo 2^64 by the language's rules; that wrap is
        // part of the hash.
        for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    }
    // Hashes the value's four bytes as they lie in memory, low byte first on these little-endian
    // x86 builds.
    void word(std::uint32_t v) { bytes(&v, sizeof v); }
};

// Each enumerator's position is its row in kLayouts. A new layout must go in the same place in
// both, or names and masks are read from the wrong row.
enum class Layout { Argb32, Abgr32, Rgb24, Rgb565, Argb1555, Argb4444, Xrgb32, PaddedArgb32, UpsideDownArgb32, KeyRangeArgb32, Pal8,
                    NoiseArgb32 };

// One row per source layout: its name, which starts every case name, and where each channel's bits
// lie in a packed texel.
struct LayoutInfo {
    const char* name;
    // This is also the step between texels in a row. It is 3 for rgb24, so those texels do not
    // start on word boundaries.
    int bytes;                         // per texel
    // A zero mask means the layout has no such channel, and Place writes nothing for it.
    DWORD a, r, g, b;                  // masks
};
// Indexed by Layout.
const LayoutInfo kLayouts[] = {
    {"argb32", 4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
    {"abgr32", 4, 0xFF000000, 0xFF, 0xFF00, 0xFF0000},
    {"rgb24", 3, 0, 0xFF0000, 0xFF00, 0xFF},
    {"rgb565", 2, 0, 0xF800, 0x07E0, 0x001F},
    {"argb1555", 2, 0x8000, 0x7C00, 0x03E0, 0x001F},
    {"argb4444", 2, 0xF000, 0x0F00, 0x00F0, 0x000F},
    {"xrgb32", 4, 0, 0xFF0000, 0xFF00, 0xFF},
    {"argb32 padded", 4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
    {"argb32 upside down", 4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
    {"argb32 key range", 4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
    {"pal8", 1, 0, 0, 0, 0},
    {"argb32 noise", 4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
};

// An 8-bit channel value placed in a mask: its top bits, as many as the mask has.
DWORD Place(unsigned value, DWORD mask) {
    // With no bits, countr_zero would return the mask's full width, and shifting by that much is
    // undefined. Returning first keeps an empty mask away from both.
    if (mask == 0) return 0;
    // The channel starts at the mask's lowest set bit. The code takes each mask as one unbroken
    // run of bits.
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    // Keeps the value's top bits, as many as the mask holds, and moves them to the mask's
    // position. Example: 0xAB into green mask 0x07E0 has shift 5 and 6 bits, so 0xAB >> 2 = 0x2A,
    // then << 5 = 0x540. The masks in kLayouts hold at most 8 bits, so 8 - bits is never negative.
    // The final & drops anything a value above 255 would push past the mask.
    return (static_cast<DWORD>(value >> (8 - bits)) << shift) & mask;
}

// Every key-coloured texel of a pal8 source gets this palette index. MakeSource also overwrites
// this entry with the key colour.
constexpr int kPalKeyIndex = 0x55;

// A source image that owns its texel bytes and palette. desc describes them, but its lpSurface
// stays unset until PointAtRows, because the pointer must be taken from bytes where the Source
// finally lives.
struct Source {
    std::string name;
    // Rows of pitch bytes each, padding included, all starting as 0xA5.
    std::vector<std::uint8_t> bytes;
    // Empty except for pal8, where it holds 256 entries. RunEncode passes a null palette when this
    // is empty.
    std::vector<PALETTEENTRY> palette;
    DDSURFACEDESC desc{};
};

// Builds one layout's source from the photo of the given size and seed, so equal arguments give
// equal bytes, which the checksums need. Each texel is packed into the layout's masks, or turned
// into a palette index for pal8. The descriptor gets the matching pixel format and a colour key in
// the layout's own packing.
Source MakeSource(Layout layout, DWORD w, DWORD h, std::uint32_t seed) {
    // Looked up by the enum's value, so Layout and kLayouts must keep the same order.
    const LayoutInfo& info = kLayouts[static_cast<int>(layout)];
    // Texels are read below as 0xAARRGGBB words in row order: alpha from bits 24-31, then red,
    // green and blue in the bytes beneath.
    std::vector<std::uint32_t> photo = MakePhoto(w, h, seed);
    // Every texel its own random colour and alpha: blocks that the fits find hardest.
    PhotoRng noise{seed ^ 0x5A5A5A5Au};
    if (layout == Layout::NoiseArgb32)
        for (std::uint32_t& v : photo) v = noise.next();
    Source s;
    s.name = std::string(info.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " seed " + std::to_string(seed);
    // Computed in 64 bits so that w times the texel size cannot wrap. The padded layout adds 12
    // bytes after each row, which the encoder has to step over by pitch rather than by width.
    std::int64_t pitch = static_cast<std::int64_t>(w) * info.bytes + (layout == Layout::PaddedArgb32 ? 12 : 0);
    // Every byte starts as 0xA5, so padding and any byte left unwritten hold a fixed value and the
    // checksums never rest on uninitialised memory.
    s.bytes.assign(static_cast<std::size_t>(pitch * h), 0xA5);
    // Seeded with the case's own seed. pal8 draws its palette jitter and flags from it, xrgb32 its
    // filler bits. No layout does both, so each reads the sequence from its start.
    PhotoRng rng{seed};
    if (layout == Layout::Pal8) {
        // A full 256-entry palette, since an 8-bit index may name any entry.
        s.palette.resize(256);
        for (int i = 0; i < 256; ++i) {
            // Red comes from index bits 5-7 in steps of 36, plus a jitter of 0 to 3. At most 7 x
            // 36 + 3 = 255, so the byte never wraps.
            s.palette[i].peRed = static_cast<BYTE>(((i >> 5) & 7) * 36 + rng.below(4));
            // Green comes from index bits 2-4, with the same steps and jitter.
            s.palette[i].peGreen = static_cast<BYTE>(((i >> 2) & 7) * 36 + rng.below(4));
            // Blue comes from index bits 0-1 in steps of 85 (0, 85, 170 or 255), with no jitter.
            s.palette[i].peBlue = static_cast<BYTE>((i & 3) * 85);
            // Random flag bytes, so the checksums would show any change in whether the encoder
            // looks at peFlags.
            s.palette[i].peFlags = static_cast<BYTE>(rng.next());
        }
        // The entry that keyed texels are given is set to exactly the key colour that the
        // descriptor's colour key names below.
        s.palette[kPalKeyIndex] = {(kPhotoKey >> 16) & 0xFF, (kPhotoKey >> 8) & 0xFF, kPhotoKey & 0xFF, 0};
    }
    // Row y is written at y x pitch from the buffer's start. For the upside-down layout,
    // PointAtRows later makes the encoder meet these rows bottom first.
    for (DWORD y = 0; y < h; ++y) {
        for (DWORD x = 0; x < w; ++x) {
            // The photo has w texels a row. The size_t product keeps the index from wrapping.
            std::uint32_t v = photo[static_cast<std::size_t>(y) * w + x];
            std::uint8_t* texel = s.bytes.data() + y * pitch + x * info.bytes;
            // pal8 texels are indices, not packed colour. Key-coloured texels get kPalKeyIndex;
            // every other texel gets a 3-3-2 code built from its colour's top bits.
            if (layout == Layout::Pal8) {
                unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
                // The key test looks only at the low 24 bits, so the photo's alpha plays no part.
                // The code puts red's top 3 bits in bits 5-7, green's in 2-4 and blue's top 2 in
                // 0-1, the same bits the palette is built from. Example: r 200, g 100, b 50 give
                // (6 << 5) | (3 << 2) | 0 = 0xCC. Entry 0xCC is (216, 108, 0) plus jitter.
                texel[0] = (v & 0xFFFFFF) == kPhotoKey ? kPalKeyIndex : static_cast<std::uint8_t>(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6));
                continue;
            }
            // Each channel takes its top bits into its own mask. Alpha, from bits 24-31, is
            // dropped by layouts whose alpha mask is 0.
            DWORD packed = Place(v >> 24, info.a) | Place((v >> 16) & 0xFF, info.r) | Place((v >> 8) & 0xFF, info.g) |
                           Place(v & 0xFF, info.b);
            // Bits outside the masks are not colour: fill them so that the encoder must mask them off.
            if (layout == Layout::Xrgb32) packed |= static_cast<DWORD>(rng.next()) & 0xFF000000u;
            // Copies the packed value's low info.bytes bytes, which on little-endian x86 are its
            // low-order bits. For rgb24 that is blue, green and red in that order; for the 16-bit
            // layouts it is two bytes.
            std::memcpy(texel, &packed, info.bytes);
        }
    }
    // Fills the descriptor the encoder reads. lpSurface is left to PointAtRows.
    DDSURFACEDESC& d = s.desc;
    d.dwSize = sizeof d;
    // The flags name the fields set below: height, width, pitch, surface and pixel format.
    d.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.lPitch = static_cast<LONG>(pitch);
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    // 32, 24, 16 or 8 bits a texel, matching info.bytes.
    d.ddpfPixelFormat.dwRGBBitCount = 8 * info.bytes;
    if (layout == Layout::Pal8) {
        // Flagged as both palette-indexed and RGB. No masks are set for pal8.
        d.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
        // For a palette, the key is compared with an entry's red, green and blue bytes read as a
        // little-endian number, so red goes to the low byte and blue to the high. The photo key's
        // three bytes are swapped end for end: a key of 0x102030 becomes 0x302010.
        DWORD key = kPhotoKey >> 16 | (kPhotoKey & 0xFF00) | (kPhotoKey & 0xFF) << 16;
        // Equal low and high ends: a key range of a single colour.
        d.ddckCKSrcBlt = {key, key};
    } else {
        // DDPF_ALPHAPIXELS is set only when the layout has an alpha mask.
        d.ddpfPixelFormat.dwFlags = DDPF_RGB | (info.a != 0 ? DDPF_ALPHAPIXELS : 0);
        d.ddpfPixelFormat.dwRBitMask = info.r;
        d.ddpfPixelFormat.dwGBitMask = info.g;
        d.ddpfPixelFormat.dwBBitMask = info.b;
        d.ddpfPixelFormat.dwRGBAlphaBitMask = info.a;
        // The key in the layout's own packing, with no alpha bits, because the range is compared
        // with a texel's colour bits alone. In the narrower layouts, any photo colour whose top
        // bits equal the key's packs to the same value.
        DWORD key = Place(kPhotoKey >> 16, info.r) | Place((kPhotoKey >> 8) & 0xFF, info.g) | Place(kPhotoKey & 0xFF, info.b);
        d.ddckCKSrcBlt = {key, key};
        // Keeps argb32's packing but widens the key to an inclusive range. Every texel whose
        // colour bits, read as a number, lie between the two ends is keyed, not just the key
        // colour.
        if (layout == Layout::KeyRangeArgb32) d.ddckCKSrcBlt = {0x200000, 0x4080FF};
    }
    // Returned with lpSurface unset. PointAtRows must be called on the Source where it is finally
    // kept.
    return s;
}

// The surface pointer of a source: its first row, which for upside-down rows is the buffer's last.
void PointAtRows(Source& s, Layout layout) {
    // Points lpSurface at the buffer's last row and negates the pitch, so the encoder's row y is
    // the buffer's row h - 1 - y and it sees the photo flipped top to bottom. This needs a height
    // of at least 1, since dwHeight - 1 would otherwise wrap.
    if (layout == Layout::UpsideDownArgb32) {
        std::int64_t pitch = s.desc.lPitch;
        // The offset is computed in 64 bits from the positive pitch, before the pitch is negated.
        s.desc.lpSurface = s.bytes.data() + (s.desc.dwHeight - 1) * pitch;
        s.desc.lPitch = static_cast<LONG>(-pitch);
    } else {
        // Every other layout starts at the buffer's first byte, with the positive pitch MakeSource
        // set.
        s.desc.lpSurface = s.bytes.data();
    }
}

// Sets 5 and 6 use these to put NaN and infinity into the colour weights. The quantiser cases
// below make their own doubles.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// Indexed by Case::weights, and the case names carry that index as "w<index>". Reordering these
// rows would make every golden row check different weights than before.
const float kWeightSets[][3] = {
    {0.3086f, 0.6094f, 0.0820f},                   // 0: Glovan's
    {std::bit_cast<float>(0x3E9D14E4u), std::bit_cast<float>(0x3F1C01A3u), std::bit_cast<float>(0x3DA7EF9Eu)},  // 1: Pallix's
    {1.0f, 1.0f, 1.0f},                            // 2
    {0.5f, 0.0f, 0.5f},                            // 3: a channel without weight
    {-1.0f, 0.7f, 0.2f},                           // 4: a negative weight
    {kNaN, 0.5f, 0.5f},                            // 5
    {kInf, 1.0f, 1.0f},                            // 6
    {1000.0f, 0.001f, 1.0f},                       // 7
    {0.0f, 0.0f, 0.0f},                            // 8: no weight at all
};

// One encode run: the source to build, the encode settings, and a name that must equal the name in
// the kEncodeGolden row of the same index.
struct Case {
    std::string name;
    Layout layout;
    DWORD w, h;
    std::uint32_t seed;
    EncodeType type;
    CodecBuild build;
    // An index into kWeightSets, not a weight.
    int weights;
    // Passed to SetAlphaReference as it stands, including values outside 0..255.
    int reference;
};

// Any build other than Glovan prints as Pallix.
const char* BuildName(CodecBuild build) { return build == CodecBuild::Glovan ? "Glovan" : "Pallix"; }

// Lists the encode cases in the fixed order that kEncodeGolden follows row by row. The test pairs
// them by index and checks the names agree, so a new case must be added to both at the same
// position. The sections give 36 + 36 + 12 + 126 + 100 + 27 + 14 = 351 cases.
std::vector<Case> EncodeCases() {
    std::vector<Case> cases;
    auto add = [&](Layout layout, DWORD w, DWORD h, std::uint32_t seed, EncodeType type, CodecBuild build, int weights,
                   int reference) {
        // Names longer than 159 characters would be cut short by snprintf and then fail the name
        // check against the table.
        char name[160];
        // %lX prints the type in upper-case hex with no leading zeros, so type 0 is "0x0" and
        // 0x100 is "0x100", as the table's names spell them. The casts hand %lu and %lX an
        // unsigned long whatever type DWORD is.
        std::snprintf(name, sizeof name, "%s %lux%lu seed %u type 0x%lX %s w%d ref %d", kLayouts[static_cast<int>(layout)].name,
                      static_cast<unsigned long>(w), static_cast<unsigned long>(h), seed, static_cast<unsigned long>(type),
                      BuildName(build), weights, reference);
        // Fields go in Case's declared order, name first.
        cases.push_back({name, layout, w, h, seed, type, build, weights, reference});
    };
    // In each section below, Glovan's cases come before Pallix's.
    const CodecBuild kBuilds[] = {CodecBuild::Glovan, CodecBuild::Pallix};
    // Each build runs with its own weight set, 0 for Glovan and 1 for Pallix, except in the
    // weights section.
    auto buildWeights = [](CodecBuild build) { return build == CodecBuild::Glovan ? 0 : 1; };
    // Every encode type, the undefined modes and the carried high bits included.
    const EncodeType kAllTypes[] = {0x000, 0x001, 0x002, 0x003, 0x0FF, 0x100, 0x101, 0x102, 0x200,
                                    0x201, 0x202, 0x10200, 0x20200, 0x30200, 0x30202, 0x300, 0xFF00, 0xABC00201};
    for (CodecBuild build : kBuilds)
        for (EncodeType type : kAllTypes) add(Layout::Argb32, 64, 64, 1, type, build, buildWeights(build), 170);
    // A smaller set of types for the sections that follow: plain, colour key and alpha compare (0
    // to 2), the explicit and interpolated alpha blocks (0x100 and 0x200), and 0x30202, which
    // carries high bits.
    const EncodeType kMainTypes[] = {0x000, 0x001, 0x002, 0x100, 0x200, 0x30202};
    // Three more photos at 56x40, made only of whole 4x4 blocks, 14 by 10 of them: 36 cases.
    for (std::uint32_t seed : {2u, 3u, 5u})
        for (CodecBuild build : kBuilds)
            for (EncodeType type : kMainTypes) add(Layout::Argb32, 56, 40, seed, type, build, buildWeights(build), 170);
    // Random texels at 40x40 with seed 7, where each texel's colour and alpha are independent: 12
    // cases.
    for (CodecBuild build : kBuilds)
        for (EncodeType type : kMainTypes) add(Layout::NoiseArgb32, 40, 40, 7, type, build, buildWeights(build), 170);
    // Odd sizes: partial blocks at the right and bottom edges.
    const DWORD kSizes[][2] = {{1, 1}, {3, 5}, {5, 3}, {13, 7}, {2, 9}, {17, 1}, {4, 4}, {6, 6}, {37, 29}};
    // Unlike kMainTypes, this set has 0x102 and 0x300 and lacks 0x100.
    const EncodeType kOddTypes[] = {0x000, 0x001, 0x002, 0x102, 0x200, 0x30202, 0x300};
    // Size i uses seed 10 + i, so the seeds run from 10 to 18 in kSizes order. 9 sizes, 2 builds
    // and 7 types make 126 cases.
    for (std::uint32_t i = 0; i < std::size(kSizes); ++i)
        for (CodecBuild build : kBuilds)
            for (EncodeType type : kOddTypes) add(Layout::Argb32, kSizes[i][0], kSizes[i][1], 10 + i, type, build, buildWeights(build), 170);
    // Every source layout.
    const Layout kOtherLayouts[] = {Layout::Abgr32, Layout::Rgb24, Layout::Rgb565, Layout::Argb1555, Layout::Argb4444,
                                    Layout::Xrgb32, Layout::PaddedArgb32, Layout::UpsideDownArgb32, Layout::KeyRangeArgb32,
                                    Layout::Pal8};
    // Five types for each of the 10 layouts at 29x22 with seed 20, in both builds: 100 cases.
    const EncodeType kLayoutTypes[] = {0x000, 0x001, 0x002, 0x100, 0x200};
    // All layouts share one photo, so rows differ only by how the source packs it.
    for (Layout layout : kOtherLayouts)
        for (CodecBuild build : kBuilds)
            for (EncodeType type : kLayoutTypes) add(layout, 29, 22, 20, type, build, buildWeights(build), 170);
    // Colour weights.
    for (int w = 0; w < static_cast<int>(std::size(kWeightSets)); ++w) {
        add(Layout::Argb32, 48, 48, 4, 0x000, CodecBuild::Glovan, w, 170);
        add(Layout::Argb32, 48, 48, 4, 0x101, CodecBuild::Glovan, w, 170);
        add(Layout::Pal8, 30, 18, 6, 0x000, CodecBuild::Pallix, w, 170);
    }
    // Alpha references, in range and beyond it.
    for (int reference : {0, 1, 100, 254, 255, -1, 1000}) {
        add(Layout::Argb32, 48, 48, 4, 0x002, CodecBuild::Glovan, 0, reference);
        add(Layout::Argb4444, 48, 48, 4, 0x202, CodecBuild::Glovan, 0, reference);
    }
    // The test builds this list once and walks it by index.
    return cases;
}

// One row of the encode table: the case's name, a checksum over the encoded bytes and output
// descriptor, and a checksum over the decoded texels.
struct Golden {
    const char* name;
    std::uint64_t encoded;
    std::uint64_t decoded;
};

// clang-format off
const Golden kEncodeGolden[] = {
    {"argb32 64x64 seed 1 type 0x0 Glovan w0 ref 170", 0xC2EDF8FCCAD30CB5ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x1 Glovan w0 ref 170", 0x7BD244911704628Dull, 0x56862F288A3A3CA5ull},
    {"argb32 64x64 seed 1 type 0x2 Glovan w0 ref 170", 0x327E8A7BE9FD4132ull, 0xF7294A577036F1A0ull},
    {"argb32 64x64 seed 1 type 0x3 Glovan w0 ref 170", 0x62E8A5052108C946ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0xFF Glovan w0 ref 170", 0xE7278E606E3685BAull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x100 Glovan w0 ref 170", 0x35451AF23369F360ull, 0xD1C7625EE7C0E5A7ull},
    {"argb32 64x64 seed 1 type 0x101 Glovan w0 ref 170", 0xE80EC3E8A4D17F08ull, 0x0DE015BEC61285C8ull},
    {"argb32 64x64 seed 1 type 0x102 Glovan w0 ref 170", 0xD7BE31E0A9ACF81Full, 0x76FE1A504BEF2109ull},
    {"argb32 64x64 seed 1 type 0x200 Glovan w0 ref 170", 0x1CAED647C62649B0ull, 0xFCBA552D563CFD8Bull},
    {"argb32 64x64 seed 1 type 0x201 Glovan w0 ref 170", 0x4648AF0013C9A8A8ull, 0x56A3EA065C16F97Cull},
    {"argb32 64x64 seed 1 type 0x202 Glovan w0 ref 170", 0x80B27D584BDF705Bull, 0xDCCCA35A44394BA9ull},
    {"argb32 64x64 seed 1 type 0x10200 Glovan w0 ref 170", 0xC477C9F2ACC75558ull, 0x3530C020BD25D706ull},
    {"argb32 64x64 seed 1 type 0x20200 Glovan w0 ref 170", 0x07EA5176E8A65CFEull, 0x469F748DD50838D9ull},
    {"argb32 64x64 seed 1 type 0x30200 Glovan w0 ref 170", 0x3B11D7493373103Eull, 0x9FF27F2E58024548ull},
    {"argb32 64x64 seed 1 type 0x30202 Glovan w0 ref 170", 0xED61ACF8A4EE04E1ull, 0xDE21FADD2DDC73CEull},
    {"argb32 64x64 seed 1 type 0x300 Glovan w0 ref 170", 0x6D171C12310261F4ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0xFF00 Glovan w0 ref 170", 0x10A0C80E96A35C60ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0xABC00201 Glovan w0 ref 170", 0x47228A0014830D89ull, 0x56A3EA065C16F97Cull},
    {"argb32 64x64 seed 1 type 0x0 Pallix w1 ref 170", 0xC2EDF8FCCAD30CB5ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x1 Pallix w1 ref 170", 0x7BD244911704628Dull, 0x986B8285CA0A3E9Dull},
    {"argb32 64x64 seed 1 type 0x2 Pallix w1 ref 170", 0x327E8A7BE9FD4132ull, 0xC1C4A25A0D8A6DA8ull},
    {"argb32 64x64 seed 1 type 0x3 Pallix w1 ref 170", 0x62E8A5052108C946ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0xFF Pallix w1 ref 170", 0xE7278E606E3685BAull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x100 Pallix w1 ref 170", 0x11EDE8C3C8D18918ull, 0xD1C7625EE7C0E5A7ull},
    {"argb32 64x64 seed 1 type 0x101 Pallix w1 ref 170", 0x173687547E46CBC0ull, 0xC6EA0F2FBB2020FDull},
    {"argb32 64x64 seed 1 type 0x102 Pallix w1 ref 170", 0x81343CACDB84F9BBull, 0x6E0CFC5FCD0AA86Dull},
    {"argb32 64x64 seed 1 type 0x200 Pallix w1 ref 170", 0x427289A895774743ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x201 Pallix w1 ref 170", 0x13D947CB2A73AC0Bull, 0x986B8285CA0A3E9Dull},
    {"argb32 64x64 seed 1 type 0x202 Pallix w1 ref 170", 0x989FD22571858238ull, 0xC1C4A25A0D8A6DA8ull},
    {"argb32 64x64 seed 1 type 0x10200 Pallix w1 ref 170", 0x426F23A89574641Aull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x20200 Pallix w1 ref 170", 0x426BBDA8957180F1ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x30200 Pallix w1 ref 170", 0x426857A8956E9DC8ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0x30202 Pallix w1 ref 170", 0x98AA0425718E2BB3ull, 0xC1C4A25A0D8A6DA8ull},
    {"argb32 64x64 seed 1 type 0x300 Pallix w1 ref 170", 0x39C90EA8908F4898ull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0xFF00 Pallix w1 ref 170", 0x37CDF2A5BA700DBCull, 0xDE8E31821CC5D38Bull},
    {"argb32 64x64 seed 1 type 0xABC00201 Pallix w1 ref 170", 0x166560CB2C9D5BC6ull, 0x986B8285CA0A3E9Dull},
    {"argb32 56x40 seed 2 type 0x0 Glovan w0 ref 170", 0x34EC48635C765F17ull, 0xC30531FADC24F0F6ull},
    {"argb32 56x40 seed 2 type 0x1 Glovan w0 ref 170", 0x8FB08E27DA459828ull, 0xDB60B6F552913517ull},
    {"argb32 56x40 seed 2 type 0x2 Glovan w0 ref 170", 0x2AB89B0FE962BAA8ull, 0xEA6D23976F31DEEEull},
    {"argb32 56x40 seed 2 type 0x100 Glovan w0 ref 170", 0x74A89BD2385CC9BEull, 0xA77510BDE81A7AC2ull},
    {"argb32 56x40 seed 2 type 0x200 Glovan w0 ref 170", 0xCB9118A6C7F922D7ull, 0x4FC287F532F99F10ull},
    {"argb32 56x40 seed 2 type 0x30202 Glovan w0 ref 170", 0x5B1D4537EF162103ull, 0x835D81B8FC357D40ull},
    {"argb32 56x40 seed 2 type 0x0 Pallix w1 ref 170", 0x7077054109463981ull, 0xA4D20A42DF55BEF1ull},
    {"argb32 56x40 seed 2 type 0x1 Pallix w1 ref 170", 0xF79922AD48ADABEAull, 0xAA3659E58415D90Cull},
    {"argb32 56x40 seed 2 type 0x2 Pallix w1 ref 170", 0x5D6E6F087BC32F40ull, 0xC31A9FA0BF7BA236ull},
    {"argb32 56x40 seed 2 type 0x100 Pallix w1 ref 170", 0xC64290FA64F3590Cull, 0x45CE6E29886A9B85ull},
    {"argb32 56x40 seed 2 type 0x200 Pallix w1 ref 170", 0x19F8B195CB831943ull, 0xA4D20A42DF55BEF1ull},
    {"argb32 56x40 seed 2 type 0x30202 Pallix w1 ref 170", 0x8BDDCF55EC233F2Dull, 0xC31A9FA0BF7BA236ull},
    {"argb32 56x40 seed 3 type 0x0 Glovan w0 ref 170", 0x509D3EC14C928DDEull, 0x9E04CB35A3562CB5ull},
    {"argb32 56x40 seed 3 type 0x1 Glovan w0 ref 170", 0x7155657C5FC15792ull, 0x95AAA2FCAE7BFD51ull},
    {"argb32 56x40 seed 3 type 0x2 Glovan w0 ref 170", 0xEA077C568AB4E62Eull, 0xE0024E91016AE977ull},
    {"argb32 56x40 seed 3 type 0x100 Glovan w0 ref 170", 0x468439F3DB1C3D7Full, 0x1CFDA5B47D87A6E3ull},
    {"argb32 56x40 seed 3 type 0x200 Glovan w0 ref 170", 0xCB2A4A390C95A328ull, 0x122BA729DD67B45Bull},
    {"argb32 56x40 seed 3 type 0x30202 Glovan w0 ref 170", 0x06DC4EBC8F82E84Aull, 0xCDE462B4676548D9ull},
    {"argb32 56x40 seed 3 type 0x0 Pallix w1 ref 170", 0x509D3EC14C928DDEull, 0x9E04CB35A3562CB5ull},
    {"argb32 56x40 seed 3 type 0x1 Pallix w1 ref 170", 0x7155657C5FC15792ull, 0x32851957437FF731ull},
    {"argb32 56x40 seed 3 type 0x2 Pallix w1 ref 170", 0x9A78F4913F31DE1Eull, 0x79D00EBD91020D47ull},
    {"argb32 56x40 seed 3 type 0x100 Pallix w1 ref 170", 0x5997CAD5D2FD0207ull, 0x1CFDA5B47D87A6E3ull},
    {"argb32 56x40 seed 3 type 0x200 Pallix w1 ref 170", 0x0EB4DC677DD81E40ull, 0x9E04CB35A3562CB5ull},
    {"argb32 56x40 seed 3 type 0x30202 Pallix w1 ref 170", 0xD267506D47AAAD17ull, 0x79D00EBD91020D47ull},
    {"argb32 56x40 seed 5 type 0x0 Glovan w0 ref 170", 0x906EC1242B7492D5ull, 0xCD2D00E064E003BAull},
    {"argb32 56x40 seed 5 type 0x1 Glovan w0 ref 170", 0x99A54DDF1EF47110ull, 0xD039C9972DD7EB2Eull},
    {"argb32 56x40 seed 5 type 0x2 Glovan w0 ref 170", 0x933A9F97389A628Dull, 0xA8D8B4EF4BA83196ull},
    {"argb32 56x40 seed 5 type 0x100 Glovan w0 ref 170", 0x88DDB04BE09689B4ull, 0x228087F69F114427ull},
    {"argb32 56x40 seed 5 type 0x200 Glovan w0 ref 170", 0x2262822C8BEBBE9Eull, 0x6557E1E1C2C866FFull},
    {"argb32 56x40 seed 5 type 0x30202 Glovan w0 ref 170", 0x289B3D99A2C97ED4ull, 0x2DEB3B152F374F2Dull},
    {"argb32 56x40 seed 5 type 0x0 Pallix w1 ref 170", 0xD228B2FDFEC3295Dull, 0x65CA905425DB9731ull},
    {"argb32 56x40 seed 5 type 0x1 Pallix w1 ref 170", 0xD14859F62CEFE548ull, 0x594F53A965D421A5ull},
    {"argb32 56x40 seed 5 type 0x2 Pallix w1 ref 170", 0x8E3D9C5DFF554FC5ull, 0xB960AF9CF195BBE4ull},
    {"argb32 56x40 seed 5 type 0x100 Pallix w1 ref 170", 0xE90B93C611F1E7D0ull, 0x39435339F1D86E48ull},
    {"argb32 56x40 seed 5 type 0x200 Pallix w1 ref 170", 0x0630042D9CBCFF1Full, 0x65CA905425DB9731ull},
    {"argb32 56x40 seed 5 type 0x30202 Pallix w1 ref 170", 0x04144D61772F5E3Cull, 0xB960AF9CF195BBE4ull},
    {"argb32 noise 40x40 seed 7 type 0x0 Glovan w0 ref 170", 0xB247AF7F16BE4431ull, 0x096047C81D7041D6ull},
    {"argb32 noise 40x40 seed 7 type 0x1 Glovan w0 ref 170", 0x124D0376C08887A0ull, 0x096047C81D7041D6ull},
    {"argb32 noise 40x40 seed 7 type 0x2 Glovan w0 ref 170", 0x750771D45FAE7C37ull, 0xAFF2F42838FD7F1Cull},
    {"argb32 noise 40x40 seed 7 type 0x100 Glovan w0 ref 170", 0x2513B465AA837AC0ull, 0x958791BCC81E15C6ull},
    {"argb32 noise 40x40 seed 7 type 0x200 Glovan w0 ref 170", 0xA18A3FC1AE54F548ull, 0x966D8F7F186FB2A0ull},
    {"argb32 noise 40x40 seed 7 type 0x30202 Glovan w0 ref 170", 0x832A407EB9F650BEull, 0x0F1455C171997552ull},
    {"argb32 noise 40x40 seed 7 type 0x0 Pallix w1 ref 170", 0xF296DC991BDAF799ull, 0xE8A3593F72443520ull},
    {"argb32 noise 40x40 seed 7 type 0x1 Pallix w1 ref 170", 0x529C3090C5A53B08ull, 0xE8A3593F72443520ull},
    {"argb32 noise 40x40 seed 7 type 0x2 Pallix w1 ref 170", 0xE85DE4C31C6BED47ull, 0x8D96A5802931E844ull},
    {"argb32 noise 40x40 seed 7 type 0x100 Pallix w1 ref 170", 0x6B9404DF9CE77050ull, 0x275A65F98756E6ECull},
    {"argb32 noise 40x40 seed 7 type 0x200 Pallix w1 ref 170", 0xCF36744CD4C63227ull, 0xE8A3593F72443520ull},
    {"argb32 noise 40x40 seed 7 type 0x30202 Pallix w1 ref 170", 0x3D5689835350A51Eull, 0x8D96A5802931E844ull},
    {"argb32 1x1 seed 10 type 0x0 Glovan w0 ref 170", 0xC9C9A0EE917FDB21ull, 0x7746088B9EE0F958ull},
    {"argb32 1x1 seed 10 type 0x1 Glovan w0 ref 170", 0x4711D9356F7B2253ull, 0x668D3A648F65655Dull},
    {"argb32 1x1 seed 10 type 0x2 Glovan w0 ref 170", 0x6721D51C6CD9ECA0ull, 0x668D3A648F65655Dull},
    {"argb32 1x1 seed 10 type 0x102 Glovan w0 ref 170", 0xA252A1A29E1A45ABull, 0x668D3A648F65655Dull},
    {"argb32 1x1 seed 10 type 0x200 Glovan w0 ref 170", 0xC7B06BDB7FCDA1FCull, 0x7746778B9EE1B5F5ull},
    {"argb32 1x1 seed 10 type 0x30202 Glovan w0 ref 170", 0x610E56FE63F7A3C6ull, 0x668D3A648F65655Dull},
    {"argb32 1x1 seed 10 type 0x300 Glovan w0 ref 170", 0x2FFB40DF77797A86ull, 0x7746088B9EE0F958ull},
    {"argb32 1x1 seed 10 type 0x0 Pallix w1 ref 170", 0xC9C9A0EE917FDB21ull, 0x7746088B9EE0F958ull},
    {"argb32 1x1 seed 10 type 0x1 Pallix w1 ref 170", 0x4711D9356F7B2253ull, 0x4D25767F9DCE13F5ull},
    {"argb32 1x1 seed 10 type 0x2 Pallix w1 ref 170", 0x6721D51C6CD9ECA0ull, 0x4D25767F9DCE13F5ull},
    {"argb32 1x1 seed 10 type 0x102 Pallix w1 ref 170", 0xF82F30A98C63C84Bull, 0x4D25767F9DCE13F5ull},
    {"argb32 1x1 seed 10 type 0x200 Pallix w1 ref 170", 0x3545DB1C2A6C3A51ull, 0x7746088B9EE0F958ull},
    {"argb32 1x1 seed 10 type 0x30202 Pallix w1 ref 170", 0x1B0D920533E7E943ull, 0x4D25767F9DCE13F5ull},
    {"argb32 1x1 seed 10 type 0x300 Pallix w1 ref 170", 0x2C9C601C25843BA6ull, 0x7746088B9EE0F958ull},
    {"argb32 3x5 seed 11 type 0x0 Glovan w0 ref 170", 0x6D70DDEEC3E7E3DEull, 0xED0174A0B11A5DC5ull},
    {"argb32 3x5 seed 11 type 0x1 Glovan w0 ref 170", 0xD56C9AE7857C5221ull, 0xE30EFDB644EDA9DDull},
    {"argb32 3x5 seed 11 type 0x2 Glovan w0 ref 170", 0x8044CF13D7DC8AE8ull, 0x3F537575B79AFC12ull},
    {"argb32 3x5 seed 11 type 0x102 Glovan w0 ref 170", 0x5FE54D3649C88066ull, 0x815B1D4378A4EBACull},
    {"argb32 3x5 seed 11 type 0x200 Glovan w0 ref 170", 0xD02F6013BBF4741Aull, 0x5B15A7B6CF9BDAD1ull},
    {"argb32 3x5 seed 11 type 0x30202 Glovan w0 ref 170", 0x5EBEA0984E433837ull, 0x608042B9B7D28172ull},
    {"argb32 3x5 seed 11 type 0x300 Glovan w0 ref 170", 0x71DFA5FE9F6B6FFBull, 0xED0174A0B11A5DC5ull},
    {"argb32 3x5 seed 11 type 0x0 Pallix w1 ref 170", 0xC4ACF8294C318706ull, 0x018BF1B060280005ull},
    {"argb32 3x5 seed 11 type 0x1 Pallix w1 ref 170", 0xC63C7718CEFE1BE9ull, 0x5E81B8A7968835BDull},
    {"argb32 3x5 seed 11 type 0x2 Pallix w1 ref 170", 0x8044CF13D7DC8AE8ull, 0xE17BB094FF9CAE62ull},
    {"argb32 3x5 seed 11 type 0x102 Pallix w1 ref 170", 0x5BAB5D31EA2742F2ull, 0xE17BEC94FF9D1456ull},
    {"argb32 3x5 seed 11 type 0x200 Pallix w1 ref 170", 0xEBED6E269A030C00ull, 0x018BF1B060280005ull},
    {"argb32 3x5 seed 11 type 0x30202 Pallix w1 ref 170", 0x2271BB24C2AA6A09ull, 0xE17BB094FF9CAE62ull},
    {"argb32 3x5 seed 11 type 0x300 Pallix w1 ref 170", 0xF496E9269EEB0AABull, 0x018BF1B060280005ull},
    {"argb32 5x3 seed 12 type 0x0 Glovan w0 ref 170", 0x28ACC6531D55C90Full, 0xF2ED37AD92A9F125ull},
    {"argb32 5x3 seed 12 type 0x1 Glovan w0 ref 170", 0xF2EF6FDB86EC0F85ull, 0xC6072A67D2A7E94Eull},
    {"argb32 5x3 seed 12 type 0x2 Glovan w0 ref 170", 0x754845D645B995ADull, 0x0D5D38E92D3B7651ull},
    {"argb32 5x3 seed 12 type 0x102 Glovan w0 ref 170", 0xB1FAEA5FCB4A77B9ull, 0x730C745DBE17E3F1ull},
    {"argb32 5x3 seed 12 type 0x200 Glovan w0 ref 170", 0xE5306AB04FDFCB6Bull, 0xAE02C087225D3EA7ull},
    {"argb32 5x3 seed 12 type 0x30202 Glovan w0 ref 170", 0x6A5591DE0B34AD9Eull, 0xAC173040AFCA9063ull},
    {"argb32 5x3 seed 12 type 0x300 Glovan w0 ref 170", 0x516DAB3FBA0FF2BAull, 0xF2ED37AD92A9F125ull},
    {"argb32 5x3 seed 12 type 0x0 Pallix w1 ref 170", 0x28ACC6531D55C90Full, 0xF2ED37AD92A9F125ull},
    {"argb32 5x3 seed 12 type 0x1 Pallix w1 ref 170", 0xF2EF6FDB86EC0F85ull, 0x9DBB7D6CE55E2846ull},
    {"argb32 5x3 seed 12 type 0x2 Pallix w1 ref 170", 0x754845D645B995ADull, 0x447FC89698D37931ull},
    {"argb32 5x3 seed 12 type 0x102 Pallix w1 ref 170", 0x09216BAC641D59DDull, 0xD1C5F577CAF285EFull},
    {"argb32 5x3 seed 12 type 0x200 Pallix w1 ref 170", 0x1208945A93C9B2C9ull, 0xF2ED37AD92A9F125ull},
    {"argb32 5x3 seed 12 type 0x30202 Pallix w1 ref 170", 0x5219D0C8C75EC0D0ull, 0x447FC89698D37931ull},
    {"argb32 5x3 seed 12 type 0x300 Pallix w1 ref 170", 0x095F195A8EE1B41Eull, 0xF2ED37AD92A9F125ull},
    {"argb32 13x7 seed 13 type 0x0 Glovan w0 ref 170", 0xB35C70EC6D251F7Cull, 0x413D6F4B28E7379Eull},
    {"argb32 13x7 seed 13 type 0x1 Glovan w0 ref 170", 0x39187AF925AC3BE3ull, 0xF45A3FC7D4A0E465ull},
    {"argb32 13x7 seed 13 type 0x2 Glovan w0 ref 170", 0x3C7C9D4064555330ull, 0xDA79805642CC6FAEull},
    {"argb32 13x7 seed 13 type 0x102 Glovan w0 ref 170", 0x67A99A967DE1FE90ull, 0xC423884C6EBA7CD5ull},
    {"argb32 13x7 seed 13 type 0x200 Glovan w0 ref 170", 0x9FEB091011D23174ull, 0xCC951EA5024277E3ull},
    {"argb32 13x7 seed 13 type 0x30202 Glovan w0 ref 170", 0xE77E8B28A8CCFDEBull, 0x419CE1FD40017D02ull},
    {"argb32 13x7 seed 13 type 0x300 Glovan w0 ref 170", 0xF7366E7ED6C86589ull, 0x413D6F4B28E7379Eull},
    {"argb32 13x7 seed 13 type 0x0 Pallix w1 ref 170", 0xB35C70EC6D251F7Cull, 0x413D6F4B28E7379Eull},
    {"argb32 13x7 seed 13 type 0x1 Pallix w1 ref 170", 0x39187AF925AC3BE3ull, 0xB32BFFB8E4E917E5ull},
    {"argb32 13x7 seed 13 type 0x2 Pallix w1 ref 170", 0x3C7C9D4064555330ull, 0x17D24426CB62A046ull},
    {"argb32 13x7 seed 13 type 0x102 Pallix w1 ref 170", 0xA47B8DDA5D6D1150ull, 0xAFF5DB2BB89D50B9ull},
    {"argb32 13x7 seed 13 type 0x200 Pallix w1 ref 170", 0x29F70FBAAB9A6E2Eull, 0x413D6F4B28E7379Eull},
    {"argb32 13x7 seed 13 type 0x30202 Pallix w1 ref 170", 0xCDD74E75CE45D4B5ull, 0x17D24426CB62A046ull},
    {"argb32 13x7 seed 13 type 0x300 Pallix w1 ref 170", 0x32A08ABAB0826CD9ull, 0x413D6F4B28E7379Eull},
    {"argb32 2x9 seed 14 type 0x0 Glovan w0 ref 170", 0x915DA0D75E133217ull, 0x2C3C80C9062FA7D0ull},
    {"argb32 2x9 seed 14 type 0x1 Glovan w0 ref 170", 0x38D34CD558327E7Cull, 0xADB49042F780D387ull},
    {"argb32 2x9 seed 14 type 0x2 Glovan w0 ref 170", 0x958D80F5E8C0C58Eull, 0xD34A2F8EA3594921ull},
    {"argb32 2x9 seed 14 type 0x102 Glovan w0 ref 170", 0x727467AF90403DE4ull, 0x951C5F1C34E19005ull},
    {"argb32 2x9 seed 14 type 0x200 Glovan w0 ref 170", 0x3677B9FFEF5BF74Full, 0x71B3B6D4F846935Dull},
    {"argb32 2x9 seed 14 type 0x30202 Glovan w0 ref 170", 0xC8F2EA0B45EBC935ull, 0x4C7537066DA3F3A1ull},
    {"argb32 2x9 seed 14 type 0x300 Glovan w0 ref 170", 0x79A26C53852E94A4ull, 0x2C3C80C9062FA7D0ull},
    {"argb32 2x9 seed 14 type 0x0 Pallix w1 ref 170", 0x915DA0D75E133217ull, 0x2C3C80C9062FA7D0ull},
    {"argb32 2x9 seed 14 type 0x1 Pallix w1 ref 170", 0x38D34CD558327E7Cull, 0xD4AE3794A34563BFull},
    {"argb32 2x9 seed 14 type 0x2 Pallix w1 ref 170", 0x958D80F5E8C0C58Eull, 0x9EC774E202104439ull},
    {"argb32 2x9 seed 14 type 0x102 Pallix w1 ref 170", 0xD7D2EDA5783AD9BCull, 0xA8E3C02B208041A7ull},
    {"argb32 2x9 seed 14 type 0x200 Pallix w1 ref 170", 0x962901FF3E9C0EFFull, 0x2C3C80C9062FA7D0ull},
    {"argb32 2x9 seed 14 type 0x30202 Pallix w1 ref 170", 0xF5AD9BB99A5D6D15ull, 0x9EC774E202104439ull},
    {"argb32 2x9 seed 14 type 0x300 Pallix w1 ref 170", 0x8D7F86FF39B41054ull, 0x2C3C80C9062FA7D0ull},
    {"argb32 17x1 seed 15 type 0x0 Glovan w0 ref 170", 0xE02A4566D1FFBF48ull, 0xEAC93F25C2D4C347ull},
    {"argb32 17x1 seed 15 type 0x1 Glovan w0 ref 170", 0x488A9B9E34CA6A95ull, 0x4BA4F0A13ED778BFull},
    {"argb32 17x1 seed 15 type 0x2 Glovan w0 ref 170", 0x534442C1FD3C0AA0ull, 0x717B91170359171Cull},
    {"argb32 17x1 seed 15 type 0x102 Glovan w0 ref 170", 0x4D5AD6B80E7A4534ull, 0xB02A0E919E629366ull},
    {"argb32 17x1 seed 15 type 0x200 Glovan w0 ref 170", 0xDD22F10DF063002Full, 0x23281AAF7E0B2792ull},
    {"argb32 17x1 seed 15 type 0x30202 Glovan w0 ref 170", 0x8F0994061767C25Cull, 0xAF8E45D3DF7244BCull},
    {"argb32 17x1 seed 15 type 0x300 Glovan w0 ref 170", 0x2E233D115F446453ull, 0xEAC93F25C2D4C347ull},
    {"argb32 17x1 seed 15 type 0x0 Pallix w1 ref 170", 0xE02A4566D1FFBF48ull, 0xEAC93F25C2D4C347ull},
    {"argb32 17x1 seed 15 type 0x1 Pallix w1 ref 170", 0x488A9B9E34CA6A95ull, 0xA5F24A8DE382D41Full},
    {"argb32 17x1 seed 15 type 0x2 Pallix w1 ref 170", 0x534442C1FD3C0AA0ull, 0x098EF4014D143364ull},
    {"argb32 17x1 seed 15 type 0x102 Pallix w1 ref 170", 0x21C443EC16A20274ull, 0x098EF4014D143364ull},
    {"argb32 17x1 seed 15 type 0x200 Pallix w1 ref 170", 0xE0C07942456F8508ull, 0xEAC93F25C2D4C347ull},
    {"argb32 17x1 seed 15 type 0x30202 Pallix w1 ref 170", 0x5D34C8F32CFAFD0Full, 0x098EF4014D143364ull},
    {"argb32 17x1 seed 15 type 0x300 Pallix w1 ref 170", 0xE969F4424A5783B3ull, 0xEAC93F25C2D4C347ull},
    {"argb32 4x4 seed 16 type 0x0 Glovan w0 ref 170", 0xB324CDE606E8D5F4ull, 0x5C3B40F49971CD44ull},
    {"argb32 4x4 seed 16 type 0x1 Glovan w0 ref 170", 0x06C2CA02C86D83DAull, 0x816F743B70796D7Cull},
    {"argb32 4x4 seed 16 type 0x2 Glovan w0 ref 170", 0xF02BA6B646DC1A23ull, 0x19F94425114C99A1ull},
    {"argb32 4x4 seed 16 type 0x102 Glovan w0 ref 170", 0x0D7556D6440BA64Aull, 0xD2FB8DE94E63A68Aull},
    {"argb32 4x4 seed 16 type 0x200 Glovan w0 ref 170", 0x18E34146826873ECull, 0xAF48F9F1F1AFC603ull},
    {"argb32 4x4 seed 16 type 0x30202 Glovan w0 ref 170", 0x764ACF9D270CF6B4ull, 0x482FB0C5A17706DAull},
    {"argb32 4x4 seed 16 type 0x300 Glovan w0 ref 170", 0xE3F0E8904E0BE393ull, 0x5C3B40F49971CD44ull},
    {"argb32 4x4 seed 16 type 0x0 Pallix w1 ref 170", 0xB324CDE606E8D5F4ull, 0x5C3B40F49971CD44ull},
    {"argb32 4x4 seed 16 type 0x1 Pallix w1 ref 170", 0x06C2CA02C86D83DAull, 0xE098370B4F1F27C4ull},
    {"argb32 4x4 seed 16 type 0x2 Pallix w1 ref 170", 0xF02BA6B646DC1A23ull, 0xE5CCA2D934669971ull},
    {"argb32 4x4 seed 16 type 0x102 Pallix w1 ref 170", 0x2CF1FC25A77A7B02ull, 0x60DADEC007E8A3D7ull},
    {"argb32 4x4 seed 16 type 0x200 Pallix w1 ref 170", 0x922CFDDF352FEA20ull, 0x5C3B40F49971CD44ull},
    {"argb32 4x4 seed 16 type 0x30202 Pallix w1 ref 170", 0xF6249716EB281768ull, 0xE5CCA2D934669971ull},
    {"argb32 4x4 seed 16 type 0x300 Pallix w1 ref 170", 0x9AD678DF3A17E8CBull, 0x5C3B40F49971CD44ull},
    {"argb32 6x6 seed 17 type 0x0 Glovan w0 ref 170", 0x64AA1C4D33DEBB77ull, 0x466E3A60F86770D0ull},
    {"argb32 6x6 seed 17 type 0x1 Glovan w0 ref 170", 0x5E1B8CFCD64BF919ull, 0x98A026D368BF7AB4ull},
    {"argb32 6x6 seed 17 type 0x2 Glovan w0 ref 170", 0xDD2720FE9C49A6BDull, 0x1700B56E157F8F6Cull},
    {"argb32 6x6 seed 17 type 0x102 Glovan w0 ref 170", 0x7B1C21CE9B5D3BF7ull, 0x057A970A4D1F7F92ull},
    {"argb32 6x6 seed 17 type 0x200 Glovan w0 ref 170", 0xE52229518F1F9A9Eull, 0x0360B73011D653A9ull},
    {"argb32 6x6 seed 17 type 0x30202 Glovan w0 ref 170", 0x1CDB2C2FB0336967ull, 0x0C80F372024D8175ull},
    {"argb32 6x6 seed 17 type 0x300 Glovan w0 ref 170", 0x19748C843341D766ull, 0x466E3A60F86770D0ull},
    {"argb32 6x6 seed 17 type 0x0 Pallix w1 ref 170", 0x64AA1C4D33DEBB77ull, 0x466E3A60F86770D0ull},
    {"argb32 6x6 seed 17 type 0x1 Pallix w1 ref 170", 0x5E1B8CFCD64BF919ull, 0x7028B2CF7AA2AD04ull},
    {"argb32 6x6 seed 17 type 0x2 Pallix w1 ref 170", 0xDD2720FE9C49A6BDull, 0x2B23CC99BB03498Cull},
    {"argb32 6x6 seed 17 type 0x102 Pallix w1 ref 170", 0x0D46D4117E2EA293ull, 0xA380061C436F5214ull},
    {"argb32 6x6 seed 17 type 0x200 Pallix w1 ref 170", 0x15FE0677DAF49461ull, 0x466E3A60F86770D0ull},
    {"argb32 6x6 seed 17 type 0x30202 Pallix w1 ref 170", 0xB36784A94AEC818Cull, 0x2B23CC99BB03498Cull},
    {"argb32 6x6 seed 17 type 0x300 Pallix w1 ref 170", 0x0D548B77D60C95B6ull, 0x466E3A60F86770D0ull},
    {"argb32 37x29 seed 18 type 0x0 Glovan w0 ref 170", 0x5CC8A876F0AF1F97ull, 0x2F6D63D258B50CCEull},
    {"argb32 37x29 seed 18 type 0x1 Glovan w0 ref 170", 0x612C56C8DA8CAB1Eull, 0x7A51C5874FA01AD6ull},
    {"argb32 37x29 seed 18 type 0x2 Glovan w0 ref 170", 0x0E75F050222CAD2Bull, 0xA33EC9847F5E1711ull},
    {"argb32 37x29 seed 18 type 0x102 Glovan w0 ref 170", 0xE73ABB52D693A09Full, 0xF87BAF2234B39714ull},
    {"argb32 37x29 seed 18 type 0x200 Glovan w0 ref 170", 0x4690C3A5DA9584C4ull, 0x6F58DA9E4CABC77Full},
    {"argb32 37x29 seed 18 type 0x30202 Glovan w0 ref 170", 0x77D1BEB6E84378C2ull, 0x208BB8BFD672D8E4ull},
    {"argb32 37x29 seed 18 type 0x300 Glovan w0 ref 170", 0xB9E96F8364886E86ull, 0x2F6D63D258B50CCEull},
    {"argb32 37x29 seed 18 type 0x0 Pallix w1 ref 170", 0xA2551406FDC1EF63ull, 0x44005858EB441D1Aull},
    {"argb32 37x29 seed 18 type 0x1 Pallix w1 ref 170", 0x45576EB85DAE8A0Aull, 0x7EABEFB7CA640182ull},
    {"argb32 37x29 seed 18 type 0x2 Pallix w1 ref 170", 0x0E75F050222CAD2Bull, 0x559AF86913CF6771ull},
    {"argb32 37x29 seed 18 type 0x102 Pallix w1 ref 170", 0x2A0912BEE083457Bull, 0x531C85736600940Aull},
    {"argb32 37x29 seed 18 type 0x200 Pallix w1 ref 170", 0x9829A241566BE131ull, 0x44005858EB441D1Aull},
    {"argb32 37x29 seed 18 type 0x30202 Pallix w1 ref 170", 0x0EE1709933C81812ull, 0x559AF86913CF6771ull},
    {"argb32 37x29 seed 18 type 0x300 Pallix w1 ref 170", 0x8F8027415183E286ull, 0x44005858EB441D1Aull},
    {"abgr32 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"abgr32 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0x77697315B483DE4Eull, 0xE864363166D1F4EDull},
    {"abgr32 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0x28B265CAAF14A53Dull, 0xD84BCA6A128C7D26ull},
    {"abgr32 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x973CD9EB5FB8B860ull, 0x834E9FCA1E2AF77Bull},
    {"abgr32 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0x4A085B86FF8065D6ull, 0x2E5D5C368E8A494Bull},
    {"abgr32 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"abgr32 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x77697315B483DE4Eull, 0x16B5C823EA40B20Dull},
    {"abgr32 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0x28B265CAAF14A53Dull, 0xCCD8060150F66F8Eull},
    {"abgr32 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0xE9392912EC53EFF0ull, 0x834E9FCA1E2AF77Bull},
    {"abgr32 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0xEE6BAF74A3ED6632ull, 0x3CD16572A18C1092ull},
    {"rgb24 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"rgb24 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0x77697315B483DE4Eull, 0xE864363166D1F4EDull},
    {"rgb24 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0xA71E17C8BA0460CEull, 0xAF8BF30466733335ull},
    {"rgb24 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x1BD04BA4C5859283ull, 0x3CD16572A18C1092ull},
    {"rgb24 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0xD8C81DF3C245CA8Eull, 0x3CD16572A18C1092ull},
    {"rgb24 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"rgb24 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x77697315B483DE4Eull, 0x16B5C823EA40B20Dull},
    {"rgb24 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0xA71E17C8BA0460CEull, 0x36988618F2436885ull},
    {"rgb24 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0xF3AAC8FDA85D973Bull, 0x3CD16572A18C1092ull},
    {"rgb24 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0xEE6BAF74A3ED6632ull, 0x3CD16572A18C1092ull},
    {"rgb565 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x8C5F96E6435EDB94ull, 0x9BDE1AF65C3909C5ull},
    {"rgb565 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0xA0AFB4D35C54D485ull, 0xC2813E4ACADD816Dull},
    {"rgb565 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0xA71E17C8BA0460CEull, 0xAF8BF30466733335ull},
    {"rgb565 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x1572CD5BB3CD02C3ull, 0x9BDE1AF65C3909C5ull},
    {"rgb565 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0x6205B5031BBA9286ull, 0x9BDE1AF65C3909C5ull},
    {"rgb565 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x883C6579E007BA23ull, 0xD3972A398E723562ull},
    {"rgb565 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0xB5429CC404F6E0F2ull, 0xCF2CA35163F799FAull},
    {"rgb565 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0xA71E17C8BA0460CEull, 0x36988618F2436885ull},
    {"rgb565 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0x5438812773BC16ECull, 0xD3972A398E723562ull},
    {"rgb565 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0xD57ADC091AA26B29ull, 0xD3972A398E723562ull},
    {"argb1555 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x47528CCA81BCFF5Dull, 0xBA49BFBCFC9854F5ull},
    {"argb1555 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0x1A19EDC0481CA82Aull, 0x4687EA8611B992E7ull},
    {"argb1555 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0xE29B546875750545ull, 0x51587D88B6761BE9ull},
    {"argb1555 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x6444CF2E04E98300ull, 0x73DAAD36DE1DD5ECull},
    {"argb1555 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0x879312C5EC0DDD49ull, 0x73DAAD36DE1DD5ECull},
    {"argb1555 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x47528CCA81BCFF5Dull, 0xBA49BFBCFC9854F5ull},
    {"argb1555 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x1A19EDC0481CA82Aull, 0x96172C8D2C960A87ull},
    {"argb1555 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0xE29B546875750545ull, 0xA40CD367C0CDE581ull},
    {"argb1555 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0x88B51CF9DA02A980ull, 0x73DAAD36DE1DD5ECull},
    {"argb1555 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0xD2DEB8DB198F8C57ull, 0xBA49BFBCFC9854F5ull},
    {"argb4444 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x931BAF3A8624DF59ull, 0xDD7090CED7F4912Full},
    {"argb4444 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0xB1760B2973715EFEull, 0x963B5C3A661CD863ull},
    {"argb4444 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0x22A5B95BD6839628ull, 0xB11B4F75B4A8F25Full},
    {"argb4444 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x069BCB7269D9A046ull, 0xABB99FD810A6F4CFull},
    {"argb4444 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0xB77DED06A29F1E51ull, 0x3746FE579E48E6DEull},
    {"argb4444 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x743F9F4A2D1AEADDull, 0x874780CC3730B61Full},
    {"argb4444 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x340D6168835A7934ull, 0xDF53A6DD551D553Bull},
    {"argb4444 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0x8E83565D6D3E88A2ull, 0x24C5F626ACBB5DF7ull},
    {"argb4444 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0x12A4A490094E712Eull, 0xCD3F79C7F9970587ull},
    {"argb4444 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0x25F0538D531D903Bull, 0x874780CC3730B61Full},
    {"xrgb32 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"xrgb32 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0x77697315B483DE4Eull, 0xE864363166D1F4EDull},
    {"xrgb32 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0xA71E17C8BA0460CEull, 0xAF8BF30466733335ull},
    {"xrgb32 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x1BD04BA4C5859283ull, 0x3CD16572A18C1092ull},
    {"xrgb32 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0xD8C81DF3C245CA8Eull, 0x3CD16572A18C1092ull},
    {"xrgb32 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"xrgb32 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x77697315B483DE4Eull, 0x16B5C823EA40B20Dull},
    {"xrgb32 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0xA71E17C8BA0460CEull, 0x36988618F2436885ull},
    {"xrgb32 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0xF3AAC8FDA85D973Bull, 0x3CD16572A18C1092ull},
    {"xrgb32 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0xEE6BAF74A3ED6632ull, 0x3CD16572A18C1092ull},
    {"argb32 padded 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"argb32 padded 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0x77697315B483DE4Eull, 0xE864363166D1F4EDull},
    {"argb32 padded 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0x28B265CAAF14A53Dull, 0xD84BCA6A128C7D26ull},
    {"argb32 padded 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x973CD9EB5FB8B860ull, 0x834E9FCA1E2AF77Bull},
    {"argb32 padded 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0x4A085B86FF8065D6ull, 0x2E5D5C368E8A494Bull},
    {"argb32 padded 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"argb32 padded 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x77697315B483DE4Eull, 0x16B5C823EA40B20Dull},
    {"argb32 padded 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0x28B265CAAF14A53Dull, 0xCCD8060150F66F8Eull},
    {"argb32 padded 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0xE9392912EC53EFF0ull, 0x834E9FCA1E2AF77Bull},
    {"argb32 padded 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0xEE6BAF74A3ED6632ull, 0x3CD16572A18C1092ull},
    {"argb32 upside down 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x3C2FFD694DA8821Eull, 0x6FE33CA7DC8AE9F0ull},
    {"argb32 upside down 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0xF7977701A7E3B537ull, 0x875FF6FBACB569DEull},
    {"argb32 upside down 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0xBF5C66DE79008DA2ull, 0xF38A09FBAEBB4AB1ull},
    {"argb32 upside down 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0xF53C3F8B09A0A11Aull, 0xB524054E080923C1ull},
    {"argb32 upside down 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0x7AD9AD52F330FE87ull, 0x70972E120418C5D8ull},
    {"argb32 upside down 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x36C5EA7DDEDFC402ull, 0x5FB6727F8E67CF59ull},
    {"argb32 upside down 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0xF61CA0F24D29996Bull, 0xC295402B6EEC379Full},
    {"argb32 upside down 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0xBF5C66DE79008DA2ull, 0x89011A428B1BFF49ull},
    {"argb32 upside down 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0xB9B8366FB4169D86ull, 0x271A7D3ABDF6FBCCull},
    {"argb32 upside down 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0x70A41AE99FD06D00ull, 0x5FB6727F8E67CF59ull},
    {"argb32 key range 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"argb32 key range 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0x77697315B483DE4Eull, 0xE864363166D1F4EDull},
    {"argb32 key range 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0x28B265CAAF14A53Dull, 0xD84BCA6A128C7D26ull},
    {"argb32 key range 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x973CD9EB5FB8B860ull, 0x834E9FCA1E2AF77Bull},
    {"argb32 key range 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0x4A085B86FF8065D6ull, 0x2E5D5C368E8A494Bull},
    {"argb32 key range 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x5AD27EE5F9C03DD4ull, 0x3CD16572A18C1092ull},
    {"argb32 key range 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x77697315B483DE4Eull, 0x16B5C823EA40B20Dull},
    {"argb32 key range 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0x28B265CAAF14A53Dull, 0xCCD8060150F66F8Eull},
    {"argb32 key range 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0xE9392912EC53EFF0ull, 0x834E9FCA1E2AF77Bull},
    {"argb32 key range 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0xEE6BAF74A3ED6632ull, 0x3CD16572A18C1092ull},
    {"pal8 29x22 seed 20 type 0x0 Glovan w0 ref 170", 0xA1250FF2F9B96287ull, 0x1C8B7161A0386D89ull},
    {"pal8 29x22 seed 20 type 0x1 Glovan w0 ref 170", 0x28054C0A31663C0Aull, 0xF6291B5E8C3B1F31ull},
    {"pal8 29x22 seed 20 type 0x2 Glovan w0 ref 170", 0x612FB7E24D4DE965ull, 0x1C8B7161A0386D89ull},
    {"pal8 29x22 seed 20 type 0x100 Glovan w0 ref 170", 0x1DA7F25E8F534F18ull, 0x1C8B7161A0386D89ull},
    {"pal8 29x22 seed 20 type 0x200 Glovan w0 ref 170", 0x138E2A24D997E2B1ull, 0x1C8B7161A0386D89ull},
    {"pal8 29x22 seed 20 type 0x0 Pallix w1 ref 170", 0x9EC395EB6AB16F93ull, 0x0B758587A63DA579ull},
    {"pal8 29x22 seed 20 type 0x1 Pallix w1 ref 170", 0x5F93FF27D4C6D0A6ull, 0x3081D93854F490C1ull},
    {"pal8 29x22 seed 20 type 0x2 Pallix w1 ref 170", 0x5ECE3DDABE45F671ull, 0x0B758587A63DA579ull},
    {"pal8 29x22 seed 20 type 0x100 Pallix w1 ref 170", 0xF6EC7BF848104C4Cull, 0x0B758587A63DA579ull},
    {"pal8 29x22 seed 20 type 0x200 Pallix w1 ref 170", 0x2C85379EA129C399ull, 0x0B758587A63DA579ull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w0 ref 170", 0xB15CC6992F25F2C3ull, 0x28B24FFC3E6D3BACull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w0 ref 170", 0x376F67DE1AB18DD9ull, 0x44894BD80D857F7Full},
    {"pal8 30x18 seed 6 type 0x0 Pallix w0 ref 170", 0xFB9648D3DE670B6Eull, 0x3BF9BD1FE6268084ull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w1 ref 170", 0xB15CC6992F25F2C3ull, 0x28B24FFC3E6D3BACull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w1 ref 170", 0x376F67DE1AB18DD9ull, 0x44894BD80D857F7Full},
    {"pal8 30x18 seed 6 type 0x0 Pallix w1 ref 170", 0xFB9648D3DE670B6Eull, 0x3BF9BD1FE6268084ull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w2 ref 170", 0x9B5764F8F2DB6363ull, 0x5660C846B3FD6479ull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w2 ref 170", 0x0AE5C95038C23273ull, 0xE84ECB8BD12296B3ull},
    {"pal8 30x18 seed 6 type 0x0 Pallix w2 ref 170", 0x28453705833C8B6Bull, 0x5C95C5083E6AC296ull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w3 ref 170", 0x7ECA296E265C3186ull, 0x0C2F9EA09D5C5AF3ull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w3 ref 170", 0x8C45C10B9E64D5D2ull, 0x439E5ED0289010CBull},
    {"pal8 30x18 seed 6 type 0x0 Pallix w3 ref 170", 0xB9AC8A3D87F48F35ull, 0x568DCD81371AE2CEull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w4 ref 170", 0x1719A94EA2F1FA19ull, 0x4485DA2E96CC5C8Full},
    {"argb32 48x48 seed 4 type 0x101 Glovan w4 ref 170", 0xF9FAC5C44D9CF626ull, 0x3AFCBE53C9BD8416ull},
    {"pal8 30x18 seed 6 type 0x0 Pallix w4 ref 170", 0x1FE0C6693EEB88B5ull, 0xA4CD981A05E1EF51ull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w5 ref 170", 0xC5477621D14A39CCull, 0x194E3A203D5EF071ull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w5 ref 170", 0xF9BCE97266653353ull, 0x1209DA05F1518106ull},
    {"pal8 30x18 seed 6 type 0x0 Pallix w5 ref 170", 0xCE6F0E8BA4513E63ull, 0x3D799CF42CA53D60ull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w6 ref 170", 0xC5477621D14A39CCull, 0x194E3A203D5EF071ull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w6 ref 170", 0xF9BCE97266653353ull, 0x1209DA05F1518106ull},
    {"pal8 30x18 seed 6 type 0x0 Pallix w6 ref 170", 0xCE6F0E8BA4513E63ull, 0x3D799CF42CA53D60ull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w7 ref 170", 0x5EC37EDDD27C8BCBull, 0x240307AB1CE4E744ull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w7 ref 170", 0xCE6D8396FC5EC6E3ull, 0xA5C919E3EEEADE47ull},
    {"pal8 30x18 seed 6 type 0x0 Pallix w7 ref 170", 0xCEAA30E08F536923ull, 0x1EA71576197FB1ECull},
    {"argb32 48x48 seed 4 type 0x0 Glovan w8 ref 170", 0x050F6CEB0F481D55ull, 0x7AE0FA1F8FEB2645ull},
    {"argb32 48x48 seed 4 type 0x101 Glovan w8 ref 170", 0x1FE51D52B386D1A7ull, 0xB834A292F81F97FBull},
    {"pal8 30x18 seed 6 type 0x0 Pallix w8 ref 170", 0x35C9E2C8310E0713ull, 0x1DFEB697FC2D647Dull},
    {"argb32 48x48 seed 4 type 0x2 Glovan w0 ref 0", 0x644921B85C2FF876ull, 0xAF25AE58FA193F37ull},
    {"argb4444 48x48 seed 4 type 0x202 Glovan w0 ref 0", 0x4A1CB57FBB81F836ull, 0xEC05C614AF564E1Bull},
    {"argb32 48x48 seed 4 type 0x2 Glovan w0 ref 1", 0x644921B85C2FF876ull, 0xAF25AE58FA193F37ull},
    {"argb4444 48x48 seed 4 type 0x202 Glovan w0 ref 1", 0x4A1CB57FBB81F836ull, 0xEC05C614AF564E1Bull},
    {"argb32 48x48 seed 4 type 0x2 Glovan w0 ref 100", 0xCBEF5B0BC3921201ull, 0xCF4B186FEB649D6Eull},
    {"argb4444 48x48 seed 4 type 0x202 Glovan w0 ref 100", 0xD04FA17A9917E4BBull, 0x5F565915D467C786ull},
    {"argb32 48x48 seed 4 type 0x2 Glovan w0 ref 254", 0x7487EEFCAB330D2Eull, 0xE1B9BB989CC2F464ull},
    {"argb4444 48x48 seed 4 type 0x202 Glovan w0 ref 254", 0x56F0360891C792D1ull, 0x8556A6CC6723BA04ull},
    {"argb32 48x48 seed 4 type 0x2 Glovan w0 ref 255", 0xB4C1226357D01C8Dull, 0x9D2ECFEF1E24BB25ull},
    {"argb4444 48x48 seed 4 type 0x202 Glovan w0 ref 255", 0xB15355225BC2E17Eull, 0x9D605F7C47487BA8ull},
    {"argb32 48x48 seed 4 type 0x2 Glovan w0 ref -1", 0x644921B85C2FF876ull, 0xAF25AE58FA193F37ull},
    {"argb4444 48x48 seed 4 type 0x202 Glovan w0 ref -1", 0xB15355225BC2E17Eull, 0x9D605F7C47487BA8ull},
    {"argb32 48x48 seed 4 type 0x2 Glovan w0 ref 1000", 0xEA6588426ED4F486ull, 0xD8AB8FF9BEAE36F3ull},
    {"argb4444 48x48 seed 4 type 0x202 Glovan w0 ref 1000", 0xB15355225BC2E17Eull, 0x9D605F7C47487BA8ull},
};
// clang-format on

struct Result {
    // The two FNV states RunEncode ends with.
    std::uint64_t encoded, decoded;
};

// Builds the case's source, encodes it, and hashes the blocks and output descriptor. It then
// decodes those blocks with the same build and hashes the texels. Everything is rebuilt on each
// call, so a case gives the same result whether it runs alone or after others.
Result RunEncode(const Case& c) {
    // PointAtRows follows at once, on the Source that lives in this frame.
    Source s = MakeSource(c.layout, c.w, c.h, c.seed);
    PointAtRows(s, c.layout);
    // Set before every encode, so no case depends on a reference an earlier case left.
    SetAlphaReference(c.reference);
    // The set's three floats, passed below as the three weight arguments in their row order.
    const float* w = kWeightSets[c.weights];
    // Sized by GetEncodedSize for the same descriptor and type the encoder gets. It is filled with
    // 0xCD, so a byte the encoder leaves unwritten still enters the checksum as a fixed value.
    std::vector<std::uint8_t> out(GetEncodedSize(&s.desc, c.type), 0xCD);
    // Zeroed, so fields the encoder does not set read as 0.
    DDSURFACEDESC enc{};
    // A null palette for the direct-colour layouts, whose palette stays empty.
    EncodeImage(&s.desc, s.palette.empty() ? nullptr : s.palette.data(), &enc, out.data(), c.type, w[0], w[1], w[2], c.build);
    // DecodeImage below reaches the blocks only through this pointer.
    EXPECT_EQ(enc.lpSurface, out.data()) << c.name;
    // The block bytes are hashed first, then the seven descriptor words in the order listed.
    Fnv e;
    e.bytes(out.data(), out.size());
    // These are the descriptor fields the encoder sets. Without them, a change in flags, sizes or
    // the type carried in dwRGBBitCount would not show in the checksum.
    for (DWORD v : {enc.dwFlags, enc.dwWidth, enc.dwHeight, enc.ddpfPixelFormat.dwSize, enc.ddpfPixelFormat.dwFlags,
                    enc.ddpfPixelFormat.dwFourCC, enc.ddpfPixelFormat.dwRGBBitCount})
        e.word(v);

    // GetDecodedSize gives bytes; divided by 4, it gives 32-bit texels. 0xDEADBEEF marks texels
    // the decoder does not write, so they hash as a fixed value.
    std::vector<std::uint32_t> decoded(GetDecodedSize(&enc) / 4, 0xDEADBEEF);
    DDSURFACEDESC dec{};
    // Decodes with the build that encoded, so each build's decoder is held by its own rows.
    DecodeImage(&enc, &dec, decoded.data(), c.build);
    Fnv d;
    // Hashes the decoded texels' raw bytes, four per texel.
    d.bytes(decoded.data(), decoded.size() * 4);
    // The encode hash first, then the decode hash, as Result declares them.
    return {e.h, d.h};
}

// A failure prints the row as it stands now, to show which values moved.
std::string Row(const std::string& name, std::uint64_t a, std::uint64_t b) {
    char text[256];
    // Prints each checksum as 16 zero-padded upper-case hex digits, in the table's own row syntax.
    // PRIX64 supplies the right length modifier for std::uint64_t on each platform.
    std::snprintf(text, sizeof text, "    {\"%s\", 0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull},", name.c_str(), a, b);
    return text;
}

std::string Row(const std::string& name, std::uint64_t a) {
    char text[256];
    // The single-checksum form, in kDecodeGolden's row syntax.
    std::snprintf(text, sizeof text, "    {\"%s\", 0x%016" PRIX64 "ull},", name.c_str(), a);
    return text;
}

TEST(GoldenOutput, EncodeAndDecodeOfTheCorpus) {
    std::vector<Case> cases = EncodeCases();
    // On a count mismatch, the message lambda runs every case and prints the whole table as it
    // stands. gtest evaluates a streamed message only when its assertion fails, so a matching
    // count never runs the lambda.
    ASSERT_EQ(cases.size(), std::size(kEncodeGolden)) << [&] {
        std::string all;
        for (const Case& c : cases) {
            Result r = RunEncode(c);
            all += Row(c.name, r.encoded, r.decoded) + "\n";
        }
        return all;
    }();
    // Each case is encoded and decoded afresh here, apart from anything the lambda did.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // A name mismatch stops the test, because with the lists out of step every later row would
        // be compared with the wrong case.
        ASSERT_EQ(c.name, kEncodeGolden[i].name);
        Result r = RunEncode(c);
        // One check over both values, so a failure prints a single row with both current
        // checksums.
        EXPECT_TRUE(r.encoded == kEncodeGolden[i].encoded && r.decoded == kEncodeGolden[i].decoded)
            << "now:\n" << Row(c.name, r.encoded, r.decoded);
    }
}

// Random block bytes decoded: every endpoint order, index and code, in every alpha-block mode.
struct DecodeCase {
    // Labels the case and must match its row in kDecodeGolden.
    std::string name;
    DWORD w, h;
    // Also written into the descriptor's dwRGBBitCount, the only place the decoder is given it.
    EncodeType type;
    CodecBuild build;
    // The cases get seeds 1 to 40 in list order.
    std::uint32_t seed;
};

// 5 types, 2 builds and 4 sizes make 40 cases, in the order kDecodeGolden lists them. Seeds are
// handed out in that order, so moving one case changes the random blocks of every case after it.
std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    // 1x1, 5x3 and 13x7 end in partial edge blocks; 32x32 is 8 by 8 whole blocks.
    const DWORD kSizes[][2] = {{1, 1}, {5, 3}, {13, 7}, {32, 32}};
    std::uint32_t seed = 1;
    // 0x300 is the undefined alpha-block mode; 0x10201 carries bits above the mode and
    // transparency bits.
    for (EncodeType type : {0x000u, 0x100u, 0x200u, 0x300u, 0x10201u})
        for (CodecBuild build : {CodecBuild::Glovan, CodecBuild::Pallix})
            for (const auto& size : kSizes) {
                char name[96];
                std::snprintf(name, sizeof name, "%lux%lu type 0x%lX %s", static_cast<unsigned long>(size[0]),
                              static_cast<unsigned long>(size[1]), static_cast<unsigned long>(type), BuildName(build));
                // seed++ yields the value before incrementing it, so the first case gets 1.
                cases.push_back({name, size[0], size[1], type, build, seed++});
            }
    return cases;
}

// One row of the decode table: a case name and the checksum of its decoded texels and output
// descriptor.
struct DecodeGolden {
    const char* name;
    std::uint64_t decoded;
};

// clang-format off
const DecodeGolden kDecodeGolden[] = {
    {"1x1 type 0x0 Glovan", 0x028082785B3BE403ull},
    {"5x3 type 0x0 Glovan", 0x1B698499F6361230ull},
    {"13x7 type 0x0 Glovan", 0x5A52006BF65585E8ull},
    {"32x32 type 0x0 Glovan", 0xBDB33199FA5CF250ull},
    {"1x1 type 0x0 Pallix", 0xDF315E7C40D6A7D3ull},
    {"5x3 type 0x0 Pallix", 0x7890C4A3455558D1ull},
    {"13x7 type 0x0 Pallix", 0x9BB6F4A1FF82C1C1ull},
    {"32x32 type 0x0 Pallix", 0xE7C90A2F98A2FF7Eull},
    {"1x1 type 0x100 Glovan", 0x4FC4AD3702671AA7ull},
    {"5x3 type 0x100 Glovan", 0x35BFA9FE7854CD1Full},
    {"13x7 type 0x100 Glovan", 0x635D6BB682A275DFull},
    {"32x32 type 0x100 Glovan", 0xDF35F1139E2018CBull},
    {"1x1 type 0x100 Pallix", 0x1BEA4F66AF6217CAull},
    {"5x3 type 0x100 Pallix", 0x5AC76B432A17ECF2ull},
    {"13x7 type 0x100 Pallix", 0x2F7D3C1CA968FC34ull},
    {"32x32 type 0x100 Pallix", 0x067BB76100ED3ADEull},
    {"1x1 type 0x200 Glovan", 0x26517A49AFEDD1ABull},
    {"5x3 type 0x200 Glovan", 0x4B2E1620C5604FD3ull},
    {"13x7 type 0x200 Glovan", 0x26B9AC5BF16156BCull},
    {"32x32 type 0x200 Glovan", 0x278A6ACA70DD9D0Full},
    {"1x1 type 0x200 Pallix", 0x8B1D72586BD5D4FBull},
    {"5x3 type 0x200 Pallix", 0x28923DE4D74B2129ull},
    {"13x7 type 0x200 Pallix", 0xF41DBB9010880277ull},
    {"32x32 type 0x200 Pallix", 0xB4BB43EB73EB22E8ull},
    {"1x1 type 0x300 Glovan", 0x1F20C0F19DAD6B03ull},
    {"5x3 type 0x300 Glovan", 0x07A306450DEE74E3ull},
    {"13x7 type 0x300 Glovan", 0x101BCCFD1010139Dull},
    {"32x32 type 0x300 Glovan", 0xEEF7F7C8419B1313ull},
    {"1x1 type 0x300 Pallix", 0x9B72D2997B752664ull},
    {"5x3 type 0x300 Pallix", 0x8E25C3E7F3555463ull},
    {"13x7 type 0x300 Pallix", 0xEC8A38AD2C8F31DAull},
    {"32x32 type 0x300 Pallix", 0x5BF3022037A1201Full},
    {"1x1 type 0x10201 Glovan", 0xA4C378C7BA23FBCAull},
    {"5x3 type 0x10201 Glovan", 0xDDEDF632528133C9ull},
    {"13x7 type 0x10201 Glovan", 0xBE233D546FC6FAAAull},
    {"32x32 type 0x10201 Glovan", 0x763F21700963A649ull},
    {"1x1 type 0x10201 Pallix", 0x8D04A547F3F32058ull},
    {"5x3 type 0x10201 Pallix", 0xF14106FA640024C0ull},
    {"13x7 type 0x10201 Pallix", 0xE47B918404716F7Dull},
    {"32x32 type 0x10201 Pallix", 0xCD849597D78089C4ull},
};
// clang-format on

std::uint64_t RunDecode(const DecodeCase& c) {
    // Only width, height and type are set. No masks or pitch are needed, since the input is
    // already blocks.
    DDSURFACEDESC enc{};
    enc.dwWidth = c.w;
    enc.dwHeight = c.h;
    enc.ddpfPixelFormat.dwRGBBitCount = c.type;
    // As many bytes as GetEncodedSize gives for this type, so the block count and block size match
    // what the encoder would write.
    std::vector<std::uint8_t> blocks(GetEncodedSize(&enc, c.type));
    // Derived from the case's seed, so each case's bytes differ. The formula is part of what the
    // checksums hold.
    PhotoRng rng{c.seed * 747796405u + 1};
    // Each byte is the top 8 bits of one draw, so any endpoint order, index pattern and alpha code
    // can appear.
    for (std::uint8_t& b : blocks) b = static_cast<std::uint8_t>(rng.next() >> 24);
    // blocks stays alive until DecodeImage has returned.
    enc.lpSurface = blocks.data();
    // 0xDEADBEEF again marks texels the decoder leaves unwritten.
    std::vector<std::uint32_t> decoded(GetDecodedSize(&enc) / 4, 0xDEADBEEF);
    DDSURFACEDESC dec{};
    // dec starts zeroed, so fields the decoder does not set hash as 0.
    DecodeImage(&enc, &dec, decoded.data(), c.build);
    Fnv d;
    d.bytes(decoded.data(), decoded.size() * 4);
    // The decoder's output descriptor goes into the same hash, after the texels. lPitch is signed
    // and is cast so its bits hash as one word.
    for (DWORD v : {dec.dwFlags, dec.dwWidth, dec.dwHeight, static_cast<DWORD>(dec.lPitch), dec.ddpfPixelFormat.dwFlags,
                    dec.ddpfPixelFormat.dwRGBBitCount, dec.ddpfPixelFormat.dwRGBAlphaBitMask})
        d.word(v);
    return d.h;
}

// Checks every random-block decode against its table row, with the same count and name checks as
// the encode test.
TEST(GoldenOutput, DecodeOfRandomBlocks) {
    std::vector<DecodeCase> cases = DecodeCases();
    // The whole list is printed only when the count is wrong.
    ASSERT_EQ(cases.size(), std::size(kDecodeGolden)) << [&] {
        std::string all;
        for (const DecodeCase& c : cases) all += Row(c.name, RunDecode(c)) + "\n";
        return all;
    }();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DecodeCase& c = cases[i];
        // A name mismatch would misalign every later row, so it stops the test.
        ASSERT_EQ(c.name, kDecodeGolden[i].name);
        std::uint64_t h = RunDecode(c);
        EXPECT_EQ(h, kDecodeGolden[i].decoded) << "now:\n" << Row(c.name, h);
    }
}

// The quantisers called directly with values no image gives: far outside 0..1, infinite, NaN.
// Their answers still depend on every comparison and sum, in the order the quantisers make them.
struct QuantizerCase {
    const char* name;
    double scale;    // values are scale x (a random 0..1), then shifted by offset
    double offset;
    int special;     // 0 none, 1 one NaN value, 2 one infinite value, 3 one negative infinity
};
// Matched by index and name against kQuantizerGolden. The "huge" cases hold values whose squares
// lie beyond a double's range.
const QuantizerCase kQuantizerCases[] = {
    {"in range", 1, 0, 0},       {"huge", 1e200, 0, 0},          {"tiny", 1e-200, 0.5, 0},
    {"negative", 4, -2, 0},      {"one NaN", 1, 0, 1},           {"one infinity", 1, 0, 2},
    {"one minus infinity", 1, 0, 3}, {"huge and negative", 1e300, -5e299, 0},
};

// Returns entry i's value. In the three special cases entry 5 is the special value, so only blocks
// of 6 or more entries hold one. Entry 5 then draws nothing from rng, so later draws land on
// different entries than in the in-range case.
double QuantizerValue(const QuantizerCase& c, PhotoRng& rng, int i) {
    if (i == 5 && c.special == 1) return std::numeric_limits<double>::quiet_NaN();
    if (i == 5 && c.special == 2) return std::numeric_limits<double>::infinity();
    if (i == 5 && c.special == 3) return -std::numeric_limits<double>::infinity();
    // For "tiny", 1e-200 x u + 0.5 rounds to exactly 0.5 in a double, so all of that case's values
    // are equal.
    return c.scale * rng.unit() + c.offset;
}

// Runs 24 blocks through QuantizeColorBlock and folds each answer into one hash: the output level,
// the endpoints and each texel's index, in that order. The generator runs on across rounds, so
// each round's values depend on every draw before them.
std::uint64_t RunColorQuantizer(const QuantizerCase& c) {
    // A fixed seed, so every case starts from the same sequence.
    PhotoRng rng{0xC0105EEDu};
    Fnv h;
    for (int round = 0; round < 24; ++round) {
        ColorBlock b{};
        // Rounds 0 to 15 have 1 to 16 texels, and rounds 16 to 23 have 1 to 8 again.
        b.n = 1 + round % 16;
        for (int i = 0; i < b.n; ++i)
            for (int k = 0; k < 3; ++k) b.rgb[i][k] = QuantizerValue(c, rng, i);
        // Weight sets cycle with the round (round % 9), so the NaN, infinite and all-zero weights
        // also meet the out-of-range values.
        const float* w = kWeightSets[round % std::size(kWeightSets)];
        for (int k = 0; k < 3; ++k) b.weights[k] = w[k];
        // Rounds 0, 3, 6 and so on set inLevel to 3; the rest set it to 4.
        b.inLevel = round % 3 == 0 ? 3 : 4;
        QuantizeColorBlock(&b);
        // Cast to a 32-bit word, so each field hashes as 4 bytes. Negative values hash as their
        // two's-complement bits.
        h.word(static_cast<std::uint32_t>(b.outLevel));
        for (const auto& end : b.endpoints)
            for (int k : end) h.word(static_cast<std::uint32_t>(k));
        // Only the first n indices, the ones this block fills.
        for (int i = 0; i < b.n; ++i) h.word(static_cast<std::uint32_t>(b.index[i]));
    }
    return h.h;
}

// Each of 24 rounds calls FitAlphaLevels on the raw values, then QuantizeAlphaBlock on a block
// built from them. Both answers are folded into one hash in call order.
std::uint64_t RunAlphaQuantizer(const QuantizerCase& c) {
    // Its own fixed seed, separate from the colour run's.
    PhotoRng rng{0xA1FA5EEDu};
    Fnv h;
    for (int round = 0; round < 24; ++round) {
        int count = 1 + round % 16;
        // Only the first count entries are set.
        double values[16];
        for (int i = 0; i < count; ++i) values[i] = QuantizerValue(c, rng, i);
        // a0 and a1 start at -1 and codes at 0, so any output the fit leaves unwritten hashes as
        // those fixed values.
        int a0 = -1, a1 = -1, codes[16] = {};
        // 2 + round % 7 gives level counts from 2 to 8.
        double err = FitAlphaLevels(2 + round % 7, count, values, &a0, &a1, codes);
        // The error's 8 bytes are hashed as they lie, so a NaN's bits and the sign of a zero error
        // count too.
        h.bytes(&err, sizeof err);
        h.word(static_cast<std::uint32_t>(a0));
        h.word(static_cast<std::uint32_t>(a1));
        for (int i = 0; i < count; ++i) h.word(static_cast<std::uint32_t>(codes[i]));
        AlphaBlock b{};
        b.n = count;
        // Entries 0, 4, 8 and 12 are exactly 0, and entries 1, 5, 9 and 13 exactly 1; the rest are
        // the values narrowed to float. Entry 5 is always 1 here, so the special value reaches
        // FitAlphaLevels but never this block.
        for (int i = 0; i < count; ++i) b.alpha[i] = i % 4 == 0 ? 0.0f : (i % 4 == 1 ? 1.0f : static_cast<float>(values[i]));
        b.keepZero = round & 1;
        b.keepOne = (round >> 1) & 1;
        QuantizeAlphaBlock(&b);
        // Levels, both endpoints and then count codes, each cast to a word as in the colour run.
        h.word(static_cast<std::uint32_t>(b.levels));
        h.word(static_cast<std::uint32_t>(b.alpha0));
        h.word(static_cast<std::uint32_t>(b.alpha1));
        for (int i = 0; i < count; ++i) h.word(static_cast<std::uint32_t>(b.code[i]));
    }
    return h.h;
}

// One row of the quantiser table: the colour run's checksum and the alpha run's.
struct QuantizerGolden {
    const char* name;
    std::uint64_t colour;
    std::uint64_t alpha;
};

// clang-format off
const QuantizerGolden kQuantizerGolden[] = {
    {"in range", 0x1DE9CC43CAEE7E41ull, 0x180821F1A896EC49ull},
    {"huge", 0x85F5844A0B6C0745ull, 0x1F40C66800829419ull},
    {"tiny", 0x099E068BBC046206ull, 0x7A6E9DCE5886A291ull},
    {"negative", 0xFB58345690092075ull, 0xB7B2B3FB77ECD6F0ull},
    {"one NaN", 0x6FF27AA3C5EB40F2ull, 0x972467933F6EF3C6ull},
    {"one infinity", 0xB848E5830964AB71ull, 0xDF4557D438494706ull},
    {"one minus infinity", 0xB848E5830964AB71ull, 0xDF4557D438494706ull},
    {"huge and negative", 0xC7744067A31FA845ull, 0xDBE72677092FCF76ull},
};
// clang-format on

TEST(GoldenOutput, QuantizersOnOutOfRangeValues) {
    // On a count mismatch, prints the whole table as it stands.
    ASSERT_EQ(std::size(kQuantizerCases), std::size(kQuantizerGolden)) << [&] {
        std::string all;
        for (const QuantizerCase& c : kQuantizerCases) all += Row(c.name, RunColorQuantizer(c), RunAlphaQuantizer(c)) + "\n";
        return all;
    }();
    for (std::size_t i = 0; i < std::size(kQuantizerCases); ++i) {
        const QuantizerCase& c = kQuantizerCases[i];
        // Both names are C strings, so ASSERT_STREQ compares their text where ASSERT_EQ would
        // compare pointers.
        ASSERT_STREQ(c.name, kQuantizerGolden[i].name);
        // Each run restarts from its own fixed seed, so these are the same values the lambda above
        // would print.
        std::uint64_t colour = RunColorQuantizer(c), alpha = RunAlphaQuantizer(c);
        EXPECT_TRUE(colour == kQuantizerGolden[i].colour && alpha == kQuantizerGolden[i].alpha)
            << "now (colour, alpha):\n" << Row(c.name, colour, alpha);
    }
}

}  // namespace
