// Power states of the adapter and the monitor, and the registers kept across them.
#pragma once

#include <cstdint>

#include "vxd/vexdrel/mode_state.h"

// Power state bits.
constexpr std::uint32_t kPowerD0 = 0x01;
constexpr std::uint32_t kPowerD1 = 0x02;
constexpr std::uint32_t kPowerD2 = 0x04;
constexpr std::uint32_t kPowerD3 = 0x08;

// The adapter's whole VGA register state, captured on the way out of D0.
struct AdapterRegisterImage {
    std::uint8_t MiscOutput;
    std::uint8_t Crtc[0xA0];        // CR00-CR18, CR30-CR9F (CR38 and CR39 among them)
    std::uint8_t AttributeIndex;    // the attribute controller's index (with its palette bit)
    std::uint8_t Attribute[0x15];   // AR00-AR14
    std::uint8_t Sequencer[0x9F];   // SR00-SR9E
    std::uint8_t Graphics[0x09];    // GR00-GR08
};

// The low-power register values saved by the last transition out of D0; `saved` has a bit for
// each value that transition saved.
struct LowPowerSave {
    std::uint16_t saved;
    std::uint8_t sr01, sr0d, sr18, sr1b, misc, sr15, sr12, sr13, sr0e, sr21;
};
namespace low_power {
constexpr std::uint16_t Sr01 = 0x001, Sr0d = 0x002, Sr18 = 0x004, Sr1b = 0x008, Misc = 0x010, Sr15 = 0x020,
                        Sr12 = 0x040, Sr13 = 0x080, Sr0e = 0x100, Sr21 = 0x200;
}

struct PowerState {
    std::uint32_t AdapterPowerState = kPowerD0;
    std::uint32_t MonitorPowerState = kPowerD0;
    LowPowerSave LowPower{};
    AdapterRegisterImage SavedAdapterRegisters{};
    std::uint8_t AdapterImageValid = 0;
    std::uint32_t StatesSinceD0 = 0;  // the low states entered since the adapter left D0
    std::uint8_t WakePending = 0;     // a wake's BIOS reset waits for the system VM
};

extern PowerState Power;

// Captures and writes back the adapter's register state.
void CaptureAdapterRegisters(AdapterRegisterImage* image);
void RestoreAdapterRegisters(const AdapterRegisterImage& image);
// VBE power management for the monitor (state bits as above); false when the BIOS refused.
bool SetDpmsState(std::uint32_t state);
