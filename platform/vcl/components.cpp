// Ownership, parents and the value-carrying controls with their event rules.
#include <algorithm>
#include <string>

#include "platform/vcl/vcl.h"

// The owner keeps its children in creation order; the destructor relies on that order.
TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
    // Components created later are deleted first, so children go before their parents.
    while (!owned_.empty()) {
        // Clearing owner_ before the delete stops the child's destructor from searching the list
        // it has already been popped from.
        TComponent* c = owned_.back();
        owned_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
    if (owner_) {
        auto& v = owner_->owned_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

// Searches only the directly owned components, not their children.
TComponent* TComponent::FindComponent(const AnsiString& name) const {
    for (TComponent* c : owned_)
        if (c->Name == name) return c;
    return nullptr;
}

TControl::~TControl() { SetParent(nullptr); }

// Setting the same parent again does nothing. Otherwise the control is moved to the end of the new
// parent's list, which sets its place in Controls order.
void TControl::SetParent(TWinControl* parent) {
    if (parent_ == parent) return;
    if (parent_) {
        auto& v = parent_->controls_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    parent_ = parent;
    if (parent_) parent_->controls_.push_back(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

// A control shows only if it and every parent up the chain are visible.
bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible) return false;
    return true;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

// Children are detached without being deleted, because deletion is the owner's job. Each
// SetParent(nullptr) removes the last entry, so the loop ends.
TWinControl::~TWinControl() {
    while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

// The first sheet attached becomes the active page when none is set yet.
void TTabSheet::SetPageControl(TPageControl* pages) {
    pages_ = pages;
    SetParent(pages);
    if (pages) {
        pages->pages_.push_back(this);
        if (!pages->ActivePage) pages->ActivePage = this;
    }
}

// OnClick fires only on a real change of state, whether the change comes from code or from the
// user.
void TCheckBox::SetState(TCheckBoxState state) {
    if (state == state_) return;
    state_ = state;
    if (OnClick) OnClick(this);
}

// Unchecking fires no event. Checking clears the sibling radio buttons under the same parent
// directly, without their OnClick, then fires this button's own OnClick.
void TRadioButton::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    if (!checked) return;
    if (TWinControl* p = Parent()) {
        for (int i = 0; i < p->ControlCount(); ++i) {
            if (auto* other = dynamic_cast<TRadioButton*>(p->Controls(i)); other && other != this)
                other->checked_ = false;
        }
    }
    if (OnClick) OnClick(this);
}

// An index outside -1..Items.size()-1 is ignored silently, and -1 clears the selection.
void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(Items.size()) || index == index_) return;
    index_ = index;
    if (OnChange) OnChange(this);
}

AnsiString TComboBox::Text() const { return index_ >= 0 ? Items[index_] : AnsiString(); }

void TEdit::SetText(const AnsiString& text) {
    if (text == text_) return;
    text_ = text;
    if (OnChange) OnChange(this);
}

// When Max < Min, every position clamps to Min. With Min 0 and Max 10, a request of 15 becomes 10.
void TTrackBar::SetPosition(int position) {
    position = std::clamp(position, Min, std::max(Min, Max));
    if (position == position_) return;
    position_ = position;
    if (OnChange) OnChange(this);
}

// Fires no event of its own; the associated edit's OnChange fires only if its text actually
// changes.
void TUpDown::SetPosition(int position) {
    position_ = static_cast<short>(std::clamp(position, int(Min), std::max(int(Min), int(Max))));
    if (Associate) Associate->SetText(std::to_string(position_));
}

// OnChangingEx receives the clamped target and can veto it. With Min 0, Max 10, Increment 3 and
// position 9, pressing up proposes 10; at 10 the click does nothing.
void TUpDown::ClickButton(TUDBtnType button) {
    int next = position_ + (button == btNext ? Increment : -Increment);
    next = std::clamp(next, int(Min), std::max(int(Min), int(Max)));
    if (next == position_) return;
    bool allow = true;
    if (OnChangingEx) OnChangingEx(this, allow, static_cast<short>(next), button == btNext ? updUp : updDown);
    if (!allow) return;
    SetPosition(next);
    if (OnClick) OnClick(this);
}

// Equal MinValue and MaxValue turn clamping off.
void TSpinEdit::SetValue(int value) {
    if (MinValue != MaxValue) value = std::clamp(value, MinValue, std::max(MinValue, MaxValue));
    if (value == value_) return;
    value_ = value;
    if (OnChange) OnChange(this);
}
