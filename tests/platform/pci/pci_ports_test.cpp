// The configuration port pair over the simulated bridges and over configuration files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/fault/control.h"
#include "platform/pci/control.h"
#include "platform/pci/pci_access.h"
#include "platform/win32/processor.h"

namespace {

// Writes the address to port CF8h first and then reads the data port at the given width; a data
// port above CFCh with a narrower size reads the higher bytes of the addressed dword, as the reads
// from CFEh and CFFh below show.
std::uint32_t ReadConfig(std::uint32_t address, std::uint16_t port = 0xCFC, int size = 4) {
    _outpd(0xCF8, address);
    if (size == 1) return _inp(port);
    if (size == 2) return _inpw(port);
    return _inpd(port);
}

class SimulatedBridgesTest : public testing::Test {
protected:
    void SetUp() override { pci::sim_install(); }
};

// The simulated bridges fail an access only where the fault gate says: a read then shows all
// ones, a write is dropped, and either marks the failure.
TEST_F(SimulatedBridgesTest, AccessesFailWhereTheFaultGateSays) {
    // The gate fails only the next matching call: the first read returns all ones, and the read
    // straight after returns the real identification dword again.
    fault::fail_call("configuration read");
    EXPECT_EQ(ReadConfig(0x80000000), 0xFFFFFFFFu);
    // PciTakeAccessFailure both reports and clears the mark, so the false after the good read
    // shows that read set no new mark.
    EXPECT_TRUE(PciTakeAccessFailure());
    EXPECT_EQ(ReadConfig(0x80000000), 0x71908086u);
    EXPECT_FALSE(PciTakeAccessFailure());
    fault::fail_call("configuration write");
    _outpd(0xCF8, 0x80000010);
    _outpd(0xCFC, 0xAABBCCDD);
    EXPECT_TRUE(PciTakeAccessFailure());
    // The failed write was dropped, so register 10h does not hold the written value.
    EXPECT_NE(ReadConfig(0x80000010), 0xAABBCCDDu);
    // Address-port accesses and accesses nobody answers reach no device and pass no gate.
    fault::fail_nth(0, fault::Kind::DeviceAccess, -1);
    _outpd(0xCF8, 0x80001000);
    EXPECT_EQ(_inpd(0xCFC), 0xFFFFFFFFu);
    EXPECT_FALSE(PciTakeAccessFailure());
    // The four counted accesses are the data-port reads and the write above that reached device 0;
    // the read of device 2 and every address-port write add none.
    EXPECT_EQ(fault::call_count(fault::Kind::DeviceAccess), 4u);
}

// Addresses follow configuration mechanism one: bit 31 enables, bits 23:16 are the bus, 15:11 the
// device, 10:8 the function and 7:2 the register; 800h selects device 1 because 800h >> 11 is 1,
// and 8000h selects device 16.
TEST_F(SimulatedBridgesTest, AnswersBus0Devices0And1AndNothingElse) {
    EXPECT_EQ(ReadConfig(0x80000000), 0x71908086u);
    EXPECT_EQ(ReadConfig(0x80000800), 0x71918086u);
    EXPECT_EQ(ReadConfig(0x80001000), 0xFFFFFFFFu) << "device 2";
    EXPECT_EQ(ReadConfig(0x80010000), 0xFFFFFFFFu) << "bus 1";
    EXPECT_EQ(ReadConfig(0x80000100), 0xFFFFFFFFu) << "function 1";
    EXPECT_EQ(ReadConfig(0x00000000), 0xFFFFFFFFu) << "enable bit clear";
    EXPECT_EQ(ReadConfig(0x80008000), 0xFFFFFFFFu) << "device 16";
    EXPECT_EQ(ReadConfig(0x80800000), 0xFFFFFFFFu) << "bus 128";
    EXPECT_EQ(ReadConfig(0x80000400), 0xFFFFFFFFu) << "function 4";
    EXPECT_EQ(ReadConfig(0x80000003), 0x71908086u) << "address bits 1:0 do not count";
    pci::sim_set_byte(1, 0xFF, 0xA5);
    // The dword at FCh holds registers FCh to FFh, so register FFh is its top byte.
    EXPECT_EQ(ReadConfig(0x800008FC) >> 24, 0xA5u) << "register FFh of device 1";
    EXPECT_EQ(ReadConfig(0x80000000, 0xCFE, 2), 0x7190u);
    EXPECT_EQ(ReadConfig(0x80000008, 0xCFF, 1), 0x06u);
    _outpd(0xCF8, 0x80000ABC);
    // Reading the address port gives back the last value written to it.
    EXPECT_EQ(_inpd(0xCF8), 0x80000ABCu);
    pci::sim_device(1).present = false;
    EXPECT_EQ(ReadConfig(0x80000800), 0xFFFFFFFFu);
}

TEST_F(SimulatedBridgesTest, WritesRespectReadOnlyAndWriteOneToClearBits) {
    pci::sim_set_byte(0, 0x07, 0xA2);  // status: two W1C bits set, DEVSEL timing
    _outpd(0xCF8, 0x80000004);
    // Writing 20000000h sets dword bit 29, which is status bit 13 and bit 5 of byte 07h; A2h with
    // 20h cleared is 82h, and bit 7, written as zero, stays set.
    _outpd(0xCFC, 0x20000000);  // clears bit 13 only
    EXPECT_EQ(pci::sim_byte(0, 0x07), 0x82);
    _outpd(0xCF8, 0x80000000);
    _outpd(0xCFC, 0x12345678);  // identification is read-only
    EXPECT_EQ(ReadConfig(0x80000000), 0x71908086u);
    _outpd(0xCF8, 0x80000850);
    // Port CFDh is byte offset 1 within the dword at 50h.
    _outp(0xCFD, 0x5A);  // a byte write reaches register 0x51
    EXPECT_EQ(pci::sim_byte(1, 0x51), 0x5A);
}

TEST_F(SimulatedBridgesTest, LogsEveryAccessAndPairsThemIntoCycles) {
    ReadConfig(0x80000850);
    _outpd(0xCF8, 0x80000004);
    _outpd(0xCFC, 0x00000006);
    // Each ReadConfig and each write here costs two log entries, the address write and the data
    // access, giving four.
    ASSERT_EQ(pci::port_log().size(), 4u);
    EXPECT_TRUE(pci::port_log()[0].write);
    EXPECT_EQ(pci::port_log()[0].port, 0xCF8);
    // config_cycles pairs each address-port write with the data access that follows it, giving two
    // cycles from the four entries.
    auto cycles = pci::config_cycles();
    ASSERT_EQ(cycles.size(), 2u);
    EXPECT_EQ(pci::describe(cycles[0]), "read  dev 1 reg 50 -> 00000000");
    EXPECT_EQ(pci::describe(cycles[1]), "write dev 0 reg 04 <- 00000006");
    EXPECT_FALSE(PciTakeAccessFailure());
    pci::clear_log();
    EXPECT_TRUE(pci::port_log().empty());
}

class ConfigFilesTest : public testing::Test {
protected:
    // Device 0 gets a full 256-byte file and device 1 only 64 bytes; the directory names follow
    // the domain:bus:device.function form of Linux sysfs.
    void SetUp() override {
        char tmpl[] = "/tmp/pci_sysfs_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        Make("0000:00:00.0", 256, 0x11);
        Make("0000:00:01.0", 64, 0x22);  // an unprivileged reader sees only the header
        pci::sysfs_install(root_);
        // Clears any failure mark left from an earlier test so each test starts unmarked.
        PciTakeAccessFailure();
    }
    void TearDown() override { (void)std::system(("rm -rf '" + root_ + "'").c_str()); }
    void Make(const std::string& dev, int size, char fill) {
        mkdir((root_ + "/" + dev).c_str(), 0700);
        std::ofstream(root_ + "/" + dev + "/config", std::ios::binary) << std::string(size, fill);
    }
    std::string root_;
};

TEST_F(ConfigFilesTest, ReadsAndWritesAlignedDwordsOfTheDevicesFiles) {
    // FCh is the last dword of device 0's 256-byte file.
    EXPECT_EQ(ReadConfig(0x800000FC), 0x11111111u);
    EXPECT_FALSE(PciTakeAccessFailure());
    _outpd(0xCF8, 0x80000010);
    _outpd(0xCFC, 0xAABBCCDD);
    EXPECT_FALSE(PciTakeAccessFailure());
    EXPECT_EQ(ReadConfig(0x80000010), 0xAABBCCDDu);
    // Only the written dword changed; its neighbour keeps the fill.
    EXPECT_EQ(ReadConfig(0x80000014), 0x11111111u);
}

TEST_F(ConfigFilesTest, ReportsFailureWhenTheWholeSpaceCannotBeRead) {
    // 3Ch is the last dword inside device 1's 64-byte file, and 40h starts just past its end.
    EXPECT_EQ(ReadConfig(0x8000083C), 0x22222222u);
    EXPECT_FALSE(PciTakeAccessFailure());
    EXPECT_EQ(ReadConfig(0x80000840), 0xFFFFFFFFu);
    EXPECT_TRUE(PciTakeAccessFailure());
    EXPECT_FALSE(PciTakeAccessFailure()) << "the mark is taken";
    // Points the back end at a directory that does not exist, so the write has no file to go to.
    pci::sysfs_install(root_ + "/gone");
    _outpd(0xCF8, 0x80000010);
    _outpd(0xCFC, 1);
    EXPECT_TRUE(PciTakeAccessFailure()) << "a write that cannot be made";
}

TEST_F(ConfigFilesTest, EnvironmentSelectsTheConfigurationFiles) {
    // A root of our own folder that holds no devices.
    std::string none = root_ + "/none";
    setenv("ZQ_PCI", "sysfs", 1);
    setenv("ZQ_PCI_ROOT", none.c_str(), 1);
    // The none folder is never created, so the following read finds no device file and marks a
    // failure.
    EXPECT_EQ(pci::install_from_environment(), "configuration files under " + none);
    ReadConfig(0x80000000);
    EXPECT_TRUE(PciTakeAccessFailure());
    unsetenv("ZQ_PCI");
    unsetenv("ZQ_PCI_ROOT");
    // With both variables unset the simulated bridges are chosen, and their host bridge answers
    // again.
    EXPECT_EQ(pci::install_from_environment(), "simulated 440BX host bridge and AGP bridge");
    EXPECT_EQ(ReadConfig(0x80000000), 0x71908086u);
}

}  // namespace
