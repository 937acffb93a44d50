// Start-state resets. Each stand-in of the platform and each library registers, as it is loaded,
// the function that puts its state back as it was at load; a test program runs every registered
// reset before each test, whatever the program links.
#pragma once

namespace zq {

enum class ResetLayer { Platform, Library };

// Registers a reset at load: define one of these at namespace scope next to the reset function.
struct ResetRegistration {
    ResetRegistration(ResetLayer layer, void (*reset)());
};

// Run every registered reset of the stand-ins, or of the libraries, in the order of registration.
void reset_platform();
void reset_libraries();

}  // namespace zq
