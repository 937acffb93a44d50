// Drawing tests: a full-screen 640 x 480 context on a chosen processor path and vertex layout,
// and a capture of every draw call Ferrox receives with its indices and vertex records.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "opengl/vertex_batch.h"
#include "tests/opengl/glovan/glovan_fixture.h"

enum class Path { kX87, kCmov, k3DNow };
enum class Layout { kZ, kW };

struct PathCase {
    const char* name;
    Path path;
    Layout layout;
};
// Every processor path with every vertex layout.
inline const PathCase kAllPaths[] = {
    {"x87 Z", Path::kX87, Layout::kZ},     {"x87 W", Path::kX87, Layout::kW},
    {"CMOV Z", Path::kCmov, Layout::kZ},   {"CMOV W", Path::kCmov, Layout::kW},
    {"3DNow! Z", Path::k3DNow, Layout::kZ}, {"3DNow! W", Path::k3DNow, Layout::kW},
};

// One draw call: the indices drawn (0 .. count-1 for a plain draw) and a copy of the record each
// index names, in index order.
struct CapturedDraw {
    bool indexed;
    std::uint32_t code;
    std::vector<std::uint16_t> indices;
    std::vector<HwVertex> drawn;
    const HwVertex& Vertex(std::size_t i) const { return drawn[i]; }
};

// The records of one triangle as Ferrox assembles them from a list, strip or fan.
using Triangle = std::array<HwVertex, 3>;

namespace draw_capture {

inline std::vector<CapturedDraw>& Draws() {
    static std::vector<CapturedDraw> draws;
    return draws;
}
inline FrxDeviceFunctions& Table() {
    static FrxDeviceFunctions table;
    return table;
}
inline const FrxDeviceFunctions*& Original() {
    static const FrxDeviceFunctions* original;
    return original;
}
// Whether draws go on to the Ferrox stand-in, which rasterises them: on for the tests that look
// at pixels, off elsewhere (thousands of large triangles are slow to draw).
inline bool& Forward() {
    static bool forward = false;
    return forward;
}

inline void Record(bool indexed, std::uint32_t code, std::vector<std::uint16_t> indices, const void* vertices) {
    const auto* v = static_cast<const HwVertex*>(vertices);
    std::vector<HwVertex> drawn;
    for (std::uint16_t i : indices) drawn.push_back(v[i]);
    Draws().push_back({indexed, code, std::move(indices), std::move(drawn)});
}

inline int DrawPrimitive(FrxDevice* device, std::uint32_t code, int count, const void* vertices) {
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < count; ++i) indices.push_back(static_cast<std::uint16_t>(i));
    Record(false, code, std::move(indices), vertices);
    return Forward() ? Original()->DrawPrimitive(device, code, count, vertices) : 1;
}

inline int DrawIndexedPrimitive(FrxDevice* device, std::uint32_t code, int count, const std::uint16_t* indices,
                                const void* vertices) {
    Record(true, code, std::vector<std::uint16_t>(indices, indices + count), vertices);
    return Forward() ? Original()->DrawIndexedPrimitive(device, code, count, indices, vertices) : 1;
}

}  // namespace draw_capture

class DrawingTest : public GlovanTest {
protected:
    // Creates the context on the path and layout and starts capturing its draws.
    void CreateOn(Path path, Layout layout) {
        SetUp();
        win32::processor_set(path == Path::kX87    ? win32::processor_pentium()
                             : path == Path::kCmov ? win32::processor_pentium2()
                                                   : win32::processor_k6_2());
        ferrox::set_device_id(layout == Layout::kW ? ferrox::kDeviceTwoUnitW : ferrox::kDeviceOneUnitZ);
        FullScreen();
        ASSERT_TRUE(Create());
        draw_capture::Original() = g_frx_device->functions;
        draw_capture::Table() = *g_frx_device->functions;
        draw_capture::Table().DrawPrimitive = draw_capture::DrawPrimitive;
        draw_capture::Table().DrawIndexedPrimitive = draw_capture::DrawIndexedPrimitive;
        g_frx_device->functions = &draw_capture::Table();
        draw_capture::Draws().clear();
        draw_capture::Forward() = false;
        ferrox::clear_calls();
        win32::debug_clear();
        w_layout = layout == Layout::kW;
    }
    void CreateOn(const PathCase& c) { CreateOn(c.path, c.layout); }
    void TearDown() override {
        if (g_frx_device && draw_capture::Original()) g_frx_device->functions = draw_capture::Original();
        draw_capture::Original() = nullptr;
        GlovanTest::TearDown();
    }

    static const std::vector<CapturedDraw>& Draws() { return draw_capture::Draws(); }

    // Every triangle Ferrox was given, in order: lists by threes, strips with their odd triangles
    // turned round, fans round their first vertex. Indexed fans of four are quads.
    static std::vector<Triangle> Triangles() {
        std::vector<Triangle> triangles;
        for (const CapturedDraw& d : Draws()) {
            const std::size_t n = d.indices.size();
            switch (d.code & 3) {
                case 0:
                    for (std::size_t k = 0; k + 2 < n; k += 3)
                        triangles.push_back({d.Vertex(k), d.Vertex(k + 1), d.Vertex(k + 2)});
                    break;
                case 1:
                    for (std::size_t k = 0; k + 2 < n; ++k)
                        if (k % 2 == 0)
                            triangles.push_back({d.Vertex(k), d.Vertex(k + 1), d.Vertex(k + 2)});
                        else
                            triangles.push_back({d.Vertex(k + 1), d.Vertex(k), d.Vertex(k + 2)});
                    break;
                default:
                    for (std::size_t k = 1; k + 1 < n; ++k)
                        triangles.push_back({d.Vertex(0), d.Vertex(k), d.Vertex(k + 1)});
            }
        }
        return triangles;
    }

    // Window-space area of a triangle (positive when counter-clockwise on the screen, whose rows
    // run downwards).
    static double Area(const Triangle& t) {
        const double x0 = hwv::X::get(&t[0]), y0 = hwv::Y::get(&t[0]);
        const double x1 = hwv::X::get(&t[1]), y1 = hwv::Y::get(&t[1]);
        const double x2 = hwv::X::get(&t[2]), y2 = hwv::Y::get(&t[2]);
        return -0.5 * ((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0));
    }
    static double TotalArea() {
        double area = 0;
        for (const Triangle& t : Triangles()) area += Area(t);
        return area;
    }

    std::uint32_t Colour(const HwVertex& v) const { return w_layout ? hwv::WColour::get(&v) : hwv::ZColour::get(&v); }
    float Rhw(const HwVertex& v) const { return w_layout ? hwv::WRhw::get(&v) : hwv::ZRhw::get(&v); }

    // The primitive codes' 3DNow! flag on this context.
    std::uint32_t Flag() const { return g_context.has_3dnow ? 0x2000000u : 0u; }
    // The FrxSetState calls since the last clear, as (id, value).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> States() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
        for (const ferrox::Call& c : ferrox::calls())
            if (c.slot == ferrox::kSetState) states.emplace_back(c.args[0], c.args[1]);
        return states;
    }

    bool w_layout = false;
};
