// The about form (unit Bx_info_about), which also carries the command-line mode: with "-set" or
// "/set" the dump file's working images are written to both bridges, a confirmation shows, and
// the program ends after two seconds.
#pragma once

#include <cstdint>

#include "platform/vcl/vcl.h"

// The first parameter that starts the command-line mode: "-set" or "/set" in any case.
bool IsSetParameter(const AnsiString& parameter);

class TAbout_Form : public TForm {
public:
    explicit TAbout_Form(TComponent* Owner);

    TLabel* Label_Product = nullptr;
    TLabel* Label_Utility = nullptr;
    TLabel* Label_Version = nullptr;
    TImage* Image1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* Label_CL = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TTimer* Timer1 = nullptr;

    void BitBtn1Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);

    // The command-line mode's own images (host, bridge); the main form's are never touched.
    std::uint8_t HostSetImage[256] = {};
    std::uint8_t BridgeSetImage[256] = {};

private:
    void RunCommandLineMode();
};

extern TAbout_Form* About_Form;
