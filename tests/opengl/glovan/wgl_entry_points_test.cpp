// The pixel format, the processor paths, extension procedures and the registry options.
#include <cstring>

#include "opengl/extension_procs.h"
#include "opengl/fast_paths.h"
#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

TEST_F(GlovanTest, PixelFormatPerDesktopDepth) {
    struct Case {
        int desktop_bits;
        BYTE color_bits, red, red_shift, green, green_shift, blue, alpha, alpha_shift;
        int context_bits;
    };
    const Case cases[] = {
        {16, 16, 5, 11, 6, 5, 5, 0, 0, 16},
        {24, 32, 8, 16, 8, 8, 8, 8, 24, 32},
        {32, 32, 8, 16, 8, 8, 8, 8, 24, 32},
        {8, 32, 8, 16, 8, 8, 8, 8, 24, 16},  // the descriptor says 32 while the context uses 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop_bits);
        SetUp();
        FullScreen();
        win32::desktop_bits_set(c.desktop_bits);
        PIXELFORMATDESCRIPTOR d;
        std::memset(&d, 0xCC, sizeof d);
        EXPECT_EQ(wglDescribePixelFormat(dc, 7, sizeof d, &d), 1);
        EXPECT_EQ(d.nSize, 40);
        EXPECT_EQ(d.nVersion, 1);
        EXPECT_EQ(d.dwFlags, 0x425u);
        EXPECT_EQ(d.iPixelType, 0);
        EXPECT_EQ(d.cColorBits, c.color_bits);
        EXPECT_EQ(d.cRedBits, c.red);
        EXPECT_EQ(d.cRedShift, c.red_shift);
        EXPECT_EQ(d.cGreenBits, c.green);
        EXPECT_EQ(d.cGreenShift, c.green_shift);
        EXPECT_EQ(d.cBlueBits, c.blue);
        EXPECT_EQ(d.cBlueShift, 0);
        EXPECT_EQ(d.cAlphaBits, c.alpha);
        EXPECT_EQ(d.cAlphaShift, c.alpha_shift);
        EXPECT_EQ(d.cAccumBits + d.cAccumRedBits + d.cAccumGreenBits + d.cAccumBlueBits + d.cAccumAlphaBits, 0);
        EXPECT_EQ(d.cDepthBits, 16);
        EXPECT_EQ(d.cStencilBits + d.cAuxBuffers + d.iLayerType + d.bReserved, 0);
        EXPECT_EQ(d.dwLayerMask | d.dwVisibleMask | d.dwDamageMask, 0u);
        ferrox::set_video_memory(16u << 20);
        ASSERT_TRUE(Create());
        EXPECT_EQ(g_context.bits_per_pixel, c.context_bits);
        TearDown();
    }
}

TEST_F(GlovanTest, PixelFormatLeavesAShortRecordAlone) {
    FullScreen();
    PIXELFORMATDESCRIPTOR d;
    std::memset(&d, 0xCC, sizeof d);
    EXPECT_EQ(wglDescribePixelFormat(dc, 1, sizeof d - 1, &d), 1);
    EXPECT_EQ(d.nSize, 0xCCCC);
    EXPECT_EQ(wglDescribePixelFormat(dc, 1, sizeof d, nullptr), 1);
}

TEST_F(GlovanTest, CurrentContextAndDC) {
    FullScreen();
    ASSERT_TRUE(Create());
    EXPECT_EQ(wglGetCurrentDC(), dc);
    EXPECT_EQ(wglGetCurrentContext(), reinterpret_cast<HGLRC>(1));
}

TEST_F(GlovanTest, VertexPathsPerProcessorAndDevice) {
    struct Case {
        const char* name;
        win32::FakeProcessor cpu;
        std::uint32_t device;
        void (*vertex3fv)(const GLfloat*);
        void (*vertex3f)(GLfloat, GLfloat, GLfloat);
        void (*texcoord2f)(GLfloat, GLfloat);
        void (*color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
        std::uint32_t list;
        InterpolateVertexFn interpolate;
    };
    const std::uint32_t W = ferrox::kDeviceTwoUnitW, Z = ferrox::kDeviceOneUnitZ;
    const Case cases[] = {
        {"3DNow! W", win32::processor_k6_2(), W, Vertex3fvW, Vertex3fW, TexCoord2fW, Color4f3DNow, 0x2000000,
         InterpolateVertexWTwoUnits},
        {"3DNow! Z", win32::processor_k6_2(), Z, Vertex3fvZ3DNow, Vertex3fZ3DNow, TexCoord2fZ, Color4f3DNow,
         0x2000000, InterpolateVertexZ},
        {"CMOV W", win32::processor_pentium2(), W, Vertex3fvW, Vertex3fW, TexCoord2fW, Color4fCmov, 0,
         InterpolateVertexWTwoUnits},
        {"CMOV Z", win32::processor_pentium2(), Z, Vertex3fvZ, Vertex3fZ, TexCoord2fZ, Color4fCmov, 0,
         InterpolateVertexZ},
        {"x87 Z", win32::processor_pentium(), Z, Vertex3fvZ, Vertex3fZ, TexCoord2fZ, Color4fC, 0, InterpolateVertexZ},
        {"x87 W", win32::processor_pentium(), W, Vertex3fvW, Vertex3fW, TexCoord2fW, Color4fC, 0,
         InterpolateVertexWTwoUnits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        win32::processor_set(c.cpu);
        ferrox::set_device_id(c.device);
        FullScreen();
        ASSERT_TRUE(Create());
        EXPECT_EQ(g_fast_paths.vertex3fv, c.vertex3fv);
        EXPECT_EQ(g_fast_paths.vertex3f, c.vertex3f);
        EXPECT_EQ(g_fast_paths.texcoord2f, c.texcoord2f);
        EXPECT_EQ(g_fast_paths.color4f, c.color4f);
        EXPECT_EQ(g_context.primitive_list, c.list);
        EXPECT_EQ(g_context.primitive_strip, c.list + 1);
        EXPECT_EQ(g_context.primitive_fan, c.list + 2);
        EXPECT_EQ(g_interpolate_vertex, c.interpolate);
        TearDown();
    }
}

TEST_F(GlovanTest, AmdWithoutTheExtendedLeafHasNo3DNow) {
    win32::FakeProcessor k5 = win32::processor_k6_2();
    k5.leaves[0x80000000] = {0, 0, 0, 0};
    win32::processor_set(k5);
    FullScreen();
    ASSERT_TRUE(Create());
    EXPECT_FALSE(g_context.has_3dnow);
    EXPECT_EQ(g_context.primitive_list, 0u);
}

PROC AsProc(void (*fn)(GLenum)) { return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(fn)); }

TEST_F(GlovanTest, ProcAddressPerDevice) {
    FullScreen();
    ASSERT_TRUE(Create());
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), AsProc(glActiveTextureARB));
    EXPECT_EQ(wglGetProcAddress("glSelectTextureSGIS"), AsProc(glSelectTextureSGIS));
    EXPECT_NE(wglGetProcAddress("glMTexCoord2fSGIS"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glMTexCoord2fSGIS"), wglGetProcAddress("glMultiTexCoord2fSGIS"));
    EXPECT_EQ(wglGetProcAddress("glPointParametersfEXT"), wglGetProcAddress("glPointParameterfEXT"));
    wglDeleteContext(nullptr);

    SetUp();
    ferrox::set_device_id(ferrox::kDeviceOneUnitZ);
    FullScreen();
    ASSERT_TRUE(Create());
    win32::debug_clear();
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(Log(), std::vector<std::string>{"Not found\n"});
    EXPECT_NE(wglGetProcAddress("glColorTableEXT"), nullptr);
    EXPECT_EQ(wglGetProcAddress("XXX"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glcolortableext"), nullptr);  // names compare with case
    EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
}

TEST_F(GlovanTest, ProcAddressOfAnEnabledEntryWithoutAProcedure) {
    ExtensionProc& last = g_extension_procs[kExtensionProcCount - 1];
    ASSERT_STREQ(last.name, "XXX");
    last.enabled = true;
    EXPECT_EQ(wglGetProcAddress("XXX"), nullptr);
    last.enabled = false;
    EXPECT_EQ(Log(), std::vector<std::string>{"Internal error: search found a null procedure\n"});
}

TEST_F(GlovanTest, EveryRegistryValueSetsItsOwnOption) {
    const std::string key = "Software\\Zq\\ZqGL";
    struct Case {
        const char* name;
        std::uint32_t GlovanOptions::*field;
    };
    const Case cases[] = {
        {"UpscaleLighting", &GlovanOptions::upscale_lighting}, {"No Bilinear", &GlovanOptions::no_bilinear},
        {"Mipmapping", &GlovanOptions::mipmapping},            {"TextureCache", &GlovanOptions::texture_cache},
        {"AutoZQTC", &GlovanOptions::auto_zqtc},               {"ZQTCDiskCache", &GlovanOptions::zqtc_disk_cache},
        {"32Bit", &GlovanOptions::force_32bit},
    };
    DWORD value = 100;
    for (const Case& c : cases) win32::registry_set_dword(HKEY_LOCAL_MACHINE, key, c.name, value++);
    ReadRegistryOptions();
    value = 100;
    for (const Case& c : cases) EXPECT_EQ(g_options.*c.field, value++) << c.name;
}

TEST_F(GlovanTest, RegistryOptions) {
    const std::string key = "Software\\Zq\\ZqGL";
    win32::registry_set_dword(HKEY_LOCAL_MACHINE, key, "No Bilinear", 1);
    win32::registry_set_string(HKEY_LOCAL_MACHINE, key, "Mipmapping", "0");  // a string: ignored
    win32::registry_set(HKEY_LOCAL_MACHINE, key, "AutoZQTC", REG_DWORD, {1, 0});  // short: ignored
    win32::registry_set_dword(HKEY_LOCAL_MACHINE, key, "TextureCache", 0);
    win32::registry_set_dword(HKEY_LOCAL_MACHINE, key, "ZQTCDiskCache", 3);
    ReadRegistryOptions();
    EXPECT_EQ(g_options.no_bilinear, 1u);
    EXPECT_EQ(g_options.mipmapping, 1u);
    EXPECT_EQ(g_options.auto_zqtc, 0u);
    EXPECT_EQ(g_options.texture_cache, 0u);
    EXPECT_EQ(g_options.zqtc_disk_cache, 3u);
    EXPECT_EQ(win32::registry_open_handles(), 0u);

    // A missing key is created empty and every default holds.
    win32::registry_reset();
    ReadRegistryOptions();
    EXPECT_TRUE(win32::registry_key_exists(HKEY_LOCAL_MACHINE, key));
    EXPECT_EQ(g_options.no_bilinear, 0u);
    EXPECT_EQ(g_options.texture_cache, 1u);
    EXPECT_EQ(win32::registry_open_handles(), 0u);
}

}  // namespace

TEST(GammaRamps, IdentityFillsAllThreeRampsAndTheSetterDoesNothing) {
    GLubyte r[256] = {}, g[256] = {}, b[256] = {};
    EXPECT_EQ(GetGammaRampIdentity(r, g, b), 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(r[i], i);
        ASSERT_EQ(g[i], i);
        ASSERT_EQ(b[i], i);
    }
    EXPECT_EQ(SetGammaRampIgnored(r, g, b), 0);
}
