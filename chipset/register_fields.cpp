// The main form's register fields, tab by tab, and the arithmetic that moves a field between the
// images and its control.
#include "chipset/register_fields.h"

#include <array>
#include <cstring>

#include "chipset/config_images.h"
#include "chipset/field_readouts.h"

namespace {

// Each enumerator is the index of the matching entry in kFieldBoxes (kIds is entry 0,
// kReadThrottle entry 16), so the enum and that table must keep the same order; a field's box
// value picks the group box it is placed in.
enum Box : std::uint8_t {
    kIds, kMainControl, kHostBus, kPci, kAgp, kTransferType, kJamLatch, kTiming, kPower, kErrors,
    kSmram, kAttributeMap, kRowBoundary, kRowConfig, kSignals, kWriteThrottle, kReadThrottle
};

// Builds a piece of the host image from a register offset, a lowest bit and a width in bits, which
// defaults to one bit. For example H(0x57, 3, 2) covers bits 3 and 4 of host register 0x57.
constexpr FieldPiece H(std::uint8_t reg, std::uint8_t shift, std::uint8_t width = 1) { return {kHost, reg, shift, width}; }
// Same as H but for the bridge image; FieldImage sends every device value other than kHost to
// BridgeImage.
constexpr FieldPiece B(std::uint8_t reg, std::uint8_t shift, std::uint8_t width = 1) { return {kBridge, reg, shift, width}; }

// Control values for field values (see RegisterField::decode).
constexpr std::int16_t kInverted[] = {1, 0};
// Decode tables are indexed by the raw field value and give the control value. FieldToControl
// returns -1 for a value past the end. ControlToField takes the first index whose entry matches,
// so a table with repeated entries writes the lowest code. Here a clear bit shows 1 and a set bit
// shows 2.
constexpr std::int16_t kOnePlusBit[] = {1, 2};
// A clear bit shows 4 and a set bit shows 3, so the spin control runs backwards against the bit.
constexpr std::int16_t kLeadoff[] = {4, 3};
constexpr std::int16_t kSdramClocks[] = {3, 2};
// Used with step 2: spin value 2 stores 0 and spin value 4 stores 1.
constexpr std::int16_t kBanks[] = {2, 4};
// Two-bit codes 0 and 1 both show 1, so writing 1 stores code 0.
constexpr std::int16_t kStrength2[] = {1, 1, 2, 3};
// The two pieces give code = bridge bit + 2 × host bit. Code 2, with only the host bit set, shows
// item 0 just as code 0 does. Choosing item 2 stores code 3, which sets both bits.
constexpr std::int16_t kVgaRouting[] = {0, 1, 0, 2};   // bit 0 = bridge 0x3E bit 3, bit 1 = host 0x50 bit 5
// Code 3 shows item 1 just as code 1 does. Choosing item 1 stores code 1, which clears host 0x76
// bit 4.
constexpr std::int16_t kModuleMode[] = {0, 1, 2, 1};   // bit 0 = host 0x57 bit 5, bit 1 = host 0x76 bit 4
// Only a zero two-bit code shows 1; codes 1 to 3 show 0. ControlToField(1) stores 0, which clears
// both rate bits, and ControlToField(0) stores code 1.
constexpr std::int16_t kNotAllowed[] = {1, 0, 0, 0};
// A four-bit code where 0 to 7 select the matching item and 8 to 15 all select item 8, the last
// one; choosing that item stores 8.
constexpr std::int16_t kIdleTimer[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8};
// Builds at compile time a 64-entry decode table for the six-bit aperture field. Every code is -1
// except the seven listed ones, which map in order to the indices of kApertureSize.
constexpr std::array<std::int16_t, 64> aperture_sizes() {
    std::array<std::int16_t, 64> t{};
    // The -1 leaves codes outside the list without an item. FieldToControl therefore reports them
    // as -1, even though all 64 codes are within decode_count.
    for (auto& v : t) v = -1;
    const std::uint8_t codes[] = {0x3F, 0x3E, 0x3C, 0x38, 0x30, 0x20, 0x00};
    // For example code 0x3C becomes index 2, "16 MB", and writing index 2 searches the table and
    // stores 0x3C. Code 0x00 becomes index 6, "256 MB".
    for (std::int16_t i = 0; i < 7; ++i) t[codes[i]] = i;
    return t;
}
// Evaluated once at compile time. Because the table is a std::array and not a plain array, it is
// passed to Decoded as data() with an explicit count of 64.
constexpr auto kApertureSizes = aperture_sizes();

// Item lists: the list index is the control value, taken either directly from the field value or
// through a decode table.
const char* const kAgpDeviceSelect[] = {"IDSEL1 (AD12)", "IDSEL7 (AD18)"};
const char* const kQueueDepth[] = {"Maximum (8)", "Minimum (1)"};
const char* const kApertureSize[] = {"4 MB", "8 MB", "16 MB", "32 MB", "64 MB", "128 MB", "256 MB"};
const char* const kVgaRoutingItems[] = {"All VGA cycles to PCI", "All VGA cycles to AGP", "All VGA except MDA to AGP"};
const char* const kDramType[] = {"EDO", "SDRAM", "Registered SDRAM", "Reserved"};
const char* const kDramHole[] = {"None", "512 KB - 640 KB", "15 MB - 16 MB", "Reserved"};
const char* const kEdoDrive[] = {"Normal mode", "ECC always driven"};
const char* const kIntegrity[] = {"Non-ECC", "EC-only", "ECC Mode", "ECC w/hw scrubbing"};
// Eight items for the three-bit field at host 0x76 bits 5 to 7, so every code has an item.
const char* const kSdramMode[] = {"Normal Operation", "NOP Command Enable", "All Banks Precharge Enable",
                                  "Mode Register Set Enable", "CBR Enable", "Reserved", "Reserved", "Reserved"};
// Indexed through kModuleMode, which yields only 0 to 2.
const char* const kModuleModeItems[] = {"3 DIMM, CKE[5:0] driven", "3 DIMM, CKE0 only", "4 DIMM. GCKE only"};
const char* const kFrequency[] = {"100 MHz", "Reserved", "66 MHz", "Reserved"};
const char* const kRefreshRate[] = {"Disabled", "15.6 ms", "31.2 ms", "62.4 ms", "124.8 ms", "249.6 ms", "Reserved", "Reserved"};
// Nine items for a four-bit code; kIdleTimer folds codes 8 to 15 onto the last item.
const char* const kIdleTimerItems[] = {"0 clocks", "2 clocks", "4 clocks", "8 clocks", "10 clocks",
                                       "12 clocks", "16 clocks", "32 clocks", "Infinite"};
const char* const kSuspendRefresh[] = {"CBR fresh", "Self refresh"};
const char* const kAssertionMode[] = {"Normal mode", "Level mode"};
const char* const kTsegSize[] = {"(TOM-128K) to TOM", "(TOM-256K) to TOM", "(TOM-512K) to TOM", "(TOM-1M) to TOM"};
const char* const kAttribute[] = {"Disabled", "Read Only", "Write Only", "Read/Write"};
const char* const kPageSize[] = {"2 KB", "4 KB", "8 KB", "Reserved"};

// Attaches a decode table to a field and returns the changed copy. The count is stored in eight
// bits, so a table of more than 255 entries would be cut short.
constexpr RegisterField Decoded(RegisterField f, const std::int16_t* table, std::size_t count) {
    f.decode = table;
    f.decode_count = static_cast<std::uint8_t>(count);
    return f;
}
// Takes the count from the array type, so a table and its size cannot drift apart.
template <std::size_t N>
constexpr RegisterField Decoded(RegisterField f, const std::int16_t (&table)[N]) {
    return Decoded(f, table, N);
}

// A one-bit check box. Its high piece stays empty (width 0), and read_piece and write_piece skip
// empty pieces.
constexpr RegisterField Check(const char* name, const char* caption, Box box, const char* handler, FieldPiece bit) {
    return RegisterField{name, caption, FieldKind::Check, box, handler, bit, {}};
}
// A check box that shows ticked when the bit is clear, through kInverted.
constexpr RegisterField CheckInverted(const char* name, const char* caption, Box box, const char* handler, FieldPiece bit) {
    return Decoded(Check(name, caption, box, handler, bit), kInverted);
}
// A drop-down list whose value is the low piece plus an optional high piece placed above the low
// piece's bits. The item count comes from the array.
template <std::size_t N>
constexpr RegisterField List(const char* name, const char* caption, Box box, const char* handler, FieldPiece low,
                             const char* const (&items)[N], FieldPiece high = {}) {
    RegisterField f{name, caption, FieldKind::List, box, handler, low, high};
    f.items = items;
    f.item_count = static_cast<std::uint8_t>(N);
    return f;
}
// A spin control limited to min..max in steps of step. It always gets a decode table, so the
// number it shows never comes straight from the raw bits.
template <std::size_t N>
constexpr RegisterField Spin(const char* name, const char* caption, Box box, const char* handler, FieldPiece low,
                             std::int16_t min, std::int16_t max, const std::int16_t (&decode)[N], std::int16_t step = 1) {
    RegisterField f{name, caption, FieldKind::Spin, box, handler, low, {}};
    f.min = min;
    f.max = max;
    f.step = step;
    return Decoded(f, decode);
}
// A track bar over a value that may span two registers, with the high piece placed above the low
// piece's bits. Its readout function makes the text for the label named readout_name.
constexpr RegisterField Track(const char* name, const char* caption, Box box, FieldPiece low, FieldPiece high,
                              std::int16_t max, ReadOutText readout, const char* readout_name, const char* handler) {
    RegisterField f{name, caption, FieldKind::Track, box, handler, low, high};
    f.max = max;
    f.readout = readout;
    f.readout_name = readout_name;
    return f;
}
// A label with no pieces and no handler, whose text comes only from the readout function.
constexpr RegisterField ReadOut(const char* name, const char* caption, Box box, ReadOutText readout) {
    RegisterField f{name, caption, FieldKind::ReadOut, box, nullptr, {}, {}};
    f.readout = readout;
    return f;
}
// A control with a set state and no pieces. FieldValue reads 0 for it and StoreFieldValue writes
// nothing.
constexpr RegisterField Fixed(const char* name, const char* caption, Box box, FieldKind kind, std::int16_t state) {
    RegisterField f{name, caption, kind, box, nullptr, {}, {}};
    f.fixed = state;
    return f;
}
// A whole byte at host 0x60 + row, shown times 8: byte 0x10 (16) shows 128, and the ceiling 2040
// is 255 × 8. ControlToField divides by 8, so a control value of 130 stores 16. All eight rows
// share one handler.
constexpr RegisterField RowBoundary(const char* name, const char* caption, std::uint8_t row) {
    RegisterField f{name, caption, FieldKind::RowUpDown, kRowBoundary, "UD_RBR0ChangingEx", H(0x60 + row, 0, 8), {}};
    f.scale = 8;
    f.max = 2040;
    f.step = 8;
    return f;
}
// Buffer strength field whose highest bit is `n` (bit 0 = host 0x69 bit 0); fields 14 to 19 are one bit.
constexpr RegisterField Strength(const char* name, const char* caption, int n) {
    // Fields 14 to 19 are one bit wide at bit n. The others are two bits wide ending at n, so they
    // start at n - 1. That start is always even here, which keeps each piece inside one byte.
    bool one_bit = n >= 14 && n <= 19;
    int low = one_bit ? n : n - 1;
    // For example n = 39 gives low 38, register 0x69 + 4 = 0x6D, shift 6, width 2. n = 14 gives
    // register 0x6A, shift 6, width 1.
    FieldPiece p = H(static_cast<std::uint8_t>(0x69 + low / 8), static_cast<std::uint8_t>(low % 8), one_bit ? 1 : 2);
    return one_bit ? Spin(name, caption, kSignals, "CB_MBSCChange", p, 1, 2, kOnePlusBit)
                   : Spin(name, caption, kSignals, "CB_MBSCChange", p, 1, 3, kStrength2);
}
// 100 MHz buffer bit `n` (bit 0 = host 0xCA bit 0).
constexpr RegisterField Buffer100(const char* name, const char* caption, int n) {
    // For example n = 22 gives host 0xCC bit 6.
    return Check(name, caption, kSignals, "CB_MBFSClick", H(static_cast<std::uint8_t>(0xCA + n / 8), static_cast<std::uint8_t>(n % 8)));
}
// One thermal throttling register's five fields; `base` is 0xE0 (write) or 0xE8 (read).
#define ZQ_THROTTLE(P, BOX, BASE)                                                                              \
    Track("TB_" P "45", "Global DRAM Write Sampling Window", BOX, H(BASE + 4, 6, 2), H(BASE + 5, 0, 6), 255,   \
          SamplingWindowText, "ST_" P "45", "TB_" P "45Change"),                                              \
    Track("TB_" P "37", "Global QWord Threshold", BOX, H(BASE + 3, 2, 6), H(BASE + 4, 0, 6), 4095,            \
          QWordThresholdText, "ST_" P "37", "TB_" P "37Change"),                                              \
    Track("TB_" P "25", "Throttle Time", BOX, H(BASE + 2, 4, 4), H(BASE + 3, 0, 2), 63, ThrottleTimeText,      \
          "ST_" P "25", "TB_" P "25Change"),                                                                  \
    Track("TB_" P "19", "Throttle Monitoring Window", BOX, H(BASE + 1, 5, 3), H(BASE + 2, 0, 4), 127,         \
          MonitoringWindowText, "ST_" P "19", "TB_" P "19Change"),                                            \
    Track("TB_" P "12", "Throttle QWord Maximum", BOX, H(BASE + 0, 3, 5), H(BASE + 1, 0, 5), 1023,            \
          QWordMaximumText, "ST_" P "12", "TB_" P "12Change")

// A twelve-bit value made of the whole byte at low plus four bits of high, hence the ceiling 4095.
// Its text goes to ST_SCRR through RefreshRateText.
RegisterField Edit12(const char* name, const char* caption, Box box, const char* handler, FieldPiece low, FieldPiece high) {
    RegisterField f{name, caption, FieldKind::EditUpDown, box, handler, low, high};
    f.max = 4095;
    f.readout = RefreshRateText;
    f.readout_name = "ST_SCRR";
    return f;
}

// A transfer-type control, always placed in the transfer type box.
RegisterField Rate(const char* name, const char* caption, FieldKind kind, const char* handler, FieldPiece bits) {
    return RegisterField{name, caption, kind, kTransferType, handler, bits, {}};
}

}  // namespace

// Tab captions; a FieldBox's third value is an index into this array, 0 to 5.
const char* const kFieldTabs[6] = {"Core", "PCI / AGP", "Memory", "DRAM Access", "DRAM Signals", "Throttling"};

// One entry per Box enumerator, in the same order. The fourth value is -1 except for the transfer
// type and jam latch boxes, which name kAgp.
const FieldBox kFieldBoxes[] = {
    {"GroupBox_IDs", " IDs ", 0, -1},
    {"GroupBox_Main", " Main Control ", 0, -1},
    {"GroupBox_HostBus", " Host Bus and ECC Control ", 0, -1},
    {"GroupBox_PCI", " PCI ", 1, -1},
    {"GroupBox_AGP", "AGP", 1, -1},
    {"GroupBox_TransferType", " Transfer Type ", 1, kAgp},
    {"GroupBox_JamLatch", " Jam Latch Stengh Select ", 1, kAgp},
    {"GroupBox_Timing", " Timing ", 2, -1},
    {"GroupBox_Power", " Power Control ", 2, -1},
    {"GroupBox_Errors", " Error Control. SERR# on: ", 2, -1},
    {"GroupBox_SMRAM", " System Management RAM Control ", 2, -1},
    {"GroupBox_PAM", " Programmable Attribute Map ", 3, -1},
    {"GroupBox_DRB", " DRAM Row Boundary ", 3, -1},
    {"GroupBox_RowConfig", " Configuration ", 3, -1},
    {"GroupBox_Signals", " DRAM Interface Signal Buffer Strengths and Frequencies ", 4, -1, "CB_MBSC14"},
    {"GroupBox_WriteThrottle", " DRAM Write Thermal Throttling ", 5, -1},
    {"GroupBox_ReadThrottle", " DRAM Read Thermal Throttling ", 5, -1},
};
// The count comes from sizeof, so it follows the table without edits.
const int kFieldBoxCount = static_cast<int>(sizeof kFieldBoxes / sizeof kFieldBoxes[0]);

// Every field, in tab order. FindField returns the first entry with a given name, so a repeated
// name would hide the later field; several fields share one handler name. In ZQ_ROW, N runs from 8
// to 15 and row = N - 8, so row 5 uses host 0x79 bit 5, page size at 0x75 bits 2 and 3, and 0x53
// bit 5. ZQ_THROTTLE's five fields tile the bytes from BASE bit 3 to BASE + 5 bit 5, each high
// piece ending where the next field's low piece begins.
const RegisterField kRegisterFields[] = {
    // ---- Core ----
    ReadOut("ST1", "Vendor", kIds, VendorText),
    ReadOut("ST5", "Revision", kIds, RevisionText),
    ReadOut("ST3", "Subsystem Vendor", kIds, SubsystemVendorText),
    ReadOut("ST4", "Subsystem", kIds, SubsystemText),
    ReadOut("ST2", "Devices", kIds, DevicesText),
    ReadOut("ST6", "Sub-Class Code", kMainControl, SubClassText),
    ReadOut("ST7", "Base Class Code", kMainControl, BaseClassText),
    ReadOut("ST8", "Aperture Table Base Address", kMainControl, ApertureTableText),
    ReadOut("ST9", "BIOS Scratch Pad", kMainControl, BiosScratchPadText),
    List("CB_NBXCFG16", "AGP Bridge Allocated to", kMainControl, "CB_NBXCFG16Change", H(0x52, 0), kAgpDeviceSelect),
    Decoded(List("CB_NBXCFG2", "CPU Pipelining Queue Depth", kMainControl, "CB_NBXCFG2Change", H(0x50, 2), kQueueDepth), kInverted),
    Decoded(List("CB_APSIZE", "Graphic Aperture Size", kMainControl, "CB_APSIZEChange", H(0xB4, 0, 6), kApertureSize),
            kApertureSizes.data(), 64),
    Decoded(List("CB_NBXCFG5", "MDA Present", kMainControl, "CB_NBXCFG5Change", B(0x3E, 3), kVgaRoutingItems, H(0x50, 5)), kVgaRouting),
    List("CB_DRAMC4", "DRAM Type", kMainControl, "CB_DRAMC4Change", H(0x57, 3, 2), kDramType),
    List("CB_FDHC", "Fixed DRAM Hole", kMainControl, "CB_FDHCChange", H(0x68, 6, 2), kDramHole),
    CheckInverted("CB_NBXCFG15", "Dual CPU Mode", kMainControl, "CB_NBXCFG15Click", H(0x51, 7)),
    Check("CB_NBXCFG11", "AGP to PCI Access", kMainControl, "CB_NBXCFG11Click", H(0x51, 3)),
    Check("CB_NBXCFG9", "Global Aperture Access", kMainControl, "CB_NBXCFG9Click", H(0x51, 1)),
    Check("CB_NBXCFG3", "Host USWC Writes to PCI", kMainControl, "CB_NBXCFG3Click", H(0x50, 3)),
    Fixed("CB_APBASE3", "Graphic Aperture Range is Prefetchable", kMainControl, FieldKind::FixedCheck, 2),
    Check("CB_NBXCFG18", "Host Bus Fast Data Ready", kHostBus, "CB_NBXCFG18Click", H(0x52, 2)),
    Check("CB_NBXCFG6", "ECC Diagnostic Mode", kHostBus, "CB_NBXCFG6Click", H(0x50, 6)),
    List("CB_NBXCFG17", "ECC-EDO Static Drive Mode", kHostBus, "CB_NBXCFG17Change", H(0x52, 1), kEdoDrive),
    List("CB_NBXCFG8", "DRAM Data Integrity Mode", kHostBus, "CB_NBXCFG8Change", H(0x50, 7), kIntegrity, H(0x51, 0)),
    List("CB_SDRAMC7", "SDRAM Mode Select", kHostBus, "CB_SDRAMC7Change", H(0x76, 5, 3), kSdramMode),
    Decoded(List("CB_DRAMC5", "Module Mode Configuration", kHostBus, "CB_DRAMC5Change", H(0x57, 5), kModuleModeItems, H(0x76, 4)), kModuleMode),
    // ---- PCI / AGP ----
    Check("CB_SERR", "SERR# Enable", kPci, "CB_SERRClick", H(0x05, 0)),
    Check("CB_PERRE", "Parity Error", kPci, "CB_PERREClick", H(0x04, 6)),
    CheckInverted("CB_NBXCFG10", "PCI Agent to Aperture Access", kPci, "CB_NBXCFG10Click", H(0x51, 2)),
    Track("TB_MLT", "Master Latency Timer", kPci, H(0x0D, 3, 5), {}, 31, LatencyTimerText, "ST_MLT", "TB_MLTChange"),
    ReadOut("ST_RID1", "Revision Number / Stepping", kPci, RevisionSteppingText),
    Fixed("CB_PCISTS5", "60 / 66 Mhz Capability", kPci, FieldKind::FixedCheck, 2),
    Fixed("CB_PCISTS7", "Fast Back to Back", kPci, FieldKind::FixedCheck, 0),
    Fixed("CB_PCICMD0", "I/O Access", kPci, FieldKind::FixedCheck, 0),
    Fixed("CB_PCICMD1", "Memory Access", kPci, FieldKind::FixedCheck, 2),
    Fixed("CB_PCICMD2", "Bus Mastering", kPci, FieldKind::FixedCheck, 2),
    Fixed("CB_PCICMD3", "Special Cycle", kPci, FieldKind::FixedCheck, 0),
    Fixed("CB_PCICMD4", "Memory Write and Invalidate", kPci, FieldKind::FixedCheck, 0),
    ReadOut("ST_ACAPID23", "Revision Number", kAgp, AgpRevisionText),
    Decoded(Rate("RB_AGPSTAT0", "Not Allowed", FieldKind::RateRadio, "RB_AGPSTAT0Click", H(0xA4, 0, 2)), kNotAllowed),
    Rate("RB_AGPSTAT1", "1x mode", FieldKind::RateCheck, "RB_AGPSTAT1Click", H(0xA4, 0)),
    Rate("RB_AGPSTAT2", "2x mode", FieldKind::RateCheck, "RB_AGPSTAT2Click", H(0xA4, 1)),
    Check("CB_AGPCMD8", "AGP Enable", kAgp, "CB_AGPCMD8Click", H(0xA9, 0)),
    Check("CB_AGPCMD9", "Side Band", kAgp, "CB_AGPCMD8Click", H(0xA9, 1)),
    Check("CB_AGPCTRL13", "CPU / AGP Master Sync", kAgp, "CB_AGPCMD8Click", H(0xB1, 5)),
    Check("CB_AGPCTRL7", "GTLB Enable", kAgp, "CB_AGPCMD8Click", H(0xB0, 7)),
    Check("CB_BCTRL2", "ISA Enable", kAgp, "CB_BCTRL2Click", B(0x3E, 2)),
    Check("CB_BCTRL0", "Parity Error Response", kAgp, "CB_BCTRL2Click", B(0x3E, 0)),
    Check("CB_PCICMD8", "SERR# Enable", kAgp, "CB_BCTRL2Click", B(0x05, 0)),
    Fixed("CB_BPCISTS7", "Fast Back to Back", kAgp, FieldKind::FixedCheck, 2),
    Track("TB_SMLT", "Secondary MLT", kAgp, B(0x1B, 3, 5), {}, 31, LatencyTimerText, "ST_SMLT", "TB_SMLTChange"),
    Fixed("CB_MRQD", "Maximum Request Queue Depth", kAgp, FieldKind::FixedSpin, 32),
    Check("CB_BUFFC9", "Strong Pull-up", kJamLatch, "CB_BUFFC9Click", H(0xF1, 1)),
    Check("CB_BUFFC8", "Weak Pull-up", kJamLatch, "CB_BUFFC9Click", H(0xF1, 0)),
    Check("CB_BUFFC7", "Strong Pull-down", kJamLatch, "CB_BUFFC9Click", H(0xF0, 7)),
    Check("CB_BUFFC6", "Weak Pull-down", kJamLatch, "CB_BUFFC9Click", H(0xF0, 6)),
    // ---- Memory ----
    List("CB_NBXCFG13", "Host / DRAM Frequency", kTiming, "CB_NBXCFG13Change", H(0x51, 4, 2), kFrequency),
    List("CB_DRAMC2", "DRAM Refresh Rate", kTiming, "CB_DRAMC2Change", H(0x57, 0, 3), kRefreshRate),
    Decoded(List("CB_PGPOL3", "DRAM Idle Timer", kTiming, "CB_PGPOL3Change", H(0x78, 0, 4), kIdleTimerItems), kIdleTimer),
    Spin("CB_DRAMT1", "EDO RASx Wait State (tASR)", kTiming, "CB_DRAMT1Change", H(0x58, 1), 1, 2, kOnePlusBit),
    Spin("CB_DRAMT0", "EDO CASx Wait State (Tasc)", kTiming, "CB_DRAMT0Change", H(0x58, 0), 1, 2, kOnePlusBit),
    Spin("CB_SDRAMC3", "Leadoff Command Timing (CS# clocks)", kTiming, "CB_SDRAMC7Change", H(0x76, 3), 3, 4, kLeadoff),
    Spin("CB_SDRAMC2", "CAS# Latency (DCLK)", kTiming, "CB_SDRAMC7Change", H(0x76, 2), 2, 3, kSdramClocks),
    Spin("CB_SDRAMC1", "RAS# to CAS# Delay (clocks)", kTiming, "CB_SDRAMC7Change", H(0x76, 1), 2, 3, kSdramClocks),
    Spin("CB_SDRAMC0", "RAS# Precharge Time (clocks)", kTiming, "CB_SDRAMC7Change", H(0x76, 0), 2, 3, kSdramClocks),
    Check("CB_PMCR7", "Power Down SDRAM", kPower, "CB_PMCR7Click", H(0x7A, 7)),
    Check("CB_PMCR6", "ACPI Control", kPower, "CB_PMCR7Click", H(0x7A, 6)),
    Check("CB_PMCR4", "Normal Refresh", kPower, "CB_PMCR7Click", H(0x7A, 4)),
    Check("CB_PMCR2", "Gated Clock", kPower, "CB_PMCR7Click", H(0x7A, 2)),
    Check("CB_PMCR0", "CPU Reset w/o PCIRST", kPower, "CB_PMCR7Click", H(0x7A, 0)),
    Check("CB_SCRR12", "Suspend CBR Refresh Autorate", kPower, "CB_SCRR12Click", H(0x7C, 4)),
    List("CB_PMCR5", "Suspend Refresh Type", kPower, "CB_PMCR7Click", H(0x7A, 5), kSuspendRefresh),
    Edit12("ED_SCRR", "Suspend CBR Refresh Rate", kPower, "ED_SCRRChange", H(0x7B, 0, 8), H(0x7C, 0, 4)),
    Check("CB_ERRCMD7", "AGP Non-Snopable Access", kErrors, "CB_ERRCMD7Click", H(0x90, 7)),
    Check("CB_ERRCMD6", "Invalid AGP DRAM Access", kErrors, "CB_ERRCMD7Click", H(0x90, 6)),
    Check("CB_ERRCMD5", "Access to Invalid Graphics", kErrors, "CB_ERRCMD7Click", H(0x90, 5)),
    Check("CB_ERRCMD4", "Receiving Target Abort", kErrors, "CB_ERRCMD7Click", H(0x90, 4)),
    Check("CB_ERRCMD3", "Thermal Throttling Condition", kErrors, "CB_ERRCMD7Click", H(0x90, 3)),
    Check("CB_ERRCMD1", "Multiply Bit ECC / Parity Error", kErrors, "CB_ERRCMD7Click", H(0x90, 1)),
    Check("CB_ERRCMD0", "Single Bit ECC Error", kErrors, "CB_ERRCMD7Click", H(0x90, 0)),
    List("CB_ERRCMD2", "Assertion Mode", kErrors, "CB_ERRCMD7Click", H(0x90, 2), kAssertionMode),
    Check("SMM1", "SMM Space Open", kSmram, "SMM1Click", H(0x72, 6)),
    Check("SMM2", "SMM Space Closed", kSmram, "SMM1Click", H(0x72, 5)),
    Check("SMM3", "SMM Space Locked", kSmram, "SMM1Click", H(0x72, 4)),
    Check("SMM4", "Global SMRAM", kSmram, "SMM1Click", H(0x72, 3)),
    Check("ESRAMC7", "High SMRAM", kSmram, "SMM1Click", H(0x73, 7)),
    Check("ESRAMC0", "TSEG Enable", kSmram, "SMM1Click", H(0x73, 0)),
    List("CB_TSEGSZ", "TSEG Memory Block Size", kSmram, "SMM1Click", H(0x73, 1, 2), kTsegSize),
    // ---- DRAM Access ----
    List("CB_PAM1", "BIOS Area 0F0000h - 0FFFFFh ", kAttributeMap, "CB_PAM1Change", H(0x59, 4, 2), kAttribute),
    List("CB_PAM2", "Add-on BIOS 0C0000h - 0C3FFFh ", kAttributeMap, "CB_PAM1Change", H(0x5A, 0, 2), kAttribute),
    List("CB_PAM3", "Add-on BIOS 0C4000h - 0C7FFFh ", kAttributeMap, "CB_PAM1Change", H(0x5A, 4, 2), kAttribute),
    List("CB_PAM4", "Add-on BIOS 0C8000h - 0CBFFFh ", kAttributeMap, "CB_PAM1Change", H(0x5B, 0, 2), kAttribute),
    List("CB_PAM5", "Add-on BIOS 0CC000h - 0CFFFFh ", kAttributeMap, "CB_PAM1Change", H(0x5B, 4, 2), kAttribute),
    List("CB_PAM6", "Add-on BIOS 0D0000h - 0D3FFFh ", kAttributeMap, "CB_PAM1Change", H(0x5C, 0, 2), kAttribute),
    List("CB_PAM7", "Add-on BIOS 0D4000h - 0D7FFFh ", kAttributeMap, "CB_PAM1Change", H(0x5C, 4, 2), kAttribute),
    List("CB_PAM8", "Add-on BIOS 0D8000h - 0DBFFFh ", kAttributeMap, "CB_PAM1Change", H(0x5D, 0, 2), kAttribute),
    List("CB_PAM9", "Add-on BIOS 0DC000h - 0DFFFFh ", kAttributeMap, "CB_PAM1Change", H(0x5D, 4, 2), kAttribute),
    List("CB_PAM10", "BIOS Extension 0E0000h - 0E3FFFh ", kAttributeMap, "CB_PAM1Change", H(0x5E, 0, 2), kAttribute),
    List("CB_PAM11", "BIOS Extension 0E4000h - 0E7FFFh ", kAttributeMap, "CB_PAM1Change", H(0x5E, 4, 2), kAttribute),
    List("CB_PAM12", "BIOS Extension 0E8000h - 0EBFFFh ", kAttributeMap, "CB_PAM1Change", H(0x5F, 0, 2), kAttribute),
    List("CB_PAM13", "BIOS Extension 0EC000h - 0EFFFFh ", kAttributeMap, "CB_PAM1Change", H(0x5F, 4, 2), kAttribute),
    RowBoundary("UD_RBR0", "Row 0", 0),
    RowBoundary("UD_RBR1", "Row 0-1", 1),
    RowBoundary("UD_RBR2", "Row 0-2", 2),
    RowBoundary("UD_RBR3", "Row 0-3", 3),
    RowBoundary("UD_RBR4", "Row 0-4", 4),
    RowBoundary("UD_RBR5", "Row 0-5", 5),
    RowBoundary("UD_RBR6", "Row 0-6", 6),
    RowBoundary("UD_RBR7", "Row 0-7", 7),
#define ZQ_ROW(N, CHECK, BOX)                                                                                        \
    Spin("CB_PGPOL" #N, "Row " #CHECK " Banks", kRowConfig, "CB_PGPOL8Change", H(0x79, N - 8), 2, 4, kBanks, 2), \
    List("RPS" #CHECK, "Page Size", kRowConfig, "RPS0Change",                                     \
         H(0x74 + (N - 8) / 4, ((N - 8) % 4) * 2, 2), kPageSize),                                                \
    Check("CheckBox" #BOX, #CHECK, kRowConfig, "CheckBox1Click", H(0x53, N - 8))
    ZQ_ROW(8, 0, 1), ZQ_ROW(9, 1, 2), ZQ_ROW(10, 2, 3), ZQ_ROW(11, 3, 4), ZQ_ROW(12, 4, 5), ZQ_ROW(13, 5, 6),
    ZQ_ROW(14, 6, 7), ZQ_ROW(15, 7, 8),
#undef ZQ_ROW
    // ---- DRAM Signals: buffer strength and 100 MHz buffer, row by row ----
    Strength("CB_MBSC39", "MAA[13:0], WEA#, SRASA#, SCASA#", 39), Buffer100("CB_MBFS22", "MAA[13:0], WEA#, SRASA#, SCASA#", 22),
    Strength("CB_MBSC37", "MAB[12:11,9:0]#, MAB[13,10],\nWEB#, SRASB#, SCASB#", 37),
    Buffer100("CB_MBFS21", "MAB[12:11,9:0]#, MAB[13,10],\nWEB#, SRASB#, SCASB#", 21),
    Strength("CB_MBSC33", "MD[63:0] Buffer Strength Control 1", 33), Buffer100("CB_MBFS19", "MD[63:0] Buffer Strength Control 1", 19),
    Strength("CB_MBSC35", "MD[63:0] Buffer Strength Control 2", 35), Buffer100("CB_MBFS20", "MD[63:0] Buffer Strength Control 2", 20),
    Strength("CB_MBSC29", "MECC[7:0] Buffer Strength Control 1", 29), Buffer100("CB_MBFS17", "MECC[7:0] Buffer Strength Control 1", 17),
    Strength("CB_MBSC31", "MECC[7:0] Buffer Strength Control 2", 31), Buffer100("CB_MBFS18", "MECC[7:0] Buffer Strength Control 2", 18),
    Strength("CB_MBSC11", "DQMA1/CASA1#", 11), Buffer100("CB_MBFS5", "DQMA1/CASA1#", 5),
    Strength("CB_MBSC13", "DQMA5/CASA5#", 13), Buffer100("CB_MBFS6", "DQMA5/CASA5#", 6),
    Strength("CB_MBSC7", "DQMB1/CASB1#", 7), Buffer100("CB_MBFS3", "DQMB1/CASB1#", 3),
    Strength("CB_MBSC9", "DQMB5/CASB5#", 9), Buffer100("CB_MBFS4", "DQMB5/CASB5#", 4),
    Strength("CB_MBSC5", "DQMA[7:6,4:2,0]/CASA[7:6,4:2,0]#", 5), Buffer100("CB_MBFS2", "DQMA[7:6,4:2,0]/CASA[7:6,4:2,0]#", 2),
    Strength("CB_MBSC1", "CKE0/FENA", 1), Buffer100("CB_MBFS0", "CKE0/FENA", 0),
    Strength("CB_MBSC3", "CKE1/GCKE", 3), Buffer100("CB_MBFS1", "CKE1/GCKE", 1),
    Strength("CB_MBSC14", "CSA0#/RASA0#, CSB0#/RASB0#", 14), Buffer100("CB_MBFS7", "CSA0#/RASA0#, CSB0#/RASB0#", 7),
    Strength("CB_MBSC15", "CSA1#/RASA1#, CSB1#/RASB1#", 15), Buffer100("CB_MBFS8", "CSA1#/RASA1#, CSB1#/RASB1#", 8),
    Strength("CB_MBSC16", "CSA2#/RASA2#, CSB2#/RASB2#", 16), Buffer100("CB_MBFS9", "CSA2#/RASA2#, CSB2#/RASB2#", 9),
    Strength("CB_MBSC17", "CSA3#/RASA3#, CSB3#/RASB3#", 17), Buffer100("CB_MBFS10", "CSA3#/RASA3#, CSB3#/RASB3#", 10),
    Strength("CB_MBSC18", "CSA4#/RASA4#, CSB4#/RASB4#", 18), Buffer100("CB_MBFS11", "CSA4#/RASA4#, CSB4#/RASB4#", 11),
    Strength("CB_MBSC19", "CSA5#/RASA5#, CSB5#/RASB5#", 19), Buffer100("CB_MBFS12", "CSA5#/RASA5#, CSB5#/RASB5#", 12),
    Strength("CB_MBSC21", "CSA6#/CKE2", 21), Buffer100("CB_MBFS13", "CSA6#/CKE2", 13),
    Strength("CB_MBSC23", "CSB6#/CKE4", 23), Buffer100("CB_MBFS14", "CSB6#/CKE4", 14),
    Strength("CB_MBSC25", "CSA7#/CKE3", 25), Buffer100("CB_MBFS15", "CSA7#/CKE3", 15),
    Strength("CB_MBSC27", "CSB7#/CKE5", 27), Buffer100("CB_MBFS16", "CSB7#/CKE5", 16),
    // ---- Throttling ----
    ZQ_THROTTLE("TWTC", kWriteThrottle, 0xE0),
    ZQ_THROTTLE("TRTC", kReadThrottle, 0xE8),
};
#undef ZQ_THROTTLE
const int kRegisterFieldCount = static_cast<int>(sizeof kRegisterFields / sizeof kRegisterFields[0]);

// Each entry ties a handler name to one register of one image and a byte mask. A handler with
// fields in several registers, such as CB_PAM1Change over 0x59 to 0x5F, is listed once per
// register.
const FieldRebuild kFieldRebuilds[] = {
    {"TB_MLTChange", kHost, 0x0D, 0x07},
    {"TB_SMLTChange", kBridge, 0x1B, 0x07},
    {"CB_SDRAMC7Change", kHost, 0x76, 0xEF},
    {"CB_PGPOL3Change", kHost, 0x78, 0xFF},
    {"CB_ERRCMD7Click", kHost, 0x90, 0xFF},
    {"CB_PAM1Change", kHost, 0x59, 0xFF}, {"CB_PAM1Change", kHost, 0x5A, 0xFF}, {"CB_PAM1Change", kHost, 0x5B, 0xFF},
    {"CB_PAM1Change", kHost, 0x5C, 0xFF}, {"CB_PAM1Change", kHost, 0x5D, 0xFF}, {"CB_PAM1Change", kHost, 0x5E, 0xFF},
    {"CB_PAM1Change", kHost, 0x5F, 0xFF},
    {"CB_PGPOL8Change", kHost, 0x79, 0xFF},
    {"RPS0Change", kHost, 0x74, 0xFF}, {"RPS0Change", kHost, 0x75, 0xFF},
    {"CheckBox1Click", kHost, 0x53, 0xFF},
    {"CB_MBSCChange", kHost, 0x69, 0xFF}, {"CB_MBSCChange", kHost, 0x6A, 0xFF}, {"CB_MBSCChange", kHost, 0x6B, 0xFF},
    {"CB_MBSCChange", kHost, 0x6C, 0xFF}, {"CB_MBSCChange", kHost, 0x6D, 0xFF},
};
const int kFieldRebuildCount = static_cast<int>(sizeof kFieldRebuilds / sizeof kFieldRebuilds[0]);

// Any device value other than kHost selects the bridge image.
std::uint8_t* FieldImage(std::uint8_t device) { return device == kHost ? HostImage : BridgeImage; }

namespace {
// Width 8 gives 0xFF and width 0 gives 0, but both callers skip empty pieces before using the
// mask.
std::uint32_t piece_mask(const FieldPiece& p) { return (1u << p.width) - 1; }
std::uint32_t read_piece(const FieldPiece& p) {
    // An empty piece reads 0, so a field with no high piece gets nothing ORed above its low bits.
    return p.width ? (FieldImage(p.device)[p.reg] >> p.shift) & piece_mask(p) : 0;
}
void write_piece(const FieldPiece& p, std::uint32_t value) {
    if (!p.width) return;
    // A reference into the image, so the assignment below changes the stored byte itself.
    std::uint8_t& byte = FieldImage(p.device)[p.reg];
    std::uint32_t mask = piece_mask(p) << p.shift;
    // Bits of value beyond the piece's width are masked off, and the byte's other bits are kept as
    // they were.
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << p.shift) & mask));
}
}  // namespace

// The high piece is shifted above the low bits, since the shift binds tighter than the |. For
// TB_TWTC25 with 0xE2 = 0xA0 and 0xE3 = 0x01, low bits 4 to 7 give 10 and high bits 0 to 1 give 1,
// so the value is 10 | 1 << 4 = 26.
std::uint32_t FieldValue(const RegisterField& f) { return read_piece(f.low) | read_piece(f.high) << f.low.width; }

// Splits the value the same way FieldValue joins it; bits above the two widths combined are lost.
void StoreFieldValue(const RegisterField& f, std::uint32_t value) {
    write_piece(f.low, value);
    write_piece(f.high, value >> f.low.width);
}

// Decoded fields look up the table and give -1 for a code past its end; other fields scale
// linearly.
int FieldToControl(const RegisterField& f, std::uint32_t value) {
    if (f.decode) return value < f.decode_count ? f.decode[value] : -1;
    return static_cast<int>(value) * f.scale;
}

// The inverse of FieldToControl: the first table index that matches wins, and a control with no
// match stores 0.
std::uint32_t ControlToField(const RegisterField& f, int control) {
    if (f.decode) {
        for (std::uint32_t v = 0; v < f.decode_count; ++v)
            if (f.decode[v] == control) return v;
        return 0;
    }
    // Negative controls store 0, the division truncates, and a zero scale counts as 1.
    return control < 0 ? 0 : static_cast<std::uint32_t>(control / (f.scale ? f.scale : 1));
}

// A linear search in table order. It returns nullptr for an unknown name and, for a repeated name,
// the first entry.
const RegisterField* FindField(const std::string& name) {
    for (int i = 0; i < kRegisterFieldCount; ++i)
        if (name == kRegisterFields[i].name) return &kRegisterFields[i];
    return nullptr;
}
