// The command-line mode: accepted spellings, the writes it makes, a missing file, and the end of
// the program two seconds after the confirmation.
#include <cstdio>

#include "chipset/config_dump.h"
#include "platform/pci/port_pair.h"
#include "platform/win32/control.h"
#include "tests/chipset/brivane_fixture.h"

namespace {

// Tests the command-line mode. With each accepted spelling, the program applies the dump file's
// working images to the simulated bridges, shows the about form as the confirmation, and ends two
// virtual-clock seconds later. A missing, short or refused dump ends the program with an error
// dialog and no timer. Without parameters, nothing beyond start-up is written. Write counts come
// from the PCI config-cycle log: 128 start-up writes (64 dwords per bridge), then 128 more when
// the file is applied.
class CommandLineTest : public BrivaneTest {
protected:
    // A dump file whose working images carry marks, and whose start-up copies differ from them.
    void WriteDump() {
        // 256 four-byte records of host image, bridge image, host copy and bridge copy. Here the
        // working images repeat the simulated bridges' bytes and every copy byte is 0xEE.
        std::vector<std::uint8_t> data(1024);
        for (int i = 0; i < 256; ++i) {
            data[4 * i] = pci::sim_byte(0, i);
            data[4 * i + 1] = pci::sim_byte(1, i);
            data[4 * i + 2] = 0xEE;
            data[4 * i + 3] = 0xEE;
        }
        data[4 * 0x57] = 0x00;      // host DRAM type EDO
        // Byte 0x3E of the bridge working image.
        data[4 * 0x3E + 1] = 0x0C;  // bridge control
        data[4 * 0x60] = 0x0A;      // a line feed in the data
        // Encoding turns the 0x0A at 0x60 into 0x0D 0x0A, so the file exercises the line-feed
        // translation.
        std::vector<std::uint8_t> text = EncodeDumpText(data.data(), data.size());
        std::FILE* f = std::fopen("brivane.dmp", "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

TEST_F(CommandLineTest, AcceptedSpellingsApplyTheFilesWorkingImages) {
    for (const char* p : {"-set", "-SET", "-Set", "/set", "/SET"}) {
        // Each spelling starts from fresh libraries, bridges and dump file, so the counts below
        // cover one run only.
        vcl::reset();
        win32::reset_all();
        pci::sim_install();
        WriteDump();
        // The extra "ignored" parameter shows that only the first parameter selects the mode.
        Start({p, "ignored"});
        auto writes = Writes();
        ASSERT_EQ(writes.size(), 256u) << p << ": start-up write-back, then the file's images";
        // Writes 0–127 are start-up, 128–191 the host bridge and 192–255 the other; register 0x57
        // is the top byte of host dword 0x54, which is write 149.
        EXPECT_EQ(writes[128 + 0x57 / 4].value & 0xFF000000u, 0u) << p;
        // 0x3E is byte 2 of the bridge's dword at 0x3C, so it sits in bits 16–23.
        EXPECT_EQ(writes[192 + 0x3C / 4].value >> 16 & 0xFF, 0x0Cu) << p;
        EXPECT_EQ(writes[128 + 0x60 / 4].value & 0xFF, 0x0Au) << p;
        // Host dwords go out in order to 0x80000000 + 4d, a configuration address with bit 31 set
        // for bus 0, device 0.
        for (int d = 0; d < 64; ++d) EXPECT_EQ(writes[128 + d].address, 0x80000000u + 4u * d);
        EXPECT_EQ(pci::sim_byte(0, 0x57), 0x00) << p;
        // 0x10 was not marked in the file, so its value shows whether the 0xEE copy bytes reached
        // the bridge.
        EXPECT_NE(pci::sim_byte(0, 0x10), 0xEE) << p << ": stored start-up copies have no effect";
        EXPECT_EQ(About_Form->Caption, "BRIVANE");
        EXPECT_TRUE(About_Form->Visible);
        EXPECT_TRUE(About_Form->Label_CL->Visible);
        EXPECT_FALSE(About_Form->BitBtn1->Visible);
        EXPECT_EQ(Form1->Width, 0);
        EXPECT_EQ(Form1->BorderStyle, bsNone);
        EXPECT_TRUE(vcl::dialogs().empty());
        // HostImage still holds the value read at start-up, because the file's images go only to
        // the bridges.
        EXPECT_NE(HostImage[0x57], 0x00) << "the main form's images are untouched";
    }
}

TEST_F(CommandLineTest, ProgramEndsTwoSecondsAfterTheConfirmation) {
    WriteDump();
    Start({"-set"});
    EXPECT_TRUE(About_Form->Timer1->Enabled());
    // One millisecond short of the two seconds leaves the program running; the next millisecond
    // ends it.
    win32::clock_advance_ms(1999);
    EXPECT_FALSE(Application->Terminated());
    win32::clock_advance_ms(1);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(CommandLineTest, MessageLoopRunsUntilTheTimerEndsIt) {
    WriteDump();
    Start({"/Set"});
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    // The loop's waiting moved the virtual clock to exactly the two seconds of the timer,
    // 2,000,000 µs.
    EXPECT_EQ(win32::clock_now_us(), 2000000u);
}

TEST_F(CommandLineTest, MissingFileShowsTheErrorAndWritesOnlyTheStartup) {
    // No file is written in this test, so only the 128 start-up writes appear.
    Start({"-set"});
    EXPECT_EQ(Writes().size(), 128u);
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    // The file on disk is brivane.dmp, but the message names it in capitals.
    EXPECT_EQ(vcl::describe(vcl::dialogs()[0]), "error: \"Can't open file BRIVANE.DMP\" [OK]");
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(About_Form->Timer1->Enabled());
}

TEST_F(CommandLineTest, ShortFileIsTreatedAsMissing) {
    // Five bytes decode to far fewer than the 1024 a dump needs.
    std::FILE* f = std::fopen("brivane.dmp", "wb");
    std::fputs("short", f);
    std::fclose(f);
    Start({"-set"});
    EXPECT_EQ(Writes().size(), 128u);
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::dialogs()[0].text, "Can't open file BRIVANE.DMP");
}

TEST_F(CommandLineTest, FailedWriteEndsWithTheErrorInsteadOfTheConfirmation) {
    WriteDump();
    // Bridges whose configuration space takes the start-up write-back and refuses every later write.
    int writes = 0;
    // The backend reads from the simulated bytes, but only the first 128 writes (the start-up
    // ones) succeed.
    pci::detail::install_port_pair(pci::detail::Backend{
        [](int device, int offset, int size, std::uint32_t* value) {
            *value = 0;
            // Assembles the size bytes little-endian, the lowest offset in bits 0–7.
            for (int i = 0; i < size; ++i) *value |= std::uint32_t(pci::sim_byte(device, offset + i)) << (8 * i);
            return true;
        },
        [&writes](int, int, int, std::uint32_t) { return ++writes <= 128; }});
    Start({"-set"});
    // All 128 writes from the file are still attempted after the first one is refused.
    EXPECT_EQ(writes, 256);
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::dialogs()[0].kind, "error");
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(About_Form->Label_CL->Visible);
    EXPECT_FALSE(About_Form->Visible);
    EXPECT_FALSE(About_Form->Timer1->Enabled());
}

TEST_F(CommandLineTest, WithoutParametersTheTimerNeverRuns) {
    WriteDump();
    Start();
    EXPECT_FALSE(About_Form->Timer1->Enabled());
    EXPECT_FALSE(About_Form->Visible);
    EXPECT_EQ(Writes().size(), 128u);
    // Ten virtual seconds pass without the program ending, because no timer was started.
    win32::clock_advance_ms(10000);
    EXPECT_FALSE(Application->Terminated());
}

}  // namespace
