// Read-out texts: identification, class codes, addresses and the values behind track bars.
#include "chipset/field_readouts.h"

#include <cstdio>

#include "chipset/config_images.h"

// The three-byte buffer holds two digits and the terminator; for example 10 gives "0A".
std::string Hex2(std::uint8_t value) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", value);
    return buf;
}

std::string ValueWithFraction(std::uint32_t value) {
    char buf[24];
    // The value is in thousandths: 1080 gives "1.080", and 5 gives "0.005".
    std::snprintf(buf, sizeof buf, "%u.%03u", static_cast<unsigned>(value / 1000), static_cast<unsigned>(value % 1000));
    return buf;
}

namespace {
// High register first: image[0x01] = 0x12 and image[0x00] = 0x34 give "1234h".
std::string id_text(const std::uint8_t* image, int high, int low) { return Hex2(image[high]) + Hex2(image[low]) + "h"; }
std::string defaulted(const std::string& text, bool is_default) { return is_default ? text + " (default)" : text; }
}  // namespace

std::string VendorText(const RegisterField&) {
    std::string host = id_text(HostImage, 0x01, 0x00);
    // Only the host's ID picks the prefix; the bridge's ID follows the slash unchecked.
    std::string prefix = host == "8086h" ? "Intel (" : "Unknown (signature ";
    return prefix + host + "/" + Hex2(BridgeImage[0x01]) + Hex2(BridgeImage[0x00]) + "h)";
}

std::string RevisionText(const RegisterField&) { return Hex2(HostImage[0x08]); }

std::string SubsystemVendorText(const RegisterField&) {
    std::string t = id_text(HostImage, 0x2D, 0x2C);
    return defaulted(t, t == "0000h");
}

std::string SubsystemText(const RegisterField&) {
    std::string t = id_text(HostImage, 0x2F, 0x2E);
    return defaulted(t, t == "0000h");
}

std::string DevicesText(const RegisterField&) {
    std::string host = id_text(HostImage, 0x03, 0x02);
    std::string bridge = id_text(BridgeImage, 0x03, 0x02);
    // The host counts as default for either of two device IDs, the bridge only for 7191h, compared
    // as two bytes.
    return defaulted(host, host == "7190h" || host == "7192h") + " / " +
           defaulted(bridge, BridgeImage[0x03] == 0x71 && BridgeImage[0x02] == 0x91);
}

std::string SubClassText(const RegisterField&) {
    return HostImage[0x0A] == 0 ? "Host Bridge" : Hex2(HostImage[0x0A]) + "h";
}

std::string BaseClassText(const RegisterField&) {
    return HostImage[0x0B] == 6 ? "Bridge Device" : Hex2(HostImage[0x0B]) + "h";
}

std::string ApertureTableText(const RegisterField&) {
    // Registers 0xB8 to 0xBB shown as one 32-bit value, with 0xBB as the most significant byte
    // first.
    return Hex2(HostImage[0xBB]) + Hex2(HostImage[0xBA]) + Hex2(HostImage[0xB9]) + Hex2(HostImage[0xB8]) + "h";
}

std::string BiosScratchPadText(const RegisterField&) {
    std::string t;
    // Eight registers, 0xD7 down to 0xD0, give sixteen hex digits.
    for (int r = 0xD7; r >= 0xD0; --r) t += Hex2(HostImage[r]);
    return t + "h";
}

std::string RevisionSteppingText(const RegisterField&) {
    static const char* const kSteppings[] = {"A-0 Stepping", "B-0 Stepping", "B-1 Stepping", "C-1 Stepping"};
    std::uint8_t rev = BridgeImage[0x08];
    // Revisions 0 to 3 name a stepping from the table; any higher revision leaves the text after
    // the slash empty.
    return Hex2(rev) + "h / " + (rev < 4 ? kSteppings[rev] : "");
}

std::string AgpRevisionText(const RegisterField&) {
    // Upper nibble before the dot, lower nibble after it: 0x21 gives "2.1".
    return std::to_string(HostImage[0xA2] >> 4) + "." + std::to_string(HostImage[0xA2] & 0xF);
}

std::string LatencyTimerText(const RegisterField& f) {
    // Shows the whole register byte in decimal, not FieldValue of the field.
    return std::to_string(FieldImage(f.low.device)[f.low.reg]) + " PCI clocks";
}

// 270 thousandths per step: a value of 4 gives 1080, shown as "1.080 ms".
std::string RefreshRateText(const RegisterField& f) { return ValueWithFraction(FieldValue(f) * 270) + " ms"; }
std::string SamplingWindowText(const RegisterField& f) { return std::to_string(FieldValue(f) * 4) + " ms"; }
std::string QWordThresholdText(const RegisterField& f) { return std::to_string(FieldValue(f) * 215) + " QWs"; }

std::string ThrottleTimeText(const RegisterField& f) {
    // The sampling window of the same register (write or read family).
    const RegisterField* window = FindField(f.low.reg >= 0xE8 ? "TB_TRTC45" : "TB_TWTC45");
    std::uint32_t w = window ? FieldValue(*window) : 0;
    // Multiplies by the window field's raw value, not its milliseconds: v = 3 with a window value
    // of 4 gives 12, shown as "0.012 sec". A missing window gives "0.000 sec".
    return ValueWithFraction(FieldValue(f) * w) + " sec";
}

std::string MonitoringWindowText(const RegisterField& f) { return std::to_string(FieldValue(f) * 16) + " CLKs"; }
std::string QWordMaximumText(const RegisterField& f) { return std::to_string(FieldValue(f)) + " QWs"; }
