// A freshly loaded Vexdrel on a Windows 98 machine with a chip chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/vga.h"
#include "platform/fault/control.h"
#include "platform/vmm/control.h"
#include "platform/win32/control.h"
#include "platform/win32/processor.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"

struct ChipIdentity {
    std::uint8_t cr30, cr2d, cr2e, cr2f;
};

constexpr ChipIdentity kClass4Chip{0xE1, 0x8A, 0x22, 0x01};  // 0x8A2200: command buffers
constexpr ChipIdentity kVgaPathChip{0xE1, 0x88, 0x11, 0x40};  // 0x881140: engine ports

class VexdrelTest : public testing::Test {
protected:
    void SetUp() override {
        chip::reset();
        vmm::reset();
        DisplayMiniResetState();
        use_chip(kClass4Chip);
    }
    static void use_chip(const ChipIdentity& id) { chip::vga_set_identity(id.cr30, id.cr2d, id.cr2e, id.cr2f); }
    static void set_crtc(std::uint8_t index, std::uint8_t value) { chip::vga_set_reg(chip::VgaFile::Crtc, index, value); }
    static bool boot() { return vmm::boot_device(&ZqMINI_DDB); }
    // DISPLAYINFO information flags bit 0x0800: the display adapter is not the VGA adapter.
    static void set_non_vga(bool on) { vmm::display_info().diInfoFlags = on ? 0x0800 : 0; }
    // The CRTC registers written through ports 3D4h/3D5h since the log was cleared, in order, as
    // (index, value); a word write to 3D4h is an index and a value.
    static std::vector<std::pair<std::uint8_t, std::uint8_t>> crtc_writes() {
        std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;
        std::uint8_t index = 0;
        for (const chip::Access& a : chip::access_log()) {
            if (a.kind != chip::AccessKind::PortWrite) continue;
            if (a.address == 0x3D4) {
                index = static_cast<std::uint8_t>(a.value);
                if (a.size == 2) writes.emplace_back(index, static_cast<std::uint8_t>(a.value >> 8));
            } else if (a.address == 0x3D5) {
                writes.emplace_back(index, static_cast<std::uint8_t>(a.value));
            }
        }
        return writes;
    }
};
