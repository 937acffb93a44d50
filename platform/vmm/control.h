// The control side of the VMM stand-in: tests and the demonstration load devices, create VMs,
// script the video BIOS and the VMs' interrupt handlers, and read what the devices did.
// The system's code never includes this header. Services fail where the fault gate
// (platform/fault) says: mappings, pages, page tables, page permissions and locks, AGP memory,
// selectors and their mappings, control-block areas, hooks, port traps, the VDD's table, port
// takeover and registrations, the MTRR device's ranges, and the configuration manager's reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vmm/configmg.h"
#include "platform/vmm/ddb.h"
#include "platform/vmm/dioc.h"
#include "platform/vmm/vdd.h"
#include "platform/vmm/vmm.h"
#include "platform/vmm/vpicd.h"

namespace vmm {

// Back to the start state: Windows 98 (4.10), the system VM current, no hooks, no events, the
// VDD with 64 slots, legacy memory A0000h-BFFFFh mapped, no video ROM, empty SYSTEM.INI.
void reset();

// ---- Devices and control messages --------------------------------------------------------------
// Sends a control message to a device's control procedure (EAX = message, EBX = vm).
VxdRegs send_control(const VxD_Desc_Block* ddb, std::uint32_t message, VMHANDLE vm, VxdRegs regs = {});
// Loads a device the way boot does: Sys_Critical_Init, then Device_Init; true when accepted.
bool boot_device(const VxD_Desc_Block* ddb);
// Dynamic load: Sys_Dynamic_Device_Init; true when accepted.
bool load_dynamic_device(const VxD_Desc_Block* ddb);
bool unload_dynamic_device(const VxD_Desc_Block* ddb);  // Sys_Dynamic_Device_Exit; true when accepted
std::string device_name(const VxD_Desc_Block* ddb);     // the 8-character name, blanks kept

// A Win32 program's DeviceIoControl: builds DIOCParams and sends W32_DeviceIoControl.
struct DiocResult {
    bool carry;
    std::uint32_t eax;
    DIOCParams params;  // as the device left it
};
DiocResult device_io_control(const VxD_Desc_Block* ddb, std::uint32_t code, const void* in, std::uint32_t in_size,
                             void* out, std::uint32_t out_size, std::uint32_t* bytes_returned);

// ---- Virtual machines -----------------------------------------------------------------------------
void set_version(std::uint32_t major_minor);  // e.g. 0x0400, 0x040A
VMHANDLE create_vm();                         // a DOS VM (not current)
void destroy_vm(VMHANDLE vm);
void set_current_vm(VMHANDLE vm);
void set_vm_info(VMHANDLE vm, std::uint32_t shell_flags);  // SHELL_GetVMInfo result
Client_Reg_Struc& client_regs(VMHANDLE vm);
std::uint8_t* control_block_bytes(VMHANDLE vm);

// SYSTEM.INI values.
void set_profile(const std::string& section, const std::string& key, const std::string& value);

// ---- Interrupts run in a VM (nested execution) ----------------------------------------------------
struct ExecutedInt {
    VMHANDLE vm;
    std::uint8_t number;
    Client_Reg_Struc regs;  // at entry
    bool nested;            // inside Begin_Nest_Exec/End_Nest_Exec
};
const std::vector<ExecutedInt>& executed_ints();
// The VM's handler of software interrupts (default: returns with registers unchanged).
void set_int_responder(std::function<void(VMHANDLE, std::uint8_t, Client_Reg_Struc&)> responder);
int nest_depth();

// ---- Events ---------------------------------------------------------------------------------------
std::size_t pending_events();
// What the scheduling call asked for, of every pending event in order.
struct ScheduledEvent {
    VMHANDLE vm;
    std::uint32_t priority_boost;
    std::uint32_t flags;
    std::uint32_t reference;
    std::uint32_t timeout;
};
std::vector<ScheduledEvent> scheduled_events();
// Runs every pending event (restricted and priority) in order, each with its VM current;
// returns how many ran.
std::size_t run_events();

// ---- Hooks ----------------------------------------------------------------------------------------
std::size_t io_handler_count();
bool io_handler_installed(std::uint16_t port);
bool io_trapping_enabled(std::uint16_t port);
std::size_t v86_hook_count(std::uint8_t number);
std::size_t broadcast_hook_count();
// Sends a system broadcast to every hook; returns the AND of their answers (1 = granted).
std::uint32_t send_broadcast(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);

// ---- Memory ---------------------------------------------------------------------------------------
// Backs physical [physical, physical + bytes) with zeroed memory that _MapPhysToLinear can map.
std::uint8_t* add_physical_region(std::uint32_t physical, std::uint32_t bytes);
// The video ROM at C0000h: the image, padded with FFh to at least 32 KB, followed by a page that
// faults when touched.
void set_video_rom(const std::vector<std::uint8_t>& image);
void remove_video_rom();
// The machine's physical memory (default 64 MB; the first 4 MB are the system's own). Frees
// every page allocation.
void set_physical_memory(std::uint32_t bytes);
std::uint32_t physical_memory();
std::size_t allocated_pages();               // pages allocated and not freed
std::size_t gdt_selectors();                 // selectors allocated and not freed
// A GDT selector's descriptor words; false when it is not allocated.
bool gdt_descriptor(std::uint16_t selector, std::uint32_t* low, std::uint32_t* high);
// Page-table entries for memory the stand-in did not hand out itself (a 16-bit driver's data, an
// address a test makes up): linear pages from `linear` backed by physical pages from `physical`.
// Like every page the services hand out, they are ring-0 memory: their entries lack the user bit.
void map_pages(std::uint32_t linear, std::uint32_t bytes, std::uint32_t physical);
// Memory of the calling Win32 program: `bytes` rounded up to whole pages of RAM, zero-filled, whose
// page-table entries are present and user (bit 2), writable (bit 1) unless read-only, followed by
// a page that faults when touched. Not counted as allocated pages; gone at reset and when the
// machine's memory is set.
std::uint8_t* user_memory(std::uint32_t bytes, bool writable = true);
void unmap_pages(std::uint32_t linear, std::uint32_t bytes);
std::uint32_t page_permissions(std::uint32_t page);  // the word _PageModifyPermissions keeps
std::uint32_t page_lock_count(std::uint32_t page);
std::uint32_t page_lock_flags(std::uint32_t page);   // the flags its present locks were taken with, or-ed

// AGP memory: the aperture (default 64 MB at D0000000h) and what is reserved and committed.
void set_gart_aperture(std::uint32_t device_address, std::uint32_t pages);
std::size_t gart_reserved_pages();
std::size_t gart_committed_pages();
struct GartCall {
    const char* call;  // "_GARTReserve" or "_GARTCommit"
    std::uint32_t pages;
    std::uint32_t flags;
};
const std::vector<GartCall>& gart_calls();  // every reserve and commit asked for, in order

// ---- Other services ------------------------------------------------------------------------------
void set_mtrr_device(bool loaded);  // default: not loaded
struct MtrrRequest {
    std::uint32_t physical_low, physical_high, bytes, type;
    bool operator==(const MtrrRequest&) const = default;
};
const std::vector<MtrrRequest>& mtrr_requests();
void set_debugger_installed(bool installed);

// ---- Device paths ----------------------------------------------------------------------------------
// A virtual device's file, so that the Win32 side can open "\\.\<file_name>" (loading the device
// when it is not loaded yet).
void add_device_file(const std::string& file_name, const VxD_Desc_Block* ddb);
bool device_is_loaded(const VxD_Desc_Block* ddb);

// ---- The VDD --------------------------------------------------------------------------------------
DISPLAYINFO& display_info();  // the record VDD_Get_DISPLAYINFO copies from
void set_slot_count(std::uint32_t slots);
std::uint32_t slot_count();
VxdProc slot(std::uint32_t index);        // the handler in a slot (the VDD's default when untouched)
bool slot_is_default(std::uint32_t index);
bool slot_guard_intact();                 // nothing written past the table's end
VxdRegs call_slot(std::uint32_t index, VxdRegs regs);
VxdProc vga_port_handler(std::uint16_t port);  // the handler the VDD routes a VGA port to
const std::vector<std::pair<std::uint16_t, std::uint8_t>>& virtual_ports();
void set_special_vms(VMHANDLE first, VMHANDLE second);
const std::vector<std::uint16_t>& extra_screen_selectors();  // as registered, in order
// The maximum refresh rate DISPLAYINFO reports while the current settings' `Resolution` is this.
void set_resolution_refresh(const std::string& resolution, std::uint16_t rate);
// The display driver's call of the VDD's register-display-driver function: the system VM's client
// registers become `client`, mini-VDD slot 0 runs with EBP pointing at them; answers the slot's
// registers (the client's results are in client_regs(Get_Sys_VM_Handle())).
VxdRegs register_display_driver(const Client_Reg_Struc& client);

// ---- The VPICD ------------------------------------------------------------------------------------
// The handle of the virtualised IRQ (0: not virtualised), whether it is unmasked, its descriptor.
std::uint32_t vpicd_handle(std::uint16_t irq);
bool vpicd_unmasked(std::uint32_t handle);
const VPICD_IRQ_Descriptor* vpicd_descriptor(std::uint32_t handle);
// The IRQ fires: the hardware-interrupt procedure runs (EAX = IRQ handle, EBX = current VM,
// EDX = reference); carry set when no one virtualised it.
VxdRegs vpicd_interrupt(std::uint16_t irq);

// ---- The configuration manager ---------------------------------------------------------------------
void devnode_create(DEVNODE devnode);
void devnode_set_value(DEVNODE devnode, const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data);
void devnode_set_string(DEVNODE devnode, const std::string& name, const std::string& value);  // with its zero
// The path of a devnode's software key under HKEY_LOCAL_MACHINE.
std::string devnode_software_key(DEVNODE devnode);
// A value in the devnode's hardware or software key (CM_REGISTRY_HARDWARE / _SOFTWARE), or in a
// subkey of it ("" for the key itself).
void devnode_set_key_value(DEVNODE devnode, std::uint32_t which_key, const std::string& sub_key, const std::string& name,
                           std::uint32_t type, std::vector<std::uint8_t> data);
void devnode_set_key_string(DEVNODE devnode, std::uint32_t which_key, const std::string& sub_key,
                            const std::string& name, const std::string& value);  // with its zero

// ---- The video BIOS and the system BIOS (the VMs' default interrupt handlers) ---------------------
// While no responder of a test is set (set_int_responder), software interrupts executed in a VM
// reach these: interrupt 10h answers VBE mode sets (AX = 4F02h, and AH = 0 sets the BIOS data
// byte 0x449 to the mode), 4F08h, the VBE/DDC check 4F14h (BX = 0), the power-management
// preparation 4F14h (BX = 3), VBE power management 4F10h (BL = 1, BH = state) and the board's
// EDID function 4F95h (BL = 0 capabilities in BX and CX; BL = 1 the EDID 1.x block into ES:DI; BL
// = 3 with DX = 0xFFFF the half size in DX, with DX = 0 or 1 that half of the EDID 2.0 block into
// ES:DI); interrupt 15h AX = 5F15h (the system BIOS's DDC) answers 005Fh when it has one;
// interrupt 21h AX = 6601h answers the code page in BX and DX; interrupt 2Fh does nothing.
// Success is AX = 004Fh; an unsupported VBE function answers AX = 014Fh.
struct VideoBios {
    bool ddc = true;                      // 4F14h BX = 0 answers 004Fh
    bool edid_function = true;            // 4F95h answers at all
    std::uint16_t capability_bx = 0x0002, capability_cx = 0;  // 4F95h BL = 0
    std::uint16_t half_size = 0x80;       // 4F95h BL = 3, DX = 0xFFFF
    std::vector<std::uint8_t> edid1;      // the monitor's EDID 1.x block (128 bytes), or none
    std::vector<std::uint8_t> edid2;      // its EDID 2.0 block (256 bytes), or none
    bool system_bios_ddc = false;         // interrupt 15h AX = 5F15h answers 005Fh
    std::uint16_t dpms_answer = 0x004F;   // AX after 4F10h
    std::uint16_t code_page = 437;        // interrupt 21h AX = 6601h
};
VideoBios& video_bios();
// The VBE power states set through 4F10h (BH), in order.
const std::vector<std::uint8_t>& dpms_states();
// A VM's first megabyte (and the 64 KB above it), as V86 code sees it: BIOS data at 0x400.
std::uint8_t* vm_memory(VMHANDLE vm);
constexpr std::uint32_t kVmMemoryBytes = 0x110000;

// ---- Display ownership, port traps, time slices, broadcast messages --------------------------------
void set_display_owner(VMHANDLE vm);  // what VDD_Get_VM_Info answers (default: the system VM)
// A VM's access to a port: reaches the device's I/O handler when one is installed and trapping
// of the port is on (answers true and the handler's EAX), else false.
bool trap_port(VMHANDLE vm, std::uint16_t port, std::uint32_t access, std::uint32_t* eax);
// Called on every Time_Slice_Sleep (after the clock has moved on by its milliseconds).
void on_time_slice_sleep(std::function<void()> callback);
std::size_t time_slice_sleeps();
struct BroadcastMessage {
    std::uint32_t message, wparam, lparam;
};
const std::vector<BroadcastMessage>& broadcast_messages();  // _SHELL_BroadcastSystemMessage, in order
// Calls a mini-VDD slot that takes stack arguments (ESP points at the first).
VxdRegs call_slot_with_args(std::uint32_t index, VxdRegs regs, std::vector<std::uint32_t> args);

}  // namespace vmm
