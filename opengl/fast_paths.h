// The processor- and layout-specific vertex paths behind the most frequent entry points, and
// the vertex batch's context-creation steps.
#pragma once

#include "opengl/gl_types.h"

struct FastPathTable {
    void (*vertex3fv)(const GLfloat* v);
    void (*vertex3f)(GLfloat x, GLfloat y, GLfloat z);
    void (*color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*texcoord2f)(GLfloat s, GLfloat t);
};
extern FastPathTable g_fast_paths;
// The table as it is before any context chooses the paths.
extern const FastPathTable kInitialFastPaths;

void Vertex3fvZ(const GLfloat* v);
void Vertex3fZ(GLfloat x, GLfloat y, GLfloat z);
void Vertex3fvZ3DNow(const GLfloat* v);
void Vertex3fZ3DNow(GLfloat x, GLfloat y, GLfloat z);
void Vertex3fvW(const GLfloat* v);
void Vertex3fW(GLfloat x, GLfloat y, GLfloat z);
void TexCoord2fZ(GLfloat s, GLfloat t);
void TexCoord2fW(GLfloat s, GLfloat t);
void Color4fC(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void Color4fCmov(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void Color4f3DNow(GLfloat r, GLfloat g, GLfloat b, GLfloat a);

// Active texture unit 0, no current texture, texture state not valid.
void ResetBatchDefaults();
void EmptyVertexBatch();

// The clip interpolator: fills a new device vertex's colour and texture coordinates between two.
typedef void (*InterpolateVertexFn)(void* vertices, int new_vertex, int from, int to, float t);
extern InterpolateVertexFn g_interpolate_vertex;
void InterpolateVertexZ(void* vertices, int new_vertex, int from, int to, float t);
void InterpolateVertexZTwoUnits(void* vertices, int new_vertex, int from, int to, float t);
void InterpolateVertexW(void* vertices, int new_vertex, int from, int to, float t);
void InterpolateVertexWTwoUnits(void* vertices, int new_vertex, int from, int to, float t);
