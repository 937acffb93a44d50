// The chip's memory-mapped windows (register block, status shadow, video memory) and the accessor
// layer that dispatches to them.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/bus_internal.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/chip/mmio_internal.h"

namespace chip {
namespace {

// Eight MiB (8 << 20 = 8,388,608 bytes): only this much of the reservation is made readable and
// writable, and each reset zeroes all of it.
constexpr std::uint32_t kVideoMemorySize = 8u << 20;
// The command port's offset inside the register block; command_port() adds it to the block's
// address, and the block table routes 0x10000..0x17FFF to the command FIFO.
constexpr std::uint32_t kCommandWindow = 0x10000;

// Video memory and the address space of the apertures above it are one reservation, so that no
// other memory of the process lies where an aperture is: only video memory itself is readable.
constexpr std::uint32_t kApertureSpace = 0x7000000;

// Reserves the whole aperture space with no access and no committed backing, then opens only its
// first kVideoMemorySize bytes for reading and writing; either failure aborts, since video memory
// and every aperture address derive from this pointer.
std::uint8_t* reserve_video_memory() {
    void* p = mmap(nullptr, kApertureSpace, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED || mprotect(p, kVideoMemorySize, PROT_READ | PROT_WRITE) != 0) std::abort();
    return static_cast<std::uint8_t*>(p);
}

// The window state, built once through win(): the shadow holds two 32-bit status words (8 bytes),
// and a zero cmdbuf_linear means no command buffer has been set.
struct Windows {
    std::vector<std::uint8_t> shadow = std::vector<std::uint8_t>(8);
    std::uint8_t* vram = reserve_video_memory();
    std::uint32_t cmdbuf_linear = 0, cmdbuf_device = 0, cmdbuf_size = 0;
};

// A function-local static, so the reservation is made on first use, which can be register_reset's
// constructor during static initialisation.
Windows& win() {
    static Windows w;
    return w;
}

// Keeps the low 32 bits of a host pointer; the accessors address every window by such values and
// flat() turns them back into pointers.
std::uint32_t addr(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint32_t block() { return addr(mm::block_bytes()); }
// The subtraction is unsigned, so with base 0x1000 and size 0x10, 0x100F is inside and 0x1010 is
// not.
bool inside(std::uint32_t a, std::uint32_t base, std::uint32_t size) { return a >= base && a - base < size; }
void* flat(std::uint32_t a) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(a)); }

// Clears the register block, the status shadow, video memory and the command buffer description,
// then resets the engine, decoder, engine registers and apertures.
void reset_windows() {
    Windows& w = win();
    // memset, not a byte loop: every test starts with this reset.
    std::memset(mm::block_bytes(), 0, kRegisterBlockSize);
    std::fill(w.shadow.begin(), w.shadow.end(), 0);
    std::memset(w.vram, 0, kVideoMemorySize);
    w.cmdbuf_linear = w.cmdbuf_device = w.cmdbuf_size = 0;
    mm::engine_reset();
    mm::decoder_reset();
    mm::engine_registers_reset();
    mm::apertures_reset();
}

// Registers reset_windows for every later reset and runs it once now, so the windows start zeroed.
struct RegisterReset {
    RegisterReset() {
        on_reset(reset_windows);
        reset_windows();
    }
} register_reset;

std::uint32_t read(std::uint32_t a, int size) {
    Windows& w = win();
    // The size - 3 bound accepts offsets up to kRegisterBlockSize - 4, where a 4-byte access still
    // ends inside the block; an address in the last three bytes falls through to the later cases.
    if (inside(a, block(), kRegisterBlockSize - 3)) return mm::block_read(a - block(), size);
    std::uint32_t legacy = 0;
    if (mm::legacy_window_offset(a, size, &legacy)) return mm::block_read(legacy, size);
    // Only aligned 32-bit reads of the shadow are polled: offset 0 gives word 0, offset 4 word 1;
    // a byte read or misaligned read falls through and reads the vector's bytes directly.
    if (inside(a, addr(w.shadow.data()), 8) && size == 4 && (a - addr(w.shadow.data())) % 4 == 0)
        return mm::poll_shadow_word(static_cast<int>((a - addr(w.shadow.data())) / 4));
    if (mm::is_aperture(a)) return mm::aperture_read(a, size);
    std::uint32_t v = 0;
    // Anything no window claims, video memory included, is read straight from host memory at that
    // address.
    std::memcpy(&v, flat(a), static_cast<std::size_t>(size));
    return v;
}

void write(std::uint32_t a, int size, std::uint32_t v) {
    Windows& w = win();
    if (inside(a, block(), kRegisterBlockSize - 3)) return mm::block_write(a - block(), size, v);
    std::uint32_t legacy = 0;
    if (mm::legacy_window_offset(a, size, &legacy)) return mm::block_write(legacy, size, v);
    // Only a 4-byte write to the very first word of video memory is a command word: it goes to the
    // FIFO and is not stored, while every other video memory write is stored.
    if (a == addr(w.vram) && size == 4) {  // commands sent through video memory
        if (!mm::consuming_only()) log_access(AccessKind::CommandWord, 0, 4, v);
        mm::port_word(v);
        return;
    }
    if (mm::is_aperture(a)) return mm::aperture_write(a, size, v);
    // Plain host-memory store of the low size bytes of v.
    std::memcpy(flat(a), &v, static_cast<std::size_t>(size));
}

}  // namespace

std::uint8_t mmio_read8(std::uint32_t a) { return static_cast<std::uint8_t>(read(a, 1)); }
std::uint16_t mmio_read16(std::uint32_t a) { return static_cast<std::uint16_t>(read(a, 2)); }
std::uint32_t mmio_read32(std::uint32_t a) { return read(a, 4); }
void mmio_write8(std::uint32_t a, std::uint8_t v) { write(a, 1, v); }
void mmio_write16(std::uint32_t a, std::uint16_t v) { write(a, 2, v); }
void mmio_write32(std::uint32_t a, std::uint32_t v) { write(a, 4, v); }

std::uint32_t register_block() { return block(); }
std::uint32_t command_port() { return block() + kCommandWindow; }
std::uint32_t status_shadow() { return addr(win().shadow.data()); }
std::uint32_t video_memory() { return addr(win().vram); }
std::uint32_t video_memory_size() { return kVideoMemorySize; }

// A linear address of 0 turns command_buffer_words off until a buffer is set again.
void set_command_buffer(std::uint32_t linear, std::uint32_t device, std::uint32_t size) {
    win().cmdbuf_linear = linear;
    win().cmdbuf_device = device;
    win().cmdbuf_size = size;
}

namespace mm {
// Maps the device range [device, device + bytes) to a host pointer. With base 0x100000 and size
// 0x2000, device 0x101F00 with 0x100 bytes gives linear + 0x1F00, while 0x101 bytes gives null;
// comparing against size - off avoids overflowing off + bytes.
const std::uint32_t* command_buffer_words(std::uint32_t device, std::uint32_t bytes) {
    const Windows& w = win();
    if (!w.cmdbuf_linear || device < w.cmdbuf_device) return nullptr;
    const std::uint32_t off = device - w.cmdbuf_device;
    if (off >= w.cmdbuf_size || bytes > w.cmdbuf_size - off) return nullptr;
    return static_cast<const std::uint32_t*>(flat(w.cmdbuf_linear + off));
}
// The 8192-byte chunk that holds device, counted from the buffer's device start; a device 0x4100
// past the start is chunk 2. There is no range check here.
std::uint16_t command_buffer_chunk(std::uint32_t device) {
    return static_cast<std::uint16_t>((device - win().cmdbuf_device) / 8192);
}
}  // namespace mm

}  // namespace chip
