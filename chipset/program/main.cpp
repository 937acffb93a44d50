// brivane as a Linux program: the component library runs headless, so the program takes the
// user's actions as lines on standard input (see platform/vcl/control.h: "print", "click NAME",
// "select NAME INDEX", ...) and prints dialogs as they appear. Configuration space comes from the
// simulated bridges, or with ZQ_PCI=sysfs from the kernel's configuration files.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "chipset/program_entry.h"
#include "platform/pci/control.h"
#include "platform/vcl/control.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    vcl::set_command_line(args);
    std::fprintf(stderr, "brivane: configuration space: %s\n", pci::install_from_environment().c_str());
    vcl::set_echo(true);
    vcl::set_input(&std::cin);
    std::string command_line;
    for (int i = 1; i < argc; ++i) command_line += (i > 1 ? " " : "") + args[i];
    return WinMain(nullptr, nullptr, command_line.data(), 1);
}
