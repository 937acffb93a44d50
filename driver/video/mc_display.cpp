// Showing decoded pictures: straight from a picture buffer on the overlay (the YUV path), or
// converted and scaled by a 3D-engine pass into a display buffer (the composite), flipped at once
// or queued to the flip thread.
#include <cstring>

#include "driver/core/cmdbuf_state.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "platform/win32/sync.h"

namespace {

constexpr std::uint32_t kBufferWaitMs = 1000;
constexpr std::uint32_t kMaxRepeat = 16;  // a repeat count beyond this is taken as this
constexpr std::uint32_t kQuad = 0x800600CCu;  // two triangles, six vertices of x, y, z, w, u, v

std::uint32_t f2u(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

std::uint32_t offset_of(SharedDriverData* sd, std::uint32_t address) { return address - sdd::VideoMemoryBase.get(sd); }

// The 3D-engine pass that scales picture `picture` into display buffer `d`.
void composite_pass(SharedDriverData* sd, std::uint32_t picture, std::uint32_t d) {
    McLibrary& m = Mc;
    const std::uint32_t shown = sdd::McShownSize.get(sd);
    const std::uint32_t dw = (shown >> 16) ? (shown >> 16) : m.width, dh = (shown & 0xFFFF) ? (shown & 0xFFFF) : m.height;
    const std::uint32_t ratio = m.width * 16 / dw;
    WriteCommandPort(0xC00F0000u);
    WriteCommandPort(CmdSetRegisters(0x51, 4));
    WriteCommandPort(offset_of(sd, m.pictures[picture].address));
    WriteCommandPort((m.W << 16) | m.height);
    WriteCommandPort(m.P);
    WriteCommandPort(offset_of(sd, m.display[d].address));
    WriteCommandPort(CmdSetRegisters(0x50, 1));
    WriteCommandPort(((m.W / 64) << 7) | 0x10E00003u);
    WriteCommandPort(CmdSetRegisters(0x56, 1));
    WriteCommandPort(ratio >= 32 && ratio <= 64 ? ((26 - ratio) << 3) | 0x51007u : 0x50001u);
    const float x[] = {0, float(dw), 0, float(dw), float(dw), 0}, y[] = {0, 0, float(dh), 0, float(dh), float(dh)};
    const float u[] = {0.5f, m.width + 0.5f, 0.5f, m.width + 0.5f, m.width + 0.5f, 0.5f};
    const float v[] = {0.5f, 0.5f, m.height + 0.5f, 0.5f, m.height + 0.5f, m.height + 0.5f};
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

bool thread_runs() { return __atomic_load_n(&McFlip.running, __ATOMIC_ACQUIRE) != 0; }

// Draws picture `picture` into the next display buffer and shows it: queued to the flip thread
// (with `skips` turns held after it), else at once with `waits` waits for the last line.
void show_through_buffer(SharedDriverData* sd, std::uint32_t picture, std::uint32_t skips, std::uint32_t waits) {
    McLibrary& m = Mc;
    const std::uint32_t d = m.display_next;
    const bool queued = thread_runs() && m.display_count > 2;
    if (queued && m.events[d] && WaitForSingleObject(m.events[d], kBufferWaitMs) != WAIT_OBJECT_0) return;
    composite_pass(sd, picture, d);
    const std::uint32_t offset = offset_of(sd, m.display[d].address);
    if (queued) {
        const std::uint16_t tag = sdd::NextEventTag.get(sd);
        WriteEventTagToPort(sd);
        if (!McQueueFlip(offset, tag, d, 64, nullptr, false)) SetEvent(m.events[d]);
        for (std::uint32_t i = 0; i < skips; ++i) McQueueSkip();
    } else {
        WriteCommandPort(CmdSetRegisters(0xB4, 1));
        WriteCommandPort(offset + sdd::DisplayStartOffset.get(sd));
        for (std::uint32_t i = 0; i < waits; ++i) WriteCommandPort(CmdWaitLine(sdd::ModeHeight.get(sd) - 1));
    }
    m.display_next = (d + 1) % m.display_count;
}

void program_yuv(SharedDriverData* sd, std::uint32_t picture) {
    const McState& s = McOverlayState;
    WriteCommandPort(CmdSetRegisters(0xA4, 1));
    WriteCommandPort(s.stream_control);
    WriteCommandPort(CmdSetRegisters(0xA6, 1));
    WriteCommandPort(s.horizontal_scale);
    WriteCommandPort(CmdSetRegisters(0xB8, 3));
    WriteCommandPort(s.vertical_scale);
    WriteCommandPort(s.vertical_second);
    WriteCommandPort(s.accumulator);
    WriteCommandPort(CmdSetRegisters(0xBE, 2));
    WriteCommandPort(s.window_start);
    WriteCommandPort(s.window_size);
    WriteCommandPort(CmdSetRegisters(0xC6, 1));
    WriteCommandPort(s.chroma_stride);
    WriteCommandPort(CmdSetRegisters(0xB4, 1));
    WriteCommandPort(offset_of(sd, Mc.pictures[picture].address) + sdd::DisplayStartOffset.get(sd));
}

}  // namespace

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
    const bool yuv = McOverlayState.flags & mcstate::ShownAsYuv;
    const std::uint32_t subpicture_flags = rec::get<std::uint32_t>(mc + mci::kSize, 0);
    const bool same = m.last_display_valid && !(requests & 4) && show == m.last_show_index &&
                      structure == m.last_structure &&
                      (yuv ? ((McOverlayState.stream_control >> 24) & 3) == ((m.last_stream_control >> 24) & 3)
                           : sdd::McShownSize.get(sd) == m.last_shown_size && (subpicture_flags & ~1u) == 0);
    m.last_display_valid = true;
    m.last_show_index = show;
    m.last_structure = structure;
    m.last_shown_size = sdd::McShownSize.get(sd);
    m.last_stream_control = McOverlayState.stream_control;
    McOverlayState.picture_address = m.pictures[show].address;
    if (same) {
        const std::uint32_t shown = yuv ? offset_of(sd, m.pictures[show].address)
                                        : offset_of(sd, m.display[(m.display_next + m.display_count - 1) % m.display_count].address);
        WriteCommandPort(CmdSetRegisters(0xB4, 1));
        WriteCommandPort(shown + sdd::DisplayStartOffset.get(sd));
        return;
    }
    if (yuv) {
        program_yuv(sd, show);
        return;
    }
    std::uint32_t repeat = mci::RepeatCount.get(mc);
    if (repeat > kMaxRepeat) repeat = kMaxRepeat;
    const bool repeated = structure == 48 && repeat > 1;
    show_through_buffer(sd, show, repeated ? repeat - 2 : 0, repeated ? repeat - 1 : 0);
}

void McComposite(SharedDriverData* sd) {
    McLibrary& m = Mc;
    std::uint8_t* mc = m.record;
    if (!sd || !mc || m.display_count == 0 || mci::CompositeSurface.get(mc) == 0) return;
    if (McOverlayState.flags & mcstate::ShownAsYuv) return;
    const std::uint32_t current = mci::Current.get(mc);
    if (current >= kMcPictures) return;
    show_through_buffer(sd, current, 0, 0);
}
