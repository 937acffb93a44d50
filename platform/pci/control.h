// The control side of the PCI stand-in: tests, the demonstration and the program choose a backend
// for the configuration ports, script the simulated bridges and read the access log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pci {

// ---- Backends -------------------------------------------------------------------------------
// The simulated pair of bridges on bus 0 (device 0 = host bridge, device 1 = AGP bridge), with
// 82443BX-like contents, claimed on ports 0xCF8..0xCFF. Resets both devices and the log.
void sim_install();
// The Linux backend: the kernel's configuration files <root>/0000:00:00.0/config and
// <root>/0000:00:01.0/config, read and written as aligned dwords (the kernel serialises them).
// Accesses that do not reach all four bytes mark a failure (PciTakeAccessFailure).
void sysfs_install(const std::string& root = "/sys/bus/pci/devices");
// Chooses by environment: ZQ_PCI=sysfs selects the Linux backend (ZQ_PCI_ROOT overrides its
// root folder); anything else, or nothing, the simulated bridges. Returns a one-line description.
std::string install_from_environment();
// Back to the start state: no backend, bridges with empty register files, an empty log.
void reset();

// ---- The simulated bridges ----------------------------------------------------------------
struct SimDevice {
    bool present = true;
    std::array<std::uint8_t, 256> regs{};
    std::array<std::uint8_t, 256> read_only{};     // bits that ignore writes
    std::array<std::uint8_t, 256> write1_clear{};  // bits that a written 1 clears
};
constexpr int kHostBridge = 0;
constexpr int kAgpBridge = 1;
SimDevice& sim_device(int device);  // device 0 or 1
void sim_set_ids(int device, std::uint16_t vendor, std::uint16_t device_id);
void sim_set_byte(int device, int offset, std::uint8_t value);  // as the hardware holds it
std::uint8_t sim_byte(int device, int offset);

// ---- The access log ---------------------------------------------------------------------------
struct PortAccess {
    bool write;
    std::uint16_t port;
    std::uint8_t size;
    std::uint32_t value;
};
// One configuration cycle: a data-port access with the address latched before it.
struct ConfigCycle {
    bool write;
    std::uint32_t address;  // as written to 0xCF8
    int device;             // from the address (bus 0 assumed), -1 when the enable bit is clear
    int offset;             // register offset of the data byte first touched
    std::uint8_t size;
    std::uint32_t value;
};
const std::vector<PortAccess>& port_log();
std::vector<ConfigCycle> config_cycles();
void clear_log();
std::string describe(const ConfigCycle& c);  // e.g. "write dev 0 reg E4 <- 00000080"

}  // namespace pci
