// The main form's layout: the page control with its six tabs and group boxes, one control (with
// its label and read-out) for every row of the field table, and the row of command buttons.
#include <algorithm>
#include <cstring>
#include <string>

#include "chipset/main_form.h"
#include "chipset/register_fields.h"

namespace {

// Each row takes 18 pixels: 16 for the control and 2 between rows.
constexpr int kRowHeight = 18;
// Zero-based indexes into the six tabs: the fourth and the sixth.
constexpr int kDramAccessTab = 3, kThrottlingTab = 5;
constexpr int kRowSpinLeft = 80;  // the DRAM rows: banks, page size, without ECC
// 417 (the page control's height) - 24 (tab strip) - 4 (border) = 389 pixels.
constexpr int kSheetHeight = 417 - 24 - 4;  // the page control's client area below its tabs

// Places controls top to bottom inside each parent.
struct Placer {
    // Next free top for each parent. The map's default 0 marks an unused parent, whose first row
    // starts at 16, below the group box caption.
    std::map<const TWinControl*, int> next_top;
    void place(TControl* c, TWinControl* parent, int width, int left = 8) {
        c->SetParent(parent);
        int& top = next_top[parent];
        if (top == 0) top = 16;
        c->SetBounds(left, top, width, kRowHeight - 2);
        top += kRowHeight;
    }
    // Puts `c` on the same row and at the same height as `of`, 4 pixels to its right. next_top
    // does not move, so the next row is unaffected.
    void beside(TControl* c, TControl* of, int width) {
        c->SetParent(of->Parent());
        c->SetBounds(of->Left + of->Width + 4, of->Top, width, of->Height);
    }
};

// A caption's first line names the control; a second line is a label of its own below the row.
std::string first_line(const char* caption) {
    // "Name\nMore" gives "Name"; a caption without a line break is returned whole.
    const char* end = std::strchr(caption, '\n');
    return end ? std::string(caption, end) : std::string(caption);
}

TLabel* name_label(TForm* form, TControl* control, const char* caption, TAlignment align = taLeftJustify) {
    auto* l = new TLabel(form);
    l->Caption = first_line(caption);
    l->Alignment = align;
    l->FocusControl = control;
    l->SetParent(control->Parent());
    // Placed 4 pixels left of the control's left edge, on its row, with zero width. FocusControl
    // hands focus to the control when the label's accelerator is used.
    l->SetBounds(control->Left - 4, control->Top, 0, control->Height);
    return l;
}

int bottom_of(const TControl* c) { return c->Top + c->Height; }

// The control that heads the box's second column, when the field table names one.
const TControl* second_column_head(const TGroupBox* box) {
    // Finds the table entry by the box's Name, then a child with the named head. The result is
    // null when there is no entry, no second column, or no such child.
    for (int b = 0; b < kFieldBoxCount; ++b) {
        if (box->Name != kFieldBoxes[b].name || !kFieldBoxes[b].second_column) continue;
        for (int i = 0; i < box->ControlCount(); ++i)
            if (box->Controls(i)->Name == kFieldBoxes[b].second_column) return box->Controls(i);
    }
    return nullptr;
}

// Sizes a group box to what it holds, inner boxes first. Rows placed below an inner box move down
// by what the box grew. A box continues its rows in a second column from the row the field table
// names, or, when it is taller than a tab sheet, from the first row below its middle.
void fit_box(TGroupBox* box) {
    // Inner boxes are fitted first, and the growth of each one moves the later rows. For example,
    // an inner box at top 34 that grows from 16 to 88 pixels moves every control below 34 down by
    // 72.
    for (int i = 0; i < box->ControlCount(); ++i) {
        auto* inner = dynamic_cast<TGroupBox*>(box->Controls(i));
        if (!inner) continue;
        int old_height = inner->Height, top = inner->Top;
        fit_box(inner);
        for (int k = 0; k < box->ControlCount(); ++k)
            if (box->Controls(k)->Top > top) box->Controls(k)->Top += inner->Height - old_height;
    }
    int bottom = 0, right = 0;
    // The lowest bottom and farthest right edge of the box's children give its single-column size.
    for (int i = 0; i < box->ControlCount(); ++i) {
        bottom = std::max(bottom, bottom_of(box->Controls(i)));
        right = std::max(right, box->Controls(i)->Left + box->Controls(i)->Width);
    }
    int column_bottom[2] = {bottom, 0};
    const TControl* head = second_column_head(box);
    // Splits when the table names a head or when one column would not fit: bottom + 4 > 385.
    if (head || bottom + 4 > kSheetHeight - 4) {
        int split = bottom;
        if (head) {
            split = head->Top;
        } else {
            for (int i = 0; i < box->ControlCount(); ++i)
                if (box->Controls(i)->Top >= bottom / 2) split = std::min(split, box->Controls(i)->Top);
        }
        column_bottom[0] = 0;
        for (int i = 0; i < box->ControlCount(); ++i) {
            TControl* c = box->Controls(i);
            if (c->Top < split) {
                column_bottom[0] = std::max(column_bottom[0], bottom_of(c));
                continue;
            }
            // Second-column controls move right by the whole first-column width and up so the
            // split row lands at 16; with split 250, Top 250 becomes 16.
            c->Left += right;
            c->Top -= split - 16;
            column_bottom[1] = std::max(column_bottom[1], bottom_of(c));
        }
        bottom = std::max(column_bottom[0], column_bottom[1]);
        // Doubling gives both columns the first column's width.
        right *= 2;
    }
    box->Width = right + 8;
    box->Height = bottom + 4;
    // The box's bevels frame its columns, the first bevel the first column, with a pixel between
    // the two frames.
    const int column_width = column_bottom[1] ? right / 2 : right;
    int column = 0;
    for (int i = 0; i < box->ControlCount() && column < 2; ++i) {
        auto* bevel = dynamic_cast<TBevel*>(box->Controls(i));
        if (!bevel || !column_bottom[column]) continue;
        // With right = 400 and two columns, column_width is 200: the first bevel spans x 2 to 200,
        // the second x 202 to 400. Each starts at y 12 and reaches 2 pixels below its column's
        // bottom.
        bevel->SetBounds(column * column_width + 2, 12, column_width - 1, column_bottom[column] + 2 - 12);
        ++column;
    }
}

// Flows a tab's boxes into columns: each box goes below the last box of the first column with
// room for it, else it opens a new column.
void flow_tab(TTabSheet* tab) {
    struct Column {
        // left and right are the column's edges (right is its widest box), and bottom is the
        // bottom of its last box.
        int left, right, bottom;
    };
    std::vector<Column> columns;
    for (int i = 0; i < tab->ControlCount(); ++i) {
        auto* box = dynamic_cast<TGroupBox*>(tab->Controls(i));
        if (!box) continue;
        fit_box(box);
        Column* home = nullptr;
        for (Column& col : columns)
            if (col.bottom + 4 + box->Height <= kSheetHeight) {
                home = &col;
                break;
            }
        if (!home) {
            // A new column starts 6 pixels right of the previous column's widest box; the first
            // starts at 4.
            columns.push_back({columns.empty() ? 4 : columns.back().right + 6, 0, 0});
            home = &columns.back();
        }
        box->Left = home->left;
        // A new column has bottom 0, so its first box sits at top 4.
        box->Top = home->bottom + 4;
        home->bottom = bottom_of(box);
        home->right = std::max(home->right, box->Left + box->Width);
    }
}

}  // namespace

void TForm1::BuildLayout() {
    Name = "Form1";
    Caption = "Chipwright Configuration";
    Width = 634;
    Height = 472;
    Position = poScreenCenter;
    FontName = "MS Sans Serif";

    PageControl1 = new TPageControl(this);
    PageControl1->Name = "PageControl1";
    PageControl1->SetParent(this);
    PageControl1->SetBounds(0, 0, 625, 417);
    TTabSheet* tabs[6];
    // Six tabs, TabSheet1 to TabSheet6, captioned from kFieldTabs in order.
    for (int t = 0; t < 6; ++t) {
        tabs[t] = new TTabSheet(this);
        tabs[t]->Name = "TabSheet" + std::to_string(t + 1);
        tabs[t]->Caption = kFieldTabs[t];
        tabs[t]->SetPageControl(PageControl1);
    }
    PageControl1->ActivePage = tabs[0];

    Placer placer;
    std::vector<TGroupBox*> boxes(kFieldBoxCount);
    for (int b = 0; b < kFieldBoxCount; ++b) {
        const FieldBox& fb = kFieldBoxes[b];
        boxes[b] = new TGroupBox(this);
        boxes[b]->Name = fb.name;
        boxes[b]->Caption = fb.caption;
        // A box inside another box takes its place among that box's controls (below).
        if (fb.parent < 0) placer.place(boxes[b], tabs[fb.tab], 300);
    }

    // One handler shared by every field control; FieldChanged finds the row through field_of_.
    TNotifyEvent changed = [this](TObject* s) { FieldChanged(s); };
    controls_.assign(kRegisterFieldCount, nullptr);
    readouts_.assign(kRegisterFieldCount, nullptr);
    updowns_.assign(kRegisterFieldCount, nullptr);
    bool row_header = false;
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        TGroupBox* box = boxes[f.box];
        // An inner box is placed under its parent box when its first field is reached. Its row
        // therefore follows the parent's earlier fields.
        if (!box->Parent()) placer.place(box, boxes[kFieldBoxes[f.box].parent], 300);
        TControl* control = nullptr;
        switch (f.kind) {
            case FieldKind::Check:
            case FieldKind::RateCheck:
            case FieldKind::FixedCheck: {
                auto* cb = new TCheckBox(this);
                cb->Caption = f.caption;
                if (f.low.reg >= 0xCA && f.low.reg <= 0xCC) {
                    // 100 MHz buffers: beside the strength of the same signal row, no caption.
                    cb->Caption.clear();
                    // The previous table row must be the strength control of the same signal row;
                    // this box goes 4 pixels right of it.
                    placer.beside(cb, controls_[i - 1], 20);
                    if (const char* more = std::strchr(f.caption, '\n')) {
                        auto* below = new TLabel(this);
                        below->Caption = more + 1;
                        // Subtracting 8 (the placer's default left) makes the label reach the
                        // checkbox's right edge.
                        placer.place(below, box, cb->Left + cb->Width - 8);  // as wide as its column
                    }
                } else if (f.low.reg == 0x53) {  // "W/o ECC " column of the DRAM row
                    placer.beside(cb, controls_[i - 1], 30);
                } else {
                    placer.place(cb, box, 200);
                }
                if (f.kind == FieldKind::FixedCheck) {
                    // fixed 2 gives a grayed box, any other nonzero value a checked box, 0 an
                    // unchecked one. Disabled rows get no click handler.
                    cb->AllowGrayed = f.fixed == 2;
                    cb->SetState(f.fixed == 2 ? cbGrayed : f.fixed ? cbChecked : cbUnchecked);
                    cb->Enabled = false;
                } else {
                    cb->OnClick = changed;
                }
                control = cb;
                break;
            }
            case FieldKind::RateRadio: {
                auto* rb = new TRadioButton(this);
                rb->Caption = f.caption;
                placer.place(rb, box, 200);
                rb->OnClick = changed;
                control = rb;
                break;
            }
            case FieldKind::List: {
                auto* list = new TComboBox(this);
                list->Style = csDropDownList;
                for (int k = 0; k < f.item_count; ++k) list->Items.push_back(f.items[k]);
                if (f.low.reg == 0x74 || f.low.reg == 0x75) {  // page size of the DRAM row
                    // The page-size list follows the previous row's spin on the same row.
                    placer.beside(list, controls_[i - 1], 70);
                    list->Left += 52;  // room for its label
                } else if (f.low.reg >= 0x59 && f.low.reg <= 0x5F) {  // the long address ranges
                    placer.place(list, box, 110, 175);
                } else {
                    placer.place(list, box, 135, 155);
                }
                name_label(this, list, f.caption);
                list->OnChange = changed;
                control = list;
                break;
            }
            case FieldKind::Spin:
            case FieldKind::FixedSpin: {
                // Only one header, placed before the first row whose register is 0x79.
                if (f.low.reg == 0x79 && !row_header) {
                    auto* header = new TLabel(this);
                    header->Caption = "W/o ECC ";
                    // 80 (spin left) + 40 (spin width) + 4 (gap) + 52 (shift of the page-size
                    // list) + 70 (list width) + 4 (gap) = 250, the left edge of the W/o ECC
                    // checkboxes.
                    placer.place(header, box, 50, kRowSpinLeft + 40 + 4 + 52 + 70 + 4);
                    row_header = true;
                }
                auto* spin = new TSpinEdit(this);
                // On the DRAM tab the spin sits at 80, leaving room for the page-size list and the
                // ECC box on its row; elsewhere it sits at 200.
                placer.place(spin, box, 40, kFieldBoxes[f.box].tab == kDramAccessTab ? kRowSpinLeft : 200);
                name_label(this, spin, f.caption);
                if (f.kind == FieldKind::FixedSpin) {
                    // A range of one value, so a fixed spin can only show the table's value.
                    spin->MinValue = spin->MaxValue = f.fixed;
                    spin->SetValue(f.fixed);
                    spin->Enabled = false;
                } else {
                    spin->MinValue = f.min;
                    spin->MaxValue = f.max;
                    spin->Increment = f.step;
                    spin->OnChange = changed;
                }
                control = spin;
                break;
            }
            case FieldKind::Track: {
                auto* bar = new TTrackBar(this);
                bar->Min = f.min;
                bar->Max = f.max;
                if (kFieldBoxes[f.box].tab == kThrottlingTab) {
                    placer.place(bar, box, 110, 190);
                } else {
                    placer.place(bar, box, 90, 120);
                }
                name_label(this, bar, f.caption);
                bar->OnChange = changed;
                control = bar;
                break;
            }
            case FieldKind::RowUpDown: {
                auto* edit = new TEdit(this);
                // The edit's name is the field name without its first three characters, behind
                // "ED_".
                edit->Name = std::string("ED_") + (f.name + 3);
                // Read-only, so the value changes only through the up-down, whose changing event
                // runs the handler.
                edit->ReadOnly = true;
                placer.place(edit, box, 50, 80);
                auto* ud = new TUpDown(this);
                ud->Min = f.min;
                ud->Max = f.max;
                ud->Increment = f.step;
                placer.beside(ud, edit, 16);
                ud->Associate = edit;
                name_label(this, edit, f.caption);
                auto* unit = new TLabel(this);
                unit->Caption = "MBytes";
                placer.beside(unit, ud, 40);
                ud->OnChangingEx = [this](TObject* s, bool& allow, short v, TUpDownDirection d) {
                    RowBoundaryChangingEx(s, allow, v, d);
                };
                updowns_[i] = ud;
                // For this kind the up-down is the field's control and field_of_ key, which is how
                // RowBoundaryChangingEx finds the row.
                control = ud;
                break;
            }
            case FieldKind::EditUpDown: {
                auto* edit = new TEdit(this);
                placer.place(edit, box, 50, 140);
                auto* ud = new TUpDown(this);
                ud->Name = std::string("UP_") + (f.name + 3);
                ud->Min = f.min;
                ud->Max = f.max;
                placer.beside(ud, edit, 16);
                ud->Associate = edit;
                name_label(this, edit, f.caption);
                edit->OnChange = changed;
                updowns_[i] = ud;
                // The edit is the field's control: typing and up-down moves both change its text,
                // which ControlValue parses.
                control = edit;
                break;
            }
            case FieldKind::ReadOut: {
                auto* st = new TStaticText(this);
                st->BorderStyle = sbsSunken;
                placer.place(st, box, 135, 155);
                name_label(this, st, f.caption, taRightJustify);
                readouts_[i] = st;
                control = st;
                break;
            }
        }
        control->Name = f.name;
        controls_[i] = control;
        // Maps each control back to its table row for FieldChanged and RowBoundaryChangingEx.
        field_of_[control] = i;
        if (f.readout_name) {
            auto* st = new TStaticText(this);
            st->Name = f.readout_name;
            // For EditUpDown the read-out goes right of the up-down, so it does not cover it;
            // otherwise right of the control.
            TControl* anchor = updowns_[i] && f.kind == FieldKind::EditUpDown ? static_cast<TControl*>(updowns_[i]) : control;
            placer.beside(st, anchor, 80);
            readouts_[i] = st;
        }
    }
    // Two bevels frame the signal columns (sized with the box).
    for (int b = 0; b < 2; ++b) {
        auto* bevel = new TBevel(this);
        bevel->Name = "Bevel" + std::to_string(b + 1);
        // Both bevels go to the third box from the end of the box table, where fit_box sizes them
        // with its columns.
        bevel->SetParent(boxes[kFieldBoxCount - 3]);
    }

    // Runs only after every control exists, because fit_box sizes each box from its children.
    for (TTabSheet* tab : tabs) flow_tab(tab);

    struct ButtonDef {
        TButton** slot;
        const char* name;
        const char* caption;
        void (TForm1::*click)(TObject*);
    };
    const ButtonDef buttons[] = {
        {&Restore_Button, "Restore_Button", "Restore Original", &TForm1::Restore_ButtonClick},
        {&Apply_Button, "Apply_Button", "Apply", &TForm1::Apply_ButtonClick},
        {&Close_Button, "Close_Button", "Close", &TForm1::Close_ButtonClick},
        {&About_Button, "About_Button", "About", &TForm1::About_ButtonClick},
        {&Save_Button, "Save_Button", "Save to Disk", &TForm1::Save_ButtonClick},
        {&Button1, "Button1", "Restore from Disk", &TForm1::Button1Click},
    };
    // 97-pixel buttons every 103 pixels: lefts 8, 111, 214, 317, 420, 523. The last ends at 620,
    // inside the 625-pixel page control width.
    int left = 8;
    for (const ButtonDef& d : buttons) {
        auto* button = new TButton(this);
        button->Name = d.name;
        button->Caption = d.caption;
        button->SetParent(this);
        button->SetBounds(left, 422, 97, 25);
        left += 103;
        auto click = d.click;
        // The member pointer is captured by value, so each button calls its own handler.
        button->OnClick = [this, click](TObject* s) { (this->*click)(s); };
        *d.slot = button;
    }
    // Apply starts disabled until a field or command changes the images; the constructor disables
    // it again after the fill.
    Apply_Button->Enabled = false;
}
