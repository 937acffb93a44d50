// The Windows 9x virtual machine manager as a virtual device sees it: control messages, VM
// handles and their control blocks, the services the system's devices call. Declared from what
// the devices need; the test side is control.h.
#pragma once

#include <cstdint>

#include "platform/vmm/vxd_regs.h"
#include "platform/win32/registry.h"

// ---- Control messages (EAX of a control procedure) ----------------------------------------------
constexpr std::uint32_t Sys_Critical_Init = 0x00;
constexpr std::uint32_t Device_Init = 0x01;
constexpr std::uint32_t System_Exit = 0x05;
constexpr std::uint32_t Create_VM = 0x07;
constexpr std::uint32_t VM_Init = 0x09;
constexpr std::uint32_t Destroy_VM = 0x0C;
constexpr std::uint32_t Sys_Dynamic_Device_Init = 0x1B;
constexpr std::uint32_t Sys_Dynamic_Device_Exit = 0x1C;
constexpr std::uint32_t W32_DeviceIoControl = 0x23;

// ---- Virtual machines ---------------------------------------------------------------------------
// A VM handle is the address of its control block.
typedef std::uint32_t VMHANDLE;

// The registers of a VM's client (its real-mode or protected-mode program).
struct Client_Reg_Struc {
    std::uint32_t Client_EDI, Client_ESI, Client_EBP, Client_ESP;
    std::uint32_t Client_EBX, Client_EDX, Client_ECX, Client_EAX;
    std::uint32_t Client_EIP, Client_EFlags;
    std::uint16_t Client_CS, Client_SS, Client_DS, Client_ES, Client_FS, Client_GS;
};

// A saved copy of a client's registers (Save_Client_State / Restore_Client_State).
struct Client_State_Buffer {
    Client_Reg_Struc regs;
};

struct VmControlBlock {
    std::uint32_t CB_VM_Status;
    Client_Reg_Struc* CB_Client_Pointer;
    std::uint32_t CB_VMID;
    std::uint32_t CB_High_Linear;  // linear address of the VM's first megabyte (V86 address 0)
    // Per-device areas follow; _Allocate_Device_CB_Area hands out offsets from the block's start.
};

VMHANDLE Get_Sys_VM_Handle();
VMHANDLE Get_Cur_VM_Handle();
// Version as major << 8 | minor (4.00 for Windows 95, 4.10 for Windows 98).
std::uint32_t Get_VMM_Version();
// Offset of the new area in every VM's control block; 0 on failure.
std::uint32_t _Allocate_Device_CB_Area(std::uint32_t bytes, std::uint32_t flags);

// SYSTEM.INI: the value of `key` in [section] as a decimal number, or `default_value`.
std::int32_t Get_Profile_Decimal_Int(const char* section, const char* key, std::int32_t default_value);

// VM information of the shell: bit 2 = the VM runs in a window.
constexpr std::uint32_t SVMI_WINDOWED = 0x0004;
std::uint32_t SHELL_GetVMInfo(VMHANDLE vm);

// A broadcast hook receives every system broadcast; its result is the answer (1 = grant).
typedef std::uint32_t (*SystemBroadcastProc)(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam,
                                             std::uint32_t reference);
// Handle of the hook, 0 on failure.
std::uint32_t _SHELL_HookSystemBroadcast(SystemBroadcastProc hook, std::uint32_t reference, std::uint32_t flags);
void _SHELL_UnhookSystemBroadcast(std::uint32_t handle);
// Sends a message to every top-level window of the system VM (asynchronously; the result says
// whether it was queued).
bool _SHELL_BroadcastSystemMessage(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
// Gives up the rest of the time slice for about `ms` milliseconds (others run meanwhile).
void Time_Slice_Sleep(std::uint32_t ms);

// ---- Events and nested execution ----------------------------------------------------------------
// Schedules `callback` in `vm` (EBX = vm, EDX = reference when it runs). Returns the event handle.
std::uint32_t Call_Restricted_Event(std::uint32_t priority_boost, VMHANDLE vm, std::uint32_t flags,
                                    std::uint32_t reference, VxdProc callback, std::uint32_t timeout);
std::uint32_t Call_Priority_VM_Event(std::uint32_t priority_boost, VMHANDLE vm, std::uint32_t flags,
                                     std::uint32_t reference, VxdProc callback, std::uint32_t timeout);
// Cancels a scheduled priority event that has not run yet (its handle as the scheduling returned).
void Cancel_Priority_VM_Event(std::uint32_t event);
// Nested execution in the current VM.
void Save_Client_State(Client_State_Buffer* buffer);
void Restore_Client_State(const Client_State_Buffer* buffer);
void Begin_Nest_Exec();
void End_Nest_Exec();
// Runs the VM's handler of software interrupt `number` with the current client registers.
void Exec_Int(std::uint8_t number);
// The current VM's client registers.
Client_Reg_Struc* Get_Cur_Client_Regs();

// ---- Port and interrupt hooks -------------------------------------------------------------------
// An I/O trap handler gets EBX = VM, ECX = access type, EDX = port, EAX = data (an input answers
// in EAX). Access types (this stand-in's numbering; handlers compare with the names):
constexpr std::uint32_t BYTE_INPUT = 0x00;
constexpr std::uint32_t BYTE_OUTPUT = 0x04;
constexpr std::uint32_t WORD_INPUT = 0x08;
constexpr std::uint32_t WORD_OUTPUT = 0x0C;
constexpr std::uint32_t OUTPUT = 0x04;  // the output bit of an access type
constexpr std::uint32_t WORD_IO = 0x08;  // the word bit of an access type
bool Install_IO_Handler(std::uint16_t port, VxdProc handler);  // false: the port is taken
bool Remove_IO_Handler(std::uint16_t port);
void Enable_Global_Trapping(std::uint16_t port);
void Disable_Global_Trapping(std::uint16_t port);
// V86 interrupt chain hook: the hook gets EAX = interrupt, EBX = VM; carry set = not consumed.
bool Hook_V86_Int_Chain(std::uint8_t number, VxdProc hook);  // false: not hooked
bool Unhook_V86_Int_Chain(std::uint8_t number, VxdProc hook);

// ---- Memory -------------------------------------------------------------------------------------
// Linear address of a physical range; 0xFFFFFFFF when it cannot be mapped.
std::uint32_t _MapPhysToLinear(std::uint32_t physical, std::uint32_t bytes, std::uint32_t flags);

// The VMM's paging figures (this stand-in fills the physical page counts).
struct DemandInfoStruc {
    std::uint32_t LargestFreeLinear;
    std::uint32_t PhysicalPages;      // +4: pages of physical memory in the machine
    std::uint32_t FreePhysicalPages;  // +8
    std::uint32_t Reserved[9];
};
static_assert(sizeof(DemandInfoStruc) == 48);
void _GetDemandPageInfo(DemandInfoStruc* info, std::uint32_t flags);

constexpr std::uint32_t PG_SYS = 1;  // page type: system pages (this stand-in's numbering)
// The one _PageAllocate flag this stand-in interprets: the pages are physically contiguous.
constexpr std::uint32_t PAGE_FLAG_CONTIGUOUS = 0x04;
// Allocates pages below physical page `max_phys` (exclusive; 0: anywhere) and at or above
// `min_phys`, the first physical page aligned to `align_mask` + 1 pages; answers the linear
// address (0 on failure) and the first page's physical address in *physical.
std::uint32_t _PageAllocate(std::uint32_t pages, std::uint32_t type, VMHANDLE vm, std::uint32_t align_mask,
                            std::uint32_t min_phys, std::uint32_t max_phys, std::uint32_t* physical,
                            std::uint32_t flags);
bool _PageFree(std::uint32_t linear, std::uint32_t flags);
// Copies `count` page-table entries starting at linear page `page` (physical page in bits
// 12-31); false when they cannot be read.
bool _CopyPageTable(std::uint32_t page, std::uint32_t count, std::uint32_t* entries, std::uint32_t flags);
// Permission word of each page = (old & and_mask) | or_mask, and the same for the page-table
// entry's writable and user bits as mask bits 17 and 18; nonzero on success, 0 when a page is not
// present.
std::uint32_t _PageModifyPermissions(std::uint32_t page, std::uint32_t pages, std::uint32_t and_mask,
                                     std::uint32_t or_mask);
// Locks present pages in memory (counted); false when a page is not present.
bool _LinPageLock(std::uint32_t page, std::uint32_t pages, std::uint32_t flags);
bool _LinPageUnLock(std::uint32_t page, std::uint32_t pages, std::uint32_t flags);

// AGP memory: reserves pages of the graphics aperture (linear address, 0 on failure; the
// aperture address of the first page in *device_address); they can be touched only once committed.
constexpr std::uint32_t GART_UNCACHED = 1;
constexpr std::uint32_t GART_WRITE_COMBINED = 2;
std::uint32_t _GARTReserve(std::uint32_t device_object, std::uint32_t pages, std::uint32_t align_mask,
                           std::uint32_t* device_address, std::uint32_t flags);
bool _GARTCommit(std::uint32_t linear, std::uint32_t page_offset, std::uint32_t pages, std::uint32_t* physical_array,
                 std::uint32_t flags);
bool _GARTUnCommit(std::uint32_t linear, std::uint32_t page_offset, std::uint32_t pages);
bool _GARTFree(std::uint32_t linear);

// ---- Selectors ------------------------------------------------------------------------------------
// Descriptor words for a selector (base, limit in bytes, access byte, granularity byte).
void _BuildDescriptorDWORDs(std::uint32_t base, std::uint32_t limit, std::uint8_t access, std::uint8_t granularity,
                            std::uint32_t flags, std::uint32_t* low, std::uint32_t* high);
constexpr std::uint32_t BDD_EXPLICIT_DPL = 1;  // the access byte's privilege level is meant
// A GDT selector in the low word (0 on failure).
std::uint32_t _Allocate_GDT_Selector(std::uint32_t low, std::uint32_t high, std::uint32_t flags);
bool _Free_GDT_Selector(std::uint16_t selector, std::uint32_t flags);
// The linear base of a selector in a VM; 0xFFFFFFFF when it cannot be mapped.
std::uint32_t _SelectorMapFlat(VMHANDLE vm, std::uint32_t selector, std::uint32_t flags);
// The two descriptor words of a GDT selector or of a selector in a VM's LDT; both 0 when the
// selector is not valid.
void _GetDescriptor(std::uint32_t selector, VMHANDLE vm, std::uint32_t flags, std::uint32_t* low, std::uint32_t* high);
// The flat address of a client's segment:offset pair, named by the byte offsets of the segment
// register and the (16-bit) offset register in the client's register structure; 0xFFFFFFFF when
// it cannot be mapped.
std::uint32_t Map_Flat(const Client_Reg_Struc* client, std::uint8_t segment_offset, std::uint8_t offset_offset);

// ---- Other devices' services ----------------------------------------------------------------------
// The system's MTRR device (device id 0x4A). Service 0: its version; false (carry set) when the
// device is not loaded. Service 1: asks for a memory type on a physical range; false when refused.
constexpr std::uint16_t MTRR_DEVICE_ID = 0x4A;
bool MTRR_Get_Version(std::uint32_t* version);
bool MTRR_Set_Physical_Cache_Type_Range(std::uint32_t physical_low, std::uint32_t physical_high, std::uint32_t bytes,
                                        std::uint32_t type);
// The timer device's real-time count (ticks of 1,193,182 Hz).
std::uint64_t VTD_Get_Real_Time();
// Milliseconds since Windows started.
std::uint32_t Get_System_Time();
// Whether a system debugger is installed.
bool Test_Debug_Installed();

// ---- Registry (the Win32 registry, reached from ring 0) ------------------------------------------
// They are the Win32 calls underneath: the fault gate sees them as RegOpenKeyA, RegCloseKey,
// RegQueryValueExA and RegSetValueExA.
LONG _RegOpenKey(HKEY key, const char* sub_key, PHKEY result);
LONG _RegCloseKey(HKEY key);
LONG _RegQueryValueEx(HKEY key, const char* name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG _RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG _RegCreateKey(HKEY key, const char* sub_key, PHKEY result);
LONG _RegDeleteKey(HKEY key, const char* sub_key);
LONG _RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_size);
