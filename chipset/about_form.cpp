// The about form and the command-line mode it carries.
#include "chipset/about_form.h"

#include <cctype>

#include "chipset/config_dump.h"
#include "chipset/config_images.h"

TAbout_Form* About_Form = nullptr;

// Lowers each byte through unsigned char, so bytes above 0x7F never reach tolower as negative
// values. For example "-SET" and "/Set" match, while "--set", "set" or "-set " do not.
bool IsSetParameter(const AnsiString& parameter) {
    AnsiString lower;
    for (char c : parameter) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "-set" || lower == "/set";
}

TAbout_Form::TAbout_Form(TComponent* Owner) : TForm(Owner) {
    Name = "About_Form";
    Caption = "About";
    ClientWidth = 229;
    ClientHeight = 184;
    Width = 235;
    Height = 210;
    BorderStyle = bsSingle;
    BorderIcons = 0;
    FormStyle = fsStayOnTop;
    Position = poScreenCenter;

    // Every label sits at left 80, right of the 48-pixel image at 16, and is 140 by 16 pixels.
    // Only the top differs: 16, 36 and 56 for the three product lines, and 112 for the
    // confirmation.
    auto label = [this](const char* name, const char* caption, int top) {
        auto* l = new TLabel(this);
        l->Name = name;
        l->Caption = caption;
        l->SetParent(this);
        l->SetBounds(80, top, 140, 16);
        return l;
    };
    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->Picture = "chipset icon";
    Image1->SetParent(this);
    Image1->SetBounds(16, 16, 48, 48);
    Label_Product = label("Label1", "Chipwright", 16);
    Label_Utility = label("Label2", "Configuration Utility", 36);
    Label_Version = label("Label3", "V.1.0.1", 56);
    Bevel1 = new TBevel(this);
    Bevel1->Name = "Bevel1";
    Bevel1->SetParent(this);
    Bevel1->SetBounds(8, 96, 213, 2);
    Label_CL = label("Label_CL", "Configuration loaded", 112);
    // Stays hidden unless RunCommandLineMode gets through both the load and the write.
    Label_CL->Visible = false;
    BitBtn1 = new TBitBtn(this);
    BitBtn1->Name = "BitBtn1";
    BitBtn1->Caption = "OK";
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(77, 144, 75, 25);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    // 2000 ms is the two seconds the confirmation stays up. The handler ends the program only when
    // a parameter was given, so outside the command-line mode a tick does nothing.
    Timer1->Interval = 2000;
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

    // The main form has ended the program when the chipset check failed (or nothing could be
    // read); its end is only deferred, so the mode is gated on the check itself.
    if (ParamCount() >= 1 && IsSetParameter(ParamStr(1)) && ConfigWritesAllowed) RunCommandLineMode();
}

void TAbout_Form::RunCommandLineMode() {
    // Only the working bytes (0 and 1) of each record reach the form's own two images. When the
    // file is missing or short, nothing has been written to any device yet.
    if (!LoadConfigDumpWorking(HostSetImage, BridgeSetImage)) {
        MessageDlg("Can't open file BRIVANE.DMP", mtError, mbOK, 0);
        Application->Terminate();
        return;
    }
    // FALSE comes both when writes were never allowed and when an access did not reach a device.
    // In either case there is no confirmation.
    if (!WriteConfigImages(HostSetImage, BridgeSetImage)) {
        // Not every register took the file's value: no confirmation, the program ends.
        MessageDlg("Can't write the chipset's configuration registers", mtError, mbOK, 0);
        Application->Terminate();
        return;
    }
    // With OK hidden, the timer is the only way this form ends the program; Label_CL takes the
    // button's place.
    BitBtn1->Visible = false;
    Label_CL->Visible = true;
    Caption = "BRIVANE";
    Visible = true;
    // Starts the two-second countdown to Timer1Timer, which then terminates because a parameter is
    // present.
    Timer1->SetEnabled(true);
}

// Only hides the form; the object stays for the next About click on the main form.
void TAbout_Form::BitBtn1Click(TObject*) { Hide(); }

void TAbout_Form::Timer1Timer(TObject*) {
    if (ParamCount() >= 1) Application->Terminate();
}
