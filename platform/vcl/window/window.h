// The form library's window back end: the same forms, controls and events as the headless model,
// shown on an X display through FLTK. The back end only shows and forwards: a user's action in a
// window reaches the model as the matching vcl::user_* action, so the same event handlers run, and
// after every event the windows are set again from the model. Message dialogs become modal
// windows; the message loop runs the timers on the real clock.
#pragma once

#include <string>

namespace vcl::window {

// Opens the display (DISPLAY); false when there is none.
bool open_display();
// Makes the window back end the presenter of the forms (after open_display). With read_input,
// lines on standard input are still taken as scripted user actions (vcl::user_command) while the
// windows run; the end of the input then ends nothing.
void install(bool read_input);
// Back to the headless model; every window is closed.
void uninstall();
// Shows every visible form now and lets the display draw them.
void show_forms();
// Writes the client area of a form's window as a PNG file; false when the form has no window or
// the file cannot be written.
bool screenshot(const std::string& form_name, const std::string& path);

}  // namespace vcl::window
