// The headless component library: event rules, up-downs, timers on the virtual clock, dialogs,
// the message loop with scripted input, and forms as text.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/vcl/control.h"
#include "platform/win32/control.h"

namespace {

class VclTest : public testing::Test {
protected:
    // Each test gets a fresh library state and a visible main form named "Form", which owns the
    // controls Make creates.
    void SetUp() override {
        vcl::reset();
        form = new TForm(Application);
        form->Name = "Form";
        form->Caption = "Test";
        form->Visible = true;
        Application->MainForm = form;
    }
    void TearDown() override { vcl::reset(); }
    template <typename T>
    T* Make(const char* name, TWinControl* parent = nullptr) {
        // The form owns the control; the parent defaults to the form when none is given.
        T* c = new T(form);
        c->Name = name;
        c->SetParent(parent ? parent : form);
        return c;
    }
    TForm* form = nullptr;
    std::vector<std::string> events;
    // The handler appends the given label, so events records which handlers ran and in what order.
    TNotifyEvent Record(const char* what) {
        return [this, what](TObject*) { events.push_back(what); };
    }
};

TEST_F(VclTest, ValuesSetFromCodeFireTheUsersEventOnlyWhenTheyChange) {
    auto* cb = Make<TCheckBox>("cb");
    auto* list = Make<TComboBox>("list");
    auto* edit = Make<TEdit>("edit");
    auto* bar = Make<TTrackBar>("bar");
    auto* spin = Make<TSpinEdit>("spin");
    list->Items = {"a", "b"};
    bar->Max = 31;
    spin->MinValue = 1;
    spin->MaxValue = 3;
    cb->OnClick = Record("cb");
    list->OnChange = Record("list");
    edit->OnChange = Record("edit");
    bar->OnChange = Record("bar");
    spin->OnChange = Record("spin");
    // Each pair of equal calls must fire once, since the second changes nothing; index 5 is out of
    // range and fires nothing, and a clamped value fires only if the result differs, so the later
    // SetPosition(31) is silent.
    cb->SetChecked(true);
    cb->SetChecked(true);
    list->SetItemIndex(1);
    list->SetItemIndex(1);
    list->SetItemIndex(5);  // no such item: ignored
    edit->SetText("x");
    edit->SetText("x");
    bar->SetPosition(40);  // clamped to 31
    bar->SetPosition(31);
    spin->SetValue(9);     // clamped to 3
    EXPECT_EQ(events, (std::vector<std::string>{"cb", "list", "edit", "bar", "spin"}));
    EXPECT_EQ(bar->Position(), 31);
    EXPECT_EQ(spin->Value(), 3);
    EXPECT_EQ(list->Text(), "b");
}

TEST_F(VclTest, RadioButtonsClickOnlyWhenCheckedAndClearTheirSiblings) {
    auto* a = Make<TRadioButton>("a");
    auto* b = Make<TRadioButton>("b");
    a->OnClick = Record("a");
    b->OnClick = Record("b");
    a->SetChecked(true);
    // Checking b unchecks a without firing a's handler, since a radio button clicks only as it
    // becomes checked; unchecking b next fires nothing either.
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    b->SetChecked(false);
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b"}));
}

TEST_F(VclTest, UpDownAsksBeforeMovingAndShowsItsPositionInItsEdit) {
    auto* edit = Make<TEdit>("edit");
    auto* ud = Make<TUpDown>("ud");
    ud->Associate = edit;
    ud->Max = 16;
    ud->Increment = 8;
    edit->OnChange = Record("edit");
    short seen_position = -1, seen_new = -1;
    bool allow_next = true;
    ud->OnChangingEx = [&](TObject*, bool& allow, short v, TUpDownDirection) {
        seen_position = ud->Position();
        seen_new = v;
        allow = allow_next;
    };
    ud->SetPosition(8);  // from code: no changing event
    EXPECT_EQ(seen_new, -1);
    EXPECT_EQ(edit->Text(), "8");
    // A user step asks OnChangingEx first, with the current position 8 and the proposed 8 +
    // Increment = 16, which Max allows; the edit then shows the new position.
    EXPECT_TRUE(vcl::user_step(ud, btNext));
    EXPECT_EQ(seen_position, 8);
    EXPECT_EQ(seen_new, 16);
    EXPECT_EQ(edit->Text(), "16");
    allow_next = false;
    vcl::user_step(ud, btPrev);
    EXPECT_EQ(ud->Position(), 16) << "refused";
    // The two edit changes are to "8" and "16"; the refused step changed nothing and added none.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(VclTest, UserActionsNeedAVisibleEnabledControl) {
    auto* box = Make<TGroupBox>("box");
    auto* cb = Make<TCheckBox>("cb", box);
    auto* edit = Make<TEdit>("edit", box);
    cb->Enabled = false;
    // A disabled control, or one inside a hidden group box, refuses user actions: user_click
    // returns false and the box stays unchecked.
    EXPECT_FALSE(vcl::user_click(cb));
    cb->Enabled = true;
    box->Visible = false;
    EXPECT_FALSE(vcl::user_click(cb));
    box->Visible = true;
    EXPECT_TRUE(vcl::user_click(cb));
    EXPECT_TRUE(cb->Checked());
    edit->ReadOnly = true;
    // Typing into a read-only edit is refused the same way.
    EXPECT_FALSE(vcl::user_type(edit, "x"));
    EXPECT_EQ(vcl::find("cb"), cb);
    EXPECT_EQ(vcl::find("nothing"), nullptr);
}

TEST_F(VclTest, TimersRunOnTheVirtualClock) {
    auto* timer = new TTimer(form);
    timer->Interval = 2000;
    timer->OnTimer = Record("tick");
    timer->SetEnabled(true);
    // The timer fires when the clock reaches exactly 2000 ms, not before, and again every 2000 ms
    // after that.
    win32::clock_advance_ms(1999);
    EXPECT_TRUE(events.empty());
    win32::clock_advance_ms(1);
    EXPECT_EQ(events.size(), 1u);
    win32::clock_advance_ms(2000);
    EXPECT_EQ(events.size(), 2u);
    timer->SetEnabled(false);
    win32::clock_advance_ms(5000);
    EXPECT_EQ(events.size(), 2u);
    // Disabling removes the timer from the virtual clock, so further time fires nothing.
    EXPECT_EQ(win32::clock_timer_count(), 0u);
}

TEST_F(VclTest, DialogsAreRecordedAndAnsweredFromTheScript) {
    // With no scripted answer the dialog returns mrYes; script_answer supplies the answer for the
    // next dialog.
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbYes | mbNo, 0), mrYes);
    vcl::script_answer(mrNo);
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbYes | mbNo, 0), mrNo);
    ShowMessage("Plain");
    Application->ShowException("Boom");
    // Every dialog is recorded in call order with the answer it got, including ShowMessage and the
    // shown exception.
    ASSERT_EQ(vcl::dialogs().size(), 4u);
    EXPECT_EQ(vcl::describe(vcl::dialogs()[1]), "confirmation: \"Sure?\" [Yes] [No]");
    EXPECT_EQ(vcl::dialogs()[1].result, mrNo);
    EXPECT_EQ(vcl::describe(vcl::dialogs()[2]), "message: \"Plain\" [OK]");
    EXPECT_EQ(vcl::dialogs()[3].kind, "exception");
}

TEST_F(VclTest, CommandLineParameters) {
    vcl::set_command_line({"prog.exe", "-set", "x"});
    // ParamCount leaves out the program name, and ParamStr past the last parameter gives an empty
    // string.
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(1), "-set");
    EXPECT_EQ(ParamStr(3), "");
    vcl::set_command_line({"prog.exe"});
    EXPECT_EQ(ParamCount(), 0);
}

TEST_F(VclTest, MessageLoopTakesScriptedInputAndEndsWhenItRunsOut) {
    auto* button = Make<TButton>("go");
    button->OnClick = Record("go");
    auto* list = Make<TComboBox>("list");
    list->Items = {"a", "b"};
    list->OnChange = Record("list");
    // The script holds a click on go, a skipped comment, a valid selection, a selection of a
    // missing item and a click on an unknown control; only the first and third fire events, and
    // running out of input ends the loop and sets Terminated.
    std::istringstream input("click go\n# a comment\nselect list 1\nselect list 7\nclick nothing\n");
    vcl::set_input(&input);
    Application->Run();
    EXPECT_EQ(events, (std::vector<std::string>{"go", "list"}));
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(VclTest, MessageLoopLetsTimeRunToTheNextTimer) {
    auto* timer = new TTimer(form);
    timer->Interval = 500;
    timer->OnTimer = [](TObject*) { Application->Terminate(); };
    timer->SetEnabled(true);
    // The loop runs the virtual clock forward to the timer's due time, and the handler ends the
    // loop there, so the clock stops at 500 ms, 500000 microseconds.
    Application->Run();
    EXPECT_EQ(win32::clock_now_us(), 500000u);
}

TEST_F(VclTest, FormAsText) {
    form->Width = 300;
    form->Height = 200;
    auto* pages = Make<TPageControl>("pages");
    auto* one = new TTabSheet(form);
    one->Caption = "One";
    one->SetPageControl(pages);
    auto* two = new TTabSheet(form);
    two->Caption = "Two";
    two->SetPageControl(pages);
    auto* box = Make<TGroupBox>("box", one);
    box->Caption = " Box ";
    auto* cb = Make<TCheckBox>("cb", box);
    cb->Caption = "Option";
    cb->SetChecked(true);
    auto* list = Make<TComboBox>("list", box);
    list->Items = {"Low", "High"};
    list->SetItemIndex(1);
    auto* label = Make<TLabel>("label", box);
    label->Caption = "Level";
    label->FocusControl = list;
    auto* edit = Make<TEdit>("edit", two);
    auto* ud = Make<TUpDown>("ud", two);
    ud->Associate = edit;
    ud->SetPosition(5);
    auto* ok = Make<TButton>("ok");
    ok->Caption = "OK";
    ok->Enabled = false;
    // Only the active first tab's page is listed; the label with FocusControl is joined with its
    // combo box as one line, and the disabled button is marked.
    EXPECT_EQ(vcl::form_text(form),
              "form Form \"Test\" 300x200, border sizeable\n"
              "  tabs: *One* | Two\n"
              "  tab \"One\"\n"
              "    group \" Box \"\n"
              "      [x] Option\n"
              "      Level: [High v]\n"
              "  <OK>  (disabled)\n");
    // Passing true also lists the hidden tab, where the edit tied to the up-down shows as one item
    // holding the position 5.
    EXPECT_NE(vcl::form_text(form, true).find("tab \"Two\"\n    [5 ^v]\n"), std::string::npos);
}

// A back end that shows the forms takes the message loop and the dialogs; a scripted answer
// still wins, and the back end hears of every form that goes away.
struct PresenterLog {
    // The presenter's callbacks capture nothing, so what they see is kept in these static members,
    // which outlive each test and so are cleared at its start.
    static inline int runs = 0;
    static inline std::vector<std::string> asked;
    static inline std::vector<TForm*> gone;
};

TEST_F(VclTest, APresenterTakesTheLoopTheDialogsAndHearsOfFormsGoing) {
    PresenterLog::runs = 0;
    PresenterLog::asked.clear();
    PresenterLog::gone.clear();
    vcl::Presenter p;
    p.run = [] { ++PresenterLog::runs; };
    p.ask = [](const vcl::Dialog& d) {
        PresenterLog::asked.push_back(d.text);
        return mrNo;
    };
    p.form_gone = [](TForm* f) { PresenterLog::gone.push_back(f); };
    vcl::set_presenter(p);
    form->Visible = false;
    std::istringstream input("close\n");
    vcl::set_input(&input);
    // The presenter's run replaces the headless loop, so the "close" line stays unread and the
    // application is not terminated.
    Application->Run();
    EXPECT_EQ(PresenterLog::runs, 1);
    EXPECT_TRUE(form->Visible);  // the main form shows, as in the headless loop
    EXPECT_FALSE(Application->Terminated());  // the headless loop did not take the input
    // Without a scripted answer the presenter's ask answers; with one, the script wins and the
    // presenter is not asked, though both dialogs are recorded.
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbYes | mbNo, 0), mrNo);
    vcl::script_answer(mrYes);
    EXPECT_EQ(MessageDlg("Again?", mtConfirmation, mbYes | mbNo, 0), mrYes);
    EXPECT_EQ(PresenterLog::asked, std::vector<std::string>{"Sure?"});
    ASSERT_EQ(vcl::dialogs().size(), 2u);
    EXPECT_EQ(vcl::dialogs()[0].result, mrNo);
    TForm* main = form;
    // Resetting the library tells the presenter that the main form went.
    vcl::reset();
    EXPECT_EQ(PresenterLog::gone, std::vector<TForm*>{main});
    // Removes the presenter so later tests use the headless loop, and drops form, which the reset
    // has already disposed of.
    vcl::set_presenter({});
    form = nullptr;
}

TEST_F(VclTest, ClientRectAddsTheParentsAndTheSheetBelowTheTabs) {
    auto* pages = Make<TPageControl>("pages");
    pages->SetBounds(10, 20, 300, 200);
    auto* sheet = new TTabSheet(form);
    sheet->SetPageControl(pages);
    auto* box = Make<TGroupBox>("box", sheet);
    box->SetBounds(4, 6, 100, 80);
    auto* cb = Make<TCheckBox>("cb", box);
    cb->SetBounds(8, 16, 50, 17);
    vcl::Rect r = vcl::client_rect(cb);
    // The check box's place is the sum of the offsets down its chain: x is page control 10, sheet
    // 4, group box 4 and its own 8, giving 26; y is 20, the sheet's 24 below the tabs, 6 and 16,
    // giving 66.
    EXPECT_EQ(r.x, 10 + 4 + 4 + 8);
    EXPECT_EQ(r.y, 20 + 24 + 6 + 16);
    EXPECT_EQ(r.w, 50);
    EXPECT_EQ(r.h, 17);
    vcl::Rect b = vcl::client_rect(pages);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(b.y, 20);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(vcl::user_command("where cb", nullptr));
    // The where command prints the control's name and its client rectangle as x, y, width and
    // height.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cb 26 66 50 17\n");
    EXPECT_FALSE(vcl::user_command("where nothing", nullptr));
}

}  // namespace
