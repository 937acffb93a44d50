// Every editable control of the main form with the register bits it stands for and the control
// value each field value shows, written out here bit by bit from the chipset's register layout,
// apart from the program's own field table: a control that reaches the wrong bit, or shows or
// writes the wrong encoding, fails the tests that compare the two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace layout {

constexpr int kHostDev = 0;
constexpr int kBridgeDev = 1;

// Bits shift..shift+width-1 of one configuration register.
struct Bits {
    int device;
    int reg;
    int shift;
    int width;
};

struct Field {
    std::string name;
    std::vector<Bits> bits;  // the field value: bits[0] in its low bits, then bits[1] above them
    std::vector<int> shown;  // control value for each field value (-1: the control keeps what it
                             // showed); empty: field value x scale
    int scale = 1;
    int min = 0, max = 1, step = 1;  // the control values a user can give
    std::vector<std::string> items;  // a list's items
};

inline Bits H(int reg, int shift, int width = 1) { return {kHostDev, reg, shift, width}; }
inline Bits B(int reg, int shift, int width = 1) { return {kBridgeDev, reg, shift, width}; }

inline Field check(const std::string& name, Bits bit) { return {name, {bit}, {}, 1, 0, 1, 1, {}}; }
// Checked when the bit is 0.
inline Field check_inverted(const std::string& name, Bits bit) { return {name, {bit}, {1, 0}, 1, 0, 1, 1, {}}; }
inline Field list(const std::string& name, std::vector<Bits> bits, std::vector<std::string> items,
                  std::vector<int> shown = {}) {
    const int count = static_cast<int>(items.size());
    return {name, std::move(bits), std::move(shown), 1, 0, count - 1, 1, std::move(items)};
}
inline Field spin(const std::string& name, Bits bits, int min, int max, std::vector<int> shown, int step = 1) {
    return {name, {bits}, std::move(shown), 1, min, max, step, {}};
}
inline Field track(const std::string& name, std::vector<Bits> bits, int max) {
    return {name, std::move(bits), {}, 1, 0, max, 1, {}};
}

inline std::vector<Field> fields() {
    const std::vector<std::string> edo_drive = {"Normal mode", "ECC always driven"};
    const std::vector<std::string> attribute = {"Disabled", "Read Only", "Write Only", "Read/Write"};
    std::vector<Field> f;
    // ---- Core ----
    f.push_back(list("CB_NBXCFG16", {H(0x52, 0)}, {"IDSEL1 (AD12)", "IDSEL7 (AD18)"}));
    f.push_back(list("CB_NBXCFG2", {H(0x50, 2)}, {"Maximum (8)", "Minimum (1)"}, {1, 0}));  // bit 1: "Maximum (8)", index 0
    {
        std::vector<int> sizes(64, -1);
        sizes[0x3F] = 0, sizes[0x3E] = 1, sizes[0x3C] = 2, sizes[0x38] = 3, sizes[0x30] = 4, sizes[0x20] = 5,
        sizes[0x00] = 6;
        f.push_back(list("CB_APSIZE", {H(0xB4, 0, 6)},
                         {"4 MB", "8 MB", "16 MB", "32 MB", "64 MB", "128 MB", "256 MB"}, sizes));
    }
    // Bridge 0x3E bit 3 and host 0x50 bit 5: 0 when the bridge bit is 0, 1 with the bridge bit
    // alone, 2 with both.
    f.push_back(list("CB_NBXCFG5", {B(0x3E, 3), H(0x50, 5)},
                     {"All VGA cycles to PCI", "All VGA cycles to AGP", "All VGA except MDA to AGP"}, {0, 1, 0, 2}));
    f.push_back(list("CB_DRAMC4", {H(0x57, 3, 2)}, {"EDO", "SDRAM", "Registered SDRAM", "Reserved"}));
    f.push_back(list("CB_FDHC", {H(0x68, 6, 2)}, {"None", "512 KB - 640 KB", "15 MB - 16 MB", "Reserved"}));
    f.push_back(check_inverted("CB_NBXCFG15", H(0x51, 7)));
    f.push_back(check("CB_NBXCFG11", H(0x51, 3)));
    f.push_back(check("CB_NBXCFG9", H(0x51, 1)));
    f.push_back(check("CB_NBXCFG3", H(0x50, 3)));
    f.push_back(list("CB_NBXCFG17", {H(0x52, 1)}, edo_drive));
    f.push_back(list("CB_NBXCFG8", {H(0x50, 7), H(0x51, 0)}, {"Non-ECC", "EC-only", "ECC Mode", "ECC w/hw scrubbing"}));  // index = 2 x (0x51 bit 0) + 0x50 bit 7
    f.push_back(list("CB_SDRAMC7", {H(0x76, 5, 3)},
                     {"Normal Operation", "NOP Command Enable", "All Banks Precharge Enable",
                      "Mode Register Set Enable", "CBR Enable", "Reserved", "Reserved", "Reserved"}));
    // Host 0x57 bit 5 and host 0x76 bit 4: 1 when 0x57 bit 5 is set, else 2 when 0x76 bit 4 is.
    f.push_back(list("CB_DRAMC5", {H(0x57, 5), H(0x76, 4)},
                     {"3 DIMM, CKE[5:0] driven", "3 DIMM, CKE0 only", "4 DIMM. GCKE only"}, {0, 1, 2, 1}));
    f.push_back(check("CB_NBXCFG18", H(0x52, 2)));
    f.push_back(check("CB_NBXCFG6", H(0x50, 6)));
    // ---- PCI / AGP ----
    f.push_back(check("CB_SERR", H(0x05, 0)));
    f.push_back(check("CB_PERRE", H(0x04, 6)));
    f.push_back(check_inverted("CB_NBXCFG10", H(0x51, 2)));
    f.push_back(track("TB_MLT", {H(0x0D, 3, 5)}, 31));
    f.push_back(check("CB_AGPCMD8", H(0xA9, 0)));
    f.push_back(check("CB_AGPCMD9", H(0xA9, 1)));
    f.push_back(check("CB_AGPCTRL13", H(0xB1, 5)));
    f.push_back(check("CB_AGPCTRL7", H(0xB0, 7)));
    f.push_back(track("TB_SMLT", {B(0x1B, 3, 5)}, 31));
    f.push_back(check("CB_BCTRL2", B(0x3E, 2)));
    f.push_back(check("CB_BCTRL0", B(0x3E, 0)));
    f.push_back(check("CB_PCICMD8", B(0x05, 0)));
    f.push_back(check("CB_BUFFC9", H(0xF1, 1)));
    f.push_back(check("CB_BUFFC8", H(0xF1, 0)));
    f.push_back(check("CB_BUFFC7", H(0xF0, 7)));
    f.push_back(check("CB_BUFFC6", H(0xF0, 6)));
    // ---- Memory ----
    f.push_back(list("CB_NBXCFG13", {H(0x51, 4, 2)}, {"100 MHz", "Reserved", "66 MHz", "Reserved"}));
    f.push_back(list("CB_DRAMC2", {H(0x57, 0, 3)},
                     {"Disabled", "15.6 ms", "31.2 ms", "62.4 ms", "124.8 ms", "249.6 ms", "Reserved", "Reserved"}));
    f.push_back(list("CB_PGPOL3", {H(0x78, 0, 4)},
                     {"0 clocks", "2 clocks", "4 clocks", "8 clocks", "10 clocks", "12 clocks", "16 clocks",
                      "32 clocks", "Infinite"},
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8}));
    f.push_back(spin("CB_DRAMT1", H(0x58, 1), 1, 2, {1, 2}));
    f.push_back(spin("CB_DRAMT0", H(0x58, 0), 1, 2, {1, 2}));
    f.push_back(spin("CB_SDRAMC3", H(0x76, 3), 3, 4, {4, 3}));
    f.push_back(spin("CB_SDRAMC2", H(0x76, 2), 2, 3, {3, 2}));
    f.push_back(spin("CB_SDRAMC1", H(0x76, 1), 2, 3, {3, 2}));
    f.push_back(spin("CB_SDRAMC0", H(0x76, 0), 2, 3, {3, 2}));
    f.push_back(check("CB_PMCR7", H(0x7A, 7)));
    f.push_back(check("CB_PMCR6", H(0x7A, 6)));
    f.push_back(check("CB_PMCR4", H(0x7A, 4)));
    f.push_back(check("CB_PMCR2", H(0x7A, 2)));
    f.push_back(check("CB_PMCR0", H(0x7A, 0)));
    f.push_back(list("CB_PMCR5", {H(0x7A, 5)}, {"CBR fresh", "Self refresh"}));
    f.push_back(check("CB_SCRR12", H(0x7C, 4)));
    f.push_back(track("ED_SCRR", {H(0x7B, 0, 8), H(0x7C, 0, 4)}, 4095));
    for (int bit : {7, 6, 5, 4, 3, 1, 0}) f.push_back(check("CB_ERRCMD" + std::to_string(bit), H(0x90, bit)));
    f.push_back(list("CB_ERRCMD2", {H(0x90, 2)}, {"Normal mode", "Level mode"}));
    f.push_back(check("SMM1", H(0x72, 6)));
    f.push_back(check("SMM2", H(0x72, 5)));
    f.push_back(check("SMM3", H(0x72, 4)));
    f.push_back(check("SMM4", H(0x72, 3)));
    f.push_back(check("ESRAMC7", H(0x73, 7)));
    f.push_back(check("ESRAMC0", H(0x73, 0)));
    f.push_back(list("CB_TSEGSZ", {H(0x73, 1, 2)},
                     {"(TOM-128K) to TOM", "(TOM-256K) to TOM", "(TOM-512K) to TOM", "(TOM-1M) to TOM"}));
    // ---- DRAM Access ----
    f.push_back(list("CB_PAM1", {H(0x59, 4, 2)}, attribute));
    for (int k = 1; k <= 6; ++k) {
        f.push_back(list("CB_PAM" + std::to_string(2 * k), {H(0x59 + k, 0, 2)}, attribute));
        f.push_back(list("CB_PAM" + std::to_string(2 * k + 1), {H(0x59 + k, 4, 2)}, attribute));
    }
    for (int n = 0; n < 8; ++n) {
        Field row{"UD_RBR" + std::to_string(n), {H(0x60 + n, 0, 8)}, {}, 8, 0, 2040, 8, {}};
        f.push_back(row);
        f.push_back(spin("CB_PGPOL" + std::to_string(n + 8), H(0x79, n), 2, 4, {2, 4}, 2));
        f.push_back(list("RPS" + std::to_string(n), {H(0x74 + n / 4, (n % 4) * 2, 2)}, {"2 KB", "4 KB", "8 KB", "Reserved"}));
        f.push_back(check("CheckBox" + std::to_string(n + 1), H(0x53, n)));
    }
    // ---- DRAM Signals: buffer strength bits from host 0x69 bit 0, 100 MHz buffers from 0xCA bit 0 ----
    for (int n : {1, 3, 5, 7, 9, 11, 13, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39})
        f.push_back(spin("CB_MBSC" + std::to_string(n), H(0x69 + (n - 1) / 8, (n - 1) % 8, 2), 1, 3, {1, 1, 2, 3}));
    for (int n = 14; n <= 19; ++n)
        f.push_back(spin("CB_MBSC" + std::to_string(n), H(0x69 + n / 8, n % 8), 1, 2, {1, 2}));
    for (int n = 0; n <= 22; ++n) f.push_back(check("CB_MBFS" + std::to_string(n), H(0xCA + n / 8, n % 8)));
    // ---- Throttling: write register from host 0xE0, read register from 0xE8 ----
    for (const auto& [prefix, base] : {std::pair<const char*, int>{"TB_TWTC", 0xE0}, {"TB_TRTC", 0xE8}}) {
        const std::string p = prefix;
        f.push_back(track(p + "45", {H(base + 4, 6, 2), H(base + 5, 0, 6)}, 255));
        f.push_back(track(p + "37", {H(base + 3, 2, 6), H(base + 4, 0, 6)}, 4095));
        f.push_back(track(p + "25", {H(base + 2, 4, 4), H(base + 3, 0, 2)}, 63));
        f.push_back(track(p + "19", {H(base + 1, 5, 3), H(base + 2, 0, 4)}, 127));
        f.push_back(track(p + "12", {H(base + 0, 3, 5), H(base + 1, 0, 5)}, 1023));
    }
    return f;
}

inline int width(const Field& f) {
    int w = 0;
    for (const Bits& b : f.bits) w += b.width;
    return w;
}

// The field's value in the two images.
inline std::uint32_t value(const Field& f, const std::uint8_t* host, const std::uint8_t* bridge) {
    std::uint32_t v = 0;
    int at = 0;
    for (const Bits& b : f.bits) {
        const std::uint8_t byte = (b.device == kHostDev ? host : bridge)[b.reg];
        v |= ((byte >> b.shift) & ((1u << b.width) - 1)) << at;
        at += b.width;
    }
    return v;
}

// The image bytes with the field set to `v`, other bits kept.
inline void store(const Field& f, std::uint32_t v, std::uint8_t* host, std::uint8_t* bridge) {
    for (const Bits& b : f.bits) {
        std::uint8_t& byte = (b.device == kHostDev ? host : bridge)[b.reg];
        const std::uint32_t mask = ((1u << b.width) - 1) << b.shift;
        byte = static_cast<std::uint8_t>((byte & ~mask) | ((v << b.shift) & mask));
        v >>= b.width;
    }
}

// Bits of register `reg` of `device` that belong to the field.
inline std::uint8_t own_bits(const Field& f, int device, int reg) {
    std::uint8_t bits = 0;
    for (const Bits& b : f.bits)
        if (b.device == device && b.reg == reg) bits |= static_cast<std::uint8_t>(((1u << b.width) - 1) << b.shift);
    return bits;
}

// The control value a field value shows (-1: the control keeps what it showed).
inline int shown(const Field& f, std::uint32_t v) {
    if (f.shown.empty()) return static_cast<int>(v) * f.scale;
    return v < f.shown.size() ? f.shown[v] : -1;
}

// The field value a control value writes: the first field value that shows it.
inline std::uint32_t written(const Field& f, int control) {
    for (std::uint32_t v = 0; v < (1u << width(f)); ++v)
        if (shown(f, v) == control) return v;
    return 0xFFFFFFFFu;
}

}  // namespace layout
