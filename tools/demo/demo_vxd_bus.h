// The buses' part of the demonstration's "vxd" path.
#pragma once

// The EEPROM on the I2C lines, two VIP devices and the plug-and-play setting, before boot.
void prepare_vxd_buses();
// After the display driver registered: plug and play's entries, the EEPROM read, the VIP bus.
int demo_vxd_buses();
