// The kernel-mode DirectDraw side of the platform: the table of a display mini-VDD's kernel-mode
// video callbacks, which the video capture drivers' support fetches through a device I/O control.
#pragma once

#include <cstddef>
#include <cstdint>

// Sixteen u32: a context value, then the callbacks' addresses.
struct DDMINIVDDTABLE {
    std::uint32_t Context;
    std::uint32_t GetIRQInfo;
    std::uint32_t IsOurIRQ;
    std::uint32_t EnableIRQ;
    std::uint32_t SkipNextField;
    std::uint32_t BobNextField;
    std::uint32_t SetState;
    std::uint32_t Lock;
    std::uint32_t FlipOverlay;
    std::uint32_t FlipVideoPort;
    std::uint32_t GetPolarity;
    std::uint32_t Reserved1;
    std::uint32_t GetCurrentAutoflip;
    std::uint32_t GetPreviousAutoflip;
    std::uint32_t Transfer;
    std::uint32_t GetTransferStatus;
};
static_assert(sizeof(DDMINIVDDTABLE) == 64);
static_assert(offsetof(DDMINIVDDTABLE, GetIRQInfo) == 4);
static_assert(offsetof(DDMINIVDDTABLE, Reserved1) == 44);
static_assert(offsetof(DDMINIVDDTABLE, GetTransferStatus) == 60);
