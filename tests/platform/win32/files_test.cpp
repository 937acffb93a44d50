// The stand-in's disk: files opened by CreateFileA as their creation mode says, written by
// WriteFile from their start, read back by tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault/control.h"
#include "platform/win32/control.h"

namespace {

// Returns "(none)" when the file is absent, so a missing file is told apart from an empty one.
std::string contents(const std::string& name) {
    std::vector<std::uint8_t> f;
    return win32::file_read(name, &f) ? std::string(f.begin(), f.end()) : std::string("(none)");
}
// Opens for writing with no sharing; only the creation mode varies between calls.
HANDLE open(const char* name, DWORD creation) {
    return CreateFileA(name, GENERIC_WRITE, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TEST(Files, CreationModesAndWrites) {
    win32::reset_all();
    EXPECT_EQ(open("c:\\a.txt", OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    HANDLE h = open("c:\\a.txt", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    // The second write lands after the first, giving "abcde"; written reports only this call's 2
    // bytes.
    ASSERT_TRUE(WriteFile(h, "de", 2, &written, nullptr));
    EXPECT_EQ(written, 2u);
    EXPECT_TRUE(CloseHandle(h));
    // Looked up in a different case, so names compare without regard to case.
    EXPECT_EQ(contents("C:\\A.TXT"), "abcde");
    // A write on a closed handle fails and sets written to 0.
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr)) << "closed";
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(CloseHandle(h));

    EXPECT_EQ(open("c:\\a.txt", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    h = open("c:\\a.txt", CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS on an existing file truncates it to empty.
    EXPECT_EQ(contents("c:\\a.txt"), "") << "emptied";
    CloseHandle(h);
    EXPECT_EQ(open("c:\\b.txt", 0), INVALID_HANDLE_VALUE) << "no creation mode";

    // The armed failure makes the open fail and leaves no file behind.
    fault::fail_call("CreateFileA");
    EXPECT_EQ(open("c:\\c.txt", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(contents("c:\\c.txt"), "(none)");
    win32::reset_all();
    EXPECT_EQ(contents("c:\\a.txt"), "(none)") << "the reset empties the disk";
}
