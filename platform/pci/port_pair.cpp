// The configuration port pair: 0xCF8 latches a dword address, 0xCFC..0xCFF reach the register
// it names on bus 0, function 0. Addresses without the enable bit, other buses, functions and
// devices read all ones, as on PCI when nobody answers.
#include "platform/pci/port_pair.h"

#include <cstdio>

#include "platform/fault/gate.h"
#include "platform/pci/control.h"
#include "platform/pci/pci_access.h"
#include "platform/win32/control.h"

namespace pci {
namespace {

// One instance of this state is shared by the port handlers, the log readers and
// PciTakeAccessFailure: the backend, the latched address, the failure mark and every port access.
struct PortPairState {
    detail::Backend backend;
    std::uint32_t address = 0;
    bool failed = false;
    std::vector<PortAccess> log;
};

PortPairState& state() {
    static PortPairState s;
    return s;
}

// Size 4 is handled separately because shifting a 32-bit 1 by 32 is undefined.
std::uint32_t ones(int size) { return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

// The device and register a data-port access reaches, or -1 when nothing answers.
int target_device(std::uint32_t address) {
    // Bit 31 enables the cycle, bits 16-23 are the bus, 8-10 the function and 11-15 the device;
    // only devices 0 and 1 on bus 0 answer.
    if (!(address & 0x80000000u)) return -1;
    if ((address >> 16) & 0xFF) return -1;  // bus
    if ((address >> 8) & 0x7) return -1;    // function
    int device = static_cast<int>((address >> 11) & 0x1F);
    return device <= 1 ? device : -1;
}

std::uint32_t port_read(std::uint16_t port, int size) {
    PortPairState& s = state();
    std::uint32_t value = ones(size);
    // Only a dword read of 0xCF8 returns the latch; other sizes there, and ports 0xCF9..0xCFB,
    // read all ones.
    if (port == PCI_CONFIG_ADDRESS && size == 4) {
        value = s.address;
    } else if (port >= PCI_CONFIG_DATA) {
        int device = target_device(s.address);
        // Bits 2-7 of the address pick the dword, and the port adds the byte lane: register 0xE4
        // through port 0xCFE reaches 0xE6.
        int offset = static_cast<int>(s.address & 0xFC) + (port - PCI_CONFIG_DATA);
        // An access running past 256, or one made with no backend, reads all ones without marking
        // a failure. A failing fault gate or a refusing backend marks one and also leaves all
        // ones.
        if (device >= 0 && offset + size <= 256 && s.backend.read) {
            std::uint32_t v = 0;
            if (!fault::fails(fault::Kind::DeviceAccess, "configuration read") &&
                s.backend.read(device, offset, size, &v)) {
                value = v;
            } else {
                s.failed = true;
            }
        }
    }
    // Reads are logged after the access, with the value the caller gets.
    s.log.push_back({false, port, static_cast<std::uint8_t>(size), value});
    return value;
}

void port_write(std::uint16_t port, int size, std::uint32_t value) {
    PortPairState& s = state();
    // Writes are logged before any checks, so config_cycles also lists the ones that are ignored.
    s.log.push_back({true, port, static_cast<std::uint8_t>(size), value});
    if (port == PCI_CONFIG_ADDRESS && size == 4) {
        s.address = value;
        return;
    }
    if (port < PCI_CONFIG_DATA) return;
    int device = target_device(s.address);
    int offset = static_cast<int>(s.address & 0xFC) + (port - PCI_CONFIG_DATA);
    if (device < 0 || offset + size > 256 || !s.backend.write) return;
    if (fault::fails(fault::Kind::DeviceAccess, "configuration write") ||
        !s.backend.write(device, offset, size, value & ones(size)))
        s.failed = true;
}

}  // namespace

namespace detail {

void install_port_pair(Backend backend) {
    PortPairState& s = state();
    // Installing clears the latch, the failure mark and the log before the ports are claimed.
    s = PortPairState{};
    s.backend = std::move(backend);
    win32::ports_claim(0xCF8, 0xCFF, win32::PortHandler{port_read, port_write});
}

void reset_port_pair() { state() = PortPairState{}; }

}  // namespace detail

const std::vector<PortAccess>& port_log() { return state().log; }
void clear_log() { state().log.clear(); }

std::vector<ConfigCycle> config_cycles() {
    std::vector<ConfigCycle> out;
    std::uint32_t address = 0;
    // The log is replayed with its own latch, taken from dword writes to 0xCF8, so each data
    // access gets the address in force at that time; reads of 0xCF8 are skipped.
    for (const PortAccess& a : state().log) {
        if (a.port == PCI_CONFIG_ADDRESS) {
            if (a.write && a.size == 4) address = a.value;
            continue;
        }
        if (a.port < PCI_CONFIG_DATA) continue;
        int device = target_device(address);
        int offset = static_cast<int>(address & 0xFC) + (a.port - PCI_CONFIG_DATA);
        out.push_back({a.write, address, device, offset, a.size, a.value});
    }
    return out;
}

std::string describe(const ConfigCycle& c) {
    char buf[80];
    if (c.write) {
        std::snprintf(buf, sizeof buf, "write dev %d reg %02X <- %08X", c.device, c.offset, c.value);
    } else {
        std::snprintf(buf, sizeof buf, "read  dev %d reg %02X -> %08X", c.device, c.offset, c.value);
    }
    return buf;
}

}  // namespace pci

BOOL PciTakeAccessFailure() {
    // Reading the mark clears it, so each failure is reported once.
    bool failed = pci::state().failed;
    pci::state().failed = false;
    return failed ? TRUE : FALSE;
}
