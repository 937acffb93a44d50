// Showing decoded pictures: straight from a picture buffer on the overlay (the YUV path, fields
// with the bob settings), or converted and scaled by a 3D-engine pass into a display buffer (the
// composite, copied on into the panel-expansion buffer when there is one) with the subpicture
// blended over it; flipped at once, or queued to the flip thread (a YUV picture with its overlay
// registers).
#include <cstring>

#include "driver/core/cmdbuf_state.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "platform/win32/sync.h"

namespace {

constexpr std::uint32_t kBufferWaitMs = 1000;
constexpr std::uint32_t kMaxRepeat = 16;  // a repeat count beyond this is taken as this
constexpr std::uint32_t kQuad = 0x800600CCu;  // two triangles, six vertices of x, y, z, w, u, v
// Source formats of the engine passes: a decoded picture, a display buffer; no filtering.
constexpr std::uint32_t kPictureSource = 0x10E00003u, kDisplaySource = 0x10E00001u, kUnfiltered = 0x50001u;
// Picture structures: one field, a frame shown field by field; the vertical phase of each field.
constexpr std::uint32_t kTopField = 16, kBottomField = 32, kFieldByField = 48;
constexpr std::uint32_t kTopPhase = 0xE000E000u, kBottomPhase = 0x20002000u;

std::uint32_t f2u(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

std::uint32_t offset_of(SharedDriverData* sd, std::uint32_t address) { return address - sdd::VideoMemoryBase.get(sd); }

// A 3D-engine pass: a textured quad of two triangles that draws the source (`source_width` by
// `source_height` texels, half a texel in) over `width` by `height` pixels of the destination.
struct EnginePass {
    std::uint32_t source, source_size, source_pitch, format, dest, filter;
    std::uint32_t source_width, source_height, width, height;
};
void engine_pass(const EnginePass& p) {
    WriteCommandPort(0xC00F0000u);
    WriteCommandPort(CmdSetRegisters(0x51, 4));
    WriteCommandPort(p.source);
    WriteCommandPort(p.source_size);
    WriteCommandPort(p.source_pitch);
    WriteCommandPort(p.dest);
    WriteCommandPort(CmdSetRegisters(0x50, 1));
    WriteCommandPort(p.format);
    WriteCommandPort(CmdSetRegisters(0x56, 1));
    WriteCommandPort(p.filter);
    const float w = float(p.width), h = float(p.height);
    const float su = float(p.source_width) + 0.5f, sv = float(p.source_height) + 0.5f;
    const float x[] = {0, w, 0, w, w, 0}, y[] = {0, 0, h, 0, h, h};
    const float u[] = {0.5f, su, 0.5f, su, su, 0.5f}, v[] = {0.5f, 0.5f, sv, 0.5f, sv, sv};
    WriteCommandPort(kQuad);
    for (int i = 0; i < 6; ++i) {
        WriteCommandPort(f2u(x[i]));
        WriteCommandPort(f2u(y[i]));
        WriteCommandPort(f2u(0.0f));
        WriteCommandPort(f2u(1.0f));
        WriteCommandPort(f2u(u[i]));
        WriteCommandPort(f2u(v[i]));
    }
}

// The shown size of the picture (+0x3BA), kept within a display buffer (W pixels by L lines).
void shown_size(SharedDriverData* sd, std::uint32_t* dw, std::uint32_t* dh) {
    const McLibrary& m = Mc;
    const std::uint32_t shown = sdd::McShownSize.get(sd);
    *dw = (shown >> 16) ? (shown >> 16) : m.width;
    *dh = (shown & 0xFFFF) ? (shown & 0xFFFF) : m.height;
    if (*dw > m.W) *dw = m.W;
    if (*dh > m.L) *dh = m.L;
}

// Converts picture `picture` into display buffer `d`, scaled to the shown size, and, with the
// panel-expansion buffer, copies the result into that buffer at the same size (the overlay
// shows that buffer then). Answers the buffer the picture ends up in.
const McBlock& convert_picture(SharedDriverData* sd, std::uint32_t picture, std::uint32_t d) {
    McLibrary& m = Mc;
    std::uint32_t dw, dh;
    shown_size(sd, &dw, &dh);
    const std::uint32_t ratio = m.width * 16 / dw;
    const std::uint32_t filter = ratio >= 32 && ratio <= 64 ? ((26 - ratio) << 3) | 0x51007u : 0x50001u;
    const std::uint32_t tiles = (m.W / 64) << 7;
    engine_pass(EnginePass{offset_of(sd, m.pictures[picture].address), (m.W << 16) | m.height, m.P,
                           tiles | kPictureSource, offset_of(sd, m.display[d].address), filter, m.width, m.height, dw,
                           dh});
    if (!(McOverlayState.flags & mcstate::PanelBuffer) || !m.panel_buffer.address) return m.display[d];
    engine_pass(EnginePass{offset_of(sd, m.display[d].address), (dw << 16) | dh, 2 * m.W, tiles | kDisplaySource,
                           offset_of(sd, m.panel_buffer.address), kUnfiltered, dw, dh, dw, dh});
    return m.panel_buffer;
}

// Pictures are queued to the flip thread while it runs (it runs only with three display buffers
// or more).
bool queued_to_thread() { return __atomic_load_n(&McFlip.running, __ATOMIC_ACQUIRE) != 0 && Mc.display_count > 2; }

void wait_for_last_line(SharedDriverData* sd) {
    if (const std::uint32_t height = sdd::ModeHeight.get(sd)) WriteCommandPort(CmdWaitLine(height - 1));
}

// A flip to queue: the offset shown, its flags, and, for a picture shown as YUV, its overlay
// registers in the entry's order (0x8190, 0x8198, 0x81D8, 0x81E0-0x81E8, 0x8218, 0x81F8, 0x81FC)
// with the vertical three written after the beam test.
struct QueuedFlip {
    std::uint32_t offset, flags;
    const std::uint32_t* registers;
    bool vertical_after_beam;
};
constexpr std::uint32_t kNoRelease = 0xFFFFFFFFu;  // an entry after which no buffer is released

// The display buffer to take next, once the flip thread has released it (at most 1000 ms): false
// when it stays in use (nothing is shown then, and nothing counts as shown).
bool take_display_buffer(bool queued) {
    const HANDLE event = Mc.events[Mc.display_next];
    if (!queued || !event || WaitForSingleObject(event, kBufferWaitMs) == WAIT_OBJECT_0) return true;
    Mc.last_display_valid = false;
    return false;
}

// Queues a picture's flips to the thread behind a new event tag, the last releasing the buffer
// shown before the taken display buffer, then `skips` turns held. A picture that finds no free
// slot leaves the ring and the events as they were: the taken buffer is released again and taken
// by the next picture, whose flip releases the buffer shown before.
void queue_flips(SharedDriverData* sd, const QueuedFlip* flips, std::uint32_t count, std::uint32_t skips) {
    McLibrary& m = Mc;
    const std::uint32_t d = m.display_next;
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    WriteEventTagToPort(sd);
    for (std::uint32_t i = 0; i < count; ++i) {
        const QueuedFlip& f = flips[i];
        if (!McQueueFlip(f.offset, tag, i + 1 == count ? d : kNoRelease, f.flags, f.registers, f.vertical_after_beam)) {
            SetEvent(m.events[d]);
            m.last_display_valid = false;
            return;
        }
    }
    for (std::uint32_t i = 0; i < skips; ++i) McQueueSkip();
    m.last_shown_offset = flips[count - 1].offset;
    m.display_next = (d + 1) % m.display_count;
}

// Draws picture `picture` into the next display buffer (with the subpicture blended over it when
// `sub` is given) and shows it: queued to the flip thread (with `skips` turns held after it),
// else at once with `waits` waits for the last line. With `yuv` (the picture shown as YUV)
// nothing is drawn: the picture's own buffer is shown, at once with the vertical values that
// UpdateOverlay left; the display buffer is taken in turn all the same, so that the thread's
// releases stay in step.
void show_through_buffer(SharedDriverData* sd, std::uint32_t picture, std::uint32_t skips, std::uint32_t waits,
                         const McSubRect* sub, bool yuv = false) {
    McLibrary& m = Mc;
    const std::uint32_t d = m.display_next;
    const bool queued = queued_to_thread();
    if (!take_display_buffer(queued)) return;
    std::uint32_t offset = offset_of(sd, m.pictures[picture].address);
    if (!yuv) {
        const McBlock& target = convert_picture(sd, picture, d);
        if (sub) McDrawQuad(sd, target, *sub);
        offset = offset_of(sd, target.address);
    }
    if (queued) {
        const QueuedFlip flip{offset, 64, nullptr, false};
        queue_flips(sd, &flip, 1, skips);
        return;
    }
    m.last_shown_offset = offset;
    WriteCommandPort(CmdSetRegisters(0xB4, 1));
    WriteCommandPort(offset + sdd::DisplayStartOffset.get(sd));
    if (yuv) {
        const McState& s = McOverlayState;
        WriteCommandPort(CmdSetRegisters(0xB8, 3));
        WriteCommandPort(s.vertical_scale);
        WriteCommandPort(s.vertical_second);
        WriteCommandPort(s.accumulator);
    }
    for (std::uint32_t i = 0; i < waits; ++i) wait_for_last_line(sd);
    m.display_next = (d + 1) % m.display_count;
}

// The overlay values of picture `picture` shown straight from its buffer with the values
// UpdateOverlay left: as a frame (field 0), or one field with the bob settings: every other line
// (strides doubled, half the vertical factor and accumulator start), the bottom field (32) one
// line down, and the vertical phase of the field. The registers in the flip entry's order.
struct YuvValues {
    std::uint32_t offset;
    std::uint32_t registers[9];  // 0x8190, 0x8198, 0x81D8, 0x81E0, 0x81E4, 0x81E8, 0x8218, 0x81F8, 0x81FC
};
enum YuvRegister { kStreamControl, kHorizontal, kStride, kVertical, kVerticalSecond, kAccumulator, kChromaStride,
                   kWindowStart, kWindowSize };
YuvValues yuv_values(SharedDriverData* sd, std::uint32_t picture, std::uint32_t field) {
    const McState& s = McOverlayState;
    std::uint32_t vertical = s.vertical_scale, second = s.vertical_second, accumulator = s.accumulator;
    std::uint32_t stride = s.stride, chroma_stride = s.chroma_stride;
    std::uint32_t offset = offset_of(sd, Mc.pictures[picture].address);
    if (field) {
        vertical >>= 1;
        accumulator = (accumulator & ~0x7FFFu) | ((accumulator & 0x7FFF) >> 1);
        second = field == kBottomField ? kBottomPhase : kTopPhase;
        if (field == kBottomField) offset += stride;
        stride *= 2;
        chroma_stride *= 2;
    }
    return YuvValues{offset, {s.stream_control, s.horizontal_scale, stride, vertical, second, accumulator,
                              chroma_stride, s.window_start, s.window_size}};
}

// Shows the values through the command port at once.
void program_yuv(SharedDriverData* sd, std::uint32_t picture, std::uint32_t field) {
    const YuvValues v = yuv_values(sd, picture, field);
    const std::uint32_t* r = v.registers;
    WriteCommandPort(CmdSetRegisters(0xA4, 1));
    WriteCommandPort(r[kStreamControl]);
    WriteCommandPort(CmdSetRegisters(0xA6, 1));
    WriteCommandPort(r[kHorizontal]);
    WriteCommandPort(CmdSetRegisters(0xB8, 3));
    WriteCommandPort(r[kVertical]);
    WriteCommandPort(r[kVerticalSecond]);
    WriteCommandPort(r[kAccumulator]);
    WriteCommandPort(CmdSetRegisters(0xBE, 2));
    WriteCommandPort(r[kWindowStart]);
    WriteCommandPort(r[kWindowSize]);
    WriteCommandPort(CmdSetRegisters(0xB6, 1));
    WriteCommandPort(r[kStride]);
    WriteCommandPort(CmdSetRegisters(0xC6, 1));
    WriteCommandPort(r[kChromaStride]);
    WriteCommandPort(CmdSetRegisters(0xB4, 1));
    WriteCommandPort(v.offset + sdd::DisplayStartOffset.get(sd));
    Mc.last_shown_offset = v.offset;
}

// The fields a YUV picture is shown as, in order: a field alone, a frame field by field (in its
// field order), else the frame whole (field 0). Answers their count.
std::uint32_t yuv_fields(const std::uint8_t* mc, std::uint32_t structure, std::uint32_t fields[2]) {
    if (structure == kTopField || structure == kBottomField) {
        fields[0] = structure;
        return 1;
    }
    if (structure == kFieldByField) {
        const std::uint32_t order = mci::FieldOrder.get(mc);
        const bool bottom_first = order != 0 && order % 2 == 0;
        fields[0] = bottom_first ? kBottomField : kTopField;
        fields[1] = bottom_first ? kTopField : kBottomField;
        return 2;
    }
    fields[0] = 0;
    return 1;
}

// The YUV path: at once through the command port (a frame field by field with a wait for the
// last line between its fields), or, while the flip thread runs, queued with the registers, a
// field a turn, its vertical values written with the address, and repeat count - 2 turns held
// after a repeated frame shown field by field.
void show_yuv(SharedDriverData* sd, std::uint8_t* mc, std::uint32_t picture, std::uint32_t structure,
              std::uint32_t skips) {
    std::uint32_t fields[2];
    const std::uint32_t count = yuv_fields(mc, structure, fields);
    if (queued_to_thread()) {
        if (!take_display_buffer(true)) return;
        YuvValues values[2];
        QueuedFlip flips[2];
        for (std::uint32_t i = 0; i < count; ++i) {
            values[i] = yuv_values(sd, picture, fields[i]);
            flips[i] = QueuedFlip{values[i].offset, fields[i] ? fields[i] : 64, values[i].registers, fields[i] != 0};
        }
        queue_flips(sd, flips, count, skips);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i) wait_for_last_line(sd);
        program_yuv(sd, picture, fields[i]);
    }
}

}  // namespace

bool McSetShown(SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_LCL* s = Mc.surface;
    return s && sd && sdd::CurrentOverlay.get(sd) == static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s));
}

void McOverlayChanged() { Mc.last_display_valid = false; }

void McOverlayMoved(SharedDriverData* sd, std::uint32_t start) {
    if (McSetShown(sd)) __atomic_store_n(&McOverlayState.window_start, start, __ATOMIC_RELEASE);
}

void McDisplayPicture(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL*) {
    McLibrary& m = Mc;
    std::uint8_t* mc = m.record;
    if (!sd || !mc || m.display_count == 0) return;
    const std::uint32_t requests = mci::Requests.get(mc);
    std::uint32_t structure = mci::Structure.get(mc);
    if ((requests & 4) && !(structure & 64)) {
        structure = 64;
        mci::Structure.put(mc, structure);
    }
    const std::uint32_t show = mci::ShowIndex.get(mc);
    if (show >= kMcPictures) return;
    if (!McSetShown(sd)) {
        // Hidden, or another overlay is the current one: the picture becomes the set's current
        // one (a show starts from it) and nothing reaches the screen.
        McOverlayState.picture_address = m.pictures[show].address;
        m.last_display_valid = false;
        return;
    }
    const bool yuv = McOverlayState.flags & mcstate::ShownAsYuv;
    const std::uint32_t subpicture_flags = mcsub::Flags.get(mc + mci::kSize);
    const bool same = m.last_display_valid && !(requests & 4) && show == m.last_show_index &&
                      structure == m.last_structure && yuv == m.last_yuv &&
                      (yuv ? ((McOverlayState.stream_control >> 24) & 3) == ((m.last_stream_control >> 24) & 3)
                           : sdd::McShownSize.get(sd) == m.last_shown_size && (subpicture_flags & ~1u) == 0);
    m.last_display_valid = true;
    m.last_show_index = show;
    m.last_structure = structure;
    m.last_yuv = yuv;
    m.last_shown_size = sdd::McShownSize.get(sd);
    m.last_stream_control = McOverlayState.stream_control;
    McOverlayState.picture_address = m.pictures[show].address;
    if (same) {
        WriteCommandPort(CmdSetRegisters(0xB4, 1));
        WriteCommandPort(m.last_shown_offset + sdd::DisplayStartOffset.get(sd));
        return;
    }
    std::uint32_t repeat = mci::RepeatCount.get(mc);
    if (repeat > kMaxRepeat) repeat = kMaxRepeat;
    const bool repeated = structure == kFieldByField && repeat > 1;
    if (yuv) {
        show_yuv(sd, mc, show, structure, repeated ? repeat - 2 : 0);
        return;
    }
    // The subpicture (only where its textures exist: allocated at creation under HardwareFlags
    // bit 9, which the display driver could set later) over the picture converted for display.
    McSubRect rect{};
    const bool textures = m.textures[0].address && m.textures[1].address && m.palette_block.address;
    const bool sub = (subpicture_flags & mcsub::Show) && (sdd::HardwareFlags.get(sd) & hwflag::NonLocalVideoMemory) &&
                     textures && McSubpictureRectangle(sd, &rect);
    if (sub) McSubpictureUpdate(sd, structure, rect);
    show_through_buffer(sd, show, repeated ? repeat - 2 : 0, repeated ? repeat - 1 : 0, sub ? &rect : nullptr);
}

void McComposite(SharedDriverData* sd) {
    McLibrary& m = Mc;
    std::uint8_t* mc = m.record;
    if (!sd || !mc || m.display_count == 0 || mci::CompositeSurface.get(mc) == 0 || !McSetShown(sd)) return;
    const std::uint32_t current = mci::Current.get(mc);
    if (current >= kMcPictures) return;
    show_through_buffer(sd, current, 0, 0, nullptr, (McOverlayState.flags & mcstate::ShownAsYuv) != 0);
}
