// The main form (unit Bx): six tabs of register fields and six command buttons.
#pragma once

#include <map>
#include <vector>

#include "platform/vcl/vcl.h"

// 0 while the program itself sets controls; field handlers and Restore Original do nothing then.
extern int ControlsReady;
// Re-entrancy flag of the three AGP transfer-rate boxes.
extern int AgpRateGuard;

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);

    TPageControl* PageControl1 = nullptr;
    TButton* Restore_Button = nullptr;
    TButton* Apply_Button = nullptr;
    TButton* Close_Button = nullptr;
    TButton* About_Button = nullptr;
    TButton* Save_Button = nullptr;
    TButton* Button1 = nullptr;

    // Sets every field control and read-out from HostImage and BridgeImage.
    void FillControls();

    void Apply_ButtonClick(TObject* Sender);
    void Restore_ButtonClick(TObject* Sender);
    void Save_ButtonClick(TObject* Sender);
    void Button1Click(TObject* Sender);
    void About_ButtonClick(TObject* Sender);
    void Close_ButtonClick(TObject* Sender);

    // Every field control's click or change event; the field table names the handler that the
    // control belongs to, and all fields of that handler are written together.
    void FieldChanged(TObject* Sender);
    // The changing event of the row-boundary up-downs (NewValue is the position it moves to).
    void RowBoundaryChangingEx(TObject* Sender, bool& AllowChange, short NewValue, TUpDownDirection Direction);

    // The control of field i of the field table, and its read-out (nullptr when it has none).
    TControl* FieldControl(int i) const { return controls_[i]; }
    TStaticText* FieldReadOut(int i) const { return readouts_[i]; }
    TUpDown* FieldUpDown(int i) const { return updowns_[i]; }

private:
    void BuildLayout();
    void StopWithDialog(const char* text, TMsgDlgType type, TMsgDlgButtons buttons);
    void RunFieldHandler(int field, int changed_field, int changed_value);
    void RateClick(int field);
    bool ControlValue(int field, int* value) const;
    void SetControl(int field, int value);
    void RefreshReadOuts();
    void UpdateTsegList();
    void RefillFromImages();
    int FieldIndex(const char* name) const;

    std::vector<TControl*> controls_;
    std::vector<TStaticText*> readouts_;
    std::vector<TUpDown*> updowns_;
    std::map<const TObject*, int> field_of_;
};

extern TForm1* Form1;
