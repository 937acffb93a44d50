// The motion-compensation flip thread: it keeps a 4 ms multimedia timer whose callback flips the
// overlay to the pictures of the flip queue, no more often than every 16 ms, once the engine has
// finished a picture and while the beam is in a safe part of the screen, and releases the buffer
// shown before through its event. The queue has one producer (the decoding client) and one
// consumer (the timer callback); word 0 of an entry is published last and taken first.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_options.h"
#include "driver/core/register_access.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "platform/win32/device_io.h"
#include "platform/win32/memory.h"
#include "platform/win32/messages.h"
#include "platform/win32/sync.h"
#include "platform/win32/thread.h"
#include "platform/win32/timing.h"

McFlipState McFlip{};

namespace {

constexpr UINT kTickMs = 4, kFlipMs = 16;
constexpr std::uint32_t kSkip = 0xFFFFFFFFu;
constexpr std::uint32_t kStackBytes = 8192;
constexpr std::uint32_t kBeamWaitMs = 17;      // about one frame
constexpr std::uint32_t kProducerWaitMs = 100;  // a busy slot is waited for this long, then the picture is dropped
// Stopping the thread: a refused quit is posted again every 10 ms for at most a second, and the
// thread is then waited for at most a second.
constexpr DWORD kStopRetryMs = 10, kStopWaitMs = 1000;
constexpr std::uint32_t kStreamsRegisters[9] = {0x8190, 0x8198, 0x81D8, 0x81E0, 0x81E4, 0x81E8, 0x8218, 0x81F8, 0x81FC};
constexpr int kWindowStart = 7;  // 0x81F8 among them

std::uint32_t load(const std::uint32_t& w) { return __atomic_load_n(&w, __ATOMIC_ACQUIRE); }
void store(std::uint32_t& w, std::uint32_t v) { __atomic_store_n(&w, v, __ATOMIC_RELEASE); }
std::uint32_t* current_ring() { return __atomic_load_n(&Mc.ring, __ATOMIC_ACQUIRE); }
void set_current_ring(std::uint32_t* ring) { __atomic_store_n(&Mc.ring, ring, __ATOMIC_RELEASE); }

// The thread's timers end: the periodic one and a one-shot still due.
void kill_timers() {
    if (const std::uint32_t periodic = load(McFlip.periodic_timer)) timeKillEvent(periodic);
    if (const std::uint32_t oneshot = load(McFlip.oneshot_timer)) timeKillEvent(oneshot);
    store(McFlip.periodic_timer, 0);
    store(McFlip.oneshot_timer, 0);
}

void release_buffer(std::int32_t pending) {
    const std::uint32_t n = McFlip.buffers;
    if (pending >= 0 && n) SetEvent(Mc.events[(static_cast<std::uint32_t>(pending) + n - 1) % n]);
}

struct Beam {
    std::uint32_t line, counter;
};
Beam read_beam(SharedDriverData* sd) {
    const std::uint32_t v = ReadMmio(sd, regblock::ScanLine);
    return Beam{v & 0x7FF, (v >> 11) & 0xFF};
}

// The scan-line threshold: the overlay's destination top as UpdateOverlay last set it, inside the
// mode.
std::uint32_t threshold(SharedDriverData* sd) {
    const std::uint32_t height = sdd::ModeHeight.get(sd);
    const std::uint32_t t = load(McOverlayState.dest_top);
    return height && t >= height ? height - 1 : t;
}

// Waits, about one frame at most, until the beam is below the threshold and inside the mode.
Beam wait_for_beam(SharedDriverData* sd, std::uint32_t limit) {
    const std::uint32_t height = sdd::ModeHeight.get(sd);
    const DWORD start = timeGetTime();
    Beam b = read_beam(sd);
    while (!(b.line > limit && b.line < height) && timeGetTime() - start < kBeamWaitMs) {
        SpinDelay(10);
        b = read_beam(sd);
    }
    return b;
}

// The entry's streams registers in their order: all of them, only those other than the
// vertical three (0x81E0-0x81E8), or only the vertical three.
enum class Registers { All, NotVertical, Vertical };
void write_registers(SharedDriverData* sd, const std::uint32_t* values, Registers which) {
    for (int i = 0; i < 9; ++i) {
        const bool vertical = i >= 3 && i <= 5;
        if (which == Registers::All || vertical == (which == Registers::Vertical))
            WriteMmio(sd, kStreamsRegisters[i], values[i]);
    }
}

void flip_to(SharedDriverData* sd, std::uint32_t* entry, std::uint32_t limit, Beam& beam) {
    // Only while the set's surface is the shown overlay does a flip reach the screen; otherwise
    // (hidden since the picture was queued, or another overlay current) it changes nothing there
    // and the buffers are released in turn all the same.
    if (McSetShown(sd)) {
        const std::uint32_t control = entry[4];
        const bool registers = control & (1u << 4), after_beam = control & (1u << 3);
        std::uint32_t values[9];
        for (int i = 0; i < 9; ++i) values[i] = entry[5 + i];
        // The window's position is the overlay's as it is now: SetOverlayPosition may have moved
        // it since the picture was queued.
        values[kWindowStart] = load(McOverlayState.window_start);
        if (registers) write_registers(sd, values, after_beam ? Registers::NotVertical : Registers::All);
        beam = wait_for_beam(sd, limit);
        if (registers && after_beam) write_registers(sd, values, Registers::Vertical);
        WriteMmio(sd, 0x81D0, sdd::DisplayStartOffset.get(sd) + load(entry[0]));
    }
    store(McFlip.shown_offset, load(entry[0]));
    store(McFlip.shown_flags, entry[3]);
    release_buffer(McFlip.pending_release);
    McFlip.pending_release = static_cast<std::int32_t>(entry[2]);
}

bool tag_passed(std::uint16_t tag) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(GetEventTag() - tag)) >= 0; }

}  // namespace

void CALLBACK McFlipTimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* ring = reinterpret_cast<std::uint32_t*>(user);
    SharedDriverData* sd = McFlip.sd;
    // A tick for a ring that is no longer the current one (a thread left behind) does nothing.
    if (!ring || ring != current_ring() || !sd || !load(McFlip.running)) return;
    const std::uint32_t now = timeGetTime();
    const std::uint32_t limit = threshold(sd);
    Beam beam = read_beam(sd);
    const bool past = beam.line >= limit;
    if (McFlip.pending_release >= 0 && (beam.counter != McFlip.saved_counter || (!McFlip.last_tick_flipped && past))) {
        release_buffer(McFlip.pending_release);
        McFlip.pending_release = -1;
    }
    const std::uint32_t elapsed = now - McFlip.last_flip_ms;
    if (elapsed < kFlipMs) {
        if (kFlipMs - elapsed < kTickMs)
            store(McFlip.oneshot_timer, timeSetEvent(kFlipMs - elapsed, 0, McFlipTimerProc, user, TIME_ONESHOT));
        return;
    }
    std::uint32_t* entry = ring + McFlip.consumer;
    const std::uint32_t word0 = load(entry[0]);
    if (word0 == 0) return;
    if (word0 == kSkip) {
        McFlip.last_flip_ms = now;
        McFlip.last_tick_flipped = past;
        McFlip.saved_counter = beam.counter;
    } else {
        if (!tag_passed(static_cast<std::uint16_t>(entry[1]))) return;
        flip_to(sd, entry, limit, beam);
        McFlip.last_flip_ms = timeGetTime();
        McFlip.last_tick_flipped = 1;
        McFlip.saved_counter = beam.counter;
    }
    store(entry[0], 0);
    McFlip.consumer = (McFlip.consumer + kMcFlipEntryWords) % McFlip.ring_words;
}

DWORD WINAPI McFlipThread(LPVOID wanted) {
    // A thread given up before it ever ran (McStopFlipThread) ends without touching the state,
    // which may be another thread's by now.
    if (static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(wanted)) != load(Mc.thread_wanted)) return 0;
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return 0;
    HGLOBAL memory = GlobalAlloc(GPTR, kMcFlipRingEntries * kMcFlipEntryWords * 4);
    if (!memory) return 0;
    auto* ring = static_cast<std::uint32_t*>(GlobalLock(memory));
    McFlip.consumer = 0;
    McFlip.last_flip_ms = timeGetTime() - kFlipMs;
    McFlip.saved_counter = 0;
    McFlip.last_tick_flipped = 0;
    McFlip.pending_release = -1;
    Mc.producer = 0;
    set_current_ring(ring);
    const UINT timer = timeSetEvent(kTickMs, 0, McFlipTimerProc, reinterpret_cast<DWORD_PTR>(ring), TIME_PERIODIC);
    if (timer) {
        store(McFlip.periodic_timer, timer);
        store(McFlip.running, 1);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        }
        // Left behind, the thread finds its timers gone and the state another thread's.
        if (current_ring() == ring) {
            store(McFlip.running, 0);
            kill_timers();
        }
    }
    if (current_ring() == ring) set_current_ring(nullptr);
    GlobalFree(memory);
    return 0;
}

bool McStartFlipThread(SharedDriverData* sd) {
    McLibrary& m = Mc;
    if (!(sdd::DriverOptions.get(sd) & opt::MCZqUSETIMER) || m.display_count <= 2) return true;
    McFlip = McFlipState{};
    McFlip.sd = sd;
    McFlip.buffers = m.display_count;
    McFlip.ring_words = 3 * m.display_count * kMcFlipEntryWords;
    McFlip.pending_release = -1;
    for (std::uint32_t i = 0; i < m.display_count; ++i) {
        m.events[i] = CreateEventA(nullptr, FALSE, TRUE, nullptr);
        if (!m.events[i]) return false;
    }
    const std::uint32_t wanted = __atomic_add_fetch(&m.thread_wanted, 1, __ATOMIC_ACQ_REL);
    m.thread = CreateThread(nullptr, kStackBytes, McFlipThread, reinterpret_cast<LPVOID>(std::uintptr_t(wanted)), 0,
                            &m.thread_id);
    return m.thread != nullptr;
}

void McStopFlipThread() {
    McLibrary& m = Mc;
    if (m.thread) {
        // A thread that has not reached its message loop has no queue yet and the post fails:
        // give it a moment to get there and post again, for a bounded time.
        for (DWORD waited = 0; !PostThreadMessageA(m.thread_id, WM_QUIT, 0, 0); waited += kStopRetryMs)
            if (waited >= kStopWaitMs || WaitForSingleObject(m.thread, kStopRetryMs) == WAIT_OBJECT_0) break;
        // A thread that does not end in time is left to itself, but not its timers: they end
        // here, and its ring is no longer the current one (a tick still under way does nothing);
        // one that has not run yet is no longer the one wanted and ends at its start.
        if (WaitForSingleObject(m.thread, kStopWaitMs) != WAIT_OBJECT_0) {
            __atomic_add_fetch(&m.thread_wanted, 1, __ATOMIC_ACQ_REL);
            store(McFlip.running, 0);
            set_current_ring(nullptr);
            kill_timers();
        }
        CloseHandle(m.thread);
        m.thread = nullptr;
    }
    for (HANDLE& e : m.events)
        if (e) CloseHandle(e), e = nullptr;
    McFlip = McFlipState{};
}

bool McQueueFlip(std::uint32_t offset, std::uint16_t tag, std::uint32_t release, std::uint32_t flags,
                 const std::uint32_t* registers, bool vertical_after_beam) {
    McLibrary& m = Mc;
    if (!m.ring || !load(McFlip.running) || McFlip.ring_words == 0) return false;
    std::uint32_t* entry = m.ring + m.producer;
    for (std::uint32_t waited = 0; load(entry[0]) != 0; waited += kTickMs) {
        if (waited >= kProducerWaitMs) return false;
        Sleep(kTickMs);
    }
    entry[1] = tag;
    entry[2] = release;
    entry[3] = flags;
    entry[4] = registers ? (1u << 4) | (vertical_after_beam ? 1u << 3 : 0) : 0;
    for (int i = 0; i < 9; ++i) entry[5 + i] = registers ? registers[i] : 0;
    store(entry[0], offset);
    m.producer = (m.producer + kMcFlipEntryWords) % McFlip.ring_words;
    return true;
}

bool McQueueSkip() { return McQueueFlip(kSkip, 0, 0, 0, nullptr, false); }
