// Message dialogs: recorded with their buttons and answered from the script (else by their first
// button), as a user who reads them and presses a button.
#include <cstdio>

#include "platform/vcl/vcl_state.h"

using vcl::detail::state;

namespace {

struct ButtonInfo {
    TMsgDlgBtn flag;
    const char* caption;
    int result;
};
// The table order, not the bit order, fixes both the caption order and which button counts as
// first.
const ButtonInfo kButtons[] = {
    {mbYes, "Yes", mrYes},       {mbNo, "No", mrNo},           {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel}, {mbAbort, "Abort", mrAbort}, {mbRetry, "Retry", mrRetry},
    {mbIgnore, "Ignore", mrIgnore}, {mbAll, "All", mrAll},       {mbNoToAll, "No to All", mrNoToAll},
    {mbYesToAll, "Yes to All", mrYesToAll}, {mbHelp, "Help", mrNone},
};

const char* kind_name(TMsgDlgType type) {
    switch (type) {
        case mtWarning: return "warning";
        case mtError: return "error";
        case mtInformation: return "information";
        case mtConfirmation: return "confirmation";
        default: return "message";
    }
}

// The answer comes from the oldest scripted answer first, then from a presenter, and otherwise
// from the first button in table order. The dialog is recorded only after it has been answered.
int record(const char* kind, const AnsiString& text, TMsgDlgButtons buttons) {
    vcl::Dialog d;
    d.kind = kind;
    d.text = text;
    int first = mrNone;
    for (const ButtonInfo& b : kButtons) {
        if (!(buttons & b.flag)) continue;
        d.buttons.push_back(b.caption);
        if (first == mrNone) first = b.result;
    }
    auto& answers = state().answers;
    if (!answers.empty()) {
        d.result = answers.front();
        answers.erase(answers.begin());
    } else if (state().presenter.ask) {
        d.result = state().presenter.ask(d);
    } else {
        d.result = first;
    }
    state().dialogs.push_back(d);
    if (state().echo) std::printf("  [dialog] %s\n", vcl::describe(d).c_str());
    return d.result;
}

}  // namespace

// The help context argument is ignored.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
    return record(kind_name(DlgType), Msg, Buttons);
}

void ShowMessage(const AnsiString& Msg) { record("message", Msg, mbOK); }

namespace vcl {

const std::vector<Dialog>& dialogs() { return state().dialogs; }
void clear_dialogs() { state().dialogs.clear(); }
void script_answer(int modal_result) { state().answers.push_back(modal_result); }

// Newlines become " / " so that each dialog fits on one line.
std::string describe(const Dialog& d) {
    std::string text;
    for (char c : d.text) text += c == '\n' ? std::string(" / ") : std::string(1, c);
    std::string out = d.kind + ": \"" + text + "\"";
    for (const std::string& b : d.buttons) out += " [" + b + "]";
    return out;
}

}  // namespace vcl
