// The user's side: clicks, choices, typing and the scripted input lines of the message loop.
#include <cstdio>
#include <sstream>

#include "platform/vcl/vcl_state.h"

namespace vcl {
namespace {

// A control takes the user's input only when it exists, it and every parent are visible, and its
// own Enabled flag is set; a disabled parent is not checked here.
bool reachable(const TControl* c) { return c && c->Showing() && c->Enabled; }

// Accepts only a string that is wholly an int: "12" gives 12, but "12a" fails because stoi stops
// after two of three characters, and "99999999999" fails because stoi throws out_of_range.
bool parse_int(const std::string& s, int* out) {
    if (s.empty()) return false;
    std::size_t used = 0;
    try {
        *out = std::stoi(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size();
}

}  // namespace

// Each user_ function returns false without touching a null, hidden or disabled control, so
// user_command can report a refusal and no event fires.
bool user_click(TControl* control) {
    if (!reachable(control)) return false;
    control->Click();
    return true;
}

bool user_select(TComboBox* list, int index) {
    // The range is checked here rather than left to SetItemIndex, which ignores a bad index
    // silently, so the caller learns the choice failed; -1 is refused too.
    if (!reachable(list) || index < 0 || index >= static_cast<int>(list->Items.size())) return false;
    list->SetItemIndex(index);
    return true;
}

bool user_move(TTrackBar* bar, int position) {
    if (!reachable(bar)) return false;
    // No range check: SetPosition clamps, so moving a 0..10 bar to 50 succeeds and lands on 10.
    bar->SetPosition(position);
    return true;
}

bool user_step(TUpDown* updown, TUDBtnType button) {
    if (!reachable(updown)) return false;
    updown->ClickButton(button);
    return true;
}

bool user_type(TEdit* edit, const std::string& text) {
    // A read-only edit refuses the user's typing, while code can still set its text.
    if (!reachable(edit) || edit->ReadOnly) return false;
    edit->SetText(text);
    return true;
}

bool user_spin(TSpinEdit* spin, int value) {
    if (!reachable(spin)) return false;
    // Out-of-range values still succeed, because SetValue clamps them when MinValue and MaxValue
    // differ.
    spin->SetValue(value);
    return true;
}

bool user_show_page(TTabSheet* page) {
    // The page's own visibility is not checked, only that its page control is reachable;
    // ActivePage is assigned directly.
    if (!page || !page->PageControl() || !reachable(page->PageControl())) return false;
    page->PageControl()->ActivePage = page;
    return true;
}

bool user_command(const std::string& line, std::string* error) {
    // The line splits into verb, name and the rest as arg, with leading blanks skipped: "type
    // Edit1 hello world" gives arg "hello world".
    std::istringstream in(line);
    std::string verb, name, arg;
    in >> verb >> name;
    std::getline(in >> std::ws, arg);
    // The reason is stored only when the caller passed an error string, and the result is always
    // false, so each branch can return fail(...) directly.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // print and close take no control, so they come before the name lookup; for print, the name
    // "all" passes true to form_text.
    if (verb == "print") {
        for (TForm* f : forms())
            if (f->Showing()) std::printf("%s", form_text(f, name == "all").c_str());
        return true;
    }
    if (verb == "close") {
        if (!Application->MainForm) return fail("no main form");
        Application->MainForm->Close();
        return true;
    }
    // The name is resolved before the verb is checked, so "foo Nothing" reports the missing
    // control rather than the unknown verb.
    TComponent* c = find(name);
    if (!c) return fail("no control of that name");
    // The echo comes before the action, so it precedes anything the action's events print.
    if (detail::state().echo) std::printf("  [user] %s\n", line.c_str());
    int n = 0;
    bool done = false;
    if (verb == "click") {
        // dynamic_cast gives null for a component of another kind, and reachable rejects null, so
        // a wrong kind ends in the refusal message below.
        done = user_click(dynamic_cast<TControl*>(c));
    } else if (verb == "select") {
        // parse_int runs first, so a non-numeric argument stops before the list is touched.
        done = parse_int(arg, &n) && user_select(dynamic_cast<TComboBox*>(c), n);
    } else if (verb == "move") {
        done = parse_int(arg, &n) && user_move(dynamic_cast<TTrackBar*>(c), n);
    } else if (verb == "up" || verb == "down") {
        done = user_step(dynamic_cast<TUpDown*>(c), verb == "up" ? btNext : btPrev);
    } else if (verb == "type") {
        done = user_type(dynamic_cast<TEdit*>(c), arg);
    } else if (verb == "spin") {
        done = parse_int(arg, &n) && user_spin(dynamic_cast<TSpinEdit*>(c), n);
    } else if (verb == "page") {
        done = user_show_page(dynamic_cast<TTabSheet*>(c));
    } else if (verb == "where") {
        auto* control = dynamic_cast<TControl*>(c);
        if (!control) return fail("not a control");
        Rect r = client_rect(control);
        std::printf("%s %d %d %d %d\n", name.c_str(), r.x, r.y, r.w, r.h);
        std::fflush(stdout);
        done = true;
    } else {
        return fail("unknown command");
    }
    // The user_ helpers and parse_int return only a bool, so one message covers every refusal.
    if (!done) return fail("the control does not take that (hidden, disabled, wrong kind or value)");
    return true;
}

}  // namespace vcl
