// The rasteriser: one triangle at a time into the back buffer, with integer edge functions at
// 1/256 pixel, the top-left fill rule, flat or Gouraud colour, the depth test, blending and the
// clip rectangle. Plain and exact rather than fast: it is there to show what the device got.
#include <algorithm>
#include <cmath>

#include "platform/ferrox/raster.h"

namespace ferrox::raster {

namespace {

constexpr int kSubPixelBits = 8;
constexpr std::int64_t kSubPixel = 1 << kSubPixelBits;
constexpr float kGuardBand = 16384.0f;  // pixels from the origin a vertex may lie

struct Point {
    std::int64_t x, y;
};

// The edge function of a -> b at p: positive on the inside of a clockwise (on screen) triangle.
std::int64_t edge(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// A pixel centre on a top edge (horizontal, the triangle below) or a left edge (running upwards
// on a clockwise triangle) is inside; on any other edge it is outside.
std::int64_t fill_bias(Point a, Point b) {
    bool top = a.y == b.y && b.x > a.x;
    bool left = b.y < a.y;
    return (top || left) ? 0 : -1;
}

bool snap(float x, float y, Point* p) {
    if (!(std::fabs(x) <= kGuardBand) || !(std::fabs(y) <= kGuardBand)) return false;
    p->x = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(x) * kSubPixel));
    p->y = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(y) * kSubPixel));
    return true;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

// The depth value of a vertex, larger being farther, held to 0..1.
double depth_of(const DrawnVertex& v, bool w_layout) {
    double d = w_layout ? 1.0 - static_cast<double>(v.reciprocal_w) : static_cast<double>(v.z);
    if (!(d > 0.0)) return 0.0;
    return d > 1.0 ? 1.0 : d;
}

std::uint32_t quantise_depth(double d, int bits) {
    double top = bits == 32 ? 4294967295.0 : 65535.0;
    return static_cast<std::uint32_t>(std::min(std::floor(d * top + 0.5), top));
}

// Comparison codes 0-7 (never, less, equal, less or equal, greater, not equal, greater or equal,
// always) of the depth and alpha tests.
bool depth_passes(int function, std::uint32_t incoming, std::uint32_t stored) {
    switch (function) {
        case 0: return false;
        case 1: return incoming < stored;
        case 2: return incoming == stored;
        case 3: return incoming <= stored;
        case 4: return incoming > stored;
        case 5: return incoming != stored;
        case 6: return incoming >= stored;
        default: return true;
    }
}

std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// One channel interpolated from the three weights (edge values summing to `area`), rounded
// to nearest with halves up.
std::uint32_t gouraud_channel(const std::uint32_t colours[3], const std::int64_t weights[3], std::int64_t area,
                              int shift) {
    std::int64_t sum = 0;
    for (int i = 0; i < 3; ++i) sum += weights[i] * static_cast<std::int64_t>(channel(colours[i], shift));
    return static_cast<std::uint32_t>((2 * sum + area) / (2 * area));
}

// A blend factor for one channel, 0..255. `other` is the colour on the far side of the blend
// (the destination for a source factor and the other way round).
std::uint32_t blend_factor(int code, std::uint32_t source, std::uint32_t destination, bool for_source, int shift) {
    std::uint32_t cross = for_source ? destination : source;
    switch (code) {
        case 0: return 0;
        case 1: return 255;
        case 2: return channel(cross, shift);
        case 3: return 255 - channel(cross, shift);
        case 4: return channel(source, 24);
        case 5: return 255 - channel(source, 24);
        case 6: return channel(destination, 24);
        default: return 255 - channel(destination, 24);
    }
}

std::uint32_t blend(const DrawStates& states, std::uint32_t source, std::uint32_t destination) {
    if (states.blend_source == 1 && states.blend_destination == 0) return source;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t fs = blend_factor(states.blend_source, source, destination, true, shift);
        std::uint32_t fd = blend_factor(states.blend_destination, source, destination, false, shift);
        std::uint32_t value = (channel(source, shift) * fs + channel(destination, shift) * fd + 127) / 255;
        result |= std::min(value, 255u) << shift;
    }
    return result;
}

// Texture coordinates interpolated with perspective (through the reciprocal w), or linearly when
// a vertex has no usable reciprocal w; then the nearest texel and the environment.
std::uint32_t textured(const DrawStates& states, const DrawnTriangle& triangle, const int order[3],
                       const std::int64_t weights[3], std::uint32_t colour) {
    bool perspective = true;
    for (int i = 0; i < 3; ++i) {
        const float q = triangle.v[order[i]].reciprocal_w;
        perspective = perspective && std::isfinite(q) && q > 0.0f;
    }
    double s = 0.0, t = 0.0, sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const DrawnVertex& v = triangle.v[order[i]];
        const double w = static_cast<double>(weights[i]) * (perspective ? static_cast<double>(v.reciprocal_w) : 1.0);
        s += w * static_cast<double>(v.s);
        t += w * static_cast<double>(v.t);
        sum += w;
    }
    const std::uint32_t texel =
        sample_nearest(*states.texture, states.palette, s / sum, t / sum, states.clamp_s, states.clamp_t);
    return apply_environment(states.environment, texel, colour);
}

}  // namespace

bool draw_triangle(FrameBuffers& buffers, const DrawStates& states, const DrawnTriangle& triangle) {
    Point p[3];
    for (int i = 0; i < 3; ++i)
        if (!snap(triangle.v[i].x, triangle.v[i].y, &p[i])) return false;
    if (buffers.colour.size() < 2) return true;
    Surface& target = materialise(buffers.colour[1]);

    // Order 0, 1, 2 clockwise on the screen; vertex 0, whose colour a flat triangle takes, stays.
    int order[3] = {0, 1, 2};
    std::int64_t area = edge(p[0], p[1], p[2]);
    if (area == 0) return true;
    if (states.cull == 8 && area > 0) return true;
    if (states.cull == 12 && area < 0) return true;
    if (area < 0) {
        std::swap(order[1], order[2]);
        std::swap(p[1], p[2]);
        area = -area;
    }
    std::uint32_t colours[3];
    double depths[3];
    for (int i = 0; i < 3; ++i) {
        colours[i] = triangle.v[order[i]].colour;
        depths[i] = depth_of(triangle.v[order[i]], states.w_layout);
    }

    // Pixels whose centres can be inside, within the clip rectangle and the buffer.
    std::int64_t left = ceil_div(std::min({p[0].x, p[1].x, p[2].x}), kSubPixel);
    std::int64_t right = floor_div(std::max({p[0].x, p[1].x, p[2].x}), kSubPixel);
    std::int64_t top = ceil_div(std::min({p[0].y, p[1].y, p[2].y}), kSubPixel);
    std::int64_t bottom = floor_div(std::max({p[0].y, p[1].y, p[2].y}), kSubPixel);
    left = std::max({left, std::int64_t{0}, std::int64_t{states.clip_left}});
    top = std::max({top, std::int64_t{0}, std::int64_t{states.clip_top}});
    right = std::min({right, std::int64_t{target.width} - 1, std::int64_t{states.clip_right}});
    bottom = std::min({bottom, std::int64_t{target.height} - 1, std::int64_t{states.clip_bottom}});

    // Edge i is the one opposite vertex i, so its value weighs vertex i.
    const Point from[3] = {p[1], p[2], p[0]};
    const Point to[3] = {p[2], p[0], p[1]};
    std::int64_t bias[3];
    for (int i = 0; i < 3; ++i) bias[i] = fill_bias(from[i], to[i]);

    bool test_depth = states.depth_test && buffers.depth.surface.bits != 0;
    Surface& depth = test_depth ? materialise(buffers.depth) : buffers.depth.surface;
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            Point centre{x * kSubPixel, y * kSubPixel};
            std::int64_t weights[3];
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                weights[i] = edge(from[i], to[i], centre);
                inside = inside && weights[i] + bias[i] >= 0;
            }
            if (!inside) continue;
            std::size_t at = static_cast<std::size_t>(y) * target.width + static_cast<std::size_t>(x);

            std::uint32_t colour = colours[0];
            if (states.smooth) {
                colour = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    colour |= gouraud_channel(colours, weights, area, shift) << shift;
            }
            if (states.texture) colour = textured(states, triangle, order, weights, colour);
            if (states.alpha_test && !depth_passes(states.alpha_function, colour >> 24, states.alpha_reference))
                continue;

            if (test_depth) {
                double d = 0.0;
                for (int i = 0; i < 3; ++i) d += static_cast<double>(weights[i]) * depths[i];
                std::uint32_t value = quantise_depth(d / static_cast<double>(area), depth.bits);
                if (!depth_passes(states.depth_function, value, depth.values[at])) continue;
                if (states.depth_write) depth.values[at] = value;
            }
            std::uint32_t destination = decode_colour(target.bits, target.values[at]);
            target.values[at] = encode_colour(target.bits, blend(states, colour, destination));
        }
    }
    return true;
}

}  // namespace ferrox::raster
