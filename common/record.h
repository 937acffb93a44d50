// Typed access to fields of byte records.
//
// Records shared with other components (the display driver's records, packed structures with
// unaligned fields) are kept as bytes; a field is read and written at its byte offset with memcpy,
// so alignment and padding never depend on the compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rec {

template <typename T>
inline T get(const void* record, std::size_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(T));
    return value;
}

template <typename T>
inline void put(void* record, std::size_t offset, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof(T));
}

// A named field of a byte record: its type and offset in one place.
//   constexpr rec::Field<uint32_t, 0x10> kWidth;   kWidth.get(p); kWidth.put(p, 640);
template <typename T, std::size_t Offset>
struct Field {
    using type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t end = Offset + sizeof(T);
    static T get(const void* record) { return rec::get<T>(record, Offset); }
    static void put(void* record, T value) { rec::put<T>(record, Offset, value); }
    // Sets and clears bits of an integer field.
    static void set_bits(void* record, T bits) { put(record, static_cast<T>(get(record) | bits)); }
    static void clear_bits(void* record, T bits) { put(record, static_cast<T>(get(record) & ~bits)); }
};

// A 32-bit field that holds an address (the system is 32-bit: a pointer fits a DWORD).
template <typename P, std::size_t Offset>
struct PtrField {
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t end = Offset + 4;
    static P* get(const void* record) {
        return reinterpret_cast<P*>(static_cast<std::uintptr_t>(rec::get<std::uint32_t>(record, Offset)));
    }
    static void put(void* record, P* value) {
        rec::put<std::uint32_t>(record, Offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value)));
    }
};

static_assert(sizeof(void*) == 4, "the system is built for i686: addresses are 32-bit");

}  // namespace rec
