// The display's vertical retrace as input status register 1 shows it (bit 3): through the
// register block's mirror, or through port 3DAh while the display driver has the engine marked
// unavailable (CmdBufState +0x2C bit 1).
#pragma once

#include "driver/core/shared_driver_data.h"

bool InVerticalRetrace(SharedDriverData* sd);
// Waits for the start of the next retrace: while one is on, until it ends; then until one begins.
void WaitRetraceStart(SharedDriverData* sd);
// Waits until the display is out of retrace.
void WaitRetraceEnd(SharedDriverData* sd);
