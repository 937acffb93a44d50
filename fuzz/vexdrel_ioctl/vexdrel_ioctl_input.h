// One fuzz input run through Vexdrel's device I/O controls, as a Win32 program would send them:
// arbitrary codes, sizes, buffers and words, with a freshly loaded device for every input. Shared
// by the fuzz target and the test that replays the seed corpus.
//
// An input is a sequence of calls (at most 64), each a 12-byte header followed by its input bytes:
//   u32 code, u16 input size, u16 output size, u8 flags, u8 array offset, u16 unused,
//   then min(input size, 16) bytes for the start of the input buffer (the rest is zero).
// Flags: bit 0 no input buffer, bit 1 no output buffer, bit 2 no bytes-returned word, bit 3
// input word 1 = the output buffer's address + array offset, bits 4, 5, 6: input word 0 plus the
// DMA buffer's address, the command buffer's address, the last page block's handle.
//
// What must hold: a refused call writes neither the output nor the bytes-returned word; an answered
// one reports no more bytes than the output holds; the input is never written; the error codes are
// the documented ones; the page blocks the program did not free are its only pages left over.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/vga.h"
#include "platform/vmm/control.h"
#include "platform/win32/control.h"
#include "vxd/vexdrel/command_buffers.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/ioctl.h"

namespace fuzz_vexdrel {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kInputBytes = 16;
constexpr int kMaxCalls = 64;
constexpr std::uint32_t kUntouched = 0xEEEEEEEE;
constexpr std::uint8_t kFill = 0xCC;

inline std::uint32_t word_at(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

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

    std::vector<std::uint32_t> blocks;
    for (int call = 0; call < kMaxCalls && size >= kHeaderBytes; ++call) {
        const std::uint32_t code = word_at(data);
        std::uint16_t in_size, out_size;
        std::memcpy(&in_size, data + 4, 2);
        std::memcpy(&out_size, data + 6, 2);
        const std::uint8_t flags = data[8], array_offset = data[9];
        data += kHeaderBytes;
        size -= kHeaderBytes;
        std::vector<std::uint8_t> in(std::max<std::size_t>(in_size, 1), 0), out(std::max<std::size_t>(out_size, 1), kFill);
        const std::size_t taken = std::min({size, kInputBytes, static_cast<std::size_t>(in_size)});
        std::memcpy(in.data(), data, taken);
        data += taken;
        size -= taken;
        if (in_size >= 8 && (flags & 0x08)) {
            const std::uint32_t array = linear_of(out.data()) + array_offset;
            std::memcpy(in.data() + 4, &array, 4);
        }
        if (in_size >= 4) {
            std::uint32_t w0 = word_at(in.data());
            if (flags & 0x10) w0 += CmdBuffers.DmaBufferLinear;
            if (flags & 0x20) w0 += CmdBuffers.CommandBufferLinear;
            if ((flags & 0x40) && !blocks.empty()) w0 += blocks.back();
            std::memcpy(in.data(), &w0, 4);
        }
        const std::vector<std::uint8_t> in_before = in;
        std::uint32_t returned = kUntouched;
        const vmm::DiocResult r = vmm::device_io_control(&ZqMINI_DDB, code, (flags & 0x01) ? nullptr : in.data(), in_size,
                                                         (flags & 0x02) ? nullptr : out.data(), out_size,
                                                         (flags & 0x04) ? nullptr : &returned);
        if (in != in_before) return "the input buffer was written";
        if (r.carry) {
            if (!known_error(r.eax)) return "a refusal with an unknown error code";
            if (returned != kUntouched) return "a refused call wrote bytes-returned";
            for (std::uint8_t b : out)
                if (b != kFill) return "a refused call wrote its output";
            continue;
        }
        if (r.eax != 0) return "an answered call with an error code";
        if (returned != kUntouched && returned > out_size) return "more bytes returned than the output holds";
        if (code == DIOC_ALLOC_PAGES && out_size >= 4 && !(flags & 0x02)) {
            if (const std::uint32_t handle = word_at(out.data())) blocks.push_back(handle);
        }
        if (code == DIOC_FREE_PAGES && in_size >= 4 && !(flags & 0x01))
            blocks.erase(std::remove(blocks.begin(), blocks.end(), word_at(in.data())), blocks.end());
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
