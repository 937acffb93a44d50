// DriverInit: binds the library to the display driver's SharedDriverData and fills it.
#include <cstring>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/register_access.h"
#include "driver/d3d/d3d_callbacks.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/video/video_callbacks.h"

namespace {

constexpr DDKERNELCAPS kKernelCapsTemplate = {12, 0x13F, 5};
constexpr std::uint32_t kKernelCapsWithdrawn = 0x104;

template <typename F>
std::uint32_t address_of(F* fn) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(fn));
}

// The address of a field of the record (for the set-up steps that store through it).
template <typename Field>
void* field_address(SharedDriverData* sd, Field) {
    return sd->bytes + Field::offset;
}

// The command buffer must exist, since every writer goes through it, and hold at least three
// chunks: with two, a reset with nothing pending moves to the chunk the idle engine last worked
// on, whose number the engine keeps showing, and the reset would wait for ever for it to leave.
// It must also have its selector: the display driver takes over and numbers the chunks only of a
// buffer handed over with one, so without it every chunk number and position stays 0.
bool command_buffer_usable(SharedDriverData* sd) {
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    if (!cb || !cbs::LockByte.get(cb)) return false;
    return cbs::BufferBase.get(cb) != 0 && cbs::Selector.get(cb) != 0 && cbs::BufferSize.get(cb) >= 3 * kChunkBytes;
}

std::uint32_t fifo_threshold(SharedDriverData* sd) {
    return (sdd::FifoSize1.get(sd) >> 1) + (sdd::FifoSize2.get(sd) >> 1);
}

// Every slot by name: each slot's type admits only its own callback.
constexpr HalCallbackBlock kCallbacks = {
    .Blt = Blt,
    .Flip = Flip,
    .Lock = Lock,
    .Unlock = Unlock,
    .GetBltStatus = GetBltStatus,
    .GetFlipStatus = GetFlipStatus,
    .SetColorKey = SetColorKey,
    .UpdateOverlay = UpdateOverlay,
    .SetOverlayPosition = SetOverlayPosition,
    .DestroySurface = DestroySurface,
    .AddAttachedSurface = AddAttachedSurface,
    .WaitForVerticalBlank = WaitForVerticalBlank,
    .CanCreateSurface = CanCreateSurface,
    .CreateSurface = CreateSurface,
    .GetScanLine = GetScanLine,
    .CreatePalette = CreatePalette,
    .SetPalette = SetPalette,
    .DestroyPalette = DestroyPalette,
    .SetEntries = SetEntries,
    .SetExclusiveMode = SetExclusiveMode,
};

void fill_callback_block(SharedDriverData* sd) {
    sdd::CallbackBlock.put(sd, kCallbacks);
    sdd::GetDriverInfoEntry.put(sd, address_of(GetDriverInfo));
    sdd::HalInfoFlags.set_bits(sd, DDHALINFO_GETDRIVERINFOSET);
}

// The first FIFO level: from the status shadow after two tags, or from the status register.
void read_first_fifo_level(SharedDriverData* sd) {
    if (StatusShadowMode(sd)) {
        const std::uint16_t tag = sdd::NextEventTag.get(sd);
        WriteCommandPort(CmdEventTag(tag));
        WriteCommandPort(CmdEventTag(tag));
        sdd::NextEventTag.put(sd, static_cast<std::uint16_t>(tag + 1));
        sdd::FifoLevel.put(sd, ReadStatusShadow(sd, ShadowEngineStatus) & 0x1FFFFF);
    } else {
        sdd::FifoLevel.put(sd, ReadMmio(sd, regblock::EngineStatus) & 0x1FFFFF);
    }
}

bool processor_has_mmx() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    if (si.dwProcessorType != PROCESSOR_INTEL_PENTIUM) return false;
    int regs[4];
    __cpuid(regs, 1);
    return (static_cast<std::uint32_t>(regs[3]) & (1u << 23)) != 0;
}

}  // namespace

extern "C" DWORD WINAPI DriverInit(DWORD segmented) {
    auto* sd = static_cast<SharedDriverData*>(MapSL(segmented));
    FramePacingClearHistory();
    // A record that cannot be used leaves the record of the processes already bound in place.
    // A threshold of 0 is never met: no FIFO level is below it, so every wait for room would spin.
    if (!sd || !command_buffer_usable(sd) || fifo_threshold(sd) == 0) return 0;
    GlobalDriverData = sd;

    sdd::RecordSize.put(sd, sizeof(SharedDriverData));
    sdd::CurrentOverlay.put(sd, 0);
    sdd::DisplayStartOffset.put(sd, 0);
    sdd::OverlayCount.put(sd, 0);
    sdd::MeasureRefreshRequest.put(sd, 1);
    cbs::DriverFlags.clear_bits(sdd::CmdBuf.get(sd), 0x2E);
    sdd::HardwareFlags.clear_bits(sd, hwflag::Direct3DActive);
    sdd::OverlayBrightness.put(sd, 750);
    sdd::OverlayContrast.put(sd, 10000);
    sdd::OverlayHue.put(sd, 0);
    sdd::OverlaySaturation.put(sd, 10000);

    ReadDriverOptions(sd);

    fill_callback_block(sd);
    BuildD3DDriverData(field_address(sd, sdd::D3DGlobalDriverData), field_address(sd, sdd::D3DCallbacks), sd);

    DDKERNELCAPS caps = kKernelCapsTemplate;
    caps.dwCaps &= ~kKernelCapsWithdrawn;
    sdd::KernelCaps.put(sd, caps);

    InitVideoPortCaps(sd);

    sdd::ContextListHead.put(sd, 0);
    std::memset(FlipTagQueue, 0, sizeof FlipTagQueue);

    CommandPort = (sdd::DriverOptions.get(sd) & opt::ND) ? sdd::VideoMemoryBase.get(sd) : sdd::CommandPort.get(sd);
    FifoThreshold = fifo_threshold(sd);
    read_first_fifo_level(sd);

    sdd::AntiAliasActive.put(sd, 0);
    sdd::AntiAliasBuffer.put(sd, 0);
    sdd::AntiAliasAllocation.put(sd, 0);
    sdd::AntiAliasHeap.put(sd, 0);
    sdd::DepthSurface.put(sd, 0);
    sdd::DepthAllocation.put(sd, 0);
    sdd::OversampleFactor.put(sd, 2);

    sdd::HardwareFlags.clear_bits(sd, hwflag::HasMmx);
    if (processor_has_mmx()) sdd::HardwareFlags.set_bits(sd, hwflag::HasMmx);

    MEMORYSTATUS ms;
    GlobalMemoryStatus(&ms);
    sdd::TotalPhysicalMemory.put(sd, ms.dwTotalPhys);

    Pacing.pacing_record = sd;
    LoadAppSettings(sd);
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(sd));
}

SharedDriverData* GetDriverData(DDRAWI_DIRECTDRAW_GBL* dd) {
    if (dd && dd->dwDriverRecord)
        return reinterpret_cast<SharedDriverData*>(static_cast<std::uintptr_t>(dd->dwDriverRecord));
    return GlobalDriverData;
}
