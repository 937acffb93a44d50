// The display driver stand-in's own state, shared between its files.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display16/display16.h"

namespace display16::detail {

constexpr std::uint32_t kChunkHeaderBytes = 32;
constexpr std::uint32_t kChunkPayloadBytes = kChunkBytes - kChunkHeaderBytes;  // 8160
constexpr std::uint32_t kPaddingWord = 0xC0000000;  // waits for nothing: header word 1

struct Aligned {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, Aligned>;
Block aligned_block(std::size_t bytes, std::size_t align);  // zero-filled

struct State {
    Setup setup;
    Block record, data, words, palette;
    std::uint8_t* cmdbuf = nullptr;  // the command buffer (its memory is kept between starts)
    Block data_page, window52, window56;  // the pages the registration names by selector
    std::uint32_t icd[3]{};
    std::uint8_t lock = 0;
    std::uint32_t segmented = 0;
    std::vector<std::vector<std::uint32_t>> capture;
    // Selectors of the data segment and the pages, once the driver has registered.
    std::uint16_t data_selector = 0, data_page_selector = 0, selector52 = 0, selector56 = 0;
    std::uint16_t register_block_selector = 0, frame_buffer_selector = 0;
    std::uint8_t* registered_buffer = nullptr;  // the command buffer Vexdrel handed over
    std::uint32_t registered_bytes = 0;
};

State& st();
inline std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
// The command-buffer record inside the data segment.
std::uint8_t* cmdbuf_bytes();
// Prepares the header words of every chunk of a command buffer (word 0 the chunk mark, word 1 the
// padding word, word 5 the chunk's address as the engine sees it) and sets the write position to
// the first chunk.
void prepare_chunks(std::uint8_t* base, std::uint32_t bytes, std::uint32_t (*device_of)(std::uint8_t* chunk, std::uint32_t offset));

}  // namespace display16::detail
