// The main form's start-up, FillControls, the field handlers and the six commands.
#include "chipset/main_form.h"

#include <cstring>
#include <string>

#include "chipset/about_form.h"
#include "chipset/config_dump.h"
#include "chipset/config_images.h"
#include "chipset/field_readouts.h"
#include "chipset/register_fields.h"

int ControlsReady = 0;
int AgpRateGuard = 0;
TForm1* Form1 = nullptr;

namespace {

const char kUnsupportedChipset[] = "This program requires\nIntel (r) 440BX/ZX Chipwright";
const char kCannotRead[] = "Can't read the chipset's configuration registers";
const char kCannotWrite[] = "Can't write the chipset's configuration registers";
const char kUsage[] = "Usage: BRIVANE [-set]\n-set (or /set) writes the registers saved in BRIVANE.DMP";

bool chipset_supported() {
    // Compares the device IDs as hex text: host 7190 or 7192, bridge 7191. The vendor registers
    // are not looked at here.
    std::string host = Hex2(HostImage[3]) + Hex2(HostImage[2]);
    std::string bridge = Hex2(BridgeImage[3]) + Hex2(BridgeImage[2]);
    return (host == "7190" || host == "7192") && bridge == "7191";
}

bool is_rate(const RegisterField& f) { return f.kind == FieldKind::RateRadio || f.kind == FieldKind::RateCheck; }

// A decimal number 0..4095 with nothing else in the text.
bool parse_refresh_rate(const std::string& text, int* value) {
    // At most four digits, so v never exceeds 9999 before the range check. "0042" gives 42, while
    // "5000", "-1", " 12" and an empty text are rejected.
    if (text.empty() || text.size() > 4) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 4095) return false;
    *value = v;
    return true;
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    // Cleared first, so no register write can happen before the read and the chipset check below
    // succeed.
    ConfigWritesAllowed = false;
    ControlsReady = 0;
    AgpRateGuard = 0;
    BuildLayout();
    // With any parameter the main window is shrunk to nothing and loses its border. With "-set"
    // the start-up goes on, and the about form carries out the mode.
    if (ParamCount() >= 1) {
        Width = 0;
        Height = 0;
        BorderStyle = bsNone;
        // Any other first parameter would leave a hidden window that nothing ends.
        if (!IsSetParameter(ParamStr(1))) {
            StopWithDialog(kUsage, mtError, mbOK);
            return;
        }
    }
    if (!ReadConfigImages()) {
        StopWithDialog(kCannotRead, mtError, mbOK);
        return;
    }
    if (!chipset_supported()) {
        StopWithDialog(kUnsupportedChipset, mtWarning, mbAbort);
        return;
    }
    // Set only after a full read and a passed check. The backups are taken before the change to
    // 0xE7, so they hold the registers exactly as read.
    ConfigWritesAllowed = true;
    std::memcpy(HostBackup, HostImage, sizeof HostImage);
    std::memcpy(BridgeBackup, BridgeImage, sizeof BridgeImage);
    // Clears bit 7 of host register 0xE7 in the working image and writes both images straight
    // away. The backup keeps the bit as it was read.
    HostImage[0xE7] &= 0x7F;
    if (!WriteConfigImages(HostImage, BridgeImage)) MessageDlg(kCannotWrite, mtError, mbOK, 0);
    // Zero while FillControls sets the controls, so the change events it triggers write nothing;
    // the value becomes 1 after the fill.
    ControlsReady = 0;
    AgpRateGuard = 0;
    FillControls();
    // Apply starts disabled; any field handler or command that changes the images enables it.
    Apply_Button->Enabled = false;
    ControlsReady = 1;
}

// Hides the window, tells the user why and ends the program; no register has been written.
void TForm1::StopWithDialog(const char* text, TMsgDlgType type, TMsgDlgButtons buttons) {
    Width = 0;
    Height = 0;
    BorderStyle = bsNone;
    MessageDlg(text, type, buttons, 0);
    Application->Terminate();
}

int TForm1::FieldIndex(const char* name) const {
    // Linear search by name; callers here index controls_ with the result directly.
    for (int i = 0; i < kRegisterFieldCount; ++i)
        if (std::strcmp(kRegisterFields[i].name, name) == 0) return i;
    return -1;
}

void TForm1::SetControl(int i, int value) {
    TControl* c = controls_[i];
    // `value` is the control's own position or index, already converted by FieldToControl, not the
    // register bits.
    switch (kRegisterFields[i].kind) {
        case FieldKind::Check:
        case FieldKind::RateCheck: static_cast<TCheckBox*>(c)->SetChecked(value != 0); break;
        case FieldKind::RateRadio: static_cast<TRadioButton*>(c)->SetChecked(value != 0); break;
        case FieldKind::List: static_cast<TComboBox*>(c)->SetItemIndex(value); break;
        case FieldKind::Spin: static_cast<TSpinEdit*>(c)->SetValue(value); break;
        case FieldKind::Track: {
            auto* bar = static_cast<TTrackBar*>(c);
            bar->SetPosition(value);
            bar->SelStart = value;
            break;
        }
        case FieldKind::RowUpDown:
        // Both up-down kinds are set through their TUpDown. For EditUpDown the associated edit
        // then shows the position.
        case FieldKind::EditUpDown: updowns_[i]->SetPosition(value); break;
        default: break;
    }
}

bool TForm1::ControlValue(int i, int* value) const {
    const TControl* c = controls_[i];
    switch (kRegisterFields[i].kind) {
        case FieldKind::Check:
        case FieldKind::RateCheck: *value = static_cast<const TCheckBox*>(c)->Checked(); return true;
        case FieldKind::RateRadio: *value = static_cast<const TRadioButton*>(c)->Checked(); return true;
        // ItemIndex -1 (nothing selected) reports no value, so that field is not stored.
        case FieldKind::List: *value = static_cast<const TComboBox*>(c)->ItemIndex(); return *value >= 0;
        case FieldKind::Spin: *value = static_cast<const TSpinEdit*>(c)->Value(); return true;
        case FieldKind::Track: *value = static_cast<const TTrackBar*>(c)->Position(); return true;
        case FieldKind::RowUpDown: *value = updowns_[i]->Position(); return true;
        // Reports a value only when the edit's text parses as 0 to 4095, so a half-typed number
        // writes nothing.
        case FieldKind::EditUpDown: return parse_refresh_rate(static_cast<const TEdit*>(c)->Text(), value);
        default: return false;
    }
}

void TForm1::RefreshReadOuts() {
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        // ReadOut rows are skipped; only FillControls sets them. The loop updates only fields that
        // have both a read-out control and a text function.
        if (readouts_[i] && f.readout && f.kind != FieldKind::ReadOut) readouts_[i]->Caption = f.readout(f);
    }
}

void TForm1::UpdateTsegList() {
    int tseg = FieldIndex("CB_TSEGSZ");
    // The TSEG size list is enabled only while both ESRAMC0 and SMM4 are checked.
    bool on = static_cast<TCheckBox*>(controls_[FieldIndex("ESRAMC0")])->Checked() &&
              static_cast<TCheckBox*>(controls_[FieldIndex("SMM4")])->Checked();
    controls_[tseg]->Enabled = on;
}

void TForm1::FillControls() {
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        if (f.kind == FieldKind::ReadOut) {
            readouts_[i]->Caption = f.readout(f);
            continue;
        }
        // Fixed rows keep the state the layout gave them from the table.
        if (f.kind == FieldKind::FixedCheck || f.kind == FieldKind::FixedSpin) continue;
        // A negative result from FieldToControl leaves the control as it is.
        int value = FieldToControl(f, FieldValue(f));
        if (value >= 0) SetControl(i, value);
        // The rate boxes are set; from here on their handlers may run.
        if (is_rate(f) && (i + 1 == kRegisterFieldCount || !is_rate(kRegisterFields[i + 1]))) AgpRateGuard = 1;
    }
    RefreshReadOuts();
    UpdateTsegList();
}

void TForm1::FieldChanged(TObject* Sender) {
    auto it = field_of_.find(Sender);
    if (it == field_of_.end()) return;
    // Rate boxes follow their own rule. Every other control runs its handler with no field
    // overridden (-1).
    if (is_rate(kRegisterFields[it->second])) {
        RateClick(it->second);
    } else {
        RunFieldHandler(it->second, -1, 0);
    }
}

void TForm1::RowBoundaryChangingEx(TObject* Sender, bool&, short NewValue, TUpDownDirection) {
    auto it = field_of_.find(Sender);
    // The changing event fires before the position moves, so NewValue stands in for that field's
    // control.
    if (it != field_of_.end()) RunFieldHandler(it->second, it->second, NewValue);
}

// Writes every field of the changed control's handler from its control; `changed_field` counts
// with `changed_value` instead of its control (an up-down that has not moved yet).
void TForm1::RunFieldHandler(int field, int changed_field, int changed_value) {
    if (!ControlsReady) return;
    const char* handler = kRegisterFields[field].handler;
    int probe = 0;
    // Invalid edit text stops here, before Apply is enabled or any bit cleared, so the images stay
    // as they were.
    if (kRegisterFields[field].kind == FieldKind::EditUpDown && !ControlValue(field, &probe)) return;
    Apply_Button->Enabled = true;
    for (int r = 0; r < kFieldRebuildCount; ++r) {
        const FieldRebuild& rb = kFieldRebuilds[r];
        // Every mask the rebuild table lists for this handler is cleared first; then each field of
        // the handler is stored from its control.
        if (std::strcmp(rb.handler, handler) == 0) FieldImage(rb.device)[rb.reg] &= static_cast<std::uint8_t>(~rb.mask);
    }
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        if (!f.handler || std::strcmp(f.handler, handler) != 0) continue;
        int value = changed_value;
        // A field without a value (no list selection, unparsable text) is skipped and keeps the
        // cleared bits.
        if (i != changed_field && !ControlValue(i, &value)) continue;
        StoreFieldValue(f, ControlToField(f, value));
    }
    RefreshReadOuts();
    UpdateTsegList();
}

// The transfer-rate rule: "Not Allowed" clears both rate bits; a rate box sets or clears its
// bit, and "Not Allowed" is checked exactly when neither rate is.
void TForm1::RateClick(int field) {
    // SetChecked below can fire click events that come back here. With the guard at 0 they return
    // at once, and it is set again at the end.
    if (!AgpRateGuard) return;
    AgpRateGuard = 0;
    Apply_Button->Enabled = true;
    auto* none = static_cast<TRadioButton*>(controls_[FieldIndex("RB_AGPSTAT0")]);
    auto* x1 = static_cast<TCheckBox*>(controls_[FieldIndex("RB_AGPSTAT1")]);
    auto* x2 = static_cast<TCheckBox*>(controls_[FieldIndex("RB_AGPSTAT2")]);
    const RegisterField& f = kRegisterFields[field];
    if (f.kind == FieldKind::RateRadio) {
        StoreFieldValue(f, 0);
        x1->SetChecked(false);
        x2->SetChecked(false);
    } else {
        auto* box = static_cast<TCheckBox*>(controls_[field]);
        // For example, unchecking x1 while x2 is checked leaves "Not Allowed" unchecked;
        // unchecking the last checked rate checks it.
        TCheckBox* other = box == x1 ? x2 : x1;
        StoreFieldValue(f, box->Checked() ? 1 : 0);
        if (box->Checked()) {
            none->SetChecked(false);
        } else if (!other->Checked()) {
            none->SetChecked(true);
        }
    }
    AgpRateGuard = 1;
}

void TForm1::RefillFromImages() {
    // Both flags at zero, so events from SetControl neither write the images nor run the rate
    // rule. FillControls turns the rate guard back on after the rate boxes.
    AgpRateGuard = 0;
    ControlsReady = 0;
    FillControls();
    ControlsReady = 1;
}

void TForm1::Apply_ButtonClick(TObject*) {
    bool written = WriteConfigImages(HostImage, BridgeImage);
    // Apply stays enabled after a failed write so it can be retried. The controls are refilled
    // from the images, not read back from the devices.
    Apply_Button->Enabled = !written;
    RefillFromImages();
    if (!written) MessageDlg(kCannotWrite, mtError, mbOK, 0);
}

void TForm1::Restore_ButtonClick(TObject*) {
    // Ignored while controls are being filled. It copies the start-up backups into the working
    // images only; Apply is still needed to write them.
    if (!ControlsReady) return;
    Apply_Button->Enabled = true;
    std::memcpy(HostImage, HostBackup, sizeof HostImage);
    std::memcpy(BridgeImage, BridgeBackup, sizeof BridgeImage);
    RefillFromImages();
}

void TForm1::Save_ButtonClick(TObject*) {
    // The file gets the working images together with the start-up backups.
    if (SaveConfigDump()) {
        MessageDlg("Current configuration saved", mtInformation, mbOK, 0);
    } else {
        ShowMessage("Can't create output file");
    }
}

void TForm1::Button1Click(TObject*) {
    // Replaces all four images, backups included, so a later Restore Original returns to the
    // backups from the file.
    if (!LoadConfigDump()) {
        MessageDlg("Can't open file BRIVANE.DMP", mtError, mbOK, 0);
        return;
    }
    Apply_Button->Enabled = true;
    RefillFromImages();
    MessageDlg("Configuration loaded", mtInformation, mbOK, 0);
}

void TForm1::About_ButtonClick(TObject*) {
    // About_Form stays null until the about form has been created.
    if (About_Form) About_Form->Show();
}

void TForm1::Close_ButtonClick(TObject*) { Application->Terminate(); }
