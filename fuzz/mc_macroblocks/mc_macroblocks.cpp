// Fuzz target: a motion-compensation client's calls with records it controls. The input is a
// sequence of operations: 0 begin a picture (4-byte picture word), 1 add a macroblock (a 28-byte
// record; its coefficient blocks come from a fixed buffer), 2 end the picture, 3 change a word of
// the shared interface record (offset byte, 4-byte value), 4 write a list's length word (list
// byte, 4-byte value); bit 7 of the first byte averages repeated blocks through the MMX twin.
// Whatever the client writes, the lists stay within their areas, the coefficient counters within their buffers, and the byte counts a
// run gives the engine (the library's, not the record's) within the lists' capacity.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/video/mc_state.h"

namespace {

constexpr std::uint32_t kWidth = 720, kHeight = 480;

struct Setup {
    std::vector<std::uint8_t> record = std::vector<std::uint8_t>(mci::kSize + kMcSubpictureSize);
    std::vector<std::uint8_t> work[2] = {std::vector<std::uint8_t>(kMcWorkBlockBytes),
                                         std::vector<std::uint8_t>(kMcWorkBlockBytes)};
    std::vector<std::uint8_t> lists = std::vector<std::uint8_t>(2 * 1105920);
    std::int8_t blocks[768];
};

std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

void prepare(Setup& s) {
    Mc = McLibrary{};
    Mc.width = kWidth;
    Mc.height = kHeight;
    Mc.W = 768;
    Mc.P = 1152;
    Mc.L = 481;
    Mc.record = s.record.data();
    std::memset(s.record.data(), 0, s.record.size());
    for (int i = 0; i < 2; ++i) {
        Mc.list_addresses[2 * i] = flat(s.work[i].data());
        Mc.list_addresses[2 * i + 1] = flat(s.work[i].data()) + kMcListAreaBytes;
        Mc.coefficient_lists[i] = flat(s.work[i].data()) + 2 * kMcListAreaBytes;
        Mc.lists[i] = McBlock{-2, 0, flat(s.lists.data()) + i * 1105920u, 1105920u};
    }
    Mc.list_capacity = 1105920u / 2;
    for (int i = 0; i < 768; ++i) s.blocks[i] = static_cast<std::int8_t>(i * 37);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* s = new Setup;
    prepare(*s);
    if (size && (data[0] & 0x80)) Mc.average_blocks = McAverageBlocksMmx;  // the MMX twin
    std::uint8_t* mc = s->record.data();
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t op = data[at++] & 7;
        if (op == 0 && at + 4 <= size) {
            std::uint32_t word;
            std::memcpy(&word, data + at, 4);
            at += 4;
            McBeginPicture(&word, mc);
        } else if (op == 1 && at + 28 <= size) {
            std::uint8_t record[32];
            std::memcpy(record, data + at, 28);
            at += 28;
            const std::uint32_t blocks = flat(s->blocks);
            std::memcpy(record + 28, &blocks, 4);
            const std::uint32_t before[2] = {rec::get<std::uint32_t>(mc, mci::kByteCounters),
                                             rec::get<std::uint32_t>(mc, mci::kByteCounters + 8)};
            McAddMacroblock(record, mc);
            for (int pair = 0; pair < 2; ++pair) {
                const std::uint32_t after = rec::get<std::uint32_t>(mc, mci::kByteCounters + 8 * pair);
                if (after != before[pair] && after > Mc.list_capacity) std::abort();
            }
        } else if (op == 2) {
            McEndPicture(mc);
        } else if (op == 3 && at + 5 <= size) {
            const std::uint32_t offset = (data[at] % (mci::kSize / 4)) * 4;
            std::uint32_t value;
            std::memcpy(&value, data + at + 1, 4);
            at += 5;
            rec::put<std::uint32_t>(mc, offset, value);
        } else if (op == 4 && at + 5 <= size) {
            std::uint32_t value;
            std::memcpy(&value, data + at + 1, 4);
            rec::put<std::uint32_t>(s->work[data[at] % 4 / 2].data(), (data[at] % 2) * kMcListAreaBytes, value);
            at += 5;
        } else {
            break;
        }
        for (const std::uint32_t bytes : Mc.list_bytes)
            if (bytes > Mc.list_capacity) std::abort();
    }
    return 0;
}
