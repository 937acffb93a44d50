// The board BIOS's EDID function (interrupt 10h AX = 4F95h) as the video BIOS hook uses it.
#pragma once

#include "platform/vmm/vmm.h"

// Asks the board BIOS for its EDID capabilities (kept in Ddc); true when it reports some, with
// the capability reported to callers (EDID 2.0 delivery shown as EDID 1.x delivery).
bool QueryDdcCapability();
// Reads the monitor's EDID for a caller whose buffer is the client's ES:DI: an EDID 1.x block
// straight from the BIOS, or the two halves of an EDID 2.0 block converted to EDID 1.x (which
// also fills the EDID cache). False when the capability or the BIOS does not allow it.
bool ReadEdidBlocks(const Client_Reg_Struc& client);
