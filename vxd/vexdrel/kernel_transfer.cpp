// KmTransfer: copies captured video lines from a video-port surface into system memory, through
// the engine's command window page by page when the engine is free, else with the processor.
#include <algorithm>
#include <cstring>

#include "platform/chip/mmio.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/kernel_video.h"
#include "vxd/vexdrel/register_block.h"

namespace {

constexpr std::uint32_t kEngineStatus = 0x48C00;
constexpr std::uint32_t kEngineReady = (1u << 29) | (1u << 31);
constexpr std::uint32_t kTopDown = 1u << 2;  // input +0x14: bottom-up when set
constexpr std::uint32_t kFifoPolls = 10000;  // the FIFO wait gives up after this many reads
constexpr std::uint32_t kPage = 4096;

struct Transfer {
    std::uint32_t first, count;      // source lines
    bool bottom_up;
    std::uint32_t line_bytes;        // h
    std::uint32_t source_pitch;
    std::uint8_t* surface;
    std::uint8_t* dest;              // the destination description
};

std::uint32_t align32(std::uint32_t v) { return (v + 31) & ~31u; }
std::uint32_t read_word(std::uint32_t address) {
    std::uint32_t v = 0;
    if (address) std::memcpy(&v, km_pointer(address), 4);
    return v;
}

// The engine-ownership bit (bit 0 of the display driver's word): test and set.
bool take_engine() {
    if (!Driver.EngineOwnerAddress) return false;
    std::uint32_t* owner = km_pointer<std::uint32_t>(Driver.EngineOwnerAddress);
    const bool was_set = __atomic_fetch_or(owner, 1u, __ATOMIC_ACQ_REL) & 1;
    if (was_set) return false;
    const bool lock_held = Driver.LockBytePointer && *km_pointer(Driver.LockBytePointer) != 0;
    if (!lock_held && (ReadRegisterBlock(kEngineStatus) & kEngineReady) == kEngineReady) return true;
    __atomic_fetch_and(owner, ~1u, __ATOMIC_ACQ_REL);
    return false;
}
void release_engine() {
    __atomic_fetch_and(km_pointer<std::uint32_t>(Driver.EngineOwnerAddress), ~1u, __ATOMIC_ACQ_REL);
}

// Waits, a bounded number of reads, for room in the command FIFO.
bool wait_fifo() {
    for (std::uint32_t i = 0; i < kFifoPolls; ++i)
        if ((read_word(Driver.FifoStatusAddress) & 0xFFF0) < KernelVideo.TransferFifoLimit) return true;
    return false;
}
void command(std::uint32_t word) { chip::mmio_write32(Driver.CommandWindow, word); }

std::uint32_t slot_of(const Transfer& t, std::uint32_t k) { return t.bottom_up ? t.count - 1 - k : k; }

// The processor copies the lines from line k on.
void copy_by_processor(const Transfer& t, std::uint32_t k) {
    const std::uint8_t* source = km_pointer(kmsurf::Linear.get(t.surface)) + t.first * t.source_pitch;
    std::uint8_t* dest = km_pointer(align32(kmdest::Linear.get(t.dest)));
    if (k == 0 && !t.bottom_up && t.source_pitch == t.line_bytes) {
        std::memcpy(dest, source, std::size_t(t.count) * t.line_bytes);
        return;
    }
    for (; k < t.count; ++k)
        std::memcpy(dest + std::size_t(slot_of(t, k)) * t.line_bytes, source + std::size_t(k) * t.source_pitch,
                    t.line_bytes);
}

// One line through the engine, in chunks that stay in one page or run on into physically
// adjacent pages; false when the FIFO never made room.
bool send_line(const Transfer& t, std::uint32_t source, std::uint32_t offset) {
    const std::uint8_t* pages = t.dest + kmdest::kPageList;
    std::uint32_t left = t.line_bytes;
    while (left) {
        const std::uint32_t page = offset / kPage;
        std::uint32_t room = kPage - offset % kPage;
        for (std::uint32_t p = page; room < left && rec::get<std::uint32_t>(pages, 4 * (p + 1)) ==
                                                         rec::get<std::uint32_t>(pages, 4 * p) + kPage;
             ++p)
            room += kPage;
        const std::uint32_t chunk = std::min({left, KernelVideo.TransferChunk, room});
        if (!wait_fifo()) return false;
        command(0x90020051);
        command(source);
        command((rec::get<std::uint32_t>(pages, 4 * page) + offset % kPage) | 1);
        command(0x90010050);
        command((chunk - 8) | 0x80000002);
        source += chunk;
        offset += chunk;
        left -= chunk;
    }
    return true;
}

void copy_by_engine(const Transfer& t) {
    KernelVideo.TransferFifoLimit = read_word(Driver.FifoLimitAddress);
    std::uint32_t k = 0;
    if (wait_fifo()) {
        command(0x40000000);
        command(0xC0000000);
        command(0xC0970000);
        const std::uint32_t base = align32(kmdest::ByteOffset.get(t.dest));
        const std::uint32_t source = kmsurf::Offset.get(t.surface) + t.first * t.source_pitch;
        for (; k < t.count; ++k)
            if (!send_line(t, source + k * t.source_pitch, base + slot_of(t, k) * t.line_bytes)) break;
        for (std::uint32_t i = 0; i < KernelVideo.TransferChunk / 16; ++i) command(0xC400F800);
    }
    release_engine();
    if (k < t.count) copy_by_processor(t, k);
}

// The lines must lie in the surface and their copy in the destination's extent.
bool fits(const Transfer& t, std::uint32_t last) {
    const std::uint64_t surface_bytes = std::uint64_t(kmsurf::Height.get(t.surface)) * kmsurf::Pitch.get(t.surface);
    if (std::uint64_t(last) * t.source_pitch + t.line_bytes > surface_bytes) return false;
    const std::uint32_t linear = kmdest::Linear.get(t.dest), offset = kmdest::ByteOffset.get(t.dest);
    const std::uint64_t slack = std::max(align32(linear) - linear, align32(offset) - offset);
    return slack + std::uint64_t(t.count) * t.line_bytes <= kmdest::ByteCount.get(t.dest);
}

}  // namespace

void KmTransfer(VxdRegs& r) {
    const std::uint8_t* input = km_pointer(r.ESI);
    Transfer t{};
    t.surface = km_pointer(kmin::Object.get(input));
    t.dest = km_pointer(kmin::Word18.get(input));
    const std::uint32_t first = kmin::Word8.get(input), last = kmin::WordC.get(input);
    kmout::Value.put(km_pointer(r.EDI), kmsurf::Polarity.get(t.surface));
    const std::uint32_t width = KernelVideo.TransferLineOverride ? KernelVideo.TransferLineOverride
                                                                 : kmsurf::Width.get(t.surface);
    const std::uint32_t bpp = CurrentDisplayInfo().diBpp;  // the mode's depth now, not at start
    t.line_bytes = width << (bpp >= 8 ? bpp / 8 - 1 : 0);
    const std::uint32_t flags = kmsurf::Flags.get(t.surface);
    t.source_pitch = kmsurf::Pitch.get(t.surface) *
                     ((flags & (kmsurf::kInterleaved | kmsurf::kBob)) == (kmsurf::kInterleaved | kmsurf::kBob) ? 2 : 1);
    t.first = first;
    t.count = last - first + 1;
    t.bottom_up = kmin::Word14.get(input) & kTopDown;
    if (first > last || t.line_bytes == 0 || !fits(t, last)) {
        r.EAX = 1;
        return;
    }
    KernelVideo.TransferUsesEngine = take_engine();
    if (KernelVideo.TransferUsesEngine) copy_by_engine(t);
    else copy_by_processor(t, 0);
    KernelVideo.LastTransferId = kmin::Word10.get(input);
    r.EAX = 0;
}
