// State shared by the stand-in's files. Internal.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/vcl/control.h"

namespace vcl::detail {

struct State {
    std::vector<std::string> command_line{"brivane.exe"};
    std::vector<Dialog> dialogs;
    std::vector<int> answers;  // scripted modal results, oldest first
    std::vector<TTimer*> timers;
    std::istream* input = nullptr;
    bool echo = false;
    Presenter presenter;
};
State& state();

}  // namespace vcl::detail
