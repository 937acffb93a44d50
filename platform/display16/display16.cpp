// The 16-bit display driver stand-in: its records, the command buffer's chunk headers and the
// published 16:16 address.
#include "platform/display16/display16.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/core/cmdbuf_state.h"
#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/vga.h"
#include "platform/win32/control_memory.h"

namespace display16 {
namespace {

constexpr std::size_t kCmdBufStateBytes = 0x80;
constexpr std::size_t kScratchWords = 64;  // words the record's address fields point to

struct Aligned {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, Aligned>;

Block aligned_block(std::size_t bytes, std::size_t align) {
    bytes = (bytes + align - 1) / align * align;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(align, bytes));
    std::memset(p, 0, bytes);
    return Block(p);
}

struct State {
    Setup setup;
    Block record, cmdbuf_state, scratch, palette, cmdbuf;
    IcdShareRecord icd{};
    std::uint8_t lock = 0;
    std::uint32_t segmented = 0;
    std::vector<std::vector<std::uint32_t>> capture;
};

State& st() {
    static State s;
    return s;
}

std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// Scratch words that the record's pointer fields name (overlay copies, panel record, ...).
std::uint32_t scratch_word(std::size_t i) { return flat(st().scratch.get() + 4 * i); }

void prepare_command_buffer(CmdBufState* cb) {
    const std::uint32_t bytes = st().setup.command_buffer_bytes;
    cbs::LockByte.put(cb, &st().lock);
    if (bytes == 0) return;
    st().cmdbuf = aligned_block(bytes, 4096);
    std::uint8_t* base = st().cmdbuf.get();
    for (std::uint32_t off = 0; off + kChunkBytes <= bytes; off += kChunkBytes) {
        auto* header = reinterpret_cast<std::uint32_t*>(base + off);
        header[0] = chip::kChunkMark + off / kChunkBytes;
        header[1] = CmdWait(0);
        header[5] = kCommandBufferDevice + off;
    }
    // What Vexdrel writes at registration.
    cbs::BufferSize.put(cb, bytes);
    cbs::BufferBase.put(cb, flat(base));
    cbs::Selector.put(cb, 0x01A7);
    // The display driver's own start position: the first chunk.
    cbs::CurrentChunk.put(cb, flat(base));
    cbs::PendingStart.put(cb, flat(base) + kChunkHeaderBytes);
    cbs::WritePos.put(cb, flat(base) + kChunkHeaderBytes);
    cbs::PayloadStart.put(cb, flat(base) + kChunkHeaderBytes);
    cbs::PayloadBytes.put(cb, kChunkPayloadBytes);
    cbs::PayloadLimit.put(cb, kChunkPayloadWords);
    chip::set_command_buffer(flat(base), kCommandBufferDevice, bytes);
}

void fill_record(SharedDriverData* sd, const Setup& s) {
    std::uint32_t hw = s.hardware_flags;
    if (s.status_shadow_mode) hw |= hwflag::StatusShadowMode;
    sdd::HardwareFlags.put(sd, hw);
    sdd::RegisterBlock.put(sd, chip::register_block());
    sdd::StatusShadow.put(sd, s.has_status_shadow ? chip::status_shadow() : 0);
    sdd::CmdBuf.put(sd, reinterpret_cast<CmdBufState*>(st().cmdbuf_state.get()));
    sdd::CommandPort.put(sd, chip::command_port());
    sdd::PatternArea.put(sd, 0x7F0000);
    sdd::LocalHeapCount.put(sd, 1);
    sdd::DetileApertureStride.put(sd, 8192);
    sdd::SurfacesTiled.put(sd, s.tiled ? 1 : 0);
    sdd::FifoSize1.put(sd, s.fifo_size1);
    sdd::FifoSize2.put(sd, s.fifo_size2);
    sdd::VideoMemoryBase.put(sd, chip::video_memory());
    sdd::ModeWidth.put(sd, s.width);
    sdd::ModeHeight.put(sd, s.height);
    sdd::ModePitch.put(sd, s.width * s.bits_per_pixel / 8);
    // Primary pixel format: RGB with the mode's masks.
    const std::uint32_t pf[8] = {32, 0x40, 0, s.bits_per_pixel,
                                 s.bits_per_pixel == 16 ? 0xF800u : 0xFF0000u,
                                 s.bits_per_pixel == 16 ? 0x07E0u : 0x00FF00u,
                                 s.bits_per_pixel == 16 ? 0x001Fu : 0x0000FFu, 0};
    std::memcpy(sd->bytes + sdd::PrimaryPixelFormat.offset, pf, sizeof pf);
    sdd::ModeStamp.put(sd, 1);
    sdd::ChipId.put(sd, s.chip_id);
    sdd::Palette8.put(sd, flat(st().palette.get()));
    sdd::BitsPerPixel.put(sd, s.bits_per_pixel);
    sdd::IcdShare.put(sd, flat(&st().icd));
    sdd::ForceReloadWord.put(sd, scratch_word(0));
    // Addresses of the display driver's own copies (overlay window, panel, streams words).
    std::size_t w = 1;
    for (std::size_t off :
         {sdd::OverlayWindowStartCopy.offset, sdd::OverlayWindowSizeCopy.offset, sdd::OverlayOffsetCopy.offset,
          sdd::PanelVisibleLimit.offset, sdd::PanelOrigin.offset, sdd::PrimaryFlipPanelAdd.offset,
          sdd::PrimaryFlipPanelOffset.offset, sdd::OverlayFlipPanelAdd.offset, sdd::OverlayBlendCopy.offset,
          sdd::PanelRecord.offset, sdd::StreamsFormatWord.offset, sdd::ColorAdjustShadow.offset,
          sdd::SavedCrtHorizontalEnd.offset, sdd::SavedPanelHorizontal.offset, sdd::SavedCr90.offset,
          sdd::SavedCr65.offset, sdd::SavedSr5d.offset})
        rec::put<std::uint32_t>(sd, off, scratch_word(w++ * 4));
}

}  // namespace

void start(const Setup& setup) {
    chip::reset();
    State& s = st();
    s = State{};
    s.setup = setup;
    s.record = aligned_block(sizeof(SharedDriverData), 16);
    s.cmdbuf_state = aligned_block(kCmdBufStateBytes, 16);
    s.scratch = aligned_block(kScratchWords * 4 * 4, 16);
    s.palette = aligned_block(256 * 4, 16);
    prepare_command_buffer(reinterpret_cast<CmdBufState*>(s.cmdbuf_state.get()));
    chip::watch_lock_byte(&s.lock);
    fill_record(record(), setup);
    if (setup.mmio_enabled) {
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x08);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x58, 0x10);
    }
    s.segmented = win32::selector_publish(s.record.get(), sizeof(SharedDriverData) - 1);
}

void stop() {
    chip::watch_lock_byte(nullptr);
    chip::set_command_buffer(0, 0, 0);
    st() = State{};
}

SharedDriverData* record() { return reinterpret_cast<SharedDriverData*>(st().record.get()); }
std::uint32_t record_16_16() { return st().segmented; }
CmdBufState* cmdbuf() { return reinterpret_cast<CmdBufState*>(st().cmdbuf_state.get()); }
std::uint8_t* lock_byte() { return &st().lock; }
IcdShareRecord* icd_share() { return &st().icd; }
std::uint32_t* palette() { return reinterpret_cast<std::uint32_t*>(st().palette.get()); }
std::uint32_t* force_reload_word() { return reinterpret_cast<std::uint32_t*>(st().scratch.get()); }
std::uint8_t* command_buffer() { return st().cmdbuf.get(); }
std::uint32_t command_buffer_bytes() { return st().cmdbuf ? st().setup.command_buffer_bytes : 0; }

// Display escapes: 0x5011 records the three engine register writes; 0x8000 answers the driver
// queries (sub-function 1 for support, 0x30 for the registry path at byte 2).
int escape(int code, int in_size, const void* in, int out_size, void* out) {
    if (code == kCaptureRegsEscape) {
        if (!in || in_size < 24) return 0;
        std::vector<std::uint32_t> words(6);
        std::memcpy(words.data(), in, 24);
        st().capture.push_back(words);
        return 1;
    }
    if (code == kDriverQueryEscape) {
        if (!in || in_size < 2) return 0;
        std::uint16_t sub;
        std::memcpy(&sub, in, 2);
        if (sub == 1) {
            if (in_size < 4) return 0;
            std::uint16_t asked;
            std::memcpy(&asked, static_cast<const std::uint8_t*>(in) + 2, 2);
            return asked == 0x30 && st().setup.query_supported ? 1 : 0;
        }
        if (sub == 0x30 && st().setup.query_supported) {
            if (!out || out_size < 130) return 0;
            auto* o = static_cast<std::uint8_t*>(out);
            std::memset(o + 2, 0, 128);
            const std::string& path = st().setup.registry_path;
            std::memcpy(o + 2, path.c_str(), path.size() < 127 ? path.size() : 127);
            return 1;
        }
    }
    return 0;
}

const std::vector<std::vector<std::uint32_t>>& capture_escapes() { return st().capture; }

}  // namespace display16
