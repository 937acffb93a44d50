// Shared between the VMM stand-in's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vmm/configmg.h"
#include "platform/vmm/ddb.h"
#include "platform/vmm/vmm.h"

namespace vmm {

void reset_vms();
void reset_hooks();
void reset_memory();
void reset_pages();
void reset_gart();
void reset_selectors();
void reset_services();
void reset_vdd();
void reset_configmg();
void reset_device_files();
void reset_vpicd();

// A value of a devnode's software key (configmg_keys.cpp), for _CONFIGMG_Read_Registry_Value.
CONFIGRET read_software_value(DEVNODE devnode, const char* sub_key, const char* name, std::uint32_t type, void* buffer,
                              std::uint32_t* length);
void reset_video_bios();

// The BIOS's answer to a software interrupt executed in a VM (video_bios.cpp).
void bios_interrupt(VMHANDLE vm, std::uint8_t number, Client_Reg_Struc& regs);

// Names compare without case (SYSTEM.INI keys, registry value names).
std::string lower_case(std::string s);
// A number in hexadecimal with an "h" as the VMM's documents write it (e.g. "A0000h"), for the
// fault gate's record.
std::string hex(std::uint32_t value);

// Memory followed by one inaccessible page, so touching past its end faults.
struct Guarded {
    std::uint8_t* mem = nullptr;
    std::size_t length = 0;  // accessible bytes (whole pages)
};
Guarded map_guarded(std::uint32_t bytes);  // zero-filled, read and write
void unmap_guarded(const Guarded& g);

// The page table: linear pages with the physical page behind them (allocations, mapped regions,
// committed AGP memory and what tests declare).
void page_table_map(std::uint32_t linear, std::uint32_t bytes, std::uint32_t physical);
void page_table_unmap(std::uint32_t linear, std::uint32_t bytes);

// Devices loaded through the control side (boot, dynamic load), for the Win32 device paths.
void device_loaded(const VxD_Desc_Block* ddb, bool loaded);

}  // namespace vmm
