// A client's buffers at segment:offset, for the display driver's registration entry: mapped and
// checked whole against their segment's descriptor.
#include <cstring>

#include "vxd/vexdrel/registration.h"

namespace {

// A segment's limit from its descriptor words: 20 bits, counting 4 KB pages when the granularity
// bit (23 of the high word) is set.
std::uint32_t segment_limit(std::uint32_t low, std::uint32_t high) {
    const std::uint32_t field = (low & 0xFFFF) | (high & 0xF0000);
    return (high & (1u << 23)) ? field << 12 | 0xFFF : field;
}

// Whether a descriptor's segment holds a buffer a query may use: present, code or data (bit 12),
// not expand-down data (its limit is where it starts), and writable data, or for reading also
// readable code (type bits 8-11 of the high word).
bool usable_segment(std::uint32_t high, bool writes) {
    const std::uint32_t type = high >> 8 & 0xF;
    if (!(high & 1u << 15) || !(high & 1u << 12)) return false;
    if (type & 8) return !writes && (type & 2);  // code: readable only
    return !(type & 4) && (!writes || (type & 2));
}

}  // namespace

std::uint32_t MapClientBytes(const Client_Reg_Struc* client, std::uint8_t segment, std::uint8_t offset,
                             std::uint32_t length, bool writes) {
    const std::uint32_t flat = Map_Flat(client, segment, offset);
    if (flat == kBadSelector) return kBadSelector;
    std::uint16_t selector = 0, first = 0;
    std::memcpy(&selector, reinterpret_cast<const std::uint8_t*>(client) + segment, 2);
    std::memcpy(&first, reinterpret_cast<const std::uint8_t*>(client) + offset, 2);
    std::uint32_t low = 0, high = 0;
    _GetDescriptor(selector, Get_Cur_VM_Handle(), 0, &low, &high);  // none: zeros, a limit of 0
    if (!usable_segment(high, writes)) return kBadSelector;
    return first + length - 1 <= segment_limit(low, high) ? flat : kBadSelector;
}

std::uint8_t* MapClient(const Client_Reg_Struc* client, std::uint8_t segment, std::uint8_t offset,
                        std::uint32_t length, bool writes) {
    const std::uint32_t flat = MapClientBytes(client, segment, offset, length, writes);
    return flat == kBadSelector ? nullptr : pointer_of<std::uint8_t>(flat);
}
