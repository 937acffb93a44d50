// Clipping: the index lists and crossing points of hand-worked cases on each path, the colours
// of the two interpolators, the room limits, and a property test on random triangles and polygons
// against a double-precision clipper.
#include <algorithm>
#include <cmath>
#include <random>

#include "opengl/clip.h"
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

// Identity matrices: clip coordinates are 20 x (x, y, z, 1); window x = 320 x + 319.5, window
// y = -240 y + 239.5.
class Clipping : public DrawingTest {
protected:
    static void Vertex(float x, float y, float z = 0.0f) { glVertex3f(x, y, z); }
    static float WindowX(const HwVertex& v) { return hwv::X::get(&v); }
    static float WindowY(const HwVertex& v) { return hwv::Y::get(&v); }
};

TEST_F(Clipping, AStripOfFiveWithItsLastVertexOutside) {
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glBegin(GL_TRIANGLE_STRIP);
        Vertex(-0.5f, -0.5f);
        Vertex(-0.5f, 0.5f);
        Vertex(0, -0.5f);
        Vertex(0, 0.5f);
        Vertex(1.5f, 0);  // right of the view
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        const CapturedDraw& d = Draws()[0];
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.code, Flag() | 0);
        // (0,1,2) and (1,3,2) whole; (2,3,4) clipped: the walk starts at the outside vertex 4,
        // giving crossing 5 on edge 4-2, then 2, 3 and crossing 6 on edge 3-4.
        EXPECT_EQ(d.indices, (std::vector<std::uint16_t>{0, 1, 2, 1, 3, 2, 5, 2, 3, 5, 3, 6}));
        // Crossing 5: t = 1/3 from (1.5, 0) to (0, -0.5): (1, -1/6). Crossing 6: t = 2/3 from
        // (0, 0.5) to (1.5, 0): (1, 1/6).
        EXPECT_FLOAT_EQ(WindowX(d.drawn[6]), 639.5f);
        EXPECT_NEAR(WindowY(d.drawn[6]), 279.5f, 1e-3);
        EXPECT_FLOAT_EQ(WindowX(d.drawn[11]), 639.5f);
        EXPECT_NEAR(WindowY(d.drawn[11]), 199.5f, 1e-3);
    }
}

TEST_F(Clipping, NeighbouringTrianglesShareACrossingOnTheX87PathOnly) {
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glBegin(GL_TRIANGLE_STRIP);
        Vertex(0, -0.5f);
        Vertex(0, 0.5f);
        Vertex(1.5f, -0.5f);  // right of the view
        Vertex(1.5f, 0.5f);   // right of the view
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        const CapturedDraw& d = Draws()[0];
        // Triangle (0,1,2) gives crossings 4 (edge 2-0) and 5 (edge 1-2); triangle (1,3,2)
        // crosses edge 2-1 again and edge 1-3.
        if (p.path == Path::k3DNow) {
            EXPECT_EQ(d.indices, (std::vector<std::uint16_t>{4, 0, 1, 4, 1, 5, 6, 1, 7}));
            // The second crossing of the shared edge is a new vertex at the same place.
            EXPECT_NEAR(WindowX(d.drawn[6]), WindowX(d.drawn[5]), 1e-3);
            EXPECT_NEAR(WindowY(d.drawn[6]), WindowY(d.drawn[5]), 1e-3);
        } else {
            EXPECT_EQ(d.indices, (std::vector<std::uint16_t>{4, 0, 1, 4, 1, 5, 5, 1, 6}));
        }
        // Edge 1-2 crosses x = 1 at t = 2/3 from (0, 0.5): (1, -1/6).
        EXPECT_FLOAT_EQ(WindowX(d.drawn[5]), 639.5f);
        EXPECT_NEAR(WindowY(d.drawn[5]), 279.5f, 1e-3);
    }
}

TEST_F(Clipping, AnInsideVertexRemembersTwoCrossingsAndNoMore) {
    // A fan round vertex 0 (inside); 1, 2, 3 lie right of the view, 4 inside. Triangle (0,1,2),
    // walked from 2: crossing 5 on edge 2-0 and 6 on edge 0-1 fill both of 0's slots. Triangle
    // (0,2,3): 7 on edge 3-0, not recorded; edge 0-2 reuses 5. Triangle (0,3,4): 4 and 0, then
    // edge 0-3 finds nothing and makes 8, at the place of 7; edge 3-4 makes 9 (recorded on 4).
    for (const PathCase& p : {kAllPaths[0], kAllPaths[1], kAllPaths[2], kAllPaths[3]}) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glBegin(GL_TRIANGLE_FAN);
        Vertex(0, 0);
        Vertex(2, -0.75f);
        Vertex(2, -0.25f);
        Vertex(2, 0.25f);
        Vertex(0.5f, 0.75f);
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        const CapturedDraw& d = Draws()[0];
        EXPECT_EQ(d.indices, (std::vector<std::uint16_t>{5, 0, 6, 7, 0, 5, 4, 0, 8, 4, 8, 9}));
        // Edge 0-3 crosses x = 1 halfway: (1, 0.125); edge 3-4 at t = 2/3: (1, 0.25 + 1/3).
        EXPECT_FLOAT_EQ(WindowX(d.drawn[3]), 639.5f);
        EXPECT_NEAR(WindowY(d.drawn[3]), 239.5f - 30.0f, 1e-3);
        EXPECT_FLOAT_EQ(WindowX(d.drawn[8]), 639.5f);
        EXPECT_NEAR(WindowY(d.drawn[8]), 239.5f - 30.0f, 1e-3);
        EXPECT_FLOAT_EQ(WindowX(d.drawn[11]), 639.5f);
        EXPECT_NEAR(WindowY(d.drawn[11]), 239.5f - 140.0f, 1e-3);
    }
}

TEST_F(Clipping, ThePathsClipThePlanesInTheirOwnOrder) {
    // Outside the near plane at one vertex and the right plane at another: the first crossing
    // made lies on the plane each path clips first.
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glBegin(GL_TRIANGLES);
        Vertex(0, 0, 0);
        Vertex(2, 0, 0);   // x > w
        Vertex(0, 0, -2);  // z < -w
        glEnd();
        const ClipVertex& first = g_clip_vertices[3];
        if (p.path == Path::k3DNow) {
            EXPECT_FLOAT_EQ(first.x, first.w);  // right plane first
        } else {
            EXPECT_FLOAT_EQ(first.z, -first.w);  // near plane first
        }
        EXPECT_EQ(Draws().size(), 1u);
    }
}

// The planes in the order each clipper takes them: triangles on the x87 paths near, far, right,
// left, top, bottom; triangles on the 3DNow! path and polygons on every path right, left, top,
// bottom, near, far. For every pair of planes, a triangle with one vertex outside each (and one
// inside) makes its first crossing on the plane that comes first.
TEST_F(Clipping, EveryPairOfPlanesInEachClippersOrder) {
    using Plane = ClipPlane;
    constexpr int kPlanes = kPlaneCount;
    const char* const names[kPlanes] = {"right", "left", "top", "bottom", "far", "near"};
    const Plane x87_triangles[kPlanes] = {kPlaneNear, kPlaneFar, kPlaneRight, kPlaneLeft, kPlaneTop, kPlaneBottom};
    const Plane others[kPlanes] = {kPlaneRight, kPlaneLeft, kPlaneTop, kPlaneBottom, kPlaneNear, kPlaneFar};
    // A vertex outside one plane only, for each plane (in the order of `names`); and one inside all.
    const float outside[kPlanes][3] = {{2, 0.1f, 0.2f},     {-2, -0.2f, 0.1f}, {0.15f, 2, -0.1f},
                                       {-0.1f, -2, 0.25f}, {0.2f, -0.15f, 2}, {-0.25f, 0.05f, -2}};
    const float inside[3] = {0.05f, 0.1f, -0.05f};
    auto rank = [](const Plane* order, Plane plane) { return std::find(order, order + kPlanes, plane) - order; };
    for (const PathCase& p : kAllPaths) {
        CreateOn(p);
        for (GLenum mode : {GL_TRIANGLES, GL_POLYGON}) {
            const Plane* order = mode == GL_TRIANGLES && p.path != Path::k3DNow ? x87_triangles : others;
            for (int a = 0; a < kPlanes; ++a) {
                for (int b = a + 1; b < kPlanes; ++b) {
                    const Plane pa = static_cast<Plane>(a), pb = static_cast<Plane>(b);
                    const Plane first = rank(order, pa) < rank(order, pb) ? pa : pb;
                    const Plane second = first == pa ? pb : pa;
                    SCOPED_TRACE(std::string(p.name) + (mode == GL_TRIANGLES ? " triangle " : " polygon ") +
                                 names[a] + " and " + names[b]);
                    draw_capture::Draws().clear();
                    glBegin(mode);
                    Vertex(inside[0], inside[1], inside[2]);
                    Vertex(outside[a][0], outside[a][1], outside[a][2]);
                    Vertex(outside[b][0], outside[b][1], outside[b][2]);
                    glEnd();
                    EXPECT_EQ(Draws().size(), 1u);
                    const ClipVertex& made = g_clip_vertices[3];
                    EXPECT_NEAR(PlaneDistance(first, made), 0.0f, 1e-4f * made.w);
                    EXPECT_GT(std::fabs(PlaneDistance(second, made)), 1e-2f * made.w);
                }
            }
        }
    }
}

TEST_F(Clipping, ColoursAndCoordinatesOfACrossingPoint) {
    // Edge from (0, 0) to (2, 0) crosses x = 1 at t = 0.5. Colour from 0 to 0xFF808003:
    // x87 masks each channel: alpha (moved down) 0x7F8000 and red 0x400000 keep their whole part,
    // green 0x4000, blue 1.5 rounds to 2; 3DNow! truncates every channel: blue 1.
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        auto arb = reinterpret_cast<void (*)(GLenum, GLfloat, GLfloat)>(
            reinterpret_cast<void (*)()>(wglGetProcAddress("glMultiTexCoord2fARB")));
        glBegin(GL_TRIANGLES);
        glColor4ub(0, 0, 0, 0);
        glTexCoord2f(0, 0);
        if (arb) arb(GL_TEXTURE1_ARB, 4, 8);
        Vertex(0, 0);
        glColor4ub(0x80, 0x80, 0x03, 0xFF);
        glTexCoord2f(1, 0.5f);
        if (arb) arb(GL_TEXTURE1_ARB, 6, 0);
        Vertex(2, 0);
        glColor4ub(0, 0, 0, 0);
        glTexCoord2f(0, 0);
        if (arb) arb(GL_TEXTURE1_ARB, 4, 8);
        Vertex(0, 0.5f);
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        // Walk from vertex 2 (inside) to 0: crossing 3 on edge 0-1, crossing 4 on edge 1-2.
        ASSERT_EQ(Draws()[0].indices, (std::vector<std::uint16_t>{2, 0, 3, 2, 3, 4}));
        const HwVertex& crossing = Draws()[0].drawn[2];
        EXPECT_EQ(Colour(crossing), p.path == Path::k3DNow ? 0x7F404001u : 0x7F404002u);
        if (w_layout) {
            EXPECT_FLOAT_EQ(hwv::WS0::get(&crossing), 0.5f);
            EXPECT_FLOAT_EQ(hwv::WT0::get(&crossing), 0.25f);
            EXPECT_FLOAT_EQ(hwv::WS1::get(&crossing), 5.0f);
            EXPECT_FLOAT_EQ(hwv::WT1::get(&crossing), 4.0f);
        } else {
            EXPECT_FLOAT_EQ(hwv::ZS::get(&crossing), 0.5f);
            EXPECT_FLOAT_EQ(hwv::ZT::get(&crossing), 0.25f);
        }
    }
}

TEST_F(Clipping, TrianglesOutsideTwoPlanes) {
    for (const PathCase& p : {kAllPaths[0], kAllPaths[5]}) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        // Right of the view at one vertex, below it at another: clipped, not dropped. What is left
        // is (0, 0), (1, 0.25), (1, -1), (0.25, -1): one square unit, 320 x 240 pixels, clockwise.
        glBegin(GL_TRIANGLES);
        Vertex(2, 0.5f);
        Vertex(0.5f, -2);
        Vertex(0, 0);
        glEnd();
        EXPECT_EQ(Draws().size(), 1u);
        EXPECT_NEAR(TotalArea(), -76800.0, 0.1);
        // Right and above, passing the top right corner on the outside: nothing is left, so
        // nothing is drawn.
        draw_capture::Draws().clear();
        glBegin(GL_TRIANGLES);
        Vertex(2, 0.5f);
        Vertex(0.5f, 2);
        Vertex(2, 2);
        glEnd();
        EXPECT_TRUE(Draws().empty());
    }
}

// ---- Room limits ----------------------------------------------------------------------------

TEST_F(Clipping, AFanNeedingMoreRoomThanTheListsHaveDrawsEveryPiece) {
    // 15000 thin wedges round a centre inside the view, their rims on a circle of radius 2 well
    // outside it: together they cover the whole view, 640 x 480 pixels. Every wedge is clipped and
    // makes new vertices, more than fit after the batch, and more indices than the list holds.
    constexpr int kRim = 15000;
    for (const PathCase& p : {kAllPaths[0], kAllPaths[4]}) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glBegin(GL_TRIANGLE_FAN);
        Vertex(0.1f, -0.05f);
        for (int k = 0; k <= kRim; ++k) {
            const double a = 2.0 * 3.14159265358979 * k / kRim;
            Vertex(static_cast<float>(2 * std::cos(a)), static_cast<float>(2 * std::sin(a)));
        }
        glEnd();
        EXPECT_GT(Draws().size(), 2u);
        EXPECT_NEAR(TotalArea(), 640.0 * 480.0, 30.0);
    }
}

// ---- Random triangles and polygons ----------------------------------------------------------

struct P4 {
    double x, y, z, w;
};

double Distance(int plane, const P4& p) {
    switch (plane) {
        case 0: return p.w - p.x;
        case 1: return p.x + p.w;
        case 2: return p.w - p.y;
        case 3: return p.y + p.w;
        case 4: return p.w - p.z;
        default: return p.z + p.w;
    }
}

// The polygon clipped against the six planes in double precision.
std::vector<P4> ReferenceClip(std::vector<P4> polygon) {
    for (int plane = 0; plane < 6; ++plane) {
        std::vector<P4> out;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const P4& p = polygon[(i + polygon.size() - 1) % polygon.size()];
            const P4& q = polygon[i];
            const double dp = Distance(plane, p), dq = Distance(plane, q);
            auto cross = [&] {
                const double t = dp / (dp - dq);
                return P4{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z), p.w + t * (q.w - p.w)};
            };
            if (dp >= 0) {
                out.push_back(p);
                if (dq < 0) out.push_back(cross());
            } else if (dq >= 0) {
                out.push_back(cross());
            }
        }
        polygon = out;
    }
    return polygon;
}

// Window area of a clipped polygon, signed as the fixture's triangle areas.
double ReferenceArea(const std::vector<P4>& polygon) {
    double area = 0;
    auto window = [](const P4& p) { return std::array<double, 2>{320 * p.x / p.w + 319.5, -240 * p.y / p.w + 239.5}; };
    for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
        const auto a = window(polygon[0]), b = window(polygon[k]), c = window(polygon[k + 1]);
        area += -0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
    }
    return area;
}

// glFrustum (-1, 1, -1, 1, 1, 10) applied to an eye-space point.
P4 Project(const std::array<float, 3>& e) {
    const double n = 1, f = 10;
    return {n * e[0], n * e[1], -(f + n) / (f - n) * e[2] - 2 * f * n / (f - n), -e[2]};
}

class RandomClipping : public Clipping {
protected:
    void SetUpView() {
        glMatrixMode(GL_PROJECTION);
        glFrustum(-1, 1, -1, 1, 1, 10);
        glMatrixMode(GL_MODELVIEW);
    }
    // Draws the eye-space polygon and checks what Ferrox received against the reference.
    void DrawAndCheck(GLenum mode, const std::vector<std::array<float, 3>>& points, bool exact_codes) {
        draw_capture::Draws().clear();
        glBegin(mode);
        for (const auto& e : points) glVertex3f(e[0], e[1], e[2]);
        glEnd();
        std::vector<P4> polygon;
        for (const auto& e : points) polygon.push_back(Project(e));
        const double expected = ReferenceArea(ReferenceClip(polygon));
        const double area = TotalArea();
        EXPECT_NEAR(area, expected, 0.05 + 2e-4 * std::fabs(expected));
        // Every vertex drawn lies inside every plane (the x87 clipper codes them exactly) and
        // holds its projection.
        for (const CapturedDraw& d : Draws()) {
            for (std::size_t i = 0; i < d.indices.size(); ++i) {
                const ClipVertex& c = g_clip_vertices[d.indices[i]];
                if (exact_codes) {
                    EXPECT_EQ(c.code, 0u);
                }
                const float slack = 1e-5f * c.w;
                EXPECT_GT(c.w, 0.0f);
                EXPECT_LE(std::fabs(c.x), c.w + slack);
                EXPECT_LE(std::fabs(c.y), c.w + slack);
                EXPECT_LE(std::fabs(c.z), c.w + slack);
                EXPECT_NEAR(WindowX(d.drawn[i]), 320.0 * c.x / c.w + 319.5, 2e-3);
                EXPECT_NEAR(WindowY(d.drawn[i]), -240.0 * c.y / c.w + 239.5, 2e-3);
            }
        }
    }
};

TEST_F(RandomClipping, TrianglesIncludingThoseBehindTheEye) {
    std::mt19937 random(14);
    std::uniform_real_distribution<float> across(-6, 6), depth(-12, 2);
    for (const PathCase& p : {kAllPaths[0], kAllPaths[3], kAllPaths[4], kAllPaths[5]}) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        SetUpView();
        for (int i = 0; i < 300; ++i) {
            SCOPED_TRACE(i);
            std::vector<std::array<float, 3>> points(3);
            for (auto& e : points) e = {across(random), across(random), depth(random)};
            DrawAndCheck(GL_TRIANGLES, points, p.path != Path::k3DNow);
        }
    }
}

// A convex polygon of n vertices on a tilted ellipse in eye space.
std::vector<std::array<float, 3>> Ellipse(std::mt19937& random, int n) {
    std::uniform_real_distribution<float> centre(-3, 3), radius(0.5f, 5), depth(-9, 0), tilt(-0.5f, 0.5f);
    const float cx = centre(random), cy = centre(random), cz = depth(random);
    const float rx = radius(random), ry = radius(random), tx = tilt(random), ty = tilt(random);
    std::vector<std::array<float, 3>> points;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / n;
        const float x = static_cast<float>(rx * std::cos(a)), y = static_cast<float>(ry * std::sin(a));
        points.push_back({cx + x, cy + y, cz + tx * x + ty * y});
    }
    return points;
}

TEST_F(RandomClipping, Polygons) {
    std::mt19937 random(66);
    std::uniform_int_distribution<int> sides(3, 70);
    for (const PathCase& p : {kAllPaths[0], kAllPaths[5]}) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        SetUpView();
        for (int i = 0; i < 150; ++i) {
            SCOPED_TRACE(i);
            DrawAndCheck(GL_POLYGON, Ellipse(random, sides(random)), p.path != Path::k3DNow);
        }
    }
}

TEST_F(RandomClipping, APolygonOf65IsClippedWholeAndOneOf66AsAFan) {
    std::mt19937 random(65);
    for (const PathCase& p : {kAllPaths[1], kAllPaths[4]}) {
        for (int n : {65, 66}) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(n));
            CreateOn(p);
            SetUpView();
            // A disc in front of the eye reaching past the left and bottom edges.
            std::vector<std::array<float, 3>> points;
            for (int k = 0; k < n; ++k) {
                const double a = 2.0 * 3.14159265358979 * k / n;
                points.push_back({static_cast<float>(-2 + 3 * std::cos(a)), static_cast<float>(-2 + 3 * std::sin(a)), -4});
            }
            DrawAndCheck(GL_POLYGON, points, p.path != Path::k3DNow);
            ASSERT_EQ(Draws().size(), 1u);
            EXPECT_TRUE(Draws()[0].indexed);
            EXPECT_EQ(Draws()[0].code, Flag() | (n == 65 ? 2u : 0u));  // one fan, or a list of triangles
        }
    }
}

TEST_F(Clipping, APolygonThatCannotBeClippedWholeIsClippedAsAFan) {
    // A projection with w = -z and no depth translation maps the eye to (0, 0, 0, 0): a polygon
    // through the eye cannot be drawn whole, so it goes triangle by triangle and only the
    // triangle that avoids the eye is drawn.
    const GLfloat projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
    for (const PathCase& p : {kAllPaths[0], kAllPaths[5]}) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glBegin(GL_POLYGON);
        Vertex(0, 0, -1);
        Vertex(0, 0, 0);
        Vertex(0.5f, 0, -2);
        Vertex(0, 0.5f, -2);
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Draws()[0].code, Flag() | 0);
        EXPECT_EQ(Draws()[0].indices, (std::vector<std::uint16_t>{0, 2, 3}));
    }
}

TEST(PlaneClipper, NeverWritesPastItsListOrTheVertexArrays) {
    // Triangle (0, 0), (2, 0), (0, 1) in clip space with w = 1: clipping at x = w gives four
    // vertices and makes two crossings.
    const ClipVertex corners[3] = {{0, 0, 0, 1, -1, -1, 0, 0, 0}, {2, 0, 0, 1, -1, -1, kClipRight, 0, 0},
                                   {0, 1, 0, 1, -1, -1, 0, 0, 0}};
    const std::uint16_t in[3] = {0, 1, 2};
    struct Case {
        const char* name;
        int capacity;
        int next_vertex;
        bool ok;
    };
    const Case cases[] = {
        {"room for all", 4, 3, true},
        {"list one short", 3, 3, false},
        {"room for one new vertex", 4, kBatchVertices - 1, false},
        {"room for two new vertices", 4, kBatchVertices - 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::copy(corners, corners + 3, g_clip_vertices);
        std::uint16_t out[5] = {0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF};
        int count = 3;
        int next_vertex = c.next_vertex;
        EXPECT_EQ(ClipRight(count, in, out, c.capacity, g_clip_vertices, g_vertices, next_vertex), c.ok);
        EXPECT_LE(next_vertex, kBatchVertices);
        EXPECT_EQ(out[c.capacity], 0xBEEF);
        if (c.ok) {
            EXPECT_EQ(count, 4);
            EXPECT_EQ(out[0], 2);
            EXPECT_EQ(out[1], 0);
        }
    }
}

}  // namespace
