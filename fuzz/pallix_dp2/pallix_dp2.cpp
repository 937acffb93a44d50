// Fuzz target: the DrawPrimitives2 command walk (see pallix_dp2_input.h for the input's layout).
#include <cstdio>
#include <cstdlib>

#include "fuzz/pallix_dp2/pallix_dp2_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* broken = fuzz_dp2::RunDp2Input(data, size)) {
        std::fprintf(stderr, "DrawPrimitives2: %s\n", broken);
        std::abort();
    }
    return 0;
}
