// The table of the main form's register fields: for every control, the register bits it stands
// for, its kind and how its value encodes them. The form's layout, FillControls, the field
// handlers and the tests all work from this one table.
#pragma once

#include <cstdint>
#include <string>

enum class FieldKind : std::uint8_t {
    Check,       // check box: checked = value 1
    List,        // fixed drop-down list: item index = value
    Spin,        // spin edit: value
    Track,       // track bar: position (and selection start) = value
    RowUpDown,   // up-down with a read-only edit box "ED_..."; position = value; changing event
    EditUpDown,  // edit box with an up-down "UP_..."; the edit's decimal text is the value
    RateRadio,   // the transfer-rate rule's "Not Allowed" radio button
    RateCheck,   // the transfer-rate rule's rate check boxes
    ReadOut,     // static text that FillControls writes from the images
    FixedCheck,  // disabled check box with a fixed state (value: 0 unchecked, 2 greyed)
    FixedSpin,   // disabled spin edit with a fixed value
};

constexpr std::uint8_t kHost = 0;
constexpr std::uint8_t kBridge = 1;

// Bits shift..shift+width-1 of one register byte.
struct FieldPiece {
    std::uint8_t device = 0;  // kHost or kBridge
    std::uint8_t reg = 0;
    std::uint8_t shift = 0;
    std::uint8_t width = 0;  // 0: no piece
};

struct RegisterField;
using ReadOutText = std::string (*)(const RegisterField& field);

struct RegisterField {
    const char* name;       // the control's name
    const char* caption;    // check box caption, or the text of the label that names the control
                            // (a second line, after "\n", is a label below the control's row)
    FieldKind kind;
    std::uint8_t box;       // the group box (kFieldBoxes) that holds the control
    const char* handler;    // the event handler; fields with the same handler are written together
    FieldPiece low, high;   // field value = low bits | high bits << low.width
    // Control value for each field value (-1: the control keeps what it shows); without a table
    // the control value is field x scale. Writing takes the first field value that shows the
    // control's value, else 0.
    const std::int16_t* decode = nullptr;
    std::uint8_t decode_count = 0;
    std::int16_t scale = 1;
    std::int16_t min = 0, max = 0, step = 1;   // spin edits, track bars, up-downs
    const char* const* items = nullptr;       // list items
    std::uint8_t item_count = 0;
    ReadOutText readout = nullptr;            // read-out text (ReadOut kind, or beside the control)
    const char* readout_name = nullptr;       // the read-out's static text beside the control
    std::int16_t fixed = 0;                   // FixedCheck / FixedSpin state
};

struct FieldBox {
    const char* name;
    const char* caption;
    std::uint8_t tab;  // index into kFieldTabs
    std::int8_t parent;  // -1: on the tab sheet, else the box it lies in
    const char* second_column = nullptr;  // the control that heads the box's second column
};

// Bits a handler clears before it writes its fields (the registers it rebuilds as a whole).
struct FieldRebuild {
    const char* handler;
    std::uint8_t device;
    std::uint8_t reg;
    std::uint8_t mask;
};

extern const char* const kFieldTabs[6];
extern const FieldBox kFieldBoxes[];
extern const int kFieldBoxCount;
extern const RegisterField kRegisterFields[];
extern const int kRegisterFieldCount;
extern const FieldRebuild kFieldRebuilds[];
extern const int kFieldRebuildCount;

// The field's value in the images, and the images with a new value (other bits kept).
std::uint32_t FieldValue(const RegisterField& f);
void StoreFieldValue(const RegisterField& f, std::uint32_t value);
// Control value shown for the field's value (-1: keep the control as it is), and the field value
// a control value writes.
int FieldToControl(const RegisterField& f, std::uint32_t value);
std::uint32_t ControlToField(const RegisterField& f, int control);
// The image of a device.
std::uint8_t* FieldImage(std::uint8_t device);
const RegisterField* FindField(const std::string& name);
