// Device_Init: chip detection, the BIOS identification texts, the mini-VDD table hookup, the
// port takeover, the interrupt 10h hook and the engine ports. A refused load takes back every
// hook it installed, newest first; a second initialisation after a successful one hooks nothing.
#include <array>
#include <cstring>

#include "platform/vmm/vdd.h"
#include "vxd/vexdrel/bios_ident.h"
#include "vxd/vexdrel/chip_identify.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/slot_hookup.h"

namespace {

// fill_slots refuses a VDD dispatch table with fewer slots than this, and the load then fails.
constexpr std::uint32_t kMinimumSlots = 49;
constexpr std::uint32_t kDeviceCbAreaBytes = 20;
constexpr std::uint32_t kLastWin95Vmm = 0x0403;
constexpr std::uint16_t kMiscOutputPort = 0x3C2;
constexpr std::uint8_t kVideoInterrupt = 0x10;
// Each of these is registered with the VDD as a virtual port, only on the path without command
// buffers; they get no HookRecord.
constexpr std::uint16_t kEnginePorts[] = {0x9AE8, 0xE2E8, 0xBEE8, 0x96E8, 0x86E8, 0x82E8, 0x8EE8, 0x8AE8,
                                          0xB6E8, 0xBAE8, 0xAAE8, 0xAEE8, 0xA2E8, 0xA6E8, 0x92E8, 0xB2E8};
// Each of these gets an I/O handler that is recorded for undo, and then has global trapping
// disabled.
constexpr std::uint16_t kTrappedEnginePorts[] = {0x4AE8, 0x4AE9};

// One hook the initialisation installed, so a refusal can take it back.
enum class HookKind : std::uint8_t { Broadcast, Slot, MiscOutputPort, VideoInterrupt, IoHandler };
// `previous` is only used for Slot and MiscOutputPort records; the other kinds are undone from
// `value` alone.
struct HookRecord {
    HookKind kind;
    std::uint32_t value;  // broadcast handle, slot number or port
    VxdProc previous;     // the slot's or port's previous handler
};

struct InitHooks {
    // Holds at most 80 records; remember drops any hook beyond that, so such a hook is not taken
    // back by undo_hooks.
    std::array<HookRecord, 80> records;
    std::uint32_t count;
    // The VDD's mini dispatch table as fill_slots found it; undo_hooks writes Slot records back
    // into it.
    VxdProc* table;
    // Set only after initialise succeeds. While true, DisplayMiniDeviceInit skips initialisation
    // entirely and just reports ChipId again.
    bool live;  // a completed initialisation owns them
};
InitHooks Hooks{};

void remember(HookKind kind, std::uint32_t value, VxdProc previous = nullptr) {
    if (Hooks.count < Hooks.records.size()) Hooks.records[Hooks.count++] = HookRecord{kind, value, previous};
}

// Pops records newest first, so a slot hooked twice ends with its oldest handler. The two Device
// fields are cleared because they would otherwise name hooks that are gone.
void undo_hooks() {
    while (Hooks.count > 0) {
        const HookRecord& h = Hooks.records[--Hooks.count];
        switch (h.kind) {
            case HookKind::Broadcast: _SHELL_UnhookSystemBroadcast(h.value); break;
            case HookKind::Slot: Hooks.table[h.value] = h.previous; break;
            case HookKind::MiscOutputPort: VDD_Takeover_VGA_Port(kMiscOutputPort, h.previous, nullptr); break;
            case HookKind::VideoInterrupt: Unhook_V86_Int_Chain(kVideoInterrupt, VbeDdcHook); break;
            case HookKind::IoHandler: Remove_IO_Handler(static_cast<std::uint16_t>(h.value)); break;
        }
    }
    Device.BroadcastHookHandle = 0;
    Device.OldMiscOutputHandler = nullptr;
}

void read_vdd_reserve() {
    // The value is in kilobytes, and only 0x20 or 0x40 is kept; any other value falls back to
    // 0x20. For example, 0x40 << 10 = 65536 bytes.
    std::int32_t kb = Get_Profile_Decimal_Int("Display", "VDDReserve", 0x20);
    if (kb != 0x20 && kb != 0x40) kb = 0x20;
    Device.VddReserveBytes = static_cast<std::uint32_t>(kb) << 10;
}

bool map_vga_windows() {
    // A result of 0xFFFFFFFF is treated as a failed mapping; if either window fails, the load is
    // refused.
    Device.VgaGraphicsWindow = _MapPhysToLinear(0xA0000, 0x10000, 0);
    Device.VgaTextWindow = _MapPhysToLinear(0xB8000, 0x8000, 0);
    return Device.VgaGraphicsWindow != 0xFFFFFFFFu && Device.VgaTextWindow != 0xFFFFFFFFu;
}

void check_pci_0486() {
    HKEY key = nullptr;
    // Only whether the key opens matters; no value under it is read.
    if (_RegOpenKey(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\VEN_8086&DEV_0486", &key) == ERROR_SUCCESS) {
        Device.Pci0486Present = 1;
        _RegCloseKey(key);
    }
}

bool fill_slots(std::uint32_t vmm_version) {
    VxdProc* table = nullptr;
    std::uint32_t slots = 0;
    // The table is refused when the query fails, the table is null or it has fewer than
    // kMinimumSlots entries.
    if (!VDD_Get_Mini_Dispatch_Table(&table, &slots) || !table || slots < kMinimumSlots) return false;
    Hooks.table = table;
    for (std::uint32_t i = 0; i < kSlotHandlerCount; ++i) {
        const SlotHandler& h = kSlotHandlers[i];
        // Only slots inside the VDD's table are written.
        if (h.slot >= slots) continue;
        if (!SlotApplies(h.condition, Device.NonVgaAdapter != 0, Device.ChipId, Device.ChipRevision, vmm_version))
            continue;
        // The old handler is saved before it is overwritten, so undo_hooks can put it back.
        remember(HookKind::Slot, h.slot, table[h.slot]);
        table[h.slot] = h.handler;
    }
    return true;
}

void hook_vga_path() {
    VxdProc old = nullptr;
    // A takeover is remembered only when it succeeds, and only then is the old handler kept in
    // Device.
    if (VDD_Takeover_VGA_Port(kMiscOutputPort, MiscOutputTrapHandler, &old)) {
        Device.OldMiscOutputHandler = old;
        remember(HookKind::MiscOutputPort, kMiscOutputPort, old);
    }
    if (Hook_V86_Int_Chain(kVideoInterrupt, VbeDdcHook)) remember(HookKind::VideoInterrupt, kVideoInterrupt);
    VDD_Get_Special_VM_IDs(&Device.SpecialVm1, &Device.SpecialVm2);
    // For this chip, the preset value depends on whether sequencer index 0x04 reads 6.
    if (Device.ChipId == 0x890400) PresetMessageModeState(ReadSequencer(0x04) == 6 ? 0x63 : 0x67);
}

bool register_engine_ports() {
    for (std::uint16_t port : kEnginePorts) VDD_Register_Virtual_Port(port, 2);
    for (std::uint16_t port : kTrappedEnginePorts) {
        // On failure, the handlers already installed for earlier ports are in the records and are
        // removed by undo_hooks.
        if (!Install_IO_Handler(port, EnginePortTrapHandler)) return false;
        remember(HookKind::IoHandler, port);
        Disable_Global_Trapping(port);
    }
    return true;
}

bool initialise(VMHANDLE system_vm) {
    // Every attempt starts from a zeroed DeviceState, so a refused attempt leaves no values behind
    // for the next one.
    Device = DeviceState{};
    Device.SystemVm = system_vm;
    UnlockExtendedCrtc();

    // The header size is set before the query, which fills the rest of the structure.
    Device.DisplayInfo.diHdrSize = sizeof(DISPLAYINFO);
    VDD_Get_DISPLAYINFO(&Device.DisplayInfo);
    Device.NonVgaAdapter = (Device.DisplayInfo.diInfoFlags & NON_VGA_ADAPTER) ? 1 : 0;
    const bool vga_path = Device.NonVgaAdapter == 0;
    if (vga_path) read_vdd_reserve();
    if (!map_vga_windows()) return false;

    Device.RegisterAccessFlags = 0;
    Device.EngineStatusRegister = kEngineStatusPort;
    Device.BiosScratchIndex1 = Device.BiosScratchIndex2 = 0;
    WriteCrtc(0x38, 0x48);
    Device.Cr36LowBits = ReadCrtc(0x36) & 0x03;

    VipEnumerateDevices(Device.DisplayInfo.diDevNodeHandle);
    if (!IdentifyChip()) return false;
    CheckMemoryClockWorkaround();
    ReadBiosScratchRegisters();
    check_pci_0486();

    const std::uint32_t vmm_version = Get_VMM_Version();
    if (vmm_version <= kLastWin95Vmm) {
        // A handle of 0 means the hook failed; it is not recorded, so there is nothing to unhook.
        Device.BroadcastHookHandle = _SHELL_HookSystemBroadcast(SystemBroadcastHook, 0, 0);
        if (Device.BroadcastHookHandle) remember(HookKind::Broadcast, Device.BroadcastHookHandle);
    }
    Device.VramSize = GetVramSize();
    ReadBiosIdentification();

    Device.VmCbOffset = _Allocate_Device_CB_Area(kDeviceCbAreaBytes, 0);
    // An offset of 0 from the control-block allocation counts as failure.
    if (Device.VmCbOffset == 0) return false;
    if (!fill_slots(vmm_version)) return false;
    if (vga_path) hook_vga_path();

    // Non-VGA adapters, this chip and chips with command buffers allocate their buffers instead of
    // registering engine ports.
    if (!vga_path || Device.ChipId == 0x890400 || (Device.ChipClass & kClassCommandBuffers)) {
        AllocateCommandBuffer();
        AllocateDmaBuffer();
        return true;
    }
    return register_engine_ports();
}

}  // namespace

bool DeviceHooksLive() { return Hooks.live; }

// Forgets the hooks (the image is loaded afresh).
void ResetInitHooks() { Hooks = InitHooks{}; }

void DisplayMiniDeviceInit(VxdRegs& r) {
    if (!Hooks.live) {
        // Starting the count at 0 means undo_hooks only sees the hooks of this attempt.
        Hooks.count = 0;
        if (!initialise(r.EBX)) {
            // On refusal, every recorded hook is taken back and the carry flag is set; EAX is left
            // alone.
            undo_hooks();
            set_carry(r);
            return;
        }
        Hooks.live = true;
    }
    // The carry flag is clear and EAX holds ChipId both after a first success and on every later
    // call.
    r.EAX = Device.ChipId;
    clear_carry(r);
}
