// The chip's interrupt as the kernel-mode video callbacks and the VIP bus share it: the IRQ
// number, its virtualisation with the VPICD, and who uses it.
#pragma once

#include <cstdint>

#include "platform/vmm/vpicd.h"

struct KernelVideoState {
    std::uint32_t PendingFlipAddress;
    std::uint32_t IrqEnables;
    std::uint32_t RequestedIrqEnables;
    std::uint32_t FieldState;
    std::uint32_t ChipIrq;       // 0 until known
    std::uint32_t IrqCallback;
    std::uint32_t IrqContext;
    std::uint32_t LastTransferId;
    std::uint32_t KernelIrqInUse;
    std::uint32_t VipCallback;   // the VIP bus's interrupt callback
    std::uint32_t PendingEvent;  // the priority event handle
    std::uint32_t IrqHandle;     // 0: not virtualised
    VPICD_IRQ_Descriptor IrqDescriptor;
    std::uint32_t SavedIrqStatus;
    std::uint32_t SavedVideoPortControl;
    std::uint32_t TransferChunk;
    std::uint32_t TransferLineOverride;  // 0: none
    std::uint32_t TransferFifoLimit;
    std::uint32_t TransferUsesEngine;
};

extern KernelVideoState KernelVideo;

constexpr std::uint32_t kDefaultTransferChunk = 640;

// Virtualises the chip's IRQ (asking for its number first when it is not known); true when a
// handle is held afterwards.
bool VirtualizeChipIrq();
void UnvirtualizeChipIrq();
