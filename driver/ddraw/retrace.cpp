// Vertical retrace tests and waits.
#include "driver/ddraw/retrace.h"

#include "driver/core/cmdbuf_state.h"
#include "driver/core/register_access.h"
#include "platform/win32/win32.h"

namespace {
constexpr std::uint8_t kRetrace = 0x08;
constexpr std::uint16_t kInputStatus1Port = 0x3DA;
constexpr std::uint8_t kEngineUnavailable = 0x02;
}  // namespace

bool InVerticalRetrace(SharedDriverData* sd) {
    CmdBufState* cb = sdd::CmdBuf.get(sd);
    // When there is no command-buffer state, the register block's mirror is read; port 3DAh is
    // read only when the state exists and has bit 1 of its access flags set.
    const bool through_port = cb && (cbs::AccessFlags.get(cb) & kEngineUnavailable);
    const std::uint8_t status = through_port ? _inp(kInputStatus1Port) : ReadMmio8(sd, regblock::InputStatus1);
    return (status & kRetrace) != 0;
}

void WaitRetraceStart(SharedDriverData* sd) {
    // Leaving any retrace already in progress first means the second loop returns at the start of
    // a fresh retrace, never partway through one.
    while (InVerticalRetrace(sd)) {
    }
    while (!InVerticalRetrace(sd)) {
    }
}

void WaitRetraceEnd(SharedDriverData* sd) {
    while (InVerticalRetrace(sd)) {
    }
}
