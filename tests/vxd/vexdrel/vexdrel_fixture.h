// A freshly loaded Vexdrel on a Windows 98 machine with a chip chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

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
    static void set_non_vga(bool on) {
        vmm::display_info().diInfoFlags = on ? NON_VGA_ADAPTER : 0;
    }
};
