// Chip identification: early chips from CR30, extended chips from CR2D-CR2F and a table.
#include "vxd/vexdrel/chip_identify.h"

#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"

namespace {

constexpr std::uint32_t kEsrMmio = 0x8118;
constexpr std::uint32_t kEsrMmioClass45 = 0x8504;
constexpr std::uint32_t kFifo = 0x81EC;
constexpr std::uint32_t kFifoClass45 = 0x8200;

// One chip matched by its full id: class, flags, where the engine status is read, the streams FIFO
// register, and whether the register-block access flag is added.
struct ChipEntry {
    std::uint32_t id;
    std::uint8_t chip_class;
    std::uint8_t flags;
    std::uint32_t engine_status;
    std::uint32_t streams_fifo;
    bool register_block;
};

// Matched exactly against the id identify_extended builds, and the first match wins. Only 0x881140
// keeps its low byte, so every other entry needs a low byte of zero.
const ChipEntry kChips[] = {
    {0x881140, 2, 0x01, kEsrMmio, kFifo, true},  // engine status port when CR36 bits 0-1 = 01b
    {0x881000, 0, 0x00, kEngineStatusPort, 0, false},
    {0x881100, 0, 0x00, kEngineStatusPort, 0, false},
    {0x889000, 0, 0x00, kEsrMmio, 0, true},
    {0x88B000, 0, 0x00, kEsrMmio, 0, true},
    {0x88F000, 0, 0x00, kEsrMmio, 0, true},
    {0x881200, 3, 0x01, kEsrMmio, kFifo, true},
    {0x881500, 3, 0x01, kEsrMmio, kFifo, true},
    {0x881400, 2, 0x01, kEsrMmio, kFifo, true},
    {0x890100, 2, 0x01, kEsrMmio, kFifo, true},
    {0x8C0000, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8C0100, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8C0200, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8C0300, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8C0400, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8C0500, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8C1000, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8C1100, 5, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8A1000, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8A1100, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8A1200, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8A2000, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8A2100, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8A2200, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x8A2300, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x563100, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
    {0x883D00, 4, 0x05, kEsrMmioClass45, kFifoClass45, true},
};

// The 0x89x000 and 0x8Ax000 families: the class comes from CR6D, CR6C bit 0 must be set.
struct FamilyEntry {
    // `cr2d` is compared with CR2D; the class is `class_cr6d0` when CR6D reads 0 and `class_cr6d1`
    // when it reads 1.
    std::uint8_t cr2d;
    std::uint8_t class_cr6d0, class_cr6d1;
    std::uint8_t flags;
    std::uint32_t engine_status;
    std::uint32_t streams_fifo;
};

// Consulted only when no kChips entry matched, and only for a CR2E whose high nibble is zero.
const FamilyEntry kFamilies[] = {
    {0x89, 0x02, 0x0A, 0x01, kEsrMmio, kFifo},
    {0x8A, 0x04, 0x0C, 0x05, kEsrMmioClass45, kFifoClass45},
};

// RegisterAccessFlags is only ORed into, so bits set earlier stay. Flags with kChipFlagVmNotify
// also set StreamsModeBits to 0x0C.
void apply(std::uint8_t chip_class, std::uint8_t flags, std::uint32_t engine_status, std::uint32_t streams_fifo,
           bool register_block) {
    Device.ChipClass = chip_class;
    Device.ChipFlags = flags;
    Device.EngineStatusRegister = engine_status;
    Device.StreamsFifoRegister = streams_fifo;
    if (register_block) Device.RegisterAccessFlags |= kRegAccessRegisterBlock;
    if (flags & kChipFlagVmNotify) Device.StreamsModeBits = 0x0C;
}

// CR30's high nibble is the id and its low nibble the revision; for example 0xB3 gives id 0xB0 and
// revision 3, which uses the old bank registers. Both fields are written even when the id is
// unknown and false is returned.
bool identify_early(std::uint8_t cr30) {
    Device.ChipId = cr30 & 0xF0;
    Device.ChipRevision = cr30 & 0x0F;
    switch (Device.ChipId) {
        case 0x80: case 0x90: case 0xA0: case 0xB0: Device.NewBankRegister = 0; return true;
        case 0xC0: case 0xD0: Device.NewBankRegister = 0xFF; return true;
        default: return false;
    }
}

// Builds the id from CR2D, CR2E and bit 6 of CR2F. For example, 0x88, 0x11, 0x40 give 0x881140,
// which is kept; with CR2F 0x00 the id is 0x881100. The revision takes all of CR2F.
bool identify_extended() {
    Device.NewBankRegister = 0xFF;
    Device.RegisterAccessFlags |= kRegAccessExtendedId;
    const std::uint8_t cr2d = ReadCrtc(0x2D), cr2e = ReadCrtc(0x2E), cr2f = ReadCrtc(0x2F);
    Device.ChipRevision = cr2f;
    std::uint32_t id = static_cast<std::uint32_t>(cr2d) << 16 | static_cast<std::uint32_t>(cr2e) << 8 | (cr2f & 0x40);
    if (id != 0x881140) id &= ~0xFFu;
    Device.ChipId = id;
    for (const ChipEntry& c : kChips) {
        if (c.id != id) continue;
        std::uint32_t status = c.engine_status;
        if (id == 0x881140 && Device.Cr36LowBits == 0x01) status = kEngineStatusPort;
        apply(c.chip_class, c.flags, status, c.streams_fifo, c.register_block);
        return true;
    }
    for (const FamilyEntry& f : kFamilies) {
        if (cr2d != f.cr2d || (cr2e & 0xF0) != 0) continue;
        // The first family whose CR2D matches decides: CR6C bit 0 clear or CR6D above 1 rejects
        // the chip without trying later families.
        if ((ReadCrtc(0x6C) & 0x01) == 0) return false;
        const std::uint8_t cr6d = ReadCrtc(0x6D);
        if (cr6d > 1) return false;
        apply(cr6d == 0 ? f.class_cr6d0 : f.class_cr6d1, f.flags, f.engine_status, f.streams_fifo, true);
        return true;
    }
    return false;
}

}  // namespace

// Takes the extended path when CR30 reads 0xE1 or CR2D reads 0x8A. After identification, CR30 is
// written with its value plus one (0xE1 becomes 0xE2, 0xFF wraps to 0x00), and the chip is
// accepted only if the read-back differs.
bool IdentifyChip() {
    const std::uint8_t cr30 = ReadCrtc(0x30);
    const bool extended = cr30 == 0xE1 || ReadCrtc(0x2D) == 0x8A;
    if (!(extended ? identify_extended() : identify_early(cr30))) return false;
    // A VGA whose CR30 takes writes is not a Vantor chip.
    const std::uint8_t probe = static_cast<std::uint8_t>(cr30 + 1);
    WriteCrtc(0x30, probe);
    return ReadCrtc(0x30) != probe;
}

// Cleared first, so a stale value never survives. It is set only for 0x890100, when CR6F bit 0 is
// set and CR36 bits 2-3 are 01.
void CheckMemoryClockWorkaround() {
    Device.MemoryClockWorkaround = 0;
    if (Device.ChipId != 0x890100) return;
    if ((ReadCrtc(0x6F) & 0x01) && ((ReadCrtc(0x36) >> 2) & 0x03) == 0x01) Device.MemoryClockWorkaround = 1;
}

// The first scratch index is 0x41 on chip 0x80 and 0x52 otherwise. Early chips 0x80-0xB0 return
// before the second scratch register is read, so its index and value keep whatever they held.
void ReadBiosScratchRegisters() {
    const std::uint32_t id = Device.ChipId;
    Device.BiosScratchIndex1 = id == 0x80 ? 0x41 : 0x52;
    Device.BiosScratchValue1 = ReadCrtc(Device.BiosScratchIndex1);
    if (id == 0x80 || id == 0x90 || id == 0xA0 || id == 0xB0) return;
    // Ids in this list read their second scratch register at 0x5B; all others read it at 0x41.
    const bool alt = id == 0xC0 || id == 0xD0 || id == 0x888000 || id == 0x889000 || id == 0x88B000 || id == 0x88F000;
    Device.BiosScratchIndex2 = alt ? 0x5B : 0x41;
    Device.BiosScratchValue2 = ReadCrtc(Device.BiosScratchIndex2);
}
