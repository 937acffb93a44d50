// Bounded waits on the chip: vertical retrace, the drawing engine, short delays.
#pragma once

#include <cstdint>

// SR01 bit 5: the screen is off (no retrace to wait for).
bool ScreenOff();
// Waits for the start of the next vertical retrace (the end of the current one first when
// `end_first`); gives up after a bound, as a switched-off or missing display never retraces.
void WaitVerticalRetrace(bool end_first);
// A short delay loop of `iterations` steps.
void DelayLoop(std::uint32_t iterations);
// Waits up to 1000 polls for the drawing engine to be idle; a time-out ends the wait silently.
void EngineIdleWait();
