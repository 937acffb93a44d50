// Textures under device failures: specifying, drawing, updating and deleting textures runs once
// for every Ferrox call it makes, with that call failing. A refused texture call is reported in
// the log; nothing is left behind on the device and the device is never misused.
#include <set>

#include "tests/common/fault_loop.h"
#include "tests/opengl/glovan/texture_fixture.h"

namespace {

class TextureFaults : public TextureTest {
protected:
    void Fresh() {
        Option("AutoZQTC", 1);
        Option("ZQTCDiskCache", 1);
        Context(Layout::kW);
        // Room for one copy in video memory beside the points texture, none in the second memory.
        ferrox::set_texture_budgets(ferrox::video_bytes_used() + 1024, 0);
    }
    // The Ferrox call the gate refused: every call but FrxGetLastError passes the gate.
    static const ferrox::Call* RefusedCall(std::size_t first) {
        const fault::FailedCall* failed = InjectedFault();
        if (!failed) return nullptr;
        std::uint64_t n = 0;
        for (std::size_t i = first; i < ferrox::calls().size(); ++i) {
            if (ferrox::calls()[i].slot == ferrox::kGetLastError) continue;
            if (n++ == failed->index) return &ferrox::calls()[i];
        }
        return nullptr;
    }
    // Refusals Glovan reports: creating a texture from an image (a source, or one made again
    // uncompressed), loading texels, copying a texture in, binding one to a stage. Making a copy
    // that finds no room is not an error: the texture is drawn without.
    static bool Reported(const ferrox::Call& c) {
        switch (c.slot) {
            case ferrox::kCreateTexture: return (c.args[0] & 0xC0000000u) == 0x80000000u || c.args[6] == 1;
            case ferrox::kLoadTextureRect:
            case ferrox::kCopyTexture: return true;
            case ferrox::kSetState: return c.args[0] == 0x0C && c.args[1] != 0;
            default: return false;
        }
    }
    void Run() {
        const std::size_t first = ferrox::calls().size();
        const GLuint names[2] = {1, 2};
        g_batch.unit_enabled[0] = true;
        glBindTexture(GL_TEXTURE_2D, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, Uniform(8, 8, 0x204060FF).data());
        glBegin(GL_TRIANGLES);
        glEnd();
        const std::uint8_t rgb[3] = {1, 2, 3};
        glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glBindTexture(GL_TEXTURE_2D, 2);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, Uniform(8, 8, 0x10101080).data());
        glBegin(GL_TRIANGLES);
        glEnd();
        glDeleteTextures(2, names);

        const ferrox::Call* refused = RefusedCall(first);
        const std::string call = refused ? refused->text : "";
        EXPECT_EQ(Logged("Ferrox Error: error 7"), refused && Reported(*refused)) << call;
        EXPECT_EQ(ferrox::violations(), std::vector<std::string>{}) << call;
    }
};

TEST_F(TextureFaults, EachFerroxCallFailsInTurn) {
    const auto failed = RunFaultLoop([this] { Fresh(); }, [this] { Run(); }, fault::Kind::FerroxSlot);
    const std::set<std::string> seen(failed.begin(), failed.end());
    for (const char* call : {"FrxCreateTexture [Ferrox slot]", "FrxLoadTextureRect [Ferrox slot]",
                             "FrxCopyTexture [Ferrox slot]", "FrxFreeTexture [Ferrox slot]", "FrxSetState [Ferrox slot]"})
        EXPECT_TRUE(seen.count(call)) << call;
}

// A rectangle given to a compressed texture (8 x 8, drawn with first) while each Ferrox call it
// makes fails in turn, with the cache option and without, and video memory for the uncompressed
// replacement. A refused replacement is reported and leaves the compressed texture as it was: not
// flagged, drawn with next (made resident again when its copy went), its texels unchanged. Made,
// the replacement holds the image kept in system memory and the rectangle, unless loading the
// rectangle was refused (reported). Deleting the texture gives everything back.
TEST_F(TextureFaults, ACompressedTextureSurvivesAnyRefusalOfItsRectangle) {
    for (std::uint32_t texture_cache : {1u, 0u}) {
        SCOPED_TRACE(texture_cache ? "TextureCache 1" : "TextureCache 0");
        std::uint64_t nth = 0;
        auto setup = [&] {
            Option("AutoZQTC", 1);
            Option("Mipmapping", 0);
            Option("TextureCache", texture_cache);
            Context();
            ferrox::set_texture_budgets(ferrox::video_bytes_used() + 512, 1u << 20);
        };
        auto scenario = [&] {
            const GLuint name = 1;
            glBindTexture(GL_TEXTURE_2D, name);
            const int handle = CurrentTexture();
            g_batch.unit_enabled[0] = true;
            glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, Uniform(8, 8, 0x204060FF).data());
            glBegin(GL_TRIANGLES);
            glEnd();
            ASSERT_EQ(g_texture_cache[handle].format_code, 0);
            const FrxHandle compressed = ferrox::stage_state(0, 0x0C);
            ASSERT_NE(compressed, 0u);
            const std::uint32_t kept = ferrox::texel(compressed, 0, 1, 1);

            win32::debug_clear();
            const std::size_t first = ferrox::calls().size();
            fault::fail_nth(nth, fault::Kind::FerroxSlot);
            const std::uint8_t red[12] = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
            glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, red);
            fault::disarm();
            const ferrox::Call* refused = nullptr;
            if (fault::fired()) {
                std::uint64_t n = 0;
                for (std::size_t i = first; i < ferrox::calls().size() && !refused; ++i)
                    if (ferrox::calls()[i].slot != ferrox::kGetLastError && n++ == nth) refused = &ferrox::calls()[i];
                ASSERT_NE(refused, nullptr);
            }
            const std::string call = refused ? refused->text : "no fault";
            EXPECT_EQ(Logged("Ferrox Error: error 7"), refused && Reported(*refused)) << call;
            const TextureCacheEntry& e = g_texture_cache[handle];
            EXPECT_EQ(e.error, 0) << call;
            const bool replacement_refused =
                refused && refused->slot == ferrox::kCreateTexture && refused->args[6] == 1;
            EXPECT_EQ(e.format_code, replacement_refused ? 0 : 2) << call;

            glBegin(GL_TRIANGLES);
            glEnd();
            const FrxHandle drawn = ferrox::stage_state(0, 0x0C);
            ASSERT_NE(drawn, 0u) << call;
            const bool rectangle_refused = refused && refused->slot == ferrox::kLoadTextureRect;
            if (replacement_refused) {
                EXPECT_EQ(ferrox::texel(drawn, 0, 1, 1), kept) << call;
            } else {
                EXPECT_EQ(ferrox::texel(drawn, 0, 0, 0), 0xFF204060u) << call;
                EXPECT_EQ(ferrox::texel(drawn, 0, 1, 1), rectangle_refused ? 0xFF204060u : 0xFFFF0000u) << call;
            }
            EXPECT_EQ(ferrox::violations(), std::vector<std::string>{}) << call;
            glDeleteTextures(1, &name);
        };
        const auto failed = RunFaultLoopArmedBy(setup, scenario, [&](std::uint64_t n) { nth = n; });
        const std::set<std::string> seen(failed.begin(), failed.end());
        EXPECT_TRUE(seen.count("FrxCreateTexture [Ferrox slot]"));
        EXPECT_TRUE(seen.count("FrxLoadTextureRect [Ferrox slot]"));
        EXPECT_TRUE(seen.count("FrxFreeTexture [Ferrox slot]"));
    }
}

}  // namespace
