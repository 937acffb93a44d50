// The program's load-time state.
#include "chipset/reset_state.h"

#include <cstring>

#include "chipset/about_form.h"
#include "chipset/config_images.h"
#include "chipset/main_form.h"
#include "common/reset.h"

// Puts every program-wide variable back: form pointers null, the ready and AGP guard flags zero,
// host and bridge images and backups zeroed, configuration writes off.
void BrivaneResetState() {
    Form1 = nullptr;
    About_Form = nullptr;
    ControlsReady = 0;
    AgpRateGuard = 0;
    std::memset(HostImage, 0, sizeof HostImage);
    std::memset(BridgeImage, 0, sizeof BridgeImage);
    std::memset(HostBackup, 0, sizeof HostBackup);
    std::memset(BridgeBackup, 0, sizeof BridgeBackup);
    ConfigWritesAllowed = false;
}

namespace {
// Built during static initialisation, this registers the reset on the library layer.
const zq::ResetRegistration registration{zq::ResetLayer::Library, BrivaneResetState};
}  // namespace
