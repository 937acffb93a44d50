// Start-up: reading both bridges, the chipset check, the start-up write-back, and the commands
// Apply, Restore Original, About and Close.
#include <cstring>
#include <functional>

#include "tests/chipset/brivane_fixture.h"

namespace {

using StartupTest = BrivaneTest;

// Both devices' 256 bytes are copied out of the simulation before start-up, since the write-back
// changes them and the writes are later checked against what was read.
TEST_F(StartupTest, ReadsBothBridgesThenWritesThemBackWithOneBitChanged) {
    std::uint8_t host_before[256], bridge_before[256];
    for (int i = 0; i < 256; ++i) {
        host_before[i] = pci::sim_byte(0, i);
        bridge_before[i] = pci::sim_byte(1, i);
    }
    Start();
    // Each entry is one dword configuration cycle: the first 128 are reads and the next 128 are
    // writes, in the same dword order, host (device 0) first and then the bridge.
    auto cycles = pci::config_cycles();
    ASSERT_EQ(cycles.size(), 256u);
    for (int k = 0; k < 256; ++k) {
        const auto& c = cycles[k];
        bool write = k >= 128;
        int dword = k % 128;
        EXPECT_EQ(c.write, write) << k;
        EXPECT_EQ(c.size, 4) << k;
        // Bit 31 is the configuration enable bit and 0x800 selects device 1 in the 0xCF8 address
        // format. For example, k = 200 is a write of dword 72, so 0x80000000 + 0x800 + 4 × 8 =
        // 0x80000820.
        EXPECT_EQ(c.address, 0x80000000u + (dword < 64 ? 0u : 0x800u) + 4u * (dword % 64)) << k;
    }
    // Each dword is one address write to 0xCF8 and one dword access of 0xCFC, nothing else: the
    // address port is neither read back nor restored.
    const auto& log = pci::port_log();
    // Two port accesses for each of the 256 cycles.
    ASSERT_EQ(log.size(), 512u);
    for (std::size_t k = 0; k < log.size(); k += 2) {
        EXPECT_TRUE(log[k].write && log[k].port == 0xCF8 && log[k].size == 4) << k;
        // The even entry is the address write, so its value must match the address of cycle k / 2.
        EXPECT_EQ(log[k].value, cycles[k / 2].address) << k;
        EXPECT_TRUE(log[k + 1].port == 0xCFC && log[k + 1].size == 4) << k;
    }
    // The writes carry what was read, but for host register 0xE7 bit 7.
    for (int d = 0; d < 64; ++d) {
        // Rebuild each expected dword from the saved bytes, little-endian. Byte 4d + b goes into
        // bits 8b to 8b + 7, so register 0xE7 becomes bit 31 of dword 57.
        std::uint32_t host = 0, bridge = 0;
        for (int b = 0; b < 4; ++b) {
            host |= std::uint32_t(host_before[4 * d + b]) << (8 * b);
            bridge |= std::uint32_t(bridge_before[4 * d + b]) << (8 * b);
        }
        // Only dword 0xE4 / 4 = 57 of the host differs from what was read: clearing bit 31 drops
        // bit 7 of byte 0xE7. The bridge's dwords go back unchanged.
        if (d == 0xE4 / 4) host &= ~0x80000000u;
        EXPECT_EQ(cycles[128 + d].value, host) << d;
        EXPECT_EQ(cycles[192 + d].value, bridge) << d;
    }
    // The backups keep the bytes exactly as read, including 0xE7 bit 7, while the working image
    // has that bit cleared.
    EXPECT_EQ(std::memcmp(HostBackup, host_before, 256), 0);
    EXPECT_EQ(std::memcmp(BridgeBackup, bridge_before, 256), 0);
    EXPECT_EQ(HostImage[0xE7], host_before[0xE7] & 0x7F);
    // Right after start-up the images match the hardware, so Apply has nothing to write.
    EXPECT_FALSE(Form1->Apply_Button->Enabled);
    EXPECT_EQ(ControlsReady, 1);
    EXPECT_TRUE(vcl::dialogs().empty());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(Form1->Width, 634);
    EXPECT_EQ(Form1->Caption, "Chipwright Configuration");
    // The write-1-to-clear status bit that was set is cleared by the write-back.
    EXPECT_EQ(pci::sim_byte(0, 0x07) & 0x20, 0);
    // The simulated device took the cleared bit, not just the logged cycle.
    EXPECT_EQ(pci::sim_byte(0, 0xE7) & 0x80, 0);
}

// A pair of device IDs and whether the program should accept that pair. The vendor ID is set
// separately, to 0x8086 for both devices.
struct ChipsetCase {
    std::uint16_t host_id;
    std::uint16_t bridge_id;
    bool supported;
};

// The bool parameter selects the command-line "-set" start, so each ID pair is checked in both
// modes.
class ChipsetCheckTest : public BrivaneTest, public testing::WithParamInterface<std::tuple<ChipsetCase, bool>> {};

TEST_P(ChipsetCheckTest, RunsOnlyOnTheSupportedBridges) {
    auto [c, with_set] = GetParam();
    pci::sim_set_ids(0, 0x8086, c.host_id);
    pci::sim_set_ids(1, 0x8086, c.bridge_id);
    if (with_set) {
        // A dump file that the command-line mode would apply.
        std::FILE* f = std::fopen("brivane.dmp", "wb");
        // The contents do not matter: for a supported pair the check is only that something was
        // written; otherwise, that nothing was.
        std::vector<unsigned char> bytes(1024, 0x11);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        Start({"-set"});
    } else {
        Start();
    }
    // A supported pair only needs to show that the program went on to write and kept running.
    if (c.supported) {
        EXPECT_FALSE(Writes().empty());
        EXPECT_FALSE(Application->Terminated());
        return;
    }
    EXPECT_TRUE(Writes().empty());
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::dialogs()[0].kind, "warning");
    EXPECT_EQ(vcl::dialogs()[0].text, "This program requires\nIntel (r) 440BX/ZX Chipwright");
    EXPECT_EQ(vcl::dialogs()[0].buttons, std::vector<std::string>{"Abort"});
    EXPECT_TRUE(Application->Terminated());
    // On rejection the main form is collapsed to 0 × 0 with no border, and the About timer is not
    // armed, so in "-set" mode no delayed confirmation runs.
    EXPECT_EQ(Form1->Width, 0);
    EXPECT_EQ(Form1->Height, 0);
    EXPECT_EQ(Form1->BorderStyle, bsNone);
    EXPECT_FALSE(About_Form->Timer1->Enabled());
    // Nothing the user could still reach writes either.
    Form1->Apply_ButtonClick(Form1->Apply_Button);
    EXPECT_TRUE(Writes().empty());
}

// Ten ID pairs times the two modes gives 20 instances. Only host 0x7190 or 0x7192 together with
// bridge 0x7191 is accepted; swapped, equal or neighbouring IDs are rejected.
INSTANTIATE_TEST_SUITE_P(
    Bridges, ChipsetCheckTest,
    testing::Combine(testing::Values(ChipsetCase{0x7190, 0x7191, true}, ChipsetCase{0x7192, 0x7191, true},
                                     ChipsetCase{0x7190, 0x7193, false}, ChipsetCase{0x7192, 0x7190, false},
                                     ChipsetCase{0x7180, 0x7181, false}, ChipsetCase{0x7191, 0x7190, false},
                                     ChipsetCase{0x7191, 0x7191, false}, ChipsetCase{0x7193, 0x7191, false},
                                     ChipsetCase{0x7190, 0x7192, false}, ChipsetCase{0x7190, 0x7190, false}),
                     testing::Bool()));

// With the bridge absent, reads return all ones, so its ID cannot match and start-up stops at the
// warning. Byte 0xFF still shows that the bridge was read.
TEST_F(StartupTest, AbsentBridgeReadsAllOnesAndStopsAtTheWarning) {
    pci::sim_device(1).present = false;
    Start();
    EXPECT_EQ(BridgeImage[0xFF], 0xFF);
    EXPECT_TRUE(Writes().empty());
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::dialogs()[0].kind, "warning");
}

TEST_F(StartupTest, RegisterFFBelongsToItsOwnDevicesImage) {
    pci::sim_set_byte(0, 0xFF, 0xA5);
    pci::sim_set_byte(1, 0xFF, 0x5A);
    Start();
    EXPECT_EQ(HostImage[0xFF], 0xA5);
    EXPECT_EQ(BridgeImage[0xFF], 0x5A);
    // Write 63 is the host's last dword (registers 0xFC–0xFF) and write 127 the bridge's. The top
    // byte of each must come from its own device, which catches a shared or shifted last byte.
    EXPECT_EQ(Writes()[63].value >> 24, 0xA5u);
    EXPECT_EQ(Writes()[127].value >> 24, 0x5Au);
}

TEST_F(StartupTest, UnreadableConfigurationSpaceWritesNothing) {
    // A sysfs backend pointed at a directory that does not exist, so the first configuration read
    // fails.
    pci::sysfs_install(dir_ + "/no-such-devices");
    Start();
    ASSERT_EQ(vcl::dialogs().size(), 1u);
    EXPECT_EQ(vcl::dialogs()[0].kind, "error");
    EXPECT_TRUE(Application->Terminated());
    Form1->Apply_ButtonClick(Form1->Apply_Button);
    // Any port write at 0xCFC or above would be a data write; address writes to 0xCF8 are allowed.
    for (const auto& a : pci::port_log()) EXPECT_FALSE(a.write && a.port >= 0xCFC) << "data written";
}

TEST_F(StartupTest, UnknownFirstParameterEndsWithUsageBeforeAnyAccess) {
    // Parameters that are close to "-set" but not equal to it. The simulation is reset for each
    // one, so the port log and the dialogs belong to that parameter alone.
    for (const char* p : {"set", "--set", "-sett", "/s"}) {
        vcl::reset();
        pci::sim_install();
        Start({p});
        // An empty port log shows the parameter is rejected before any configuration access.
        EXPECT_TRUE(pci::port_log().empty()) << p;
        EXPECT_TRUE(Application->Terminated()) << p;
        ASSERT_EQ(vcl::dialogs().size(), 1u) << p;
        EXPECT_NE(vcl::dialogs()[0].text.find("Usage"), std::string::npos);
    }
}

TEST_F(StartupTest, ApplyWritesTheImagesAndShowsThemAgain) {
    Start();
    // Clearing the log drops the start-up traffic, so only the cycles caused by the edit and by
    // Apply are counted.
    pci::clear_log();
    EXPECT_TRUE(vcl::user_click(Control<TCheckBox>("CB_NBXCFG11")));
    EXPECT_TRUE(Form1->Apply_Button->Enabled);
    // Clicking a check box must not touch the hardware; it only marks Apply as enabled.
    EXPECT_TRUE(pci::config_cycles().empty()) << "handlers change the images only";
    EXPECT_TRUE(vcl::user_click(Form1->Apply_Button));
    auto writes = Writes();
    ASSERT_EQ(writes.size(), 128u);
    // Total cycles equal the 128 writes, so Apply reads nothing back.
    EXPECT_EQ(pci::config_cycles().size(), 128u) << "Apply reads nothing";
    // Dword 0x50 / 4 = 20. Its bit 11 is bit 3 of register 0x51, the bit behind CB_NBXCFG11.
    EXPECT_EQ((writes[0x50 / 4].value >> 11) & 1, 1u);
    EXPECT_FALSE(Form1->Apply_Button->Enabled);
    EXPECT_TRUE(Control<TCheckBox>("CB_NBXCFG11")->Checked());
    EXPECT_EQ(ControlsReady, 1);
    EXPECT_EQ(AgpRateGuard, 1);
}

// Two edits are applied first so that the hardware differs from the backups; then the log is
// cleared again, so Restore's own port traffic, if any, would show.
TEST_F(StartupTest, RestoreOriginalBringsBackTheStartupValuesWithoutWriting) {
    Start();
    pci::clear_log();
    vcl::user_click(Control<TCheckBox>("CB_NBXCFG11"));
    vcl::user_select(Control<TComboBox>("CB_DRAMC4"), 0);
    vcl::user_click(Form1->Apply_Button);
    pci::clear_log();
    vcl::user_click(Form1->Restore_Button);
    EXPECT_EQ(std::memcmp(HostImage, HostBackup, 256), 0);
    // Restore copies the backup, so 0xE7 bit 7 comes back set even though start-up wrote it
    // cleared.
    EXPECT_EQ(HostImage[0xE7] & 0x80, 0x80) << "0xE7 bit 7 as it was read";
    EXPECT_EQ(Control<TComboBox>("CB_DRAMC4")->ItemIndex(), 1);
    EXPECT_FALSE(Control<TCheckBox>("CB_NBXCFG11")->Checked());
    // The restored images now differ from what Apply last wrote, so Apply is enabled again, and
    // the actual write is left to it.
    EXPECT_TRUE(Form1->Apply_Button->Enabled);
    EXPECT_TRUE(pci::port_log().empty());
}

TEST_F(StartupTest, AboutShowsTheAboutFormAndOkHidesIt) {
    Start();
    EXPECT_FALSE(About_Form->Visible);
    vcl::user_click(Form1->About_Button);
    EXPECT_TRUE(About_Form->Visible);
    EXPECT_EQ(About_Form->FormStyle, fsStayOnTop);
    EXPECT_TRUE(About_Form->BitBtn1->Visible);
    // The "Configuration loaded" label belongs to the command-line mode and stays hidden when
    // About is opened by hand.
    EXPECT_FALSE(About_Form->Label_CL->Visible);
    vcl::user_click(About_Form->BitBtn1);
    EXPECT_FALSE(About_Form->Visible);
    // OK hides the form and also leaves its timer disabled.
    EXPECT_FALSE(About_Form->Timer1->Enabled());
    vcl::user_click(Form1->Close_Button);
    EXPECT_TRUE(Application->Terminated());
}

// The two forms' sizes, placement, pages, buttons and timer.
TEST_F(StartupTest, FormsAsLaidOut) {
    Start();
    EXPECT_EQ(Form1->Width, 634);
    EXPECT_EQ(Form1->Height, 472);
    EXPECT_EQ(Form1->Position, poScreenCenter);
    EXPECT_EQ(Form1->FontName, "MS Sans Serif");
    EXPECT_EQ(Form1->PageControl1->Width, 625);
    EXPECT_EQ(Form1->PageControl1->Height, 417);
    const char* const tabs[] = {"Core", "PCI / AGP", "Memory", "DRAM Access", "DRAM Signals", "Throttling"};
    ASSERT_EQ(Form1->PageControl1->PageCount(), 6);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(Form1->PageControl1->Pages(t)->Caption, tabs[t]);
    EXPECT_EQ(Form1->PageControl1->ActivePage, Form1->PageControl1->Pages(0));
    // The buttons from left to right.
    const std::pair<TButton*, const char*> buttons[] = {
        {Form1->Restore_Button, "Restore Original"}, {Form1->Apply_Button, "Apply"},
        {Form1->Close_Button, "Close"},              {Form1->About_Button, "About"},
        {Form1->Save_Button, "Save to Disk"},        {Form1->Button1, "Restore from Disk"}};
    // Each button's Left must be greater than the previous one's, which fixes the left-to-right
    // order listed above.
    for (std::size_t b = 0; b < 6; ++b) {
        EXPECT_EQ(buttons[b].first->Caption, buttons[b].second);
        if (b > 0) {
            EXPECT_GT(buttons[b].first->Left, buttons[b - 1].first->Left) << buttons[b].second;
        }
    }
    EXPECT_EQ(About_Form->Caption, "About");
    EXPECT_EQ(About_Form->ClientWidth, 229);
    EXPECT_EQ(About_Form->ClientHeight, 184);
    EXPECT_EQ(About_Form->BorderStyle, bsSingle);
    // Zero means no border icons at all on the About form.
    EXPECT_EQ(About_Form->BorderIcons, 0u);
    EXPECT_EQ(About_Form->Position, poScreenCenter);
    EXPECT_EQ(About_Form->Label_Product->Caption, "Chipwright");
    EXPECT_EQ(About_Form->Label_Utility->Caption, "Configuration Utility");
    EXPECT_EQ(About_Form->Label_Version->Caption, "V.1.0.1");
    EXPECT_EQ(About_Form->Label_CL->Caption, "Configuration loaded");
    EXPECT_EQ(About_Form->BitBtn1->Caption, "OK");
    // The interval is in milliseconds, so two seconds.
    EXPECT_EQ(About_Form->Timer1->Interval, 2000u);
}

// Every group box lies inside its tab sheet (the page control of 625 x 417 less its tabs and
// frame), no two boxes of a tab overlap, every control lies inside its box, and no two controls of
// a box overlap; the buttons lie below the page control inside the 634-pixel form.
TEST_F(StartupTest, EveryControlFitsItsTabAndItsBox) {
    Start();
    // The comparisons are strict, so controls that only touch do not overlap. For example, a at
    // Left 0, Width 10 and b at Left 10 gives 10 < 10, which is false.
    auto overlap = [](const TControl* a, const TControl* b) {
        return a->Left < b->Left + b->Width && b->Left < a->Left + a->Width && a->Top < b->Top + b->Height &&
               b->Top < a->Top + a->Height;
    };
    // This is a std::function so that it can call itself for group boxes nested inside a box.
    // Coordinates are relative to the parent, so each box's own Width and Height bound its
    // children.
    std::function<void(const TWinControl*)> check_box = [&](const TWinControl* box) {
        std::vector<const TControl*> placed;
        for (int i = 0; i < box->ControlCount(); ++i) {
            const TControl* c = box->Controls(i);
            if (c->Width == 0 || c->Height == 0) continue;  // labels sized by their text
            EXPECT_GE(c->Left, 0) << c->Name;
            EXPECT_GE(c->Top, 0) << c->Name;
            EXPECT_LE(c->Left + c->Width, box->Width) << c->Name << " in " << box->Name;
            EXPECT_LE(c->Top + c->Height, box->Height) << c->Name << " in " << box->Name;
            // A bevel is checked against its box's bounds but is neither compared with nor
            // recorded among the placed controls, since it is meant to surround others.
            if (dynamic_cast<const TBevel*>(c)) continue;  // a bevel frames controls
            for (const TControl* other : placed) EXPECT_FALSE(overlap(c, other)) << c->Name << " over " << other->Name;
            placed.push_back(c);
            // A nested group box is first checked as a control of its parent, then its own
            // children are checked.
            if (auto* inner = dynamic_cast<const TGroupBox*>(c)) check_box(inner);
        }
    };
    for (int t = 0; t < 6; ++t) {
        TTabSheet* tab = Form1->PageControl1->Pages(t);
        std::vector<const TControl*> boxes;
        for (int i = 0; i < tab->ControlCount(); ++i) {
            const TControl* box = tab->Controls(i);
            EXPECT_GE(box->Left, 0);
            EXPECT_GE(box->Top, 0);
            EXPECT_LE(box->Left + box->Width, 625 - 8) << box->Name;
            EXPECT_LE(box->Top + box->Height, 417 - 24 - 4) << box->Name;
            for (const TControl* other : boxes) EXPECT_FALSE(overlap(box, other)) << box->Name << " over " << other->Name;
            boxes.push_back(box);
            // Every control on a tab sheet is treated as a window control that holds a box's
            // children.
            check_box(static_cast<const TWinControl*>(box));
        }
    }
    // From the order checked in FormsAsLaidOut, these are the leftmost and rightmost buttons, so
    // together they bound the whole row.
    for (TButton* b : {Form1->Restore_Button, Form1->Button1}) {
        EXPECT_GE(b->Top, 417);
        EXPECT_LE(b->Top + b->Height, 472 - 25);
        EXPECT_LE(b->Left + b->Width, 634 - 8);
    }
}

// The "DRAM Signals" tab: two columns of signal rows, each row a labelled buffer-strength spin
// edit with its 100 MHz check box beside it. The left column runs from the MAA row down to
// "CKE1/GCKE", the right one from "CSA0#/RASA0#, ..." down to "CSB7#/CKE5", both from the top,
// and a bevel frames each column.
TEST_F(StartupTest, SignalRowsStandInTheirColumns) {
    Start();
    // mbsc and mbfs are the numbers in the spin edit's name (CB_MBSC…) and the check box's name
    // (CB_MBFS…) for that row.
    struct Row {
        int mbsc, mbfs;
        const char* label;
    };
    const std::vector<Row> columns[2] = {
        {{39, 22, "MAA[13:0], WEA#, SRASA#, SCASA#"},
         {37, 21, "MAB[12:11,9:0]#, MAB[13,10],"},
         {33, 19, "MD[63:0] Buffer Strength Control 1"},
         {35, 20, "MD[63:0] Buffer Strength Control 2"},
         {29, 17, "MECC[7:0] Buffer Strength Control 1"},
         {31, 18, "MECC[7:0] Buffer Strength Control 2"},
         {11, 5, "DQMA1/CASA1#"},
         {13, 6, "DQMA5/CASA5#"},
         {7, 3, "DQMB1/CASB1#"},
         {9, 4, "DQMB5/CASB5#"},
         {5, 2, "DQMA[7:6,4:2,0]/CASA[7:6,4:2,0]#"},
         {1, 0, "CKE0/FENA"},
         {3, 1, "CKE1/GCKE"}},
        {{14, 7, "CSA0#/RASA0#, CSB0#/RASB0#"},
         {15, 8, "CSA1#/RASA1#, CSB1#/RASB1#"},
         {16, 9, "CSA2#/RASA2#, CSB2#/RASB2#"},
         {17, 10, "CSA3#/RASA3#, CSB3#/RASB3#"},
         {18, 11, "CSA4#/RASA4#, CSB4#/RASB4#"},
         {19, 12, "CSA5#/RASA5#, CSB5#/RASB5#"},
         {21, 13, "CSA6#/CKE2"},
         {23, 14, "CSB6#/CKE4"},
         {25, 15, "CSA7#/CKE3"},
         {27, 16, "CSB7#/CKE5"}}};
    // Two bevels, one framing each column: every control of a row lies inside its column's
    // bevel and outside the other.
    const TControl* bevels[2] = {Control<TBevel>("Bevel1"), Control<TBevel>("Bevel2")};
    ASSERT_TRUE(bevels[0] && bevels[1]);
    // The containment is inclusive, so a control exactly on the bevel's edge still counts as
    // framed.
    auto framed = [](const TControl* bevel, const TControl* c) {
        return c->Left >= bevel->Left && c->Left + c->Width <= bevel->Left + bevel->Width && c->Top >= bevel->Top &&
               c->Top + c->Height <= bevel->Top + bevel->Height;
    };
    int column_left[2] = {0, 0}, column_right[2] = {0, 0};
    for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(bevels[col]->Parent(), Control<TSpinEdit>("CB_MBSC39")->Parent());
        // Starting at -1 makes the first row record the column's left edge and the right edge of
        // its check box, and makes any row's Top pass the order check.
        int top = -1;
        for (const Row& row : columns[col]) {
            auto* spin = Control<TSpinEdit>("CB_MBSC" + std::to_string(row.mbsc));
            auto* check = Control<TCheckBox>("CB_MBFS" + std::to_string(row.mbfs));
            ASSERT_TRUE(spin && check);
            const std::string name = spin->Name;
            EXPECT_EQ(spin->Parent()->Caption, " DRAM Interface Signal Buffer Strengths and Frequencies ") << name;
            EXPECT_EQ(check->Parent(), spin->Parent()) << name;
            if (top < 0) {
                column_left[col] = spin->Left;
                column_right[col] = check->Left + check->Width;
            }
            EXPECT_EQ(spin->Left, column_left[col]) << name << " is not in column " << col;
            // Rows must run strictly downwards in the order they are listed.
            EXPECT_GT(spin->Top, top) << name << " is out of order";
            top = spin->Top;
            EXPECT_EQ(check->Top, spin->Top) << name;
            // At least the spin edit's right edge: the check box may touch the spin edit but not
            // overlap it.
            EXPECT_GT(check->Left, spin->Left + spin->Width - 1) << name;
            const TLabel* label = nullptr;
            // The label is found by its FocusControl rather than by name. If two labels point at
            // the same spin edit, the later one is kept.
            for (int i = 0; i < spin->Parent()->ControlCount(); ++i)
                if (auto* l = dynamic_cast<const TLabel*>(spin->Parent()->Controls(i)); l && l->FocusControl == spin)
                    label = l;
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->Caption, row.label) << name;
            const TControl* in_row[] = {spin, check, label};
            for (const TControl* c : in_row) {
                EXPECT_TRUE(framed(bevels[col], c)) << c->Name << " of " << name << " outside Bevel" << col + 1;
                // Holding a row to its own bevel and keeping it out of the other puts every row in
                // exactly one column.
                EXPECT_FALSE(framed(bevels[1 - col], c)) << c->Name << " of " << name << " inside Bevel" << 2 - col;
            }
        }
    }
    // Both columns begin at the top of the box, the right one clear of the left one.
    EXPECT_EQ(Control<TSpinEdit>("CB_MBSC39")->Top, Control<TSpinEdit>("CB_MBSC14")->Top);
    // The right column starts past the right edge of the left column's check boxes.
    EXPECT_GT(column_left[1], column_right[0]);
}

TEST_F(StartupTest, StartingAndClosingWithoutEditsWritesOnce) {
    Start();
    // Scripted input stands for the user: "close" ends the message loop.
    std::istringstream input("close\n");
    vcl::set_input(&input);
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    // Only the start-up write-back's 128 writes occur; closing without edits adds none.
    EXPECT_EQ(Writes().size(), 128u);
}

}  // namespace
