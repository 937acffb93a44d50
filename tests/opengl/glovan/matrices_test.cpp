// The matrix entry points against a double-precision reference, the stacks and their limits.
#include <cmath>
#include <cstring>

#include "opengl/matrices.h"
#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

using Mat = std::array<double, 16>;  // OpenGL column order

Mat Identity() {
    Mat m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// a x b in OpenGL terms.
Mat Mul(const Mat& a, const Mat& b) {
    // Element 4j + i is row i, column j in column order, so c(i, j) sums a(i, k) b(k, j) and c = a
    // x b; applied to a vertex, b acts first.
    Mat c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) c[4 * j + i] += a[4 * k + i] * b[4 * j + k];
    return c;
}

// The translation sits in the fourth column, elements 12 to 14.
Mat Translate(double x, double y, double z) {
    Mat m = Identity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}
Mat Scale(double x, double y, double z) {
    Mat m = Identity();
    m[0] = x, m[5] = y, m[10] = z;
    return m;
}
Mat RotateZ(double degrees) {
    // The shortened pi makes a quarter turn leave the cosine at about 3.97e-13 instead of 0; the
    // hand-worked quarter-turn checks below expect exactly that residue.
    double r = degrees * 3.141592653589 / 180, c = std::cos(r), s = std::sin(r);
    Mat m = Identity();
    // Element 1 is row 1, column 0, so s below the diagonal turns +x towards +y.
    m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
    return m;
}
Mat RotateX(double degrees) {
    double r = degrees * 3.141592653589 / 180, c = std::cos(r), s = std::sin(r);
    Mat m = Identity();
    m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    return m;
}
Mat RotateY(double degrees) {
    double r = degrees * 3.141592653589 / 180, c = std::cos(r), s = std::sin(r);
    Mat m = Identity();
    // About y the signs swap places compared with x and z: -s in row 2, column 0 and +s in row 0,
    // column 2.
    m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    return m;
}
Mat Frustum(double l, double r, double b, double t, double n, double f) {
    Mat m{};
    // Element 11 = -1 puts -z into w, and element 15 stays 0 because the matrix starts from zeros.
    m[0] = 2 * n / (r - l), m[5] = 2 * n / (t - b), m[8] = (r + l) / (r - l), m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n), m[11] = -1, m[14] = -2 * f * n / (f - n);
    return m;
}
Mat Ortho(double l, double r, double b, double t, double n, double f) {
    Mat m = Identity();
    // Element 15 stays 1 from Identity, unlike Frustum.
    m[0] = 2 / (r - l), m[5] = 2 / (t - b), m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l), m[13] = -(t + b) / (t - b), m[14] = -(f + n) / (f - n);
    return m;
}

// The allowance grows with the expected value: at the default 1e-5, an element of 1000 may be off
// by about 0.01. A tolerance of 0 demands exact equality.
void ExpectNear(const GLfloat* actual, const Mat& expected, double tolerance = 1e-5) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * (1 + std::fabs(expected[i]))) << "element " << i;
}

class Matrices : public GlovanTest {
protected:
    void SetUp() override {
        GlovanTest::SetUp();
        FullScreen();
        // Each test needs a created context; without one the entry points do nothing, as the last
        // test shows.
        ASSERT_TRUE(Create());
        // Clearing here drops whatever creation logged, so Log() and Logged() see only the test's
        // own lines.
        win32::debug_clear();
    }
};

TEST_F(Matrices, SequenceMatchesDoublePrecisionReference) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, -2.0f, -10.0f);
    glRotatef(30.0f, 0, 0, 1);
    glRotatef(-45.0f, 1, 0, 0);
    glScalef(2.0f, 3.0f, 0.5f);
    Mat projection = Frustum(-1, 1, -0.75, 0.75, 1, 1000);
    // Each entry point multiplies the current matrix on the right, so the reference nests the
    // products in call order and the scale reaches a vertex first.
    Mat modelview = Mul(Mul(Mul(Translate(0.5, -2, -10), RotateZ(30)), RotateX(-45)), Scale(2, 3, 0.5));
    ExpectNear(g_matrices.projection, projection);
    ExpectNear(g_matrices.modelview, modelview);

    // The entry points only mark the combined matrix stale; it is recomputed only by
    // UpdateCombinedMatrix.
    EXPECT_TRUE(g_matrices.combined_stale);
    UpdateCombinedMatrix();
    EXPECT_FALSE(g_matrices.combined_stale);
    Mat combined = Mul(projection, modelview);
    for (double& e : combined) e *= 20.0;  // the W-buffer scale before any depth range
    ExpectNear(g_matrices.combined, combined, 1e-4);

    GLfloat read[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, read);
    // memcmp requires glGetFloatv to hand back the stored floats bit for bit, not merely close
    // values.
    EXPECT_EQ(std::memcmp(read, g_matrices.modelview, sizeof read), 0);
    glGetFloatv(GL_PROJECTION_MATRIX, read);
    EXPECT_EQ(std::memcmp(read, g_matrices.projection, sizeof read), 0);
    // An unknown pname is logged with its value in bare hex, so 0x1234 appears as 1234.
    glGetFloatv(0x1234, read);
    EXPECT_TRUE(Logged("glGetFloatv: Unknown param 1234"));
}

// Matrices worked out by hand from the entry points' formulas; every value is exact in floats.
TEST_F(Matrices, HandWorkedFrustumOrthoAndRotations) {
    struct Case {
        const char* name;
        // The captureless lambdas in the table convert to this plain function pointer.
        void (*build)();
        GLfloat expected[16];
    };
    const Case cases[] = {
        // (l, r, b, t, n, f) = (0, 2, 0, 1, 1, 3): 2n/(r-l) = 1, 2n/(t-b) = 2, (r+l)/(r-l) = 1,
        // (t+b)/(t-b) = 1, -(f+n)/(f-n) = -2, -2fn/(f-n) = -3.
        {"frustum", [] { glFrustum(0, 2, 0, 1, 1, 3); }, {1, 0, 0, 0, 0, 2, 0, 0, 1, 1, -2, -1, 0, 0, -3, 0}},
        // (l, r, b, t, n, f) = (-1, 3, -2, 2, 1, 5): 2/(r-l) = 0.5, 2/(t-b) = 0.5, -2/(f-n) = -0.5,
        // -(r+l)/(r-l) = -0.5, -(t+b)/(t-b) = 0, -(f+n)/(f-n) = -1.5.
        {"ortho", [] { glOrtho(-1, 3, -2, 2, 1, 5); }, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, -0.5f, 0, -1.5f, 1}},
        {"translate", [] { glTranslatef(1, 2, 3); }, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"scale", [] { glScalef(2, 3, 4); }, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        // Translate, then scale: the translation column is unchanged, the diagonal scaled.
        {"translate x scale", [] { glTranslatef(1, 2, 3); glScalef(2, 3, 4); },
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}},
        // Scale, then translate: the translation is scaled too.
        {"scale x translate", [] { glScalef(2, 3, 4); glTranslatef(1, 2, 3); },
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting before each case keeps the cases from accumulating. No glMatrixMode is called,
        // so even glFrustum and glOrtho land on the model-view matrix, which is what is compared.
        glLoadIdentity();
        c.build();
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(g_matrices.modelview[i], c.expected[i]) << "element " << i;
    }

    // A quarter turn about each axis: sine 1 where the rotation puts s, -1 where it puts -s; the
    // cosine is about 4e-13 (pi shortened to 3.141592653589).
    struct Rotation {
        GLfloat x, y, z;
        // These are indices into the column-order matrix. For x, +s is at 6 (row 2, column 1), -s
        // at 9, the untouched axis diagonal at 0, and the cosines at 5 and 10, matching RotateX.
        int plus_sine, minus_sine, one;
        int cosines[2];
    };
    const Rotation rotations[] = {
        {1, 0, 0, 6, 9, 0, {5, 10}},
        {0, 1, 0, 8, 2, 5, {0, 10}},
        {0, 0, 1, 1, 4, 10, {0, 5}},
    };
    for (const Rotation& r : rotations) {
        SCOPED_TRACE(r.plus_sine);
        glLoadIdentity();
        glRotatef(90, r.x, r.y, r.z);
        const GLfloat* m = g_matrices.modelview;
        EXPECT_FLOAT_EQ(m[r.plus_sine], 1);
        EXPECT_FLOAT_EQ(m[r.minus_sine], -1);
        EXPECT_FLOAT_EQ(m[r.one], 1);
        EXPECT_FLOAT_EQ(m[15], 1);
        // The residue follows from cos(pi/2 - e) ≈ e, with e = (pi - 3.141592653589) x 90 / 180 ≈
        // 7.93e-13 / 2 ≈ 3.97e-13.
        for (int i : r.cosines) EXPECT_NEAR(m[i], 3.97e-13, 0.05e-13) << "element " << i;
        int others = 0;
        // Element 15 is checked above, so the scan stops at 14. Every element not named in the
        // table must be exactly zero.
        for (int i = 0; i < 15; ++i)
            if (i != r.plus_sine && i != r.minus_sine && i != r.one && i != r.cosines[0] && i != r.cosines[1])
                others += m[i] != 0;
        EXPECT_EQ(others, 0);
    }
}

TEST_F(Matrices, CombinedIsProjectionTimesModelViewTimesTwenty) {
    // Projection glOrtho(0, 2, 0, 2, -1, 1): diagonal 1, 1, -1, 1 and translation (-1, -1, 0).
    // Model-view glTranslatef(1, 2, 3). Projection x model-view moves (1, 2, 3) to
    // (1 - 1, 2 - 1, -3 + 0) = (0, 1, -3); every element is then multiplied by 20.
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 2, 0, 2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    UpdateCombinedMatrix();
    // Element 13 is 20 x (1 x 2 - 1) = 20, and element 14 is 20 x (-1 x 3) = -60.
    const GLfloat expected[16] = {20, 0, 0, 0, 0, 20, 0, 0, 0, 0, -20, 0, 0, 20, -60, 20};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(g_matrices.combined[i], expected[i]) << "element " << i;
}

TEST_F(Matrices, MatMulTakesRowsOfAAndColumnsOfB) {
    // destination[4i + j] = sum over k of a[4i + k] b[4k + j]: with a a translation by (1, 2, 3)
    // and b a scale by (2, 3, 4), the translation row of a is scaled: (2, 6, 12).
    const GLfloat a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const GLfloat b[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    const GLfloat expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1};
    // Both settings of the flag must yield the identical product, since EXPECT_EQ compares the
    // floats exactly.
    for (bool three_d_now : {false, true}) {
        SCOPED_TRACE(three_d_now);
        g_context.has_3dnow = three_d_now;
        GLfloat product[16];
        MatMul4x4(product, a, b);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(product[i], expected[i]) << "element " << i;
    }
}

TEST_F(Matrices, OffCentreFrustumAndRotationAboutY) {
    glMatrixMode(GL_PROJECTION);
    glFrustum(-0.5, 1.5, -2, 0.25, 0.5, 200);
    // With l ≠ -r and b ≠ -t, elements 8 and 9 of the frustum are nonzero: (1.5 - 0.5) / 2 = 0.5
    // and (0.25 - 2) / 2.25 ≈ -0.78.
    ExpectNear(g_matrices.projection, Frustum(-0.5, 1.5, -2, 0.25, 0.5, 200));
    glMatrixMode(GL_MODELVIEW);
    glRotatef(-60, 0, 1, 0);
    glRotatef(20, 0, 1, 0.5f);  // y is 1.0: about y only
    ExpectNear(g_matrices.modelview, Mul(RotateY(-60), RotateY(20)));
}

TEST_F(Matrices, EveryChangeMarksTheCombinedMatrixStale) {
    struct Case {
        const char* name;
        GLenum mode;
        void (*change)();
    };
    const Case cases[] = {
        {"load identity", GL_MODELVIEW, [] { glLoadIdentity(); }},
        {"load matrix", GL_PROJECTION, [] {
             const GLfloat m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
             glLoadMatrixf(m);
         }},
        {"translate", GL_MODELVIEW, [] { glTranslatef(1, 0, 0); }},
        {"scale", GL_PROJECTION, [] { glScalef(1, 2, 1); }},
        {"rotate", GL_MODELVIEW, [] { glRotatef(10, 1, 0, 0); }},
        {"frustum", GL_PROJECTION, [] { glFrustum(-1, 1, -1, 1, 1, 10); }},
        {"ortho", GL_MODELVIEW, [] { glOrtho(-1, 1, -1, 1, -1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glMatrixMode(c.mode);
        // Clearing the flag first proves that the change itself sets it again. The modes
        // alternate, so both matrices are covered, and glOrtho acts on the model-view matrix.
        UpdateCombinedMatrix();
        ASSERT_FALSE(g_matrices.combined_stale);
        c.change();
        EXPECT_TRUE(g_matrices.combined_stale);
    }
}

TEST_F(Matrices, OrthoAndLoadMatrix) {
    glMatrixMode(GL_PROJECTION);
    // Swapping bottom and top flips y: element 5 is 2 / (0 - 480) = -1/240 and element 13 is -(480
    // + 0) / (0 - 480) = 1.
    glOrtho(0, 640, 480, 0, -1, 1);
    ExpectNear(g_matrices.projection, Ortho(0, 640, 480, 0, -1, 1));
    GLfloat m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<GLfloat>(i) * 0.25f;
    glLoadMatrixf(m);
    EXPECT_EQ(std::memcmp(g_matrices.projection, m, sizeof m), 0);
}

TEST_F(Matrices, TranslateThenScaleScalesAVertexFirst) {
    glTranslatef(10, 0, 0);
    glScalef(2, 2, 2);
    const GLfloat* m = g_matrices.modelview;
    // (1, 1, 1, 1) -> (12, 2, 2, 1)
    EXPECT_FLOAT_EQ(m[0] + m[4] + m[8] + m[12], 12);
    EXPECT_FLOAT_EQ(m[1] + m[5] + m[9] + m[13], 2);
    EXPECT_FLOAT_EQ(m[2] + m[6] + m[10] + m[14], 2);
}

TEST_F(Matrices, RotationAboutAxesOnly) {
    glRotatef(90, 0, 0, 1);
    EXPECT_FLOAT_EQ(g_matrices.modelview[1], 1);
    EXPECT_FLOAT_EQ(g_matrices.modelview[4], -1);
    // The shortened pi leaves the cosine at about 4e-13.
    EXPECT_NEAR(g_matrices.modelview[0], 3.97e-13, 0.05e-13);
    EXPECT_NEAR(g_matrices.modelview[5], 3.97e-13, 0.05e-13);

    glLoadIdentity();
    glRotatef(45, 1, 1, 0);  // x is 1.0: about x only
    ExpectNear(g_matrices.modelview, RotateX(45));

    // Neither (-1, 0, 0) nor the unit axis (0.6, 0.8, 0) is taken as an axis. Each leaves the
    // matrix exactly at identity and logs one line.
    for (const auto& axis : {std::array<GLfloat, 3>{-1, 0, 0}, {0.6f, 0.8f, 0}}) {
        win32::debug_clear();
        glLoadIdentity();
        glRotatef(30, axis[0], axis[1], axis[2]);
        ExpectNear(g_matrices.modelview, Identity(), 0);
        EXPECT_EQ(Log(), std::vector<std::string>{"glRotatef: attempt to rotate around arbitrary axis\n"});
    }
}

TEST_F(Matrices, StackLimits) {
    // Thirty-two pushes fit without a log line. The thirty-third is refused and the depth stays at
    // 32.
    for (int i = 0; i < 32; ++i) glPushMatrix();
    EXPECT_TRUE(Log().empty());
    glPushMatrix();
    EXPECT_EQ(Log(), std::vector<std::string>{"glPushMatrix: Overflowed GL matrix stack\n"});
    EXPECT_EQ(g_matrices.modelview_depth, 32);

    glMatrixMode(GL_PROJECTION);  // the other stack is unaffected
    glPushMatrix();
    EXPECT_EQ(g_matrices.projection_depth, 1);
    // This pop returns the projection depth to 0, so the next pop underflows. That pop is logged
    // and leaves the depth at 0, not -1.
    glPopMatrix();
    win32::debug_clear();
    glPopMatrix();
    EXPECT_EQ(Log(), std::vector<std::string>{"glPopMatrix: Underflowed GL matrix stack\n"});
    EXPECT_EQ(g_matrices.projection_depth, 0);
}

TEST_F(Matrices, PushPopRestoresAndMarksStale) {
    glTranslatef(1, 2, 3);
    UpdateCombinedMatrix();
    GLfloat before[16];
    std::memcpy(before, g_matrices.combined, sizeof before);
    glPushMatrix();
    EXPECT_FALSE(g_matrices.combined_stale);  // a push changes nothing
    glScalef(5, 5, 5);
    // The pop throws away the scaled copy and restores the translation, so the recomputed combined
    // matrix must match the earlier one bit for bit.
    glPopMatrix();
    EXPECT_TRUE(g_matrices.combined_stale);
    UpdateCombinedMatrix();
    EXPECT_EQ(std::memcmp(before, g_matrices.combined, sizeof before), 0);
}

TEST_F(Matrices, UnkeptModeNeverTouchesTheProjection) {
    glMatrixMode(GL_TEXTURE);
    EXPECT_EQ(Log(), std::vector<std::string>{"glMatrixMode: invalid matrix set\n"});
    glScalef(3, 3, 3);
    glTranslatef(1, 1, 1);
    glLoadIdentity();
    glPushMatrix();
    glPopMatrix();
    // Whichever matrix the calls reach, the glLoadIdentity before the push and pop leaves the
    // model-view at identity. The projection must stay untouched and its stack unpushed.
    ExpectNear(g_matrices.projection, Identity(), 0);
    ExpectNear(g_matrices.modelview, Identity(), 0);
    EXPECT_EQ(g_matrices.projection_depth, 0);
}

TEST_F(Matrices, DegenerateVolumesAreLoggedAndIgnored) {
    glMatrixMode(GL_PROJECTION);
    struct Case {
        bool frustum;
        double l, r, b, t, n, f;
    };
    // Each case has a zero width, height or depth, or a frustum whose near plane is not positive.
    // Each must log exactly one line and leave the projection at identity.
    const Case cases[] = {
        {true, 1, 1, -1, 1, 1, 10},  {true, -1, 1, 2, 2, 1, 10}, {true, -1, 1, -1, 1, 5, 5},
        {true, -1, 1, -1, 1, 0, 10}, {true, -1, 1, -1, 1, -1, 10}, {false, 3, 3, -1, 1, -1, 1},
        {false, -1, 1, 0, 0, -1, 1}, {false, -1, 1, -1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        win32::debug_clear();
        if (c.frustum)
            glFrustum(c.l, c.r, c.b, c.t, c.n, c.f);
        else
            glOrtho(c.l, c.r, c.b, c.t, c.n, c.f);
        EXPECT_EQ(Log().size(), 1u);
        ExpectNear(g_matrices.projection, Identity(), 0);
    }
    glOrtho(-1, 1, -1, 1, 1, -1);  // reversed depth is allowed
    // With n = 1 and f = -1, element 10 is -2 / (f - n) = -2 / -2 = 1.
    EXPECT_FLOAT_EQ(g_matrices.projection[10], 1);
}

TEST_F(Matrices, ThreeDNowProductMatchesTheScalarOne) {
    GLfloat a[16], b[16], scalar[16], packed[16];
    unsigned seed = 12345;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 16; ++i) {
            // This is a linear congruential step on 32-bit unsigned wrap-around. Shifting by 8
            // keeps the value below 2^24, so the int cast cannot overflow, and % 2001 - 1000
            // yields -1000 to 1000 before the divide.
            seed = seed * 1103515245u + 12345u;
            a[i] = static_cast<GLfloat>(static_cast<int>(seed >> 8) % 2001 - 1000) / 37.0f;
            seed = seed * 1103515245u + 12345u;
            b[i] = static_cast<GLfloat>(static_cast<int>(seed >> 8) % 2001 - 1000) / 53.0f;
        }
        g_context.has_3dnow = false;
        MatMul4x4(scalar, a, b);
        g_context.has_3dnow = true;
        MatMul4x4(packed, a, b);
        // The two routines must agree bit for bit on every round, not within a tolerance.
        ASSERT_EQ(std::memcmp(scalar, packed, sizeof scalar), 0);
    }
    // destination[4i + j] = sum a[4i + k] b[4k + j]
    double expect = 0;
    // Using the last round's inputs, element 6 is i = 1, j = 2, the sum of a[4 + k] x b[4k + 2].
    for (int k = 0; k < 4; ++k) expect += static_cast<double>(a[4 + k]) * b[4 * k + 2];
    EXPECT_NEAR(scalar[6], expect, 1e-3);
}

TEST(MatricesWithoutContext, EntryPointsDoNothing) {
    // No context has been created here, so the calls are ignored. The mode stays GL_MODELVIEW and
    // nothing is translated or pushed.
    ResetMatrices();
    glMatrixMode(GL_PROJECTION);
    glTranslatef(1, 2, 3);
    glPushMatrix();
    EXPECT_EQ(g_matrices.mode, GL_MODELVIEW);
    EXPECT_FLOAT_EQ(g_matrices.modelview[12], 0);
    EXPECT_EQ(g_matrices.modelview_depth, 0);
}

}  // namespace
