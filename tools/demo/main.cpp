// The end-to-end demonstration: loads each deliverable into its stand-in host and drives it,
// printing what happened. Arguments name the paths to run; none runs them all.
#include <cstdio>
#include <cstring>

#include "tools/demo/demo.h"

namespace {

// One runnable path: `name` is what a command-line argument must match, `title` goes into the
// banner, and `run` returns 0 on success; any other value counts as a failure.
struct DemoPath {
    const char* name;
    const char* title;
    int (*run)();
};

// Paths run in this table's order, whatever order the arguments name them in, and a name given
// twice still runs once.
const DemoPath kPaths[] = {
    {"codec", "Texture compression codec", demo_codec},
    {"driver", "Pallix: driver entry and command buffer", demo_driver},
    {"d3d", "Pallix: Direct3D context, render states, state validation, a frame through DrawPrimitives2 and an anti-aliased frame through the older interface", demo_d3d},
    {"video", "Pallix: overlay, colour controls and a video port", demo_video},
    {"mc", "Pallix and Vexdrel: motion-compensated video and kernel-mode video", demo_mc},
    {"opengl", "Glovan: OpenGL context on a window", demo_opengl},
    {"vxd", "Vexdrel and Tempane: virtual display devices", demo_vxd},
    {"chipset", "Brivane: chipset configuration", demo_chipset},
};

// With no arguments (argc is 1, only the program name) every path is wanted; otherwise only exact,
// case-sensitive matches are, so an unknown argument selects nothing.
bool wanted(const char* name, int argc, char** argv) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    for (const DemoPath& path : kPaths) {
        if (!wanted(path.name, argc, argv)) continue;
        std::printf("==== %s (%s) ====\n", path.title, path.name);
        int rc = path.run();
        if (rc != 0) {
            std::printf("!!!! path %s failed (%d)\n", path.name, rc);
            ++failures;
        }
        std::printf("\n");
    }
    // Exit status is 1 if any selected path failed; a failure does not stop later paths, and when
    // no path was selected nothing runs and the status is 0.
    return failures == 0 ? 0 : 1;
}
