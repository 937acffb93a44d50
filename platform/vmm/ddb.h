// The virtual device descriptor block: the one export of a virtual device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vmm/vxd_regs.h"

// Lays out the 50h-byte descriptor block that a virtual device exports, with a static assertion on
// each field's offset so the struct keeps a fixed binary layout. DDB_Name is eight blank-padded
// bytes. The block ends in the standard tail. The constants give the SDK version word and the
// values for a device with no fixed ID and no fixed initialization order.
constexpr std::uint16_t DDK_VERSION = 0x0400;
constexpr std::uint32_t UNDEFINED_DEVICE_ID = 0;
// Only the top bit is set; this is the value for DDB_Init_Order when no order is asked for.
constexpr std::uint32_t UNDEFINED_INIT_ORDER = 0x80000000u;

struct VxD_Desc_Block {
    std::uint32_t DDB_Next;
    std::uint16_t DDB_SDK_Version;
    std::uint16_t DDB_Req_Device_Number;
    std::uint8_t DDB_Dev_Major_Version;
    std::uint8_t DDB_Dev_Minor_Version;
    std::uint16_t DDB_Flags;
    char DDB_Name[8];  // blank-padded, no terminator
    std::uint32_t DDB_Init_Order;
    // The asserted offsets after this field hold only if VxdProc takes 4 bytes.
    VxdProc DDB_Control_Proc;
    std::uint32_t DDB_V86_API_Proc;
    std::uint32_t DDB_PM_API_Proc;
    std::uint32_t DDB_V86_API_CSIP;
    std::uint32_t DDB_PM_API_CSIP;
    std::uint32_t DDB_Reference_Data;
    // The asserted offset of DDB_Service_Table_Size (34h) holds only if this pointer is 4 bytes
    // wide.
    const VxdProc* DDB_Service_Table_Ptr;
    std::uint32_t DDB_Service_Table_Size;
    std::uint32_t DDB_Win32_Service_Table;
    // The standard tail.
    std::uint32_t DDB_Prev;
    std::uint32_t DDB_Size;  // 0x50
    std::uint32_t DDB_Reserved1;
    std::uint32_t DDB_Reserved2;
    std::uint32_t DDB_Reserved3;
};
// 50h bytes with a function-pointer field and a data-pointer field inside means the header
// compiles only where both are 4 bytes. With 8-byte pointers the struct grows and this assertion
// fails.
static_assert(sizeof(VxD_Desc_Block) == 0x50);
static_assert(offsetof(VxD_Desc_Block, DDB_SDK_Version) == 4);
static_assert(offsetof(VxD_Desc_Block, DDB_Req_Device_Number) == 6);
static_assert(offsetof(VxD_Desc_Block, DDB_Dev_Major_Version) == 8);
static_assert(offsetof(VxD_Desc_Block, DDB_Dev_Minor_Version) == 9);
static_assert(offsetof(VxD_Desc_Block, DDB_Flags) == 0x0A);
static_assert(offsetof(VxD_Desc_Block, DDB_Name) == 0x0C);
static_assert(offsetof(VxD_Desc_Block, DDB_Init_Order) == 0x14);
static_assert(offsetof(VxD_Desc_Block, DDB_Control_Proc) == 0x18);
static_assert(offsetof(VxD_Desc_Block, DDB_V86_API_Proc) == 0x1C);
static_assert(offsetof(VxD_Desc_Block, DDB_PM_API_Proc) == 0x20);
static_assert(offsetof(VxD_Desc_Block, DDB_V86_API_CSIP) == 0x24);
static_assert(offsetof(VxD_Desc_Block, DDB_PM_API_CSIP) == 0x28);
static_assert(offsetof(VxD_Desc_Block, DDB_Reference_Data) == 0x2C);
static_assert(offsetof(VxD_Desc_Block, DDB_Service_Table_Ptr) == 0x30);
static_assert(offsetof(VxD_Desc_Block, DDB_Service_Table_Size) == 0x34);
static_assert(offsetof(VxD_Desc_Block, DDB_Win32_Service_Table) == 0x38);
static_assert(offsetof(VxD_Desc_Block, DDB_Prev) == 0x3C);
static_assert(offsetof(VxD_Desc_Block, DDB_Size) == 0x40);
