// The shared library exports every OpenGL 1.1 and WGL entry point under its plain name, so an
// application that imports them all by name loads against it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Implemented entry points (the unsupported ones come from their table below).
const char* const kImplemented[] = {
    "glAlphaFunc", "glArrayElement", "glBegin", "glBindTexture", "glBlendFunc", "glClear", "glClearColor",
    "glClearStencil", "glColor3f", "glColor3ubv", "glColor4f", "glColor4fv", "glColor4ub", "glColor4ubv",
    "glColorPointer", "glCullFace", "glDeleteTextures", "glDepthFunc", "glDepthMask", "glDepthRange", "glDisable",
    "glDisableClientState", "glDrawBuffer", "glDrawElements", "glEnable", "glEnableClientState", "glEnd", "glFinish",
    "glFrustum", "glGenTextures", "glGetError", "glGetFloatv", "glGetIntegerv", "glGetString", "glHint",
    "glLoadIdentity", "glLoadMatrixf", "glMatrixMode", "glOrtho", "glPointSize", "glPolygonMode", "glPolygonOffset",
    "glPopMatrix", "glPushMatrix", "glRotatef", "glScalef", "glScissor", "glShadeModel", "glStencilFunc",
    "glStencilMask", "glStencilOp", "glTexCoord2f", "glTexCoordPointer", "glTexEnvf", "glTexImage2D",
    "glTexParameterf", "glTexSubImage2D", "glTranslatef", "glVertex2f", "glVertex3f", "glVertex3fv",
    "glVertexPointer", "glViewport",
    "wglCreateContext", "wglDeleteContext", "wglMakeCurrent", "wglGetCurrentContext", "wglGetCurrentDC",
    "wglChoosePixelFormat", "wglSetPixelFormat", "wglGetPixelFormat", "wglDescribePixelFormat",
    "wglGetProcAddress", "wglSwapBuffers",
};

const char* const kUnsupported[] = {
#define GL_STUB(name, params) #name,
#define GL_STUB_ZERO(type, name, params) #name,
#define GL_STUB_LOG(name, params, format, ...) #name,
#include "opengl/unsupported_entry_points.inc"
#undef GL_STUB
#undef GL_STUB_ZERO
#undef GL_STUB_LOG
};

TEST(GlovanExports, EveryEntryPointIsExported) {
    std::set<std::string> names(std::begin(kImplemented), std::end(kImplemented));
    names.insert(std::begin(kUnsupported), std::end(kUnsupported));
    ASSERT_EQ(std::size(kUnsupported), 273u);
    ASSERT_EQ(names.size(), 347u);  // no name twice

    void* library = dlopen(GLOVAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (!dlsym(library, name.c_str())) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
    dlclose(library);
}

}  // namespace
