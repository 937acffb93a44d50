// The most frequent entry points: each goes through its FastPathTable entry, which context
// creation chooses by processor and vertex layout.
#include "opengl/context.h"
#include "opengl/fast_paths.h"
#include "opengl/gl_entry_points.h"

const FastPathTable kInitialFastPaths = {Vertex3fvZ, Vertex3fZ, Color4fCmov, TexCoord2fZ};
FastPathTable g_fast_paths = kInitialFastPaths;
InterpolateVertexFn g_interpolate_vertex = InterpolateVertexZ;

void glVertex3fv(const GLfloat* v) {
    if (g_context.device_ready) g_fast_paths.vertex3fv(v);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (g_context.device_ready) g_fast_paths.vertex3f(x, y, z);
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    if (g_context.device_ready) g_fast_paths.color4f(r, g, b, a);
}
void glTexCoord2f(GLfloat s, GLfloat t) {
    if (g_context.device_ready) g_fast_paths.texcoord2f(s, t);
}
