// Texture names and objects: names handed out, no texture current at creation, the environment
// rule, filter and wrap parameters, deleting bound textures, and running out of handles.
#include <limits>

#include "tests/opengl/glovan/texture_fixture.h"

namespace {

using TextureObjects = TextureTest;

void Image(GLint internal_format, int size = 2) {
    const std::vector<std::uint8_t> texels = Uniform(size, size, 0x10203040);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
}

TEST_F(TextureObjects, NamesCountFrom0x5432AcrossContexts) {
    Context();
    GLuint names[3] = {};
    glGenTextures(3, names);
    EXPECT_EQ(names[0], 0x5432u);
    EXPECT_EQ(names[1], 0x5433u);
    EXPECT_EQ(names[2], 0x5434u);
    const int handle = BindNew(0x5433);
    ASSERT_EQ(wglDeleteContext(nullptr), TRUE);
    ASSERT_TRUE(Create());
    glGenTextures(1, names);
    EXPECT_EQ(names[0], 0x5435u);
    // The name keeps its handle in the next context; its record was emptied.
    EXPECT_EQ(FindTextureHandle(0x5433), handle);
    EXPECT_EQ(g_texture_cache[handle].state, kTextureEmpty);
}

TEST_F(TextureObjects, NoTextureIsCurrentAtCreation) {
    Context(Layout::kW);
    // No name holds a handle: name 0 gets one when it is first bound, as any other name.
    EXPECT_EQ(FindTextureHandle(0), -1);
    EXPECT_EQ(g_batch.unit_texture[0], -1);
    EXPECT_EQ(g_batch.unit_texture[1], -1);
    EXPECT_EQ(CurrentTexture(), -1);
    for (int handle = 0; handle < kTextureHandles; ++handle) ASSERT_FALSE(HandleInUse(handle)) << handle;
    // A texture bound to both units stays in use until neither has it.
    const int handle = BindNew(5);
    g_batch.active_unit = 1;
    glBindTexture(GL_TEXTURE_2D, 5);
    g_batch.active_unit = 0;
    const int other = BindNew(6);
    EXPECT_TRUE(g_texture_cache[other].in_use);
    EXPECT_TRUE(g_texture_cache[handle].in_use);
    g_batch.active_unit = 1;
    BindNew(7);
    EXPECT_FALSE(g_texture_cache[handle].in_use);
    // Name 0 is an ordinary name.
    const int zero = BindNew(0);
    EXPECT_GE(zero, 0);
    EXPECT_EQ(FindTextureHandle(0), zero);
}

TEST_F(TextureObjects, EnvironmentWordByModeAndAlpha) {
    Context();
    struct Case {
        GLenum mode;
        std::uint32_t without_alpha, with_alpha;
    };
    const Case cases[] = {
        {GL_MODULATE, 0xC000000, 0xC000000},
        {GL_DECAL, 0, 0x8000000},
        {GL_BLEND, 0, 0x18000000},
        {GL_REPLACE, 0, 0x18000000},
    };
    const int opaque = BindNew(1);
    Image(3);
    const int alpha = BindNew(2);
    Image(4);
    EXPECT_TRUE(g_texture_objects[alpha].alpha);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode);
        glBindTexture(GL_TEXTURE_2D, 1);
        g_batch.texture_state_valid = true;
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(c.mode));
        EXPECT_FALSE(g_batch.texture_state_valid);
        EXPECT_EQ(g_texture_objects[opaque].environment, c.without_alpha);
        // Binding applies the current mode.
        glBindTexture(GL_TEXTURE_2D, 2);
        EXPECT_EQ(g_texture_objects[alpha].environment, c.with_alpha);
    }
    // An unknown mode is kept but changes no word; an unknown parameter changes nothing.
    win32::debug_clear();
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(0x1234));
    glBindTexture(GL_TEXTURE_2D, 1);
    EXPECT_EQ(g_texture_objects[opaque].environment, 0u);
    EXPECT_EQ(g_texture_env_mode, 0x1234u);
    // The texture state is made invalid in every case, an unknown parameter too.
    g_batch.texture_state_valid = true;
    glTexEnvf(GL_TEXTURE_ENV, 0x2201, 2.5f);
    EXPECT_FALSE(g_batch.texture_state_valid);
    EXPECT_EQ(Log(), (std::vector<std::string>{"glTexEnv: Unknown GL_TEXTURE_ENV_MODE 1234\n",
                                               "glTexEnv: Unknown env 2201 (2.500000)\n"}));
}

TEST_F(TextureObjects, FilterAndWrapParameters) {
    Context();
    // Handle 1: one level. Handle 2: a 2 x 2 image and its 1 x 1 level, so mipmapped.
    const int single = BindNew(1);
    Image(3, 1);
    const int mipmapped = BindNew(2);
    Image(3, 2);
    const std::vector<std::uint8_t> one = Uniform(1, 1, 0x10203040);
    glTexImage2D(GL_TEXTURE_2D, 1, 3, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, one.data());
    ASSERT_TRUE(IsTextureMipmapped(mipmapped));
    ASSERT_FALSE(IsTextureMipmapped(single));

    struct Step {
        GLuint name;
        GLenum pname;
        GLenum value;
        std::int32_t filter, mipmap_off;
    };
    const Step steps[] = {
        {1, GL_TEXTURE_MAG_FILTER, GL_NEAREST, 0, 1},
        {1, GL_TEXTURE_MAG_FILTER, GL_LINEAR, 1, 1},
        // Without all its levels the three other mipmap filters set filter 3 with the mipmaps
        // off; GL_LINEAR_MIPMAP_LINEAR only turns the mipmaps off, leaving the filter as it was.
        {1, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR, 1, 1},
        {1, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST, 3, 1},
        {1, GL_TEXTURE_MIN_FILTER, GL_LINEAR, 1, 1},
        {1, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST, 3, 1},
        {1, GL_TEXTURE_MIN_FILTER, GL_NEAREST, 1, 1},
        {1, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR, 3, 1},
        {1, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR, 3, 1},
        {2, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST, 3, 0},
        {2, GL_TEXTURE_MAG_FILTER, GL_LINEAR, 3, 0},  // only a filter of 0 becomes 1
        {2, GL_TEXTURE_MIN_FILTER, GL_NEAREST, 1, 1},
        {2, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR, 3, 0},
        {2, GL_TEXTURE_MIN_FILTER, 0x1234, 3, 0},
        {2, GL_TEXTURE_MIN_FILTER, GL_LINEAR, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.name << " " << std::hex << s.pname << " " << s.value);
        glBindTexture(GL_TEXTURE_2D, s.name);
        glTexParameterf(GL_TEXTURE_2D, s.pname, static_cast<GLfloat>(s.value));
        const TextureObject& o = g_texture_objects[s.name == 1 ? single : mipmapped];
        EXPECT_EQ(o.filter, s.filter);
        EXPECT_EQ(o.mipmap_off, s.mipmap_off);
    }

    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));
    EXPECT_EQ(g_texture_objects[mipmapped].wrap_s, 0x4000u);
    EXPECT_EQ(g_texture_objects[mipmapped].wrap_t, 0u);
    win32::debug_clear();
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(0x812F));
    glTexParameterf(GL_TEXTURE_2D, 0x2804, 1.0f);
    EXPECT_EQ(g_texture_objects[mipmapped].wrap_s, 0x4000u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"glTexParam: Unknown clamp/wrap state\n",
                                               "glTexParam: Unknown state 2804 (1.000000)\n"}));
}

TEST_F(TextureObjects, NoBilinearSamplesPointsAndIgnoresFilters) {
    Option("No Bilinear", 1);
    Context();
    const int handle = BindNew(1);
    EXPECT_EQ(g_texture_objects[handle].filter, 0);
    g_batch.texture_state_valid = true;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(g_texture_objects[handle].filter, 0);
    EXPECT_EQ(g_texture_objects[handle].mipmap_off, 1);
    EXPECT_TRUE(g_batch.texture_state_valid);
}

// A deleted texture's units go back to name 0's texture when name 0 has a handle, else to none.
// Name 0 is deleted as any other name: its handle is free again and its units have none.
TEST_F(TextureObjects, DeletingABoundTextureSendsItsUnitsToNameZerosTextureOrNone) {
    struct Case {
        const char* name;
        bool zero_bound;  // name 0 bound (given a handle) before
        GLuint deleted;
    };
    const Case cases[] = {
        {"name 0 never bound", false, 7},
        {"name 0 bound before", true, 7},
        {"name 0 itself", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context(Layout::kW);
        const int zero = c.zero_bound ? BindNew(0) : -1;
        const int handle = BindNew(c.deleted);
        Image(3);
        g_batch.active_unit = 1;
        glBindTexture(GL_TEXTURE_2D, c.deleted);
        g_batch.active_unit = 0;
        EXPECT_EQ(ferrox::live_textures(), 3);  // the points texture, the source and its copy
        g_batch.texture_state_valid = true;
        glDeleteTextures(1, &c.deleted);
        const int after = c.deleted == 0 ? -1 : zero;
        EXPECT_EQ(g_batch.unit_texture[0], after);
        EXPECT_EQ(g_batch.unit_texture[1], after);
        if (after >= 0) {
            EXPECT_TRUE(g_texture_cache[after].in_use);
        }
        EXPECT_FALSE(g_batch.texture_state_valid);
        EXPECT_EQ(FindTextureHandle(c.deleted), -1);
        EXPECT_FALSE(HandleInUse(handle));
        EXPECT_FALSE(g_texture_cache[handle].in_use);
        EXPECT_EQ(g_texture_cache[handle].state, kTextureEmpty);
        EXPECT_EQ(ferrox::live_textures(), 1);
        EXPECT_EQ(FindTextureHandle(0), after);
        EXPECT_TRUE(ferrox::violations().empty());
        ASSERT_EQ(wglDeleteContext(nullptr), TRUE);
    }
}

// Parameters are converted to integers toward zero; a value beyond the 32-bit range, or not a
// number, becomes 0x80000000, an unknown value like any other.
TEST_F(TextureObjects, ParametersBeyondTheIntegerRangeAreUnknownValues) {
    Context();
    BindNew(1);
    struct Case {
        float param;
        const char* logged;  // the value as the unknown-mode line shows it
        GLenum mode;
    };
    const Case cases[] = {
        {2147483520.0f, "7fffff80", 0x7FFFFF80u},   // the largest float below 2^31
        {2147483648.0f, "80000000", 0x80000000u},   // 2^31: beyond
        {-2147483648.0f, "80000000", 0x80000000u},  // -2^31: the smallest integer
        {-2147483904.0f, "80000000", 0x80000000u},  // the next float below: beyond
        {-1234.75f, "fffffb2e", 0xFFFFFB2Eu},       // toward zero: -1234
        {1e20f, "80000000", 0x80000000u},
        {-1e20f, "80000000", 0x80000000u},
        {std::numeric_limits<float>::infinity(), "80000000", 0x80000000u},
        {std::numeric_limits<float>::quiet_NaN(), "80000000", 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
        const TextureObject before = g_texture_objects[CurrentTexture()];
        win32::debug_clear();
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.param);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, c.param);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, c.param);
        EXPECT_EQ(Log(), (std::vector<std::string>{std::string("glTexEnv: Unknown GL_TEXTURE_ENV_MODE ") + c.logged + "\n",
                                                   "glTexParam: Unknown clamp/wrap state\n"}));
        EXPECT_EQ(g_texture_env_mode, c.mode);
        const TextureObject& after = g_texture_objects[CurrentTexture()];
        EXPECT_EQ(after.wrap_s, before.wrap_s);
        EXPECT_EQ(after.filter, before.filter);
        EXPECT_EQ(after.mipmap_off, before.mipmap_off);
        EXPECT_EQ(after.environment, before.environment);
    }
}

TEST_F(TextureObjects, RunningOutOfHandlesEndsTheProcess) {
    Context();
    // 2048 distinct names take every handle.
    for (GLuint name = 1; name <= 2048; ++name) glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_FALSE(Logged("RUN OUT OF TEXTURE HANDLES"));
    EXPECT_GE(CurrentTexture(), 0);
    EXPECT_EQ(CurrentTexture(), FindTextureHandle(2048));
    // The 2049th, name 0 as any other, ends the process.
    EXPECT_EXIT(
        {
            win32::debug_echo(true);
            glBindTexture(GL_TEXTURE_2D, 0);
        },
        testing::ExitedWithCode(1), "RUN OUT OF TEXTURE HANDLES");
}

}  // namespace
