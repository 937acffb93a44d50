// A seeded random walk over DOS VMs, power states and the kernel-video client's interrupt sources,
// in any order, on one chip of each of the four classes (0x890100 with its memory-clock
// workaround, 0x881200, 0x8A2200, 0x8C0000): power states D0-D3 asked for from the system VM or a
// DOS VM, the deferred work run at random points, windowed and full-screen DOS VMs created and
// destroyed, slots 11 and 12, EnableIRQ, the mode-change slot pairs, the trap slots, the display
// driver registering again, the desktop locking or unlocking the extended sequencer registers and
// vertical syncs with the chip's interrupt, and the application stopping its video port (giving up
// its sources with it) or starting it again. A small reference, kept by the walk from what it asked
// for, says what must hold after every step:
// - 0xFF08 bit 18 (the video port's field interrupt) is on only while the client has DDIRQ bit 2
//   enabled, bit 19 (the VIP bus's) never, and an interrupt the chip raises is always ours;
// - the video port (0xFF00 bit 0) never captures while the application has it stopped;
// - when a wake to D0 is complete (at once, or when the system VM runs its deferred BIOS reset),
//   the registers the low states changed hold what they held when the adapter left D0;
// - with no DOS VM alive and D0 complete: the desktop's power registers and memory clock are back
//   (SR10/SR11 and +0x2A "not lowered"; SR01 whole until a clock was lowered), and the interrupt
//   enables (0xFF08 bits 16-19, 0x8504 bit 8) are what the client has enabled now.
// The walk ends every DOS VM and asks for D0 from the system VM at its end. A failure prints the
// chip, the seed and every step taken. VEXDREL_WALK_SEEDS=first,count runs other seeds.
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/chip/chip_control.h"
#include "platform/chip/interrupts.h"
#include "platform/chip/mmio.h"
#include "platform/chip/vga_snapshot.h"
#include "platform/vmm/control_irq.h"
#include "tests/common/walk_seeds.h"
#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/kernel_video.h"

namespace {

constexpr DEVNODE kDisplayDevnode = 0x5150;
constexpr std::uint16_t kIrq = 11;
constexpr int kSteps = 160;
constexpr std::size_t kMaxVms = 3;
constexpr std::uint32_t D0 = 1, D1 = 2, D2 = 4, D3 = 8;

struct WalkChip {
    const char* name;
    ChipIdentity id;
    bool memory_clock;      // 0x890100: CR6F bit 0 and CR36 bits 2-3 = 01b
    bool display_vsync;     // EnableIRQ may ask for the display's vertical sync
};
const WalkChip kChips[] = {
    {"0x890100 (class 2)", {0xE1, 0x89, 0x01, 0x00}, true, false},
    {"0x881200 (class 3)", {0xE1, 0x88, 0x12, 0x00}, false, false},
    {"0x8A2200 (class 4)", {0xE1, 0x8A, 0x22, 0x01}, false, true},
    {"0x8C0000 (class 5)", {0xE1, 0x8C, 0x00, 0x00}, false, true},
};

// The desktop's registers that the low states change and nothing else in the walk writes, with
// their desktop values; SR01 only for its screen-off bit.
struct PowerRegister {
    const char* name;
    chip::VgaFile file;
    std::uint8_t index, value, mask;
};
const PowerRegister kDesktop[] = {
    {"SR01", chip::VgaFile::Sequencer, 0x01, 0x01, 0x20}, {"SR0D", chip::VgaFile::Sequencer, 0x0D, 0x81, 0xFF},
    {"SR18", chip::VgaFile::Sequencer, 0x18, 0x02, 0xFF}, {"SR1B", chip::VgaFile::Sequencer, 0x1B, 0x41, 0xFF},
    {"SR12", chip::VgaFile::Sequencer, 0x12, 0x11, 0xFF}, {"SR13", chip::VgaFile::Sequencer, 0x13, 0x22, 0xFF},
    {"SR15", chip::VgaFile::Sequencer, 0x15, 0x47, 0xFF}, {"SR0E", chip::VgaFile::Sequencer, 0x0E, 0x10, 0xFF},
    {"SR21", chip::VgaFile::Sequencer, 0x21, 0x40, 0xFF}, {"CR5F", chip::VgaFile::Crtc, 0x5F, 0x07, 0xFF},
    {"CR70", chip::VgaFile::Crtc, 0x70, 0x80, 0xFF},
};
constexpr std::uint8_t kDesktopSr10 = 0x12, kDesktopSr11 = 0x34;
// The video port's control word while it captures (no bit 14: stopped, it reads as a full-screen
// VM's start leaves it).
constexpr std::uint32_t kPortRunning = 0x20600041;

std::string hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

class DosVmPowerWalk : public ModeTest, public testing::WithParamInterface<std::tuple<int, unsigned>> {
protected:
    const WalkChip& chip_ = kChips[std::get<0>(GetParam())];
    std::mt19937 rng{std::get<1>(GetParam())};
    std::vector<std::string> steps;
    std::string failure;
    std::uint32_t km_in[8] = {};
    std::vector<VMHANDLE> vms;

    // The reference.
    std::uint32_t enables = 0;         // what the client has enabled (DDIRQ bits)
    std::uint32_t power = D0;          // the state last asked for
    std::uint32_t passed = 0;          // low states since the adapter left D0
    bool wake_pending = false;         // a wake waits for the system VM's BIOS reset
    chip::VgaSnapshot left_d0{};       // the registers as the adapter left D0
    bool graphics_noted = false;       // slot 6 has seen GR06 bit 0 (a graphics mode)
    bool clock_low = false;            // 0x890100: a mode change lowered the clock for the DOS VMs
    bool clock_ever_low = false;       // lowering and its restore clear SR01's low bits (& 0xD0)
    bool port_running = true;          // the application's video port captures

    void SetUp() override {
        ModeTest::SetUp();
        use_chip(chip_.id);
        if (chip_.memory_clock) {
            set_crtc(0x6C, 0x01);
            set_crtc(0x6F, 0x01);
            set_crtc(0x36, 0x04);
        }
        BootAndRegister(chip_.id);
        ASSERT_EQ(Device.MemoryClockWorkaround, chip_.memory_clock ? 1 : 0);
        vmm::display_info().diDevNodeHandle = kDisplayDevnode;
        vmm::devnode_set_irq(kDisplayDevnode, kIrq);
        set_seq(0x08, 0x06);
        for (const PowerRegister& r : kDesktop) chip::vga_set_reg(r.file, r.index, r.value);
        set_crtc(0x5D, 0x31);
        set_seq(0x10, kDesktopSr10);
        set_seq(0x11, kDesktopSr11);
        chip::vga_set_reg(chip::VgaFile::Graphics, 0x06, 0x01);  // a graphics mode: slot 6 notes it
        chip::set_video_input(true);
        chip::set_reg32(0xFF00, kPortRunning);
        Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    }

    template <typename... T>
    void fail(const T&... what) {
        if (!failure.empty()) return;
        std::ostringstream s;
        (s << ... << what);
        failure = s.str();
    }
    std::uint32_t pick(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); }

    // ---- Steps ----
    void power_step() {
        static const std::uint32_t states[] = {D0, D1, D2, D3};
        const std::uint32_t state = states[pick(4)];
        const VMHANDLE from = vms.empty() || pick(2) ? Get_Sys_VM_Handle() : vms[pick(static_cast<std::uint32_t>(vms.size()))];
        steps.push_back("D" + std::to_string(state == D0 ? 0 : state == D1 ? 1 : state == D2 ? 2 : 3) + " from " +
                        (from == Get_Sys_VM_Handle() ? std::string("the system VM") : "a DOS VM"));
        vmm::set_current_vm(from);
        if (state != power && state != D0 && passed == 0) left_d0 = chip::vga_snapshot();
        if (SlotWithArgs(SET_ADAPTER_POWER_STATE, {0, state}).EAX != 1) fail("the power slot did not answer 1");
        vmm::set_current_vm(Get_Sys_VM_Handle());
        if (state == power) return;
        power = state;
        if (state != D0) {
            passed |= state;
            return;
        }
        if (!(passed & (D2 | D3))) return wake_complete();
        wake_pending = true;
        if (from == Get_Sys_VM_Handle()) wake_complete();
    }
    void events_step() {
        steps.push_back("the system VM runs the deferred work");
        vmm::run_events();
        vmm::set_current_vm(Get_Sys_VM_Handle());
        if (wake_pending && power == D0) wake_complete();
    }
    // The wake is complete: what the low states changed is back as the adapter left D0 (a path
    // through D3 alone leaves the BIOS's mode; D1 alone gives back what it saved).
    void wake_complete() {
        const std::uint32_t path = passed;
        passed = 0;
        wake_pending = false;
        if (!(path & (D1 | D2))) return;
        for (const PowerRegister& r : kDesktop) {
            std::uint8_t mask = r.mask;
            if (!(path & (D2 | D3))) {
                // D1 alone: SR01 and SR0D only when D1 changed them, SR18 and SR1B always.
                const std::uint8_t was = left_d0.regs[std::size_t(r.file)][r.index];
                const bool d1_saves = (r.index == 0x01 && !(was & 0x20)) || (r.index == 0x0D && !(was & 0x10)) ||
                                      r.index == 0x18 || r.index == 0x1B;
                if (r.file != chip::VgaFile::Sequencer || !d1_saves) continue;
            }
            const std::uint8_t want = left_d0.regs[std::size_t(r.file)][r.index] & mask;
            const std::uint8_t got = chip::vga_reg(r.file, r.index) & mask;
            if (got != want) fail("after the wake ", r.name, " is ", hex(got), ", was ", hex(want), " when D0 was left");
        }
    }
    void create_vm_step() {
        const bool windowed = pick(2);
        steps.push_back(windowed ? "a windowed DOS VM starts" : "a full-screen DOS VM starts");
        vms.push_back(vmm::create_vm());
        vmm::set_vm_info(vms.back(), windowed ? SVMI_WINDOWED : 0);
        vmm::send_control(&ZqMINI_DDB, Create_VM, vms.back());
        vmm::send_control(&ZqMINI_DDB, VM_Init, vms.back());
    }
    void destroy_vm_step() {
        const std::size_t i = pick(static_cast<std::uint32_t>(vms.size()));
        steps.push_back("DOS VM " + std::to_string(i) + " of " + std::to_string(vms.size()) + " ends");
        vmm::send_control(&ZqMINI_DDB, Destroy_VM, vms[i]);
        vmm::destroy_vm(vms[i]);
        vms.erase(vms.begin() + static_cast<std::ptrdiff_t>(i));
        if (vms.empty()) clock_low = false;
    }
    void enable_irq_step() {
        static const std::uint32_t requests[] = {0, 1, 4, 5};
        const std::uint32_t request = requests[pick(4)];
        steps.push_back("EnableIRQ " + std::to_string(request));
        km_in[1] = request;
        VxdRegs r;
        r.ESI = linear_of(km_in);
        KmEnableIrq(r);
        const bool refused = (request & 1) && !chip_.display_vsync && request != enables;
        if ((r.EAX != 0) != refused) fail("EnableIRQ ", request, " answered ", r.EAX);
        if (!refused) enables = request;
    }
    // The application stops its port as the DirectDraw driver does (bits 14 and 0 cleared) and
    // gives up its sources, or starts the port again.
    void video_port_step() {
        if (port_running) {
            steps.push_back("the application stops its video port, then EnableIRQ 0");
            chip::set_reg32(0xFF00, chip::reg32(0xFF00) & ~0x4001u);
            km_in[1] = 0;
            VxdRegs r;
            r.ESI = linear_of(km_in);
            KmEnableIrq(r);
            enables = 0;
        } else {
            steps.push_back("the application starts its video port");
            chip::set_reg32(0xFF00, kPortRunning);
        }
        port_running = !port_running;
    }
    void slot_step(const char* what, std::initializer_list<std::uint32_t> slots, VMHANDLE vm) {
        steps.push_back(what);
        for (std::uint32_t s : slots) Slot(s, vm);
    }
    void vertical_sync_step() {
        steps.push_back("a frame passes");
        win32::clock_advance_us(chip::vga_timing().frame_us);
        if (!chip::irq_line()) return;
        if (!::KernelVideo.IrqHandle) return fail("the chip raises its interrupt with no one to take it");
        const VxdRegs r = vmm::vpicd_interrupt(kIrq);
        if (r.EFLAGS & 1) fail("the chip raised an interrupt that is not ours");
    }

    void step() {
        switch (pick(15)) {
            case 0:
            case 1: return power_step();
            case 2: return events_step();
            case 3:
                if (vms.size() < kMaxVms) return create_vm_step();
                [[fallthrough]];
            case 4:
                if (!vms.empty()) return destroy_vm_step();
                return create_vm_step();
            case 5: return slot_step("slot 11", {ACCESS_VGA_MEMORY_MODE}, Get_Sys_VM_Handle());
            case 6: return slot_step("slot 12", {ACCESS_LINEAR_MEMORY_MODE}, Get_Sys_VM_Handle());
            case 7: return enable_irq_step();
            case 8:
                if (!vms.empty()) return slot_step("hi-res to VGA (slots 4, 5)", {PRE_HIRES_TO_VGA, POST_HIRES_TO_VGA}, vms[0]);
                [[fallthrough]];
            case 9:
                graphics_noted = true;
                return slot_step("VGA to hi-res (slots 6, 7)", {PRE_VGA_TO_HIRES, POST_VGA_TO_HIRES}, Get_Sys_VM_Handle());
            case 10:
                if (chip_.memory_clock && !vms.empty() && (graphics_noted || clock_low)) clock_low = clock_ever_low = true;
                return slot_step("CRTC mode change (slots 28, 29)", {PRE_CRTC_MODE_CHANGE, POST_CRTC_MODE_CHANGE}, Get_Sys_VM_Handle());
            case 11: return slot_step(pick(2) ? "traps on (slot 13)" : "traps off (slot 14)", {pick(2) ? ENABLE_TRAPS : DISABLE_TRAPS}, Get_Sys_VM_Handle());
            case 12:
                if (pick(2)) {
                    const bool lock = pick(2);
                    steps.push_back(lock ? "the desktop locks the extended sequencer (SR08 = 0)" : "the desktop unlocks it (SR08 = 6)");
                    set_seq(0x08, lock ? 0x00 : 0x06);
                    return;
                }
                steps.push_back("the display driver registers again");
                Register();
                return;
            case 13: return video_port_step();
            default: return vertical_sync_step();
        }
    }

    // ---- Invariants ----
    void check() {
        const std::uint32_t status = chip::reg32(0xFF08);
        if ((status & 0x40000) && !(enables & 4)) fail("0xFF08 bit 18 is on, the client has ", enables, " enabled");
        if (status & 0x80000) fail("0xFF08 bit 19 is on with no VIP callback");
        if (!port_running && (chip::reg32(0xFF00) & 1)) fail("the video port captures after the application stopped it");
        if (!vms.empty() || power != D0 || wake_pending) return;
        // The desktop, with no DOS VM and D0 complete.
        if ((status & 0x000F0000) != ((enables & 4) ? 0x40000u : 0)) fail("0xFF08 enables ", hex(status & 0x000F0000), " with the client's ", enables);
        const std::uint32_t vsync_enable = chip::reg32(0x8504) & 0x100;
        if (vsync_enable != ((enables & 1) ? 0x100u : 0)) fail("0x8504 bit 8 is ", hex(vsync_enable), " with the client's ", enables);
        for (const PowerRegister& r : kDesktop) {
            // SR01 whole while no memory clock was ever lowered (nothing else writes its low bits).
            const std::uint8_t mask = r.index == 0x01 && r.file == chip::VgaFile::Sequencer && !clock_ever_low ? 0xFF : r.mask;
            const std::uint8_t got = chip::vga_reg(r.file, r.index) & mask;
            if (got != (r.value & mask)) fail("on the desktop ", r.name, " is ", hex(got), ", not ", hex(r.value & mask));
        }
        if (chip_.memory_clock) {
            if (seq(0x10) != kDesktopSr10 || seq(0x11) != kDesktopSr11)
                fail("on the desktop the memory clock is ", hex(seq(0x10)), "/", hex(seq(0x11)));
            if (CmdBufField<std::uint8_t>(0x2A) != 0) fail("on the desktop +0x2A says the clock is lowered");
        }
    }

    void finish() {
        steps.push_back("the end: every DOS VM ends, D0 from the system VM, the deferred work runs");
        while (!vms.empty()) {
            vmm::send_control(&ZqMINI_DDB, Destroy_VM, vms.back());
            vmm::destroy_vm(vms.back());
            vms.pop_back();
        }
        vmm::set_current_vm(Get_Sys_VM_Handle());
        if (power != D0) {
            SlotWithArgs(SET_ADAPTER_POWER_STATE, {0, D0});
            power = D0;
            if (!(passed & (D2 | D3))) wake_complete();
            else wake_pending = true;
        }
        vmm::run_events();
        if (wake_pending) wake_complete();
        check();
    }
};

TEST_P(DosVmPowerWalk, KeepsTheDesktopAndTheClientsSources) {
    for (int i = 0; i < kSteps && failure.empty(); ++i) {
        step();
        check();
    }
    if (failure.empty()) finish();
    if (failure.empty()) return;
    std::ostringstream report;
    report << chip_.name << ", seed " << std::get<1>(GetParam()) << ": " << failure << "\nsteps:";
    for (std::size_t i = 0; i < steps.size(); ++i) report << "\n  " << i + 1 << ". " << steps[i];
    ADD_FAILURE() << report.str();
}

INSTANTIATE_TEST_SUITE_P(FourChips, DosVmPowerWalk,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kChips))), testing::ValuesIn(WalkSeeds("VEXDREL_WALK_SEEDS"))));

}  // namespace
