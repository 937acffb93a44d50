// Image file tests work in a folder of their own under the test temporary folder, with files
// built byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "opengl/image_files.h"
#include "platform/win32/control.h"

using Bytes = std::vector<std::uint8_t>;

// Little-endian pieces of a file being built.
inline void U16(Bytes& b, unsigned v) {
    // Writes the low byte first and then the high byte. Only the low 16 bits of v are kept, so
    // 0x12345 becomes 0x45, 0x23.
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes four bytes, least significant first: 0x0102 becomes 02 01 00 00.
inline void U32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Each test gets a new folder created by mkdtemp, and TearDown removes it again. The
// DecodeBmpBytes and DecodeTgaBytes helpers skip the folder and feed bytes to the decoders through
// an anonymous temporary file.
class ImageFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX of this buffer in place. That is why the name is
        // copied into folder_ only after the call.
        std::string pattern = testing::TempDir() + "glovan_images_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        win32::debug_clear();
    }
    // Removes the whole folder and everything the test wrote into it.
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    static void WriteFile(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file, or returns no bytes if it cannot be opened.
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Decodes bytes as a file would be: null with the image, or the failure's message.
    static const char* DecodeBmpBytes(const Bytes& bytes, int bits, DecodedImage* image, std::uint8_t* palette) {
        std::FILE* file = std::tmpfile();
        // An empty vector writes nothing, so the decoder sees an empty file. The header-read
        // failure cases rely on this.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        // fwrite leaves the position at the end of the file. The decoder must start reading from
        // byte 0.
        std::rewind(file);
        const char* failure = DecodeBMP(file, bits, palette, image);
        std::fclose(file);
        return failure;
    }
    static const char* DecodeTgaBytes(const Bytes& bytes, DecodedImage* image) {
        std::FILE* file = std::tmpfile();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
        const char* failure = DecodeTGA(file, image);
        std::fclose(file);
        return failure;
    }

    std::string folder_;
};
