// The video interface port (VIP) bus, offered to kernel-mode capture drivers through an
// interface opened by GUID: bus control (probe, open, close, device control) and bus access
// (register and FIFO reads and writes, interrupt callbacks), with eight device slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/guid.h"

// The caller's record of both entry points.
struct VipRequest {
    std::uint32_t Command;
    std::uint32_t Handle;    // open, close; probe result: the first device id
    std::uint32_t Slot;      // 1-8: result of open, input of every other command
    std::uint32_t Flags;     // access flags; device control: the sub-function
    std::uint32_t Status;
    std::uint32_t Value;     // single access; probe: second id; callback context; device control value
    std::uint32_t Buffer;    // block and list accesses
    std::uint32_t Length;    // bytes (block), entries (list); 1, 2 or 4 after a single access
    std::uint32_t Port;      // register or FIFO port; device number 0-3 (probe, open)
    std::uint32_t Reserved;
    std::uint32_t Callback;  // set interrupt callback
};
static_assert(sizeof(VipRequest) == 0x2C);
static_assert(offsetof(VipRequest, Status) == 0x10);
static_assert(offsetof(VipRequest, Port) == 0x20);
static_assert(offsetof(VipRequest, Callback) == 0x28);

// Commands.
constexpr std::uint32_t kVipProbe = 1, kVipOpen = 2, kVipRead = 3, kVipWrite = 4, kVipSetCallback = 7;
constexpr std::uint32_t kVipClose = 10, kVipDeviceControl = 16;
// Access flags.
constexpr std::uint32_t kVipTwoBytes = 0x02, kVipFourBytes = 0x04, kVipBlock = 0x08, kVipRegisterList = 0x10;
constexpr std::uint32_t kVipRegisterSpace = 0x40;
// Statuses.
constexpr std::uint32_t kVipSuccess = 0;
constexpr std::uint32_t kVipDone = 1;
constexpr std::uint32_t kVipProbeTimeout = 0x80000000;
constexpr std::uint32_t kVipNoHandler = 0x80000001;
constexpr std::uint32_t kVipBusy = 0x80000002;
constexpr std::uint32_t kVipNoFreeSlot = 0x80000003;
constexpr std::uint32_t kVipSlotNotOpen = 0x80000004;
constexpr std::uint32_t kVipNotSupported = 0x80000007;
constexpr std::uint32_t kVipBadParameter = 0xC000000D;
constexpr std::uint32_t kVipCallbackRefused = 0xC0000001;
constexpr std::uint32_t kVipGuidNotSupported = 0xC0000002;

// A slot's interrupt callback: called with its context; 1 = handled (no further callbacks).
typedef std::uint32_t (*VipCallbackProc)(std::uint32_t context);
typedef std::uint32_t (*VipBusProc)(std::uint32_t context, VipRequest* request);
typedef std::uint32_t (*InterfaceQueryProc)(std::uint32_t context, const GUID* guid, void* record);
typedef std::uint32_t (*TransferLimitProc)(std::uint32_t context, std::uint32_t value);
typedef std::uint32_t (*TransferValueProc)(std::uint32_t context, std::uint32_t* out);

struct VipDeviceSlot {
    std::uint32_t Handle;
    std::uint32_t Device;
    std::uint32_t InUse;
    std::uint32_t Callback;
    std::uint32_t Context;
};

constexpr std::uint32_t kVipSlots = 8;

struct VipBusState {
    VipDeviceSlot Slots[kVipSlots];  // slot n is Slots[n - 1]
    std::uint32_t VipTiming;
    std::uint32_t VipBusy;           // kVipBusy while a write is in progress
    std::uint32_t InterfaceCookie;
};

extern VipBusState VipBus;

extern const GUID kVipInterfaceReference;  // {E3F5D200-6714-11D1-9065-00A02481E06C}
extern const GUID kVipBusGuid;             // {57B18CA0-8742-11D1-9065-00A02481E06C}
extern const GUID kTransferSettingsGuid;   // {D159B540-6E97-11D2-8E62-00AA00CFD931}

std::uint32_t VipBusControl(std::uint32_t context, VipRequest* request);
std::uint32_t VipBusAccess(std::uint32_t context, VipRequest* request);
void VipInit();
// Calls the open slots' callbacks in order until one answers 1.
void VipDispatchCallbacks();
// Switches the VIP interrupt on with a callback (false when the IRQ cannot be had: then no
// callback is kept) or off with none.
typedef void (*VipInterruptProc)();
bool SetVipInterruptCallback(VipInterruptProc callback);
// The number of slots with a callback.
std::uint32_t VipCallbackCount();

// The interface by GUID.
std::uint32_t InterfaceOpen(std::uint32_t context, std::uint32_t open, void* record);
std::uint32_t InterfaceAccess(std::uint32_t context, void* record);
std::uint32_t InterfaceQuery(std::uint32_t context, const GUID* guid, void* record);
std::uint32_t SetTransferLineLimit(std::uint32_t context, std::uint32_t value);
std::uint32_t GetTransferInterfaceValue(std::uint32_t context, std::uint32_t* out);

// The two ids of a device (registers 0-3 and 4-7 as byte 1 << 24 | byte 0 << 16 | byte 3 << 8 |
// byte 2); false on a time-out.
bool VipReadDeviceIds(std::uint32_t device, std::uint32_t* first, std::uint32_t* second);
// Eight upper-case hexadecimal digits (no terminator).
void FormatHex32(char* out, std::uint32_t value);
// A fixed probe, open, register and FIFO sequence against device 0 (not called by the driver).
void VipSelfTest();

// Puts the I2C and VIP buses, the register window and the chip IRQ's state back to a freshly
// loaded image's.
void ResetBusState();
