// The adapter's whole VGA register state, kept across power state D2.
#include "platform/win32/processor.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/power_state.h"

namespace {

constexpr std::uint16_t kAttribute = 0x3C0;
constexpr std::uint16_t kAttributeRead = 0x3C1;
constexpr std::uint16_t kInputStatus1 = 0x3DA;
constexpr std::uint8_t kPaletteAccess = 0x20;  // attribute index bit 5: the display keeps running

// The CRTC registers the image holds besides CR38 and CR39: CR00-CR18, CR30-CR37, CR3A-CR9F.
bool crtc_kept(int index) { return index <= 0x18 || (index >= 0x30 && index <= 0x9F && index != 0x38 && index != 0x39); }

std::uint8_t read_attribute(std::uint8_t index) {
    _inp(kInputStatus1);  // the attribute port expects an index next
    _outp(kAttribute, index | kPaletteAccess);
    return _inp(kAttributeRead);
}

void write_attribute(std::uint8_t index, std::uint8_t value) {
    _inp(kInputStatus1);
    _outp(kAttribute, index | kPaletteAccess);
    _outp(kAttribute, value);
}

}  // namespace

void CaptureAdapterRegisters(AdapterRegisterImage* image) {
    image->MiscOutput = ReadMiscOutput();
    image->Crtc[0x38] = ReadCrtc(0x38);
    image->Crtc[0x39] = ReadCrtc(0x39);
    UnlockExtendedCrtc();
    for (int i = 0; i < 0xA0; ++i)
        if (crtc_kept(i)) image->Crtc[i] = ReadCrtc(static_cast<std::uint8_t>(i));
    image->AttributeIndex = _inp(kAttribute);
    for (std::uint8_t i = 0; i < sizeof image->Attribute; ++i) image->Attribute[i] = read_attribute(i);
    _inp(kInputStatus1);
    _outp(kAttribute, image->AttributeIndex);
    for (std::uint8_t i = 0; i < sizeof image->Sequencer; ++i) image->Sequencer[i] = ReadSequencer(i);
    for (std::uint8_t i = 0; i < sizeof image->Graphics; ++i) image->Graphics[i] = ReadGraphics(i);
}

// Written back with every lock open; the locks themselves (SR08, CR11, CR38, CR39) last.
void RestoreAdapterRegisters(const AdapterRegisterImage& image) {
    WriteMiscOutput(image.MiscOutput);
    WriteSequencer(0x08, 0x06);
    for (std::uint8_t i = 0; i < sizeof image.Sequencer; ++i)
        if (i != 0x08) WriteSequencer(i, image.Sequencer[i]);
    WriteSequencer(0x08, image.Sequencer[0x08]);
    UnlockExtendedCrtc();
    WriteCrtc(0x11, image.Crtc[0x11] & 0x7F);
    for (int i = 0; i < 0xA0; ++i)
        if (crtc_kept(i) && i != 0x11) WriteCrtc(static_cast<std::uint8_t>(i), image.Crtc[i]);
    WriteCrtc(0x11, image.Crtc[0x11]);
    for (std::uint8_t i = 0; i < sizeof image.Graphics; ++i) WriteGraphics(i, image.Graphics[i]);
    for (std::uint8_t i = 0; i < sizeof image.Attribute; ++i) write_attribute(i, image.Attribute[i]);
    _inp(kInputStatus1);
    _outp(kAttribute, image.AttributeIndex);
    WriteCrtc(0x39, image.Crtc[0x39]);
    WriteCrtc(0x38, image.Crtc[0x38]);
}
