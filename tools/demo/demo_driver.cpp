// Demonstration path "driver".
#include <cstdio>

#include "tools/demo/demo.h"

// Placeholder until the driver path is built.
int demo_driver() {
    std::printf("(the driver path is not built yet)\n");
    return 0;
}
