// Kernel-mode video: the callback table, field and autoflip answers, an interrupt at vertical
// sync that carries out a waiting overlay flip, and transfers by processor and by engine.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/bus_control.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/interrupts.h"
#include "platform/chip/mmio.h"
#include "platform/vmm/control_irq.h"
#include "platform/vmm/dxapi.h"
#include "tests/vxd/vexdrel/registration_fixture.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/kernel_video.h"
#include "vxd/vexdrel/ioctl.h"
#include "vxd/vexdrel/vip_bus.h"

namespace {

constexpr DEVNODE kDisplayDevnode = 0x5150;
constexpr std::uint16_t kIrq = 11;

std::uint32_t g_callback_flags = 0, g_callback_context = 0, g_callbacks = 0;
void client_callback(VxdRegs& r) {
    g_callback_flags = r.EAX;
    g_callback_context = r.EBX;
    ++g_callbacks;
}

// The video port's control word (bit 0: the port captures) as an application left it running,
// stopped (no bit 14: a full-screen VM's start leaves the very same value) and started again.
constexpr std::uint32_t kPortRunning = 0x20600041, kPortStopped = 0x20600040, kPortRestarted = 0x20600003;

class KernelVideo : public RegistrationTest {
protected:
    std::uint32_t in[8] = {}, out[4] = {};
    std::uint8_t surface[0x70] = {};
    std::uint8_t boot_bpp = 16;  // the mode's depth while Vexdrel starts

    void SetUp() override {
        RegistrationTest::SetUp();
        vmm::display_info().diBpp = boot_bpp;
        ASSERT_TRUE(boot());
        Register();
        ASSERT_NE(Driver.MmioBase, 0u);
        vmm::display_info().diDevNodeHandle = kDisplayDevnode;
        vmm::devnode_set_irq(kDisplayDevnode, kIrq);
        g_callback_flags = g_callback_context = g_callbacks = 0;
    }
    VxdRegs Call(VxdProc callback) {
        VxdRegs r;
        r.ESI = linear_of(in);
        r.EDI = linear_of(out);
        callback(r);
        return r;
    }
    static std::uint32_t Reg(std::uint32_t offset) { return chip::reg32(offset); }
    // A fresh start with no video input and the VDD's bank taken (the memory-mode slots act).
    void Restart() {
        TearDown();
        SetUp();
        chip::set_video_input(false);
        SystemVmSlot(GET_VDD_BANK);
    }
    static void SystemVmSlot(std::uint32_t slot) {
        VxdRegs sys;
        sys.EBX = Get_Sys_VM_Handle();
        vmm::call_slot(slot, sys);
    }
    // A DOS VM created and started, windowed or full screen.
    static VMHANDLE StartDosVm(bool windowed) {
        const VMHANDLE vm = vmm::create_vm();
        vmm::set_vm_info(vm, windowed ? SVMI_WINDOWED : 0);
        vmm::send_control(&ZqMINI_DDB, Create_VM, vm);
        vmm::send_control(&ZqMINI_DDB, VM_Init, vm);
        return vm;
    }
    // Every DOS VM goes back to the desktop: slot 12 until none is counted.
    static void BackToDesktop() {
        do SystemVmSlot(ACCESS_LINEAR_MEMORY_MODE);
        while (Device.VmNotifyCount != 0);
    }
    // Plays DOS-VM events in order; the VMs still alive are left in `vms`.
    // 0, 1, 4, 5: the client enables these sources; w: a windowed VM is created, f: a full-screen
    // one (the sources are masked while a DOS VM runs); d: the newest VM ends; u: a VM that was
    // never counted (it came before the device loaded) ends; b: back to the desktop (slot 12 until
    // the count is 0); s: the application stops its video port as the DirectDraw driver does
    // (0xFF00 bits 14 and 0 cleared); r: it starts the port again with kPortRestarted.
    void PlayDosVmEvents(const char* events, std::vector<VMHANDLE>& vms) {
        for (const char* e = events; *e; ++e) {
            switch (*e) {
                case 'w':
                case 'f':
                    vms.push_back(StartDosVm(*e == 'w'));
                    EXPECT_EQ(Reg(0xFF08) & 0x000F0000u, 0u) << "masked while a DOS VM runs";
                    break;
                case 'd':
                    vmm::send_control(&ZqMINI_DDB, Destroy_VM, vms.back());
                    vmm::destroy_vm(vms.back());
                    vms.pop_back();
                    break;
                case 'u': {
                    const VMHANDLE early = vmm::create_vm();
                    vmm::send_control(&ZqMINI_DDB, Destroy_VM, early);
                    vmm::destroy_vm(early);
                    break;
                }
                case 'b': BackToDesktop(); break;
                case 's': chip::set_reg32(0xFF00, Reg(0xFF00) & ~0x4001u); break;
                case 'r': chip::set_reg32(0xFF00, kPortRestarted); break;
                default:
                    in[1] = static_cast<std::uint32_t>(*e - '0');
                    ASSERT_EQ(Call(KmEnableIrq).EAX, 0u) << *e;
            }
        }
    }
};

// Values the register block received at `offset` (32-bit writes), in order, since the log was cleared.
std::vector<std::uint32_t> writes_to(std::uint32_t offset) {
    std::vector<std::uint32_t> values;
    for (const chip::Access& a : chip::access_log())
        if (a.kind == chip::AccessKind::MmioWrite && a.address == offset && a.size == 4) values.push_back(a.value);
    return values;
}

TEST_F(KernelVideo, TheTableNamesEveryCallback) {
    DDMINIVDDTABLE table{};
    table.Reserved1 = 0x5A5A5A5A;
    std::uint32_t returned = 0;
    const auto r = vmm::device_io_control(&ZqMINI_DDB, 0x10000002, nullptr, 0, &table, sizeof table, &returned);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(table.Context, Driver.MmioBase);
    const std::pair<std::uint32_t, VxdProc> expected[] = {
        {table.GetIRQInfo, KmGetIrqInfo},       {table.IsOurIRQ, KmIsOurIrq},
        {table.EnableIRQ, KmEnableIrq},         {table.SkipNextField, KmSkipNextField},
        {table.BobNextField, KmBobNextField},   {table.SetState, KmSetState},
        {table.Lock, KmLock},                   {table.FlipOverlay, KmFlipOverlay},
        {table.FlipVideoPort, KmFlipVideoPort}, {table.GetPolarity, KmGetPolarity},
        {table.GetCurrentAutoflip, KmGetCurrentAutoflip}, {table.GetPreviousAutoflip, KmGetPreviousAutoflip},
        {table.Transfer, KmTransfer},           {table.GetTransferStatus, KmGetTransferStatus}};
    for (const auto& [slot, proc] : expected) EXPECT_EQ(slot, linear_of(reinterpret_cast<const void*>(proc)));
    EXPECT_EQ(table.Reserved1, 0x5A5A5A5Au);
    // Every callback answers DD_OK where it can.
    EXPECT_EQ(Call(KmLock).EAX, 0u);
}

TEST_F(KernelVideo, IrqInfoComesFromTheAllocatedConfiguration) {
    EXPECT_EQ(Call(KmGetIrqInfo).EAX, 0u);
    EXPECT_EQ(out[1], 1u);
    EXPECT_EQ(::KernelVideo.ChipIrq, kIrq);
    vmm::devnode_clear_irqs();
    EXPECT_EQ(Call(KmGetIrqInfo).EAX, 1u);
    EXPECT_EQ(out[1], 2u);
}

// Autoflip status 0x81CC: bit 7 three buffers (b = bits 4:3, nonzero values XOR 3; previous
// (b + 2) mod 3), else two (b = bit 4; previous b XOR 1).
TEST_F(KernelVideo, AutoflipPositions) {
    struct Case {
        std::uint32_t status, current, previous;
    } cases[] = {{0x80, 0, 2}, {0x88, 2, 1}, {0x90, 1, 0}, {0x00, 0, 1}, {0x10, 1, 0}};
    for (const Case& c : cases) {
        chip::set_reg32(0x81CC, c.status);
        Call(KmGetCurrentAutoflip);
        EXPECT_EQ(out[1], c.current) << std::hex << c.status;
        Call(KmGetPreviousAutoflip);
        EXPECT_EQ(out[1], c.previous) << std::hex << c.status;
    }
}

// Polarity: bit 29 XOR bit 28 XOR (0xFF8C & 0x3E is 0); with low nibble 0xD and bit 29, bit 28
// inverted first.
TEST_F(KernelVideo, Polarity) {
    struct Case {
        std::uint32_t control, status, polarity;
    } cases[] = {{0, 0x02, 0}, {0, 0, 1}, {1u << 29, 0x02, 1}, {(1u << 29) | 0xD, 0x02, 0}, {(3u << 28) | 0xD, 0x02, 1}};
    for (const Case& c : cases) {
        chip::set_reg32(0xFF00, c.control);
        chip::set_reg32(0xFF8C, c.status);
        Call(KmGetPolarity);
        EXPECT_EQ(out[1], c.polarity) << std::hex << c.control;
    }
}

// EnableIRQ writes the vertical-sync control 0x8504 when the request changes: 0xEF, with the
// sync's enable (bit 8) when DDIRQ bit 0 is asked for; the same request again writes nothing.
TEST_F(KernelVideo, EnableIrqWritesTheVsyncControlWhenTheRequestChanges) {
    chip::set_video_input(false);
    const struct {
        std::uint32_t request;
        std::vector<std::uint32_t> writes;
    } steps[] = {{4, {0xEF}}, {4, {}}, {5, {0x1EF}}, {1, {0x1EF}}, {0, {0xEF}}};
    for (const auto& step : steps) {
        in[1] = step.request;
        chip::clear_access_log();
        ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
        EXPECT_EQ(writes_to(0x8504), step.writes) << step.request;
    }
}

TEST_F(KernelVideo, DisplayVsyncIsRefusedOnTheChipsWithout) {
    Device.ChipId = 0x881140;
    in[1] = 1;
    EXPECT_EQ(Call(KmEnableIrq).EAX, 1u);
    EXPECT_EQ(::KernelVideo.IrqEnables, 0u);
    EXPECT_EQ(vmm::vpicd_handle(kIrq), 0u);
}

// An interleaved surface's flip waits for the vertical sync; the interrupt then writes it,
// acknowledges the sync, ends the interrupt and tells the client with the display-vsync bit.
TEST_F(KernelVideo, AnInterruptCarriesOutTheFlipAtVerticalSync) {
    in[1] = 1;  // display vertical sync
    in[3] = linear_of(reinterpret_cast<const void*>(client_callback));
    in[4] = 0x77;
    ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
    const std::uint32_t handle = vmm::vpicd_handle(kIrq);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(vmm::vpicd_unmasked(handle));
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x32) & 0x10, 0x10);
    EXPECT_EQ(Reg(0x8504) & 0x100, 0x100u);
    // FlipOverlay of an interleaved surface (bit 21) showing its even field.
    rec::put<std::uint32_t>(surface, 0x1C, 1u << 21);
    rec::put<std::uint32_t>(surface, 0x20, 0x123400);
    in[2] = linear_of(surface);
    chip::set_reg32(0x81D0, 0);
    ASSERT_EQ(Call(KmFlipOverlay).EAX, 0u);
    EXPECT_EQ(::KernelVideo.PendingFlipAddress, 0x123400u);
    EXPECT_EQ(Reg(0x81D0), 0u);
    EXPECT_EQ(Reg(0x81E4), 0x20002000u);
    // Acknowledge what happened before, then run to the next vertical sync.
    chip::mmio_write32(Driver.MmioBase + 0x8504, 0x1EF);
    EXPECT_FALSE(chip::irq_line());
    win32::clock_advance_us(chip::next_vertical_sync_us(win32::clock_now_us()) - win32::clock_now_us());
    ASSERT_TRUE(chip::irq_line());
    const VxdRegs r = vmm::vpicd_interrupt(kIrq);
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(Reg(0x81D0), 0x123400u);
    EXPECT_EQ(::KernelVideo.PendingFlipAddress, 0u);
    EXPECT_FALSE(chip::irq_line()) << "the sync was acknowledged";
    EXPECT_EQ(vmm::vpicd_eoi_count(handle), 1u);
    EXPECT_EQ(g_callbacks, 1u);
    EXPECT_EQ(g_callback_flags, 1u);
    EXPECT_EQ(g_callback_context, 0x77u);
    // Not ours: carry set.
    EXPECT_TRUE(carry(vmm::vpicd_interrupt(kIrq)));
    // Switched off: the IRQ goes back, CR32 bit 4 cleared.
    in[1] = 0;
    EXPECT_EQ(Call(KmEnableIrq).EAX, 0u);
    EXPECT_EQ(vmm::vpicd_handle(kIrq), 0u);
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x32) & 0x10, 0);
}

// SetState: 0x81D8 low 12 bits = stride, 0x81E0 low 11 bits = 1 - lines, 0x81E4 low 11 bits = that
// - offset; an interleaved port (flags bit 21) doubles the stride and halves the lines. The other
// bits stay.
TEST_F(KernelVideo, SetStateProgramsStrideAndLineCounts) {
    struct Case {
        std::uint32_t flags, stride81d8, line81e0, field81e4;
    } const cases[] = {
        {0, 0x300, 0x621, 0x617},        // 1 - 480 = -479 -> 0x621; - 10 -> 0x617
        {1u << 21, 0x600, 0x711, 0x707}, // 1 - 240 = -239 -> 0x711
        {1u << 20, 0x300, 0x621, 0x617},
    };
    std::uint8_t port[0x40] = {};
    rec::put<std::uint32_t>(port, 0x18, 0x300);
    rec::put<std::uint32_t>(port, 0x28, 480);
    rec::put<std::uint32_t>(port, 0x30, 10);
    for (const Case& c : cases) {
        rec::put<std::uint32_t>(port, 0x1C, c.flags);
        chip::set_reg32(0x81D8, 0xABCDE000);
        chip::set_reg32(0x81E0, 0x12345000);
        chip::set_reg32(0x81E4, 0x6789A800);
        in[1] = linear_of(port);
        out[1] = out[2] = 0xFFFFFFFF;
        EXPECT_EQ(Call(KmSetState).EAX, 0u);
        EXPECT_EQ(out[1], 0u);
        EXPECT_EQ(out[2], 0u);
        EXPECT_EQ(Reg(0x81D8), 0xABCDE000u | c.stride81d8) << std::hex << c.flags;
        EXPECT_EQ(Reg(0x81E0), 0x12345000u | c.line81e0) << std::hex << c.flags;
        EXPECT_EQ(Reg(0x81E4), 0x6789A800u | c.field81e4) << std::hex << c.flags;
    }
}

// BobNextField: the odd field (+0x6C bit 0) shows one pitch further down, with phase word 0x20002000;
// the even field 0xE000E000.
TEST_F(KernelVideo, BobNextFieldChoosesTheFieldsLineAndPhase) {
    rec::put<std::uint32_t>(surface, 0x18, 0x800);
    rec::put<std::uint32_t>(surface, 0x20, 0x100000);
    in[1] = linear_of(surface);
    for (std::uint32_t odd : {1u, 0u, 3u, 2u}) {
        rec::put<std::uint32_t>(surface, 0x6C, odd);
        EXPECT_EQ(Call(KmBobNextField).EAX, 0u);
        EXPECT_EQ(::KernelVideo.PendingFlipAddress, (odd & 1) ? 0x100800u : 0x100000u) << odd;
        EXPECT_EQ(Reg(0x81E4), (odd & 1) ? 0x20002000u : 0xE000E000u) << odd;
    }
}

// The video port's vertical sync: EnableIRQ writes 0xFF08 with bits 16-18 cleared, the three
// enables and bit 18 for the port; the interrupt reports it (with 2 while a transfer waits),
// follows the field when 0xFF00 bit 5 is set, and acknowledges the eight status bits.
TEST_F(KernelVideo, VideoPortVsyncIsEnabledReportedAndAcknowledged) {
    chip::set_video_input(false);
    chip::set_reg32(0xFF08, 0x001F0500);
    in[1] = 4;
    chip::clear_access_log();
    ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
    EXPECT_EQ(writes_to(0xFF08), std::vector<std::uint32_t>{0x001C0507u});
    in[1] = 1;  // display vsync only: bit 18 not asked for
    chip::set_reg32(0xFF08, 0x001F0500);
    chip::clear_access_log();
    ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
    EXPECT_EQ(writes_to(0xFF08), std::vector<std::uint32_t>{0x00180507u});
    in[1] = 4;
    ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);

    // A field starts: ours, the port's bit.
    chip::set_video_input(true);
    chip::set_reg32(0xFF00, 0x20);  // the port follows fields
    ::KernelVideo.FieldState = 0;
    struct Step {
        std::uint32_t transfer, flags, field_state;
    } const steps[] = {{0, 4, 1}, {7, 6, 2}, {0, 4, 1}};
    for (const Step& step : steps) {
        ::KernelVideo.LastTransferId = step.transfer;
        win32::clock_advance_us(chip::VideoInputTiming{}.field_us);
        chip::clear_access_log();
        const VxdRegs r = Call(KmIsOurIrq);
        EXPECT_EQ(r.EDI, step.flags);
        EXPECT_EQ(::KernelVideo.FieldState, step.field_state);
        const std::vector<std::uint32_t> acks = writes_to(0xFF08);
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(acks[0] & 0xFF, 0xFFu);
        EXPECT_EQ(acks[0] & 0x40000, 0x40000u);  // the enables stay
    }
    // Without 0xFF00 bit 5 the field state only loses its skip bit.
    chip::set_reg32(0xFF00, 0);
    ::KernelVideo.FieldState = 3;
    win32::clock_advance_us(chip::VideoInputTiming{}.field_us);
    EXPECT_EQ(Call(KmIsOurIrq).EDI, 4u);
    EXPECT_EQ(::KernelVideo.FieldState, 1u);
    // The VIP bus's interrupt: bit 31, and the acknowledgement leaves its enable (bit 19) clear.
    ::KernelVideo.VipCallback = 0x1234;
    chip::set_video_input(false);
    chip::set_reg32(0xFF08, 0x000C0008);
    chip::clear_access_log();
    EXPECT_EQ(Call(KmIsOurIrq).EDI, 0x80000000u);
    EXPECT_EQ(writes_to(0xFF08), std::vector<std::uint32_t>{0x000400FFu});
    ::KernelVideo.VipCallback = 0;
}

std::uint32_t g_vip_calls = 0;
std::uint32_t vip_callback(std::uint32_t) {
    ++g_vip_calls;
    return 1;
}

// A VIP device's interrupt: the interrupt procedure acknowledges it with its enable (0xFF08 bit 19)
// cleared and leaves the callback to a priority event, which sets bits 3 and 19 again, so that
// the device's next interrupt reaches the callback too.
TEST_F(KernelVideo, EveryVipInterruptReachesTheCallback) {
    chip::set_video_input(false);
    chip::vip_attach_device(1, 0x11112222, 0x33334444);
    VipRequest open{};
    open.Command = kVipOpen;
    open.Handle = 0x55;
    open.Port = 1;
    ASSERT_EQ(VipBusControl(0, &open), kVipSuccess);
    VipRequest callback{};
    callback.Command = kVipSetCallback;
    callback.Slot = open.Slot;
    callback.Callback = linear_of(reinterpret_cast<const void*>(&vip_callback));
    ASSERT_EQ(VipBusAccess(0, &callback), kVipSuccess);
    g_vip_calls = 0;
    for (std::uint32_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        chip::vip_raise_interrupt(1);
        ASSERT_TRUE(chip::irq_line());
        EXPECT_FALSE(carry(vmm::vpicd_interrupt(kIrq)));
        EXPECT_FALSE(chip::irq_line()) << "acknowledged and masked until the event";
        // A priority event in the system VM: boost 0x400000, flags 1, time-out 10 ms.
        const std::vector<vmm::ScheduledEvent> events = vmm::scheduled_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].vm, Get_Sys_VM_Handle());
        EXPECT_EQ(events[0].priority_boost, 0x400000u);
        EXPECT_EQ(events[0].flags, 1u);
        EXPECT_EQ(events[0].timeout, 10u);
        vmm::run_events();
        EXPECT_EQ(g_vip_calls, n);
        EXPECT_NE(Reg(0xFF08) & (1u << 19), 0u);
    }
    VipRequest close{};
    close.Command = kVipClose;
    close.Handle = 0x55;
    close.Slot = open.Slot;
    EXPECT_EQ(VipBusControl(0, &close), kVipSuccess);
}

// A callback may switch the VIP interrupt off from its own event, by taking its callback back or
// by closing its slot. The event then leaves the interrupt off: a device's next interrupt raises
// nothing. While another slot keeps a callback, the event sets the interrupt on again.
std::uint32_t g_leaving_slot = 0;
bool g_leave_by_close = false;
std::uint32_t leaving_callback(std::uint32_t) {
    ++g_vip_calls;
    VipRequest r{};
    r.Slot = g_leaving_slot;
    if (g_leave_by_close) {
        r.Command = kVipClose;
        r.Handle = 0x55;
        VipBusControl(0, &r);
    } else {
        r.Command = kVipSetCallback;
        VipBusAccess(0, &r);
    }
    return 0;
}

TEST_F(KernelVideo, ACallbackThatSwitchesTheVipInterruptOffLeavesItOff) {
    struct Case {
        const char* what;
        bool by_close, other_slot;
    } const cases[] = {
        {"taking the callback back", false, false},
        {"closing the slot", true, false},
        {"another slot keeps its callback", false, true},
    };
    chip::set_video_input(false);
    chip::vip_attach_device(1, 0x11112222, 0x33334444);
    // Opens a slot of device 1 with a callback; answers its number.
    const auto open_slot = [](std::uint32_t handle, std::uint32_t (*callback)(std::uint32_t)) {
        VipRequest r{};
        r.Command = kVipOpen;
        r.Handle = handle;
        r.Port = 1;
        EXPECT_EQ(VipBusControl(0, &r), kVipSuccess);
        const std::uint32_t slot = r.Slot;
        r = VipRequest{};
        r.Command = kVipSetCallback;
        r.Slot = slot;
        r.Callback = linear_of(reinterpret_cast<const void*>(callback));
        EXPECT_EQ(VipBusAccess(0, &r), kVipSuccess);
        return slot;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_leaving_slot = open_slot(0x55, leaving_callback);
        const std::uint32_t other = c.other_slot ? open_slot(0x66, vip_callback) : 0;
        g_leave_by_close = c.by_close;
        g_vip_calls = 0;
        chip::vip_raise_interrupt(1);
        EXPECT_FALSE(carry(vmm::vpicd_interrupt(kIrq)));
        vmm::run_events();
        EXPECT_EQ(g_vip_calls, c.other_slot ? 2u : 1u);  // each slot's callback once
        EXPECT_EQ((Reg(0xFF08) & (1u << 19)) != 0, c.other_slot);
        chip::vip_raise_interrupt(1);
        EXPECT_EQ(chip::irq_line(), c.other_slot);
        // Close what is still open: the interrupt goes off with the last callback.
        for (const auto& [slot, handle] : {std::pair{g_leaving_slot, 0x55u}, std::pair{other, 0x66u}}) {
            if (slot == 0 || !VipBus.Slots[slot - 1].InUse) continue;
            VipRequest close{};
            close.Command = kVipClose;
            close.Handle = handle;
            close.Slot = slot;
            EXPECT_EQ(VipBusControl(0, &close), kVipSuccess);
        }
        EXPECT_EQ(::KernelVideo.VipCallback, 0u);
        chip::set_reg32(0xFF08, 0);
    }
}

// The interrupt enables across DOS VMs: the first created VM saves 0xFF08 (written back with its
// high half cleared) and 0xFF00; a full-screen VM's start writes 0xFF00 with bit 0 cleared; the
// last notified VM's return writes both back. Nothing without enabled sources.
TEST_F(KernelVideo, InterruptEnablesAreKeptAcrossDosVms) {
    chip::set_video_input(false);
    VxdRegs bank;
    bank.EBX = Get_Sys_VM_Handle();
    vmm::call_slot(GET_VDD_BANK, bank);
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_vm_info(dos, 0);  // full screen
    chip::set_reg32(0xFF08, 0x1BCD0500);
    chip::set_reg32(0xFF00, 0x2000000D);
    chip::clear_access_log();
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    vmm::send_control(&ZqMINI_DDB, VM_Init, dos);
    EXPECT_TRUE(writes_to(0xFF08).empty());
    EXPECT_TRUE(writes_to(0xFF00).empty());
    VxdRegs linear;
    linear.EBX = Get_Sys_VM_Handle();
    vmm::call_slot(ACCESS_LINEAR_MEMORY_MODE, linear);

    in[1] = 4;
    ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
    chip::set_reg32(0xFF08, 0x1BCD0501);
    chip::clear_access_log();
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    EXPECT_EQ(writes_to(0xFF08), std::vector<std::uint32_t>{0x0501u});
    chip::set_reg32(0xFF00, 0x0000000C);  // changed meanwhile
    chip::clear_access_log();
    vmm::call_slot(ACCESS_LINEAR_MEMORY_MODE, linear);
    // Of the enables (bits 16-19) only the client's video-port source (bit 18) comes back.
    EXPECT_EQ(writes_to(0xFF08), std::vector<std::uint32_t>{0x1BC40501u});
    EXPECT_EQ(writes_to(0xFF00), std::vector<std::uint32_t>{0x2000000Du});

    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    chip::set_reg32(0xFF00, 0x0000000C);
    chip::clear_access_log();
    vmm::send_control(&ZqMINI_DDB, VM_Init, dos);
    EXPECT_EQ(writes_to(0xFF00), std::vector<std::uint32_t>{0x2000000Cu});
    vmm::run_events();
}

// Whatever DOS VMs came before (a full-screen one leaves its masks in place with the count at 0),
// the sources stay masked while the last DOS VM runs, and its return to the desktop brings back
// the client's source (0xFF08 bit 18 of bits 16-19) and video port (0xFF00 bit 0).
TEST_F(KernelVideo, TheClientsEnablesComeBackWhenTheLastDosVmLeaves) {
    struct Case {
        const char* what;
        const char* events;  // w: windowed VM created, f: full-screen VM created and started,
                             // e: the client enables its sources again, b: back to the desktop
    } const cases[] = {
        {"one windowed VM", "wb"},
        {"two windowed VMs", "wwb"},
        {"a full-screen VM, then a windowed one", "fwb"},
        {"two full-screen VMs, then a windowed one", "ffwb"},
        {"a full-screen VM, then two windowed ones", "fwwb"},
        {"a full-screen VM that returned, then a windowed one", "fbwb"},
        {"the client enables again after a full-screen VM", "fewb"},
    };
    constexpr std::uint32_t kSources = 0x000F0000u, kPortOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        in[1] = 4;
        ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
        chip::set_reg32(0xFF08, kSources | 0x0500);
        chip::set_reg32(0xFF00, 0x2000000C | kPortOn);
        std::vector<VMHANDLE> vms;
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'w' || *e == 'f') {
                vms.push_back(StartDosVm(*e == 'w'));
            } else if (*e == 'e') {
                ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
            } else {
                if (!e[1]) {
                    EXPECT_EQ(Reg(0xFF08) & kSources, 0u) << "masked while the last VM runs";
                }
                BackToDesktop();
            }
        }
        EXPECT_EQ(Reg(0xFF08) & kSources, 0x40000u);
        EXPECT_EQ(Reg(0xFF00) & kPortOn, kPortOn);
        vmm::run_events();
        for (VMHANDLE vm : vms) vmm::destroy_vm(vm);
    }
}

// The last DOS VM's return, or its end, gives the client the sources it has enabled now: a source
// switched off while the VM ran stays off, and a pair saved when a VM came is not written back once
// that VM is gone. 0xFF08 bit 18 enables the video port's field interrupt (DDIRQ bit 2); bits 16,
// 17 and 19 are no source of the client's (bit 19 is the VIP bus's, unused here).
TEST_F(KernelVideo, TheLastDosVmsReturnGivesBackWhatTheClientEnablesNow) {
    struct Case {
        const char* what;
        const char* events;  // as PlayDosVmEvents takes them
        bool port_source;    // 0xFF08 bit 18 afterwards
    } const cases[] = {
        {"on all along", "4wb", true},
        {"switched off while the VM ran", "4w0b", false},
        {"display vsync instead while the VM ran", "4w1b", false},
        {"switched off and on again", "4w04b", true},
        {"the VM ended, then the client switched off", "4wd0b", false},
        {"the VM ended: its end gives the sources back", "4wd", true},
        {"a full-screen VM ended", "4fd", true},
        {"two VMs, the second ended last", "4wwdd", true},
        {"the first VM ended, a second one returns", "4wd0w4b", true},
        {"switched off, a VM gone, another returns", "4wd0wb", false},
        {"an uncounted VM ended before ours", "4uwd", true},
    };
    constexpr std::uint32_t kEnables = 0x000F0000u, kPortEnable = 0x40000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        chip::set_reg32(0xFF08, 0x000B0500);  // bits 16, 17 and 19 on before anyone asked
        std::vector<VMHANDLE> vms;
        PlayDosVmEvents(c.events, vms);
        EXPECT_EQ(Reg(0xFF08) & kEnables, c.port_source ? kPortEnable : 0u);
        // A field starts: the chip raises its interrupt only for a source the client enabled (the
        // display's vertical sync among them).
        chip::set_video_input(true);
        win32::clock_advance_us(chip::VideoInputTiming{}.field_us);
        EXPECT_EQ(chip::irq_line(), c.port_source || (::KernelVideo.IrqEnables & 1));
        chip::set_video_input(false);
        vmm::run_events();
        for (VMHANDLE vm : vms) vmm::destroy_vm(vm);
    }
}

// The video port's control word 0xFF00 (bit 0: the port captures) saved when the first DOS VM came
// goes back with the last DOS VM's return or end only while the client has kept enabled every
// source it had then. An application that stops its port (the DirectDraw driver clears bits 14 and
// 0) and gives up a source may free the surfaces the port writes into: the port stays as the
// application left it. A port word without bit 14 stops to the very value a full-screen VM's start
// left, so the register alone cannot tell.
TEST_F(KernelVideo, TheLastDosVmsEndNeverStartsAPortTheApplicationStopped) {
    struct Case {
        const char* what;
        const char* events;  // as PlayDosVmEvents takes them
        std::uint32_t control;  // 0xFF00 afterwards
    } const cases[] = {
        {"windowed, the port running all along", "4wb", kPortRunning},
        {"full screen, the port running all along", "4fd", kPortRunning},
        {"full screen, the client enables its source again", "4f4d", kPortRunning},
        {"full screen, the client adds the display's vertical sync", "4f5d", kPortRunning},
        {"full screen, display vsync only, the port running", "1fd", kPortRunning},
        {"full screen, stopped and the sources given up", "4fs0d", kPortStopped},
        {"windowed, stopped and the sources given up", "4ws0b", kPortStopped},
        {"full screen, stopped, the port's source given up, display vsync kept", "5fs1d", kPortStopped},
        {"full screen, stopped, the source given up and enabled again", "4fs04d", kPortStopped},
        {"full screen, the display's vertical sync given up, the port's kept", "5f4d", kPortStopped},
        {"full screen, stopped and started again by the application", "4fs0r4d", kPortRestarted},
        {"a later full-screen VM after a restart saves the port again", "4fs0dr4fd", kPortRestarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        chip::set_reg32(0xFF00, kPortRunning);
        std::vector<VMHANDLE> vms;
        PlayDosVmEvents(c.events, vms);
        EXPECT_EQ(Reg(0xFF00), c.control);
        vmm::run_events();
        for (VMHANDLE vm : vms) vmm::destroy_vm(vm);
    }
}

// With write combining declined at registration (ECX bits 24-31), the last DOS VM's return still
// counts the VM, tells the display driver (4023h) and gives the client its sources back; only the
// linear window's registers are left alone.
TEST_F(KernelVideo, WriteCombiningDeclinedStillGivesTheEnablesBackWhenTheLastDosVmLeaves) {
    display16::Registration declined;
    declined.skip_write_combining = true;
    Register(declined);
    chip::set_video_input(false);
    SystemVmSlot(GET_VDD_BANK);
    in[1] = 4;
    ASSERT_EQ(Call(KmEnableIrq).EAX, 0u);
    const VMHANDLE dos = vmm::create_vm();
    vmm::set_vm_info(dos, SVMI_WINDOWED);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
        EXPECT_EQ(Device.VmNotifyCount, 1);
        EXPECT_EQ(Reg(0xFF08) & 0x000F0000u, 0u);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x58, 0x03);
        const std::size_t ints = vmm::executed_ints().size();
        SystemVmSlot(ACCESS_LINEAR_MEMORY_MODE);
        EXPECT_EQ(Device.VmNotifyCount, 0);
        EXPECT_EQ(Reg(0xFF08) & 0x000F0000u, 0x40000u);
        ASSERT_EQ(vmm::executed_ints().size(), ints + 1);
        EXPECT_EQ(vmm::executed_ints().back().regs.Client_EAX & 0xFFFF, 0x4023u);
        EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x58), 0x03);  // no linear window
    }
}

// Transfers: 4 lines of 600 pixels at 16 bits (1200 bytes) from a surface into memory described
// by its pages.
class Transfer : public KernelVideo {
protected:
    std::vector<std::uint8_t> source = std::vector<std::uint8_t>(8 * 2048);
    std::vector<std::uint8_t> dest = std::vector<std::uint8_t>(4 * 1200 + 64);
    std::uint8_t description[64] = {};

    void SetUp() override {
        KernelVideo::SetUp();
        vmm::display_info().diBpp = 16;
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + i / 2048);
        rec::put<std::uint32_t>(surface, 0x08, 0x200000);  // as the engine sees it
        rec::put<std::uint32_t>(surface, 0x0C, linear_of(source.data()));
        rec::put<std::uint32_t>(surface, 0x10, 600);
        rec::put<std::uint32_t>(surface, 0x14, 8);
        rec::put<std::uint32_t>(surface, 0x18, 2048);
        rec::put<std::uint32_t>(surface, 0x6C, 1);
        const std::uint32_t aligned = (linear_of(dest.data()) + 31) & ~31u;
        rec::put<std::uint32_t>(description, 0x0C, aligned);
        rec::put<std::uint32_t>(description, 0x14, 4 * 1200);
        rec::put<std::uint32_t>(description, 0x18, 0);
        rec::put<std::uint32_t>(description, 0x1C, 0x100000);
        rec::put<std::uint32_t>(description, 0x20, 0x300000);
        in[1] = linear_of(surface);
        in[2] = 2;  // lines 2 to 5
        in[3] = 5;
        in[4] = 0x51;
        in[6] = linear_of(description);
        *pointer_of<std::uint32_t>(Driver.FifoLimitAddress) = 0x100;
        *pointer_of<std::uint32_t>(Driver.FifoStatusAddress) = 0;
        chip::set_reg32(0x48C00, 0xA0000000);
        chip::clear_commands();
    }
    std::uint8_t* Dest() { return pointer_of<std::uint8_t>(rec::get<std::uint32_t>(description, 0x0C)); }
    std::uint32_t& Owner() { return *pointer_of<std::uint32_t>(Driver.EngineOwnerAddress); }
};

TEST_F(Transfer, ByProcessorWhileTheEngineIsOwned) {
    Owner() = 1;
    const VxdRegs r = Call(KmTransfer);
    EXPECT_EQ(r.EAX, 0u);
    EXPECT_EQ(out[1], 1u) << "the surface's polarity";
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(std::memcmp(Dest() + line * 1200, source.data() + (2 + line) * 2048, 1200), 0) << line;
    EXPECT_TRUE(chip::port_words().empty());
    EXPECT_EQ(Owner(), 1u) << "another user's bit is left alone";
    Call(KmGetTransferStatus);
    EXPECT_EQ(out[1], 0x51u);
    Call(KmGetTransferStatus);
    EXPECT_EQ(out[1], 0u);
}

TEST_F(Transfer, BottomUpByProcessor) {
    in[5] = 4;
    chip::set_reg32(0x48C00, 0);  // the engine is not ready
    ASSERT_EQ(Call(KmTransfer).EAX, 0u);
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(std::memcmp(Dest() + (3 - line) * 1200, source.data() + (2 + line) * 2048, 1200), 0) << line;
}

TEST_F(Transfer, ByEngineInChunksThatKeepToAPage) {
    ASSERT_EQ(Call(KmTransfer).EAX, 0u);
    EXPECT_EQ(Owner(), 0u) << "the engine is given back";
    std::vector<std::uint32_t> words;
    for (const chip::PortWord& w : chip::port_words()) words.push_back(w.value);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 3),
              (std::vector<std::uint32_t>{0x40000000, 0xC0000000, 0xC0970000}));
    // (destination, bytes) of each chunk, worked out by hand: chunks of at most 640 bytes; line 3
    // starts at 3600, 496 bytes before the page ends, and the next page is not adjacent.
    const std::pair<std::uint32_t, std::uint32_t> chunks[] = {
        {0x100000, 640}, {0x100280, 560}, {0x1004B0, 640}, {0x100730, 560}, {0x100960, 640},
        {0x100BE0, 560}, {0x100E10, 496}, {0x300000, 640}, {0x300280, 64}};
    std::size_t at = 3;
    std::uint32_t source_address = 0x200000 + 2 * 2048, line_left = 1200;
    for (const auto& [destination, bytes] : chunks) {
        ASSERT_LE(at + 5, words.size());
        EXPECT_EQ(words[at], 0x90020051u);
        EXPECT_EQ(words[at + 1], source_address);
        EXPECT_EQ(words[at + 2], destination | 1);
        EXPECT_EQ(words[at + 3], 0x90010050u);
        EXPECT_EQ(words[at + 4], (bytes - 8) | 0x80000002u);
        at += 5;
        source_address += bytes;
        line_left -= bytes;
        if (line_left == 0) {
            source_address += 2048 - 1200;
            line_left = 1200;
        }
    }
    ASSERT_EQ(words.size(), at + 640 / 16);
    for (; at < words.size(); ++at) EXPECT_EQ(words[at], 0xC400F800u);
}

TEST_F(Transfer, AdjacentPagesTakeOneChunk) {
    rec::put<std::uint32_t>(description, 0x20, 0x101000);
    ASSERT_EQ(Call(KmTransfer).EAX, 0u);
    std::vector<std::uint32_t> words;
    for (const chip::PortWord& w : chip::port_words()) words.push_back(w.value);
    // Line 3: 640 bytes at 0x100E10 run on into the next page, then 560.
    const std::size_t line3 = 3 + 6 * 5;
    EXPECT_EQ(words[line3 + 2], 0x100E10u | 1);
    EXPECT_EQ(words[line3 + 4], (640u - 8) | 0x80000002u);
    EXPECT_EQ(words[line3 + 7], 0x101090u | 1);
}

TEST_F(Transfer, LinesOutsideTheSurfaceOrTheDestinationAreRefused) {
    in[3] = 8;  // the surface has 8 lines: 0 to 7
    EXPECT_EQ(Call(KmTransfer).EAX, 1u);
    in[3] = 6;  // 5 lines do not fit 4800 bytes
    EXPECT_EQ(Call(KmTransfer).EAX, 1u);
    in[2] = 6;
    in[3] = 5;
    EXPECT_EQ(Call(KmTransfer).EAX, 1u);
    EXPECT_TRUE(chip::port_words().empty());
    EXPECT_EQ(::KernelVideo.LastTransferId, 0u);
}

// The mode's depth changes after Vexdrel started (the VDD calls slot 28 before the new mode): a
// line is the surface's 600 pixels at the new depth, 600 << (bits per pixel / 8 - 1) bytes.
class TransferAfterADepthChange : public Transfer, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    TransferAfterADepthChange() { boot_bpp = static_cast<std::uint8_t>(GetParam().first); }
};

TEST_P(TransferAfterADepthChange, CopiesLinesAtTheNewDepth) {
    const int bpp = GetParam().second;
    vmm::display_info().diBpp = static_cast<std::uint8_t>(bpp);
    vmm::call_slot(PRE_CRTC_MODE_CHANGE, VxdRegs{});
    const std::uint32_t line = 600u << (bpp / 8 - 1);
    rec::put<std::uint32_t>(description, 0x14, 4 * line);
    Owner() = 1;  // by processor
    std::memset(Dest(), 0xEE, 4 * 1200 + 1);
    ASSERT_EQ(Call(KmTransfer).EAX, 0u);
    for (std::uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(std::memcmp(Dest() + k * line, source.data() + (2 + k) * 2048, line), 0) << k;
    EXPECT_EQ(Dest()[4 * line], 0xEE) << "nothing after the last line";
    // By engine: the chunks of each line add up to one line.
    Owner() = 0;
    chip::clear_commands();
    ASSERT_EQ(Call(KmTransfer).EAX, 0u);
    std::uint32_t bytes = 0;
    const std::vector<chip::PortWord>& words = chip::port_words();
    for (std::size_t i = 0; i + 4 < words.size(); ++i)
        if (words[i].value == 0x90010050u) bytes += (words[i + 1].value & ~0x80000002u) + 8;
    EXPECT_EQ(bytes, 4 * line);
}

INSTANTIATE_TEST_SUITE_P(EightToSixteenAndBack, TransferAfterADepthChange,
                         testing::Values(std::make_pair(8, 16), std::make_pair(16, 8)));

TEST_F(Transfer, TheProcessorCopiesWhileTheLockByteIsSet) {
    *pointer_of<std::uint8_t>(Driver.LockBytePointer) = 0xFF;
    ASSERT_EQ(Call(KmTransfer).EAX, 0u);
    EXPECT_TRUE(chip::port_words().empty());
    EXPECT_EQ(Owner(), 0u);
    *pointer_of<std::uint8_t>(Driver.LockBytePointer) = 0;
}

}  // namespace
