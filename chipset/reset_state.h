// The program's load-time state.
#pragma once

// Puts every program-wide variable back to its value at load: no forms, empty configuration
// images, writes not yet allowed. Every library reset runs it.
void BrivaneResetState();
