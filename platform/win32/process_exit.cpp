// Ending the process: the exit code reaches the parent, so death tests can check it.
#include <cstdio>
#include <cstdlib>

#include "platform/win32/process_exit.h"

void WINAPI ExitProcess(UINT exit_code) {
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exit_code));
}
