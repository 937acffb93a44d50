// Vexdrel's device state: one instance for the device's whole life, written at Device_Init and
// at display-driver registration, read by every handler afterwards.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/vmm/vdd.h"
#include "platform/vmm/vmm.h"

// RegisterAccessFlags bits.
constexpr std::uint32_t kRegAccessExtendedId = 0x01;   // identifies itself through CR2D-CR2F
constexpr std::uint32_t kRegAccessRegisterBlock = 0x02;  // has a memory-mapped register block
// ChipFlags bits.
constexpr std::uint8_t kChipFlagVmNotify = 0x01;        // VM notifications, interrupt-mask handling
constexpr std::uint8_t kChipFlagStreamsSaved = 0x02;    // run-time: streams state saved
constexpr std::uint8_t kChipFlagClass45Layout = 0x04;   // class 4/5 register layout
// ChipClass bits.
constexpr std::uint8_t kClassTwoUnits = 0x01;
constexpr std::uint8_t kClassRegisterVariant = 0x02;
constexpr std::uint8_t kClassCommandBuffers = 0x04;

constexpr std::uint32_t kEngineStatusPort = 0x9AE8;

struct DeviceState {
    VMHANDLE SystemVm;
    std::uint8_t NonVgaAdapter;
    DISPLAYINFO DisplayInfo;
    std::uint32_t VddReserveBytes;
    std::uint32_t VgaGraphicsWindow;
    std::uint32_t VgaTextWindow;
    std::uint32_t ChipId;
    std::uint8_t ChipRevision;
    std::uint8_t ChipClass;
    std::uint8_t ChipFlags;
    std::uint8_t NewBankRegister;
    std::uint32_t RegisterAccessFlags;
    std::uint32_t EngineStatusRegister;
    std::uint32_t StreamsFifoRegister;
    std::uint8_t StreamsModeBits;
    std::uint8_t Cr36LowBits;
    std::uint8_t MemoryClockWorkaround;
    std::uint8_t BiosScratchIndex1, BiosScratchValue1;
    std::uint8_t BiosScratchIndex2, BiosScratchValue2;
    std::uint8_t Pci0486Present;
    std::uint32_t BroadcastHookHandle;
    std::uint32_t VramSize;
    char BiosIdText1[16];
    char BiosIdText2[16];
    std::uint16_t BiosIdMissing;
    std::uint32_t VmCbOffset;
    VxdProc OldMiscOutputHandler;
    VMHANDLE SpecialVm1, SpecialVm2;
    std::uint8_t VmCount;
    std::uint8_t VmNotifyCount;
    std::uint32_t DosVmCount;  // DOS VMs alive (created and not yet destroyed) on notifying chips
};

extern DeviceState Device;

// What the display driver's registration provides and what Vexdrel keeps of it (0 until the
// driver has registered).
struct DriverRecords {
    std::uint32_t CmdBufStateAddress;        // the driver's command-buffer record
    std::uint32_t LockBytePointer;           // copy of its +0x00: the lock byte's address
    std::uint32_t EngineOwnerAddress;        // copies of +0x5A, +0x5E, +0x62 for the kernel-mode
    std::uint32_t FifoLimitAddress;          // transfer: the engine-ownership dword, the FIFO
    std::uint32_t FifoStatusAddress;         // limit and the FIFO status
    std::uint32_t EngineModeWordAddress;     // DS:SI
    std::uint32_t Cr53ValueMaskAddress;      // DS:DI: a CR53 value and the mask of its bits
    std::uint16_t WindowPositionCr5A;        // CRTC index/value words: 0x5A | CL << 8
    std::uint16_t WindowPositionCr59;        // and 0x59 | CH << 8
    std::uint8_t LinearWindowSizeCode;       // 1 = 1 MB, 2 = 2 MB, 3 = 4 MB
    std::uint8_t SkipWriteCombining;
    std::uint16_t Selector52;                // the selectors registered last time with the VDD
    std::uint16_t Selector56;
    std::uint16_t RegisterBlockSelector;
    std::uint16_t FrameBufferSelector;
    std::uint32_t MmioBase;                  // linear base of the chip's register block
    std::uint32_t CommandWindow;             // MmioBase + 0x10000
    std::uint8_t WriteCombiningDone;
    std::uint8_t RegisteredMiscOutput;       // Misc Output as read back through 3CCh
    std::uint8_t* DisplayStateRecord;        // the display driver's second record
    std::uint8_t DriverRegistered;           // 0xFF after the first registration
    std::uint16_t DataPageSelector;          // the +0x4E page locked last: its selector, linear
    std::uint32_t DataPageLinear;            // address and physical address
    std::uint32_t DataPagePhysical;
};

extern DriverRecords Driver;

// DisplayStateRecord +0xD8 bit 5: the driver owns the hardware state.
constexpr std::uint32_t kDisplayStateHwOwnedOffset = 0xD8;
constexpr std::uint8_t kDisplayStateHwOwnedBit = 0x20;

// Whether ChipId is one of `ids`.
inline bool ChipIsOneOf(std::initializer_list<std::uint32_t> ids) {
    for (std::uint32_t id : ids)
        if (id == Device.ChipId) return true;
    return false;
}
