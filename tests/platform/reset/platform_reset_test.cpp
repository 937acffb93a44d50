// One platform reset puts every stand-in back to its start state, whatever the test before left.
#include <gtest/gtest.h>

#include "common/reset.h"
#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/ferrox/control.h"
#include "platform/pci/control.h"
#include "platform/vcl/control.h"
#include "platform/vmm/control.h"
#include "platform/win32/control.h"
#include "platform/win32/processor.h"
#include "platform/win32/registry.h"

namespace {

// A driver that accepts by handing back the display driver's record.
DWORD WINAPI AcceptingDriverInit(DWORD) {
    // Returning the record's address as the DWORD result is this driver's accepting answer;
    // display16::start() runs before load_driver in the test.
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(display16::record()));
}

TEST(PlatformReset, EveryStandInIsBackAtItsStartState) {
    // The start slot count is read rather than assumed; the test raises it by one, so the reset
    // must bring back exactly this value.
    const std::uint32_t start_slots = vmm::slot_count();

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Zq\\Reset", &key), ERROR_SUCCESS);
    win32::clock_advance_ms(5);
    chip::mmio_write32(chip::register_block() + 0x100, 5);
    display16::start();
    ddraw::load_driver(AcceptingDriverInit, 0);
    vmm::set_slot_count(start_slots + 1);
    FrxDevice* device = nullptr;
    ASSERT_EQ(frxOpen(0, &device), 0);
    vcl::set_command_line({"brivane.exe", "-set"});
    pci::sim_install();
    // One address-port write is enough to put an entry in the PCI port log.
    _outpd(0xCF8, 0x80000000u);
    ASSERT_NE(ddraw::driver_record(), 0u);
    ASSERT_TRUE(ferrox::device_open());
    ASSERT_EQ(ParamCount(), 1);
    ASSERT_EQ(pci::sim_byte(pci::kHostBridge, 0), 0x86);

    zq::reset_platform();

    // The key was created before the reset, so not finding it shows the registry was put back.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Zq\\Reset", &key), ERROR_FILE_NOT_FOUND) << "registry";
    EXPECT_EQ(win32::clock_now_us(), 0u) << "clock";
    EXPECT_TRUE(chip::access_log().empty()) << "chip";
    EXPECT_EQ(chip::reg32(0x100), 0u) << "chip";
    EXPECT_EQ(display16::record(), nullptr) << "display driver";
    EXPECT_EQ(ddraw::driver_record(), 0u) << "DirectDraw runtime";
    EXPECT_EQ(vmm::slot_count(), start_slots) << "VMM";
    EXPECT_FALSE(ferrox::device_open()) << "Ferrox";
    EXPECT_EQ(ParamCount(), 0) << "form library";
    EXPECT_TRUE(pci::port_log().empty()) << "PCI";
    EXPECT_EQ(pci::sim_byte(pci::kHostBridge, 0), 0) << "PCI";
}

}  // namespace
