// CRTC and sequencer access through the VGA ports.
#include "vxd/vexdrel/crtc_access.h"

#include "platform/win32/processor.h"

namespace {
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;
constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kGraphicsIndex = 0x3CE;
// Misc Output is read and written at different ports, so it has no index and no index to restore.
constexpr std::uint16_t kMiscOutputRead = 0x3CC;
constexpr std::uint16_t kMiscOutputWrite = 0x3C2;

// The data port is always index port + 1. The index port's previous contents are read first and
// written back last, so other code that selected an index finds it unchanged.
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

// 0xA5 is the usual CR39 unlock value. Handlers that need 0xA0 call UnlockExtendedCrtcWith
// directly.
void UnlockExtendedCrtc() { UnlockExtendedCrtcWith(0xA5); }

void UnlockExtendedCrtcWith(std::uint8_t cr39) {
    // Saved and restored like the indexed accessors, since CR38 and CR39 are written by index
    // here.
    const std::uint8_t saved = _inp(kCrtcIndex);
    _outp(kCrtcIndex, 0x38);
    _outp(kCrtcData, 0x48);
    _outp(kCrtcIndex, 0x39);
    _outp(kCrtcData, cr39);
    _outp(kCrtcIndex, saved);
}

std::uint8_t ReadCrtc(std::uint8_t index) { return read_indexed(kCrtcIndex, index); }
void WriteCrtc(std::uint8_t index, std::uint8_t value) { write_indexed(kCrtcIndex, index, value); }
std::uint8_t ReadSequencer(std::uint8_t index) { return read_indexed(kSequencerIndex, index); }
void WriteSequencer(std::uint8_t index, std::uint8_t value) { write_indexed(kSequencerIndex, index, value); }
std::uint8_t ReadGraphics(std::uint8_t index) { return read_indexed(kGraphicsIndex, index); }
void WriteGraphics(std::uint8_t index, std::uint8_t value) { write_indexed(kGraphicsIndex, index, value); }

// Example: the register holds 0x3A, keep = 0xF0, set = 0x05. Then 0x3A & 0xF0 = 0x30, and 0x30 |
// 0x05 = 0x35 is written. A keep of 0 replaces the whole register with `set`.
void UpdateCrtc(std::uint8_t index, std::uint8_t keep, std::uint8_t set) {
    WriteCrtc(index, static_cast<std::uint8_t>((ReadCrtc(index) & keep) | set));
}
void UpdateSequencer(std::uint8_t index, std::uint8_t keep, std::uint8_t set) {
    WriteSequencer(index, static_cast<std::uint8_t>((ReadSequencer(index) & keep) | set));
}

std::uint8_t ReadMiscOutput() { return _inp(kMiscOutputRead); }
void WriteMiscOutput(std::uint8_t value) { _outp(kMiscOutputWrite, value); }

void WriteUnlockedSequencer(std::uint8_t index, std::uint8_t value) {
    // SR08's prior value is kept so that 6 holds only for this one write.
    const std::uint8_t sr08 = ReadSequencer(0x08);
    WriteSequencer(0x08, 0x06);
    WriteSequencer(index, value);
    // Written back even if it was already 6, leaving SR08 exactly as found.
    WriteSequencer(0x08, sr08);
}
