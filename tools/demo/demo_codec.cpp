// Demonstration path "codec".
#include <cstdio>

#include "tools/demo/demo.h"

// Placeholder until the codec path is built.
int demo_codec() {
    std::printf("(the codec path is not built yet)\n");
    return 0;
}
