// One fuzz input run through Tempane's device I/O controls: arbitrary codes, sizes, buffers and
// device nodes, with Tempane freshly loaded for every input. Shared by the fuzz target and the test
// that replays the seed corpus.
//
// An input is a sequence of calls (at most 64), each an 10-byte header followed by its input bytes:
//   u32 code, u16 input size, u16 output size, u8 flags, u8 device node choice,
//   then min(input size, 8) bytes for the start of the input buffer (the rest is zero).
// Flags: bit 0 no input buffer, bit 1 no output buffer, bit 2 no bytes-returned word, bit 3
// input word 0 = one of four device nodes (display, monitor, one without values, none) chosen by
// the choice byte.
//
// What must hold: a refused call writes neither the output nor the bytes-returned word; an answered
// one reports no more bytes than the output holds, in the bytes-returned word and in the output
// size it leaves in the parameter record; the input is never written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/vmm/control.h"
#include "platform/win32/control.h"
#include "vxd/tempane/tempane.h"

namespace fuzz_tempane {

constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kInputBytes = 8;
constexpr int kMaxCalls = 64;
constexpr std::uint32_t kUntouched = 0xEEEEEEEE;
constexpr std::uint8_t kFill = 0xCC;
constexpr DEVNODE kNodes[4] = {0x1000, 0x2000, 0x3000, 0x4000};

// Null when every call kept to the rules, else what broke.
inline const char* RunTempaneIoctlInput(const std::uint8_t* data, std::size_t size) {
    win32::reset_all();
    vmm::reset();
    vmm::devnode_set_string(kNodes[0], "Driver", "DISPLAY\\0001");
    vmm::devnode_set_string(kNodes[0], "Mfg", "Tarnwell");
    std::vector<std::uint8_t> edid(128);
    for (std::size_t i = 0; i < edid.size(); ++i) edid[i] = static_cast<std::uint8_t>(i * 7);
    vmm::devnode_set_value(kNodes[1], "EDID", REG_BINARY, edid);
    vmm::devnode_create(kNodes[2]);
    if (!vmm::load_dynamic_device(&TEMPANE_DDB)) return "Tempane refused to load";

    for (int call = 0; call < kMaxCalls && size >= kHeaderBytes; ++call) {
        std::uint32_t code;
        std::uint16_t in_size, out_size;
        std::memcpy(&code, data, 4);
        std::memcpy(&in_size, data + 4, 2);
        std::memcpy(&out_size, data + 6, 2);
        const std::uint8_t flags = data[8], node = data[9];
        data += kHeaderBytes;
        size -= kHeaderBytes;
        std::vector<std::uint8_t> in(std::max<std::size_t>(in_size, 1), 0), out(std::max<std::size_t>(out_size, 1), kFill);
        const std::size_t taken = std::min({size, kInputBytes, static_cast<std::size_t>(in_size)});
        std::memcpy(in.data(), data, taken);
        data += taken;
        size -= taken;
        if (in_size >= 4 && (flags & 0x08)) std::memcpy(in.data(), &kNodes[node & 3], 4);
        const std::vector<std::uint8_t> in_before = in;
        std::uint32_t returned = kUntouched;
        const vmm::DiocResult r = vmm::device_io_control(&TEMPANE_DDB, code, (flags & 0x01) ? nullptr : in.data(), in_size,
                                                         (flags & 0x02) ? nullptr : out.data(), out_size,
                                                         (flags & 0x04) ? nullptr : &returned);
        if (in != in_before) return "the input buffer was written";
        if (r.carry) {
            if (returned != kUntouched) return "a refused call wrote bytes-returned";
            for (std::uint8_t b : out)
                if (b != kFill) return "a refused call wrote its output";
            continue;
        }
        if (returned != kUntouched && returned > out_size) return "more bytes returned than the output holds";
        if (r.params.cbOutBuffer > out_size) return "an output size beyond the output";
    }
    vmm::unload_dynamic_device(&TEMPANE_DDB);
    return nullptr;
}

}  // namespace fuzz_tempane
