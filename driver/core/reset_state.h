// The library's load-time state.
#pragma once

// Puts every library-wide variable back to its value at load (no process attached, no heaps, no
// record, pacing and command-port state cleared). Every library reset runs it.
void DriverResetState();
