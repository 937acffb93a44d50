// The matrix entry points: matrices are built in double precision and multiplied into the
// current matrix; every change marks the combined matrix stale.
#include "opengl/matrices.h"

#include <cmath>
#include <cstring>

#include "opengl/context.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/transform.h"

// The model-view and projection matrices, their stacks and depths, the matrix mode, and the
// combined matrix with its stale flag.
MatrixState g_matrices;
// MatMul4x4 stores its operands here just before calling MatMul4x4_3DNow, which takes no
// parameters and reads only these.
GLfloat* g_matmul_destination = nullptr;
const GLfloat* g_matmul_a = nullptr;
const GLfloat* g_matmul_b = nullptr;

namespace {

constexpr GLfloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr double kPi = 3.141592653589;

// Matrix modes Glovan does not keep (GL_TEXTURE, unknown values) act on this scratch matrix and
// its stack, so they never disturb the projection.
struct ScratchMatrix {
    GLfloat matrix[16];
    GLfloat stack[kMatrixStackDepth][16];
    // The number of matrices saved in stack, from 0 to kMatrixStackDepth.
    int depth;
};
ScratchMatrix g_scratch;

// The matrix the mode selects, with its stack and a pointer to the depth that push and pop update.
struct CurrentMatrix {
    GLfloat* matrix;
    GLfloat (*stack)[16];
    int* depth;
    bool kept;  // model-view or projection: changes make the combined matrix stale
};

// Any mode other than GL_MODELVIEW and GL_PROJECTION, GL_TEXTURE included, lands on the scratch
// matrix, because glMatrixMode stores the mode unchecked.
CurrentMatrix Current() {
    MatrixState& m = g_matrices;
    if (m.mode == GL_MODELVIEW) return {m.modelview, m.modelview_stack, &m.modelview_depth, true};
    if (m.mode == GL_PROJECTION) return {m.projection, m.projection_stack, &m.projection_depth, true};
    return {g_scratch.matrix, g_scratch.stack, &g_scratch.depth, false};
}

void Changed(const CurrentMatrix& current) {
    if (current.kept) g_matrices.combined_stale = true;
}

// current = current x m in OpenGL terms.
void MultiplyInto(const double built[16]) {
    // The built doubles are rounded to floats here, so double precision lasts only while the
    // matrix is built.
    GLfloat m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<GLfloat>(built[i]);
    CurrentMatrix current = Current();
    // The product goes to a separate buffer because MatMul4x4 writes destination while still
    // reading both operands; multiplying in place would read elements already overwritten.
    GLfloat product[16];
    MatMul4x4(product, m, current.matrix);
    std::memcpy(current.matrix, product, sizeof product);
    Changed(current);
}

void IdentityDouble(double m[16]) {
    // Index i is on the diagonal when i % 5 is 0, that is at 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// One product element in the order both paths use: ((a0 b0 + a1 b1) + a2 b2) + a3 b3, in floats.
inline GLfloat Dot(const GLfloat* a_row, const GLfloat* b, int j) {
    GLfloat sum = a_row[0] * b[j];
    sum = sum + a_row[1] * b[4 + j];
    sum = sum + a_row[2] * b[8 + j];
    sum = sum + a_row[3] * b[12 + j];
    return sum;
}

void MatMul4x4Scalar(GLfloat* destination, const GLfloat* a, const GLfloat* b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) destination[4 * i + j] = Dot(a + 4 * i, b, j);
}

}  // namespace

void MatMul4x4_3DNow() {
    // Packed form: each destination row is built two columns at a time, every lane a
    // multiply-accumulate of one a element broadcast against a pair of b elements.
    const GLfloat* a = g_matmul_a;
    const GLfloat* b = g_matmul_b;
    for (int i = 0; i < 4; ++i) {
        const GLfloat* row = a + 4 * i;
        for (int pair = 0; pair < 4; pair += 2) {
            GLfloat lane0 = row[0] * b[pair];
            GLfloat lane1 = row[0] * b[pair + 1];
            // Adding the terms for k = 1 to 3 onto the k = 0 product keeps Dot's order of
            // additions, so both paths sum each element the same way.
            for (int k = 1; k < 4; ++k) {
                lane0 = lane0 + row[k] * b[4 * k + pair];
                lane1 = lane1 + row[k] * b[4 * k + pair + 1];
            }
            g_matmul_destination[4 * i + pair] = lane0;
            g_matmul_destination[4 * i + pair + 1] = lane1;
        }
    }
}

// Destination must not be a or b, since both paths write it while reading them; the 3DNow! path is
// chosen on each call from g_context.has_3dnow.
void MatMul4x4(GLfloat* destination, const GLfloat* a, const GLfloat* b) {
    if (g_context.has_3dnow) {
        g_matmul_destination = destination;
        g_matmul_a = a;
        g_matmul_b = b;
        MatMul4x4_3DNow();
        return;
    }
    MatMul4x4Scalar(destination, a, b);
}

void UpdateCombinedMatrix() {
    // Combined is modelview times projection in this layout, so the model-view transform applies
    // first; every element is then scaled by g_wbuffer_scale, which scales all four clip
    // coordinates alike.
    MatMul4x4(g_matrices.combined, g_matrices.modelview, g_matrices.projection);
    for (GLfloat& e : g_matrices.combined) e *= g_wbuffer_scale;
    g_matrices.combined_stale = false;
}

void ResetMatrices() {
    MatrixState& m = g_matrices;
    std::memcpy(m.modelview, kIdentity, sizeof kIdentity);
    std::memcpy(m.projection, kIdentity, sizeof kIdentity);
    m.mode = GL_MODELVIEW;
    m.modelview_depth = 0;
    m.projection_depth = 0;
    // Marked stale, as after any change, because combined is not recomputed here.
    m.combined_stale = true;
    std::memcpy(g_scratch.matrix, kIdentity, sizeof kIdentity);
    g_scratch.depth = 0;
}

void glMatrixMode(GLenum mode) {
    if (!GlovanActive()) return;
    // The mode is stored even when invalid; later matrix calls then act on the scratch matrix.
    g_matrices.mode = mode;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) LogPrintf("glMatrixMode: invalid matrix set");
}

void glLoadIdentity() {
    if (!GlovanActive()) return;
    CurrentMatrix current = Current();
    std::memcpy(current.matrix, kIdentity, sizeof kIdentity);
    Changed(current);
}

void glLoadMatrixf(const GLfloat* m) {
    if (!GlovanActive() || !m) return;
    CurrentMatrix current = Current();
    std::memcpy(current.matrix, m, 16 * sizeof(GLfloat));
    Changed(current);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (!GlovanActive()) return;
    double m[16];
    IdentityDouble(m);
    // The translation goes in elements 12 to 14, the last column in OpenGL's column-major order.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    MultiplyInto(m);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    if (!GlovanActive()) return;
    double m[16];
    IdentityDouble(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
    MultiplyInto(m);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (!GlovanActive()) return;
    // Degrees to radians: an angle of 90 gives about 1.5708, so c is near 0 and s near 1.
    const double radians = static_cast<double>(angle) * kPi * (1.0 / 180.0);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    double m[16] = {};
    m[15] = 1.0;
    // Each branch tests one component for exactly 1, x first, and ignores the others, so (1, 1, 0)
    // rotates about x while (-1, 0, 0) is logged and ignored.
    if (x == 1.0f) {
        m[0] = 1.0;
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
    } else if (y == 1.0f) {
        m[0] = c;
        m[2] = -s;
        m[5] = 1.0;
        m[8] = s;
        m[10] = c;
    } else if (z == 1.0f) {
        m[0] = c;
        m[1] = s;
        m[4] = -s;
        m[5] = c;
        m[10] = 1.0;
    } else {
        LogPrintf("glRotatef: attempt to rotate around arbitrary axis");
        return;
    }
    MultiplyInto(m);
}

void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    if (!GlovanActive()) return;
    // A zero-width volume or a near plane at or behind the eye would divide by zero or flip the
    // view: refuse it rather than load infinities into the matrix.
    if (l == r || b == t || n == f || n <= 0.0) {
        LogPrintf("glFrustum: degenerate volume ignored");
        return;
    }
    double m[16] = {};
    m[0] = 2.0 * n / (r - l);
    m[5] = 2.0 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    // With n = 1 and f = 10, element 10 is -11/9 and element 14 is -20/9.
    m[10] = -(f + n) / (f - n);
    // Element 11 at -1 makes w equal to minus the eye-space z.
    m[11] = -1.0;
    m[14] = -2.0 * f * n / (f - n);
    m[15] = 0.0;
    MultiplyInto(m);
}

void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    if (!GlovanActive()) return;
    // Unlike glFrustum, a near plane at or behind zero is accepted; only equal bounds are refused.
    if (l == r || b == t || n == f) {
        LogPrintf("glOrtho: degenerate volume ignored");
        return;
    }
    double m[16] = {};
    m[0] = 2.0 / (r - l);
    m[5] = 2.0 / (t - b);
    m[10] = -2.0 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0;
    MultiplyInto(m);
}

void glPushMatrix() {
    if (!GlovanActive()) return;
    CurrentMatrix current = Current();
    // Depth counts the saved matrices, so a full stack logs and saves nothing; a push leaves the
    // current matrix as it is, so nothing is marked changed.
    if (*current.depth == kMatrixStackDepth) {
        LogPrintf("glPushMatrix: Overflowed GL matrix stack");
        return;
    }
    std::memcpy(current.stack[*current.depth], current.matrix, 16 * sizeof(GLfloat));
    ++*current.depth;
}

void glPopMatrix() {
    if (!GlovanActive()) return;
    CurrentMatrix current = Current();
    // An empty stack logs and leaves the current matrix unchanged.
    if (*current.depth == 0) {
        LogPrintf("glPopMatrix: Underflowed GL matrix stack");
        return;
    }
    --*current.depth;
    std::memcpy(current.matrix, current.stack[*current.depth], 16 * sizeof(GLfloat));
    Changed(current);
}

void glGetFloatv(GLenum pname, GLfloat* params) {
    if (!GlovanActive()) return;
    // Only these two names are answered, read from the stored matrices; the combined matrix and
    // the current mode play no part.
    const GLfloat* source = pname == GL_MODELVIEW_MATRIX    ? g_matrices.modelview
                            : pname == GL_PROJECTION_MATRIX ? g_matrices.projection
                                                            : nullptr;
    if (!source) {
        LogPrintf("glGetFloatv: Unknown param %x", pname);
        return;
    }
    // A null params is accepted and nothing is written.
    if (params) std::memcpy(params, source, 16 * sizeof(GLfloat));
}
