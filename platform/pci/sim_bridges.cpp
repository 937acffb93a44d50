// The simulated 82443BX-like host bridge and AGP bridge: register files as a BIOS leaves them,
// read-only identification bytes and write-1-to-clear status bits.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/pci/control.h"
#include "platform/pci/port_pair.h"

namespace pci {
namespace {

// The two simulated devices live in one function-local static array, built on first use; index
// kHostBridge and kAgpBridge select the entries.
std::array<SimDevice, 2>& devices() {
    static std::array<SimDevice, 2> d;
    return d;
}

// Writes the bytes one after another from `offset` into the register values only; the read-only
// and write-1-to-clear masks stay untouched.
void fill(SimDevice& d, int offset, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) d.regs[offset++] = b;
}

// Sets every mask byte from `first` to `last` inclusive to `bits`, so mark(m, 0x00, 0x03, 0xFF)
// covers four bytes.
void mark(std::array<std::uint8_t, 256>& mask, int first, int last, std::uint8_t bits) {
    for (int i = first; i <= last; ++i) mask[i] = bits;
}

// What both devices' headers keep fixed: identifiers, revision and class, header type, and the
// status word's read-only bits and write-1-to-clear error bits.
void mark_header(SimDevice& d) {
    mark(d.read_only, 0x00, 0x03, 0xFF);
    mark(d.read_only, 0x08, 0x0B, 0xFF);
    mark(d.read_only, 0x0E, 0x0E, 0xFF);
    d.read_only[0x06] = 0xFF;
    d.read_only[0x07] = 0x06;
    d.write1_clear[0x07] = 0xF9;
}

// Starts from an empty SimDevice so that no register or mask survives from an earlier install,
// then loads the register image and the masks.
void default_host(SimDevice& d) {
    d = SimDevice{};
    fill(d, 0x00, {0x86, 0x80, 0x90, 0x71, 0x06, 0x01, 0x10, 0x22, 0x03, 0x00, 0x00, 0x06, 0x00, 0x40, 0x00, 0x00});
    fill(d, 0x10, {0x08, 0x00, 0x00, 0xE0});
    fill(d, 0x34, {0xA0});
    fill(d, 0x50, {0x0C, 0xA0, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x08});      // NBXCFG, DRAMC
    fill(d, 0x58, {0x03, 0x30, 0x33, 0x33, 0x00, 0x00, 0x00, 0x00});      // DRAMT, PAM
    fill(d, 0x60, {0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10});      // DRB
    fill(d, 0x68, {0x00, 0xAF, 0xFA, 0xAF, 0xFF, 0x0F});                  // FDHC, MBSC
    fill(d, 0x70, {0x20, 0x10, 0x0A, 0x39, 0x55, 0x55, 0x0E, 0x00});      // SMRAM, RPS, SDRAMC
    fill(d, 0x78, {0x03, 0x0F, 0x14, 0x38, 0x10});                        // PGPOL, PMCR, SCRR
    fill(d, 0xA0, {0x02, 0x00, 0x10, 0x00, 0x03, 0x02, 0x00, 0x1F});      // ACAPID, AGPSTAT
    fill(d, 0xA8, {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});      // AGPCMD
    fill(d, 0xB0, {0x80, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00});      // AGPCTRL, APSIZE
    fill(d, 0xB8, {0x00, 0x00, 0xF0, 0x03});                              // ATTBASE
    fill(d, 0xCA, {0xFF, 0x7F, 0x00});                                    // MBFS
    fill(d, 0xE0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80});      // DWTC (lock bit set)
    fill(d, 0xF0, {0x40, 0x02});                                          // BUFFC
    mark_header(d);
    // Beyond the common header, the byte at 0x34 and the ACAPID and AGPSTAT range 0xA0..0xA7 are
    // also fixed against writes.
    mark(d.read_only, 0x34, 0x34, 0xFF);
    mark(d.read_only, 0xA0, 0xA7, 0xFF);
}

void default_bridge(SimDevice& d) {
    d = SimDevice{};
    fill(d, 0x00, {0x86, 0x80, 0x91, 0x71, 0x07, 0x01, 0x20, 0x02, 0x03, 0x00, 0x04, 0x06, 0x00, 0x80, 0x01, 0x00});
    fill(d, 0x18, {0x00, 0x01, 0x01, 0x40, 0xF0, 0x00, 0xA0, 0x22});
    fill(d, 0x20, {0x00, 0xE0, 0xF0, 0xE1, 0x00, 0xE4, 0xF0, 0xE7});
    fill(d, 0x3E, {0x08, 0x00});
    mark_header(d);
    // The bridge's second status word at 0x1E..0x1F gets the same read-only and write-1-to-clear
    // masks as the header status word at 0x06..0x07.
    d.read_only[0x1E] = 0xFF;
    d.read_only[0x1F] = 0x06;
    d.write1_clear[0x1F] = 0xF9;
}

// An absent device reads as all ones of the requested width: 0xFF for one byte, 0xFFFF for two,
// and 0xFFFFFFFF for four, which is written out because shifting 1u by 32 is undefined. A present
// device returns its bytes little-endian, so the byte at `offset` lands in the low bits.
bool sim_read(int device, int offset, int size, std::uint32_t* value) {
    const SimDevice& d = devices()[device];
    if (!d.present) {
        *value = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
        return true;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= std::uint32_t(d.regs[offset + i]) << (8 * i);
    *value = v;
    return true;
}

// Each byte keeps its read-only bits, takes the plain bits from the input and clears
// write-1-to-clear bits where the input has a 1. Read-only wins over write-1-to-clear. For
// example, with read_only 0x0F, write1_clear 0xF0, a stored 0xA5 and an input of 0x30, the result
// is 0x05 | 0x00 | 0x80 = 0x85: bit 5 is cleared and the low nibble is kept. Writes to an absent
// device are dropped but still report success.
bool sim_write(int device, int offset, int size, std::uint32_t value) {
    SimDevice& d = devices()[device];
    if (!d.present) return true;
    for (int i = 0; i < size; ++i) {
        int r = offset + i;
        std::uint8_t in = static_cast<std::uint8_t>(value >> (8 * i));
        std::uint8_t keep = d.read_only[r];
        std::uint8_t w1c = d.write1_clear[r] & ~keep;
        std::uint8_t plain = static_cast<std::uint8_t>(~keep & ~w1c);
        d.regs[r] = static_cast<std::uint8_t>((d.regs[r] & keep) | (in & plain) | (d.regs[r] & w1c & ~in));
    }
    return true;
}

}  // namespace

// Restores both devices to their defaults before the backend is handed to the port pair, so every
// install begins from the same register files.
void sim_install() {
    default_host(devices()[kHostBridge]);
    default_bridge(devices()[kAgpBridge]);
    detail::install_port_pair(detail::Backend{sim_read, sim_write});
}

// `device & 1` maps any number onto one of the two entries.
SimDevice& sim_device(int device) { return devices()[device & 1]; }

// Stores the identifiers little-endian directly into the registers, bypassing the read-only mask
// that a configuration write would respect.
void sim_set_ids(int device, std::uint16_t vendor, std::uint16_t device_id) {
    SimDevice& d = sim_device(device);
    d.regs[0] = static_cast<std::uint8_t>(vendor);
    d.regs[1] = static_cast<std::uint8_t>(vendor >> 8);
    d.regs[2] = static_cast<std::uint8_t>(device_id);
    d.regs[3] = static_cast<std::uint8_t>(device_id >> 8);
}

// Both accessors mask the offset to 0..255 and bypass the write masks.
void sim_set_byte(int device, int offset, std::uint8_t value) { sim_device(device).regs[offset & 0xFF] = value; }
std::uint8_t sim_byte(int device, int offset) { return sim_device(device).regs[offset & 0xFF]; }

// Only ZQ_PCI equal to "sysfs" selects the kernel files, and an unset or empty ZQ_PCI_ROOT falls
// back to the standard devices directory. Any other value, or none at all, installs the
// simulation. The returned text names the choice that was made.
std::string install_from_environment() {
    const char* which = std::getenv("ZQ_PCI");
    if (which && std::strcmp(which, "sysfs") == 0) {
        const char* root = std::getenv("ZQ_PCI_ROOT");
        std::string r = root && *root ? root : "/sys/bus/pci/devices";
        sysfs_install(r);
        return "configuration files under " + r;
    }
    sim_install();
    return "simulated 440BX host bridge and AGP bridge";
}

}  // namespace pci
