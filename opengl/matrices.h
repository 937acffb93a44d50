// The projection and model-view matrices with their stacks, and the combined matrix.
// Matrices are 16 floats in OpenGL's column order: element 4j + i is row i, column j.
#pragma once

#include "opengl/gl_types.h"

constexpr int kMatrixStackDepth = 32;

struct MatrixState {
    GLfloat modelview[16];
    GLfloat projection[16];
    GLenum mode;
    GLfloat modelview_stack[kMatrixStackDepth][16];
    GLfloat projection_stack[kMatrixStackDepth][16];
    int modelview_depth;
    int projection_depth;
    GLfloat combined[16];
    GLfloat combined_transposed[16];  // the 3DNow! path's copy
    bool combined_stale;
};
extern MatrixState g_matrices;

// destination[4i + j] = sum over k of a[4i + k] * b[4k + j] (b x a in OpenGL terms).
// destination must not overlap a or b.
void MatMul4x4(GLfloat* destination, const GLfloat* a, const GLfloat* b);
// The 3DNow! form: the same product, taking its three pointers from globals.
extern GLfloat* g_matmul_destination;
extern const GLfloat* g_matmul_a;
extern const GLfloat* g_matmul_b;
void MatMul4x4_3DNow();

// combined = projection x model-view, every element times the W-buffer scale.
void UpdateCombinedMatrix();
// Identity matrices, empty stacks, model-view mode, combined matrix stale (context creation).
void ResetMatrices();

