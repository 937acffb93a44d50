// State shared by the window back end's files. Internal.
#pragma once

#include <map>
#include <vector>

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>

#include "platform/vcl/vcl.h"

namespace vcl::window::detail {

// One control and the widget that shows it.
struct Binding {
    TForm* form;
    TControl* control;
    Fl_Widget* widget;
};

struct WindowState {
    bool installed = false;
    bool read_input = false;
    std::map<TForm*, Fl_Double_Window*> windows;
    std::vector<Binding> bindings;
};
WindowState& window_state();

// Builds the window of a form with a widget for every control.
Fl_Double_Window* build_window(TForm* form);
// Sets every window and widget from the model: values, captions, enabled and shown state, the
// active tab, which forms are shown.
void sync_all();
// A modal dialog window; returns the modal result of the button pressed.
int ask(const vcl::Dialog& dialog);
// The message loop.
void run();
constexpr int kFontSize = 10;

}  // namespace vcl::window::detail
