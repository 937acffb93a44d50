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

}  // namespace
