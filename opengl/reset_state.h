// The library's load-time state.
#pragma once

// Puts every library-wide variable back to its value at load: no context, no device, default
// options, the load-time vertex paths and extension table. Every library reset runs it.
void GlovanResetState();
