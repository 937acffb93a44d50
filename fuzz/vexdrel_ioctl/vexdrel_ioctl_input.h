// One fuzz input run through Vexdrel's device I/O controls, as a Win32 program would send them:
// arbitrary codes, sizes, buffers and words, with a freshly loaded device for every input. Shared
// by the fuzz target and the test that replays the seed corpus.
//
// The calls are laid out as fuzz/common/device_io_calls.h says. Vexdrel's flags: bit 3 input word
// 1 = an address in the program's own memory (two writable pages, then a page that faults), 32 x
// the call's byte from its start (where DIOC_ALLOC_PAGES puts its page array), bits 4, 5, 6:
// input word 0 plus the DMA buffer's address, the command buffer's address, the last page block's
// handle.
//
// Besides the rules of every device: refusals carry the documented error codes, and the page
// blocks the program did not free are its only pages left over.
#pragma once

#include <algorithm>
#include <vector>

#include "fuzz/common/device_io_calls.h"
#include "platform/chip/access_log.h"
#include "platform/chip/vga.h"
#include "platform/win32/control.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/ioctl.h"

namespace fuzz_vexdrel {

inline bool known_error(std::uint32_t e) { return e == 5 || e == 6 || e == 31 || e == 50 || e == 87; }

// Null when every call kept to the rules, else what broke.
inline const char* RunVexdrelIoctlInput(const std::uint8_t* data, std::size_t size) {
    win32::reset_all();
    chip::reset();
    vmm::reset();
    DisplayMiniResetState();
    chip::vga_set_identity(0xE1, 0x8A, 0x22, 0x01);  // a chip with command and DMA buffers
    win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "DMACB", "1");
    vmm::map_pages(0x00500000, 0x2000, 0x00345000);  // user pages to lock and translate
    if (!vmm::boot_device(&ZqMINI_DDB)) return "Vexdrel refused to load";
    const std::size_t pages_at_start = vmm::allocated_pages();
    const std::uint32_t program_memory = linear_of(vmm::user_memory(2 * 4096));

    std::vector<std::uint32_t> blocks;
    fuzz_dioc::Call call;
    for (int n = 0; n < fuzz_dioc::kMaxCalls && fuzz_dioc::NextCall(&data, &size, &call); ++n) {
        if (call.in_size >= 8 && (call.flags & 0x08)) {
            const std::uint32_t array = program_memory + 32u * call.extra;
            std::memcpy(call.in.data() + 4, &array, 4);
        }
        if (call.in_size >= 4) {
            std::uint32_t w0 = fuzz_dioc::Word(call.in.data());
            if (call.flags & 0x10) w0 += CmdBuffers.DmaBufferLinear;
            if (call.flags & 0x20) w0 += CmdBuffers.CommandBufferLinear;
            if ((call.flags & 0x40) && !blocks.empty()) w0 += blocks.back();
            std::memcpy(call.in.data(), &w0, 4);
        }
        fuzz_dioc::Answer answer;
        if (const char* broken = fuzz_dioc::Send(&ZqMINI_DDB, call, &answer)) return broken;
        if (answer.result.carry) {
            if (!known_error(answer.result.eax)) return "a refusal with an unknown error code";
            continue;
        }
        if (answer.result.eax != 0) return "an answered call with an error code";
        const bool out = call.out_size >= 4 && !(call.flags & fuzz_dioc::kNoOutput);
        if (call.code == DIOC_ALLOC_PAGES && out && fuzz_dioc::Word(call.out.data()) != 0)
            blocks.push_back(fuzz_dioc::Word(call.out.data()));
        if (call.code == DIOC_FREE_PAGES && call.in_size >= 4)
            blocks.erase(std::remove(blocks.begin(), blocks.end(), fuzz_dioc::Word(call.in.data())), blocks.end());
    }
    for (std::uint32_t handle : blocks) {
        std::uint32_t result = 0, returned = 0;
        vmm::device_io_control(&ZqMINI_DDB, DIOC_FREE_PAGES, &handle, 4, &result, 4, &returned);
        if (result != 1) return "a page block could not be freed";
    }
    if (vmm::allocated_pages() != pages_at_start) return "pages left over beyond the program's blocks";
    return nullptr;
}

}  // namespace fuzz_vexdrel
