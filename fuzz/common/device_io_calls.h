// The calls of a device I/O control fuzz input and the rules every virtual device's answer keeps.
//
// A call is a 12-byte header followed by its input bytes:
//   u32 code, u16 input size, u16 output size, u8 flags, u8 a byte the target interprets, u16 unused,
//   then min(input size, 16) bytes for the start of the input buffer (the rest is zero).
// Flags bits 0-2: no input buffer, no output buffer, no bytes-returned word; the higher bits are
// the target's. Buffers are exactly as large as their sizes say, so a device that reaches past them
// is caught.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/vmm/control.h"

namespace fuzz_dioc {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kInputBytes = 16;
constexpr int kMaxCalls = 64;
constexpr std::uint32_t kUntouched = 0xEEEEEEEE;
constexpr std::uint8_t kFill = 0xCC;
constexpr std::uint8_t kNoInput = 0x01, kNoOutput = 0x02, kNoReturned = 0x04;

struct Call {
    std::uint32_t code;
    std::uint16_t in_size, out_size;
    std::uint8_t flags, extra;
    std::vector<std::uint8_t> in, out;  // at least one byte each, so that their addresses exist
};

struct Answer {
    vmm::DiocResult result;
    std::uint32_t returned;
};

inline std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Takes the next call off the input; false when none is left.
inline bool NextCall(const std::uint8_t** data, std::size_t* size, Call* call) {
    if (*size < kHeaderBytes) return false;
    const std::uint8_t* p = *data;
    call->code = Word(p);
    std::memcpy(&call->in_size, p + 4, 2);
    std::memcpy(&call->out_size, p + 6, 2);
    call->flags = p[8];
    call->extra = p[9];
    const std::size_t taken = std::min({*size - kHeaderBytes, kInputBytes, static_cast<std::size_t>(call->in_size)});
    call->in.assign(std::max<std::size_t>(call->in_size, 1), 0);
    call->out.assign(std::max<std::size_t>(call->out_size, 1), kFill);
    std::memcpy(call->in.data(), p + kHeaderBytes, taken);
    *data += kHeaderBytes + taken;
    *size -= kHeaderBytes + taken;
    return true;
}

// Sends the call to the device as a Win32 program's DeviceIoControl would; null when the answer
// kept the rules (the input is never written; a refusal writes neither the output nor the
// bytes-returned word; an answer reports no more bytes than the output holds), else what broke.
inline const char* Send(const VxD_Desc_Block* ddb, Call& call, Answer* answer) {
    const std::vector<std::uint8_t> in_before = call.in;
    answer->returned = kUntouched;
    answer->result = vmm::device_io_control(ddb, call.code, (call.flags & kNoInput) ? nullptr : call.in.data(),
                                            call.in_size, (call.flags & kNoOutput) ? nullptr : call.out.data(),
                                            call.out_size, (call.flags & kNoReturned) ? nullptr : &answer->returned);
    if (call.in != in_before) return "the input buffer was written";
    if (answer->result.carry) {
        if (answer->returned != kUntouched) return "a refused call wrote bytes-returned";
        for (std::uint8_t b : call.out)
            if (b != kFill) return "a refused call wrote its output";
        return nullptr;
    }
    if (answer->returned != kUntouched && answer->returned > call.out_size) return "more bytes returned than the output holds";
    return nullptr;
}

}  // namespace fuzz_dioc
