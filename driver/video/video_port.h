// What the video-port callbacks share: the port kinds, the registry switches, the line-drop
// masks, and the kind-5 reset sequence.
#pragma once

#include <cstdint>

#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi_video.h"

// The port kind (SharedDriverData +0x3E4) by chip, and the switches (+0x446).
namespace vpswitch {
constexpr std::uint32_t InvertWeave = 1u << 0;
constexpr std::uint32_t InvertBob = 1u << 1;
constexpr std::uint32_t LpbveuOff = 1u << 2;
}  // namespace vpswitch

constexpr std::int32_t kLineDropMaskCount = 48;  // two runs: 32 entries (index k keeps 31 - k of 32 lines), 16
// The vertical line-drop mask of index k (the table at +0x3EE); -1 for a negative index, the
// table's last entry for an index beyond it.
std::uint32_t LineDropMask(std::int32_t index);

// The reset sequence of kind-5 ports, run only while both counters (+0x3AA, +0x3AE) are 0.
void Kind5ResetSequence(SharedDriverData* sd);
bool Kind5ResetAllowed(SharedDriverData* sd);

// Waits for the start (begin) or the end of a field of the incoming video, `timeout_ms` at most
// (1000 at most); DD_OK, DDERR_VIDEONOTACTIVE when the time ran out, DDERR_UNSUPPORTED for a
// request or port kind that has no such wait.
HRESULT WaitForField(SharedDriverData* sd, DWORD request, DWORD timeout_ms, DWORD vbi_lines);
