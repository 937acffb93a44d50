// Demonstration path "vxd", the buses: before boot the board gets an EEPROM on its I2C lines and
// two devices on its video interface port, and plug and play for the VIP bus is switched on; after
// boot a capture driver reads a few bytes of the EEPROM through the VDD's I2C slots and opens the
// VIP bus by GUID, probes it and reads a device's registers.
#include <cstdio>
#include <string>
#include <vector>

#include "common/record.h"
#include "platform/chip/bus_control.h"
#include "platform/chip/vga.h"
#include "platform/vmm/control.h"
#include "platform/vmm/vdd_i2c.h"
#include "platform/win32/control.h"
#include "tools/demo/demo_vxd_bus.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/vip_bus.h"

namespace {

// The device's address byte with the low bit clear. read_eeprom ORs in 1 for the read phase,
// making A1h.
constexpr std::uint8_t kEepromAddress = 0xA0;
// prepare_vxd_buses stores the whole array, including the terminating NUL. read_eeprom compares
// only its first 8 characters.
const char kEepromText[] = "ZQ4 board rev C";

// Puts the address of the argument dwords in ESP, so the slot finds args[0], args[1] and so on
// where it reads its stack parameters. The vector lives until call_slot returns, and only EAX of
// the result is kept.
std::uint32_t slot_call(std::uint32_t slot, std::vector<std::uint32_t> args) {
    VxdRegs r;
    r.ESP = linear_of(args.data());
    return vmm::call_slot(slot, r).EAX;
}

// Loads one command into the control block and runs it through slot 58, passing the block's
// address as the second parameter. After a read, the byte is left in c.Data for the caller.
std::uint32_t i2c(I2CControl& c, std::uint32_t command, std::uint32_t flags, std::uint8_t data = 0) {
    c.Command = command;
    c.Flags = flags;
    c.Data = data;
    slot_call(58, {0, linear_of(&c)});
    return c.Status;
}

std::uint8_t crtc(std::uint8_t index) { return chip::vga_reg(chip::VgaFile::Crtc, index); }

int read_eeprom() {
    std::printf("A capture driver opens the I2C bus through slot 57 asking for 400000 Hz, with CR40 = %02Xh, "
                "CR53 = %02Xh:\n",
                crtc(0x40), crtc(0x53));
    I2CControl c{};
    c.ClockRate = 400000;
    // A second parameter of 1 opens the bus; the call at the end with 0 closes it. The block c
    // carries back the status, cookie and granted clock that are printed.
    const std::uint32_t eax = slot_call(57, {0, 1, linear_of(&c)});
    std::printf("  EAX = %X, status %u, cookie %u, clock %u Hz; legacy register window %s (CR40 = %02Xh, "
                "CR53 = %02Xh)\n",
                eax, c.Status, c.dwCookie, c.ClockRate, chip::legacy_window_on() ? "on" : "off", crtc(0x40),
                crtc(0x53));
    chip::i2c_clear_events();
    // A register read: START with the write address, then register index 0, then the read address
    // sent with DATACHAINING. The three statuses are ORed, so any nonzero one survives.
    std::uint32_t status = i2c(c, I2C_COMMAND_WRITE, I2C_FLAGS_START | I2C_FLAGS_ACK, kEepromAddress);
    status |= i2c(c, I2C_COMMAND_WRITE, I2C_FLAGS_ACK, 0x00);
    status |= i2c(c, I2C_COMMAND_WRITE, I2C_FLAGS_DATACHAINING | I2C_FLAGS_ACK, kEepromAddress | 1);
    std::string text;
    // Reads eight bytes and acknowledges the first seven. The eighth uses HANDSHAKE with STOP to
    // end the transfer. Only the last read's status reaches the print, through c.Status.
    for (int i = 0; i < 8; ++i) {
        i2c(c, I2C_COMMAND_READ, i == 7 ? I2C_FLAGS_HANDSHAKE | I2C_FLAGS_STOP : I2C_FLAGS_ACK);
        text += static_cast<char>(c.Data);
    }
    std::printf("  8 bytes from register 0 of the device at %02Xh: \"%s\" (status %u)\n", kEepromAddress, text.c_str(),
                status | c.Status);
    std::printf("  the device saw:");
    for (const std::string& e : chip::i2c_events()) std::printf(" [%s]", e.c_str());
    std::printf("\n  %llu serial-port writes; shortest clock phases %llu us high, %llu us low (a 100 kHz bit is 10 us)\n",
                static_cast<unsigned long long>(chip::i2c_port_writes()),
                static_cast<unsigned long long>(chip::i2c_shortest_high_us()),
                static_cast<unsigned long long>(chip::i2c_shortest_low_us()));
    // After the EEPROM is removed, the write goes through a copy of the open block. The copy keeps
    // the cookie and clock, and c stays untouched for the close call.
    chip::i2c_remove_device();
    I2CControl other = c;
    i2c(other, I2C_COMMAND_WRITE, I2C_FLAGS_START | I2C_FLAGS_ACK | I2C_FLAGS_STOP, 0x50);
    std::printf("  a write to the absent device at 50h: status %u (no acknowledge)\n", other.Status);
    slot_call(57, {0, 0, linear_of(&c)});
    std::printf("  closed: cookie %u; CR40 = %02Xh, CR53 = %02Xh again\n", c.dwCookie, crtc(0x40), crtc(0x53));
    // Success means the first 8 characters read match the first 8 of kEepromText.
    return text == std::string(kEepromText, 8) ? 0 : 1;
}

template <typename F>
F* entry(const std::uint8_t* record, std::size_t offset) {
    return pointer_of<F>(rec::get<std::uint32_t>(record, offset));
}

int use_vip_bus() {
    std::printf("It opens the VIP bus interface through Vexdrel's service 0 and queries the bus by GUID:\n");
    std::uint8_t open_record[0x40] = {};
    VxdRegs r;
    r.EAX = 0;
    r.EBX = 1;
    // Service 0 gets EAX = 0, EBX = 1 and the linear address of a 40h-byte record. The reference
    // GUID is then read from offset 28h and the query function's address from 38h.
    r.ECX = linear_of(open_record);
    ZqMINI_DDB.DDB_Service_Table_Ptr[0](r);
    const GUID reference = rec::get<GUID>(open_record, 0x28);
    std::printf("  EAX = %X; interface reference {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\n", r.EAX,
                reference.Data1, reference.Data2, reference.Data3, reference.Data4[0], reference.Data4[1],
                reference.Data4[2], reference.Data4[3], reference.Data4[4], reference.Data4[5], reference.Data4[6],
                reference.Data4[7]);
    std::uint8_t bus[0x20] = {};
    const GUID vip = {0x57B18CA0, 0x8742, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C}};
    // The query fills `bus`. The bus control and bus access functions are then read from its
    // offsets 10h and 14h.
    const std::uint32_t query = entry<std::uint32_t(std::uint32_t, const GUID*, void*)>(open_record, 0x38)(0, &vip, bus);
    auto* control = entry<std::uint32_t(std::uint32_t, VipRequest*)>(bus, 0x10);
    auto* access = entry<std::uint32_t(std::uint32_t, VipRequest*)>(bus, 0x14);
    std::printf("  query: %X; bus control and bus access handed out\n", query);
    // prepare_vxd_buses attached only devices 0 and 2, so probes of 1 and 3 are expected to return
    // a nonzero status.
    for (std::uint32_t device = 0; device < 4; ++device) {
        VipRequest probe{};
        probe.Command = 1;
        probe.Port = device;
        const std::uint32_t status = control(0, &probe);
        if (status == 0) {
            std::printf("  probe device %u: ids %08X %08X\n", device, probe.Handle, probe.Value);
        } else {
            std::printf("  probe device %u: status %08X (time-out)\n", device, status);
        }
    }
    // Command 2 opens device 2 and sets open.Slot, which the read and close requests below reuse.
    VipRequest open{};
    open.Command = 2;
    open.Handle = 0xCAB1E;
    open.Port = 2;
    control(0, &open);
    VipRequest read{};
    read.Command = 3;
    read.Slot = open.Slot;
    read.Flags = 0x44;  // four bytes of register space
    read.Port = 0x10;
    const std::uint32_t status = access(0, &read);
    std::printf("  device 2 opened in slot %u; registers 10h-13h: %08X (status %u, %u bytes)\n", open.Slot, read.Value,
                status, read.Length);
    VipRequest close{};
    close.Command = 10;
    close.Slot = open.Slot;
    close.Handle = open.Handle;
    std::printf("  closed: status %u; CR40 = %02Xh, CR53 = %02Xh\n", control(0, &close), crtc(0x40), crtc(0x53));
    // Device 2's registers 10h-13h were set to 10h-13h in prepare_vxd_buses, so a little-endian
    // four-byte read gives 13121110h.
    return read.Value == 0x13121110 ? 0 : 1;
}

void show_plug_and_play() {
    // Lists the subkeys under ENUM below the display devnode's software key, each with its PNPID
    // value.
    const std::string soft = vmm::devnode_software_key(Device.DisplayInfo.diDevNodeHandle) + "\\ENUM";
    std::printf("At Device_Init, with VIPPlugAndPlay = \"1\", Vexdrel enumerated the VIP bus:\n");
    for (const std::string& key : win32::registry_subkeys(HKEY_LOCAL_MACHINE, soft)) {
        win32::RegValue pnpid;
        win32::registry_get(HKEY_LOCAL_MACHINE, soft + "\\" + key, "PNPID", &pnpid);
        std::printf("  HKLM\\%s\\%s: PNPID = \"%s\"\n", soft.c_str(), key.c_str(),
                    std::string(pnpid.data.begin(), pnpid.data.end()).c_str());
    }
    for (const std::string& key : win32::registry_subkeys(HKEY_LOCAL_MACHINE, "Enum\\DISPLAY")) {
        // Each device under Enum\DISPLAY is read at a path that repeats its key name, such as
        // Enum\DISPLAY\K\K.
        const std::string path = "Enum\\DISPLAY\\" + key + "\\" + key;
        win32::RegValue desc, klass;
        win32::registry_get(HKEY_LOCAL_MACHINE, path, "DeviceDesc", &desc);
        win32::registry_get(HKEY_LOCAL_MACHINE, path, "Class", &klass);
        std::printf("  HKLM\\%s: DeviceDesc = \"%s\", Class = \"%s\"\n", path.c_str(),
                    std::string(desc.data.begin(), desc.data.end()).c_str(),
                    std::string(klass.data.begin(), klass.data.end()).c_str());
    }
}

}  // namespace

void prepare_vxd_buses() {
    // Maps 64 KB of physical memory at A0000h as the chip's legacy register window. read_eeprom
    // reports whether that window is on.
    chip::set_legacy_window(_MapPhysToLinear(0xA0000, 0x10000, 0));
    chip::i2c_attach_device(kEepromAddress, std::vector<std::uint8_t>(kEepromText, kEepromText + sizeof kEepromText));
    chip::vip_attach_device(0, 0x1002ABCD, 0x00000001);
    // Device 2's registers 10h-13h each get their own index as value; use_vip_bus checks this
    // read.
    chip::VipDevice& tuner = chip::vip_attach_device(2, 0x0A0B0C0D, 0x00000002);
    for (int i = 0; i < 4; ++i) tuner.registers[0x10 + i] = static_cast<std::uint8_t>(0x10 + i);
    // Set before boot so that the Device_Init enumeration listed by show_plug_and_play finds it.
    win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "VIPPlugAndPlay", "1");
}

int demo_vxd_buses() {
    show_plug_and_play();
    std::printf("\n");
    int rc = read_eeprom();
    std::printf("\n");
    // use_vip_bus runs even when the EEPROM read failed. The OR makes the result nonzero if either
    // step failed.
    return rc | use_vip_bus();
}
