// The extension-procedure table and wglGetProcAddress.
#include "opengl/extension_procs.h"

#include <cstring>

#include "opengl/gl_entry_points.h"
#include "opengl/log.h"

namespace {

// Procedures of any signature travel as PROC, as the platform hands them out; the generic
// function type in between marks the cast as intended.
template <typename Fn>
PROC Proc(Fn fn) {
    // PROC is the platform's return type for every procedure. Going through void(*)() keeps each
    // cast a function-to-function pointer cast.
    return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(fn));
}

// The multitexture entries that context creation fills.
constexpr const char* kMultitextureNames[] = {
    "glMTexCoord2fSGIS",  "glMultiTexCoord2fSGIS", "glMultiTexCoord2fARB",
    "glSelectTextureSGIS", "glActiveTextureARB",    "glClientActiveTextureARB",
};

}  // namespace

// The multitexture entries start null and disabled, and wglGetProcAddress skips disabled entries.
// Both point-parameter spellings share one pair of procedures. The final entry stays null and
// disabled, so no lookup ever answers it.
ExtensionProc g_extension_procs[kExtensionProcCount] = {
    {Proc(glColorTableEXT), "glColorTableEXT", true},
    {Proc(SetGlobalPalette3DFX), "3DFX_set_global_palette", true},
    {nullptr, "glMTexCoord2fSGIS", false},
    {nullptr, "glMultiTexCoord2fSGIS", false},
    {nullptr, "glMultiTexCoord2fARB", false},
    {nullptr, "glSelectTextureSGIS", false},
    {nullptr, "glActiveTextureARB", false},
    {nullptr, "glClientActiveTextureARB", false},
    {Proc(glPointParameterfEXT), "glPointParameterfEXT", true},
    {Proc(glPointParameterfvEXT), "glPointParameterfvEXT", true},
    {Proc(glPointParameterfEXT), "glPointParametersfEXT", true},
    {Proc(glPointParameterfvEXT), "glPointParametersfvEXT", true},
    {nullptr, "XXX", false},
};

// Each entry is compared by name with all six names, so every entry with one of them is emptied.
void ClearMultitextureExtensionProcs() {
    for (ExtensionProc& e : g_extension_procs)
        for (const char* name : kMultitextureNames)
            if (std::strcmp(e.name, name) == 0) {
                e.procedure = nullptr;
                e.enabled = false;
            }
}

// With one texture unit the procedures are filled but stay disabled, so wglGetProcAddress still
// does not hand them out. The layout chooses between the W and Z coordinate procedures.
void SetMultitextureExtensionProcs(bool w_layout, bool two_texture_units) {
    PROC sgis = w_layout ? Proc(MTexCoord2fSGIS_W) : Proc(MTexCoord2fSGIS_Z);
    PROC arb = w_layout ? Proc(MultiTexCoord2fARB_W) : Proc(MultiTexCoord2fARB_Z);
    const PROC procedures[] = {
        sgis, sgis, arb, Proc(glSelectTextureSGIS), Proc(glActiveTextureARB), Proc(glClientActiveTextureARB),
    };
    // The six procedures pair by index with kMultitextureNames; both SGIS coordinate names get the
    // same procedure.
    for (int i = 0; i < 6; ++i) {
        ExtensionProc* entry = nullptr;
        for (ExtensionProc& e : g_extension_procs)
            if (std::strcmp(e.name, kMultitextureNames[i]) == 0) {
                entry = &e;
                break;
            }
        if (!entry) {
            LogPrintf("Couldn't set enable state of extension %s", kMultitextureNames[i]);
            continue;
        }
        entry->procedure = procedures[i];
        entry->enabled = two_texture_units;
    }
}

// A null name answers null without logging. The first enabled entry with an exactly matching name
// wins, and an unknown or disabled name logs "Not found".
PROC wglGetProcAddress(LPCSTR name) {
    if (!name) return nullptr;
    for (const ExtensionProc& e : g_extension_procs) {
        if (!e.enabled || std::strcmp(e.name, name) != 0) continue;
        if (!e.procedure) {
            LogPrintf("Internal error: search found a null procedure");
            return nullptr;
        }
        return e.procedure;
    }
    LogPrintf("Not found");
    return nullptr;
}

// A null ramp is skipped; each non-null ramp must hold 256 entries.
int GetGammaRampIdentity(GLubyte* red, GLubyte* green, GLubyte* blue) {
    for (int i = 0; i < 256; ++i) {
        if (red) red[i] = static_cast<GLubyte>(i);
        if (green) green[i] = static_cast<GLubyte>(i);
        if (blue) blue[i] = static_cast<GLubyte>(i);
    }
    return 256;
}

// Ignores all three ramps and answers 0.
int SetGammaRampIgnored(const GLubyte*, const GLubyte*, const GLubyte*) { return 0; }
