// Register fields: a sweep over every editable control (each control to each allowed value writes
// its encoding into its own bits only, and Apply shows it again), the value each field value shows
// after start-up, then the fields with special encodings. The bits and encodings expected come
// from field_layout.h, written apart from the program's field table.
#include <cstring>
#include <set>

#include "chipset/field_readouts.h"
#include "tests/chipset/brivane_fixture.h"
#include "tests/chipset/field_layout.h"

namespace {

// Picks out the kinds of program field that a user edits directly: checks, lists, spins, track
// bars, row up-downs and the edit with its up-down. Any other kind, such as RateRadio, is left out
// both of the name comparison with the layout and of the handler check.
bool Sweepable(const RegisterField& f) {
    switch (f.kind) {
        case FieldKind::Check:
        case FieldKind::List:
        case FieldKind::Spin:
        case FieldKind::Track:
        case FieldKind::RowUpDown:
        case FieldKind::EditUpDown: return true;
        default: return false;
    }
}

// Built once, on first use, and shared by the parameter generator, the test-name generator and
// every test. Each test's index therefore names the same field.
const std::vector<layout::Field>& Layout() {
    static const std::vector<layout::Field> fields = layout::fields();
    return fields;
}

// Gives one parameter per layout field, 0 to size-1. The sweep instance's name is taken from that
// field's name.
std::vector<int> LayoutIndices() {
    std::vector<int> out;
    for (std::size_t i = 0; i < Layout().size(); ++i) out.push_back(static_cast<int>(i));
    return out;
}

// The values a user can give the control (a sample for wide track bars and the 12-bit edit).
std::vector<int> AllowedValues(const layout::Field& f, TComponent* c) {
    // A check box gets {1, 0, 1}. UserSets does not click when the box already shows the wanted
    // state, so from either start state both a set and a clear really happen. Ranges of at most 64
    // list every step: CB_PGPOL8 (2..4, step 2) gives {2, 4}, and TB_MLT gives 0..31. Wider ranges
    // get a sample that ends on 5 after the maximum, so a move down is tried too. For max 4095
    // that is {0, 1, 2, 2047, 4094, 4095, 5}.
    if (dynamic_cast<TCheckBox*>(c)) return {1, 0, 1};
    std::vector<int> v;
    if (f.max - f.min <= 64) {
        for (int k = f.min; k <= f.max; k += f.step) v.push_back(k);
        return v;
    }
    return {0, 1, 2, f.max / 2, f.max - 1, f.max, 5};
}

// What the control shows: check state, list index, spin value, track position, the edit's number.
int ShownValue(TComponent* c) {
    // Checked converts to 0 or 1, the same numbers the layout's check fields show. The edit's text
    // goes through std::stoi. Types not listed return -1000, which no layout encoding shows.
    if (auto* cb = dynamic_cast<TCheckBox*>(c)) return cb->Checked();
    if (auto* list = dynamic_cast<TComboBox*>(c)) return list->ItemIndex();
    if (auto* spin = dynamic_cast<TSpinEdit*>(c)) return spin->Value();
    if (auto* bar = dynamic_cast<TTrackBar*>(c)) return bar->Position();
    if (auto* ud = dynamic_cast<TUpDown*>(c)) return ud->Position();
    if (auto* edit = dynamic_cast<TEdit*>(c)) return std::stoi(edit->Text());
    return -1000;
}

// Parameterized over layout indices: each instance starts the program and drives one field's
// control through the values a user can give it.
class FieldSweepTest : public BrivaneTest, public testing::WithParamInterface<int> {
protected:
    // Gives the control value `v` as a user would; false when the control refuses it.
    bool UserSets(TComponent* c, int v) {
        // Clicking a box that already shows the wanted state would toggle it away, so that case
        // counts as accepted without a click.
        if (auto* cb = dynamic_cast<TCheckBox*>(c)) return cb->Checked() == (v != 0) || vcl::user_click(cb);
        if (auto* list = dynamic_cast<TComboBox*>(c)) return vcl::user_select(list, v);
        if (auto* spin = dynamic_cast<TSpinEdit*>(c)) return vcl::user_spin(spin, v);
        if (auto* bar = dynamic_cast<TTrackBar*>(c)) return vcl::user_move(bar, v);
        if (auto* edit = dynamic_cast<TEdit*>(c)) return vcl::user_type(edit, std::to_string(v));
        return false;
    }

    // For both devices, compares all 256 bytes of the program's image with the snapshot taken
    // before the change. The layout's own bits for that register are masked out. For CB_NBXCFG3
    // (host 0x50 bit 3) the keep mask of host 0x50 is 0xF7; registers the field does not use keep
    // all eight bits.
    void ExpectOnlyOwnBitsChanged(const layout::Field& f, const std::uint8_t* host, const std::uint8_t* bridge, int v) {
        for (std::uint8_t dev = 0; dev < 2; ++dev) {
            const std::uint8_t* before = dev == kHost ? host : bridge;
            for (int r = 0; r < 256; ++r) {
                std::uint8_t keep = static_cast<std::uint8_t>(~layout::own_bits(f, dev, r));
                EXPECT_EQ(FieldImage(dev)[r] & keep, before[r] & keep)
                    << f.name << " = " << v << " changed device " << int(dev) << " register " << r;
            }
        }
    }
};

// For each value, the test takes a snapshot first, so only that one user action is measured. Apply
// must then write the device and leave the control showing the same value it was given.
TEST_P(FieldSweepTest, EachValueChangesOnlyItsBitsAndShowsAgainAfterApply) {
    const layout::Field& f = Layout()[GetParam()];
    Start();
    TComponent* control = vcl::find(f.name);
    ASSERT_NE(control, nullptr) << f.name;
    // The first piece holds the field's low bits. It is checked against the simulated device again
    // after Apply.
    const layout::Bits& first = f.bits[0];
    // Row boundary up-downs step by 8 and store position / 8. The steps go up twice and down three
    // times, so moves in both directions are checked.
    if (auto* ud = dynamic_cast<TUpDown*>(control)) {
        for (TUDBtnType step : {btNext, btNext, btPrev, btPrev, btPrev}) {
            std::uint8_t host[256], bridge[256];
            std::memcpy(host, HostImage, 256);
            std::memcpy(bridge, BridgeImage, 256);
            // The position one step on. From 64 a btNext gives 72.
            int expected = ud->Position() + (step == btNext ? f.step : -f.step);
            ASSERT_TRUE(vcl::user_step(ud, step));
            // The register holds position over eight: 72 is stored as 9.
            EXPECT_EQ(int(layout::value(f, HostImage, BridgeImage)), expected / 8);
            // The scale-8 layout agrees: written(f, 72) finds 9 as the first field value with 9 x
            // 8 = 72.
            EXPECT_EQ(layout::value(f, HostImage, BridgeImage), layout::written(f, expected));
            ExpectOnlyOwnBitsChanged(f, host, bridge, expected);
            vcl::user_click(Form1->Apply_Button);
            EXPECT_EQ(ud->Position(), expected);
            // The paired edit drops the "UD_" prefix: UD_RBR2 pairs with ED_RBR2. It must show the
            // position as decimal text after Apply refills it.
            EXPECT_EQ(Control<TEdit>(std::string("ED_") + (f.name.c_str() + 3))->Text(), std::to_string(expected));
        }
        return;
    }
    // The loop runs in the order AllowedValues gives. Each value starts from the image the
    // previous value left.
    for (int v : AllowedValues(f, control)) {
        std::uint8_t host[256], bridge[256];
        std::memcpy(host, HostImage, 256);
        std::memcpy(bridge, BridgeImage, 256);
        ASSERT_TRUE(UserSets(control, v)) << f.name << " refused " << v;
        ExpectOnlyOwnBitsChanged(f, host, bridge, v);
        const std::uint32_t field = layout::value(f, HostImage, BridgeImage);
        // Decoding the new bits through the layout must give back what the user chose. A wrong bit
        // or encoding fails here or at the next check.
        EXPECT_EQ(layout::shown(f, field), v) << f.name;
        // The program must write the layout's first encoding of v. For CB_PGPOL3, index 8 must
        // store 8, although 9 to 15 would also show "Infinite".
        EXPECT_EQ(field, layout::written(f, v)) << f.name << " = " << v;
        // Cleared so that Writes() holds only what this Apply sends.
        pci::clear_log();
        // Apply stays disabled when the value was already shown and nothing changed. In that case
        // no write is expected.
        if (Form1->Apply_Button->Enabled) {  // disabled: the control already showed v, nothing changed
            vcl::user_click(Form1->Apply_Button);
            // An Apply sends 128 log entries, the same count whichever field changed.
            EXPECT_EQ(Writes().size(), 128u);
        }
        // Apply re-reads the device. The control must still show v, so the encoding read back
        // decodes to the same control value.
        EXPECT_EQ(ShownValue(control), v) << f.name << " after Apply";
        // Every byte the field touches must have reached the simulated device unchanged, on either
        // device.
        for (const layout::Bits& b : f.bits)
            EXPECT_EQ(pci::sim_byte(b.device, b.reg), FieldImage(b.device)[b.reg]) << f.name;
        EXPECT_EQ(pci::sim_byte(first.device, first.reg), FieldImage(first.device)[first.reg]) << f.name;
        // After Apply, or when nothing changed, nothing is left pending.
        EXPECT_FALSE(Form1->Apply_Button->Enabled);
    }
}

// Test names come from field names. These must be unique, which the next test checks on the layout
// side.
INSTANTIATE_TEST_SUITE_P(AllFields, FieldSweepTest, testing::ValuesIn(LayoutIndices()),
                         [](const testing::TestParamInfo<int>& info) { return Layout()[info.param].name; });

using FieldTableRangeTest = BrivaneTest;

// The editable controls of the form are exactly those of the layout.
TEST(FieldTable, EveryEditableControlHasItsRegisterBitsWrittenOut) {
    // The program's set is the names of its sweepable fields. The layout's names go into the
    // second set as they are inserted.
    std::set<std::string> program, written_out;
    for (int i = 0; i < kRegisterFieldCount; ++i)
        if (Sweepable(kRegisterFields[i])) program.insert(kRegisterFields[i].name);
    // A failed insert means the layout lists a name twice. Two sweep instances would then share
    // one test name.
    for (const layout::Field& f : Layout()) EXPECT_TRUE(written_out.insert(f.name).second) << f.name;
    // Equal sets: the form has no editable control the layout leaves out, and the layout names no
    // control the program lacks.
    EXPECT_EQ(program, written_out);
}

// Each control offers exactly the values of its field: list items, spin and track bar ranges,
// up-down ranges and steps.
TEST_F(FieldTableRangeTest, ControlsOfferTheirFieldsValues) {
    Start();
    for (const layout::Field& f : Layout()) {
        SCOPED_TRACE(f.name);
        TComponent* c = vcl::find(f.name);
        ASSERT_NE(c, nullptr);
        if (auto* list = dynamic_cast<TComboBox*>(c)) {
            // List items must match in order, since the item index is the value the encodings map.
            EXPECT_EQ(list->Items, f.items);
        } else if (auto* spin = dynamic_cast<TSpinEdit*>(c)) {
            EXPECT_EQ(spin->MinValue, f.min);
            EXPECT_EQ(spin->MaxValue, f.max);
            EXPECT_EQ(spin->Increment, f.step);
        } else if (auto* bar = dynamic_cast<TTrackBar*>(c)) {
            EXPECT_EQ(bar->Min, f.min);
            EXPECT_EQ(bar->Max, f.max);
        } else if (auto* ud = dynamic_cast<TUpDown*>(c)) {
            EXPECT_EQ(ud->Min, f.min);
            EXPECT_EQ(ud->Max, f.max);
            EXPECT_EQ(ud->Increment, f.step);
        } else if (dynamic_cast<TEdit*>(c)) {
            // The 12-bit refresh edit ED_SCRR keeps its range on the up-down named UP_ plus the
            // rest of its name, UP_SCRR.
            auto* ud2 = Control<TUpDown>("UP_" + f.name.substr(3));
            EXPECT_EQ(ud2->Min, f.min);
            EXPECT_EQ(ud2->Max, f.max);
        } else {
            // Anything else must be a check box, whose range is fixed at 0 to 1.
            EXPECT_NE(dynamic_cast<TCheckBox*>(c), nullptr);
        }
    }
}

// After start-up every control shows what its field holds: each field is given, round by round,
// small values, runs of ones from the top and alternating bits, all fields at once.
class FieldFillTest : public BrivaneTest, public testing::WithParamInterface<int> {};

// Rounds 0-15 give the round number masked to the field's width, so a one-bit field alternates 0
// and 1. Rounds 16-27 clear the low (round - 16) bits of an all-ones value: width 4 in round 18
// gives 0xF & ~0x3 = 0xC. Width 6 in round 22 gives 0. Rounds 28 and 29 mask 0x5555 or 0xAAAA:
// width 12 gets 0x555 or 0xAAA.
std::uint32_t RoundValue(int round, int width) {
    const std::uint32_t mask = (1u << width) - 1;
    if (round < 16) return static_cast<std::uint32_t>(round) & mask;
    if (round < 28) return mask & ~((1u << (round - 16)) - 1);  // ones from the top
    return (round == 28 ? 0x5555u : 0xAAAAu) & mask;
}

TEST_P(FieldFillTest, ControlsShowTheFieldsAfterStartup) {
    const int round = GetParam();
    std::uint8_t host[256], bridge[256];
    // Starts from the simulator's bytes, so any bit no field covers keeps its value.
    for (int r = 0; r < 256; ++r) {
        host[r] = pci::sim_byte(kHost, r);
        bridge[r] = pci::sim_byte(kBridge, r);
    }
    // Every field gets its round value in the same image. If two layout fields shared a bit, the
    // later store would overwrite the earlier one, and the read-back below would fail.
    for (const layout::Field& f : Layout()) layout::store(f, RoundValue(round, layout::width(f)), host, bridge);
    for (int r = 0; r < 256; ++r) {
        pci::sim_set_byte(kHost, r, host[r]);
        pci::sim_set_byte(kBridge, r, bridge[r]);
    }
    // Start-up reads the registers just written and fills every control from them.
    Start();
    ASSERT_FALSE(Application->Terminated());
    for (const layout::Field& f : Layout()) {
        const std::uint32_t v = RoundValue(round, layout::width(f));
        // The image the program read must hold exactly the stored value. A field the program masks
        // or shifts wrongly fails here.
        ASSERT_EQ(layout::value(f, HostImage, BridgeImage), v) << f.name;
        TComponent* c = vcl::find(f.name);
        ASSERT_NE(c, nullptr) << f.name;
        // A value without a display, shown as -1, expects the control to keep what it had.
        // CB_APSIZE in round 5 holds 0x05, which is not in its size table, so the list stays at
        // index -1.
        EXPECT_EQ(ShownValue(c), layout::shown(f, v)) << f.name << " holding " << v;
        // A track bar's selection start also marks the value read from the device.
        if (auto* bar = dynamic_cast<TTrackBar*>(c)) {
            EXPECT_EQ(bar->SelStart, layout::shown(f, v)) << f.name;
        }
        if (dynamic_cast<TUpDown*>(c)) {
            EXPECT_EQ(Control<TEdit>("ED_" + f.name.substr(3))->Text(), std::to_string(layout::shown(f, v))) << f.name;
        }
        // The refresh edit's up-down holds the raw 12-bit count, with no scale.
        if (f.name == "ED_SCRR") {
            EXPECT_EQ(Control<TUpDown>("UP_SCRR")->Position(), static_cast<int>(v));
        }
    }
}

// Thirty rounds, 0 to 29, cover all three patterns of RoundValue.
INSTANTIATE_TEST_SUITE_P(Rounds, FieldFillTest, testing::Range(0, 30));

TEST(FieldTable, EveryControlNameIsUniqueAndEveryHandlerWritesKnownBits) {
    std::set<std::string> names;
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        // Every name in the program's table must be unique, whether or not its kind is sweepable.
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        if (Sweepable(f)) {
            // A sweepable field needs a handler to write its change and a low piece at least one
            // bit wide.
            EXPECT_NE(f.handler, nullptr) << f.name;
            EXPECT_GT(f.low.width, 0) << f.name;
        }
    }
    // Bits owned by two fields: none.
    std::set<std::tuple<int, int, int>> bits;
    // Each bit is recorded as (device, register, bit number). A second insert of the same triple
    // means two fields own one bit. A piece of width 0 adds nothing.
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        // The rate radio shows bits that the rate check boxes already own, so it is left out.
        if (f.kind == FieldKind::RateRadio) continue;  // shows the two rate bits
        for (const FieldPiece& p : {f.low, f.high})
            for (int b = 0; b < p.width; ++b)
                EXPECT_TRUE(bits.insert({p.device, p.reg, p.shift + b}).second) << f.name << " bit " << b;
    }
}

// ---- Fields with special encodings ----------------------------------------------------------

using SpecialFieldTest = BrivaneTest;

// One user action on one control, with the bytes set before start-up and the whole bytes expected
// after. Bits outside the field must come out exactly as given.
struct ByteCase {
    const char* control;
    int value;                            // list index, check state, track position
    std::vector<std::tuple<int, int, int>> before;  // device, register, byte set before start-up
    std::vector<std::tuple<int, int, int>> after;   // device, register, byte expected in the image
};

// Parameterized over ByteCase, so each special encoding runs as its own named test.
class SpecialEncodingTest : public BrivaneTest, public testing::WithParamInterface<ByteCase> {};

TEST_P(SpecialEncodingTest, WritesTheDocumentedBits) {
    const ByteCase& c = GetParam();
    // The bytes are set before Start, so the controls start from these values.
    for (auto [dev, reg, byte] : c.before) pci::sim_set_byte(dev, reg, static_cast<std::uint8_t>(byte));
    Start();
    TComponent* control = vcl::find(c.control);
    ASSERT_NE(control, nullptr);
    if (auto* cb = dynamic_cast<TCheckBox*>(control)) {
        // Clicks only when the box shows the other state.
        if (cb->Checked() != (c.value != 0)) {
            ASSERT_TRUE(vcl::user_click(cb));
        }
    } else if (auto* list = dynamic_cast<TComboBox*>(control)) {
        ASSERT_TRUE(vcl::user_select(list, c.value));
    } else if (auto* bar = dynamic_cast<TTrackBar*>(control)) {
        ASSERT_TRUE(vcl::user_move(bar, c.value));
    } else if (auto* spin = dynamic_cast<TSpinEdit*>(control)) {
        ASSERT_TRUE(vcl::user_spin(spin, c.value));
    }
    // Each expected byte is compared whole against the program's image, not the device. CB_NBXCFG5
    // index 2 uses the first encoding that shows 2, which is 3: the bridge bit gives 0x08 and host
    // 0x50 bit 5 gives 0x20.
    for (auto [dev, reg, byte] : c.after) EXPECT_EQ(FieldImage(dev)[reg], byte) << c.control << " register " << reg;
}

// Each case name is the control plus its position in the list, so repeated controls get distinct
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialEncodingTest,
    testing::Values(
        ByteCase{"CB_NBXCFG15", 1, {{0, 0x51, 0xFF}}, {{0, 0x51, 0x7F}}},            // Dual CPU Mode: inverted
        ByteCase{"CB_NBXCFG10", 1, {{0, 0x51, 0xFF}}, {{0, 0x51, 0xFB}}},            // PCI agent: inverted
        ByteCase{"CB_NBXCFG5", 2, {{1, 0x3E, 0x00}, {0, 0x50, 0x00}}, {{1, 0x3E, 0x08}, {0, 0x50, 0x20}}},
        ByteCase{"CB_NBXCFG5", 0, {{1, 0x3E, 0xFF}, {0, 0x50, 0xFF}}, {{1, 0x3E, 0xF7}, {0, 0x50, 0xDF}}},
        ByteCase{"CB_NBXCFG5", 1, {{1, 0x3E, 0x00}, {0, 0x50, 0xFF}}, {{1, 0x3E, 0x08}, {0, 0x50, 0xDF}}},
        ByteCase{"CB_NBXCFG2", 0, {{0, 0x50, 0x00}}, {{0, 0x50, 0x04}}},             // Maximum (8) sets the bit
        ByteCase{"CB_NBXCFG8", 3, {{0, 0x50, 0x00}, {0, 0x51, 0x00}}, {{0, 0x50, 0x80}, {0, 0x51, 0x01}}},
        ByteCase{"CB_NBXCFG8", 1, {{0, 0x50, 0x00}, {0, 0x51, 0x01}}, {{0, 0x50, 0x80}, {0, 0x51, 0x00}}},
        ByteCase{"CB_SDRAMC7", 4, {{0, 0x76, 0x10}}, {{0, 0x76, 0x90}}},              // keeps 0x76 bit 4
        ByteCase{"CB_SDRAMC7", 0, {{0, 0x76, 0xFF}}, {{0, 0x76, 0x1F}}},
        ByteCase{"CB_DRAMC5", 2, {{0, 0x57, 0x20}, {0, 0x76, 0x00}}, {{0, 0x57, 0x00}, {0, 0x76, 0x10}}},
        ByteCase{"CB_DRAMC5", 1, {{0, 0x57, 0x00}, {0, 0x76, 0x10}}, {{0, 0x57, 0x20}, {0, 0x76, 0x00}}},
        ByteCase{"CB_APSIZE", 0, {{0, 0xB4, 0xC0}}, {{0, 0xB4, 0xFF}}},              // bits 7:6 kept
        ByteCase{"CB_APSIZE", 6, {{0, 0xB4, 0xFF}}, {{0, 0xB4, 0xC0}}},
        ByteCase{"CB_APSIZE", 3, {{0, 0xB4, 0x3F}}, {{0, 0xB4, 0x38}}},
        ByteCase{"CB_PGPOL3", 8, {{0, 0x78, 0xF3}}, {{0, 0x78, 0x08}}},              // whole byte = index
        ByteCase{"TB_TWTC37", 4095, {{0, 0xE3, 0x00}, {0, 0xE4, 0x00}}, {{0, 0xE3, 0xFC}, {0, 0xE4, 0x3F}}},
        ByteCase{"TB_TWTC37", 4095, {{0, 0xE3, 0x03}, {0, 0xE4, 0xC0}}, {{0, 0xE3, 0xFF}, {0, 0xE4, 0xFF}}},
        ByteCase{"TB_TRTC12", 1023, {{0, 0xE8, 0x00}, {0, 0xE9, 0xE0}, {0, 0xE0, 0x00}}, {{0, 0xE8, 0xF8}, {0, 0xE9, 0xFF}, {0, 0xE0, 0x00}}},
        ByteCase{"TB_MLT", 5, {{0, 0x0D, 0x47}}, {{0, 0x0D, 0x28}}},                 // bits 2:0 become 0
        ByteCase{"CB_PAM3", 2, {{0, 0x5A, 0xCC}, {0, 0x59, 0xCF}}, {{0, 0x5A, 0x20}, {0, 0x59, 0x00}}},
        ByteCase{"CB_PGPOL12", 4, {{0, 0x79, 0x00}}, {{0, 0x79, 0x10}}},
        ByteCase{"CB_PGPOL12", 3, {{0, 0x79, 0xFF}}, {{0, 0x79, 0xEF}}},             // typed 3: bit clear
        ByteCase{"CB_SDRAMC3", 3, {{0, 0x76, 0x00}}, {{0, 0x76, 0x08}}},
        ByteCase{"CB_DRAMT1", 2, {{0, 0x58, 0x00}}, {{0, 0x58, 0x02}}},
        ByteCase{"CB_MBSC39", 2, {{0, 0x6D, 0x00}}, {{0, 0x6D, 0x80}}},
        ByteCase{"CB_MBSC5", 3, {{0, 0x69, 0x15}}, {{0, 0x69, 0x30}}},               // 01 codes rewritten as 00
        ByteCase{"CB_MBFS22", 1, {{0, 0xCC, 0x80}}, {{0, 0xCC, 0xC0}}},             // bit 7 of 0xCC kept
        ByteCase{"CB_ERRCMD2", 1, {{0, 0x90, 0x00}}, {{0, 0x90, 0x04}}},
        ByteCase{"SMM1", 1, {{0, 0x72, 0x87}, {0, 0x73, 0x78}}, {{0, 0x72, 0xC7}, {0, 0x73, 0x78}}}),
    [](const auto& info) { return std::string(info.param.control) + "_" + std::to_string(info.index); });

TEST_F(SpecialFieldTest, DisplaysOfUnusualValues) {
    // 0x35 is not in the CB_APSIZE size table.
    pci::sim_set_byte(0, 0xB4, 0x35);  // no aperture size
    pci::sim_set_byte(0, 0x78, 0x0C);  // idle timer above 8
    // CB_MBSC1 reads bits 1:0 of 0x69, so code 01 shows 1, as code 00 does.
    pci::sim_set_byte(0, 0x69, 0x01);  // a strength code 01
    pci::sim_set_byte(0, 0xE8 + 4, 0x00);
    // The read window's 8 bits are 0xEC bits 7:6 as the low two bits, then 0xED bits 5:0. With
    // 0xED at 0x15, that gives 0x15 << 2 = 0x54 = 84.
    pci::sim_set_byte(0, 0xE8 + 5, 0x15);  // read sampling window = 0x15 << 2
    Start();
    EXPECT_EQ(Control<TComboBox>("CB_APSIZE")->ItemIndex(), -1) << "left as it was";
    EXPECT_EQ(Control<TComboBox>("CB_PGPOL3")->Text(), "Infinite");
    EXPECT_EQ(Control<TSpinEdit>("CB_MBSC1")->Value(), 1);
    EXPECT_EQ(Control<TTrackBar>("TB_TRTC45")->Position(), 0x54);
    // The write register at 0xE4/0xE5 is separate and stays at 0.
    EXPECT_EQ(Control<TTrackBar>("TB_TWTC45")->Position(), 0);
    // Position 84 shows 336 ms, as position 100 shows 400 ms further down.
    EXPECT_EQ(Control<TStaticText>("ST_TRTC45")->Caption, "336 ms");
    EXPECT_EQ(Control<TTrackBar>("TB_TRTC45")->SelStart, 0x54);
}

TEST_F(SpecialFieldTest, ReadOutTexts) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, int>> bytes;
        const char* text;
    };
    // Each case shows a read-out text for the given bytes. ST_SCRR shows 0.270 ms per count: 4
    // shows 1.080 and 4095 shows 1105.650. The 0xF0 case shows 0 because only bits 3:0 of 0x7C
    // belong to the count. ST_MLT shows the whole byte 0x47 as 71 clocks.
    const Case cases[] = {
        {"ST1", {}, "Intel (8086h/8086h)"},
        {"ST1", {{0, 0x00, 0x34}, {0, 0x01, 0x12}}, "Unknown (signature 1234h/8086h)"},
        {"ST2", {}, "7190h (default) / 7191h (default)"},
        {"ST2", {{0, 0x02, 0x92}}, "7192h (default) / 7191h (default)"},
        {"ST3", {{0, 0x2C, 0x0A}, {0, 0x2D, 0xBE}}, "BE0Ah"},
        {"ST4", {}, "0000h (default)"},
        {"ST5", {{0, 0x08, 0x0B}}, "0B"},
        {"ST6", {{0, 0x0A, 0x80}}, "80h"},
        {"ST7", {}, "Bridge Device"},
        {"ST8", {{0, 0xB8, 0x01}, {0, 0xBB, 0xFE}}, "FEF00001h"},
        {"ST9", {{0, 0xD7, 0x12}, {0, 0xD0, 0xAB}}, "12000000000000ABh"},
        {"ST_RID1", {{1, 0x08, 0x02}}, "02h / B-1 Stepping"},
        {"ST_RID1", {{1, 0x08, 0x04}}, "04h / "},
        {"ST_RID1", {{1, 0x08, 0x00}}, "00h / A-0 Stepping"},
        {"ST_RID1", {{1, 0x08, 0x01}}, "01h / B-0 Stepping"},
        {"ST_RID1", {{1, 0x08, 0x03}}, "03h / C-1 Stepping"},
        {"ST_RID1", {{1, 0x08, 0xFF}}, "FFh / "},
        {"ST6", {{0, 0x0A, 0x00}}, "Host Bridge"},
        {"ST6", {{0, 0x0A, 0x01}}, "01h"},
        {"ST7", {{0, 0x0B, 0x05}}, "05h"},
        {"ST7", {{0, 0x0B, 0x07}}, "07h"},
        {"ST3", {{0, 0x2C, 0x00}, {0, 0x2D, 0x00}}, "0000h (default)"},
        {"ST4", {{0, 0x2E, 0x01}, {0, 0x2F, 0x00}}, "0001h"},
        {"ST4", {{0, 0x2E, 0x00}, {0, 0x2F, 0x80}}, "8000h"},
        {"ST_ACAPID23", {{0, 0xA2, 0xAB}}, "10.11"},
        {"ST_ACAPID23", {{0, 0xA2, 0x21}}, "2.1"},
        {"ST_MLT", {{0, 0x0D, 0x47}}, "71 PCI clocks"},
        {"ST_SCRR", {{0, 0x7B, 0x04}, {0, 0x7C, 0x00}}, "1.080 ms"},
        {"ST_SCRR", {{0, 0x7B, 0x01}, {0, 0x7C, 0x00}}, "0.270 ms"},
        {"ST_SCRR", {{0, 0x7B, 0x00}, {0, 0x7C, 0x01}}, "69.120 ms"},  // 256 from 0x7C bit 0
        {"ST_SCRR", {{0, 0x7B, 0x00}, {0, 0x7C, 0xF0}}, "0.000 ms"},
        {"ST_SCRR", {{0, 0x7B, 0xFF}, {0, 0x7C, 0x0F}}, "1105.650 ms"},
        // Throttle time 10 with a sampling window of 100.
        {"ST_TWTC25", {{0, 0xE2, 0xA0}, {0, 0xE3, 0x00}, {0, 0xE4, 0x00}, {0, 0xE5, 0x19}}, "1.000 sec"},
        {"ST_TWTC37", {{0, 0xE3, 0x04}, {0, 0xE4, 0x00}}, "215 QWs"},
        {"ST_TWTC19", {{0, 0xE1, 0x20}, {0, 0xE2, 0x00}}, "16 CLKs"},
        {"ST_TRTC12", {{0, 0xE8, 0x08}, {0, 0xE9, 0x00}}, "1 QWs"},
    };
    for (const Case& c : cases) {
        // The form and the simulator are reset per case, so bytes from one case cannot leak into
        // the next.
        vcl::reset();
        pci::sim_install();
        for (auto [dev, reg, byte] : c.bytes) pci::sim_set_byte(dev, reg, static_cast<std::uint8_t>(byte));
        Start();
        ASSERT_FALSE(Application->Terminated()) << c.name;
        EXPECT_EQ(Control<TStaticText>(c.name)->Caption, c.text) << c.name;
        // A second fill gives the same text, never a growing one.
        vcl::user_click(Form1->Apply_Button);
        EXPECT_EQ(Control<TStaticText>(c.name)->Caption, c.text) << c.name;
    }
}

TEST_F(SpecialFieldTest, ReadOutsFollowTheirControls) {
    Start();
    // TB_MLT holds bits 7:3 of 0x0D, so position 4 reads out as 4 << 3 = 32 clocks.
    vcl::user_move(Control<TTrackBar>("TB_MLT"), 4);
    EXPECT_EQ(Control<TStaticText>("ST_MLT")->Caption, "32 PCI clocks");
    vcl::user_move(Control<TTrackBar>("TB_TWTC25"), 10);
    vcl::user_move(Control<TTrackBar>("TB_TWTC45"), 100);
    EXPECT_EQ(Control<TStaticText>("ST_TWTC45")->Caption, "400 ms");
    // The TWTC45 handler also rewrites the TWTC25 text, so the throttle time read-out follows the
    // new window.
    EXPECT_EQ(Control<TStaticText>("ST_TWTC25")->Caption, "1.000 sec") << "the 45 handler rewrites it";
    // One step of the up-down stores a count of 57 in 0x7B. 57 x 0.270 gives 15.390 ms.
    vcl::user_step(Control<TUpDown>("UP_SCRR"), btNext);
    EXPECT_EQ(HostImage[0x7B], 57);
    EXPECT_EQ(Control<TStaticText>("ST_SCRR")->Caption, "15.390 ms");
}

TEST_F(SpecialFieldTest, RefreshRateTextOtherThanDecimal0To4095ChangesNothing) {
    Start();
    auto* edit = Control<TEdit>("ED_SCRR");
    // Empty, non-numeric, out of range, signed, trailing-letter and leading-space texts must each
    // leave the whole host image unchanged and Apply disabled. The edit still accepts the typing.
    for (const char* text : {"", "abc", "4096", "-1", "12x", " 12", "99999"}) {
        std::uint8_t h[256];
        std::memcpy(h, HostImage, 256);
        ASSERT_TRUE(vcl::user_type(edit, text));
        EXPECT_EQ(std::memcmp(HostImage, h, 256), 0) << text;
        EXPECT_FALSE(Form1->Apply_Button->Enabled) << text;
    }
    // 4095 sets all twelve bits: 0xFF in 0x7B and the low nibble of 0x7C. Bit 4 of 0x7C keeps its
    // set state, so the byte is 0x1F.
    ASSERT_TRUE(vcl::user_type(edit, "4095"));
    EXPECT_EQ(HostImage[0x7B], 0xFF);
    EXPECT_EQ(HostImage[0x7C], 0x1F);  // bit 4 (autorate) kept
    EXPECT_TRUE(Form1->Apply_Button->Enabled);
}

TEST_F(SpecialFieldTest, RowBoundaryStepStoresPositionOverEight) {
    // A row boundary byte of 8 shows as position 64, since the up-down shows the byte times 8.
    pci::sim_set_byte(0, 0x62, 8);
    Start();
    auto* ud = Control<TUpDown>("UD_RBR2");
    EXPECT_EQ(ud->Position(), 64);
    EXPECT_EQ(Control<TEdit>("ED_RBR2")->Text(), "64");
    // The edit only displays the position and refuses typing.
    EXPECT_FALSE(vcl::user_type(Control<TEdit>("ED_RBR2"), "99")) << "read-only";
    vcl::user_step(ud, btNext);
    EXPECT_EQ(HostImage[0x62], 9);
    vcl::user_click(Form1->Apply_Button);
    EXPECT_EQ(ud->Position(), 72);
    EXPECT_EQ(pci::sim_byte(0, 0x62), 9);
}

// Bits 1:0 of 0xA4 follow the 1x and 2x boxes. The "none" radio is checked exactly when both bits
// are 0, and clicking it clears both boxes.
TEST_F(SpecialFieldTest, TransferRateRule) {
    pci::sim_set_byte(0, 0xA4, 0x01);  // 1x only (the simulated register is read-only)
    Start();
    auto* none = Control<TRadioButton>("RB_AGPSTAT0");
    auto* x1 = Control<TCheckBox>("RB_AGPSTAT1");
    auto* x2 = Control<TCheckBox>("RB_AGPSTAT2");
    EXPECT_FALSE(none->Checked());
    EXPECT_TRUE(x1->Checked());
    EXPECT_FALSE(x2->Checked());
    vcl::user_click(x1);  // 1x off while 2x is off
    EXPECT_EQ(HostImage[0xA4] & 3, 0);
    EXPECT_TRUE(none->Checked());
    EXPECT_TRUE(Form1->Apply_Button->Enabled);
    vcl::user_click(x2);
    EXPECT_EQ(HostImage[0xA4] & 3, 2);
    EXPECT_FALSE(none->Checked());
    vcl::user_click(x1);
    EXPECT_EQ(HostImage[0xA4] & 3, 3);
    vcl::user_click(x2);  // 2x off while 1x is on
    EXPECT_EQ(HostImage[0xA4] & 3, 1);
    EXPECT_FALSE(none->Checked());
    vcl::user_click(x2);
    vcl::user_click(none);
    EXPECT_EQ(HostImage[0xA4] & 3, 0);
    EXPECT_FALSE(x1->Checked());
    EXPECT_FALSE(x2->Checked());
    // After these clicks the guard counter is left at 1.
    EXPECT_EQ(AgpRateGuard, 1);
    // Bits 7:2 of 0xA4 stay 0 through all the rate clicks.
    EXPECT_EQ(HostImage[0xA4] & 0xFC, 0x00);
}

TEST_F(SpecialFieldTest, TsegListFollowsTsegEnableAndGlobalSmram) {
    Start();
    auto* list = Control<TComboBox>("CB_TSEGSZ");
    EXPECT_TRUE(list->Enabled);
    // Toggling SMM4 (0x72 bit 3) disables the TSEG size list, and a disabled list refuses a
    // selection.
    vcl::user_click(Control<TCheckBox>("SMM4"));
    EXPECT_FALSE(list->Enabled);
    EXPECT_FALSE(vcl::user_select(list, 2));
    vcl::user_click(Control<TCheckBox>("SMM4"));
    EXPECT_TRUE(vcl::user_select(list, 2));
    // Index 2 is stored in bits 2:1 of 0x73 as 10b, which gives 0x04.
    EXPECT_EQ(HostImage[0x73] & 0x06, 0x04);
}

TEST_F(SpecialFieldTest, HandlersDoNothingWhileTheProgramSetsControls) {
    Start();
    // With the flag at 0, the handlers must ignore control changes made by the program itself, and
    // by Restore's refill.
    ControlsReady = 0;
    std::uint8_t h[256];
    std::memcpy(h, HostImage, 256);
    Control<TCheckBox>("CB_NBXCFG11")->SetChecked(true);
    Control<TComboBox>("CB_DRAMC4")->SetItemIndex(0);
    vcl::user_click(Form1->Restore_Button);
    EXPECT_EQ(std::memcmp(HostImage, h, 256), 0);
    EXPECT_FALSE(Form1->Apply_Button->Enabled);
    // Set back to 1 after the checks. A failed EXPECT does not return early, so this line always
    // runs.
    ControlsReady = 1;
}

}  // namespace
