// Device_Init under failures: the load runs once for every failable service call it makes, with
// that call failing. Where the call matters the load is refused and every hook it installed is
// taken back; where it does not, the load goes on without what the call would have given.
#include <set>
#include <string>
#include <vector>

#include "tests/common/fault_loop.h"
#include "tests/vxd/vexdrel/vexdrel_fixture.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/handlers.h"

namespace {

// A 32 KB video ROM that names the board through the offsets at its fixed place.
std::vector<std::uint8_t> board_rom() {
    std::vector<std::uint8_t> rom(0x8000, 0x00);
    rom[0x160] = 0xBD, rom[0x161] = 0x33;  // signature 33BDh
    rom[0x178] = 0x00, rom[0x179] = 0x02;  // text 1 at 200h
    rom[0x17A] = 0x00, rom[0x17B] = 0x03;  // text 2 at 300h
    const char text1[] = "VANTOR 4", text2[] = "BIOS 1.0";
    std::copy(text1, text1 + 8, rom.begin() + 0x200);
    std::copy(text2, text2 + 8, rom.begin() + 0x300);
    return rom;
}

const std::string kPciKeyOpen = "RegOpenKeyA(ENUM\\PCI\\VEN_8086&DEV_0486)";

// The calls whose failure refuses the load.
const std::set<std::string> kRefusing = {
    "_MapPhysToLinear(A0000h)",    "_MapPhysToLinear(B8000h)",  "_Allocate_Device_CB_Area",
    "VDD_Get_Mini_Dispatch_Table", "Install_IO_Handler(4AE8h)", "Install_IO_Handler(4AE9h)",
};

class DeviceInitFaults : public VexdrelTest {
protected:
    struct Machine {
        ChipIdentity chip;
        std::uint32_t vmm_version;
        bool engine_ports;    // the chip's engine ports are virtualised and trapped
        bool broadcast_hook;  // Windows 95 hooks the system broadcasts
    };

    void Fresh(const Machine& m) {
        chip::reset();
        vmm::reset();
        DisplayMiniResetState();
        use_chip(m.chip);
        vmm::set_version(m.vmm_version);
        vmm::set_video_rom(board_rom());
        win32::registry_create_key(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\VEN_8086&DEV_0486");
        vmm::set_physical_memory(32u << 20);  // a 1 MB command buffer: 256 page headers
        misc_default = vmm::vga_port_handler(0x3C2);
    }

    void Run(const Machine& m) {
        const bool loaded = boot();
        const fault::FailedCall* failed = InjectedFault();
        const std::string call = failed ? failed->call + (failed->detail.empty() ? "" : "(" + failed->detail + ")") : "";
        if (kRefusing.count(call)) {
            EXPECT_FALSE(loaded);
            EXPECT_FALSE(DeviceHooksLive());
            EXPECT_EQ(vmm::broadcast_hook_count(), 0u);
            EXPECT_EQ(vmm::v86_hook_count(0x10), 0u);
            EXPECT_EQ(vmm::vga_port_handler(0x3C2), misc_default);
            EXPECT_TRUE(vmm::slot_guard_intact());
            EXPECT_TRUE(vmm::unload_dynamic_device(&ZqMINI_DDB));
            return;
        }
        ASSERT_TRUE(loaded) << call;
        EXPECT_TRUE(DeviceHooksLive());
        // What a failure that does not refuse the load costs: only what the call would have given.
        EXPECT_EQ(Device.Pci0486Present, call == kPciKeyOpen ? 0 : 1);
        EXPECT_EQ(Device.BiosIdMissing, call == "_MapPhysToLinear(C0000h)" ? 1 : 0);
        const bool broadcast = m.broadcast_hook && call != "_SHELL_HookSystemBroadcast";
        EXPECT_EQ(vmm::broadcast_hook_count(), broadcast ? 1u : 0u);
        EXPECT_EQ(Device.BroadcastHookHandle != 0, broadcast);
        const bool port_taken = call != "VDD_Takeover_VGA_Port(3C2h)";
        EXPECT_EQ(vmm::vga_port_handler(0x3C2), port_taken ? MiscOutputTrapHandler : misc_default);
        EXPECT_EQ(Device.OldMiscOutputHandler, port_taken ? misc_default : nullptr);
        EXPECT_EQ(vmm::v86_hook_count(0x10), call == "Hook_V86_Int_Chain(10h)" ? 0u : 1u);
        const bool port_refused = call.rfind("VDD_Register_Virtual_Port", 0) == 0;
        EXPECT_EQ(vmm::virtual_ports().size(), m.engine_ports ? (port_refused ? 15u : 16u) : 0u);
        EXPECT_EQ(vmm::io_handler_count(), m.engine_ports ? 2u : 0u);
        const std::set<std::string> tolerated = {"",
                                                 kPciKeyOpen,
                                                 "RegOpenKeyA(Display\\Settings)",
                                                 "_MapPhysToLinear(C0000h)",
                                                 "_SHELL_HookSystemBroadcast",
                                                 "VDD_Takeover_VGA_Port(3C2h)",
                                                 "Hook_V86_Int_Chain(10h)"};
        const bool buffers = !m.engine_ports && ExpectBuffersAfter(call);
        EXPECT_TRUE(tolerated.count(call) || port_refused || buffers) << "unexpected failable call " << call;
        // A device that loaded keeps its hooks for the machine's life: start the machine afresh.
        vmm::reset();
        DisplayMiniResetState();
    }

    // What a failed call of the buffer allocation costs; false when the call is not one of it.
    static bool ExpectBuffersAfter(const std::string& call) {
        const bool commands = CmdBuffers.CommandBufferLinear != 0, dma = CmdBuffers.DmaBufferLinear != 0;
        if (call == "_PageAllocate") {
            EXPECT_NE(commands, dma) << "one of the two buffers is missing";
        } else {
            EXPECT_TRUE(commands);
            EXPECT_TRUE(dma);
        }
        EXPECT_EQ(CmdBuffers.CommandBufferSelector == 0, call == "_Allocate_GDT_Selector" || !commands);
        if (commands && CmdBuffers.CommandBufferSelector != 0) {
            // Every page has its header, also where a page-table entry could not be read.
            std::uint32_t wrong = 0;
            for (std::uint32_t page = 0; page < 256; ++page) {
                const auto* header = pointer_of<const std::uint32_t>(CmdBuffers.CommandBufferLinear + page * 4096);
                wrong += header[0] != CmdBuffers.CommandBufferPhysical + page * 4096 || header[1] != 0x100000u ||
                         header[2] != 1u;
            }
            EXPECT_EQ(wrong, 0u) << "pages with a wrong header";
        }
        return call == "RegOpenKeyA(SOFTWARE\\Tarnwell\\Korv\\Options\\Mega Command Buffer)" ||
               call == "RegOpenKeyA(Display\\Settings)" || call == "_PageAllocate" ||
               call == "_Allocate_GDT_Selector" || call == "_CopyPageTable";
    }

    VxdProc misc_default = nullptr;
};

TEST_F(DeviceInitFaults, EngineChipOnWindows95) {
    const Machine m{kVgaPathChip, 0x0400, true, true};
    const auto failed = RunFaultLoop([&] { Fresh(m); }, [&] { Run(m); });
    std::vector<std::string> expected = {
        "_MapPhysToLinear(A0000h) [service]",     "_MapPhysToLinear(B8000h) [service]",
        "RegOpenKeyA(Display\\Settings) [registry]",  // the VIP bus's plug-and-play setting
        "RegOpenKeyA(ENUM\\PCI\\VEN_8086&DEV_0486) [registry]", "_SHELL_HookSystemBroadcast [hook]",
        "_MapPhysToLinear(C0000h) [service]",     "_Allocate_Device_CB_Area [allocation]",
        "VDD_Get_Mini_Dispatch_Table [service]",  "VDD_Takeover_VGA_Port(3C2h) [hook]",
        "Hook_V86_Int_Chain(10h) [hook]",
    };
    for (std::uint16_t port : {0x9AE8, 0xE2E8, 0xBEE8, 0x96E8, 0x86E8, 0x82E8, 0x8EE8, 0x8AE8, 0xB6E8, 0xBAE8,
                               0xAAE8, 0xAEE8, 0xA2E8, 0xA6E8, 0x92E8, 0xB2E8}) {
        char text[48];
        std::snprintf(text, sizeof text, "VDD_Register_Virtual_Port(%Xh) [service]", port);
        expected.push_back(text);
    }
    expected.push_back("Install_IO_Handler(4AE8h) [hook]");
    expected.push_back("Install_IO_Handler(4AE9h) [hook]");
    EXPECT_EQ(failed, expected);
}

TEST_F(DeviceInitFaults, CommandBufferChipOnWindows98) {
    const Machine m{kClass4Chip, 0x040A, false, false};
    std::vector<std::string> calls = {
        "_MapPhysToLinear(A0000h) [service]", "_MapPhysToLinear(B8000h) [service]",
        "RegOpenKeyA(Display\\Settings) [registry]",  // the VIP bus's plug-and-play setting
        "RegOpenKeyA(ENUM\\PCI\\VEN_8086&DEV_0486) [registry]", "_MapPhysToLinear(C0000h) [service]",
        "_Allocate_Device_CB_Area [allocation]", "VDD_Get_Mini_Dispatch_Table [service]",
        "VDD_Takeover_VGA_Port(3C2h) [hook]", "Hook_V86_Int_Chain(10h) [hook]",
        // The command buffer: its registry values, its pages, its selector, each page's header.
        "RegOpenKeyA(SOFTWARE\\Tarnwell\\Korv\\Options\\Mega Command Buffer) [registry]",
        "RegOpenKeyA(Display\\Settings) [registry]", "_PageAllocate [allocation]", "_Allocate_GDT_Selector [handle]"};
    calls.insert(calls.end(), 256, "_CopyPageTable [service]");
    calls.push_back("_PageAllocate [allocation]");  // the DMA buffer
    // Every call fails once, except that of the 256 page-table reads only the first, the second and
    // the last do (the others fail the same way).
    std::vector<std::uint64_t> runs;
    std::vector<std::string> expected;
    for (std::uint64_t i = 0; i < calls.size(); ++i) {
        if (i >= 15 && i < 13 + 255) continue;
        runs.push_back(i);
        expected.push_back(calls[i]);
    }
    const auto failed = RunFaultLoopArmedBy([&] { Fresh(m); }, [&] { Run(m); }, [&](std::uint64_t n) {
        fault::fail_nth(n < runs.size() ? runs[n] : calls.size());
    });
    EXPECT_EQ(failed, expected);
}

}  // namespace
