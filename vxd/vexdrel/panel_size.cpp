// The flat panel's size from the panel timing registers.
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/refresh_state.h"

std::uint32_t GetPanelSize() {
    // A nonzero cached value is returned as it is, so the sequencer is read only on the first call
    // after a reset.
    if (Refresh.PanelWidth) return Refresh.PanelWidth;
    WriteSequencer(0x08, 0x06);
    const std::uint32_t height = (static_cast<std::uint32_t>((ReadSequencer(0x6E) & 0x70) >> 4) << 8 | ReadSequencer(0x69)) + 1;
    const std::uint32_t width = ((static_cast<std::uint32_t>((ReadSequencer(0x66) & 0xFD) >> 1) << 8 | ReadSequencer(0x61)) + 1) * 8;
    // Height goes in the high word and width in the low word: a 1024 x 600 panel gives 0x02580400.
    Refresh.PanelWidth = height << 16 | (width & 0xFFFF);
    return Refresh.PanelWidth;
}
