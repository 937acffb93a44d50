// Client arrays: strides and sizes as the application gave them, the formats logged, and the
// arrays drawn through glArrayElement and glDrawElements on every path.
#include "tests/opengl/glovan/drawing_fixture.h"

namespace {

// Adds only SpoilRecords to the drawing fixture, for the tests whose area checks depend on a
// freshly written w.
class VertexArrays : public DrawingTest {
protected:
    // Leaves a w other than 1 where the Z layout keeps it, as an earlier frame's records would.
    static void SpoilRecords() {
        // Every record in g_vertices gets 7 in its ZRhw slot. On the paths whose transform reads
        // this slot, the area checks later hold only when the vertex writer stores its own w over
        // this value.
        for (HwVertex& v : g_vertices) hwv::ZRhw::put(&v, 7.0f);
    }
};

// Element i of an array of `stride` bytes whose first float components are `values`.
template <typename T>
void Put(std::vector<unsigned char>& bytes, int stride, int i, std::initializer_list<T> values) {
    // k counts the components already written, so component k of element i lands at byte i *
    // stride + k * sizeof(T). With stride 16 and floats, element 2's third component starts at 32
    // + 8 = 40.
    int k = 0;
    for (T v : values) std::memcpy(&bytes[static_cast<std::size_t>(i * stride) + sizeof(T) * k++], &v, sizeof(T));
}

TEST_F(VertexArrays, StridesAndSizesAsGiven) {
    // Each case gives the sizes and strides for the three pointer calls and the exact log lines
    // expected, empty when nothing is logged.
    struct Case {
        const char* name;
        GLint vertex_size;
        GLsizei vertex_stride;  // 0: packed
        GLint colour_size;
        GLsizei colour_stride;
        GLsizei texcoord_stride;
        std::vector<std::string> log;
    };
    // The log shows each GL type in hex: 1406 for GL_FLOAT and 1401 for GL_UNSIGNED_BYTE. The
    // third case logs a texture stride of 8 although it equals the packed size, and in both logged
    // cases the vertices must still come out right.
    const Case cases[] = {
        {"the formats read without a word", 3, 16, 4, 0, 0, {}},
        {"packed positions, padded colours and coordinates", 3, 0, 4, 6, 12,
         {"glVertexPointer: BAD INPUT ARRAY size 3 type 1406 stride 0\n",
          "glColorPointer: BAD INPUT ARRAY size 4 type 1401 stride 6\n",
          "glTexCoordPointer: BAD INPUT ARRAY size 2 type 1406 stride 12\n"}},
        {"two-component positions, three-component colours", 2, 20, 3, 0, 8,
         {"glVertexPointer: BAD INPUT ARRAY size 2 type 1406 stride 20\n",
          "glColorPointer: BAD INPUT ARRAY size 3 type 1401 stride 0\n",
          "glTexCoordPointer: BAD INPUT ARRAY size 2 type 1406 stride 8\n"}},
    };
    // Positions (i/4, -i/4, i/8), colours (0x10 i, 0x20, 0x30, 0x40 + i), coordinates (i, 2i).
    for (const PathCase& p : kAllPaths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.name);
            CreateOn(p);
            // The given stride, or the packed size when it is 0: 4 * 3 = 12 bytes for three
            // floats, 3 for three-byte colours, 8 for two texture floats.
            const int vs = c.vertex_stride ? c.vertex_stride : 4 * c.vertex_size;
            const int cs = c.colour_stride ? c.colour_stride : c.colour_size;
            const int ts = c.texcoord_stride ? c.texcoord_stride : 8;
            // Each array is exactly as long as its three elements need, so a read past an element
            // is caught.
            std::vector<unsigned char> positions(2 * vs + 4 * c.vertex_size), colours(2 * cs + c.colour_size),
                coordinates(2 * ts + 8);
            for (int i = 0; i < 3; ++i) {
                const float f = static_cast<float>(i);
                if (c.vertex_size == 3)
                    Put<float>(positions, vs, i, {f / 4, -f / 4, f / 8});
                else
                    Put<float>(positions, vs, i, {f / 4, -f / 4});
                // Red grows by 0x10 per element and alpha is 0x40 + i, so reading the wrong
                // element or the wrong size changes the packed colour.
                const GLubyte r = static_cast<GLubyte>(0x10 * i), a = static_cast<GLubyte>(0x40 + i);
                if (c.colour_size == 4)
                    Put<GLubyte>(colours, cs, i, {r, 0x20, 0x30, a});
                else
                    Put<GLubyte>(colours, cs, i, {r, 0x20, 0x30});
                Put<float>(coordinates, ts, i, {f, 2 * f});
            }
            // The strides go in as the case gives them, 0 included, so the checks below hold only
            // if the library itself turns 0 into the packed size.
            glVertexPointer(c.vertex_size, GL_FLOAT, c.vertex_stride, positions.data());
            glColorPointer(c.colour_size, GL_UNSIGNED_BYTE, c.colour_stride, colours.data());
            glTexCoordPointer(2, GL_FLOAT, c.texcoord_stride, coordinates.data());
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glBegin(GL_TRIANGLES);
            for (int i = 0; i < 3; ++i) glArrayElement(i);
            glEnd();
            EXPECT_EQ(Log(), c.log);
            ASSERT_EQ(Draws().size(), 1u);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                const HwVertex& v = Draws()[0].drawn[i];
                const float f = static_cast<float>(i);
                // Window x = 320 x + 319.5, y = -240 y + 239.5 (identity matrices).
                EXPECT_FLOAT_EQ(hwv::X::get(&v), 80 * f + 319.5f);
                EXPECT_FLOAT_EQ(hwv::Y::get(&v), 60 * f + 239.5f);
                EXPECT_FLOAT_EQ(Rhw(v), 0.05f);
                if (!w_layout) {
                    EXPECT_FLOAT_EQ(hwv::ZDepth::get(&v), c.vertex_size == 3 ? f / 8 : 0.0f);
                }
                // The colour packs alpha, red, green and blue from the high byte down. Three-byte
                // colours get alpha 0xFF, so element 2 is 0x42202030 with four bytes and
                // 0xFF202030 with three.
                const std::uint32_t alpha = c.colour_size == 4 ? 0x40u + i : 0xFFu;
                EXPECT_EQ(Colour(v), alpha << 24 | (0x10u * i) << 16 | 0x2030u);
                EXPECT_EQ(w_layout ? hwv::WS0::get(&v) : hwv::ZS::get(&v), f);
                EXPECT_EQ(w_layout ? hwv::WT0::get(&v) : hwv::ZT::get(&v), 2 * f);
            }
        }
    }
}

TEST_F(VertexArrays, SecondUnitCoordinatesOnTheWLayout) {
    CreateOn(Path::kCmov, Layout::kW);
    // Positions are three floats at a 16-byte stride, and the texture arrays are packed pairs.
    // Vertex 2 therefore reads (5, 6) for unit 0 and (11, 12) for unit 1.
    const float positions[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const float unit0[] = {1, 2, 3, 4, 5, 6};
    const float unit1[] = {7, 8, 9, 10, 11, 12};
    auto client_unit = reinterpret_cast<void (*)(GLenum)>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("glClientActiveTextureARB")));
    ASSERT_TRUE(client_unit);
    glVertexPointer(3, GL_FLOAT, 16, positions);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, unit0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Pointer and enable calls go to the client unit selected at the time. Switching back to unit
    // 0 afterwards leaves unit 1's array set, as the WS1 and WT1 checks show.
    client_unit(GL_TEXTURE1_ARB);
    glTexCoordPointer(2, GL_FLOAT, 0, unit1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    client_unit(GL_TEXTURE0_ARB);
    glColor4ub(1, 2, 3, 4);  // no colour array: the current colour
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) glArrayElement(i);
    glEnd();
    ASSERT_EQ(Draws().size(), 1u);
    const HwVertex& v = Draws()[0].drawn[2];
    EXPECT_EQ(hwv::WS0::get(&v), 5.0f);
    EXPECT_EQ(hwv::WT0::get(&v), 6.0f);
    EXPECT_EQ(hwv::WS1::get(&v), 11.0f);
    EXPECT_EQ(hwv::WT1::get(&v), 12.0f);
    // The current colour packs as 0xAARRGGBB, so glColor4ub(1, 2, 3, 4) gives 0x04010203.
    EXPECT_EQ(hwv::WColour::get(&v), 0x04010203u);
    win32::debug_clear();
    // The ARB client selector refuses the SGIS enum and logs it in hex: 835f is GL_TEXTURE1_SGIS.
    client_unit(GL_TEXTURE1_SGIS);
    EXPECT_EQ(Log(), std::vector<std::string>{"glClientActiveTextureARB: Unknown target 835f\n"});
}

TEST_F(VertexArrays, WhatIsNotAppended) {
    CreateOn(Path::k3DNow, Layout::kZ);
    const float positions[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const double doubles[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    glBegin(GL_TRIANGLES);
    // Without the vertex array nothing is appended.
    glVertexPointer(3, GL_FLOAT, 16, positions);
    glArrayElement(0);
    EXPECT_EQ(g_batch.count, 0);
    EXPECT_EQ(Log(), std::vector<std::string>{"glArrayElement: Sent without Vertex array enabled\n"});
    // An element type Glovan does not read is not used.
    win32::debug_clear();
    // The type is refused by glVertexPointer itself, which logs it as 140a, GL_DOUBLE in hex.
    glVertexPointer(3, GL_DOUBLE, 0, doubles);
    glEnableClientState(GL_VERTEX_ARRAY);
    glArrayElement(0);
    EXPECT_EQ(g_batch.count, 0);
    EXPECT_EQ(Log(), std::vector<std::string>{"glVertexPointer: BAD INPUT ARRAY size 3 type 140a stride 0\n"});
    // Nor an index below the array.
    glVertexPointer(3, GL_FLOAT, 16, positions);
    glArrayElement(-1);
    EXPECT_EQ(g_batch.count, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glArrayElement(0);
    EXPECT_EQ(g_batch.count, 0);
    glEnd();

    win32::debug_clear();
    // GL_NORMAL_ARRAY, 8075 in hex, and an arbitrary 0x1234 are both refused and logged.
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(0x1234);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Unknown input 8075 to glEnableClientState\n",
                                               "Unknown input 1234 to glDisableClientState\n"}));
}

TEST_F(VertexArrays, DrawElements) {
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        // A square of four corners drawn as two triangles by index; 3DNow! Z reads the w that
        // the array element writer sets.
        const float corners[] = {-0.5f, -0.5f, 0, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0.5f, 0, 0, -0.5f, 0.5f, 0, 0};
        const GLuint indices[] = {0, 1, 2, 0, 2, 3};
        SpoilRecords();
        glVertexPointer(3, GL_FLOAT, 16, corners);
        glEnableClientState(GL_VERTEX_ARRAY);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, indices);
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Triangles().size(), 2u);
        EXPECT_NEAR(TotalArea(), 320.0 * 240.0, 1e-2);  // half the view in each direction
        const GLushort shorts[] = {0, 1, 2};
        // 16-bit indices are refused. The log shows mode 4, GL_TRIANGLES, and type 1403,
        // GL_UNSIGNED_SHORT, and no draw is added, so the count stays 1.
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, shorts);
        EXPECT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Log(), std::vector<std::string>{"glDrawElements: bad type, mode 4 count 3 type 1403\n"});
    }
}

TEST_F(VertexArrays, Vertex2fWritesTheWTheZTransformReads) {
    for (const PathCase& p : kAllPaths) {
        SCOPED_TRACE(p.name);
        CreateOn(p);
        SpoilRecords();
        glBegin(GL_TRIANGLES);
        glVertex2f(-0.5f, -0.5f);
        glVertex2f(0.5f, -0.5f);
        glVertex2f(0.5f, 0.5f);
        glEnd();
        ASSERT_EQ(Draws().size(), 1u);
        // The corners make a right triangle with legs of 320 and 240 pixels, so its area is 320 *
        // 240 / 2 = 38400. This must hold on every path, including those whose transform reads the
        // w that SpoilRecords overwrote.
        EXPECT_NEAR(TotalArea(), 160.0 * 240.0, 1e-2);
    }
}

}  // namespace
