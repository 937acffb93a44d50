// The extension procedures that wglGetProcAddress hands out.
#pragma once

#include "opengl/gl_types.h"
#include "platform/win32/pixel_format.h"

struct ExtensionProc {
    PROC procedure;
    const char* name;
    bool enabled;
};
constexpr int kExtensionProcCount = 13;
extern ExtensionProc g_extension_procs[kExtensionProcCount];

// Sets the multitexture entries from the device facts (at context creation).
void SetMultitextureExtensionProcs(bool w_layout, bool two_texture_units);
// Empties and disables the multitexture entries again, as they are before any context.
void ClearMultitextureExtensionProcs();

void glColorTableEXT(GLenum target, GLenum internal_format, GLsizei count, GLenum format, GLenum type,
                     const GLvoid* table);
void SetGlobalPalette3DFX(const GLuint* table);
void MTexCoord2fSGIS_W(GLenum target, GLfloat s, GLfloat t);
void MultiTexCoord2fARB_W(GLenum target, GLfloat s, GLfloat t);
void MTexCoord2fSGIS_Z(GLenum target, GLfloat s, GLfloat t);
void MultiTexCoord2fARB_Z(GLenum target, GLfloat s, GLfloat t);
void glSelectTextureSGIS(GLenum target);
void glActiveTextureARB(GLenum target);
void glClientActiveTextureARB(GLenum target);
void glPointParameterfEXT(GLenum pname, GLfloat value);
void glPointParameterfvEXT(GLenum pname, const GLfloat* values);

// The gamma-control procedures. No table hands them out, so no application can reach them.
// GetGammaRampIdentity fills three 256-entry ramps with the identity and answers 256.
int GetGammaRampIdentity(GLubyte* red, GLubyte* green, GLubyte* blue);
int SetGammaRampIgnored(const GLubyte* red, const GLubyte* green, const GLubyte* blue);
