// Demonstration path "vxd": the VMM stand-in boots Vexdrel on a Windows 98 machine with a Vantor
// chip; the 16-bit display driver registers and receives the command buffer; a Win32 program
// asks Vexdrel for the DMA buffer through its device path; then a display-configuration program
// loads Tempane and asks it for its version and the display information.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/vga.h"
#include "platform/display16/display16.h"
#include "platform/display16/display16_records.h"
#include "platform/vmm/control.h"
#include "platform/win32/control.h"
#include "tools/demo/demo.h"
#include "tools/demo/demo_vxd_bus.h"
#include "vxd/tempane/tempane.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"

namespace {

// Pairs a mini-VDD slot index with the label the boot report prints for it.
struct SlotName {
    std::uint32_t slot;
    const char* name;
};

// Some indices are missing, such as 10, 19 to 21 and 56. Such a slot prints as "?" if it is
// plugged in. The table need not be sorted because slot_name scans all of it.
const SlotName kSlotNames[] = {
    {0, "REGISTER_DISPLAY_DRIVER"}, {1, "GET_VDD_BANK"}, {2, "SET_VDD_BANK"}, {3, "RESET_BANK"},
    {4, "PRE_HIRES_TO_VGA"}, {5, "POST_HIRES_TO_VGA"}, {6, "PRE_VGA_TO_HIRES"}, {7, "POST_VGA_TO_HIRES"},
    {8, "SAVE_REGISTERS"}, {9, "RESTORE_REGISTERS"}, {11, "ACCESS_VGA_MEMORY_MODE"},
    {12, "ACCESS_LINEAR_MEMORY_MODE"}, {13, "ENABLE_TRAPS"}, {14, "DISABLE_TRAPS"},
    {15, "MAKE_HARDWARE_NOT_BUSY"}, {16, "VIRTUALIZE_CRTC_IN"}, {17, "VIRTUALIZE_CRTC_OUT"},
    {18, "VIRTUALIZE_SEQUENCER_IN"}, {22, "SET_LATCH_BANK"}, {23, "RESET_LATCH_BANK"},
    {26, "DISPLAY_DRIVER_DISABLING"}, {28, "PRE_CRTC_MODE_CHANGE"}, {29, "POST_CRTC_MODE_CHANGE"},
    {32, "GET_CURRENT_BANK_WRITE"}, {33, "GET_CURRENT_BANK_READ"}, {34, "SET_BANK"},
    {36, "GET_TOTAL_VRAM_SIZE"}, {37, "GET_BANK_SIZE"}, {38, "SET_HIRES_MODE"},
    {39, "PRE_HIRES_SAVE_RESTORE"}, {40, "POST_HIRES_SAVE_RESTORE"}, {41, "VESA_SUPPORT"},
    {42, "GET_CHIP_ID"}, {44, "VIRTUALIZE_BLTER_IN"}, {45, "SAVE_MESSAGE_MODE_STATE"},
    {46, "SAVE_FORCED_PLANAR_STATE"}, {47, "VESA_CALL_POST_PROCESSING"}, {49, "GET_NUM_UNITS"},
    {50, "TURN_VGA_OFF"}, {51, "TURN_VGA_ON"}, {52, "SET_ADAPTER_POWER_STATE"},
    {53, "GET_ADAPTER_POWER_STATE_CAPS"}, {54, "SET_MONITOR_POWER_STATE"},
    {55, "GET_MONITOR_POWER_STATE_CAPS"}, {57, "I2C_OPEN"}, {58, "I2C_ACCESS"}, {59, "interface open"},
    {60, "interface access"},
};

const char* slot_name(std::uint32_t slot) {
    for (const SlotName& s : kSlotNames)
        if (s.slot == slot) return s.name;
    // An unknown index returns "?" rather than a null pointer, so the %s in the caller's printf
    // always gets a string.
    return "?";
}

// A video ROM whose identification block points at two texts.
std::vector<std::uint8_t> video_rom() {
    // Builds a 32 KB image of zeros whose first two bytes are the standard 55h AAh option-ROM
    // signature.
    std::vector<std::uint8_t> rom(0x8000, 0);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    // The identification block starts at 120h with a four-byte marker. Bytes 6-7 and 8-9 hold the
    // text offsets low byte first.
    const std::size_t marker = 0x120;
    std::memcpy(&rom[marker], "_BI_", 4);
    rom[marker + 6] = 0x80, rom[marker + 7] = 0x01;  // text 1 at 0x180
    rom[marker + 8] = 0xA0, rom[marker + 9] = 0x01;  // text 2 at 0x1A0
    // The sum covers ten bytes from the marker while byte 5 is still zero. Storing the negated sum
    // there makes the ten bytes add to zero modulo 256. For example, a running sum of 37h gives
    // byte 5 = C9h, and 37h + C9h = 100h.
    std::uint8_t sum = 0;
    for (int i = 0; i < 10; ++i) sum = static_cast<std::uint8_t>(sum + rom[marker + i]);
    rom[marker + 5] = static_cast<std::uint8_t>(-sum);
    std::memcpy(&rom[0x180], "ZQ4-AGP-E1.05", 13);  // ninth byte 'E': a 12-byte text
    std::memcpy(&rom[0x1A0], "10/02/98", 8);
    return rom;
}

// Copies at most 16 characters and stops early at a NUL, so a full 16-byte field without a
// terminator still prints without reading past it.
std::string text16(const char* t) { return std::string(t, strnlen(t, 16)); }

// Returns 1 only when Device_Init reports carry. Carry from Sys_Critical_Init is printed but does
// not stop the boot.
int boot_vexdrel() {
    // The version word splits into a high and a low byte, so the 040Ah set by demo_vxd prints as
    // 4.10.
    std::printf("VMM %u.%02u boots %s (device id %04Xh, version %u.%u)\n", Get_VMM_Version() >> 8,
                Get_VMM_Version() & 0xFF, vmm::device_name(&ZqMINI_DDB).c_str(), ZqMINI_DDB.DDB_Req_Device_Number,
                ZqMINI_DDB.DDB_Dev_Major_Version, ZqMINI_DDB.DDB_Dev_Minor_Version);
    // The log is cleared before each control message, so each printed list or count covers only
    // the chip accesses made by that message.
    chip::clear_access_log();
    VxdRegs r = vmm::send_control(&ZqMINI_DDB, Sys_Critical_Init, Get_Sys_VM_Handle());
    std::printf("  Sys_Critical_Init: carry %d; the chip received:", carry(r) ? 1 : 0);
    for (const chip::Access& a : chip::access_log()) std::printf(" [%s]", chip::describe(a).c_str());
    std::printf("\n");
    chip::clear_access_log();
    r = vmm::send_control(&ZqMINI_DDB, Device_Init, Get_Sys_VM_Handle());
    std::printf("  Device_Init: carry %d, EAX = %06X (%zu VGA port accesses)\n", carry(r) ? 1 : 0, r.EAX,
                chip::access_log().size());
    // On carry from Device_Init the boot ends here, and demo_vxd then skips every later step.
    if (carry(r)) return 1;
    // The engine status location is labelled a port only when it equals kEngineStatusPort;
    // otherwise it is shown as a register.
    std::printf("  chip %06Xh revision %02Xh, class %02Xh, flags %02Xh, engine status at %s%04Xh, streams FIFO at %04Xh\n",
                Device.ChipId, Device.ChipRevision, Device.ChipClass, Device.ChipFlags,
                Device.EngineStatusRegister == kEngineStatusPort ? "port " : "register ", Device.EngineStatusRegister,
                Device.StreamsFifoRegister);
    std::printf("  BIOS identification: %s\n",
                Device.BiosIdMissing ? "(missing)"
                                     : ("\"" + text16(Device.BiosIdText1) + "\" \"" + text16(Device.BiosIdText2) + "\"").c_str());
    std::printf("  display: devnode %08Xh, %u pixels wide at %u bpp, %s adapter\n", Device.DisplayInfo.diDevNodeHandle,
                Device.DisplayInfo.diXRes, Device.DisplayInfo.diBpp, Device.NonVgaAdapter ? "non-VGA" : "VGA");
    std::printf("  per-VM area at control block +%Xh; mini-VDD slots plugged in (of %u):\n", Device.VmCbOffset,
                vmm::slot_count());
    // Prints the non-default slots three to a row. The first entry of a row gets a four-space
    // indent. The first two are padded to 30 columns, and the third is followed by a newline once
    // filled reaches a multiple of 3.
    int filled = 0;
    for (std::uint32_t i = 0; i < vmm::slot_count(); ++i) {
        if (vmm::slot_is_default(i)) continue;
        std::printf(filled % 3 == 2 ? "%s%2u %s" : "%s%2u %-30s", filled % 3 == 0 ? "    " : "", i, slot_name(i));
        if (++filled % 3 == 0) std::printf("\n");
    }
    // Ends a last row that holds only one or two entries.
    if (filled % 3 != 0) std::printf("\n");
    std::printf("  %d slots filled; guard after the table %s\n", filled, vmm::slot_guard_intact() ? "intact" : "OVERWRITTEN");
    std::printf("  port 3C2h %s, int 10h hooks: %zu, engine trap handlers: %zu (this chip takes commands from memory)\n",
                Device.OldMiscOutputHandler ? "taken over" : "left to the VDD", vmm::v86_hook_count(0x10),
                vmm::io_handler_count());

    // A second VM goes through Create_VM and VM_Init. The loop then prints every entry of
    // vmm::executed_ints at this point, whatever its interrupt number.
    const VMHANDLE dos = vmm::create_vm();
    vmm::send_control(&ZqMINI_DDB, Create_VM, dos);
    vmm::send_control(&ZqMINI_DDB, VM_Init, dos);
    for (const vmm::ExecutedInt& i : vmm::executed_ints())
        std::printf("  DOS VM life cycle: int %02Xh in the system VM with AX = %04Xh\n", i.number,
                    i.regs.Client_EAX & 0xFFFF);
    return 0;
}

// Returns the dwords at the start of 4 KB page `page` of a buffer. For example, page 3 of a buffer
// at 00400000h is at 00403000h.
const std::uint32_t* page_words(std::uint32_t linear, std::uint32_t page) {
    return pointer_of<const std::uint32_t>(linear + page * 4096);
}

int register_display_driver() {
    namespace cr = display16::cmdbuf_record;
    // The frame buffer address is printed with CH and then CL as its top two bytes, so CH = E0h
    // and CL = 00h print E0000000h. Bits 16-23 of ECX are printed as the window code.
    const Client_Reg_Struc regs = display16::registration_registers();
    std::printf("The 16-bit display driver registers through slot 0: CL = %02Xh, CH = %02Xh (frame buffer at %02X%02X0000h), "
                "window code %u, DS:DX = %04X:%04Xh\n",
                regs.Client_ECX & 0xFF, (regs.Client_ECX >> 8) & 0xFF, (regs.Client_ECX >> 8) & 0xFF, regs.Client_ECX & 0xFF,
                (regs.Client_ECX >> 16) & 0xFF, regs.Client_DS, regs.Client_EDX & 0xFFFF);
    // After this call, the size, linear address and selector are read back from the driver's
    // command-buffer record, not from the returned registers.
    const Client_Reg_Struc after = display16::register_display_driver(regs);
    const auto* cb = reinterpret_cast<const std::uint8_t*>(display16::cmdbuf());
    const std::uint32_t bytes = cr::BufferBytes.get(cb), linear = cr::BufferAddress.get(cb);
    const std::uint16_t selector = cr::BufferSelector.get(cb);
    std::printf("  the driver's command-buffer record now holds: size %u KB, linear %08Xh, selector %04Xh; "
                "the client gets EDX = %08Xh, ECX = %08Xh\n",
                bytes / 1024, linear, selector, after.Client_EDX, after.Client_ECX);
    // A zero linear address means no buffer was placed in the record. The page dumps below would
    // read through it, so the step fails here.
    if (linear == 0) return 1;
    std::uint32_t low = 0, high = 0;
    vmm::gdt_descriptor(selector, &low, &high);
    // The limit is the descriptor's low 16 bits plus bits 16-19 of the high dword, and the access
    // byte is bits 8-15 of the high dword. For example, low = 0000FFFFh with high bits 16-19 = Fh
    // gives limit FFFFFh. The high dword is printed first.
    std::printf("  %s at physical %08Xh; selector %04Xh: descriptor %08X %08Xh (base %08Xh, 4 KB-granular limit %Xh, "
                "access %02Xh)\n",
                (CmdBuffers.CommandBufferMemoryType & kMemoryTypeMask) == kMemoryAgp ? "AGP memory" : "locked system pages",
                CmdBuffers.CommandBufferPhysical, selector, high, low, linear, (low & 0xFFFF) | (high & 0xF0000),
                (high >> 8) & 0xFF);
    // Index of the buffer's final 4 KB page; a 64 KB buffer gives 15.
    const std::uint32_t last = bytes / 4096 - 1;
    // Even pages begin the driver's 8 KB chunks: it read their headers and put its chunk headers there.
    for (std::uint32_t page : {1u, 3u, last}) {
        const std::uint32_t* w = page_words(linear, page);
        std::printf("  page %4u header: physical %08Xh, buffer %u bytes, type %u\n", page, w[0], w[1], w[2]);
    }
    std::printf("  the driver's data page (+4Eh) is locked at physical %08Xh; register block at %08Xh, command "
                "window at %08Xh\n",
                cr::DataPage.get(cb), Driver.MmioBase, Driver.CommandWindow);
    std::printf("  extra screen selectors given to the VDD:");
    for (std::uint16_t sel : vmm::extra_screen_selectors()) std::printf(" %04Xh", sel);
    // MSRs 200h and 201h are the processor's first variable-range MTRR base and mask pair.
    std::printf("\n  write combining in the processor: range base %08llXh, mask %09llXh\n",
                static_cast<unsigned long long>(__readmsr(0x200)), static_cast<unsigned long long>(__readmsr(0x201)));
    // Page 2 is an even page, so by the rule above it starts the second 8 KB chunk, after the
    // chunk at page 0.
    const std::uint32_t* chunk1 = page_words(linear, 2);
    std::printf("  the driver prepared its chunks from the page headers: chunk 1 words 0, 1, 5 = %08X %08X %08Xh\n",
                chunk1[0], chunk1[1], chunk1[5]);
    return 0;
}

int win32_dma_buffer() {
    // Registering the file name lets the CreateFileA below resolve \\.\Vexdrel.VXD to Vexdrel's
    // DDB.
    vmm::add_device_file("Vexdrel.VXD", &ZqMINI_DDB);
    std::printf("A Win32 program opens \\\\.\\Vexdrel.VXD and asks for the DMA buffer (device I/O control 13):\n");
    const HANDLE device = CreateFileA("\\\\.\\Vexdrel.VXD", 0, 0, nullptr, 0, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        std::printf("  CreateFileA failed: error %u\n", GetLastError());
        return 1;
    }
    std::uint32_t zero = 0, info[2] = {0, 0};
    DWORD returned = 0;
    // Sends one zero dword and asks for two dwords back. The print takes them as the buffer's
    // physical and linear addresses.
    const BOOL ok = DeviceIoControl(device, 13, &zero, 4, info, 8, &returned, nullptr);
    // The size and end are computed here, not returned. 270h pages are 624 × 4 KB = 2496 KB, and
    // the end is physical + 270000h.
    std::printf("  DeviceIoControl: %s, %u bytes: physical %08Xh, linear %08Xh (%u KB, ending below %08Xh)\n",
                ok ? "TRUE" : "FALSE", returned, info[0], info[1], 0x270 * 4, info[0] + 0x270 * 4096);
    std::uint32_t small[1] = {0};
    // Repeats the request with room for only one dword. The step's result depends only on the
    // first call.
    const BOOL refused = DeviceIoControl(device, 13, &zero, 4, small, 4, &returned, nullptr);
    std::printf("  the same into 4 bytes: %s, error %u\n", refused ? "TRUE" : "FALSE", GetLastError());
    CloseHandle(device);
    return ok ? 0 : 1;
}

int query_tempane() {
    // The queries below run even when the load is refused; only the printed word changes.
    std::printf("A display-configuration program loads %s: %s\n", vmm::device_name(&TEMPANE_DDB).c_str(),
                vmm::load_dynamic_device(&TEMPANE_DDB) ? "loaded" : "REFUSED");
    std::uint32_t version = 0, returned = 0;
    // The version dword splits into a high and a low byte, so 0104h prints as 1.4.
    vmm::DiocResult r = vmm::device_io_control(&TEMPANE_DDB, DIOC_REFRESH_GET_VERSION, nullptr, 0, &version, 4, &returned);
    std::printf("  DIOC_REFRESH_GET_VERSION: carry %d, version %u.%u (%04Xh), %u bytes\n", r.carry ? 1 : 0,
                version >> 8, version & 0xFF, version, returned);
    DISPLAYINFO info{};
    r = vmm::device_io_control(&TEMPANE_DDB, DIOC_REFRESH_GET_DISPLAYINFO, nullptr, 0, &info, 50, &returned);
    std::printf("  DIOC_REFRESH_GET_DISPLAYINFO: carry %d, record of %u bytes: devnode %08Xh, %u pixels wide, "
                "%u bpp, up to %u Hz, monitor devnode %08Xh\n",
                r.carry ? 1 : 0, info.diHdrSize, info.diDevNodeHandle, info.diXRes, info.diBpp, info.diRefreshRateMax,
                info.diMonitorDevNodeHandle);
    char mfg[64] = {};
    const std::uint32_t devnode = info.diDevNodeHandle;
    // Passes the display devnode as input. demo_vxd stored the "Mfg" string on that devnode, so
    // this query reads it back.
    r = vmm::device_io_control(&TEMPANE_DDB, DIOC_REFRESH_GET_MFG, &devnode, 4, mfg, sizeof mfg, &returned);
    std::printf("  DIOC_REFRESH_GET_MFG: carry %d, \"%s\" (%u bytes)\n", r.carry ? 1 : 0, mfg, returned);
    std::uint8_t edid[128] = {};
    // Asks for the monitor's 128-byte EDID, stored by demo_vxd, into exactly 128 bytes. On carry,
    // EAX holds the error code that is printed.
    r = vmm::device_io_control(&TEMPANE_DDB, DIOC_REFRESH_GET_EDID, &info.diMonitorDevNodeHandle, 4, edid, sizeof edid,
                               &returned);
    std::printf("  DIOC_REFRESH_GET_EDID into 128 bytes: carry %d, error %u (needs room for 129)\n", r.carry ? 1 : 0,
                r.eax);
    // One byte more than the EDID. The print shows the first eight bytes returned.
    std::uint8_t edid_room[129] = {};
    r = vmm::device_io_control(&TEMPANE_DDB, DIOC_REFRESH_GET_EDID, &info.diMonitorDevNodeHandle, 4, edid_room,
                               sizeof edid_room, &returned);
    std::printf("  DIOC_REFRESH_GET_EDID into 129 bytes: carry %d, %u bytes, header %02X %02X %02X %02X %02X %02X %02X %02X\n",
                r.carry ? 1 : 0, returned, edid_room[0], edid_room[1], edid_room[2], edid_room[3], edid_room[4],
                edid_room[5], edid_room[6], edid_room[7]);
    // Unloads Tempane so it is not left loaded after this step.
    vmm::unload_dynamic_device(&TEMPANE_DDB);
    return 0;
}

}  // namespace

// Each step runs only when every earlier one returned 0, and display16::stop runs on every path.
// The result is the first nonzero step result, or 0.
int demo_vxd() {
    // The resets come before any setup, so the values configured below are not cleared afterwards.
    win32::reset_all();
    vmm::reset();
    DisplayMiniResetState();
    display16::Setup driver;
    driver.command_buffer_bytes = 0;  // it takes Vexdrel's at registration
    display16::start(driver);
    chip::vga_set_identity(0xE1, 0x8A, 0x22, 0x01);
    // The version word whose two bytes boot_vexdrel prints as 4.10.
    vmm::set_version(0x040A);
    vmm::set_video_rom(video_rom());
    // query_tempane reads this string back through DIOC_REFRESH_GET_MFG and the EDID below through
    // DIOC_REFRESH_GET_EDID.
    vmm::devnode_set_string(vmm::display_info().diDevNodeHandle, "Mfg", "Tarnwell");
    // A 128-byte EDID image that is zero except for its first eight bytes.
    std::vector<std::uint8_t> edid(128, 0);
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(edid.data(), header, sizeof header);
    vmm::devnode_set_value(vmm::display_info().diMonitorDevNodeHandle, "EDID", REG_BINARY, edid);
    // Must come before boot_vexdrel, because the VIP enumeration shown later happens at
    // Device_Init and depends on the devices and registry value set here.
    prepare_vxd_buses();
    int rc = boot_vexdrel();
    if (rc == 0) {
        std::printf("\n");
        rc = register_display_driver();
    }
    if (rc == 0) {
        std::printf("\n");
        rc = demo_vxd_modes();
    }
    if (rc == 0) {
        std::printf("\n");
        rc = win32_dma_buffer();
    }
    if (rc == 0) {
        std::printf("\n");
        rc = query_tempane();
    }
    if (rc == 0) {
        std::printf("\n");
        rc = demo_vxd_buses();
    }
    display16::stop();
    return rc;
}
