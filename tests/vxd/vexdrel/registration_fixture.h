// Vexdrel loaded with the 16-bit display driver started beside it (without a command buffer of
// its own: it takes Vexdrel's at registration).
#pragma once

#include <cstdint>

#include "common/record.h"
#include "platform/display16/display16.h"
#include "tests/vxd/vexdrel/vexdrel_fixture.h"
#include "vxd/vexdrel/command_buffers.h"

// Kinds of segment a client's buffer may lie in, and whether a buffer Vexdrel writes into, or one
// it only reads, may lie there: present, a code or data segment (not a system one), not
// expand-down (its limit is where it starts), writable data for writing, readable for reading.
struct SegmentKind {
    const char* what;
    std::uint8_t access;      // the descriptor's access byte (P, DPL, S, type)
    bool writable, readable;
};
inline constexpr SegmentKind kSegmentKinds[] = {
    {"writable data", 0xF2, true, true},
    {"writable data, not present", 0x72, false, false},
    {"read-only data", 0xF0, false, true},
    {"readable code", 0xFA, false, true},
    {"execute-only code", 0xF8, false, false},
    {"expand-down writable data", 0xF6, false, false},
    {"a system descriptor (an LDT)", 0xE2, false, false},
};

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
