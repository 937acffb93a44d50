// Register fields: a sweep over the field table (each control to each allowed value changes only
// its own bits, and Apply shows it again), then the fields with special encodings.
#include <cstring>
#include <set>

#include "chipset/field_readouts.h"
#include "tests/chipset/brivane_fixture.h"

namespace {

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

std::vector<int> SweepableFields() {
    std::vector<int> out;
    for (int i = 0; i < kRegisterFieldCount; ++i)
        if (Sweepable(kRegisterFields[i])) out.push_back(i);
    return out;
}

// The values a user can give the control (a sample for wide track bars and the 12-bit edit).
std::vector<int> AllowedValues(const RegisterField& f) {
    std::vector<int> v;
    switch (f.kind) {
        case FieldKind::Check: return {1, 0, 1};
        case FieldKind::List:
            for (int k = 0; k < f.item_count; ++k) v.push_back(k);
            return v;
        case FieldKind::Spin:
            for (int k = f.min; k <= f.max; k += f.step) v.push_back(k);
            return v;
        case FieldKind::Track:
        case FieldKind::EditUpDown:
            if (f.max <= 64) {
                for (int k = 0; k <= f.max; ++k) v.push_back(k);
                return v;
            }
            return {0, 1, 2, f.max / 2, f.max - 1, f.max, 5};
        default: return {};
    }
}

// Bits of each image byte that the field owns.
std::uint8_t OwnBits(const RegisterField& f, std::uint8_t device, int reg) {
    std::uint8_t bits = 0;
    for (const FieldPiece& p : {f.low, f.high})
        if (p.width && p.device == device && p.reg == reg) bits |= static_cast<std::uint8_t>(((1u << p.width) - 1) << p.shift);
    return bits;
}

int ShownValue(const RegisterField& f) {
    TComponent* c = vcl::find(f.name);
    switch (f.kind) {
        case FieldKind::Check: return static_cast<TCheckBox*>(c)->Checked();
        case FieldKind::List: return static_cast<TComboBox*>(c)->ItemIndex();
        case FieldKind::Spin: return static_cast<TSpinEdit*>(c)->Value();
        case FieldKind::Track: return static_cast<TTrackBar*>(c)->Position();
        case FieldKind::RowUpDown: return static_cast<TUpDown*>(c)->Position();
        case FieldKind::EditUpDown: return std::stoi(static_cast<TEdit*>(c)->Text());
        default: return -1;
    }
}

class FieldSweepTest : public BrivaneTest, public testing::WithParamInterface<int> {
protected:
    // Gives the control value `v` as a user would; false when the control refuses it.
    bool UserSets(const RegisterField& f, int v) {
        TComponent* c = vcl::find(f.name);
        switch (f.kind) {
            case FieldKind::Check: {
                auto* cb = static_cast<TCheckBox*>(c);
                return cb->Checked() == (v != 0) || vcl::user_click(cb);
            }
            case FieldKind::List: return vcl::user_select(static_cast<TComboBox*>(c), v);
            case FieldKind::Spin: return vcl::user_spin(static_cast<TSpinEdit*>(c), v);
            case FieldKind::Track: return vcl::user_move(static_cast<TTrackBar*>(c), v);
            case FieldKind::EditUpDown: return vcl::user_type(static_cast<TEdit*>(c), std::to_string(v));
            default: return false;
        }
    }

    void ExpectOnlyOwnBitsChanged(const RegisterField& f, const std::uint8_t* host, const std::uint8_t* bridge, int v) {
        for (std::uint8_t dev = 0; dev < 2; ++dev) {
            const std::uint8_t* before = dev == kHost ? host : bridge;
            for (int r = 0; r < 256; ++r) {
                std::uint8_t keep = static_cast<std::uint8_t>(~OwnBits(f, dev, r));
                EXPECT_EQ(FieldImage(dev)[r] & keep, before[r] & keep)
                    << f.name << " = " << v << " changed device " << int(dev) << " register " << r;
            }
        }
    }
};

TEST_P(FieldSweepTest, EachValueChangesOnlyItsBitsAndShowsAgainAfterApply) {
    const RegisterField& f = kRegisterFields[GetParam()];
    Start();
    if (f.kind == FieldKind::RowUpDown) {
        auto* ud = Control<TUpDown>(f.name);
        for (TUDBtnType step : {btNext, btNext, btPrev, btPrev, btPrev}) {
            std::uint8_t host[256], bridge[256];
            std::memcpy(host, HostImage, 256);
            std::memcpy(bridge, BridgeImage, 256);
            int expected = ud->Position() + (step == btNext ? 8 : -8);
            ASSERT_TRUE(vcl::user_step(ud, step));
            EXPECT_EQ(int(FieldValue(f)), expected / 8);
            ExpectOnlyOwnBitsChanged(f, host, bridge, expected);
            vcl::user_click(Form1->Apply_Button);
            EXPECT_EQ(ud->Position(), expected);
            EXPECT_EQ(Control<TEdit>(std::string("ED_") + (f.name + 3))->Text(), std::to_string(expected));
        }
        return;
    }
    for (int v : AllowedValues(f)) {
        std::uint8_t host[256], bridge[256];
        std::memcpy(host, HostImage, 256);
        std::memcpy(bridge, BridgeImage, 256);
        ASSERT_TRUE(UserSets(f, v)) << f.name << " refused " << v;
        ExpectOnlyOwnBitsChanged(f, host, bridge, v);
        EXPECT_EQ(FieldToControl(f, FieldValue(f)), v) << f.name;
        pci::clear_log();
        if (Form1->Apply_Button->Enabled) {  // disabled: the control already showed v, nothing changed
            vcl::user_click(Form1->Apply_Button);
            EXPECT_EQ(Writes().size(), 128u);
        }
        EXPECT_EQ(ShownValue(f), v) << f.name << " after Apply";
        EXPECT_EQ(pci::sim_byte(f.low.device, f.low.reg), FieldImage(f.low.device)[f.low.reg]) << f.name;
        EXPECT_FALSE(Form1->Apply_Button->Enabled);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFields, FieldSweepTest, testing::ValuesIn(SweepableFields()),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kRegisterFields[info.param].name); });

TEST(FieldTable, EveryControlNameIsUniqueAndEveryHandlerWritesKnownBits) {
    std::set<std::string> names;
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        if (Sweepable(f)) {
            EXPECT_NE(f.handler, nullptr) << f.name;
            EXPECT_GT(f.low.width, 0) << f.name;
        }
    }
    // Bits owned by two fields: none.
    std::set<std::tuple<int, int, int>> bits;
    for (int i = 0; i < kRegisterFieldCount; ++i) {
        const RegisterField& f = kRegisterFields[i];
        if (f.kind == FieldKind::RateRadio) continue;  // shows the two rate bits
        for (const FieldPiece& p : {f.low, f.high})
            for (int b = 0; b < p.width; ++b)
                EXPECT_TRUE(bits.insert({p.device, p.reg, p.shift + b}).second) << f.name << " bit " << b;
    }
}

// ---- Fields with special encodings ----------------------------------------------------------

using SpecialFieldTest = BrivaneTest;

struct ByteCase {
    const char* control;
    int value;                            // list index, check state, track position
    std::vector<std::tuple<int, int, int>> before;  // device, register, byte set before start-up
    std::vector<std::tuple<int, int, int>> after;   // device, register, byte expected in the image
};

class SpecialEncodingTest : public BrivaneTest, public testing::WithParamInterface<ByteCase> {};

TEST_P(SpecialEncodingTest, WritesTheDocumentedBits) {
    const ByteCase& c = GetParam();
    for (auto [dev, reg, byte] : c.before) pci::sim_set_byte(dev, reg, static_cast<std::uint8_t>(byte));
    Start();
    TComponent* control = vcl::find(c.control);
    ASSERT_NE(control, nullptr);
    if (auto* cb = dynamic_cast<TCheckBox*>(control)) {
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
    for (auto [dev, reg, byte] : c.after) EXPECT_EQ(FieldImage(dev)[reg], byte) << c.control << " register " << reg;
}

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
    pci::sim_set_byte(0, 0xB4, 0x35);  // no aperture size
    pci::sim_set_byte(0, 0x78, 0x0C);  // idle timer above 8
    pci::sim_set_byte(0, 0x69, 0x01);  // a strength code 01
    pci::sim_set_byte(0, 0xE8 + 4, 0x00);
    pci::sim_set_byte(0, 0xE8 + 5, 0x15);  // read sampling window = 0x15 << 2
    Start();
    EXPECT_EQ(Control<TComboBox>("CB_APSIZE")->ItemIndex(), -1) << "left as it was";
    EXPECT_EQ(Control<TComboBox>("CB_PGPOL3")->Text(), "Infinite");
    EXPECT_EQ(Control<TSpinEdit>("CB_MBSC1")->Value(), 1);
    EXPECT_EQ(Control<TTrackBar>("TB_TRTC45")->Position(), 0x54);
    EXPECT_EQ(Control<TTrackBar>("TB_TWTC45")->Position(), 0);
    EXPECT_EQ(Control<TStaticText>("ST_TRTC45")->Caption, "336 ms");
    EXPECT_EQ(Control<TTrackBar>("TB_TRTC45")->SelStart, 0x54);
}

TEST_F(SpecialFieldTest, ReadOutTexts) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, int>> bytes;
        const char* text;
    };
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
        {"ST_ACAPID23", {{0, 0xA2, 0x21}}, "2.1"},
        {"ST_MLT", {{0, 0x0D, 0x47}}, "71 PCI clocks"},
        {"ST_SCRR", {{0, 0x7B, 0x04}, {0, 0x7C, 0x00}}, "1.080 ms"},
        {"ST_SCRR", {{0, 0x7B, 0x00}, {0, 0x7C, 0xF0}}, "0.000 ms"},
        {"ST_SCRR", {{0, 0x7B, 0xFF}, {0, 0x7C, 0x0F}}, "1105.650 ms"},
        // Throttle time 10 with a sampling window of 100.
        {"ST_TWTC25", {{0, 0xE2, 0xA0}, {0, 0xE3, 0x00}, {0, 0xE4, 0x00}, {0, 0xE5, 0x19}}, "1.000 sec"},
        {"ST_TWTC37", {{0, 0xE3, 0x04}, {0, 0xE4, 0x00}}, "215 QWs"},
        {"ST_TWTC19", {{0, 0xE1, 0x20}, {0, 0xE2, 0x00}}, "16 CLKs"},
        {"ST_TRTC12", {{0, 0xE8, 0x08}, {0, 0xE9, 0x00}}, "1 QWs"},
    };
    for (const Case& c : cases) {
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
    vcl::user_move(Control<TTrackBar>("TB_MLT"), 4);
    EXPECT_EQ(Control<TStaticText>("ST_MLT")->Caption, "32 PCI clocks");
    vcl::user_move(Control<TTrackBar>("TB_TWTC25"), 10);
    vcl::user_move(Control<TTrackBar>("TB_TWTC45"), 100);
    EXPECT_EQ(Control<TStaticText>("ST_TWTC45")->Caption, "400 ms");
    EXPECT_EQ(Control<TStaticText>("ST_TWTC25")->Caption, "1.000 sec") << "the 45 handler rewrites it";
    vcl::user_step(Control<TUpDown>("UP_SCRR"), btNext);
    EXPECT_EQ(HostImage[0x7B], 57);
    EXPECT_EQ(Control<TStaticText>("ST_SCRR")->Caption, "15.390 ms");
}

TEST_F(SpecialFieldTest, RefreshRateTextOtherThanDecimal0To4095ChangesNothing) {
    Start();
    auto* edit = Control<TEdit>("ED_SCRR");
    for (const char* text : {"", "abc", "4096", "-1", "12x", " 12", "99999"}) {
        std::uint8_t h[256];
        std::memcpy(h, HostImage, 256);
        ASSERT_TRUE(vcl::user_type(edit, text));
        EXPECT_EQ(std::memcmp(HostImage, h, 256), 0) << text;
        EXPECT_FALSE(Form1->Apply_Button->Enabled) << text;
    }
    ASSERT_TRUE(vcl::user_type(edit, "4095"));
    EXPECT_EQ(HostImage[0x7B], 0xFF);
    EXPECT_EQ(HostImage[0x7C], 0x1F);  // bit 4 (autorate) kept
    EXPECT_TRUE(Form1->Apply_Button->Enabled);
}

TEST_F(SpecialFieldTest, RowBoundaryStepStoresPositionOverEight) {
    pci::sim_set_byte(0, 0x62, 8);
    Start();
    auto* ud = Control<TUpDown>("UD_RBR2");
    EXPECT_EQ(ud->Position(), 64);
    EXPECT_EQ(Control<TEdit>("ED_RBR2")->Text(), "64");
    EXPECT_FALSE(vcl::user_type(Control<TEdit>("ED_RBR2"), "99")) << "read-only";
    vcl::user_step(ud, btNext);
    EXPECT_EQ(HostImage[0x62], 9);
    vcl::user_click(Form1->Apply_Button);
    EXPECT_EQ(ud->Position(), 72);
    EXPECT_EQ(pci::sim_byte(0, 0x62), 9);
}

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
    EXPECT_EQ(AgpRateGuard, 1);
    EXPECT_EQ(HostImage[0xA4] & 0xFC, 0x00);
}

TEST_F(SpecialFieldTest, TsegListFollowsTsegEnableAndGlobalSmram) {
    Start();
    auto* list = Control<TComboBox>("CB_TSEGSZ");
    EXPECT_TRUE(list->Enabled);
    vcl::user_click(Control<TCheckBox>("SMM4"));
    EXPECT_FALSE(list->Enabled);
    EXPECT_FALSE(vcl::user_select(list, 2));
    vcl::user_click(Control<TCheckBox>("SMM4"));
    EXPECT_TRUE(vcl::user_select(list, 2));
    EXPECT_EQ(HostImage[0x73] & 0x06, 0x04);
}

TEST_F(SpecialFieldTest, HandlersDoNothingWhileTheProgramSetsControls) {
    Start();
    ControlsReady = 0;
    std::uint8_t h[256];
    std::memcpy(h, HostImage, 256);
    Control<TCheckBox>("CB_NBXCFG11")->SetChecked(true);
    Control<TComboBox>("CB_DRAMC4")->SetItemIndex(0);
    vcl::user_click(Form1->Restore_Button);
    EXPECT_EQ(std::memcmp(HostImage, h, 256), 0);
    EXPECT_FALSE(Form1->Apply_Button->Enabled);
    ControlsReady = 1;
}

}  // namespace
