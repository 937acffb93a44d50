// Fuzz target: Vexdrel's device I/O controls (see vexdrel_ioctl_input.h for the input's layout).
#include <cstdio>
#include <cstdlib>

#include "fuzz/vexdrel_ioctl/vexdrel_ioctl_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* broken = fuzz_vexdrel::RunVexdrelIoctlInput(data, size)) {
        std::fprintf(stderr, "Vexdrel device I/O control: %s\n", broken);
        std::abort();
    }
    return 0;
}
