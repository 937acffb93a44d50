// Motion-compensated video surfaces (FourCC "MCZq"), as surface creation and destruction hand
// them over and as the overlay shows them.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

DWORD McCreateSurface(DDHAL_CREATESURFACEDATA* data);
DWORD McDestroySurface(DDHAL_DESTROYSURFACEDATA* data);
// Shows the current picture of a motion-compensated surface on the overlay.
void McDisplayPicture(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* surface);

// The library-wide motion-compensation state that the overlay reads and leaves values in (the
// motion-compensated surfaces own the rest of it).
struct McState {
    std::uint32_t flags;            // mcstate bits
    std::uint32_t width_word;       // the picture's width word (the chroma stride is built from it)
    std::uint32_t picture_address;  // the current picture buffer (0: none yet)
    std::uint32_t source_top, source_left;
    std::uint32_t dest_top;  // the flip thread's scan-line threshold (read by its timer)
    // The overlay values UpdateOverlay leaves under MCZqINYUV for the pictures to program.
    std::uint32_t window_start, window_size, stream_control, horizontal_scale, vertical_scale, vertical_second,
        accumulator, stride, chroma_stride;
};
namespace mcstate {
constexpr std::uint32_t PanelBuffer = 1u << 1;    // the panel-expansion buffer exists
constexpr std::uint32_t FlipThread = 1u << 2;     // the flip thread runs
constexpr std::uint32_t ShownAsYuv = 1u << 3;     // 2 x destination width >= source width under MCZqINYUV
constexpr std::uint32_t OverlayValues = 1u << 4;  // UpdateOverlay has left overlay values
constexpr std::uint32_t PictureRun = 1u << 6;
}  // namespace mcstate
extern McState McOverlayState;
// Puts McOverlayState back to its state at load: every surface set starts from it.
void ResetMcOverlayState();

// Whether the surface set's surface is the current overlay, the one shown: only then do its
// pictures reach the overlay.
bool McSetShown(SharedDriverData* sd);
// The overlay was hidden or programmed anew: the next picture shown programs every overlay value,
// even when it is the picture shown last.
void McOverlayChanged();
// SetOverlayPosition moved the current overlay to `start` (as the window start register takes
// it): the surface set, when it is the one shown, keeps the position for its pictures.
void McOverlayMoved(SharedDriverData* sd, std::uint32_t start);

// The requests a client leaves in the interface record for Unlock: submit the picture's command
// lists (0 when no list buffer came free in time), a 3D-engine pass over a decoded picture, wait
// for the engine (showing a picture is McDisplayPicture above).
std::uint32_t McRunPicture(SharedDriverData* sd);
void McComposite(SharedDriverData* sd);
void McWaitIdle(SharedDriverData* sd);
