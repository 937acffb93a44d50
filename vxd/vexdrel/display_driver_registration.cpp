// Mini-VDD slot 0: the 16-bit display driver registers (every mode set or enable), or asks for
// the BIOS identification texts (CL = 0x96) or a resolution's refresh rate (CL = 0x98).
#include "platform/vmm/vdd.h"
#include "platform/win32/processor.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_records.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/registration.h"

namespace {

constexpr std::uint8_t kIdentificationQuery = 0x96;
constexpr std::uint8_t kRefreshQuery = 0x98;
constexpr std::uint16_t kMiscOutputRead = 0x3CC;
constexpr std::uint32_t kCommandWindowOffset = 0x10000;
// How much of each record Vexdrel uses: the command-buffer record up to its TV standard word, the
// display state record up to its hardware-state byte, the engine mode word, the CR53 value and
// its mask. All but the last are written.
constexpr std::uint32_t kCmdBufStateBytes = cmdbuf_state::TvStandard.end;
constexpr std::uint32_t kDisplayStateBytes = display_state::HardwareState.end;
constexpr std::uint32_t kEngineModeWordBytes = 2;
constexpr std::uint32_t kCr53ValueMaskBytes = 2;

bool hands_buffer_to_driver() { return Device.ChipId == 0x890400 || (Device.ChipClass & kClassCommandBuffers); }

// Keeps the driver's record addresses that later handlers use.
void copy_record_addresses(std::uint8_t* cmdbuf) {
    Driver.CmdBufStateAddress = linear_of(cmdbuf);
    Driver.LockBytePointer = cmdbuf_state::LockByteAddress.get(cmdbuf);
    Driver.EngineOwnerAddress = cmdbuf_state::EngineOwnerAddress.get(cmdbuf);
    Driver.FifoLimitAddress = cmdbuf_state::FifoLimitAddress.get(cmdbuf);
    Driver.FifoStatusAddress = cmdbuf_state::FifoStatusAddress.get(cmdbuf);
}

// +0x4E names a page of the driver's data by a 16:16 pointer: the page is locked (once for each
// selector) and the field gets its physical address. A field that already holds the address from
// an earlier registration stays as it is.
void lock_data_page(std::uint8_t* cmdbuf) {
    const std::uint32_t field = cmdbuf_state::DataPage.get(cmdbuf);
    if (Driver.DataPageSelector != 0 && field == Driver.DataPagePhysical) return;
    const std::uint16_t selector = static_cast<std::uint16_t>(field >> 16);
    if (selector != 0 && selector == Driver.DataPageSelector) {
        cmdbuf_state::DataPage.put(cmdbuf, Driver.DataPagePhysical);
        return;
    }
    const std::uint32_t base = _SelectorMapFlat(Device.SystemVm, selector, 0);
    if (base == 0xFFFFFFFFu || !_LinPageLock(base >> 12, 1, 0)) return;
    std::uint32_t physical = 0;
    if (!LinearToPhysical(base, &physical)) {
        _LinPageUnLock(base >> 12, 1, 0);
        return;
    }
    if (Driver.DataPageSelector != 0) _LinPageUnLock(Driver.DataPageLinear >> 12, 1, 0);
    Driver.DataPageSelector = selector;
    Driver.DataPageLinear = base;
    Driver.DataPagePhysical = physical;
    cmdbuf_state::DataPage.put(cmdbuf, Driver.DataPagePhysical);
}

// Registers a selector with the VDD when it is set and differs from the one registered last.
bool register_selector(std::uint16_t selector, std::uint16_t* last) {
    if (selector == 0 || selector == *last) return false;
    if (!VDD_Register_Extra_Screen_Selector(selector)) return false;
    *last = selector;
    return true;
}

void register_selectors(const Client_Reg_Struc* client, const std::uint8_t* cmdbuf) {
    if (cmdbuf) {
        if (Device.ChipId == 0x890400) register_selector(cmdbuf_state::Selector52.get(cmdbuf), &Driver.Selector52);
        register_selector(cmdbuf_state::Selector56.get(cmdbuf), &Driver.Selector56);
    }
    const auto registers = static_cast<std::uint16_t>(client->Client_ESI >> 16);
    if (register_selector(registers, &Driver.RegisterBlockSelector) && (Device.RegisterAccessFlags & kRegAccessRegisterBlock)) {
        const std::uint32_t base = _SelectorMapFlat(Device.SystemVm, registers, 0);
        if (base != 0xFFFFFFFFu) {
            Driver.MmioBase = base;
            Driver.CommandWindow = base + kCommandWindowOffset;
        }
    }
    register_selector(static_cast<std::uint16_t>(client->Client_EDI >> 16), &Driver.FrameBufferSelector);
}

// The command buffer as the driver is to use it; a buffer that could not be allocated is handed
// over as none at all (size 0 as well).
void hand_over_buffer(std::uint8_t* cmdbuf) {
    const bool present = CmdBuffers.CommandBufferLinear != 0;
    cmdbuf_state::BufferSelector.put(cmdbuf, static_cast<std::uint16_t>(CmdBuffers.CommandBufferSelector));
    cmdbuf_state::BufferLinear.put(cmdbuf, CmdBuffers.CommandBufferLinear);
    cmdbuf_state::BufferBytes.put(cmdbuf, present ? CmdBuffers.CommandBufferPages * kPageBytes : 0);
}

// The streams mode bits the mode handlers restore: 0x04 on a two-unit chip without command buffers
// when a low-colour mode narrower than the flat panel is shown with panel expansion, else 0x0C.
void choose_streams_mode_bits() {
    if (!(Device.ChipClass & kClassTwoUnits)) return;
    std::uint8_t bits = 0x0C;
    if (!(Device.ChipClass & kClassCommandBuffers)) {
        DISPLAYINFO info{};
        info.diHdrSize = sizeof(DISPLAYINFO);
        VDD_Get_DISPLAYINFO(&info);
        const std::uint32_t panel_width = GetPanelSize() & 0xFFFF;
        if (info.diXRes < panel_width && info.diBpp <= 8 && (ReadSequencer(0x55) & 0x1E)) bits = 0x04;
    }
    Device.StreamsModeBits = bits;
}

void register_driver(Client_Reg_Struc* client) {
    std::uint8_t* cmdbuf = MapClient(client, CLIENT_REG(Client_DS), CLIENT_REG(Client_EDX), kCmdBufStateBytes, true);
    if (cmdbuf) {
        copy_record_addresses(cmdbuf);
        lock_data_page(cmdbuf);
    }
    if (const std::uint8_t* word = MapClient(client, CLIENT_REG(Client_DS), CLIENT_REG(Client_ESI), kEngineModeWordBytes, true))
        Driver.EngineModeWordAddress = linear_of(word);
    if (const std::uint8_t* mask = MapClient(client, CLIENT_REG(Client_DS), CLIENT_REG(Client_EDI), kCr53ValueMaskBytes, false))
        Driver.Cr53ValueMaskAddress = linear_of(mask);
    const std::uint32_t ecx = client->Client_ECX;
    Driver.WindowPositionCr5A = static_cast<std::uint16_t>(0x5A | (ecx & 0xFF) << 8);
    Driver.WindowPositionCr59 = static_cast<std::uint16_t>(0x59 | (ecx & 0xFF00));
    Driver.LinearWindowSizeCode = static_cast<std::uint8_t>(ecx >> 16);
    Driver.SkipWriteCombining = static_cast<std::uint8_t>(ecx >> 24);

    register_selectors(client, cmdbuf);
    if ((client->Client_EDI >> 16) != 0) ProgramWriteCombining(cmdbuf);
    if (cmdbuf) hand_over_buffer(cmdbuf);
    Driver.RegisteredMiscOutput = _inp(kMiscOutputRead);
    choose_streams_mode_bits();
    if (std::uint8_t* state =
            MapClient(client, CLIENT_REG(Client_DS), CLIENT_REG(Client_EDX) + kHighWord, kDisplayStateBytes, true))
        Driver.DisplayStateRecord = state;
    if (hands_buffer_to_driver()) {
        if (CmdBuffers.CommandBufferSelector != 0)
            VDD_Register_Extra_Screen_Selector(static_cast<std::uint16_t>(CmdBuffers.CommandBufferSelector));
        client->Client_EDX = CmdBuffers.CommandBufferSelector & 0xFFFF;
        client->Client_ECX = CmdBuffers.CommandBufferLinear;
    }
    Driver.DriverRegistered = 0xFF;
}

}  // namespace

void RegisterDisplayDriverHandler(VxdRegs& r) {
    UnlockExtendedCrtc();
    clear_carry(r);
    if (r.EBP == 0) return;
    auto* client = pointer_of<Client_Reg_Struc>(r.EBP);
    switch (static_cast<std::uint8_t>(client->Client_ECX)) {
        case kIdentificationQuery: CopyIdentificationTexts(client); return;
        case kRefreshQuery: ReportRefreshRate(client); return;
        default: register_driver(client); return;
    }
}
