// The DirectDraw runtime stand-in: loading the driver and the video-memory heaps.
#include <cstring>
#include <map>
#include <memory>

#include "platform/ddraw/ddraw_control.h"
#include "platform/fault/gate.h"

namespace {

// Where the display driver's record keeps what it hands to the runtime after DriverInit.
constexpr std::size_t kCallbackBlock = 0x2EA, kGetDriverInfoEntry = 0x36E, kHalInfoFlags = 0x2D2;

struct Heap {
    FLATPTR base = 0;
    DWORD size = 0;
    DWORD pitch = 0;
    std::map<FLATPTR, DWORD> blocks;  // start -> bytes
};

struct Runtime {
    std::map<int, Heap> heaps;
    std::vector<ddraw::Freed> freed;
    DWORD record = 0;
    ddraw::DriverCallbacks callbacks{};
    std::unique_ptr<DDRAWI_DIRECTDRAW_GBL> dd;
};

Runtime& rt() {
    static Runtime r;
    return r;
}

std::size_t video_memory_blocks() {
    std::size_t n = 0;
    for (const auto& [index, heap] : rt().heaps) n += heap.blocks.size();
    return n;
}
[[maybe_unused]] const bool kCounted = fault::count_outstanding("video-memory blocks", video_memory_blocks);

}  // namespace

namespace ddraw {

void reset() { rt() = Runtime{}; }

void heap_setup(int index, FLATPTR base, DWORD size, DWORD pitch) { rt().heaps[index] = Heap{base, size, pitch, {}}; }

const std::vector<Freed>& freed_blocks() { return rt().freed; }

DWORD load_driver(DriverInitProc driver_init, DWORD segmented) {
    rt().record = driver_init(segmented);
    rt().callbacks = DriverCallbacks{};
    if (rt().record) {
        const auto* record = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(rt().record));
        std::memcpy(&rt().callbacks.slots, record + kCallbackBlock, sizeof rt().callbacks.slots);
        std::memcpy(&rt().callbacks.get_driver_info, record + kGetDriverInfoEntry, 4);
        std::memcpy(&rt().callbacks.hal_flags, record + kHalInfoFlags, 4);
    }
    return rt().record;
}

const DriverCallbacks& driver_callbacks() { return rt().callbacks; }

DWORD driver_record() { return rt().record; }

DDRAWI_DIRECTDRAW_GBL* direct_draw(DWORD record) {
    if (!rt().dd) rt().dd = std::make_unique<DDRAWI_DIRECTDRAW_GBL>();
    std::memset(rt().dd.get(), 0, sizeof(DDRAWI_DIRECTDRAW_GBL));
    rt().dd->dwDriverRecord = record;
    return rt().dd.get();
}

}  // namespace ddraw

// First fit: a block of height rows of the heap's pitch (or of `width` bytes when the heap has
// no pitch), 32-byte aligned.
FLATPTR WINAPI DDHAL32_VidMemAlloc(LPDDRAWI_DIRECTDRAW_GBL, int heap, DWORD width, DWORD height) {
    if (fault::fails(fault::Kind::Allocation, "DDHAL32_VidMemAlloc")) return 0;
    auto it = rt().heaps.find(heap);
    if (it == rt().heaps.end() || width == 0 || height == 0) return 0;
    Heap& h = it->second;
    const std::uint64_t bytes64 = std::uint64_t(h.pitch ? h.pitch : width) * height;
    if (bytes64 > h.size) return 0;
    const DWORD bytes = static_cast<DWORD>((bytes64 + 31) & ~std::uint64_t(31));
    FLATPTR at = h.base;
    for (const auto& [start, len] : h.blocks) {
        if (start >= at + bytes) break;
        at = (start + len + 31) & ~FLATPTR(31);
    }
    if (at + bytes > h.base + h.size) return 0;
    h.blocks[at] = bytes;
    return at;
}

void WINAPI DDHAL32_VidMemFree(LPDDRAWI_DIRECTDRAW_GBL, int heap, FLATPTR memory) {
    rt().freed.push_back({heap, memory});
    auto it = rt().heaps.find(heap);
    if (it != rt().heaps.end()) it->second.blocks.erase(memory);
}
