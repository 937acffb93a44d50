// One fuzz input run through Tempane's device I/O controls: arbitrary codes, sizes, buffers and
// device nodes, with Tempane freshly loaded for every input. Shared by the fuzz target and the test
// that replays the seed corpus.
//
// The calls are laid out as fuzz/common/device_io_calls.h says. Tempane's flags: bit 3 input word
// 0 = one of four device nodes (display, monitor, one without values, none) chosen by the call's
// byte.
//
// Besides the rules of every device: an answer leaves no output size beyond the output in the
// parameter record.
#pragma once

#include <vector>

#include "fuzz/common/device_io_calls.h"
#include "platform/win32/control.h"
#include "vxd/tempane/tempane.h"

namespace fuzz_tempane {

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

    fuzz_dioc::Call call;
    for (int n = 0; n < fuzz_dioc::kMaxCalls && fuzz_dioc::NextCall(&data, &size, &call); ++n) {
        if (call.in_size >= 4 && (call.flags & 0x08)) std::memcpy(call.in.data(), &kNodes[call.extra & 3], 4);
        fuzz_dioc::Answer answer;
        if (const char* broken = fuzz_dioc::Send(&TEMPANE_DDB, call, &answer)) return broken;
        if (!answer.result.carry && answer.result.params.cbOutBuffer > call.out_size)
            return "an output size beyond the output";
    }
    vmm::unload_dynamic_device(&TEMPANE_DDB);
    return nullptr;
}

}  // namespace fuzz_tempane
