// The component library as the system sees it: the application object, forms, controls, message
// dialogs, timers and the command line. This is a headless model: nothing is drawn; controls keep
// their state, events fire as the library fires them, and the control side (control.h) acts as the
// user, answers dialogs and prints forms as text.
//
// Event rules kept from the library: setting a control's value from code raises the same event as
// a user's change, synchronously, and only when the value changes (check boxes and radio buttons
// OnClick, radio buttons only when they become checked; lists, edits, spin edits and track bars
// OnChange). An up-down raises OnChangingEx only for a user's step, before its position moves;
// its position, set either way, becomes the text of its associated edit box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_types.h"

using AnsiString = std::string;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    AnsiString Name;
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(owned_.size()); }
    TComponent* Components(int i) const { return owned_[i]; }
    TComponent* FindComponent(const AnsiString& name) const;
    virtual const char* ClassName() const { return "TComponent"; }

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
};

class TWinControl;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    int Left = 0, Top = 0, Width = 0, Height = 0;
    AnsiString Caption;
    bool Visible = true;
    bool Enabled = true;
    TNotifyEvent OnClick;

    void SetParent(TWinControl* parent);
    TWinControl* Parent() const { return parent_; }
    void SetBounds(int left, int top, int width, int height);
    void Show() { Visible = true; }
    void Hide() { Visible = false; }
    // Visible with every parent visible.
    bool Showing() const;
    virtual void Click();

private:
    TWinControl* parent_ = nullptr;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_[i]; }

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    TFormBorderStyle BorderStyle = bsSizeable;
    TPosition Position = poDesigned;
    TFormStyle FormStyle = fsNormal;
    unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;
    int ClientWidth = 0, ClientHeight = 0;
    AnsiString FontName = "MS Sans Serif";
    // Closing the main form ends the program; closing another form hides it.
    void Close();
};

class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TTabSheet"; }
    void SetPageControl(TPageControl* pages);
    TPageControl* PageControl() const { return pages_; }

private:
    TPageControl* pages_ = nullptr;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TPageControl"; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int i) const { return pages_[i]; }
    TTabSheet* ActivePage = nullptr;

private:
    friend class TTabSheet;
    std::vector<TTabSheet*> pages_;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TGroupBox"; }
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TButton"; }
};

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
    const char* ClassName() const override { return "TBitBtn"; }
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TCheckBox"; }
    bool Checked() const { return state_ == cbChecked; }
    void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState state);
    bool AllowGrayed = false;
    // A user's click toggles the box.
    void Click() override { SetChecked(!Checked()); }

private:
    TCheckBoxState state_ = cbUnchecked;
};

class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TRadioButton"; }
    bool Checked() const { return checked_; }
    // Checking clears the other radio buttons of the same parent (without events) and raises
    // OnClick; unchecking raises nothing.
    void SetChecked(bool checked);
    void Click() override { SetChecked(true); }

private:
    bool checked_ = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TComboBox"; }
    std::vector<AnsiString> Items;
    TComboBoxStyle Style = csDropDownList;
    int ItemIndex() const { return index_; }
    void SetItemIndex(int index);  // -1 or an item; others are ignored
    AnsiString Text() const;
    TNotifyEvent OnChange;

private:
    int index_ = -1;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TEdit"; }
    const AnsiString& Text() const { return text_; }
    void SetText(const AnsiString& text);
    bool ReadOnly = false;
    TNotifyEvent OnChange;

private:
    AnsiString text_;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TTrackBar"; }
    int Min = 0, Max = 10;
    int SelStart = 0, SelEnd = 0;
    TTrackBarOrientation Orientation = trHorizontal;
    int Position() const { return position_; }
    void SetPosition(int position);  // clamped to Min..Max
    TNotifyEvent OnChange;

private:
    int position_ = 0;
};

enum TUpDownDirection { updNone, updUp, updDown };
using TUDChangingEventEx = std::function<void(TObject* Sender, bool& AllowChange, short NewValue, TUpDownDirection Direction)>;
enum TUDBtnType { btNext, btPrev };

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TUpDown"; }
    short Min = 0, Max = 100;
    int Increment = 1;
    TEdit* Associate = nullptr;
    short Position() const { return position_; }
    void SetPosition(int position);  // clamped; the associated edit box shows it
    TUDChangingEventEx OnChangingEx;
    // A user's click on one of the arrows: OnChangingEx with the new position, then the move.
    void ClickButton(TUDBtnType button);

private:
    short position_ = 0;
};

class TSpinEdit : public TWinControl {
public:
    explicit TSpinEdit(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TSpinEdit"; }
    int MinValue = 0, MaxValue = 0;
    int Increment = 1;
    int Value() const { return value_; }
    void SetValue(int value);  // clamped to MinValue..MaxValue when they differ
    TNotifyEvent OnChange;

private:
    int value_ = 0;
};

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner) : TControl(AOwner) {}
    const char* ClassName() const override { return "TLabel"; }
    TAlignment Alignment = taLeftJustify;
    TControl* FocusControl = nullptr;  // the control the label names
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TStaticText"; }
    TAlignment Alignment = taLeftJustify;
    TStaticBorderStyle BorderStyle = sbsNone;
};

class TBevel : public TControl {
public:
    explicit TBevel(TComponent* AOwner) : TControl(AOwner) {}
    const char* ClassName() const override { return "TBevel"; }
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner) : TControl(AOwner) {}
    const char* ClassName() const override { return "TImage"; }
    AnsiString Picture;  // a description of the picture
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    const char* ClassName() const override { return "TTimer"; }
    unsigned Interval = 1000;  // ms
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);  // runs on the virtual clock; throws when no timer can be had
    TNotifyEvent OnTimer;

    // For the message loop: when the next event is due (microseconds of the virtual clock).
    unsigned long long due_us() const { return due_us_; }
    void fire();

private:
    bool enabled_ = false;
    UINT timer_id_ = 0;
    unsigned long long due_us_ = 0;
};

class TApplication : public TComponent {
public:
    TApplication();
    const char* ClassName() const override { return "TApplication"; }
    AnsiString Title;
    TForm* MainForm = nullptr;
    void Initialize() {}
    // Creates a form owned by the application; the first form created is the main form.
    template <typename F>
    void CreateForm(F*& reference) {
        reference = new F(this);
        if (!MainForm) MainForm = reference;
    }
    // The message loop. Headless: while the program has not ended, virtual time runs to the next
    // enabled timer; without one, the loop takes the next line of scripted user input (control.h);
    // when the input ends, the user has closed the main window.
    void Run();
    // Ends the program: the message loop stops at its next turn (code after the call still runs).
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    void ShowException(const AnsiString& message);

private:
    bool terminated_ = false;
};

extern TApplication* Application;

int ParamCount();
AnsiString ParamStr(int index);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64,
    mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024
};
using TMsgDlgButtons = unsigned;  // TMsgDlgBtn flags
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
              mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

// A modal message dialog; returns the modal result of the button pressed.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The plain message box with an OK button.
void ShowMessage(const AnsiString& Msg);
