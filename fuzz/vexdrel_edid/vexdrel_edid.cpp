// Fuzz target: monitor identification blocks. The input is taken as an EDID 2.0 block (any
// length) for the conversion to EDID 1.x, its first four bytes also as a timing code, and both
// the input's first 128 bytes and the converted block as EDID 1.x blocks for the refresh choice.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "vxd/vexdrel/edid.h"

namespace {

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "EDID: %s\n", rule);
    std::abort();
}

// A rate the choice may give: the starting rate, an established timing's or a standard timing's.
void check_rates(const std::uint8_t* edid) {
    for (std::uint32_t width : {640u, 800u, 1024u, 1152u, 1280u, 1600u}) {
        for (std::uint32_t current : {0u, 60u, 72u, 85u}) {
            std::uint32_t standard = 0xFFFFFFFF;
            const std::uint32_t rate = EdidRefreshRate(edid, width, current, &standard);
            if (standard != 0xFFFFFFFF && (standard < 60 || standard > 123)) broken("standard rate out of range");
            if (rate != current && (rate < 43 || rate > 123)) broken("refresh rate out of range");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t out[kEdid1Bytes];
    if (ConvertEdid2To1(data, size, out)) {
        if (size < kEdid2Bytes) broken("a short block was converted");
        const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        if (std::memcmp(out, header, 8) != 0) broken("header");
        std::uint8_t sum = 0;
        for (std::uint8_t b : out) sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0) broken("checksum");
        if (out[18] != 1 || out[19] != 2 || out[126] != 0) broken("version or extension count");
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t b0 = out[38 + 2 * i], b1 = out[39 + 2 * i];
            if (b0 < 2 && !(b0 == 1 && b1 == 1)) broken("standard timing");
        }
        check_rates(out);
    } else {
        for (std::uint8_t b : out)
            if (b != 0) broken("a refused block left output");
    }
    if (size >= 4) {
        std::uint8_t established[3] = {0, 0, 0};
        const int mapped = MapEstablishedTiming(data, established);
        const int bits = __builtin_popcount(established[0]) + __builtin_popcount(established[1]) +
                         __builtin_popcount(established[2]);
        if (mapped != bits) broken("established timing bits");
    }
    if (size >= kEdid1Bytes) check_rates(data);
    return 0;
}
