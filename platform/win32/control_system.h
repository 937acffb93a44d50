// Control side of the process list, the screen's device context and its gamma ramp. Tests and
// the demonstration use it; the system's code never includes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/toolhelp.h"

namespace win32 {

// ---- The system's processes (what toolhelp snapshots show) --------------------------------------
struct SimModule {
    std::string name;      // file name, e.g. "ddraw.dll"
    HMODULE handle;
};
struct SimProcess {
    DWORD id;
    std::string path;      // the program's full path
    std::vector<SimModule> modules;
};
// The processes running besides the calling one, in the order snapshots list them. The calling
// process (process_set) is listed first, with the modules it loaded (process_load_module).
void processes_set(const std::vector<SimProcess>& others);
std::size_t snapshots_open();  // snapshots not closed
// The handle GetModuleHandleA answers for a module the calling process loaded (null when none).
HMODULE module_handle(const std::string& name);

// ---- The screen --------------------------------------------------------------------------------
using GammaRamp = std::array<WORD, 768>;
// Start state: the identity ramp (entry i of each colour = i x 257).
GammaRamp gamma_ramp();
void gamma_set(const GammaRamp& ramp);
std::uint32_t gamma_set_calls();  // SetDeviceGammaRamp calls that changed the ramp
std::size_t screen_dcs_open();    // GetDC without ReleaseDC
void system_reset();

}  // namespace win32
