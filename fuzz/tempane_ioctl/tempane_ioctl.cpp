// Fuzz target: Tempane's device I/O controls (see tempane_ioctl_input.h for the input's layout).
#include <cstdio>
#include <cstdlib>

#include "fuzz/tempane_ioctl/tempane_ioctl_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* broken = fuzz_tempane::RunTempaneIoctlInput(data, size)) {
        std::fprintf(stderr, "Tempane device I/O control: %s\n", broken);
        std::abort();
    }
    return 0;
}
