// Demonstration path "opengl".
#include <cstdio>

#include "tools/demo/demo.h"

// Placeholder until the opengl path is built.
int demo_opengl() {
    std::printf("(the opengl path is not built yet)\n");
    return 0;
}
