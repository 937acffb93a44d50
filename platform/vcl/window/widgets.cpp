// The widgets of a form's window: one for every control, placed where the model places it, and the
// forwarding of the user's actions on them to the model's user actions.
#include <algorithm>
#include <cstring>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>

#include "platform/vcl/control.h"
#include "platform/vcl/window/window_state.h"

namespace vcl::window::detail {

// A function-local static: one WindowState for the process, created on first use and shared by the
// dialog, message-loop, screenshot and widget code.
WindowState& window_state() {
    static WindowState s;
    return s;
}

namespace {

// A group box: an engraved frame with its caption (blanks and all) set into the top line.
class GroupFrame : public Fl_Group {
public:
    // The caption is drawn here, not by the parent as an outside label.
    GroupFrame(int x, int y, int w, int h) : Fl_Group(x, y, w, h) { align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT); }
    // The frame and caption are repainted only when the group itself is damaged, not just a child;
    // the children are drawn on every call.
    void draw() override {
        if (damage() & ~FL_DAMAGE_CHILD) {
            fl_color(color());
            fl_rectf(x(), y(), w(), h());
            // The frame starts 6 pixels down, so the caption line lies across its top edge.
            fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + 6, w(), h() - 6, color());
            if (label() && *label()) {
                fl_font(labelfont(), labelsize());
                int tw = static_cast<int>(fl_width(label()));
                fl_color(color());
                // A strip of background colour 2 pixels wider than the caption blanks the frame
                // line behind the text, which is drawn on a baseline at y+10.
                fl_rectf(x() + 6, y(), tw + 2, 13);
                fl_color(FL_BLACK);
                fl_draw(label(), x() + 7, y() + 10);
            }
        }
        draw_children();
    }
};

// The two arrows of an up-down.
class UpDownArrows : public Fl_Group {
public:
    // Only a group holding the two arrow buttons, giving the up-down a single widget to bind, show
    // and hide.
    UpDownArrows(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {}
};

// The picture of the about form's image: a chip with its pins.
const Fl_RGB_Image* chip_picture() {
    // The pixels and the image are static: built on the first call and returned from then on.
    static unsigned char pixels[48 * 48 * 3];
    static Fl_RGB_Image* image = nullptr;
    if (image) return image;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            unsigned char* p = pixels + (y * 48 + x) * 3;
            // On the 48x48 grid, the dark body covers 10..37 both ways; pins are 3-pixel stripes
            // every 6 pixels beside each side between 12 and 35; a lighter 6x6 mark sits at the
            // body's corner; the rest is grey.
            bool body = x >= 10 && x < 38 && y >= 10 && y < 38;
            bool pin = !body && ((x >= 4 && x < 44 && (y % 6) < 3 && (x < 10 || x >= 38) && y >= 12 && y < 36) ||
                                 (y >= 4 && y < 44 && (x % 6) < 3 && (y < 10 || y >= 38) && x >= 12 && x < 36));
            bool mark = body && x >= 14 && x < 20 && y >= 14 && y < 20;
            unsigned char r = 192, g = 192, b = 192;
            if (body) r = g = b = 48;
            if (mark) r = g = b = 160;
            if (pin) {
                r = 224;
                g = 200;
                b = 96;
            }
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    image = new Fl_RGB_Image(pixels, 48, 48, 3);
    return image;
}

// Menu texts are taken literally: '/', '\' and '&' mean something to FLTK's menus.
std::string menu_text(const std::string& item) {
    // A backslash goes before each '/' and '\', and each '&' is doubled: "A/B & C" becomes "A\/B
    // && C".
    std::string out;
    for (char c : item) {
        if (c == '/' || c == '\\') out += '\\';
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

// Set while sync_all writes model values into widgets; the callbacks return at once then, so the
// model's own changes are not fed back as user actions.
bool syncing = false;

// Forwarding: each widget's callback turns the user's action into the model's.
void after_action() {
    // The action's events may have changed other controls or forms, so every window and widget is
    // synced again.
    sync_all();
}
void on_click(Fl_Widget*, void* c) {
    if (syncing) return;
    vcl::user_click(static_cast<TControl*>(c));
    after_action();
}
void on_select(Fl_Widget* w, void* c) {
    if (syncing) return;
    // The choice's value is an item index, and the menu was built from Items in order, so the two
    // indexes agree.
    vcl::user_select(static_cast<TComboBox*>(c), static_cast<Fl_Choice*>(w)->value());
    after_action();
}
void on_move(Fl_Widget* w, void* c) {
    if (syncing) return;
    // The slider's double value is truncated; with step 1 it is normally whole.
    vcl::user_move(static_cast<TTrackBar*>(c), static_cast<int>(static_cast<Fl_Slider*>(w)->value()));
    after_action();
}
void on_spin(Fl_Widget* w, void* c) {
    if (syncing) return;
    vcl::user_spin(static_cast<TSpinEdit*>(c), static_cast<int>(static_cast<Fl_Spinner*>(w)->value()));
    after_action();
}
void on_type(Fl_Widget* w, void* c) {
    if (syncing) return;
    // Built with FL_WHEN_CHANGED, so each keystroke passes the whole current text.
    vcl::user_type(static_cast<TEdit*>(c), static_cast<Fl_Input*>(w)->value());
    after_action();
}
void on_step_up(Fl_Widget*, void* c) {
    if (syncing) return;
    vcl::user_step(static_cast<TUpDown*>(c), btNext);
    after_action();
}
void on_step_down(Fl_Widget*, void* c) {
    if (syncing) return;
    vcl::user_step(static_cast<TUpDown*>(c), btPrev);
    after_action();
}
void on_tab(Fl_Widget* w, void* c) {
    if (syncing) return;
    auto* pages = static_cast<TPageControl*>(c);
    // value() is the visible tab group; the binding holding that group names the sheet to show.
    Fl_Widget* shown = static_cast<Fl_Tabs*>(w)->value();
    for (const Binding& b : window_state().bindings)
        if (b.widget == shown) vcl::user_show_page(dynamic_cast<TTabSheet*>(b.control));
    (void)pages;
    after_action();
}
// The window's close box closes the form: the main form ends the program, another form is hidden
// and sync_all then hides its window.
void on_close(Fl_Widget*, void* f) {
    static_cast<TForm*>(f)->Close();
    after_action();
}

void style(Fl_Widget* w) { w->labelsize(kFontSize); }

// Declared ahead because make_children and make_widget call each other for nested containers.
Fl_Widget* make_widget(TControl* c, Fl_Group* into, const Rect& r);

// A label with no width of its own stands left of the control it names: from the nearest control
// to the left on the same row (or its parent's edge) to that control.
Rect label_rect(const TLabel* l, const Rect& r) {
    // A label that has its own width, names no control or has no parent keeps its own rectangle.
    if (l->Width > 0 || !l->FocusControl || !l->Parent()) return r;
    const TControl* named = l->FocusControl;
    const TWinControl* parent = l->Parent();
    int left = -1;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        const TControl* c = parent->Controls(i);
        // Only controls on the named control's row that have a width and end at or left of its
        // left edge count as neighbours.
        if (c == named || c == l || c->Width == 0 || c->Top != named->Top) continue;
        if (c->Left + c->Width <= named->Left) left = std::max(left, c->Left + c->Width);
    }
    Rect at = client_rect(named);
    // at.x - named->Left is the parent's offset in the window: named at Left 100, window x 110,
    // with a neighbour ending at 40 gives x = 10+40+4 = 54 and width 110-2-54 = 54; without a
    // neighbour x = 16.
    int x = left >= 0 ? at.x - named->Left + left + 4 : at.x - named->Left + 6;
    return {x, at.y, std::max(1, at.x - 2 - x), at.h};
}

// Bindings start without a form; build_window fills that in once the whole tree is made.
void make_children(TWinControl* parent, Fl_Group* into) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        Fl_Widget* w = make_widget(c, into, client_rect(c));
        // Kinds that get no widget get no binding.
        if (w) window_state().bindings.push_back({nullptr, c, w});
    }
}

Fl_Widget* make_widget(TControl* c, Fl_Group* into, const Rect& r) {
    // With no current group, nothing is added implicitly; each widget is placed by an explicit
    // add().
    Fl_Group::current(nullptr);
    Fl_Widget* w = nullptr;
    if (auto* pages = dynamic_cast<TPageControl*>(c)) {
        auto* tabs = new Fl_Tabs(r.x, r.y, r.w, r.h);
        tabs->end();
        into->add(tabs);
        for (int i = 0; i < pages->PageCount(); ++i) {
            TTabSheet* sheet = pages->Pages(i);
            Fl_Group::current(nullptr);
            // Each sheet is a group under the tab strip, kSheetTop down and inset 2 pixels; its
            // label becomes the tab's caption.
            auto* g = new Fl_Group(r.x + 2, r.y + kSheetTop - 2, r.w - 4, r.h - kSheetTop);
            g->end();
            g->box(FL_UP_BOX);
            g->copy_label(sheet->Caption.c_str());
            style(g);
            tabs->add(g);
            // Sheets are bound too, so on_tab and sync_widget can map tab groups to sheets.
            window_state().bindings.push_back({nullptr, sheet, g});
            make_children(sheet, g);
        }
        tabs->callback(on_tab, pages);
        // The callback runs on every change of tab.
        tabs->when(FL_WHEN_CHANGED);
        style(tabs);
        // Page controls and group boxes return here, since they add themselves and their children
        // before returning.
        return tabs;
    }
    if (dynamic_cast<TGroupBox*>(c)) {
        auto* g = new GroupFrame(r.x, r.y, r.w, r.h);
        g->end();
        style(g);
        into->add(g);
        make_children(static_cast<TWinControl*>(c), g);
        return g;
    }
    if (dynamic_cast<TCheckBox*>(c)) {
        w = new Fl_Check_Button(r.x, r.y, r.w, r.h);
        // Check boxes and radio buttons forward to the model's Click; the next sync then sets the
        // widget from the model's state.
        w->callback(on_click, c);
    } else if (dynamic_cast<TRadioButton*>(c)) {
        w = new Fl_Round_Button(r.x, r.y, r.w, r.h);
        w->callback(on_click, c);
    } else if (auto* list = dynamic_cast<TComboBox*>(c)) {
        auto* choice = new Fl_Choice(r.x, r.y, r.w, r.h);
        // Menu entries are added in Items order, so a menu index equals its Items index.
        for (const std::string& item : list->Items) choice->add(menu_text(item).c_str());
        choice->textsize(kFontSize);
        choice->callback(on_select, c);
        w = choice;
    } else if (auto* bar = dynamic_cast<TTrackBar*>(c)) {
        auto* slider = new Fl_Slider(r.x, r.y, r.w, r.h);
        slider->type(bar->Orientation == trVertical ? FL_VERT_NICE_SLIDER : FL_HOR_NICE_SLIDER);
        slider->bounds(bar->Min, bar->Max);
        slider->step(1);
        slider->callback(on_move, c);
        w = slider;
    } else if (auto* spin = dynamic_cast<TSpinEdit*>(c)) {
        auto* s = new Fl_Spinner(r.x, r.y, r.w, r.h);
        s->minimum(spin->MinValue);
        s->maximum(spin->MaxValue);
        s->step(spin->Increment);
        s->textsize(kFontSize);
        s->callback(on_spin, c);
        s->end();
        w = s;
    } else if (auto* ud = dynamic_cast<TUpDown*>(c)) {
        auto* g = new UpDownArrows(r.x, r.y, r.w, r.h);
        // The upper half steps up and the lower half down; the lower half takes the odd pixel, so
        // h 21 gives 10 and 11.
        auto* up = new Fl_Button(r.x, r.y, r.w, r.h / 2, "@-18>");
        auto* down = new Fl_Button(r.x, r.y + r.h / 2, r.w, r.h - r.h / 2, "@-12>");
        up->callback(on_step_up, ud);
        down->callback(on_step_down, ud);
        up->labelsize(8);
        down->labelsize(8);
        g->end();
        w = g;
    } else if (auto* edit = dynamic_cast<TEdit*>(c)) {
        auto* in = new Fl_Input(r.x, r.y, r.w, r.h);
        in->textsize(kFontSize);
        in->readonly(edit->ReadOnly);
        in->when(FL_WHEN_CHANGED);
        in->callback(on_type, c);
        w = in;
    } else if (dynamic_cast<TButton*>(c)) {
        w = new Fl_Button(r.x, r.y, r.w, r.h);
        w->callback(on_click, c);
    } else if (auto* st = dynamic_cast<TStaticText*>(c)) {
        // Only the sunken border style draws a box.
        w = new Fl_Box(st->BorderStyle == sbsSunken ? FL_THIN_DOWN_BOX : FL_NO_BOX, r.x, r.y, r.w, r.h, nullptr);
        w->align(FL_ALIGN_INSIDE | FL_ALIGN_CLIP |
                 (st->Alignment == taRightJustify ? FL_ALIGN_RIGHT : st->Alignment == taCenter ? 0 : FL_ALIGN_LEFT));
    } else if (auto* l = dynamic_cast<TLabel*>(c)) {
        Rect lr = label_rect(l, r);
        w = new Fl_Box(FL_NO_BOX, lr.x, lr.y, lr.w, lr.h, nullptr);
        bool right = l->Alignment == taRightJustify;
        w->align(FL_ALIGN_INSIDE | FL_ALIGN_CLIP | (right ? FL_ALIGN_RIGHT : l->Alignment == taCenter ? 0 : FL_ALIGN_LEFT));
    } else if (dynamic_cast<TBevel*>(c)) {
        // At least 1x1, so a bevel of zero height still shows as a line.
        w = new Fl_Box(FL_ENGRAVED_FRAME, r.x, r.y, std::max(r.w, 1), std::max(r.h, 1), nullptr);
    } else if (dynamic_cast<TImage*>(c)) {
        auto* box = new Fl_Box(FL_NO_BOX, r.x, r.y, r.w, r.h, nullptr);
        // Every image control shows the chip picture.
        box->image(const_cast<Fl_RGB_Image*>(chip_picture()));
        w = box;
    } else {
        // Controls of other kinds get no widget.
        return nullptr;
    }
    style(w);
    into->add(w);
    return w;
}

void set_label(Fl_Widget* w, const std::string& text) {
    // The label is copied only when the text differs, so repeated syncs leave unchanged labels
    // alone.
    if (!w->label() || text != w->label()) w->copy_label(text.c_str());
}

// Sets one widget from its control.
void sync_widget(const Binding& b) {
    TControl* c = b.control;
    Fl_Widget* w = b.widget;
    // Fl_Tabs shows and hides the sheet groups itself as the selection changes.
    if (dynamic_cast<TTabSheet*>(c)) return;  // the page control shows its active sheet
    // Each widget follows only its control's own Visible and Enabled; the parents' state acts
    // through the nesting of the parent widgets.
    if (c->Visible) {
        if (!w->visible()) w->show();
    } else if (w->visible()) {
        w->hide();
    }
    if (c->Enabled && !w->active()) w->activate();
    if (!c->Enabled && w->active()) w->deactivate();
    // The widget under a held mouse button keeps what it shows until the release: a button acts
    // at the release only when its value still differs from the one at the press, so setting it
    // from the model in between (the loop turns while the button is held) would lose the click.
    if (w == Fl::pushed()) return;
    // Selects the tab group bound to ActivePage; a null ActivePage matches no binding, leaving the
    // tabs as they are.
    if (auto* pages = dynamic_cast<TPageControl*>(c)) {
        for (const Binding& s : window_state().bindings)
            if (s.control == pages->ActivePage && static_cast<Fl_Tabs*>(w)->value() != s.widget)
                static_cast<Fl_Tabs*>(w)->value(s.widget);
        return;
    }
    if (auto* cb = dynamic_cast<TCheckBox*>(c)) {
        set_label(w, cb->Caption);
        // The check button has two states, so a grayed box shows as checked.
        static_cast<Fl_Check_Button*>(w)->value(cb->State() != cbUnchecked);
    } else if (auto* rb = dynamic_cast<TRadioButton*>(c)) {
        set_label(w, rb->Caption);
        static_cast<Fl_Round_Button*>(w)->value(rb->Checked());
    } else if (auto* list = dynamic_cast<TComboBox*>(c)) {
        auto* choice = static_cast<Fl_Choice*>(w);
        if (choice->value() != list->ItemIndex()) choice->value(list->ItemIndex());
    } else if (auto* bar = dynamic_cast<TTrackBar*>(c)) {
        static_cast<Fl_Slider*>(w)->value(bar->Position());
    } else if (auto* spin = dynamic_cast<TSpinEdit*>(c)) {
        auto* s = static_cast<Fl_Spinner*>(w);
        // Compared as int so an unchanged value is not written back into the spinner.
        if (static_cast<int>(s->value()) != spin->Value()) s->value(spin->Value());
    } else if (auto* edit = dynamic_cast<TEdit*>(c)) {
        auto* in = static_cast<Fl_Input*>(w);
        if (edit->Text() != in->value()) in->value(edit->Text().c_str());
    } else if (dynamic_cast<TUpDown*>(c) || dynamic_cast<TImage*>(c) || dynamic_cast<TBevel*>(c)) {
    } else {
        // Buttons, static texts, labels and group boxes show their Caption as their label.
        set_label(w, c->Caption);
    }
}

}  // namespace

Fl_Double_Window* build_window(TForm* form) {
    // ClientWidth and ClientHeight are used when set, otherwise the outer Width and Height.
    int w = form->ClientWidth > 0 ? form->ClientWidth : form->Width;
    int h = form->ClientHeight > 0 ? form->ClientHeight : form->Height;
    Fl_Group::current(nullptr);
    auto* win = new Fl_Double_Window(w, h);
    win->end();
    win->copy_label(form->Caption.c_str());
    win->callback(on_close, form);
    // Marks where this form's bindings start, so the loop below stamps only them with the form.
    std::size_t first = window_state().bindings.size();
    make_children(form, win);
    for (std::size_t i = first; i < window_state().bindings.size(); ++i) window_state().bindings[i].form = form;
    // Only poScreenCenter is placed here; the window system places forms with any other Position.
    if (form->Position == poScreenCenter) win->position(std::max(0, (Fl::w() - w) / 2), std::max(0, (Fl::h() - h) / 2));
    Fl_Group::current(nullptr);
    return win;
}

// A window is made the first time its form is visible with a nonzero size, and is kept and shown
// or hidden after that; then every binding's widget is set from its control.
void sync_all() {
    WindowState& s = window_state();
    syncing = true;
    for (TForm* form : vcl::forms()) {
        // A form with zero Width or Height never gets a window, even when it is Visible.
        bool shown = form->Visible && form->Width > 0 && form->Height > 0;
        auto it = s.windows.find(form);
        if (shown && it == s.windows.end()) it = s.windows.emplace(form, build_window(form)).first;
        // A form that has never been shown has no window and is skipped.
        if (it == s.windows.end()) continue;
        Fl_Double_Window* win = it->second;
        if (!win->label() || form->Caption != win->label()) win->copy_label(form->Caption.c_str());
        if (shown && !win->shown()) win->show();
        if (!shown && win->shown()) win->hide();
    }
    for (const Binding& b : s.bindings) sync_widget(b);
    // A redraw is asked for every window, whether or not anything changed.
    for (auto& [form, win] : s.windows) win->redraw();
    // Cleared at the end, so later callbacks count as user actions again.
    syncing = false;
}

}  // namespace vcl::window::detail
