// The application object, forms, timers on the virtual clock, the command line and the headless
// message loop.
#include <algorithm>
#include <cstdio>
#include <istream>
#include <stdexcept>

#include "platform/vcl/vcl_state.h"
#include "platform/win32/control.h"
#include "platform/win32/timing.h"

namespace vcl::detail {
// Built on first use as a function-local static, so every file in the library shares one instance.
State& state() {
    static State s;
    return s;
}
}  // namespace vcl::detail

using vcl::detail::state;

// Created during static initialisation; vcl::reset replaces it with a fresh object.
TApplication* Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr) {}

// Depends on MessageDlg always appending a dialog record, so back() is the record just made, which
// is then relabelled.
void TApplication::ShowException(const AnsiString& message) {
    MessageDlg(message, mtError, mbOK, 0);
    state().dialogs.back().kind = "exception";
}

namespace {

// Picks the enabled timer that is due earliest; on equal due times the strict `<` keeps the one
// registered first.
TTimer* next_timer() {
    TTimer* best = nullptr;
    for (TTimer* t : state().timers)
        if (t->Enabled() && (!best || t->due_us() < best->due_us())) best = t;
    return best;
}

}  // namespace

// A presenter's loop replaces the headless one completely. Headlessly, input lines are read only
// while no timer is enabled; otherwise each pass advances the virtual clock to the earliest due
// time, or by zero if that time has already passed.
void TApplication::Run() {
    if (MainForm && !terminated_) MainForm->Visible = true;
    if (state().presenter.run) {
        state().presenter.run();
        return;
    }
    while (!terminated_) {
        if (TTimer* t = next_timer()) {
            std::uint64_t now = win32::clock_now_us();
            win32::clock_advance_us(t->due_us() > now ? t->due_us() - now : 0);
            continue;
        }
        std::string line;
        std::istream* in = state().input;
        if (!in || !std::getline(*in, line)) {
            terminated_ = true;  // input ended: the user closed the main window
            break;
        }
        // Blank lines and lines beginning with '#' are skipped. A command that fails prints its
        // reason and the loop goes on.
        if (line.empty() || line[0] == '#') continue;
        std::string error;
        if (!vcl::user_command(line, &error)) std::printf("(%s: %s)\n", line.c_str(), error.c_str());
    }
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) { Visible = false; }

// Clearing MainForm keeps the application from pointing at a deleted form.
TForm::~TForm() {
    if (state().presenter.form_gone) state().presenter.form_gone(this);
    if (Application && Application->MainForm == this) Application->MainForm = nullptr;
}

// Closing the main form ends Run; closing any other form only hides it.
void TForm::Close() {
    if (Application && Application->MainForm == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { state().timers.push_back(this); }

// Disabling first kills the system timer, so its callback can no longer reach this object once it
// is removed from the list.
TTimer::~TTimer() {
    SetEnabled(false);
    auto& v = state().timers;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

namespace {
// `user` carries the TTimer pointer handed to timeSetEvent in SetEnabled.
void CALLBACK timer_callback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<TTimer*>(user)->fire();
}
}  // namespace

// Enabling computes the first due time from the virtual clock: an Interval of 250 at 1,000,000 µs
// gives 1,250,000 µs. An Interval of 0 sets the flag but starts no system timer.
void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (timer_id_) {
        timeKillEvent(timer_id_);
        timer_id_ = 0;
    }
    if (enabled_ && Interval > 0) {
        due_us_ = win32::clock_now_us() + std::uint64_t(Interval) * 1000;
        timer_id_ = timeSetEvent(Interval, 0, timer_callback, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
        // Without a system timer the component cannot run: it raises, as the library does.
        if (!timer_id_) {
            enabled_ = false;
            throw std::runtime_error("TTimer: no system timer is left");
        }
    }
}

// The due time advances one Interval on every firing, even while OnTimer is not called.
void TTimer::fire() {
    due_us_ += std::uint64_t(Interval) * 1000;
    if (enabled_ && OnTimer) OnTimer(this);
}

// args[0] is the program name, so one entry gives zero parameters; ParamStr answers an empty
// string for any index out of range.
int ParamCount() { return static_cast<int>(state().command_line.size()) - 1; }

AnsiString ParamStr(int index) {
    const auto& args = state().command_line;
    return index >= 0 && index < static_cast<int>(args.size()) ? args[index] : AnsiString();
}

namespace vcl {

void reset() {
    TApplication* old = Application;
    // Forms deleted with the old application see no MainForm to clear. Timers, the presenter and
    // the echo setting are not touched here.
    Application = nullptr;  // forms being deleted must not reach the application being deleted
    delete old;
    Application = new TApplication;
    detail::State& s = state();
    s.command_line = {"brivane.exe"};
    s.dialogs.clear();
    s.answers.clear();
    s.input = nullptr;
}

void set_command_line(std::vector<std::string> args) {
    // An empty list still gets a program name, so ParamCount never goes below zero.
    if (args.empty()) args.push_back("brivane.exe");
    state().command_line = std::move(args);
}

void set_presenter(const Presenter& presenter) { state().presenter = presenter; }

// Adds each parent's offset up to, but not including, the form. Tab sheets add kSheetLeft and
// kSheetTop instead of their own position. For example, an edit at 10,20 on a sheet inside a page
// control at 8,8 gives 10+4+8 = 22 and 20+24+8 = 52.
Rect client_rect(const TControl* control) {
    Rect r{control->Left, control->Top, control->Width, control->Height};
    for (const TControl* c = control; c->Parent() && !dynamic_cast<const TForm*>(c->Parent()); c = c->Parent()) {
        const TWinControl* p = c->Parent();
        if (dynamic_cast<const TTabSheet*>(p)) {
            r.x += kSheetLeft;
            r.y += kSheetTop;
        } else {
            r.x += p->Left;
            r.y += p->Top;
        }
    }
    return r;
}

void set_input(std::istream* in) { state().input = in; }
void set_echo(bool on) { state().echo = on; }

// Lists only the forms the application owns directly.
std::vector<TForm*> forms() {
    std::vector<TForm*> out;
    for (int i = 0; i < Application->ComponentCount(); ++i)
        if (auto* f = dynamic_cast<TForm*>(Application->Components(i))) out.push_back(f);
    return out;
}

namespace {
// Depth-first and in ownership order; the first component whose name matches wins, even if the
// name appears again further down.
TComponent* find_in(TComponent* owner, const std::string& name) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* c = owner->Components(i);
        if (c->Name == name) return c;
        if (TComponent* inner = find_in(c, name)) return inner;
    }
    return nullptr;
}
}  // namespace

TComponent* find(const std::string& name) { return find_in(Application, name); }

}  // namespace vcl
