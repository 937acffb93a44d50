// The control side of the component-library stand-in: tests, the demonstration and the program
// set the command line, act as the user, answer dialogs and print forms as text. The system's
// code never includes this header.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

namespace vcl {

// Deletes every form and the application object and starts a new one; clears the dialog record,
// the scripted answers, the command line and the input.
void reset();

// The program's command line; args[0] is the program's name (ParamStr(0)).
void set_command_line(std::vector<std::string> args);

// ---- Dialogs ----------------------------------------------------------------------------------
struct Dialog {
    std::string kind;  // "warning", "error", "information", "confirmation", "message", "exception"
    std::string text;
    std::vector<std::string> buttons;  // captions, e.g. "OK", "Abort"
    int result = 0;                     // the modal result answered
};
const std::vector<Dialog>& dialogs();
void clear_dialogs();
// The next dialog answers with this modal result instead of its first button's.
void script_answer(int modal_result);
std::string describe(const Dialog& d);  // e.g. "warning: This program requires / ... [Abort]"

// Prints every dialog, and the results of scripted input, to standard output as they happen.
void set_echo(bool on);

// ---- Acting as the user ---------------------------------------------------------------------
// A control of any live form by its name, or nullptr.
TComponent* find(const std::string& name);
std::vector<TForm*> forms();
// Each refuses (returns false) a control that is not showing or is disabled, as a user could
// not reach it.
bool user_click(TControl* control);                 // buttons, check boxes, radio buttons
bool user_select(TComboBox* list, int index);
bool user_move(TTrackBar* bar, int position);
bool user_step(TUpDown* updown, TUDBtnType button);
bool user_type(TEdit* edit, const std::string& text);
bool user_spin(TSpinEdit* spin, int value);
bool user_show_page(TTabSheet* page);
// One line of scripted input for the message loop:
//   click NAME | select NAME INDEX | move NAME POS | up NAME | down NAME | type NAME TEXT |
//   spin NAME VALUE | page NAME | where NAME | print [all] | close
// ("where" prints the control's place in its form's client area: "NAME x y w h").
// Returns false with a reason when the line cannot be carried out.
bool user_command(const std::string& line, std::string* error);
// Where Application->Run takes its input lines from (none: the input has ended).
void set_input(std::istream* in);

// ---- Showing forms in a window ----------------------------------------------------------------
// A back end that shows the forms on a screen (platform/vcl/window) takes over the message loop
// and the dialogs; the forms, their controls and their events stay this model's.
struct Presenter {
    void (*run)() = nullptr;                       // the message loop, until the program ends
    int (*ask)(const Dialog& dialog) = nullptr;    // shows a dialog, returns the button's result
    void (*form_gone)(TForm* form) = nullptr;      // a form is being deleted
};
void set_presenter(const Presenter& presenter);  // a default Presenter: headless again

// Where a control lies in its form's client area: its own bounds plus its parents' offsets. A
// tab sheet's controls start kSheetLeft, kSheetTop inside the page control (below the tabs).
struct Rect {
    int x, y, w, h;
};
constexpr int kSheetLeft = 4, kSheetTop = 24;
Rect client_rect(const TControl* control);

// ---- Showing forms as text ------------------------------------------------------------------
// Caption, size and border, then the controls as a user sees them (captions, values, enabled
// state), nested by parent. Only the active page of a page control unless all_pages is set.
std::string form_text(const TForm* form, bool all_pages = false);

}  // namespace vcl
