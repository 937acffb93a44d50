// The shared library exports every OpenGL 1.1 and WGL entry point under its plain name, so an
// application that imports them all by name loads against it; and it exports no other gl or wgl
// name with C linkage.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Records which of the three macros declared the row in entry_points.inc.
enum Kind { kImplemented, kUnsupported, kUnsupportedLogging };

struct Row {
    const char* name;
    Kind kind;
    // The return type as stringized by the macro, compared as text against "void".
    const char* type;
};

// The list of exports, as the library is built from it.
const Row kRows[] = {
#define GL_IMPLEMENTED(type, name, params) {#name, kImplemented, #type},
#define GL_UNSUPPORTED(type, name, params) {#name, kUnsupported, #type},
#define GL_UNSUPPORTED_LOG(type, name, params, format, ...) {#name, kUnsupportedLogging, #type},
#include "opengl/entry_points.inc"
};

// Collects the names of the rows that keep accepts into a set, so duplicate names collapse into
// one entry.
std::set<std::string> Names(bool (*keep)(const Row&)) {
    std::set<std::string> names;
    for (const Row& row : kRows)
        if (keep(row)) names.insert(row.name);
    return names;
}

// The entry points that do something: the wgl ones and the gl ones the library builds.
const std::set<std::string> kWithBehaviour = {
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

TEST(GlovanExports, TheListHoldsTheWholeSetOnce) {
    const std::set<std::string> all = Names([](const Row&) { return true; });
    EXPECT_EQ(std::size(kRows), 347u);
    // The set is the same size as the row count only if no name appears twice.
    EXPECT_EQ(all.size(), 347u);  // no name twice

    const std::set<std::string> wgl = Names([](const Row& r) { return std::strncmp(r.name, "wgl", 3) == 0; });
    EXPECT_EQ(wgl.size(), 11u);
    // 347 names minus 11 wgl names leaves 336.
    EXPECT_EQ(all.size() - wgl.size(), 336u);  // the OpenGL 1.1 set

    EXPECT_EQ(Names([](const Row& r) { return r.kind == kImplemented; }), kWithBehaviour);
    // 347 minus 273 unsupported rows leaves 74 implemented rows, the 63 gl and 11 wgl names of
    // kWithBehaviour.
    EXPECT_EQ(Names([](const Row& r) { return r.kind == kUnsupported || r.kind == kUnsupportedLogging; }).size(),
              273u);
    EXPECT_EQ(Names([](const Row& r) { return r.kind == kUnsupportedLogging; }).size(), 49u);
    // Of the 273, 49 log, leaving 224 plain rows: 218 return void and the 6 below return a value.
    EXPECT_EQ(Names([](const Row& r) { return r.kind == kUnsupported && std::strcmp(r.type, "void") == 0; }).size(),
              218u);
    const std::set<std::string> answering_zero = {"glAreTexturesResident", "glGenLists", "glIsEnabled",
                                                  "glIsList",              "glIsTexture", "glRenderMode"};
    EXPECT_EQ(Names([](const Row& r) { return r.kind == kUnsupported && std::strcmp(r.type, "void") != 0; }),
              answering_zero);
    // Every logging row returns void.
    EXPECT_EQ(Names([](const Row& r) { return r.kind == kUnsupportedLogging && std::strcmp(r.type, "void") != 0; }),
              std::set<std::string>{});
}

TEST(GlovanExports, EveryEntryPointIsExported) {
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here and dlerror
    // reports it.
    void* library = dlopen(GLOVAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    std::vector<std::string> missing;
    for (const Row& row : kRows)
        if (!dlsym(library, row.name)) missing.push_back(row.name);
    // gtest builds the streamed message only when the check fails, so front() runs only when
    // missing is non-empty.
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
    dlclose(library);
}

// The defined function symbols of a 32-bit shared library's dynamic symbol table.
std::set<std::string> ExportedFunctions(const char* path) {
    // Opening at the end makes tellg the file size. A failed open gives an empty buffer, and the
    // size check below then returns no names.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(file ? static_cast<std::size_t>(file.tellg()) : 0);
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));  // whole, not byte by byte
    std::set<std::string> names;
    Elf32_Ehdr header;
    if (bytes.size() < sizeof header) return names;
    std::memcpy(&header, bytes.data(), sizeof header);
    // Only 32-bit ELF files are read. Anything else yields an empty set, and the last test then
    // fails its comparison.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS32) return names;
    // Reads section header index from e_shoff. An index past the file gives a zeroed header, whose
    // type is not SHT_DYNSYM.
    auto section = [&](std::size_t index) {
        Elf32_Shdr s{};
        const std::size_t at = header.e_shoff + index * sizeof s;
        if (at + sizeof s <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf32_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        // The dynamic symbol table's sh_link gives the index of its string table.
        const Elf32_Shdr strings = section(symbols.sh_link);
        // Steps one Elf32_Sym (16 bytes) at a time, so a 160-byte section gives 10 symbols. The
        // walk stays inside both the section and the file.
        for (std::size_t at = symbols.sh_offset; at + sizeof(Elf32_Sym) <= symbols.sh_offset + symbols.sh_size &&
                                                 at + sizeof(Elf32_Sym) <= bytes.size();
             at += sizeof(Elf32_Sym)) {
            Elf32_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
            // Undefined symbols are imports, not exports, and only function symbols count.
            if (symbol.st_shndx == SHN_UNDEF || ELF32_ST_TYPE(symbol.st_info) != STT_FUNC) continue;
            const std::size_t name = strings.sh_offset + symbol.st_name;
            if (name < bytes.size()) names.insert(bytes.data() + name);
        }
    }
    return names;
}

TEST(GlovanExports, NoOtherGlOrWglNameIsExported) {
    std::set<std::string> exported;
    for (const std::string& name : ExportedFunctions(GLOVAN_LIBRARY))
        if (name.rfind("gl", 0) == 0 || name.rfind("wgl", 0) == 0) exported.insert(name);
    // Equality with the whole list fails on a missing export and on any extra gl or wgl function.
    EXPECT_EQ(exported, Names([](const Row&) { return true; }));
}

}  // namespace
