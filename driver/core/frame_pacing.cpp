// Engine idle, the refresh-period measurement and the frame-pacing mode.
#include "driver/core/frame_pacing.h"

#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/register_access.h"
#include "driver/core/registry_values.h"
#include "driver/core/d3d_context_head.h"

FramePacingState Pacing;

namespace {

// Consecutive Blt-then-Flip pairs counted in frame_count switch pacing on at the 151st pair; at
// the 153rd pair the count before the increment is 152, so pacing switches off and stays off until
// a repeated start or flip resets the count.
constexpr std::uint32_t kPacingOnFrames = 151;
constexpr std::uint32_t kPacingOffFrames = 152;
constexpr std::uint32_t kRetraceBit = 0x08;

// The record DriverInit chose, else GlobalDriverData; this can be null before any DriverInit,
// which pacing_on and FramePacingFlip allow for.
SharedDriverData* record() { return Pacing.pacing_record ? Pacing.pacing_record : GlobalDriverData; }
bool pacing_on(SharedDriverData* sd) { return sd && sdd::PacingWord.get(sd) != 0; }

bool in_retrace(SharedDriverData* sd) { return (ReadMmio8(sd, regblock::InputStatus1) & kRetraceBit) != 0; }

// Refresh period in time-stamp ticks, averaged over five frames.
double measure_refresh_period(SharedDriverData* sd) {
    // Waits out any retrace already in progress, then for the next one to begin, so that timing
    // starts on a retrace edge. Five full cycles follow; if they take 83,333,335 ticks, one period
    // is 16,666,667.
    while (in_retrace(sd)) {
    }
    while (!in_retrace(sd)) {
    }
    const std::uint64_t start = __rdtsc();
    for (int i = 0; i < 5; ++i) {
        while (in_retrace(sd)) {
        }
        while (!in_retrace(sd)) {
        }
    }
    const std::uint64_t end = __rdtsc();
    return TscElapsed(&start, &end) / 5.0;
}

// A NaN fails v > 0 and, like zero or a negative value, gives 0; values at or above 2^32 - 1 clamp
// to 0xFFFFFFFF.
std::uint32_t saturate_u32(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

// Sets the flip queue depth to 4, clears option AA and clears the context's pacing flags.
void switch_off(SharedDriverData* sd) {
    sdd::PacingWord.put(sd, 0);
    sdd::FlipQueueDepth.put(sd, 4);
    sdd::DriverOptions.clear_bits(sd, opt::AA);
    if (Pacing.context) ContextHead(Pacing.context)->pacing_flags = 0;
}

void switch_on(SharedDriverData* sd) {
    // With NoPacing the pacing word stays 0, but AA is still set and the period is still measured;
    // pacing_on then stays false, so the paced part of FramePacingFlip does not run.
    if (!(sdd::AppCompatFlags.get(sd) & appcompat::NoPacing)) sdd::PacingWord.put(sd, 1);
    if (Pacing.context) {
        ContextHead(Pacing.context)->pacing_lod_bias = Pacing.lod_bias;
        if (Pacing.flags & 4) ContextHead(Pacing.context)->pacing_flags = 1;
    }
    sdd::DriverOptions.set_bits(sd, opt::AA);
    // Restarting the counter reopens the early-frame window (frames 48 to 427) that
    // WaitIdleOnEarlyLock tests.
    D3DFrameCounter = 0;
    sdd::RefreshPeriodTsc.put(sd, measure_refresh_period(sd));
}

// Chunks between the one being written and the one the engine reads (-1 without a shadow).
std::int32_t run_ahead_distance(SharedDriverData* sd, std::int32_t chunks) {
    // Takes the chunk being written from the low 16 bits of the current chunk header's first word,
    // and the engine's chunk from the high 16 bits of the shadow tag word. With 64 chunks, current
    // 3 and engine 60, the distance is 3 - 60 + 64 = 7.
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    if (!sdd::StatusShadow.get(sd)) return -1;
    const auto* header = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(cbs::CurrentChunk.get(cb)));
    const std::int32_t current = static_cast<std::int32_t>(chunkhdr::First.get(header) & 0xFFFF);
    const std::int32_t engine = static_cast<std::int32_t>(ReadStatusShadow(sd, ShadowTagAndChunk) >> 16);
    std::int32_t distance = current - engine;
    if (distance < 0) distance += chunks;
    return distance;
}

// Keeps the command buffer from running too far ahead of the engine.
void limit_run_ahead(SharedDriverData* sd) {
    const std::int32_t chunks = static_cast<std::int32_t>(cbs::BufferSize.get(sdd::CmdBuf.get(sd)) / kChunkBytes);
    std::int32_t distance = run_ahead_distance(sd, chunks);
    if (distance < 0) return;
    // Growth is how far the distance rose since the last flip, averaged with the previous growth.
    // Remaining is FRCT minus ring_index. With 4096 chunks, 30 remaining and an averaged growth of
    // 30, the limit is 4096 - 300 = 3796, with a floor of 1024. The loop polls for at most one
    // refresh period while the distance stays above that limit.
    std::int32_t growth = distance - Pacing.last_distance;
    if (growth <= 0) growth = 0;
    Pacing.last_distance = distance;
    const std::int32_t remaining = static_cast<std::int32_t>(sdd::Frct.get(sd)) - static_cast<std::int32_t>(Pacing.ring_index);
    if (growth > 0 && remaining > 0 && distance > 1024) {
        growth = (growth + Pacing.last_growth) / 2;
        std::int64_t limit = chunks - std::int64_t(remaining) * growth / 3;
        if (limit < 1024) limit = 1024;
        const double period = sdd::RefreshPeriodTsc.get(sd);
        const std::uint64_t t0 = __rdtsc();
        for (;;) {
            const std::uint64_t now = __rdtsc();
            if (!(limit < distance) || !(TscElapsed(&t0, &now) < period)) break;
            distance = run_ahead_distance(sd, chunks);
        }
    }
    Pacing.last_growth = growth;
    Pacing.last_distance = distance;
}

}  // namespace

// Skipped entirely while pacing is on and the shortcut is set; otherwise it polls GlobalDriverData
// rather than record().
void WaitForEngineIdle() {
    SharedDriverData* sd = record();
    if (pacing_on(sd) && Pacing.shortcut) return;
    while (IsEngineBusy(GlobalDriverData)) {
    }
}

std::uint32_t FramePacingInit(D3DContext* context, std::uint32_t flags) {
    SharedDriverData* sd = record();
    Pacing.shortcut = 0;
    sdd::PacingWord.put(sd, 0);
    Pacing.context = context;
    Pacing.flags = flags;
    sdd::FlipQueueDepth.put(sd, 4);
    if (context) ContextHead(context)->pacing_flags = 0;
    Pacing.frame_count = 0;
    RegText t;
    // The shortcut is set only when FOURCCZQTC matches the fixed text, ignoring case; the function
    // always returns 0.
    if (QueryRegText(HKEY_CURRENT_CONFIG, "Display\\Settings", "FOURCCZQTC", &t) && TextEqualsNoCase(t.text, "WM5JRK2D"))
        Pacing.shortcut = 1;
    return 0;
}

void FramePacingReset() {
    SharedDriverData* sd = record();
    sdd::PacingWord.put(sd, 0);
    Pacing.shortcut = 0;
    sdd::FlipQueueDepth.put(sd, 4);
    Pacing.frame_count = 0;
}

void FramePacingClearHistory() { Pacing.history = 0; }

void FramePacingFrameStart() {
    // A second frame start with no flip in between restarts the count.
    if (Pacing.blt_seen) Pacing.frame_count = 0;
    Pacing.blt_seen = 1;
    Pacing.flip_seen = 0;
}

void FramePacingFlip() {
    SharedDriverData* sd = record();
    if (!sd || !(sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive)) return;
    // A second flip with no frame start in between restarts the count, so only alternating start
    // and flip pairs advance it.
    if (Pacing.flip_seen) {
        Pacing.frame_count = 0;
    } else if (Pacing.blt_seen) {
        const std::uint32_t n = Pacing.frame_count++;
        if (n >= kPacingOffFrames) switch_off(sd);
        else if (Pacing.frame_count >= kPacingOnFrames && !pacing_on(sd)) switch_on(sd);
    }
    Pacing.blt_seen = 0;
    Pacing.flip_seen = 1;
    if (!pacing_on(sd)) return;

    // After DriverInit or FramePacingClearHistory, the next paced flip restarts the ring at 0.
    if (!Pacing.history) {
        Pacing.ring_index = 0;
        Pacing.history = 1;
    }
    const std::uint32_t index = Pacing.ring_index;
    Pacing.ring[index & 31] = __rdtsc();
    // Spacing begins after 150 paced flips. With AVCT 2 and a period of 16,666,667 ticks, the loop
    // waits until 33,333,334 ticks have passed since the reading two flips back. Each pass
    // rewrites the current slot, so the stored time is when the wait ended.
    if (index > 149) {
        if (Pacing.shortcut) sdd::FlipQueueDepth.put(sd, Pacing.queue_depth_qf);
        const std::uint32_t avct = sdd::Avct.get(sd);
        if (avct <= index) {
            // Space the flips: wait until AVCT refresh periods have passed since AVCT flips ago.
            const std::uint32_t target = saturate_u32(avct * sdd::RefreshPeriodTsc.get(sd));
            const std::uint64_t* then = &Pacing.ring[(index - avct) & 31];
            std::uint64_t* now = &Pacing.ring[index & 31];
            while (target > saturate_u32(TscElapsed(then, now))) *now = __rdtsc();
        }
    }
    Pacing.ring_index = index + 1;

    // The run-ahead limiter runs only with a nonzero FRCT and the RunAheadLimiter hardware flag.
    if (sdd::Frct.get(sd) != 0 && (sdd::HardwareFlags.get(sd) & hwflag::RunAheadLimiter)) limit_run_ahead(sd);
}

double TscElapsed(const std::uint64_t* earlier, const std::uint64_t* later) {
    // The halves are subtracted separately, so an earlier value above the later one gives a
    // negative result. With earlier 0x1_FFFFFFF0 and later 0x2_00000010: 1 * 2^32 + (16 -
    // 4294967280) = 32.
    const std::int64_t high = std::int64_t(*later >> 32) - std::int64_t(*earlier >> 32);
    const double low = double(std::uint32_t(*later)) - double(std::uint32_t(*earlier));
    return double(high) * 4294967296.0 + low;
}

void WaitIdleOnEarlyLock(DDRAWI_DDRAWSURFACE_LCL* surface, SharedDriverData* sd) {
    // Only surfaces with DDSCAPS_3DDEVICE and global flag value 4 wait, and only during frames 48
    // to 427 of D3DFrameCounter; a null surface or global returns at once.
    if (!surface || !surface->lpGbl) return;
    if (D3DFrameCounter >= 48 && D3DFrameCounter < 428 && (surface->ddsCaps.dwCaps & DDSCAPS_3DDEVICE) &&
        (surface->lpGbl->dwGlobalFlags & 4)) {
        while (IsEngineBusy(sd)) {
        }
    }
}

// Waits until a stored number of refresh periods has passed since a stored time-stamp; nothing
// sets either, so it returns at once.
void FramePacingDelay(SharedDriverData* sd) {
    static std::uint64_t since = 0;
    static std::uint32_t periods = 0;
    const double wait = periods * sdd::RefreshPeriodTsc.get(sd);
    std::uint64_t now = __rdtsc();
    while (since && TscElapsed(&since, &now) < wait) now = __rdtsc();
}

void SetMemoryClock(std::uint32_t value1, std::uint32_t value2) {
    // Uses the sequencer index and data ports (0x3C4 and 0x3C5). The first call saves registers
    // 0x10/0x11 and 0x32/0x33; every call then waits for engine idle, writes both values a byte at
    // a time, and sets and then clears bit 0x20 of register 0x15.
    auto seq_read = [](std::uint8_t index) {
        _outp(0x3C4, index);
        return _inp(0x3C5);
    };
    auto seq_write = [](std::uint8_t index, std::uint8_t value) {
        _outp(0x3C4, index);
        _outp(0x3C5, value);
    };
    if (!Pacing.clock_saved) {
        Pacing.clock_saved = 1;
        Pacing.saved_sr10_11 = seq_read(0x10) | (std::uint32_t(seq_read(0x11)) << 8);
        Pacing.saved_sr32_33 = seq_read(0x32) | (std::uint32_t(seq_read(0x33)) << 8);
    }
    WaitForEngineIdle();
    seq_write(0x08, 0x06);
    seq_write(0x10, static_cast<std::uint8_t>(value1));
    seq_write(0x11, static_cast<std::uint8_t>(value1 >> 8));
    seq_write(0x32, static_cast<std::uint8_t>(value2));
    seq_write(0x33, static_cast<std::uint8_t>(value2 >> 8));
    seq_write(0x15, static_cast<std::uint8_t>(seq_read(0x15) | 0x20));
    seq_write(0x15, static_cast<std::uint8_t>(seq_read(0x15) & ~0x20));
    seq_write(0x08, 0x00);
}
