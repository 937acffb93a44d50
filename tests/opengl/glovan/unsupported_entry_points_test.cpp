// A sample of the unsupported entry points: each logs its name (and some arguments) and returns.
#include "opengl/gl_types.h"
#include "tests/opengl/glovan/glovan_fixture.h"

#define GL_STUB(name, params) extern "C" void name params;
#define GL_STUB_ZERO(type, name, params) extern "C" type name params;
#define GL_STUB_LOG(name, params, format, ...) extern "C" void name params;
#include "opengl/unsupported_entry_points.inc"
#undef GL_STUB
#undef GL_STUB_ZERO
#undef GL_STUB_LOG

namespace {

TEST_F(GlovanTest, UnsupportedEntryPointsLogTheirCalls) {
    struct Case {
        void (*call)();
        const char* line;
    };
    const Case cases[] = {
        {[] { glColor4d(0.5, 0.25, 1.0, 0.75); }, "glColor4d 0.500000, 0.250000, 1.000000\n"},
        {[] { glColor3b(-1, 2, 3); }, "glColor3b -1, 2, 3\n"},
        {[] { glColor3ub(255, 0, 128); }, "glColor3ub 255, 0, 128\n"},
        {[] { glColor4s(-2, 0, 7, 9); }, "glColor4s -2, 0, 7\n"},
        {[] { glAccum(0x0100, 0.5f); }, "glAccum 100, 0.500000\n"},
        {[] { glCallLists(3, 0x1401, nullptr); }, "glCallLists 3, 5121\n"},
        {[] { glLightf(0x4000, 0x1206, 2.5f); }, "glLightf 4000, 1206, 2.500000\n"},
        {[] { glMateriali(0x0408, 0x1601, -4); }, "glMateriali 408, 1601, -4\n"},
        {[] { glGetTexGenfv(0x2000, 0x2500, nullptr); }, "glGetTexGenfv 2000, 2500\n"},
        {[] { glFogfv(0x0B65, nullptr); }, "glFogfv b65\n"},
        {[] { glFlush(); }, "glFlush\n"},
        {[] { glMultMatrixf(nullptr); }, "glMultMatrixf\n"},
        {[] { glVertex4sv(nullptr); }, "glVertex4sv\n"},
    };
    for (const Case& c : cases) {
        win32::debug_clear();
        c.call();
        EXPECT_EQ(Log(), std::vector<std::string>{c.line});
    }
}

TEST_F(GlovanTest, UnsupportedQueriesAnswerZeroAndWriteNothing) {
    EXPECT_EQ(glIsTexture(5), GL_FALSE);
    EXPECT_EQ(glIsEnabled(0x0B71), GL_FALSE);
    EXPECT_EQ(glIsList(1), GL_FALSE);
    EXPECT_EQ(glGenLists(10), 0u);
    EXPECT_EQ(glRenderMode(0x1C00), 0);
    GLuint names[2] = {1, 2};
    GLboolean resident[2] = {7, 7};
    EXPECT_EQ(glAreTexturesResident(2, names, resident), GL_FALSE);
    EXPECT_EQ(resident[0], 7);
    GLfloat light[4] = {9, 9, 9, 9};
    win32::debug_clear();
    glGetLightfv(0x4000, 0x1200, light);
    EXPECT_EQ(light[0], 9);
    EXPECT_EQ(Log(), std::vector<std::string>{"glGetLightfv 4000\n"});
}

}  // namespace
