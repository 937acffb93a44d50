// Shared between the files of Blt: a surface as the 2D engine sees it, and the stretch paths.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"

struct BltSurface {
    DDRAWI_DDRAWSURFACE_LCL* lcl;
    DDPIXELFORMAT pf;
    std::uint32_t bpp;
    std::uint32_t stride;   // bytes, as the engine steps
    std::uint32_t offset;   // from the video-memory base
    bool tiled;             // the engine addresses it in the tiled layout
};

// True when the engine sees surfaces tiled for a blit to `dest` (tiled mode, no overlay).
bool TiledForEngine(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* dest);
BltSurface DescribeDest(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* dest);
// True when the engine (or the processor through the tiling window) may write the destination's
// pixels as a surface it sees tiled or linear: a surface in local video memory; of a texture, only
// a level stored tiled at its format's own depth while the engine sees it tiled and its memory
// holds that stored form (HoldsStoredForm: not rows an in-place lock left there). Any other texture level (smaller than a tile, compressed, kept in a
// form of the driver's own) is the runtime's to write, through Lock and Unlock.
bool EngineWritesDest(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* dest);
// True when the engine or the processor may read the source's pixels in a blit to `dest`: any
// surface but a texture; of a texture, a level in local video memory that EngineWritesDest would
// write, read in its tiled form. Any other texture is the runtime's to read, through Lock.
bool EngineReadsSource(SharedDriverData* sd, const DDRAWI_DDRAWSURFACE_LCL* source, const DDRAWI_DDRAWSURFACE_LCL* dest);
// A source (or pattern) as the engine reads it in a blit to `dest`: tiled when it sees `dest` tiled.
BltSurface DescribeSource(SharedDriverData* sd, DDRAWI_DDRAWSURFACE_LCL* source, const DDRAWI_DDRAWSURFACE_LCL* dest);

// True when the processor may copy pixels of one format as pixels of the other: the same kind,
// depth and masks (or FourCC code).
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b);

// Non-zero when the source stride is beyond the engine's stretch (the processor stretches).
std::uint32_t StrideExceedsEngine(DDHAL_BLTDATA* data, std::uint32_t source_flags, std::uint32_t source_bpp,
                                  std::uint32_t source_stride);
// Who stretches: the processor, or the engine in one pass or in two (left and right halves).
enum class StretchPath { Processor, OneEnginePass, TwoEnginePasses };
StretchPath ChooseStretchPath(DDHAL_BLTDATA* data, const BltSurface& src);
// A stretched or format-changing copy between local surfaces; answers ddRVal.
HRESULT StretchBlt(DDHAL_BLTDATA* data, SharedDriverData* sd, const BltSurface& src, const BltSurface& dst);
