// Power states of the adapter and the monitor, and the suspend query of the broadcast hook.
#include <string>
#include <vector>

#include "platform/chip/access_log.h"
#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/power_state.h"

namespace {

std::vector<std::uint8_t> port80_writes() {
    std::vector<std::uint8_t> codes;
    for (const chip::Access& a : chip::access_log())
        if (a.kind == chip::AccessKind::PortWrite && a.address == 0x80) codes.push_back(static_cast<std::uint8_t>(a.value));
    return codes;
}

class PowerTest : public ModeTest {
protected:
    ChipIdentity chip_ = kVgaPathChip;
    void SetUp() override {
        ModeTest::SetUp();
        BootAndRegister(chip_);
        set_seq(0x08, 0x06);
        // A desktop register state with every power bit clear.
        set_seq(0x01, 0x01);
        set_seq(0x0D, 0x81);
        set_seq(0x18, 0x02);
        set_seq(0x1B, 0x41);
        set_seq(0x12, 0x11);
        set_seq(0x13, 0x22);
        set_seq(0x15, 0x47);
        set_seq(0x0E, 0x10);
        set_seq(0x21, 0x40);
        set_crtc(0x5D, 0x31);
        set_crtc(0x5F, 0x07);
        set_crtc(0x11, 0x8E);
        set_seq(0x08, 0x00);  // the desktop leaves the sequencer locked
    }
    static void Adapter(std::uint32_t state) { EXPECT_EQ(SlotWithArgs(SET_ADAPTER_POWER_STATE, {0, state}).EAX, 1u); }
    // The registers D1 and D2 change that do not hold the desktop's values set up above (with
    // CR70 bit 7 set: the chip's power control answers), by name; "" when all do.
    static std::string NotTheDesktops() {
        struct Desktop {
            const char* name;
            bool sequencer;
            std::uint8_t index, value;
        };
        static const Desktop desktop[] = {
            {"SR01", true, 0x01, 0x01},  {"SR0D", true, 0x0D, 0x81},  {"SR18", true, 0x18, 0x02},
            {"SR1B", true, 0x1B, 0x41},  {"SR12", true, 0x12, 0x11},  {"SR13", true, 0x13, 0x22},
            {"SR15", true, 0x15, 0x47},  {"SR0E", true, 0x0E, 0x10},  {"SR21", true, 0x21, 0x40},
            {"CR5D", false, 0x5D, 0x31}, {"CR5F", false, 0x5F, 0x07}, {"CR70", false, 0x70, 0x80},
        };
        std::string wrong;
        for (const Desktop& d : desktop)
            if ((d.sequencer ? seq(d.index) : crtc(d.index)) != d.value) wrong += std::string(" ") + d.name;
        if (chip::vga_misc_output() != 0x67) wrong += " Misc";
        return wrong;
    }
};

TEST_F(PowerTest, StartsInD0AndTheSameStateOnlyWritesTheDiagnosticCodes) {
    EXPECT_EQ(Power.AdapterPowerState, kPowerD0);
    EXPECT_EQ(Power.MonitorPowerState, kPowerD0);
    chip::clear_access_log();
    Adapter(kPowerD0);
    EXPECT_EQ(chip::access_log().size(), 2u);
    EXPECT_EQ(port80_writes(), (std::vector<std::uint8_t>{0x50, 0x51}));
    EXPECT_EQ(SlotWithArgs(GET_ADAPTER_POWER_STATE_CAPS, {}).EAX, 9u);
    EXPECT_EQ(SlotWithArgs(GET_MONITOR_POWER_STATE_CAPS, {}).EAX, 15u);
}

TEST_F(PowerTest, D1ThenD0RestoresTheRegistersExactly) {
    const chip::VgaSnapshot before = chip::vga_snapshot();
    Adapter(kPowerD1);
    EXPECT_EQ(Power.AdapterPowerState, kPowerD1);
    EXPECT_EQ(seq(0x01), 0x21);               // screen off
    EXPECT_EQ(seq(0x0D), 0x11);               // (SR0D & 3) | 0x10
    EXPECT_EQ(seq(0x18), 0x22);
    EXPECT_EQ(seq(0x1B), 0x59);               // | 0x18
    Adapter(kPowerD0);
    EXPECT_EQ(Power.AdapterPowerState, kPowerD0);
    // SR08 stays unlocked (6) after the power handlers; every other register is as it was.
    std::vector<std::string> diff = chip::vga_differences(before, chip::vga_snapshot());
    EXPECT_EQ(diff, std::vector<std::string>{"SR08 00 -> 06"});
}

TEST_F(PowerTest, D1RestoresOnlyWhatItSaved) {
    set_seq(0x01, 0x21);  // already off: SR01 not saved
    set_seq(0x0D, 0x13);  // bit 4 set: SR0D not saved
    Adapter(kPowerD1);
    set_seq(0x01, 0x00);  // changed while in D1: not D1's to restore
    set_seq(0x0D, 0x00);
    Adapter(kPowerD0);
    EXPECT_EQ(seq(0x01), 0x00);
    EXPECT_EQ(seq(0x0D), 0x00);
    EXPECT_EQ(seq(0x18), 0x02);
    EXPECT_EQ(seq(0x1B), 0x41);
}

TEST_F(PowerTest, D2ThenD0RestoresTheWholeAdapterState) {
    set_crtc(0x70, 0x80);  // the chip's power control register answers
    const chip::VgaSnapshot before = chip::vga_snapshot();
    Adapter(kPowerD2);
    EXPECT_EQ(Power.AdapterPowerState, kPowerD2);
    EXPECT_EQ(seq(0x01), 0x21);
    EXPECT_EQ(seq(0x0D), 0x41);               // (SR0D & 3) | 0x40
    EXPECT_EQ(seq(0x1B), 0x79);               // | 0x38
    EXPECT_EQ(seq(0x12), 0x83);
    EXPECT_EQ(seq(0x13), 0x36);
    EXPECT_EQ(seq(0x15), 0x44);               // 0x47 & 0xFC, then | 0x20 and & ~0x20
    EXPECT_EQ(seq(0x0E), 0x12);
    EXPECT_EQ(seq(0x21), 0x41);
    EXPECT_EQ(crtc(0x5F), 0x04);
    EXPECT_EQ(crtc(0x5D), 0x30);
    EXPECT_EQ(chip::vga_misc_output(), 0x6F);  // (0x67 & 0xF3) | 0x0C
    Adapter(kPowerD0);
    // The BIOS reinitialised the adapter, then the captured state went back (captured with the
    // sequencer unlocked).
    bool mode3 = false;
    for (const vmm::ExecutedInt& i : vmm::executed_ints()) mode3 |= i.number == 0x10 && (i.regs.Client_EAX & 0xFFFF) == 3;
    EXPECT_TRUE(mode3);
    EXPECT_EQ(chip::vga_differences(before, chip::vga_snapshot()), std::vector<std::string>{"SR08 00 -> 06"});
}

// Every path through the low states back to D0 (one, two or three of D1-D3, a state repeated
// being no transition): the screen is on again with the desktop's values in every register D1
// and D2 change, and the chip is powered up (CR70 bits 0 and 3 clear).
TEST_F(PowerTest, EveryPathBackToD0LeavesTheScreenOnAndTheChipPoweredUp) {
    const std::uint32_t low[] = {kPowerD1, kPowerD2, kPowerD3};
    std::vector<std::vector<std::uint32_t>> paths;
    for (std::uint32_t a : low) {
        paths.push_back({a});
        for (std::uint32_t b : low) {
            paths.push_back({a, b});
            for (std::uint32_t c : low) paths.push_back({a, b, c});
        }
    }
    for (const std::vector<std::uint32_t>& path : paths) {
        std::string name = "D0";
        for (std::uint32_t s : path) name += " -> D" + std::to_string(s == kPowerD1 ? 1 : s == kPowerD2 ? 2 : 3);
        TearDown();
        SetUp();
        set_crtc(0x70, 0x80);  // the chip's power control register answers
        for (std::uint32_t s : path) Adapter(s);
        Adapter(kPowerD0);
        vmm::run_events();
        EXPECT_EQ(Power.AdapterPowerState, kPowerD0) << name;
        EXPECT_EQ(NotTheDesktops(), "") << name << " -> D0";
    }
}

// A wake from D2 asked for while a DOS VM is current leaves the BIOS reset to the system VM; a low
// state asked for before that reset has run is no way out of D0: the desktop's state saved on the
// way into D2 stays, and the final D0 gives it back, whenever the deferred reset runs.
TEST_F(PowerTest, ALowStateBeforeADeferredWakeHasRunKeepsTheDesktopsState) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> low;  // asked for after the deferred D0, the DOS VM still current
        bool events_before_d0;           // the system VM runs the deferred work before the final D0
    } const cases[] = {
        {"D1", {kPowerD1}, true},
        {"D1, the reset run after the final D0", {kPowerD1}, false},
        {"D2", {kPowerD2}, true},
        {"D3", {kPowerD3}, true},
        {"D1 then D2", {kPowerD1, kPowerD2}, true},
        {"nothing", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        set_crtc(0x70, 0x80);
        const VMHANDLE dos = vmm::create_vm();
        vmm::set_current_vm(dos);
        Adapter(kPowerD2);
        const std::size_t ints = vmm::executed_ints().size();
        Adapter(kPowerD0);
        ASSERT_EQ(vmm::pending_events(), 1u);  // the reset waits for the system VM
        for (std::uint32_t s : c.low) Adapter(s);
        vmm::set_current_vm(Get_Sys_VM_Handle());
        if (c.events_before_d0) vmm::run_events();
        Adapter(kPowerD0);
        vmm::run_events();
        EXPECT_EQ(Power.AdapterPowerState, kPowerD0);
        EXPECT_EQ(NotTheDesktops(), "");
        // One BIOS reset for the one wake that completed: a reset superseded, or left queued after
        // the wake completed, does nothing (a second mode 3 would undo the desktop's registers).
        std::size_t mode3 = 0;
        for (std::size_t i = ints; i < vmm::executed_ints().size(); ++i)
            mode3 += vmm::executed_ints()[i].number == 0x10 && (vmm::executed_ints()[i].regs.Client_EAX & 0xFFFF) == 3;
        EXPECT_EQ(mode3, 1u);
        vmm::destroy_vm(dos);
    }
}

// A two-unit chip (0x881200, class 3) whose display driver owns the hardware state: D1 only sets
// SR41 bits 6-7 and SR42 bit 5, and D0 clears SR42 bit 5 again; D2 captures nothing, so its return
// writes back no desktop state, not even one captured on an earlier way out of D0.
TEST_F(PowerTest, TheDisplayDriverOwningTheHardwareKeepsItsOwnRegisters) {
    chip_ = ChipIdentity{0xE1, 0x88, 0x12, 0x00};
    TearDown();
    SetUp();
    ASSERT_EQ(Device.ChipClass, 3);
    set_seq(0x41, 0x05);
    set_seq(0x42, 0x09);
    Adapter(kPowerD1);  // not owned yet: the desktop's state is captured
    Adapter(kPowerD0);
    EXPECT_EQ(seq(0x01), 0x01);
    display16::display_state()[0xD8] |= 0x20;
    Adapter(kPowerD1);
    EXPECT_EQ(seq(0x41), 0xC5);
    EXPECT_EQ(seq(0x42), 0x29);
    EXPECT_EQ(seq(0x01), 0x01);  // the screen left as it is
    Adapter(kPowerD0);
    EXPECT_EQ(seq(0x41), 0xC5);
    EXPECT_EQ(seq(0x42), 0x09);
    Adapter(kPowerD2);
    set_seq(0x01, 0x21);  // the display driver's own doing
    Adapter(kPowerD0);
    vmm::run_events();
    EXPECT_EQ(seq(0x01), 0x21);
}

// With the display driver owning the hardware, D1's SR42 bit 5 is cleared on the way back to D0
// whichever states came before or after it; SR41 keeps what D1 set.
TEST_F(PowerTest, TheDisplayDriverOwningTheHardwareGetsSr42Bit5BackOnEveryPathThroughD1) {
    chip_ = ChipIdentity{0xE1, 0x88, 0x12, 0x00};
    const std::vector<std::vector<std::uint32_t>> paths = {
        {kPowerD1}, {kPowerD2, kPowerD1}, {kPowerD1, kPowerD2}, {kPowerD3, kPowerD1}, {kPowerD1, kPowerD3}};
    for (const std::vector<std::uint32_t>& path : paths) {
        TearDown();
        SetUp();
        set_seq(0x42, 0x09);
        display16::display_state()[0xD8] |= 0x20;
        for (std::uint32_t s : path) Adapter(s);
        Adapter(kPowerD0);
        vmm::run_events();
        EXPECT_EQ(seq(0x42), 0x09) << "path of " << path.size() << " from D" << (path[0] == kPowerD1 ? 1 : path[0] == kPowerD2 ? 2 : 3);
    }
}

TEST_F(PowerTest, D3AndBack) {
    Adapter(kPowerD3);
    EXPECT_EQ(Power.AdapterPowerState, kPowerD3);
    EXPECT_EQ(CmdBufField<std::uint8_t>(0x66), 8);
    EXPECT_EQ(crtc(0x70), 0x00);  // no CR70 bit 7: not touched
    ASSERT_FALSE(vmm::executed_ints().empty());
    const Client_Reg_Struc& prep = vmm::executed_ints().back().regs;
    EXPECT_EQ(prep.Client_EAX & 0xFFFF, 0x4F14u);
    EXPECT_EQ(prep.Client_EBX & 0xFFFF, 3u);
    EXPECT_EQ(prep.Client_ECX & 0xFFFF, 1u);
    chip::clear_access_log();
    Adapter(kPowerD0);
    EXPECT_EQ(Power.AdapterPowerState, kPowerD0);
    EXPECT_EQ(vmm::executed_ints().back().regs.Client_EAX & 0xFFFF, 3u);
    EXPECT_EQ(register_writes(), 2u);  // the unlock (CR38, CR39): the BIOS's mode stays
}

// The BIOS's mode 3 reinitialises the adapter in the system VM, whichever VM is current when the
// wake comes: from a DOS VM it waits for the system VM, and the DOS VM's own mode stays.
TEST_F(PowerTest, WakingSetsMode3InTheSystemVm) {
    for (std::uint32_t low : {kPowerD2, kPowerD3}) {
        const VMHANDLE dos = vmm::create_vm();
        vmm::vm_memory(dos)[0x449] = 0x13;
        vmm::vm_memory(Get_Sys_VM_Handle())[0x449] = 0x62;
        Adapter(low);
        vmm::set_current_vm(dos);
        const std::size_t before = vmm::executed_ints().size();
        Adapter(kPowerD0);
        vmm::run_events();
        vmm::set_current_vm(Get_Sys_VM_Handle());
        std::vector<VMHANDLE> mode3_vms;
        for (std::size_t i = before; i < vmm::executed_ints().size(); ++i) {
            const vmm::ExecutedInt& e = vmm::executed_ints()[i];
            if (e.number == 0x10 && (e.regs.Client_EAX & 0xFFFF) == 3) {
                mode3_vms.push_back(e.vm);
                EXPECT_TRUE(e.nested);
            }
        }
        EXPECT_EQ(mode3_vms, std::vector<VMHANDLE>{Get_Sys_VM_Handle()}) << low;
        EXPECT_EQ(vmm::vm_memory(Get_Sys_VM_Handle())[0x449], 3) << low;
        EXPECT_EQ(vmm::vm_memory(dos)[0x449], 0x13) << low;
        vmm::destroy_vm(dos);
    }
}

TEST_F(PowerTest, MonitorStateIsKeptOnlyWhenTheBiosTookIt) {
    chip::clear_access_log();
    EXPECT_EQ(SlotWithArgs(SET_MONITOR_POWER_STATE, {0, kPowerD2}).EAX, 1u);
    EXPECT_EQ(vmm::dpms_states(), std::vector<std::uint8_t>{2});  // suspend
    EXPECT_EQ(Power.MonitorPowerState, kPowerD2);
    EXPECT_EQ(port80_writes(), (std::vector<std::uint8_t>{0x52, 0x53}));
    SlotWithArgs(SET_MONITOR_POWER_STATE, {0, kPowerD3});
    SlotWithArgs(SET_MONITOR_POWER_STATE, {0, kPowerD1});
    EXPECT_EQ(vmm::dpms_states(), (std::vector<std::uint8_t>{2, 4, 1}));
    vmm::video_bios().dpms_answer = 0x014F;
    SlotWithArgs(SET_MONITOR_POWER_STATE, {0, kPowerD0});
    EXPECT_EQ(Power.MonitorPowerState, kPowerD1);  // refused: kept as it was, tried again next time
    vmm::video_bios().dpms_answer = 0x004F;
    SlotWithArgs(SET_MONITOR_POWER_STATE, {0, kPowerD0});
    EXPECT_EQ(vmm::dpms_states(), (std::vector<std::uint8_t>{2, 4, 1, 0, 0}));
    EXPECT_EQ(Power.MonitorPowerState, kPowerD0);
}

TEST_F(PowerTest, SuspendQueryWaitsForTheLockByteWithinABound) {
    chip::set_reg32(0x48C00, 0x5E000000);  // engine idle
    *display16::lock_byte() = 0xFF;
    int sleeps_until_release = 5;
    vmm::on_time_slice_sleep([&] {
        if (--sleeps_until_release == 0) *display16::lock_byte() = 0;
    });
    EXPECT_EQ(SystemBroadcastHook(0x218, 0, 0, 0), 1u);
    EXPECT_EQ(vmm::time_slice_sleeps(), 5u);
    // Other messages are granted at once.
    EXPECT_EQ(SystemBroadcastHook(0x218, 4, 0, 0), 1u);
    EXPECT_EQ(SystemBroadcastHook(0x219, 0, 0, 0), 1u);
    EXPECT_EQ(vmm::time_slice_sleeps(), 5u);
    // A lock byte never released: granted after the bound; so is a busy engine.
    vmm::on_time_slice_sleep(nullptr);
    *display16::lock_byte() = 0xFF;
    EXPECT_EQ(SystemBroadcastHook(0x218, 0, 0, 0), 1u);
    const std::size_t bound = vmm::time_slice_sleeps() - 5;
    EXPECT_GT(bound, 0u);
    *display16::lock_byte() = 0;
    chip::set_reg32(0x48C00, 0);
    EXPECT_EQ(SystemBroadcastHook(0x218, 0, 0, 0), 1u);
    EXPECT_EQ(vmm::time_slice_sleeps(), 5 + 2 * bound);
}

}  // namespace
