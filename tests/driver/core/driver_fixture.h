// A driver library bound to a stand-in display driver: attach, DriverInit, detach.
#pragma once

#include <gtest/gtest.h>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/core/frame_pacing.h"
#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"

class DriverFixture : public testing::Test {
protected:
    // Tests change the display driver's set-up before calling Start().
    display16::Setup setup;
    SharedDriverData* sd = nullptr;
    bool attached = false;

    void SetUp() override {
        win32::memory_reset();
        ddraw::reset();
        Pacing = FramePacingState{};
        GlobalDriverData = nullptr;
        D3DFrameCounter = 0;
    }
    void TearDown() override {
        if (attached) DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
        display16::stop();
        GlobalDriverData = nullptr;
        win32::memory_reset();
    }
    // Starts the display driver, attaches the library and runs DriverInit.
    DWORD Start() {
        display16::start(setup);
        if (!attached) DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
        attached = true;
        const DWORD r = DriverInit(display16::record_16_16());
        sd = display16::record();
        return r;
    }
    CmdBufState* cb() { return display16::cmdbuf(); }
    std::uint32_t chunk_address(std::uint32_t n) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(display16::command_buffer())) + n * 8192;
    }
    std::vector<chip::Command> commands_of(chip::CmdKind kind) {
        std::vector<chip::Command> out;
        for (const chip::Command& c : chip::commands())
            if (c.kind == kind) out.push_back(c);
        return out;
    }
};
