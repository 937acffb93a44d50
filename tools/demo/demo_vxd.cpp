// Demonstration path "vxd".
#include <cstdio>

#include "tools/demo/demo.h"

// Placeholder until the vxd path is built.
int demo_vxd() {
    std::printf("(the vxd path is not built yet)\n");
    return 0;
}
