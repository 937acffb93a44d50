// The command port, flow control, event tags and the engine-busy test.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/core/register_access.h"
#include "driver/core/d3d_context_head.h"
#include "platform/chip/mmio.h"

std::uint32_t CommandPort = 0;
std::uint32_t FifoThreshold = 0;

namespace {
constexpr std::uint32_t kShadowLevelMask = 0x1FFFF0;
constexpr std::uint32_t kRegisterLevelMask = 0x1FFFFF;

// The room a wait asks for: `words` plus its spare words, but never more than an empty FIFO has
// below the threshold (T - 1), so a wait for more ends when the FIFO is empty instead of never.
std::uint32_t room_below_threshold(std::uint32_t words, std::uint32_t spare) {
    const std::uint64_t room = std::uint64_t{words} + spare;
    return room < FifoThreshold ? static_cast<std::uint32_t>(room) : FifoThreshold - 1;
}

std::uint32_t shadow_level(SharedDriverData* sd) { return ReadStatusShadow(sd, ShadowEngineStatus) & kShadowLevelMask; }
std::uint32_t register_level(SharedDriverData* sd) {
    return ReadMmio(sd, regblock::EngineStatus) & kRegisterLevelMask;
}
}  // namespace

void WriteCommandPort(std::uint32_t word) { chip::mmio_write32(CommandPort, word); }

void WriteEventTagToPort(SharedDriverData* sd) {
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    WriteCommandPort(CmdEventTag(tag));
    sdd::NextEventTag.put(sd, static_cast<std::uint16_t>(tag + 1));
}

std::uint32_t ReadStatusShadow(SharedDriverData* sd, int index) {
    const std::uint32_t shadow = sdd::StatusShadow.get(sd);
    return shadow ? chip::mmio_read32(shadow + 4u * static_cast<std::uint32_t>(index)) : 0;
}

bool StatusShadowMode(SharedDriverData* sd) {
    return (sdd::HardwareFlags.get(sd) & hwflag::StatusShadowMode) && sdd::StatusShadow.get(sd) != 0;
}

std::uint16_t EngineEventTag(SharedDriverData* sd) {
    if (sdd::StatusShadow.get(sd)) return static_cast<std::uint16_t>(ReadStatusShadow(sd, ShadowTagAndChunk));
    return static_cast<std::uint16_t>(ReadMmio(sd, regblock::EventTag));
}

// Waits until the command FIFO has room for n words (only with option WF).
void FlowControlWait(SharedDriverData* sd, std::uint32_t n) {
    if (!(sdd::DriverOptions.get(sd) & opt::WF)) return;
    if (StatusShadowMode(sd)) {
        if (shadow_level(sd) >= FifoThreshold) {
            WriteEventTagToPort(sd);
            while (shadow_level(sd) >= FifoThreshold) {
            }
        }
        return;
    }
    const std::uint32_t room = room_below_threshold(n, 0);
    std::uint32_t level = sdd::FifoLevel.get(sd);
    while (std::uint64_t{level} + room >= FifoThreshold) {
        level = register_level(sd);
        sdd::FifoLevel.put(sd, level);
    }
}

// The motion-compensation variant: the status source is chosen by option MCZqUSEMMIO; without
// a status shadow the level comes from the status register whatever the option says.
void WaitForFifoSpace(std::uint32_t n) {
    SharedDriverData* sd = GlobalDriverData;
    if ((sdd::DriverOptions.get(sd) & opt::MCZqUSEMMIO) || sdd::StatusShadow.get(sd) == 0) {
        const std::uint32_t room = room_below_threshold(n, 30);
        while (std::uint64_t{register_level(sd)} + room >= FifoThreshold) SpinDelay(10);
        return;
    }
    const std::uint32_t room = room_below_threshold(n, 10);
    if (shadow_level(sd) >= FifoThreshold) WriteEventTagToPort(sd);
    while (std::uint64_t{shadow_level(sd)} + room >= FifoThreshold) {
    }
}

std::uint16_t GetEventTag() {
    SharedDriverData* sd = GlobalDriverData;
    if (sdd::DriverOptions.get(sd) & opt::MCZqUSEMMIO)
        return static_cast<std::uint16_t>(ReadMmio(sd, regblock::EventTag) & 0xFFFF);
    return EngineEventTag(sd);
}

bool EventTagPending(std::uint16_t tag, D3DContext* context) {
    D3DContextHead* head = ContextHead(context);
    SharedDriverData* sd = head && head->owner ? head->owner : GlobalDriverData;
    if (sdd::PacingWord.get(sd) != 0 || tag == 0xFFFF) return false;
    const std::uint16_t now = EngineEventTag(sd);
    if (tag == now) return false;
    const std::int32_t d = std::int32_t(now) - std::int32_t(tag);
    return d > 0 ? d > 0xDFFC : d >= -8194;
}

std::uint32_t IsEngineBusy(SharedDriverData* sd) {
    if (Pacing.flags & 2) CmdBufKick(sd);
    std::uint32_t status;
    const bool shadow = StatusShadowMode(sd);
    if (shadow) {
        // Tag the stream twice and wait until the engine has reached the tag.
        const std::uint16_t tag = sdd::NextEventTag.get(sd);
        WriteCommandPort(CmdEventTag(tag));
        WriteCommandPort(CmdEventTag(tag));
        const std::uint16_t next = static_cast<std::uint16_t>(tag + 1);
        sdd::NextEventTag.put(sd, next);
        while (static_cast<std::uint16_t>(ReadStatusShadow(sd, ShadowTagAndChunk) + 1) != next) {
        }
        status = ReadStatusShadow(sd, ShadowEngineStatus);
    } else {
        status = ReadMmioSync(sd, regblock::EngineStatus);
    }
    return EngineStatusIdle(status, shadow) ? 0 : 1;
}

bool EngineStatusIdle(std::uint32_t status, bool shadow) {
    if (Pacing.flags & 1) {
        const std::uint32_t idle_bits = shadow ? 0x0C000000u : 0x00C00000u;
        return (status & idle_bits) == idle_bits && (status & 0x1FFFFF) == 0;
    }
    return (status & 0x0C000000u) == 0x0C000000u && (status & 0xFFFF) == 0;
}
