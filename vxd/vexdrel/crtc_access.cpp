// CRTC and sequencer access through the VGA ports.
#include "vxd/vexdrel/crtc_access.h"

#include "platform/win32/processor.h"

namespace {
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;
constexpr std::uint16_t kSequencerIndex = 0x3C4;

void write_indexed(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    const std::uint8_t saved = _inp(index_port);
    _outp(index_port, index);
    _outp(static_cast<std::uint16_t>(index_port + 1), value);
    _outp(index_port, saved);
}

std::uint8_t read_indexed(std::uint16_t index_port, std::uint8_t index) {
    const std::uint8_t saved = _inp(index_port);
    _outp(index_port, index);
    const std::uint8_t value = _inp(static_cast<std::uint16_t>(index_port + 1));
    _outp(index_port, saved);
    return value;
}
}  // namespace

void UnlockExtendedCrtc() {
    const std::uint8_t saved = _inp(kCrtcIndex);
    _outp(kCrtcIndex, 0x38);
    _outp(kCrtcData, 0x48);
    _outp(kCrtcIndex, 0x39);
    _outp(kCrtcData, 0xA5);
    _outp(kCrtcIndex, saved);
}

std::uint8_t ReadCrtc(std::uint8_t index) { return read_indexed(kCrtcIndex, index); }
void WriteCrtc(std::uint8_t index, std::uint8_t value) { write_indexed(kCrtcIndex, index, value); }
std::uint8_t ReadSequencer(std::uint8_t index) { return read_indexed(kSequencerIndex, index); }
