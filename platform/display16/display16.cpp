// The 16-bit display driver stand-in: its records, the command buffer's chunk headers and the
// published 16:16 address.
#include "platform/display16/display16.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/vga.h"
#include "platform/display16/display16_internal.h"
#include "platform/display16/display16_records.h"
#include "platform/win32/control_gdi.h"
#include "platform/win32/control_memory.h"

namespace display16 {

namespace detail {

// Rounds the size up to a multiple of the alignment, as std::aligned_alloc requires, then
// zero-fills it. For example, the shared record's 0x494 (1172) bytes at 16 become 1184. The Block
// frees the memory with std::free.
Block aligned_block(std::size_t bytes, std::size_t align) {
    bytes = (bytes + align - 1) / align * align;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(align, bytes));
    std::memset(p, 0, bytes);
    return Block(p);
}

State& st() {
    static State s;
    return s;
}

// The command-buffer record sits at kCmdBufState inside the data segment, so it is only valid once
// start has allocated data.
std::uint8_t* cmdbuf_bytes() { return st().data.get() + data_segment::kCmdBufState; }

// Only whole chunks get headers, so a trailing partial chunk is left untouched. A 1 MB buffer
// gives 128 chunks numbered 0 to 127. Header words 0, 1 and 5 are written as 32-bit words at byte
// offsets 0, 4 and 20. device_of supplies each chunk's engine address.
void prepare_chunks(std::uint8_t* base, std::uint32_t bytes, std::uint32_t (*device_of)(std::uint8_t* chunk, std::uint32_t offset)) {
    std::uint8_t* cb = cmdbuf_bytes();
    for (std::uint32_t off = 0; off + kChunkBytes <= bytes; off += kChunkBytes) {
        auto* header = reinterpret_cast<std::uint32_t*>(base + off);
        const std::uint32_t device = device_of(base + off, off);
        header[0] = chip::kChunkMark + off / kChunkBytes;
        header[1] = kPaddingWord;
        header[5] = device;
    }
    // The display driver's own start position: the first chunk.
    cmdbuf_record::CurrentChunkAddress.put(cb, flat(base));
    // The pending-start, write and payload-start positions all point just past the first chunk's
    // 32-byte header. The payload is 8160 bytes, which is 2040 words.
    cmdbuf_record::PendingStartAddress.put(cb, flat(base) + kChunkHeaderBytes);
    cmdbuf_record::WriteAddress.put(cb, flat(base) + kChunkHeaderBytes);
    cmdbuf_record::PayloadStartAddress.put(cb, flat(base) + kChunkHeaderBytes);
    cmdbuf_record::PayloadBytes.put(cb, kChunkPayloadBytes);
    cmdbuf_record::PayloadWords.put(cb, kChunkPayloadBytes / 4);
}

}  // namespace detail

namespace {

using namespace detail;
namespace sr = shared_record;
namespace cr = cmdbuf_record;

// Each Word gets its own 16-byte slot, so the 18 words take 288 bytes.
constexpr std::size_t kWordSpacing = 16;            // bytes between the driver's own words
// OR'd into HardwareFlags when Setup asks for status-shadow mode.
constexpr std::uint32_t kHardwareFlagsStatusShadow = 1u << 4;

std::uint8_t* shared() { return st().record.get(); }

// A chunk at offset 8192 is given device address 0x00102000.
std::uint32_t own_device_address(std::uint8_t*, std::uint32_t offset) { return kCommandBufferDevice + offset; }

// The command buffer's memory is kept from one start to the next (zeroed again), as the AGP
// arena is: giving back and taking again a megabyte for every test only churns the address space.
struct KeptBuffer {
    Block block;
    std::size_t bytes = 0;
};
// This static lives outside State, so stop's reset of State does not free the buffer memory.
KeptBuffer& kept_buffer() {
    static KeptBuffer k;
    return k;
}
// Reallocates only when more bytes are asked for than are held; the old block is freed by the
// assignment. Otherwise it zeroes the whole held size, which may exceed the request.
std::uint8_t* command_buffer_memory(std::uint32_t bytes) {
    KeptBuffer& k = kept_buffer();
    if (k.bytes < bytes) {
        k.block = aligned_block(bytes, 4096);
        k.bytes = bytes;
    } else {
        std::memset(k.block.get(), 0, k.bytes);
    }
    return k.block.get();
}

// The lock-byte address and driver flags are written even without a buffer. With zero bytes,
// cmdbuf stays null and command_buffer() falls back to the registered buffer.
void prepare_command_buffer() {
    std::uint8_t* cb = cmdbuf_bytes();
    const std::uint32_t bytes = st().setup.command_buffer_bytes;
    cr::LockByteAddress.put(cb, flat(&st().lock));
    cr::DriverFlags.put(cb, st().setup.driver_flags);
    if (bytes == 0) return;
    std::uint8_t* base = command_buffer_memory(bytes);
    st().cmdbuf = base;
    // What Vexdrel writes at registration.
    cr::BufferBytes.put(cb, bytes);
    cr::BufferAddress.put(cb, flat(base));
    cr::BufferSelector.put(cb, st().setup.command_buffer_selector);
    // Only a buffer with a selector is taken over.
    if (st().setup.command_buffer_selector == 0) return;
    prepare_chunks(base, bytes, own_device_address);
    chip::set_command_buffer(flat(base), kCommandBufferDevice, bytes);
}

// The shared record's address fields that name the driver's own words, in Word order.
constexpr std::size_t kWordFields[] = {
    sr::OverlayWindowStartCopyAddress.offset, sr::OverlayWindowSizeCopyAddress.offset,
    sr::OverlayOffsetCopyAddress.offset,      sr::PanelVisibleLimitAddress.offset,
    sr::PanelOriginAddress.offset,            sr::PrimaryFlipPanelAddendAddress.offset,
    sr::PrimaryFlipPanelOffsetAddress.offset, sr::OverlayFlipPanelAddendAddress.offset,
    sr::OverlayBlendCopyAddress.offset,       sr::PanelRecordAddress.offset,
    sr::StreamsFormatWordAddress.offset,      sr::ColourAdjustShadowAddress.offset,
    sr::SavedCrtHorizontalEndAddress.offset,  sr::SavedPanelHorizontalAddress.offset,
    sr::SavedCr90Address.offset,              sr::SavedCr65Address.offset,
    sr::SavedSr5dAddress.offset,              sr::ForceReloadAddress.offset,
};
// Keeps the table's length equal to Word::Count, so fill_record's index i maps onto Word i.
static_assert(std::size(kWordFields) == static_cast<std::size_t>(Word::Count));

// Needs start to have allocated the palette and word blocks first, since it publishes their flat
// addresses.
void fill_record(const Setup& s) {
    std::uint8_t* sd = shared();
    sr::HardwareFlags.put(sd, s.hardware_flags | (s.status_shadow_mode ? kHardwareFlagsStatusShadow : 0));
    sr::RegisterBlockAddress.put(sd, chip::register_block());
    sr::StatusShadowAddress.put(sd, s.has_status_shadow ? chip::status_shadow() : 0);
    sr::CmdBufRecordAddress.put(sd, flat(cmdbuf_bytes()));
    sr::CommandPortAddress.put(sd, chip::command_port());
    sr::PatternAreaAddress.put(sd, s.pattern_area);
    sr::LocalHeapCount.put(sd, s.local_heaps);
    sr::DetileAperturePitch.put(sd, s.detile_pitch);
    sr::SurfacesTiled.put(sd, s.tiled ? 1 : 0);
    sr::FirstFifoSize.put(sd, s.fifo_size1);
    sr::SecondFifoSize.put(sd, s.fifo_size2);
    sr::VideoMemoryAddress.put(sd, chip::video_memory());
    sr::ModeWidth.put(sd, s.width);
    sr::ModeHeight.put(sd, s.height);
    // Bytes per line, for example 640 × 16 / 8 = 1280.
    sr::ModePitch.put(sd, s.width * s.bits_per_pixel / 8);
    // Primary pixel format: RGB (DDPF_RGB) with the mode's masks.
    const bool bpp16 = s.bits_per_pixel == 16;
    sr::PrimaryFormatSize.put(sd, 32);
    sr::PrimaryFormatFlags.put(sd, 0x40);
    sr::PrimaryBitCount.put(sd, s.bits_per_pixel);
    // 16 bits per pixel gets 5-6-5 masks; every other depth gets 8-8-8 masks.
    sr::PrimaryRedMask.put(sd, bpp16 ? 0xF800u : 0xFF0000u);
    sr::PrimaryGreenMask.put(sd, bpp16 ? 0x07E0u : 0x00FF00u);
    sr::PrimaryBlueMask.put(sd, bpp16 ? 0x001Fu : 0x0000FFu);
    sr::CoreCaps2.put(sd, s.core_caps2);
    sr::ModeStamp.put(sd, s.mode_stamp);
    sr::HalInfoFlags.put(sd, s.hal_info_flags);
    sr::ChipId.put(sd, s.chip_id);
    sr::PaletteAddress.put(sd, flat(st().palette.get()));
    sr::BitsPerPixel.put(sd, s.bits_per_pixel);
    sr::OverlayFlags.put(sd, s.overlay_flags);
    sr::IcdShareAddress.put(sd, flat(st().icd));
    sr::BusmasterCaptureFlips.put(sd, s.busmaster_capture_flips);
    // Each table entry is the offset of a field that receives the flat address of the Word slot
    // with the same index.
    for (std::size_t i = 0; i < std::size(kWordFields); ++i)
        rec::put<std::uint32_t>(sd, kWordFields[i], flat(word(static_cast<Word>(i))));
}

}  // namespace

// The order matters: blocks are allocated before prepare_command_buffer and fill_record write into
// them. The lock byte is watched after its address is recorded. The record is published last, once
// it is filled.
void start(const Setup& setup) {
    chip::reset();
    State& s = st();
    // Assigning a fresh State frees the previous blocks and clears the capture list and any
    // registration selectors.
    s = State{};
    s.setup = setup;
    s.record = aligned_block(sr::kBytes, 16);
    s.data = aligned_block(data_segment::kBytes, 16);
    s.words = aligned_block(static_cast<std::size_t>(Word::Count) * kWordSpacing, 16);
    s.palette = aligned_block(256 * 4, 16);
    prepare_command_buffer();
    chip::watch_lock_byte(&s.lock);
    fill_record(setup);
    chip::set_aperture_pitch(setup.detile_pitch);
    chip::set_display_surface(setup.width, setup.bits_per_pixel, setup.tiled);
    // The display driver's mode leaves the extended CRTC registers unlocked.
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x38, 0x48);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x39, 0xA5);
    // CR53 and CR58 are written only when memory-mapped I/O is wanted.
    if (setup.mmio_enabled) {
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x08);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x58, 0x10);
    }
    // The limit is kBytes - 1 (1171), covering exactly the record. The returned 16:16 address is
    // what record_16_16 reports.
    s.segmented = win32::selector_publish(s.record.get(), sr::kBytes - 1);
    win32::set_display_escape(escape);
}

// The escape hook and lock watch are removed before the State reset frees the memory they refer
// to. The kept command-buffer memory survives.
void stop() {
    win32::set_display_escape(nullptr);
    chip::watch_lock_byte(nullptr);
    chip::set_command_buffer(0, 0, 0);
    st() = State{};
}

SharedDriverData* record() { return reinterpret_cast<SharedDriverData*>(shared()); }
std::uint32_t record_16_16() { return st().segmented; }
CmdBufState* cmdbuf() { return reinterpret_cast<CmdBufState*>(cmdbuf_bytes()); }
std::uint8_t* lock_byte() { return &st().lock; }
std::uint32_t* icd_share() { return st().icd; }
std::uint32_t* palette() { return reinterpret_cast<std::uint32_t*>(st().palette.get()); }
// The driver's own buffer wins over one handed over at registration; the result is null when there
// is neither.
std::uint8_t* command_buffer() { return st().cmdbuf ? st().cmdbuf : st().registered_buffer; }
std::uint32_t command_buffer_bytes() {
    // Mirrors command_buffer(): the setup size for the own buffer, the registered size otherwise,
    // and 0 when there is none.
    return st().cmdbuf ? st().setup.command_buffer_bytes : st().registered_buffer ? st().registered_bytes : 0;
}

std::uint32_t* word(Word w) {
    // Slots are 16 bytes apart, so ForceReload (index 17) is at offset 272 of the words block.
    return reinterpret_cast<std::uint32_t*>(st().words.get() + static_cast<std::size_t>(w) * kWordSpacing);
}
std::uint32_t* force_reload_word() { return word(Word::ForceReload); }

void set_engine_unavailable(bool unavailable) {
    std::uint8_t* cb = cmdbuf_bytes();
    // A read-modify-write, so only bit 1 changes and the other AccessFlags bits are kept.
    const std::uint8_t flags = cr::AccessFlags.get(cb);
    cr::AccessFlags.put(cb, static_cast<std::uint8_t>(unavailable ? flags | cr::kEngineUnavailable
                                                                   : flags & ~cr::kEngineUnavailable));
}
void set_vblank_start_wait(bool allowed) { cr::VblankStartWait.put(cmdbuf_bytes(), allowed ? 1 : 0); }

// Display escapes: 0x5011 records the three engine register writes; 0x8000 answers the driver
// queries (sub-function 1 for support, 0x30 for the registry path at byte 2).
int escape(int code, int in_size, const void* in, int out_size, void* out) {
    if (code == kCaptureRegsEscape) {
        // Needs six 32-bit words (24 bytes). Anything beyond them is ignored, and short or null
        // input is rejected without being recorded.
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
        // Sub-function 1 needs 4 bytes of input. It answers 1 only when the asked function is 0x30
        // and queries are supported.
        if (sub == 1) {
            if (in_size < 4) return 0;
            std::uint16_t asked;
            std::memcpy(&asked, static_cast<const std::uint8_t*>(in) + 2, 2);
            return asked == 0x30 && st().setup.query_supported ? 1 : 0;
        }
        if (sub == 0x30 && st().setup.query_supported) {
            // The path goes at byte 2 of the output. It is cut to 127 bytes so the zeroed 128-byte
            // field always ends in a terminator. Output bytes 0 and 1 are left as the caller gave
            // them.
            if (!out || out_size < 130) return 0;
            auto* o = static_cast<std::uint8_t*>(out);
            std::memset(o + 2, 0, 128);
            const std::string& path = st().setup.registry_path;
            std::memcpy(o + 2, path.c_str(), path.size() < 127 ? path.size() : 127);
            return 1;
        }
    }
    // Any other code or sub-function, or an unsupported query, answers 0.
    return 0;
}

// The list is emptied whenever start or stop resets the State.
const std::vector<std::vector<std::uint32_t>>& capture_escapes() { return st().capture; }

}  // namespace display16
