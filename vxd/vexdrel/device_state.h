// Vexdrel's device state: one instance for the device's whole life, written at Device_Init and
// at display-driver registration, read by every handler afterwards.
#pragma once

#include <cstdint>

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
};

extern DeviceState Device;

// Addresses the display driver's registration provides (0 until it has registered).
struct DriverRecords {
    std::uint8_t* DisplayStateRecord;  // the display driver's second record
    std::uint32_t MmioBase;            // linear base of the chip's register block
};

extern DriverRecords Driver;

// DisplayStateRecord +0xD8 bit 5: the driver owns the hardware state.
constexpr std::uint32_t kDisplayStateHwOwnedOffset = 0xD8;
constexpr std::uint8_t kDisplayStateHwOwnedBit = 0x20;
