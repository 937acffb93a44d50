// The dump file: text-stream translation, round trips, short and hand-made files, failed saves,
// and Save to Disk / Restore from Disk on the form.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "chipset/config_dump.h"
#include "tests/chipset/brivane_fixture.h"

namespace {

// Tests the dump file that SaveConfigDump and LoadConfigDump exchange through the four 256-byte
// images. The file holds 256 records of host image, bridge image, host copy and bridge copy, and
// each 0x0A data byte is written as 0x0D 0x0A. Loading needs 1024 decoded bytes, ignores any
// beyond that, and leaves every image as it was when the file is short. Saving goes through the
// temporary name brivane.dmp.new, so a failed save keeps the old file. The form tests click Save
// to Disk and Restore from Disk and check the resulting dialogs and combo box.
std::vector<std::uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// seed + i takes every byte value once; since 7 is odd, seed·3 + 7i does too. The two copies use
// fixed patterns that ignore the seed.
void FillImages(std::uint8_t seed) {
    for (int i = 0; i < 256; ++i) {
        HostImage[i] = static_cast<std::uint8_t>(seed + i);
        BridgeImage[i] = static_cast<std::uint8_t>(seed * 3 + i * 7);
        HostBackup[i] = static_cast<std::uint8_t>(i ^ 0x5A);
        BridgeBackup[i] = static_cast<std::uint8_t>(255 - i);
    }
}

using DumpFileTest = BrivaneTest;

TEST_F(DumpFileTest, TranslatesLineFeedsAndNothingElse) {
    // Traced: 0x0A→0D 0A, 0x0D→0D, 0x0D→0D, 0x0A→0D 0A, 0x1A→1A, 0x0A→0D 0A, 0x0A→0D 0A, 0x41→41,
    // twelve bytes. A data 0x0D before a data 0x0A becomes 0D 0D 0A, and 0x1A passes through
    // unchanged.
    const std::uint8_t data[] = {0x0A, 0x0D, 0x0D, 0x0A, 0x1A, 0x0A, 0x0A, 0x41};
    std::vector<std::uint8_t> text = EncodeDumpText(data, sizeof data);
    EXPECT_EQ(text, (std::vector<std::uint8_t>{0x0D, 0x0A, 0x0D, 0x0D, 0x0D, 0x0A, 0x1A, 0x0D, 0x0A, 0x0D, 0x0A, 0x41}));
    // With a bound of 100, well above the eight bytes, decoding returns exactly the original data.
    EXPECT_EQ(DecodeDumpText(text, 100), std::vector<std::uint8_t>(data, data + sizeof data));
    // A lone 0x0D (also the last byte) is data.
    EXPECT_EQ(DecodeDumpText({0x0D, 0x41, 0x0D}, 100), (std::vector<std::uint8_t>{0x0D, 0x41, 0x0D}));
}

TEST_F(DumpFileTest, RoundTripKeepsAllFourImagesWhateverTheyHold) {
    FillImages(0x03);  // every byte value appears, 0x0A, 0x0D and 0x1A included
    // Record 10 then holds 0x0D followed by 0x0A as two separate data bytes, which must survive as
    // 0D 0D 0A.
    HostImage[10] = 0x0D;
    BridgeImage[10] = 0x0A;  // an adjacent 0x0D 0x0A pair of data bytes
    std::uint8_t h[256], b[256], hb[256], bb[256];
    std::memcpy(h, HostImage, 256);
    std::memcpy(b, BridgeImage, 256);
    std::memcpy(hb, HostBackup, 256);
    std::memcpy(bb, BridgeBackup, 256);
    ASSERT_TRUE(SaveConfigDump());
    // Each 0x0A adds one byte to the file. With seed 3 they are host[7], bridge[10] and [183],
    // host copy [0x50] and bridge copy [245]: five in all, making a 1029-byte file.
    int line_feeds = 0;
    for (int i = 0; i < 256; ++i)
        line_feeds += (h[i] == 0x0A) + (b[i] == 0x0A) + (hb[i] == 0x0A) + (bb[i] == 0x0A);
    EXPECT_GT(line_feeds, 3);
    EXPECT_EQ(ReadFile("brivane.dmp").size(), 1024u + line_feeds);
    // Different contents before loading, so equality afterwards can only come from the file.
    FillImages(0x77);
    ASSERT_TRUE(LoadConfigDump());
    EXPECT_EQ(std::memcmp(HostImage, h, 256), 0);
    EXPECT_EQ(std::memcmp(BridgeImage, b, 256), 0);
    EXPECT_EQ(std::memcmp(HostBackup, hb, 256), 0);
    EXPECT_EQ(std::memcmp(BridgeBackup, bb, 256), 0);
}

TEST_F(DumpFileTest, WithoutLineFeedsTheFileIsExactly1024BytesInRecordOrder) {
    for (int i = 0; i < 256; ++i) {
        HostImage[i] = 0x20;
        BridgeImage[i] = 0x21;
        HostBackup[i] = 0x22;
        // Clearing BridgeBackup[0x0A] leaves no 0x0A anywhere, so nothing is expanded.
        BridgeBackup[i] = static_cast<std::uint8_t>(i == 0x0A ? 0 : i);
    }
    ASSERT_TRUE(SaveConfigDump());
    auto bytes = ReadFile("brivane.dmp");
    ASSERT_EQ(bytes.size(), 1024u);
    // Record 0x33 starts at offset 0xCC and holds its four bytes in image order.
    EXPECT_EQ(bytes[4 * 0x33 + 0], 0x20);
    EXPECT_EQ(bytes[4 * 0x33 + 1], 0x21);
    EXPECT_EQ(bytes[4 * 0x33 + 2], 0x22);
    EXPECT_EQ(bytes[4 * 0x33 + 3], 0x33);
}

struct BadFile {
    const char* what;
    std::vector<std::uint8_t> bytes;
};

class ShortDumpTest : public BrivaneTest, public testing::WithParamInterface<BadFile> {};

TEST_P(ShortDumpTest, IsRefusedWithNoImageChanged) {
    WriteFile("brivane.dmp", GetParam().bytes);
    FillImages(0x40);
    std::uint8_t h[256];
    std::memcpy(h, HostImage, 256);
    // LoadConfigDumpWorking refuses the same files and leaves the caller's buffers untouched.
    EXPECT_FALSE(LoadConfigDump());
    EXPECT_EQ(std::memcmp(HostImage, h, 256), 0);
    std::uint8_t host[256] = {}, bridge[256] = {};
    EXPECT_FALSE(LoadConfigDumpWorking(host, bridge));
    EXPECT_EQ(host[0], 0);
}

std::vector<std::uint8_t> Repeat(std::size_t n, std::uint8_t v) { return std::vector<std::uint8_t>(n, v); }

INSTANTIATE_TEST_SUITE_P(
    Files, ShortDumpTest,
    testing::Values(BadFile{"empty", {}}, BadFile{"1023 bytes", Repeat(1023, 0x55)},
                    // 1024 bytes of which two pairs decode to one byte each: 1022 data bytes.
                    BadFile{"pairs", [] {
                                auto v = Repeat(1024, 0x55);
                                v[0] = 0x0D, v[1] = 0x0A, v[500] = 0x0D, v[501] = 0x0A;
                                return v;
                            }()}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(DumpFileTest, HandMadeFileIsTakenAndExtraBytesAreIgnored) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        // Each record is i, 0x1A, a lone 0x0D, and 0x00, except record 3, whose last byte is a
        // 0x0D that the next line pairs with 0x0A.
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), 0x1A, 0x0D, static_cast<std::uint8_t>(i == 3 ? 0x0D : 0x00)});
        if (i == 3) bytes.push_back(0x0A);  // BridgeBackup[3] = 0x0A, stored as a pair
    }
    // Two bytes past the 1024 decoded ones, which loading ignores.
    bytes.insert(bytes.end(), {0xEE, 0xEE});
    WriteFile("brivane.dmp", bytes);
    ASSERT_TRUE(LoadConfigDump());
    EXPECT_EQ(HostImage[200], 200);
    EXPECT_EQ(BridgeImage[7], 0x1A);
    EXPECT_EQ(HostBackup[9], 0x0D);
    EXPECT_EQ(BridgeBackup[3], 0x0A);
    // Record 4 reads correctly, so the pair in record 3 took exactly one data byte.
    EXPECT_EQ(BridgeBackup[4], 0x00);
}

TEST_F(DumpFileTest, FailedSaveKeepsThePreviousFile) {
    FillImages(1);
    ASSERT_TRUE(SaveConfigDump());
    auto before = ReadFile("brivane.dmp");
    // The new file cannot be created: its temporary name is taken by a folder.
    ASSERT_EQ(mkdir("brivane.dmp.new", 0700), 0);
    FillImages(2);
    EXPECT_FALSE(SaveConfigDump());
    EXPECT_EQ(ReadFile("brivane.dmp"), before);
    rmdir("brivane.dmp.new");
    // Once the folder is gone, the same save succeeds and replaces the file.
    EXPECT_TRUE(SaveConfigDump());
    EXPECT_NE(ReadFile("brivane.dmp"), before);
}

TEST_F(DumpFileTest, SaveBeforeAnyEditStoresImagesAsWrittenAndCopiesAsRead) {
    Start();
    vcl::user_click(Form1->Save_Button);
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::describe(vcl::dialogs()[0]), "information: \"Current configuration saved\" [OK]");
    auto bytes = DecodeDumpText(ReadFile("brivane.dmp"), 1024);
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(bytes[4 * 0xE7 + 0], pci::sim_byte(0, 0xE7));
    // At register 0xE7, the start-up write-back cleared bit 0x80 in the working image, while the
    // copy keeps the 0x80 read from the bridge.
    EXPECT_EQ(bytes[4 * 0xE7 + 2], 0x80) << "start-up copy as read";
    EXPECT_EQ(bytes[4 * 0xE7 + 0] & 0x80, 0) << "working image as written";
}

TEST_F(DumpFileTest, SaveThatCannotCreateShowsThePlainMessage) {
    Start();
    ASSERT_EQ(mkdir("brivane.dmp.new", 0700), 0);
    vcl::user_click(Form1->Save_Button);
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    // A save that cannot create its file reports with the plain message kind, not as an error.
    EXPECT_EQ(vcl::describe(vcl::dialogs()[0]), "message: \"Can't create output file\" [OK]");
}

TEST_F(DumpFileTest, RestoreFromDiskReplacesTheStartupCopiesAndWritesNothing) {
    Start();
    // A file whose start-up copies differ from this machine's.
    for (int i = 0; i < 256; ++i) {
        HostBackup[i] = HostImage[i];
        BridgeBackup[i] = BridgeImage[i];
    }
    HostImage[0x57] = 0x00;   // DRAM type EDO in the working image
    HostBackup[0x57] = 0x10;  // Registered SDRAM in the stored copy
    ASSERT_TRUE(SaveConfigDump());
    // Working images return to this machine's copies before the file is loaded.
    vcl::user_click(Form1->Restore_Button);  // back to this machine's values
    // Logs and dialogs are cleared so that what follows shows only Restore from Disk's effect.
    pci::clear_log();
    vcl::clear_dialogs();
    vcl::user_click(Form1->Button1);
    // Item 0 (EDO) comes from the file's working image; Apply turns on because the loaded images
    // have not yet been written.
    EXPECT_EQ(Control<TComboBox>("CB_DRAMC4")->ItemIndex(), 0);
    EXPECT_TRUE(Form1->Apply_Button->Enabled);
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::describe(vcl::dialogs()[0]), "information: \"Configuration loaded\" [OK]");
    vcl::user_click(Form1->Restore_Button);
    // Restore now uses the copies taken from the file, where 0x10 selects item 2.
    EXPECT_EQ(Control<TComboBox>("CB_DRAMC4")->ItemIndex(), 2) << "copies from the file";
    EXPECT_TRUE(pci::port_log().empty());
}

TEST_F(DumpFileTest, RestoreFromDiskWithoutAWholeFileChangesNothing) {
    Start();
    // 1000 bytes decode to fewer than the 1024 needed, so the load is refused.
    WriteFile("brivane.dmp", Repeat(1000, 0));
    std::uint8_t h[256];
    std::memcpy(h, HostImage, 256);
    vcl::user_click(Form1->Button1);
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::describe(vcl::dialogs()[0]), "error: \"Can't open file BRIVANE.DMP\" [OK]");
    EXPECT_EQ(std::memcmp(HostImage, h, 256), 0);
    // Nothing was loaded, so Apply stays disabled.
    EXPECT_FALSE(Form1->Apply_Button->Enabled);
}

}  // namespace
