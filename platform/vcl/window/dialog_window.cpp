// Message dialogs as modal windows: the icon of their kind, the text and the buttons in a row.
#include <algorithm>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include "platform/vcl/control.h"
#include "platform/vcl/window/window_state.h"

namespace vcl::window::detail {
namespace {

// Pairs a button caption with the modal result that pressing it returns.
struct ButtonResult {
    const char* caption;
    int result;
};
// Help returns mrNone; any caption missing from the table also gives mrNone through result_of.
const ButtonResult kResults[] = {
    {"Yes", mrYes},       {"No", mrNo},         {"OK", mrOk},          {"Cancel", mrCancel},
    {"Abort", mrAbort},   {"Retry", mrRetry},   {"Ignore", mrIgnore},  {"All", mrAll},
    {"No to All", mrNoToAll}, {"Yes to All", mrYesToAll}, {"Help", mrNone},
};

// The caption must match exactly, case included.
int result_of(const std::string& caption) {
    for (const ButtonResult& b : kResults)
        if (caption == b.caption) return b.result;
    return mrNone;
}

// The window title for each dialog kind; an exception shares the error title.
const char* title_of(const std::string& kind) {
    if (kind == "warning") return "Warning";
    if (kind == "error" || kind == "exception") return "Error";
    if (kind == "information") return "Information";
    if (kind == "confirmation") return "Confirmation";
    return nullptr;  // the plain message box carries the application's title
}

// Written by the callbacks: -1 while waiting, -2 when the window was closed, otherwise a button's
// result, which is 0 or more.
int chosen = -1;
// The result travels in the callback's user-data pointer, cast through intptr_t.
void on_button(Fl_Widget*, void* result) { chosen = static_cast<int>(reinterpret_cast<std::intptr_t>(result)); }
void on_close(Fl_Widget*, void*) { chosen = -2; }

}  // namespace

int ask(const vcl::Dialog& d) {
    fl_font(FL_HELVETICA, kFontSize);
    int tw = 0, th = 0;
    fl_measure(d.text.c_str(), tw, th, 0);
    int n = static_cast<int>(d.buttons.size());
    // The width fits the widest of the text plus the icon margin, the row of 81-pixel button slots
    // plus 16, or 200: text 100 wide with 3 buttons gives max(180, 259, 200) = 259.
    int w = std::max({tw + 80, n * 81 + 16, 200});
    int h = std::max(th, 32) + 66;
    // Clearing the current group keeps the new window from being added into a group that is still
    // open.
    Fl_Group::current(nullptr);
    const char* title = title_of(d.kind);
    auto* win = new Fl_Double_Window(w, h);
    win->copy_label(title ? title : Application->Title.c_str());
    auto* icon = new Fl_Box(FL_OVAL_BOX, 12, 12, 32, 32,
                            d.kind == "warning" ? "!" : d.kind == "information" ? "i" : d.kind == "confirmation" ? "?" : "X");
    icon->color(d.kind == "warning" ? FL_YELLOW : d.kind == "error" || d.kind == "exception" ? FL_RED : FL_BLUE);
    icon->labelcolor(d.kind == "warning" ? FL_BLACK : FL_WHITE);
    icon->labelfont(FL_HELVETICA_BOLD);
    icon->labelsize(18);
    auto* text = new Fl_Box(FL_NO_BOX, 56, 12, tw + 8, std::max(th, 32), nullptr);
    text->copy_label(d.text.c_str());
    text->labelsize(kFontSize);
    text->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    // The row of 75-pixel buttons with 6-pixel gaps is n*81-6 wide and centred: w 259 with 3
    // buttons gives a left of (259-237)/2 = 11.
    int left = (w - (n * 81 - 6)) / 2;
    for (int i = 0; i < n; ++i) {
        auto* b = new Fl_Button(left + i * 81, h - 37, 75, 25);
        b->copy_label(d.buttons[i].c_str());
        b->labelsize(kFontSize);
        b->callback(on_button, reinterpret_cast<void*>(static_cast<std::intptr_t>(result_of(d.buttons[i]))));
        // Enter presses the first button.
        if (i == 0) b->shortcut(FL_Enter);
    }
    win->end();
    win->callback(on_close);
    win->set_modal();
    win->position(std::max(0, (Fl::w() - w) / 2), std::max(0, (Fl::h() - h) / 2));
    chosen = -1;
    win->show();
    while (chosen == -1 && win->shown()) Fl::wait();
    win->hide();
    delete win;
    int first = n ? result_of(d.buttons[0]) : mrNone;
    // A dialog closed without a button answers Cancel when it offers one, otherwise the first
    // button's result, or mrNone when it has no buttons.
    int cancel = std::find(d.buttons.begin(), d.buttons.end(), "Cancel") != d.buttons.end() ? mrCancel : first;
    return chosen >= 0 ? chosen : cancel;
}

}  // namespace vcl::window::detail
