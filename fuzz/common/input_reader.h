// Reads a fuzz input as a stream of little-endian fields; past its end every field reads as zero,
// so any prefix of a valid input is still one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz_input {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t u8() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    float f32() {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Fills `bytes` with the rest of the input, repeated (zeros when none is left); takes nothing.
    void fill(std::uint8_t* bytes, std::size_t count) const {
        if (size == 0) {
            std::memset(bytes, 0, count);
            return;
        }
        for (std::size_t done = 0; done < count; done += size)
            std::memcpy(bytes + done, data, count - done < size ? count - done : size);
    }
};

}  // namespace fuzz_input
