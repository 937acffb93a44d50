// Context creation under failures: wglCreateContext, wglMakeCurrent and wglDeleteContext run once
// for every failable call they make, with that call failing. Opening the device, choosing the mode
// and creating the buffers must refuse the context; settings that cannot be read fall back to
// their defaults; the other device calls are logged or ignored. No run leaves the device open, a
// key open or the window subclassed.
#include <set>

#include "opengl/device.h"
#include "tests/common/fault_loop.h"
#include "tests/opengl/glovan/glovan_fixture.h"

namespace {

class ContextFaults : public GlovanTest {
protected:
    void Fresh() {
        SetUp();
        win32::registry_reset();
        win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", "No Bilinear", 1);
        win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", "TextureCache", 0);
        win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "WV", "OFF");
        ferrox::set_video_memory(32u << 20);  // room for three buffers: the WV setting decides
        FullScreen();
    }

    void Run() {
        const HGLRC context = wglCreateContext(dc);
        const fault::FailedCall* failed = InjectedFault();
        const std::string call = failed ? failed->call : "";
        const std::string detail = failed ? failed->detail : "";
        if (call == "frxOpen") {
            EXPECT_EQ(context, nullptr);
            EXPECT_TRUE(Logged("Ferrox Init Error: error 7"));
        } else if (call == "FrxSetFullscreenMode") {
            EXPECT_EQ(context, nullptr);
            EXPECT_TRUE(Logged("Mode rejected; display setup failed"));
            EXPECT_TRUE(Logged("Ferrox Error: error 7"));
        } else if (call == "FrxCreateBuffers") {
            EXPECT_EQ(context, nullptr);
            EXPECT_TRUE(Logged("Ferrox Error: error 7"));
        } else {
            ASSERT_NE(context, nullptr) << call;
            EXPECT_EQ(g_context.scene_open, call != "FrxBeginScene");
            EXPECT_EQ(ferrox::in_scene(), g_context.scene_open);
            EXPECT_EQ(wglMakeCurrent(dc, context), TRUE);
            const bool options_read = call != "RegCreateKeyExA";
            EXPECT_EQ(g_options.no_bilinear, options_read && detail != "No Bilinear" ? 1u : 0u);
            EXPECT_EQ(g_options.texture_cache, options_read && detail != "TextureCache" ? 0u : 1u);
            const bool wv_read = !(call == "RegOpenKeyExA" && detail == "Display\\Settings") && detail != "WV";
            EXPECT_EQ(g_triple_buffering, !wv_read);
            if (call == "FrxActivateBuffers" || call == "FrxFlip") {
                EXPECT_TRUE(Logged("Ferrox Error: error 7"));
            }
            EXPECT_EQ(wglDeleteContext(context), TRUE);
        }
        EXPECT_FALSE(g_context.context_exists);
        EXPECT_EQ(g_frx_device, nullptr);
        // A device that refused to end the scene is released inside it: nothing Glovan could do.
        const bool end_refused = InjectedFault() && InjectedFault()->call == "FrxEndScene";
        const std::vector<std::string> violations =
            end_refused ? std::vector<std::string>{"released inside a scene"} : std::vector<std::string>{};
        EXPECT_EQ(ferrox::violations(), violations);
    }
};

TEST_F(ContextFaults, EveryFailableCallOfCreationFailsInTurn) {
    const auto failed = RunFaultLoop([this] { Fresh(); }, [this] { Run(); });
    const std::set<std::string> seen(failed.begin(), failed.end());
    for (const char* call : {"RegCreateKeyExA(Software\\Zq\\ZqGL) [registry]", "RegQueryValueExA(No Bilinear) [registry]",
                             "frxOpen [Ferrox slot]", "FrxGetInfo [Ferrox slot]", "FrxSetFullscreenMode [Ferrox slot]",
                             "RegOpenKeyExA(Display\\Settings) [registry]", "RegQueryValueExA(WV) [registry]",
                             "FrxCreateBuffers [Ferrox slot]", "FrxBeginScene [Ferrox slot]", "RegFlushKey [registry]",
                             "FrxEndScene [Ferrox slot]", "FrxRelease [Ferrox slot]"})
        EXPECT_TRUE(seen.count(call)) << call;
}

TEST_F(ContextFaults, EachFerroxCallFailsInTurn) {
    const auto failed = RunFaultLoop([this] { Fresh(); }, [this] { Run(); }, fault::Kind::FerroxSlot);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front(), "frxOpen [Ferrox slot]");
    EXPECT_EQ(failed.back(), "FrxRelease [Ferrox slot]");
}

}  // namespace
