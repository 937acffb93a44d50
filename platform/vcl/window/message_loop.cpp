// The window back end's message loop, its installing and the user's input lines beside it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/vcl/vcl_state.h"
#include "platform/vcl/window/window.h"
#include "platform/vcl/window/window_state.h"
#include "platform/win32/control.h"

namespace vcl::window {
namespace {

using detail::window_state;

std::string pending_input;

// Lines on standard input, carried out as they arrive.
void input_ready(FL_SOCKET fd, void*) {
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        Fl::remove_fd(fd);
        return;
    }
    pending_input.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending_input.find('\n')) != std::string::npos) {
        std::string line = pending_input.substr(0, end);
        pending_input.erase(0, end + 1);
        if (line.empty() || line[0] == '#') continue;
        std::string error;
        if (!vcl::user_command(line, &error)) std::printf("(%s: %s)\n", line.c_str(), error.c_str());
        std::fflush(stdout);
        detail::sync_all();
    }
}

void form_gone(TForm* form) {
    auto& s = window_state();
    for (std::size_t i = 0; i < s.bindings.size();)
        if (s.bindings[i].form == form) {
            s.bindings.erase(s.bindings.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    auto it = s.windows.find(form);
    if (it == s.windows.end()) return;
    it->second->hide();
    delete it->second;
    s.windows.erase(it);
}

}  // namespace

namespace detail {

// Virtual time follows the real clock: every turn advances it by the real time that passed, so the
// timers (and everything else on the clock) run at their real pace.
void run() {
    using Clock = std::chrono::steady_clock;
    if (window_state().read_input) Fl::add_fd(0, FL_READ, input_ready);
    auto last = Clock::now();
    while (!Application->Terminated()) {
        sync_all();
        double wait = 0.25;
        std::uint64_t now = win32::clock_now_us();
        for (TTimer* t : vcl::detail::state().timers)
            if (t->Enabled()) wait = std::min(wait, t->due_us() > now ? double(t->due_us() - now) / 1e6 : 0.0);
        Fl::wait(wait);
        auto real = Clock::now();
        auto passed = std::chrono::duration_cast<std::chrono::microseconds>(real - last).count();
        last = real;
        if (passed > 0) win32::clock_advance_us(static_cast<std::uint64_t>(passed));
    }
    if (window_state().read_input) Fl::remove_fd(0);
    for (auto& [form, win] : window_state().windows) win->hide();
    Fl::flush();
}

}  // namespace detail

bool open_display() {
    if (!fl_display) {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) return false;
        Display* d = XOpenDisplay(name);
        if (!d) return false;
        fl_open_display(d);
    }
    return true;
}

void install(bool read_input) {
    auto& s = window_state();
    s.installed = true;
    s.read_input = read_input;
    Fl::scheme("gtk+");
    // A narrow face, as near as the system's fonts come to the forms' own.
    Fl::set_font(FL_HELVETICA, " DejaVu Sans Condensed");
    Fl::set_font(FL_HELVETICA_BOLD, "BDejaVu Sans Condensed");
    Fl::visual(FL_DOUBLE | FL_INDEX);
    vcl::Presenter p;
    p.run = detail::run;
    p.ask = detail::ask;
    p.form_gone = form_gone;
    vcl::set_presenter(p);
}

void uninstall() {
    auto& s = window_state();
    for (auto& [form, win] : s.windows) {
        win->hide();
        delete win;
    }
    s.windows.clear();
    s.bindings.clear();
    s.installed = false;
    vcl::set_presenter({});
    Fl::flush();
}

void show_forms() {
    detail::sync_all();
    for (auto& [form, win] : window_state().windows)
        if (win->shown()) win->wait_for_expose();
    Fl::flush();
    for (int i = 0; i < 5; ++i) Fl::wait(0.02);
}

}  // namespace vcl::window
