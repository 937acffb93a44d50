// Demonstration path "chipset".
#include <cstdio>

#include "tools/demo/demo.h"

// Placeholder until the chipset path is built.
int demo_chipset() {
    std::printf("(the chipset path is not built yet)\n");
    return 0;
}
