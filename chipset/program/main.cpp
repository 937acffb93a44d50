// brivane as a Linux program. Where an X display is available the forms show in real windows
// (platform/vcl/window); without one, or with the option "--text", the forms stay text and the
// user's actions are lines on standard input (see platform/vcl/control.h: "print", "click NAME",
// "select NAME INDEX", ...). Input lines are taken in the window too, beside the mouse and keys.
// Dialogs are printed as they appear. Configuration space comes from the simulated bridges, or
// with ZQ_PCI=sysfs from the kernel's configuration files.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "chipset/program_entry.h"
#include "platform/pci/control.h"
#include "platform/vcl/control.h"
#include "platform/vcl/window/window.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool text = false;
    for (int i = 0; i < argc; ++i) {
        // The program's own option; the forms see the rest of the command line.
        if (i > 0 && std::string(argv[i]) == "--text") {
            text = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    vcl::set_command_line(args);
    std::fprintf(stderr, "brivane: configuration space: %s\n", pci::install_from_environment().c_str());
    vcl::set_echo(true);
    if (!text && vcl::window::open_display()) {
        std::fprintf(stderr, "brivane: forms in windows on the display\n");
        vcl::window::install(true);
    } else {
        if (!text) std::fprintf(stderr, "brivane: no display; the forms are text (actions on standard input)\n");
        vcl::set_input(&std::cin);
    }
    std::string command_line;
    for (std::size_t i = 1; i < args.size(); ++i) command_line += (i > 1 ? " " : "") + args[i];
    return WinMain(nullptr, nullptr, command_line.data(), 1);
}
