// A form as text: what a user would see, control by control, nested by parent.
#include <string>

#include "platform/vcl/control.h"

namespace vcl {
namespace {

// Every style not named here prints as "tool window".
const char* border_name(TFormBorderStyle b) {
    switch (b) {
        case bsNone: return "none";
        case bsSingle: return "single";
        case bsSizeable: return "sizeable";
        case bsDialog: return "dialog";
        default: return "tool window";
    }
}

// Builds the text line by line; `last` carries the state that lets neighbouring controls join onto
// one line.
struct Printer {
    bool all_pages;
    std::string out;

    const TControl* last = nullptr;  // the control that ended the last line

    // A control placed beside the previous one (same parent, same top) continues its line.
    void line(int depth, const std::string& text, const TControl* c) {
        // Joins only when the two controls share a parent and a Top, and the new one lies further
        // right. A check box at left 8 followed by an edit at left 120 on the same top prints as
        // one line, two spaces apart.
        if (c && last && c->Parent() == last->Parent() && c->Top == last->Top && c->Left > last->Left &&
            !out.empty() && out.back() == '\n') {
            out.pop_back();
            out += "  ";
        } else {
            out.append(std::size_t(depth) * 2, ' ');
        }
        out += text;
        // The disabled mark is added per control, so on a joined line it follows the control it
        // belongs to.
        if (c && !c->Enabled) out += "  (disabled)";
        out += '\n';
        last = c;
    }

    // The label that names `c`, or nullptr.
    const TLabel* label_of(const TControl* c) const {
        const TWinControl* p = c->Parent();
        if (!p) return nullptr;
        for (int i = 0; i < p->ControlCount(); ++i)
            if (auto* l = dynamic_cast<const TLabel*>(p->Controls(i)); l && l->FocusControl == c && l->Visible) return l;
        return nullptr;
    }

    // The checks run in a fixed order, and a control matching more than one type gets the text of
    // the first check that matches.
    std::string value_of(const TControl* c) const {
        if (auto* cb = dynamic_cast<const TCheckBox*>(c))
            return std::string(cb->State() == cbChecked ? "[x] " : cb->State() == cbGrayed ? "[-] " : "[ ] ") + cb->Caption;
        if (auto* rb = dynamic_cast<const TRadioButton*>(c)) return std::string(rb->Checked() ? "(o) " : "( ) ") + rb->Caption;
        if (auto* list = dynamic_cast<const TComboBox*>(c)) return "[" + list->Text() + " v]";
        if (auto* bar = dynamic_cast<const TTrackBar*>(c))
            return "track " + std::to_string(bar->Position()) + " (" + std::to_string(bar->Min) + ".." + std::to_string(bar->Max) + ")";
        if (auto* spin = dynamic_cast<const TSpinEdit*>(c)) return "[" + std::to_string(spin->Value()) + " ^v]";
        if (auto* ud = dynamic_cast<const TUpDown*>(c)) return "^v " + std::to_string(ud->Position());
        if (auto* edit = dynamic_cast<const TEdit*>(c)) {
            std::string s = "[" + edit->Text() + "]";
            return s;
        }
        if (auto* st = dynamic_cast<const TStaticText*>(c)) return st->BorderStyle == sbsSunken ? "[" + st->Caption + "]" : st->Caption;
        if (dynamic_cast<const TButton*>(c)) return "<" + c->Caption + ">";
        if (auto* img = dynamic_cast<const TImage*>(c)) return "(image: " + img->Picture + ")";
        return c->Caption;
    }

    // Labels that label_of will prefix to their control, and up-downs shown inside their edit box,
    // are skipped here so that nothing prints twice.
    void control(const TControl* c, int depth) {
        if (!c->Visible) return;
        if (dynamic_cast<const TBevel*>(c)) return;
        if (auto* l = dynamic_cast<const TLabel*>(c); l && l->FocusControl && l->FocusControl->Visible &&
                                                      l->FocusControl->Parent() == l->Parent())
            return;  // printed with the control it names
        if (auto* ud = dynamic_cast<const TUpDown*>(c); ud && ud->Associate) return;  // shown in its edit box
        // The tab row marks the active page with asterisks. Each printed sheet sits at the same
        // depth as the row, and its controls one level deeper.
        if (auto* pages = dynamic_cast<const TPageControl*>(c)) {
            std::string tabs;
            for (int i = 0; i < pages->PageCount(); ++i) {
                const TTabSheet* t = pages->Pages(i);
                if (i) tabs += " | ";
                tabs += t == pages->ActivePage ? "*" + t->Caption + "*" : t->Caption;
            }
            line(depth, "tabs: " + tabs, c);
            for (int i = 0; i < pages->PageCount(); ++i) {
                const TTabSheet* t = pages->Pages(i);
                if (!all_pages && t != pages->ActivePage) continue;
                line(depth, "tab \"" + t->Caption + "\"", t);
                children(t, depth + 1);
            }
            return;
        }
        if (dynamic_cast<const TGroupBox*>(c)) {
            line(depth, "group \"" + c->Caption + "\"", c);
            children(static_cast<const TWinControl*>(c), depth + 1);
            return;
        }
        std::string text = value_of(c);
        if (auto* edit = dynamic_cast<const TEdit*>(c)) {
            // An up-down beside its edit box shows as arrows in the box.
            const TWinControl* p = edit->Parent();
            // If several up-downs are tied to the same edit, the last one in Controls order
            // decides the arrows' disabled note.
            for (int i = 0; p && i < p->ControlCount(); ++i)
                if (auto* ud = dynamic_cast<const TUpDown*>(p->Controls(i)); ud && ud->Associate == edit)
                    text = "[" + edit->Text() + " ^v]" + (ud->Enabled ? "" : " (arrows disabled)");
        }
        if (const TLabel* l = label_of(c)) text = l->Caption + ": " + text;
        line(depth, text, c);
    }

    void children(const TWinControl* w, int depth) {
        for (int i = 0; i < w->ControlCount(); ++i) control(w->Controls(i), depth);
    }
};

}  // namespace

// The header line is passed no control, so the first control line never joins onto it.
std::string form_text(const TForm* form, bool all_pages) {
    Printer p{all_pages, {}, nullptr};
    std::string head = "form " + form->Name + " \"" + form->Caption + "\" " + std::to_string(form->Width) + "x" +
                       std::to_string(form->Height) + ", border " + border_name(form->BorderStyle) +
                       (form->FormStyle == fsStayOnTop ? ", on top" : "") + (form->Visible ? "" : ", hidden");
    p.line(0, head, nullptr);
    p.children(form, 1);
    return p.out;
}

}  // namespace vcl
