// The client's functions for building a picture's command lists: a picture's header and lists,
// one macroblock at a time (its command word, its coefficient blocks and its motion vectors, the
// vectors kept inside the picture), and the lists' ends. Every field the client could have
// changed in the shared record is taken from the library's own copies and checked against the
// buffers' capacities.
#include <cstring>

#include "driver/video/mc_state.h"

namespace {

constexpr std::uint32_t kListWords = kMcListAreaBytes / 4;
constexpr std::uint32_t kMacroblockMaxWords = 1 + 1 + 4;  // command, block word, four vectors
constexpr std::uint32_t kBlockBytes = kMcBlockBytes, kBlocks = kMcBlocks, kSecondBlocks = kMcSecondBlocks;

std::uint32_t* list_at(std::uint32_t address) { return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address)); }

// The pair the next lists go to (0 or 2), or -1 when the count in the record is not one the
// library wrote.
int pair_of(const std::uint8_t* mc) {
    const std::uint32_t count = mci::ListCount.get(mc);
    return count == 0 || count == 2 ? static_cast<int>(count) : -1;
}

bool frame_picture(std::uint32_t header) { return ((header >> 29) & 3) == 3; }

}  // namespace

void McAverageBlocks(std::uint8_t* output, const std::int8_t* input, std::uint32_t mask, std::uint16_t* bytes) {
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < kBlocks; ++i) {
        const std::uint32_t bit = 5 - i;
        if (!(mask & (1u << bit))) continue;
        const std::int8_t* a = input + i * kBlockBytes;
        std::int8_t* out = reinterpret_cast<std::int8_t*>(output + written);
        if (mask & (1u << (bit + 16))) {
            const std::int8_t* b = a + kSecondBlocks;
            for (std::uint32_t k = 0; k < kBlockBytes; ++k) out[k] = static_cast<std::int8_t>((a[k] + b[k]) >> 1);
        } else {
            std::memcpy(out, a, kBlockBytes);
        }
        written += kBlockBytes;
    }
    if (bytes) *bytes = static_cast<std::uint16_t>(written);
}

std::uint32_t McBeginPicture(const std::uint32_t* picture, std::uint8_t* mc) {
    if (!picture || !mc || mc != Mc.record) return 0;  // no record: no surface set
    if (mci::ListCount.get(mc) == 4) mci::ListCount.put(mc, 0);
    const int pair = pair_of(mc);
    if (pair < 0) return 0;
    // A new picture fills the next list buffer set: give the engine time to read what it held.
    if (pair == 0) McListSetReady(true);
    const std::uint32_t word = *picture;
    const std::uint32_t size = ((Mc.height / 16) << 16) | (Mc.W / 16);
    const std::uint32_t height_mb = size >> 16;
    std::uint32_t header = word + (size & 0xFFFF) + (frame_picture(word) ? height_mb * 64 : (height_mb & ~1u) * 32);
    if (((word >> 27) & 3) == 2 && !frame_picture(word) && pair == 2) header |= 1u << 31;
    Mc.pair_header[pair] = header;
    std::uint32_t* first = list_at(Mc.list_addresses[pair]);
    std::uint32_t* second = list_at(Mc.list_addresses[pair + 1]);
    std::uint32_t* coefficients = list_at(Mc.coefficient_lists[pair / 2]);
    Mc.pair_begun[pair / 2] = true;
    first[0] = 3;
    first[1] = 0;
    first[2] = header;
    second[0] = 2;
    coefficients[0] = 1;
    for (int i = 0; i < 2; ++i) {
        Mc.list_bytes[pair + i] = 0;
        rec::put<std::uint32_t>(mc, mci::kByteCounters + 4 * (pair + i), 0);
    }
    return 1;
}

std::uint32_t McAddMacroblock(const std::uint8_t* macroblock, std::uint8_t* mc) {
    if (!macroblock || !mc || mc != Mc.record) return 0;
    const int pair = pair_of(mc);
    if (pair < 0) return 0;
    std::uint32_t* list = list_at(Mc.list_addresses[pair]);
    // The length word is the client's to write: any value is compared without wrapping, and the
    // macroblock's words and the end mark after them must fit the list.
    const std::uint32_t length = list[0];
    if (length < 3 || length >= kListWords - kMacroblockMaxWords) return 0;
    const std::uint32_t t = rec::get<std::uint32_t>(macroblock, 0);
    const std::int32_t x = rec::get<std::int32_t>(macroblock, 4), y = rec::get<std::int32_t>(macroblock, 8);
    const std::uint32_t width_mb = Mc.W / 16, height_mb = Mc.height / 16;
    if (x < 0 || y < 0 || std::uint32_t(x) >= Mc.W || std::uint32_t(y) >= Mc.height) return 0;
    list[1] = length;
    const std::uint32_t x2 = 2 * std::uint32_t(x), y2 = 2 * std::uint32_t(y);
    std::uint32_t xmax = (width_mb - 1) * 32;
    if (Mc.width % 64) xmax -= 2 * (Mc.W - Mc.width);
    const std::uint32_t ymax = frame_picture(Mc.pair_header[pair]) ? height_mb * 32 - 32 : height_mb * 16 - 32;
    // Coefficient blocks into the list buffer of the set being filled, within its capacity.
    const std::uint32_t l = (t >> 16) & 0x3F;
    if (t & 0x3F) {
        const std::uint32_t counter = Mc.list_bytes[pair];
        if (counter > Mc.list_capacity || Mc.list_capacity - counter < kBlocks * kBlockBytes) return 0;
        if (!McListSetReady(false)) return 0;  // the engine still reads the set
        const std::uint32_t buffer = McListAddress(Mc.list_set, static_cast<std::uint32_t>(pair));
        const auto* blocks = reinterpret_cast<const std::int8_t*>(
            static_cast<std::uintptr_t>(rec::get<std::uint32_t>(macroblock, 28)));
        if (!blocks) return 0;
        std::uint16_t written = 0;
        const McAverageBlocksFn average = Mc.average_blocks ? Mc.average_blocks : McAverageBlocks;
        average(reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(buffer + counter)), blocks, t, &written);
        Mc.list_bytes[pair] = counter + written;
        rec::put<std::uint32_t>(mc, mci::kByteCounters + 4 * pair, counter + written);
    }
    std::uint32_t n = length;
    list[n++] = ((x2 + (l ? 0xD8000u : 0xD0000u)) << 12) + (y2 << 6) + (t & 0xFF8007FFu);
    if (l) list[n++] = l;
    const bool field_pairs = ((t >> 9) & 3) == 2;
    for (int i = 0; i < 4; ++i) {
        if (!(t & (1u << (26 - i)))) continue;
        std::uint32_t h = rec::get<std::uint16_t>(macroblock, 12 + 4 * i);
        std::uint32_t v = rec::get<std::uint16_t>(macroblock, 14 + 4 * i);
        if (h & 0x8000) h = (2048 - h) & 0xFFFF;
        if (v & 0x800) {
            v = (v & 0xFFF) == 0xE00 ? (v & 0x1000) | 0x3FF
                                      : ((v & 0x1000) - ((((v >> 8) | 0xF0) << 8) | (v & 0xFF)) + 512) & 0xFFFF;
        }
        const std::uint32_t extra = field_pairs && (i == 1 || i == 3) ? 16 : 0;
        if (!(h & 0x800) ? x2 + h > xmax : (h & 0x7FF) > x2) h = 0;
        if (!(v & 0x200) ? y2 + (v & 0x1FF) + extra > ymax : (v & 0x1FF) > y2 + extra) v &= 0xFC00;
        list[n++] = (v << 16) | h;
    }
    list[0] = n;
    return 1;
}

std::uint32_t McEndPicture(std::uint8_t* mc) {
    if (!mc || mc != Mc.record) return 0;
    const int pair = pair_of(mc);
    // Only a pair McBeginPicture began is ended (once): the lengths of a pair never begun are
    // whatever the zeroed work block or the client left there, not lists to mark.
    if (pair < 0 || !Mc.pair_begun[pair / 2]) return 0;
    Mc.pair_begun[pair / 2] = false;
    for (int i = 0; i < 2; ++i) {
        std::uint32_t* list = list_at(Mc.list_addresses[pair + i]);
        rec::put<std::uint32_t>(mc, mci::kByteCounters + 4 * (pair + i), Mc.list_bytes[pair + i] >> 6);
        if (list[0] < kListWords) list[list[0]] = 0xFFFFFFFFu;
    }
    list_at(Mc.coefficient_lists[pair / 2])[1] = 0xFFFFFFFFu;
    mci::ListCount.put(mc, pair + 2);
    mci::PictureFlags.put(mc, mci::PictureFlags.get(mc) | mci::kPictureReady);
    return 1;
}

std::uint32_t McPairHeader(int pair) { return Mc.pair_header[pair & 3]; }
