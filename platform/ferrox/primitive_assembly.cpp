// Draw calls into triangles: the vertex records read in the device's layout, lists, strips and
// fans split as the primitive code says.
#include <cstring>

#include "platform/ferrox/raster.h"

namespace ferrox::raster {

namespace {

constexpr std::size_t kVertexBytes = 32;
constexpr std::uint32_t kPrimitiveMask = 0xFFFF;
// Flags that change nothing in the drawing: a point's square (0x1000000, or 0x10000 from the
// 3DNow! path) and a batch the 3DNow! path made.
constexpr std::uint32_t kKnownFlags = 0x10000 | 0x1000000 | 0x2000000;
enum : std::uint32_t { kList = 0, kStrip = 1, kFan = 2 };

float read_float(const std::uint8_t* record, int offset) {
    float f;
    std::memcpy(&f, record + offset, sizeof f);
    return f;
}

std::uint32_t read_word(const std::uint8_t* record, int offset) {
    std::uint32_t w;
    std::memcpy(&w, record + offset, sizeof w);
    return w;
}

DrawnVertex read_vertex(const std::uint8_t* record, bool w_layout) {
    DrawnVertex v;
    v.x = read_float(record, 0);
    v.y = read_float(record, 4);
    if (w_layout) {
        v.z = 0.0f;
        v.reciprocal_w = read_float(record, 8);
        v.colour = read_word(record, 12);
        v.s = read_float(record, 16);
        v.t = read_float(record, 20);
    } else {
        v.z = read_float(record, 8);
        v.reciprocal_w = read_float(record, 12);
        v.colour = read_word(record, 16);
        v.s = read_float(record, 24);
        v.t = read_float(record, 28);
    }
    return v;
}

}  // namespace

bool assemble_triangles(std::uint32_t code, int count, const std::uint16_t* indices,
                        const std::uint8_t* vertices, bool w_layout, std::vector<DrawnTriangle>& out) {
    std::uint32_t primitive = code & kPrimitiveMask;
    if (primitive > kFan || (code & ~(kPrimitiveMask | kKnownFlags))) return false;
    auto vertex = [&](int i) {
        std::size_t record = indices ? indices[i] : static_cast<std::size_t>(i);
        return read_vertex(vertices + record * kVertexBytes, w_layout);
    };
    auto add = [&](int a, int b, int c) { out.push_back(DrawnTriangle{{vertex(a), vertex(b), vertex(c)}}); };
    if (primitive == kList) {
        for (int k = 0; k + 2 < count; k += 3) add(k, k + 1, k + 2);
    } else if (primitive == kStrip) {
        for (int k = 0; k + 2 < count; ++k) {
            if (k % 2 == 0) add(k, k + 1, k + 2);
            else add(k, k + 2, k + 1);
        }
    } else {
        for (int k = 1; k + 1 < count; ++k) add(0, k, k + 1);
    }
    return true;
}

}  // namespace ferrox::raster
