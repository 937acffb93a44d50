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
    // At 16 bits the descriptor is 5-6-5, with red at shift 11, green at 5 and no alpha. Otherwise
    // it is 8-8-8-8, with red at shift 16 and alpha at 24, so 8 and 15 describe 32 bits while the
    // context takes 16.
    const Case cases[] = {
        {16, 16, 5, 11, 6, 5, 5, 0, 0, 16},
        {24, 32, 8, 16, 8, 8, 8, 8, 24, 32},
        {32, 32, 8, 16, 8, 8, 8, 8, 24, 32},
        {8, 32, 8, 16, 8, 8, 8, 8, 24, 16},  // the descriptor says 32 while the context uses 16
        // The descriptor has 16 bits only for exactly 16; the context takes 32 above 16.
        {15, 32, 8, 16, 8, 8, 8, 8, 24, 16},
        {17, 32, 8, 16, 8, 8, 8, 8, 24, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop_bits);
        // The fixture already ran SetUp. Each case calls SetUp and TearDown itself so that its
        // desktop depth and context do not carry into the next case.
        SetUp();
        FullScreen();
        win32::desktop_bits_set(c.desktop_bits);
        PIXELFORMATDESCRIPTOR d;
        // 0xCC fills every byte first, so a field the call leaves unwritten fails its check.
        std::memset(&d, 0xCC, sizeof d);
        // The return value is the format count, 1, while the descriptor is filled for the index 7
        // asked here.
        EXPECT_EQ(wglDescribePixelFormat(dc, 7, sizeof d, &d), 1);
        // 40 is sizeof(PIXELFORMATDESCRIPTOR). Flags 0x425 are PFD_DOUBLEBUFFER,
        // PFD_DRAW_TO_WINDOW, PFD_SUPPORT_OPENGL and PFD_SWAP_COPY, and pixel type 0 is
        // PFD_TYPE_RGBA.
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
        // The accumulation fields are summed, as are the stencil, aux and layer fields below, so
        // any non-zero one fails.
        EXPECT_EQ(d.cAccumBits + d.cAccumRedBits + d.cAccumGreenBits + d.cAccumBlueBits + d.cAccumAlphaBits, 0);
        EXPECT_EQ(d.cDepthBits, 16);
        EXPECT_EQ(d.cStencilBits + d.cAuxBuffers + d.iLayerType + d.bReserved, 0);
        EXPECT_EQ(d.dwLayerMask | d.dwVisibleMask | d.dwDamageMask, 0u);
        // Every case creates its context with 16u << 20 = 16777216 bytes of video memory.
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
    // A size one byte short leaves the record untouched, so nSize still holds the fill as 0xCCCC,
    // yet the count is returned. With a null descriptor only the count comes back.
    EXPECT_EQ(wglDescribePixelFormat(dc, 1, sizeof d - 1, &d), 1);
    EXPECT_EQ(d.nSize, 0xCCCC);
    EXPECT_EQ(wglDescribePixelFormat(dc, 1, sizeof d, nullptr), 1);
}

TEST_F(GlovanTest, CurrentContextAndDC) {
    FullScreen();
    ASSERT_TRUE(Create());
    EXPECT_EQ(wglGetCurrentDC(), dc);
    // The current context is reported as the handle value 1.
    EXPECT_EQ(wglGetCurrentContext(), reinterpret_cast<HGLRC>(1));
}

template <typename Fn>
PROC AsProc(Fn fn) {
    // Casting through void (*)() lets a function of any signature be compared with PROC values
    // from the table or from wglGetProcAddress.
    return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(fn));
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
        std::uint32_t list, strip, fan;
        InterpolateVertexFn interpolate;
    };
    const std::uint32_t W = 0x8A22, Z = 0x8A01;  // the W-layout device, another one
    // The processor picks the colour routine and the primitive codes, which carry 0x2000000 only
    // on the 3DNow! rows. The device picks the W or Z vertex, texture and interpolation routines.
    // Only 3DNow! Z has its own vertex routines, while CMOV Z and x87 Z share the plain Z ones.
    const Case cases[] = {
        {"3DNow! W", win32::processor_k6_2(), W, Vertex3fvW, Vertex3fW, TexCoord2fW, Color4f3DNow, 0x2000000, 0x2000001,
         0x2000002, InterpolateVertexWTwoUnits},
        {"3DNow! Z", win32::processor_k6_2(), Z, Vertex3fvZ3DNow, Vertex3fZ3DNow, TexCoord2fZ, Color4f3DNow,
         0x2000000, 0x2000001, 0x2000002, InterpolateVertexZ},
        {"CMOV W", win32::processor_pentium2(), W, Vertex3fvW, Vertex3fW, TexCoord2fW, Color4fCmov, 0, 1, 2,
         InterpolateVertexWTwoUnits},
        {"CMOV Z", win32::processor_pentium2(), Z, Vertex3fvZ, Vertex3fZ, TexCoord2fZ, Color4fCmov, 0, 1, 2,
         InterpolateVertexZ},
        {"x87 Z", win32::processor_pentium(), Z, Vertex3fvZ, Vertex3fZ, TexCoord2fZ, Color4fC, 0, 1, 2,
         InterpolateVertexZ},
        {"x87 W", win32::processor_pentium(), W, Vertex3fvW, Vertex3fW, TexCoord2fW, Color4fC, 0, 1, 2,
         InterpolateVertexWTwoUnits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Processor and device are set before Create, which picks the routines read back below.
        win32::processor_set(c.cpu);
        ferrox::set_device_id(c.device);
        FullScreen();
        ASSERT_TRUE(Create());
        EXPECT_EQ(g_fast_paths.vertex3fv, c.vertex3fv);
        EXPECT_EQ(g_fast_paths.vertex3f, c.vertex3f);
        EXPECT_EQ(g_fast_paths.texcoord2f, c.texcoord2f);
        EXPECT_EQ(g_fast_paths.color4f, c.color4f);
        EXPECT_EQ(g_context.primitive_list, c.list);
        EXPECT_EQ(g_context.primitive_strip, c.strip);
        EXPECT_EQ(g_context.primitive_fan, c.fan);
        EXPECT_EQ(g_interpolate_vertex, c.interpolate);
        TearDown();
    }
}

TEST_F(GlovanTest, AmdWithoutTheExtendedLeafHasNo3DNow) {
    win32::FakeProcessor k5 = win32::processor_k6_2();
    // Reporting 0 as the highest extended leaf hides leaf 0x80000001. The 3DNow! path that
    // processor_k6_2 otherwise gets is then not taken, and the list code stays the plain 0.
    k5.leaves[0x80000000] = {0, 0, 0, 0};
    win32::processor_set(k5);
    FullScreen();
    ASSERT_TRUE(Create());
    EXPECT_FALSE(g_context.has_3dnow);
    EXPECT_EQ(g_context.primitive_list, 0u);
}

// CPUID leaf 0: the highest leaf in EAX, the vendor's 12 characters in EBX, EDX, ECX.
win32::CpuidLeaf VendorLeaf(const char (&vendor)[13]) {
    // EAX 1 makes leaf 1 the highest standard leaf, so the feature leaf is in range. Only the 12
    // vendor characters are copied, not the array's terminator.
    win32::CpuidLeaf leaf{1, 0, 0, 0};
    std::memcpy(&leaf.ebx, vendor, 4);
    std::memcpy(&leaf.edx, vendor + 4, 4);
    std::memcpy(&leaf.ecx, vendor + 8, 4);
    return leaf;
}

TEST_F(GlovanTest, ProcessorVendorAndFeatureBits) {
    constexpr std::uint32_t kCmov = 1u << 15;     // Intel leaf 1, EDX
    constexpr std::uint32_t k3DNow = 1u << 31;    // AMD leaf 0x80000001, EDX
    struct Case {
        const char* name;
        char vendor[13];
        std::uint32_t leaf1_edx;
        std::uint32_t highest_extended;
        std::uint32_t extended_edx;
        int supported, vendor_code;
        bool cmov, three_d_now;
        void (*color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    };
    // supported is DetectCPU's result and vendor_code is QueryCPUVendor's: 1 for Intel and 2 for
    // AMD. A vendor string one letter off gives 0 for both, no feature flags and a failed Create.
    // Intel does not use the 3DNow! bit, as the second row shows.
    const Case cases[] = {
        {"Intel, CMOV bit alone", "GenuineIntel", kCmov, 0x80000001, 0, 1, 1, true, false, Color4fCmov},
        {"Intel, every bit but CMOV", "GenuineIntel", ~kCmov, 0x80000001, k3DNow, 1, 1, false, false, Color4fC},
        {"AMD, 3DNow! bit alone", "AuthenticAMD", 0, 0x80000001, k3DNow, 1, 2, false, true, Color4f3DNow},
        // CMOV is not looked at on AMD processors.
        {"AMD, every bit but 3DNow!", "AuthenticAMD", kCmov, 0x80000001, ~k3DNow, 1, 2, false, false, Color4fC},
        // The extended feature leaf is read only when the processor has it.
        {"AMD without the feature leaf", "AuthenticAMD", 0, 0x80000000, k3DNow, 1, 2, false, false, Color4fC},
        {"vendor one letter off (Intel)", "GenuineIntEl", kCmov, 0, 0, 0, 0, false, false, nullptr},
        {"vendor one letter off (AMD)", "AuthenticAMd", 0, 0x80000001, k3DNow, 0, 0, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        win32::FakeProcessor cpu;
        cpu.leaves[0] = VendorLeaf(c.vendor);
        // Leaves 1, 0x80000000 and 0x80000001 are filled in every case, even for vendors that are
        // not recognised.
        cpu.leaves[1] = {0x600, 0, 0, c.leaf1_edx};
        cpu.leaves[0x80000000] = {c.highest_extended, 0, 0, 0};
        cpu.leaves[0x80000001] = {0x600, 0, 0, c.extended_edx};
        win32::processor_set(cpu);
        // The feature flags are checked right after detection, before any context is created.
        EXPECT_EQ(DetectCPU(), c.supported);
        EXPECT_EQ(QueryCPUVendor(), c.vendor_code);
        EXPECT_EQ(g_context.has_cmov, c.cmov);
        EXPECT_EQ(g_context.has_3dnow, c.three_d_now);
        FullScreen();
        // Create succeeds only when the vendor is recognised, and then takes its colour routine
        // from the detected flags.
        EXPECT_EQ(Create(), c.supported == 1);
        if (c.supported) {
            EXPECT_EQ(g_fast_paths.color4f, c.color4f);
        }
        TearDown();
    }
}

TEST_F(GlovanTest, ExtensionProcTableInOrder) {
    struct Entry {
        const char* name;
        bool enabled_one_unit, enabled_two_units;
    };
    // The expected table in order: entries 2 to 7 are the multitexture ones, enabled only on the
    // two-unit device, and XXX is never enabled.
    const Entry table[13] = {
        {"glColorTableEXT", true, true},          {"3DFX_set_global_palette", true, true},
        {"glMTexCoord2fSGIS", false, true},       {"glMultiTexCoord2fSGIS", false, true},
        {"glMultiTexCoord2fARB", false, true},    {"glSelectTextureSGIS", false, true},
        {"glActiveTextureARB", false, true},      {"glClientActiveTextureARB", false, true},
        {"glPointParameterfEXT", true, true},     {"glPointParameterfvEXT", true, true},
        {"glPointParametersfEXT", true, true},    {"glPointParametersfvEXT", true, true},
        {"XXX", false, false},
    };
    ASSERT_EQ(kExtensionProcCount, 13);
    // Before any context the multitexture entries hold nothing and are disabled.
    for (int i = 2; i <= 7; ++i) {
        EXPECT_EQ(g_extension_procs[i].procedure, nullptr) << i;
        EXPECT_FALSE(g_extension_procs[i].enabled) << i;
    }
    // 0x8A22 is the two-unit device with the W layout, and 0x8A01 is a one-unit device.
    for (std::uint32_t device : {0x8A22u, 0x8A01u}) {
        SCOPED_TRACE(device);
        SetUp();
        ferrox::set_device_id(device);
        FullScreen();
        ASSERT_TRUE(Create());
        const bool two_units = device == 0x8A22;
        for (int i = 0; i < 13; ++i) {
            SCOPED_TRACE(table[i].name);
            EXPECT_STREQ(g_extension_procs[i].name, table[i].name);
            const bool enabled = two_units ? table[i].enabled_two_units : table[i].enabled_one_unit;
            EXPECT_EQ(g_extension_procs[i].enabled, enabled);
            // A name is found only while its entry is enabled, so disabled entries return null
            // even where they hold a procedure.
            EXPECT_EQ(wglGetProcAddress(table[i].name) != nullptr, enabled);
        }
        // Entries 2 to 7 get their procedures on both devices, for the device's vertex layout.
        const PROC sgis = g_extension_procs[2].procedure, arb = g_extension_procs[4].procedure;
        EXPECT_EQ(sgis, two_units ? AsProc(MTexCoord2fSGIS_W) : AsProc(MTexCoord2fSGIS_Z));
        EXPECT_EQ(arb, two_units ? AsProc(MultiTexCoord2fARB_W) : AsProc(MultiTexCoord2fARB_Z));
        // glMultiTexCoord2fSGIS is an alias that shares glMTexCoord2fSGIS's procedure.
        EXPECT_EQ(g_extension_procs[3].procedure, sgis);
        EXPECT_EQ(g_extension_procs[5].procedure, AsProc(glSelectTextureSGIS));
        EXPECT_EQ(g_extension_procs[6].procedure, AsProc(glActiveTextureARB));
        EXPECT_EQ(g_extension_procs[7].procedure, AsProc(glClientActiveTextureARB));
        // The fixed entries and their aliases.
        EXPECT_EQ(g_extension_procs[0].procedure, AsProc(glColorTableEXT));
        EXPECT_EQ(g_extension_procs[1].procedure, AsProc(SetGlobalPalette3DFX));
        EXPECT_EQ(g_extension_procs[8].procedure, AsProc(glPointParameterfEXT));
        EXPECT_EQ(g_extension_procs[9].procedure, AsProc(glPointParameterfvEXT));
        EXPECT_EQ(g_extension_procs[10].procedure, g_extension_procs[8].procedure);
        EXPECT_EQ(g_extension_procs[11].procedure, g_extension_procs[9].procedure);
        // XXX closes the table with no procedure on either device.
        EXPECT_EQ(g_extension_procs[12].procedure, nullptr);
        TearDown();
    }
}

TEST_F(GlovanTest, ProcAddressPerDevice) {
    FullScreen();
    ASSERT_TRUE(Create());
    // On the fixture's default device the multitexture names resolve, and each alias name returns
    // the same procedure as its partner.
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), AsProc(glActiveTextureARB));
    EXPECT_EQ(wglGetProcAddress("glSelectTextureSGIS"), AsProc(glSelectTextureSGIS));
    EXPECT_NE(wglGetProcAddress("glMTexCoord2fSGIS"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glMTexCoord2fSGIS"), wglGetProcAddress("glMultiTexCoord2fSGIS"));
    EXPECT_EQ(wglGetProcAddress("glPointParametersfEXT"), wglGetProcAddress("glPointParameterfEXT"));
    // The first context is dropped with wglDeleteContext(nullptr) before SetUp starts again on the
    // one-unit device 0x8A01.
    wglDeleteContext(nullptr);

    SetUp();
    ferrox::set_device_id(0x8A01);
    FullScreen();
    ASSERT_TRUE(Create());
    win32::debug_clear();
    // The ARB entry is disabled on this device, so the lookup fails and logs a Not found line.
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(Log(), std::vector<std::string>{"Not found\n"});
    EXPECT_NE(wglGetProcAddress("glColorTableEXT"), nullptr);
    EXPECT_EQ(wglGetProcAddress("XXX"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glcolortableext"), nullptr);  // names compare with case
    EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
}

TEST_F(GlovanTest, ProcAddressOfAnEnabledEntryWithoutAProcedure) {
    ExtensionProc& last = g_extension_procs[12];
    ASSERT_STREQ(last.name, "XXX");
    // Forcing XXX enabled makes the search match it. With no procedure to hand back, it returns
    // null and logs an internal error. enabled is reset before the log check so the global table
    // is back as it was even if that check fails.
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
    // Values count up from 100, one per name, so a value read into another option's field shows as
    // the wrong number. The member pointers let one loop write and check each option.
    DWORD value = 100;
    for (const Case& c : cases) win32::registry_set_dword(HKEY_LOCAL_MACHINE, key, c.name, value++);
    ReadRegistryOptions();
    value = 100;
    for (const Case& c : cases) EXPECT_EQ(g_options.*c.field, value++) << c.name;
}

TEST_F(GlovanTest, RegistryOptions) {
    const std::string key = "Software\\Zq\\ZqGL";
    // Mipmapping and AutoZQTC are passed over and keep their defaults of 1 and 0. The well-formed
    // dwords override their defaults, including a 0 for TextureCache.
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
    // Every key opened while reading is closed again.
    EXPECT_EQ(win32::registry_open_handles(), 0u);

    // A missing key is created empty and every default holds.
    win32::registry_reset();
    ReadRegistryOptions();
    EXPECT_TRUE(win32::registry_key_exists(HKEY_LOCAL_MACHINE, key));
    EXPECT_EQ(g_options.no_bilinear, 0u);
    EXPECT_EQ(g_options.texture_cache, 1u);
    EXPECT_EQ(win32::registry_open_handles(), 0u);
}

TEST_F(GlovanTest, OnlyFourByteDwordValuesAreTaken) {
    const std::string key = "Software\\Zq\\ZqGL";
    struct Case {
        const char* name;
        DWORD type;
        std::vector<std::uint8_t> data;
        bool taken;
    };
    // Mipmapping's default is 1 and No Bilinear's 0: each stored value differs from its default.
    const Case cases[] = {
        {"REG_DWORD", 4, {0, 0, 0, 0}, true},
        {"REG_NONE", 0, {0, 0, 0, 0}, false},
        {"REG_SZ", 1, {'0', '0', '0', 0}, false},
        {"REG_EXPAND_SZ", 2, {'0', '0', '0', 0}, false},
        {"REG_BINARY", 3, {0, 0, 0, 0}, false},
        {"REG_DWORD_BIG_ENDIAN", 5, {0, 0, 0, 0}, false},
        {"REG_MULTI_SZ", 7, {'0', 0, 0, 0}, false},
        {"REG_DWORD of 8 bytes", 4, {0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"REG_DWORD of 3 bytes", 4, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win32::registry_reset();
        win32::registry_set(HKEY_LOCAL_MACHINE, key, "Mipmapping", c.type, c.data);
        // Both names get the case's type: Mipmapping gets the case's bytes and No Bilinear a copy
        // with its first byte set to 1, which as a four-byte REG_DWORD reads as 1.
        std::vector<std::uint8_t> one = c.data;
        one[0] = 1;
        win32::registry_set(HKEY_LOCAL_MACHINE, key, "No Bilinear", c.type, one);
        ReadRegistryOptions();
        // A value not taken leaves the defaults of 1 and 0. A REG_DWORD of 3 or 8 bytes counts as
        // not taken, like the other types here.
        EXPECT_EQ(g_options.mipmapping, c.taken ? 0u : 1u);
        EXPECT_EQ(g_options.no_bilinear, c.taken ? 1u : 0u);
        EXPECT_EQ(win32::registry_open_handles(), 0u);
    }
}

}  // namespace

TEST(GammaRamps, IdentityFillsAllThreeRampsAndTheSetterDoesNothing) {
    GLubyte r[256] = {}, g[256] = {}, b[256] = {};
    // The identity fill returns the entry count, 256, and sets entry i of each ramp to i.
    EXPECT_EQ(GetGammaRampIdentity(r, g, b), 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(r[i], i);
        ASSERT_EQ(g[i], i);
        ASSERT_EQ(b[i], i);
    }
    EXPECT_EQ(SetGammaRampIgnored(r, g, b), 0);
}
