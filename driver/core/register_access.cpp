// Register access helpers (sequencer, CRTC, guarded MMIO writes, the video-port registers).
#include "driver/core/register_access.h"

#include <cstring>

#include "platform/chip/mmio.h"
#include "platform/ddraw/ddrawi_video.h"
#include "platform/win32/win32.h"

namespace {

// Every access adds its offset to the register-block address held in the record, so the record
// must hold that address before any helper here runs.
std::uint32_t block(SharedDriverData* sd) { return sdd::RegisterBlock.get(sd); }
std::uint8_t rd8(SharedDriverData* sd, std::uint32_t off) { return chip::mmio_read8(block(sd) + off); }
void wr8(SharedDriverData* sd, std::uint32_t off, std::uint8_t v) { chip::mmio_write8(block(sd) + off, v); }

// Read-modify-write of an indexed register; the index register is left as found.
void modify_indexed(SharedDriverData* sd, std::uint32_t index_reg, std::uint8_t index, std::uint8_t clear_mask,
                    std::uint8_t set_bits) {
    // The data register is the byte after the index register. Example: clear_mask 0x08 and
    // set_bits 0 on an old value of 0x3C write 0x34; bits in set_bits are set even when they also
    // lie in clear_mask.
    const std::uint8_t saved_index = rd8(sd, index_reg);
    wr8(sd, index_reg, index);
    const std::uint8_t old = rd8(sd, index_reg + 1);
    wr8(sd, index_reg + 1, static_cast<std::uint8_t>((old & ~clear_mask) | set_bits));
    wr8(sd, index_reg, saved_index);
}

// The connection types a video port can report, in table order; the index is the sub-kind.
constexpr GUID kVideoPortTypes[12] = {
    DDVPTYPE_E_HREFH_VREFH,
    DDVPTYPE_E_HREFH_VREFL,
    DDVPTYPE_E_HREFL_VREFH,
    DDVPTYPE_E_HREFL_VREFL,
    {0x69573760, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}},
    {0x69573761, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}},
    {0x69573762, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}},
    {0x69573763, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}},
    DDVPTYPE_CCIR656,
    DDVPTYPE_PHILIPS,
    {0xCC8A39C0, 0x69DF, 0x11D2, {0x99, 0x3C, 0x00, 0xAA, 0x00, 0xC2, 0x70, 0x64}},
    {0x69573764, 0x3823, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}},
};

}  // namespace

// Only the bits in clear_mask or set_bits change; the sequencer index is put back afterward.
void ModifySeqReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t clear_mask, std::uint8_t set_bits) {
    modify_indexed(sd, regblock::SeqIndex, index, clear_mask, set_bits);
}

void ModifyCrtcReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t clear_mask, std::uint8_t set_bits) {
    modify_indexed(sd, regblock::CrtcIndex, index, clear_mask, set_bits);
}

// Reads a CRTC register; the index and the previously selected register's data are put back.
std::uint8_t ReadCrtcReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t mask) {
    const std::uint8_t saved_index = rd8(sd, regblock::CrtcIndex);
    const std::uint8_t saved_data = rd8(sd, regblock::CrtcData);
    wr8(sd, regblock::CrtcIndex, index);
    const std::uint8_t value = rd8(sd, regblock::CrtcData);
    wr8(sd, regblock::CrtcIndex, saved_index);
    // Writing saved_data back lands on the register at saved_index, so that register gets back the
    // same value it held before the read.
    wr8(sd, regblock::CrtcData, saved_data);
    return static_cast<std::uint8_t>(value & mask);
}

// The same save and restore as ReadCrtcReg: value goes to register index, then the previously
// selected register gets its own old data back.
void WriteCrtcReg(SharedDriverData* sd, std::uint8_t index, std::uint8_t value) {
    const std::uint8_t saved_index = rd8(sd, regblock::CrtcIndex);
    const std::uint8_t saved_data = rd8(sd, regblock::CrtcData);
    wr8(sd, regblock::CrtcIndex, index);
    wr8(sd, regblock::CrtcData, value);
    wr8(sd, regblock::CrtcIndex, saved_index);
    wr8(sd, regblock::CrtcData, saved_data);
}

bool MmioUsable(SharedDriverData* sd) {
    // Requires bit 3 of CRTC 0x53 and bit 4 of CRTC 0x58 both set; these two reads go through the
    // memory-mapped CRTC mirror themselves.
    return (ReadCrtcReg(sd, 0x53, 0x08) != 0) && (ReadCrtcReg(sd, 0x58, 0x10) != 0);
}

// A guarded write: only while the memory-mapped registers are enabled; 0x8FFC is read and
// written back behind it and the register read once, so the write has reached the chip.
void WriteMmio(SharedDriverData* sd, std::uint32_t offset, std::uint32_t value) {
    if (!MmioUsable(sd)) return;
    // The offset is rounded down to a multiple of 4, so 0xFF2F writes 0xFF2C. When MmioUsable is
    // false the write is dropped and the caller is not told.
    chip::mmio_write32(block(sd) + (offset & ~3u), value);
    // The last read's value is thrown away; only its completion matters.
    const std::uint32_t flush = chip::mmio_read32(block(sd) + regblock::WriteFlush);
    chip::mmio_write32(block(sd) + regblock::WriteFlush, flush);
    (void)chip::mmio_read32(block(sd) + (offset & ~3u));
}

std::uint32_t ReadMmio(SharedDriverData* sd, std::uint32_t offset) {
    // Unlike WriteMmio, reads are not gated on MmioUsable.
    return chip::mmio_read32(block(sd) + (offset & ~3u));
}

// Does exactly what ReadMmio does.
std::uint32_t ReadMmioSync(SharedDriverData* sd, std::uint32_t offset) { return ReadMmio(sd, offset); }

// Byte reads are not rounded down to a word.
std::uint8_t ReadMmio8(SharedDriverData* sd, std::uint32_t offset) { return rd8(sd, offset); }

void SetVideoPortMode(SharedDriverData* sd) {
    std::uint32_t mode = 9;
    // Mode 9 unless the port kind is 7; for kind 7, sub-kinds 8, 9 and 11 give 5 and every other
    // sub-kind gives 3.
    if (sdd::VideoPortKind.get(sd) == 7) {
        const std::uint8_t sub = sdd::VideoPortSubKind.get(sd);
        mode = (sub == 8 || sub == 9 || sub == 11) ? 5 : 3;
    }
    WriteMmio(sd, regblock::VideoPortControl, mode);
}

void DisableVideoPort(SharedDriverData* sd) {
    // Clears bit 0 of the control word and keeps the other bits as read.
    WriteMmio(sd, regblock::VideoPortControl, ReadMmio(sd, regblock::VideoPortControl) & ~1u);
}

void PulseVideoPortReset(SharedDriverData* sd) {
    // Bit 4 is set and then cleared by two separate guarded writes, each reading the control word
    // again first.
    WriteMmio(sd, regblock::VideoPortControl, ReadMmio(sd, regblock::VideoPortControl) | 0x10);
    WriteMmio(sd, regblock::VideoPortControl, ReadMmio(sd, regblock::VideoPortControl) & ~0x10u);
}

void ResetVideoPortRegs(SharedDriverData* sd) {
    // Ff30 and Ff2c are filled with all ones before bit 14 of the control word is cleared.
    WriteMmio(sd, regblock::VideoPortFf30, 0xFFFFFFFF);
    WriteMmio(sd, regblock::VideoPortFf2c, 0xFFFFFFFF);
    WriteMmio(sd, regblock::VideoPortControl, ReadMmio(sd, regblock::VideoPortControl) & ~0x4000u);
}

void LoadVideoPortRegs(SharedDriverData* sd) {
    // Ff30 comes from the record's copy at +0x3F6, and Ff2c is zeroed.
    WriteMmio(sd, regblock::VideoPortFf30, sdd::VideoPortFf30.get(sd));
    WriteMmio(sd, regblock::VideoPortFf2c, 0);
}

const GUID* VideoPortConnectionType(int index) {
    return index >= 0 && index < 12 ? &kVideoPortTypes[index] : nullptr;
}

int FindVideoPortType(const GUID* guid) {
    // Linear search with IsEqualGUID, returning -1 when no entry matches; guid is dereferenced, so
    // it must not be null.
    for (int i = 0; i < 12; ++i)
        if (IsEqualGUID(kVideoPortTypes[i], *guid)) return i;
    return -1;
}

void SpinDelay(std::uint32_t n) {
    // A busy wait of n no-op instructions, so how long it lasts depends on the processor's speed.
    for (std::uint32_t i = 0; i < n; ++i) __nop();
}

std::uint32_t ReturnZero() { return 0; }
