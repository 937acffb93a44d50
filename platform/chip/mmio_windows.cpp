// The chip's memory-mapped windows and the accessor layer that dispatches to them.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/mmio.h"
#include "platform/chip/mmio_internal.h"
#include "platform/chip/vga.h"

namespace chip {
namespace {

constexpr std::uint32_t kVideoMemorySize = 8u << 20;
constexpr std::uint32_t kVgaMirrorFirst = 0x83B0, kVgaMirrorLast = 0x83DF;
constexpr std::uint32_t kCommandWindow = 0x10000, kCommandWindowSize = 0x8000;
constexpr std::uint32_t kScanLine = 0x48C08, kStatus = 0x48C60, kTag = 0x48C64;

struct Windows {
    std::vector<std::uint8_t> regs = std::vector<std::uint8_t>(kRegisterBlockSize);
    std::vector<std::uint8_t> shadow = std::vector<std::uint8_t>(8);
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(kVideoMemorySize);
    std::uint32_t cmdbuf_linear = 0, cmdbuf_device = 0, cmdbuf_size = 0;
};

Windows& win() {
    static Windows w;
    return w;
}

std::uint32_t addr(const std::vector<std::uint8_t>& v) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(v.data()));
}
bool inside(std::uint32_t a, std::uint32_t base, std::uint32_t size) { return a >= base && a - base < size; }
void* flat(std::uint32_t a) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(a)); }

void reset_windows() {
    Windows& w = win();
    std::fill(w.regs.begin(), w.regs.end(), 0);
    std::fill(w.shadow.begin(), w.shadow.end(), 0);
    std::fill(w.vram.begin(), w.vram.end(), 0);
    w.cmdbuf_linear = w.cmdbuf_device = w.cmdbuf_size = 0;
    mm::engine_reset();
    mm::decoder_reset();
}

struct RegisterReset {
    RegisterReset() {
        on_reset(reset_windows);
        reset_windows();
    }
} register_reset;

bool is_vga_mirror(std::uint32_t off) { return off >= kVgaMirrorFirst && off <= kVgaMirrorLast; }

// Register block read of `size` bytes at `off`.
std::uint32_t reg_read(std::uint32_t off, int size) {
    if (is_vga_mirror(off)) {
        std::uint32_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= std::uint32_t(vga_port_read(static_cast<std::uint16_t>(off - 0x8000 + i))) << (8 * i);
        return v;
    }
    std::uint32_t v;
    if (off == kStatus && size == 4) v = mm::poll_status_register();
    else if (off == kTag && size == 4) v = mm::poll_tag_register();
    else if (off == kScanLine && size == 4) v = vga_scan_line();
    else {
        v = 0;
        std::memcpy(&v, &win().regs[off], static_cast<std::size_t>(size));
    }
    log_access(AccessKind::MmioRead, off, static_cast<std::uint8_t>(size), v);
    return v;
}

void reg_write(std::uint32_t off, int size, std::uint32_t v) {
    if (off >= kCommandWindow && off - kCommandWindow < kCommandWindowSize && size == 4) {
        log_access(AccessKind::CommandWord, off, 4, v);
        mm::port_word(v);
        return;
    }
    if (is_vga_mirror(off)) {
        // A word or dword store reaches the ports byte by byte, lowest address first.
        for (int i = 0; i < size; ++i)
            vga_port_write(static_cast<std::uint16_t>(off - 0x8000 + i), static_cast<std::uint8_t>(v >> (8 * i)));
        return;
    }
    log_access(AccessKind::MmioWrite, off, static_cast<std::uint8_t>(size), v);
    std::memcpy(&win().regs[off], &v, static_cast<std::size_t>(size));
}

std::uint32_t read(std::uint32_t a, int size) {
    Windows& w = win();
    if (inside(a, addr(w.regs), kRegisterBlockSize - 3)) return reg_read(a - addr(w.regs), size);
    if (inside(a, addr(w.shadow), 8) && size == 4 && (a - addr(w.shadow)) % 4 == 0)
        return mm::poll_shadow_word(static_cast<int>((a - addr(w.shadow)) / 4));
    std::uint32_t v = 0;
    std::memcpy(&v, flat(a), static_cast<std::size_t>(size));
    return v;
}

void write(std::uint32_t a, int size, std::uint32_t v) {
    Windows& w = win();
    if (inside(a, addr(w.regs), kRegisterBlockSize - 3)) return reg_write(a - addr(w.regs), size, v);
    if (a == addr(w.vram) && size == 4) {  // commands sent through video memory
        log_access(AccessKind::CommandWord, a - addr(w.vram), 4, v);
        mm::port_word(v);
        return;
    }
    std::memcpy(flat(a), &v, static_cast<std::size_t>(size));
}

}  // namespace

std::uint8_t mmio_read8(std::uint32_t a) { return static_cast<std::uint8_t>(read(a, 1)); }
std::uint16_t mmio_read16(std::uint32_t a) { return static_cast<std::uint16_t>(read(a, 2)); }
std::uint32_t mmio_read32(std::uint32_t a) { return read(a, 4); }
void mmio_write8(std::uint32_t a, std::uint8_t v) { write(a, 1, v); }
void mmio_write16(std::uint32_t a, std::uint16_t v) { write(a, 2, v); }
void mmio_write32(std::uint32_t a, std::uint32_t v) { write(a, 4, v); }

std::uint32_t register_block() { return addr(win().regs); }
std::uint32_t command_port() { return addr(win().regs) + kCommandWindow; }
std::uint32_t status_shadow() { return addr(win().shadow); }
std::uint32_t video_memory() { return addr(win().vram); }
std::uint32_t video_memory_size() { return kVideoMemorySize; }

std::uint32_t reg32(std::uint32_t offset) {
    std::uint32_t v = 0;
    if (offset <= kRegisterBlockSize - 4) std::memcpy(&v, &win().regs[offset], 4);
    return v;
}
void set_reg32(std::uint32_t offset, std::uint32_t value) {
    if (offset <= kRegisterBlockSize - 4) std::memcpy(&win().regs[offset], &value, 4);
}

void set_command_buffer(std::uint32_t linear, std::uint32_t device, std::uint32_t size) {
    win().cmdbuf_linear = linear;
    win().cmdbuf_device = device;
    win().cmdbuf_size = size;
}

namespace mm {
const std::uint32_t* command_buffer_words(std::uint32_t device, std::uint32_t bytes) {
    const Windows& w = win();
    if (!w.cmdbuf_linear || device < w.cmdbuf_device) return nullptr;
    const std::uint32_t off = device - w.cmdbuf_device;
    if (off >= w.cmdbuf_size || bytes > w.cmdbuf_size - off) return nullptr;
    return static_cast<const std::uint32_t*>(flat(w.cmdbuf_linear + off));
}
std::uint16_t command_buffer_chunk(std::uint32_t device) {
    return static_cast<std::uint16_t>((device - win().cmdbuf_device) / 8192);
}
}  // namespace mm

}  // namespace chip
