// Vexdrel loaded with the 16-bit display driver started beside it (without a command buffer of
// its own: it takes Vexdrel's at registration).
#pragma once

#include <cstdint>

#include "common/record.h"
#include "platform/display16/display16.h"
#include "tests/vxd/vexdrel/vexdrel_fixture.h"
#include "vxd/vexdrel/command_buffers.h"

class RegistrationTest : public VexdrelTest {
protected:
    void SetUp() override {
        VexdrelTest::SetUp();
        display16::Setup setup;
        setup.command_buffer_bytes = 0;
        display16::start(setup);  // resets the chip: identify it again
        use_chip(kClass4Chip);
    }
    void TearDown() override { display16::stop(); }

    static Client_Reg_Struc Register(const display16::Registration& r = display16::Registration{}) {
        return display16::register_display_driver(display16::registration_registers(r));
    }
    static const std::uint8_t* CmdBuf() { return reinterpret_cast<const std::uint8_t*>(display16::cmdbuf()); }
    template <typename T>
    static T CmdBufField(std::size_t offset) {
        return rec::get<T>(CmdBuf(), offset);
    }
};
