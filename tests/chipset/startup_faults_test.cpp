// Start-up under failures: the program starts once for every configuration access it makes, with
// that access failing. A failed read stops the program with its error before anything is written;
// a failed write is reported, and in the command-line mode it ends the program without the
// confirmation.
#include <cstdio>

#include "chipset/config_dump.h"
#include "tests/chipset/brivane_fixture.h"
#include "tests/common/fault_loop.h"

namespace {

const char kCannotRead[] = "Can't read the chipset's configuration registers";
const char kCannotWrite[] = "Can't write the chipset's configuration registers";

class StartupFaults : public BrivaneTest {
protected:
    void Fresh() {
        vcl::reset();
        Form1 = nullptr;
        About_Form = nullptr;
        pci::sim_install();
    }
    static std::vector<std::string> DialogTexts() {
        std::vector<std::string> texts;
        for (const vcl::Dialog& d : vcl::dialogs()) texts.push_back(d.kind + ": " + d.text);
        return texts;
    }
};

TEST_F(StartupFaults, EveryConfigurationAccessFailsInTurn) {
    const auto failed = RunFaultLoop(
        [this] { Fresh(); },
        [this] {
            Start();
            const fault::FailedCall* injected = InjectedFault();
            if (injected && injected->call == "configuration read") {
                // Reading: the error, the end, and not one write.
                EXPECT_EQ(DialogTexts(), std::vector<std::string>{std::string("error: ") + kCannotRead});
                EXPECT_TRUE(Application->Terminated());
                EXPECT_TRUE(Writes().empty());
                EXPECT_EQ(ControlsReady, 0);
            } else if (injected) {
                // Writing back: the error, and the form carries on.
                EXPECT_EQ(DialogTexts(), std::vector<std::string>{std::string("error: ") + kCannotWrite});
                EXPECT_FALSE(Application->Terminated());
                EXPECT_EQ(Writes().size(), 128u);
                EXPECT_EQ(ControlsReady, 1);
            } else {
                EXPECT_TRUE(vcl::dialogs().empty());
            }
        });
    // Every dword of both devices is read, then written back.
    ASSERT_EQ(failed.size(), 256u);
    for (std::size_t i = 0; i < failed.size(); ++i)
        EXPECT_EQ(failed[i], i < 128 ? "configuration read [device access]" : "configuration write [device access]");
}

// The command-line mode reads and writes back as the plain start-up does (the test above); here
// the writes of the file's images and the timer that ends the program fail in turn.
class CommandLineFaults : public StartupFaults {
protected:
    void FreshWithDump() {
        Fresh();
        std::vector<std::uint8_t> data(1024);
        for (int i = 0; i < 256; ++i) {
            data[4 * i] = pci::sim_byte(0, i);
            data[4 * i + 1] = pci::sim_byte(1, i);
        }
        data[4 * 0x57] = 0x00;  // a change the file brings
        std::FILE* f = std::fopen("brivane.dmp", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    // As the program entry: an exception out of the forms is shown and ends the program.
    void Run() {
        try {
            Start({"-set"});
        } catch (const std::exception& e) {
            Application->ShowException(e.what());
        }
    }
    // The program ends: its forms and their timer go.
    void End() {
        vcl::reset();
        Form1 = nullptr;
        About_Form = nullptr;
    }
};

TEST_F(CommandLineFaults, FailedWriteBackIsReportedAndTheFileStillApplied) {
    FreshWithDump();
    fault::fail_call("configuration write");
    Run();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{std::string("error: ") + kCannotWrite});
    EXPECT_EQ(Writes().size(), 256u);
    EXPECT_TRUE(About_Form->Label_CL->Visible);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(pci::sim_byte(0, 0x57), 0x00);
}

TEST_F(CommandLineFaults, EveryWriteOfTheFilesImagesFailsInTurn) {
    // The start-up's own 128 writes go through; the n-th write of the file's images fails.
    const auto failed = RunFaultLoopArmedBy(
        [this] { FreshWithDump(); },
        [&] {
            Run();
            if (fault::fired()) {
                EXPECT_EQ(DialogTexts(), std::vector<std::string>{std::string("error: ") + kCannotWrite});
                EXPECT_TRUE(Application->Terminated());
                EXPECT_FALSE(About_Form->Label_CL->Visible);
            } else {
                EXPECT_TRUE(vcl::dialogs().empty());
                EXPECT_TRUE(About_Form->Label_CL->Visible);
                EXPECT_EQ(pci::sim_byte(0, 0x57), 0x00);
            }
            EXPECT_EQ(Writes().size(), 256u);
            End();
        },
        [](std::uint64_t n) { fault::fail_call("configuration write", 128 + n); });
    EXPECT_EQ(failed.size(), 128u);
}

TEST_F(CommandLineFaults, NoTimerForTheConfirmationEndsTheProgramWithTheException) {
    const auto failed = RunFaultLoop(
        [this] { FreshWithDump(); },
        [&] {
            Run();
            if (fault::fired()) {
                EXPECT_EQ(DialogTexts(), std::vector<std::string>{"exception: TTimer: no system timer is left"});
            } else {
                EXPECT_TRUE(vcl::dialogs().empty());
            }
            EXPECT_EQ(Writes().size(), 256u);
            End();
        },
        fault::Kind::Handle);
    EXPECT_EQ(failed, std::vector<std::string>{"timeSetEvent [handle]"});
}

}  // namespace
