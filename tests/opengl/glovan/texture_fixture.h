// Texture tests: a context with chosen options, run in a folder of its own (the disk cache lives
// in the current directory), and helpers for images and the Ferrox calls they make.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "opengl/texture_images.h"
#include "opengl/texture_manager.h"
#include "tests/opengl/glovan/drawing_fixture.h"

// width x height texels of bytes R, G, B, A (0xRRGGBBAA), all the same.
inline std::vector<std::uint8_t> Uniform(int width, int height, std::uint32_t rgba) {
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < texels.size(); i += 4)
        for (int k = 0; k < 4; ++k) texels[i + k] = static_cast<std::uint8_t>(rgba >> (24 - 8 * k));
    return texels;
}

class TextureTest : public DrawingTest {
protected:
    // The folder is the test's for its whole life (SetUp runs again for each new context).
    TextureTest() {
        char pattern[] = "/tmp/zq_glovan_textures_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    ~TextureTest() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    // Sets a registry option for the next context.
    static void Option(const char* name, std::uint32_t value) {
        win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", name, value);
    }
    // A context on the x87 path and the given layout.
    void Context(Layout layout = Layout::kZ) { CreateOn(Path::kX87, layout); }

    // Binds a new name on the active unit and answers its handle.
    int BindNew(GLuint name) {
        glBindTexture(GL_TEXTURE_2D, name);
        return CurrentTexture();
    }

    // The arguments of each FrxCreateTexture call since the last clear: flags and format, width,
    // pitch, height, levels, pixel flags, data given (1) or not.
    static std::vector<std::vector<std::uint32_t>> Creates() {
        std::vector<std::vector<std::uint32_t>> creates;
        for (const ferrox::Call& c : ferrox::calls())
            if (c.slot == ferrox::kCreateTexture) creates.push_back(c.args);
        return creates;
    }
    static int CountCalls(int slot) {
        int n = 0;
        for (const ferrox::Call& c : ferrox::calls()) n += c.slot == slot;
        return n;
    }
    static bool LoggedPrefix(const std::string& prefix) {
        for (const std::string& l : win32::debug_lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    static std::vector<std::uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The names of the files in the cache folder.
    static std::vector<std::string> CacheFiles() {
        std::vector<std::string> names;
        if (!std::filesystem::exists("zqtex")) return names;
        for (const auto& entry : std::filesystem::directory_iterator("zqtex"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
};

inline std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t w = 0;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}
