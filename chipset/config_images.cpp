// Configuration mechanism #1: the address goes to port 0xCF8, the dword moves through 0xCFC.
#include "chipset/config_images.h"

#include "platform/pci/pci_access.h"
#include "platform/win32/processor.h"

std::uint8_t HostImage[kConfigSpaceSize];
std::uint8_t BridgeImage[kConfigSpaceSize];
std::uint8_t HostBackup[kConfigSpaceSize];
std::uint8_t BridgeBackup[kConfigSpaceSize];
bool ConfigWritesAllowed = false;

DWORD ReadPciDword(DWORD offset) {
    // Bit 31 is the enable bit of configuration mechanism #1. Bus and function stay 0, and
    // `offset` supplies the device (bits 11 and up) and the register; 0x800 + 0x10, for example,
    // is device 1, register 0x10.
    _outpd(PCI_CONFIG_ADDRESS, 0x80000000u + offset);
    return _inpd(PCI_CONFIG_DATA);
}

void WritePciDword(DWORD offset, DWORD value) {
    _outpd(PCI_CONFIG_ADDRESS, 0x80000000u + offset);
    _outpd(PCI_CONFIG_DATA, value);
}

namespace {

void read_device(DWORD base, std::uint8_t* image) {
    // 64 dwords cover the 256-byte space, unpacked low byte first. For example v = 0x44332211 at d
    // = 0 gives image[0..3] = 11h, 22h, 33h, 44h.
    for (DWORD d = 0; d < 64; ++d) {
        DWORD v = ReadPciDword(base + 4 * d);
        image[4 * d] = static_cast<std::uint8_t>(v);
        image[4 * d + 1] = static_cast<std::uint8_t>(v >> 8);
        image[4 * d + 2] = static_cast<std::uint8_t>(v >> 16);
        image[4 * d + 3] = static_cast<std::uint8_t>(v >> 24);
    }
}

void write_device(DWORD base, const std::uint8_t* image) {
    for (DWORD d = 0; d < 64; ++d) {
        // Repacks four image bytes into one dword, lowest register in the low byte, the reverse of
        // read_device.
        DWORD v = DWORD(image[4 * d]) | DWORD(image[4 * d + 1]) << 8 | DWORD(image[4 * d + 2]) << 16 |
                  DWORD(image[4 * d + 3]) << 24;
        WritePciDword(base + 4 * d, v);
    }
}

}  // namespace

BOOL ReadConfigImages() {
    // The result of this first call is discarded, so the second call reports only failures of the
    // reads in between.
    PciTakeAccessFailure();
    read_device(kHostBridgeBase, HostImage);
    read_device(kAgpBridgeBase, BridgeImage);
    return PciTakeAccessFailure() ? FALSE : TRUE;
}

BOOL WriteConfigImages(const std::uint8_t* host, const std::uint8_t* bridge) {
    // Checked before any port access, so nothing reaches the devices before the main form's
    // chipset check.
    if (!ConfigWritesAllowed) return FALSE;
    PciTakeAccessFailure();
    write_device(kHostBridgeBase, host);
    write_device(kAgpBridgeBase, bridge);
    return PciTakeAccessFailure() ? FALSE : TRUE;
}
