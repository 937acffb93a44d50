// The unsupported entry points: each logs its name (and some arguments) and returns.
#include <type_traits>

#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

// Every stub that logs arguments, with the line its format gives for the arguments passed.
// %d and %x take the argument as a 32-bit integer (signed bytes and shorts sign-extended,
// unsigned ones zero-extended); %f takes floats widened to double.
TEST_F(GlovanTest, UnsupportedEntryPointsLogTheirCalls) {
    // Each row pairs a captureless lambda, which converts to a plain function pointer, with the
    // one debug line its stub must produce.
    struct Case {
        void (*call)();
        const char* line;
    };
    // The rows show the format rules at work: the four-component colour stubs log only their first
    // three components, glColor3ui's 0xFFFFFFFF prints as -1 through %d, and glCallLists shows its
    // 0x1401 type as 5121 in decimal while enums elsewhere print in hex.
    const Case cases[] = {
        {[] { glAccum(0x0100, 0.5f); }, "glAccum 100, 0.500000\n"},
        {[] { glCallList(0xFFFFFFFFu); }, "glCallList -1\n"},
        {[] { glCallLists(3, 0x1401, nullptr); }, "glCallLists 3, 5121\n"},
        {[] { glClearDepth(0.75); }, "glClearDepth 0.750000\n"},
        {[] { glColor3b(-1, 2, 3); }, "glColor3b -1, 2, 3\n"},
        {[] { glColor3d(0.125, -2.0, 3.5); }, "glColor3d 0.125000, -2.000000, 3.500000\n"},
        {[] { glColor3i(-7, 0, 70000); }, "glColor3i -7, 0, 70000\n"},
        {[] { glColor3s(-32768, 1, 32767); }, "glColor3s -32768, 1, 32767\n"},
        {[] { glColor3ub(255, 0, 128); }, "glColor3ub 255, 0, 128\n"},
        {[] { glColor3ui(0xFFFFFFFFu, 1, 2); }, "glColor3ui -1, 1, 2\n"},
        {[] { glColor3us(65535, 0, 9); }, "glColor3us 65535, 0, 9\n"},
        {[] { glColor4b(-128, 127, 0, 5); }, "glColor4b -128, 127, 0\n"},
        {[] { glColor4d(0.5, 0.25, 1.0, 0.75); }, "glColor4d 0.500000, 0.250000, 1.000000\n"},
        {[] { glColor4i(1, -2, 3, 4); }, "glColor4i 1, -2, 3\n"},
        {[] { glColor4s(-2, 0, 7, 9); }, "glColor4s -2, 0, 7\n"},
        {[] { glColor4ui(4, 5, 6, 7); }, "glColor4ui 4, 5, 6\n"},
        {[] { glColor4us(40000, 1, 2, 3); }, "glColor4us 40000, 1, 2\n"},
        {[] { glFogf(0x0B62, 0.25f); }, "glFogf b62, 0.250000\n"},
        {[] { glFogi(0x0B65, -3); }, "glFogi b65, -3\n"},
        {[] { glFogfv(0x0B65, nullptr); }, "glFogfv b65\n"},
        {[] { glFogiv(0x0B66, nullptr); }, "glFogiv b66\n"},
        {[] { glFrontFace(0x0901); }, "glFrontFace 901\n"},
        {[] { glGetBooleanv(0x0B71, nullptr); }, "glGetBooleanv b71\n"},
        {[] { glGetDoublev(0x0BA6, nullptr); }, "glGetDoublev ba6\n"},
        {[] { glGetLightfv(0x4001, 0x1200, nullptr); }, "glGetLightfv 4001\n"},
        {[] { glGetLightiv(0x4002, 0x1201, nullptr); }, "glGetLightiv 4002\n"},
        {[] { glGetMapdv(0x0D90, 0x0A00, nullptr); }, "glGetMapdv d90\n"},
        {[] { glGetMapfv(0x0D91, 0x0A01, nullptr); }, "glGetMapfv d91\n"},
        {[] { glGetMapiv(0x0D92, 0x0A02, nullptr); }, "glGetMapiv d92\n"},
        {[] { glGetMaterialfv(0x0404, 0x1600, nullptr); }, "glGetMaterialfv 404\n"},
        {[] { glGetMaterialiv(0x0405, 0x1601, nullptr); }, "glGetMaterialiv 405\n"},
        {[] { glGetPointerv(0x8090, nullptr); }, "glGetPointerv 8090\n"},
        {[] { glGetTexEnvfv(0x2300, 0x2200, nullptr); }, "glGetTexEnvfv 2300\n"},
        {[] { glGetTexEnviv(0x2301, 0x2201, nullptr); }, "glGetTexEnviv 2301\n"},
        {[] { glGetTexGeniv(0x2001, 0x2500, nullptr); }, "glGetTexGeniv 2001, 2500\n"},
        {[] { glGetTexGendv(0x2002, 0x2501, nullptr); }, "glGetTexGendv 2002, 2501\n"},
        {[] { glGetTexGenfv(0x2000, 0x2500, nullptr); }, "glGetTexGenfv 2000, 2500\n"},
        {[] { glLightf(0x4000, 0x1206, 2.5f); }, "glLightf 4000, 1206, 2.500000\n"},
        {[] { glLighti(0x4003, 0x1207, -6); }, "glLighti 4003, 1207, -6\n"},
        {[] { glLightfv(0x4004, 0x1203, nullptr); }, "glLightfv 4004, 1203\n"},
        {[] { glLightiv(0x4005, 0x1204, nullptr); }, "glLightiv 4005, 1204\n"},
        {[] { glLightModelf(0x0B52, 1.5f); }, "glLightModelf b52, 1.500000\n"},
        {[] { glLightModeli(0x0B51, -1); }, "glLightModeli b51, -1\n"},
        {[] { glLightModelfv(0x0B53, nullptr); }, "glLightModelfv b53\n"},
        {[] { glLightModeliv(0x81F8, nullptr); }, "glLightModeliv 81f8\n"},
        {[] { glMaterialf(0x0408, 0x1601, 64.0f); }, "glMaterialf 408, 1601, 64.000000\n"},
        {[] { glMateriali(0x0408, 0x1601, -4); }, "glMateriali 408, 1601, -4\n"},
        {[] { glMaterialfv(0x0404, 0x1602, nullptr); }, "glMaterialfv 404, 1602\n"},
        {[] { glMaterialiv(0x0405, 0x1603, nullptr); }, "glMaterialiv 405, 1603\n"},
        // A sample of those that log their name alone.
        {[] { glFlush(); }, "glFlush\n"},
        {[] { glMultMatrixf(nullptr); }, "glMultMatrixf\n"},
        {[] { glVertex4sv(nullptr); }, "glVertex4sv\n"},
    };
    // The count (49 argument-logging stubs plus 3 name-only samples) makes a dropped or added row
    // fail here rather than go unnoticed.
    ASSERT_EQ(std::size(cases), 49u + 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Clearing first leaves Log() holding only the line from this call.
        win32::debug_clear();
        c.call();
        EXPECT_EQ(Log(), std::vector<std::string>{c.line});
    }
}

// Calls an entry point with every argument zero (null pointers included) and answers its result
// as a number (0 for a function without result).
template <typename Result, typename... Args>
long long CallWithZeros(Result (*entry_point)(Args...)) {
    // if constexpr keeps a void entry point from being used as a value; Args{} value-initialises
    // each parameter, so integers and floats get zero and pointers get null.
    if constexpr (std::is_void_v<Result>) {
        entry_point(Args{}...);
        return 0;
    } else {
        // Widening every result to long long lets integer and boolean answers from any stub be
        // compared with 0 in one table.
        return static_cast<long long>(entry_point(Args{}...));
    }
}

// A stub's name for the trace and expected log line, plus a thunk that calls it with zeros.
struct NameOnlyStub {
    const char* name;
    long long (*call)();
};
// X-macro table: entry_points.inc expands GL_ENTRY, GL_UNSUPPORTED_LOG or GL_UNSUPPORTED once per
// entry point, and because the first two are defined empty, only name-only stubs become rows, each
// a lambda calling CallWithZeros on that function's address.
const NameOnlyStub kNameOnlyStubs[] = {
#define GL_ENTRY(type, name, params)
#define GL_UNSUPPORTED_LOG(type, name, params, format, ...)
#define GL_UNSUPPORTED(type, name, params) {#name, [] { return CallWithZeros(&name); }},
#include "opengl/entry_points.inc"
};

TEST_F(GlovanTest, EveryOtherUnsupportedEntryPointLogsItsNameAloneAndAnswersZero) {
    // 218 + 6 fixes how many GL_UNSUPPORTED entries the include file yields, so a change to that
    // list shows up here.
    ASSERT_EQ(std::size(kNameOnlyStubs), 218u + 6u);
    for (const NameOnlyStub& stub : kNameOnlyStubs) {
        SCOPED_TRACE(stub.name);
        win32::debug_clear();
        // Both the zero answer and a log line of exactly the name plus a newline are required for
        // every stub.
        EXPECT_EQ(stub.call(), 0);
        EXPECT_EQ(Log(), std::vector<std::string>{std::string(stub.name) + "\n"});
    }
}

// Queries are checked for their answer alone; only glGetLightfv's log line is asserted, since the
// log is cleared just before it.
TEST_F(GlovanTest, UnsupportedQueriesAnswerZeroAndWriteNothing) {
    EXPECT_EQ(glIsTexture(5), GL_FALSE);
    EXPECT_EQ(glIsEnabled(0x0B71), GL_FALSE);
    EXPECT_EQ(glIsList(1), GL_FALSE);
    EXPECT_EQ(glGenLists(10), 0u);
    EXPECT_EQ(glRenderMode(0x1C00), 0);
    GLuint names[2] = {1, 2};
    // Filling the output with 7 rather than 0 makes any write by glAreTexturesResident visible.
    GLboolean resident[2] = {7, 7};
    EXPECT_EQ(glAreTexturesResident(2, names, resident), GL_FALSE);
    EXPECT_EQ(resident[0], 7);
    // The 9s likewise show glGetLightfv leaves its output buffer untouched while still logging its
    // light argument in hex.
    GLfloat light[4] = {9, 9, 9, 9};
    win32::debug_clear();
    glGetLightfv(0x4000, 0x1200, light);
    EXPECT_EQ(light[0], 9);
    EXPECT_EQ(Log(), std::vector<std::string>{"glGetLightfv 4000\n"});
}

}  // namespace
