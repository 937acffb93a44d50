// The banking slots: the bank the VDD uses for a VGA VM's memory, setting and resetting it around
// the VDD's accesses, the current bank, and the sizes the VDD asks for.
#include "vxd/vexdrel/chip_waits.h"
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/driver_access.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/mode_state.h"
#include "vxd/vexdrel/register_block.h"

namespace {

constexpr std::uint32_t kBankBytes = 0x10000;
constexpr std::uint32_t kMinimumReserve = 0x8000;

bool chip80() { return Device.ChipId == 0x80; }
bool new_bank_chip() { return Device.NewBankRegister != 0; }

// Puts back the streams state that the switch to a VGA VM saved, when the VDD takes the bank again.
void restore_saved_streams() {
    if (!(Device.ChipFlags & kChipFlagStreamsSaved)) return;
    UpdateCrtc(0x67, 0xF3, Device.StreamsModeBits);
    if (DriverOwnsHardwareState()) {
        // CR87, CR86, CR85 from the saved CR84-CR87 dword.
        WriteCrtc(0x87, ModeState.SavedStreamsCrtc[11]);
        WriteCrtc(0x86, ModeState.SavedStreamsCrtc[10]);
        WriteCrtc(0x85, ModeState.SavedStreamsCrtc[9]);
    } else {
        if (Device.ChipClass & kClassCommandBuffers) {
            WriteRegisterBlock(0x8208, ModeState.Saved8208);
            DelayLoop(100);
            WriteRegisterBlock(0x820C, ModeState.Saved820C);
        }
        WriteRegisterBlock(Device.StreamsFifoRegister, ModeState.SavedStreamsFifo);
    }
    Device.ChipFlags &= static_cast<std::uint8_t>(~kChipFlagStreamsSaved);
}

// Computes the VDD's bank for a requested offset and keeps the register values that select it.
// Returns the bank; *reserve gets the bytes reserved in it.
std::uint32_t compute_vdd_bank(std::uint32_t offset, std::uint32_t* reserve) {
    const std::uint32_t last_bank = Device.VramSize >= kBankBytes ? (Device.VramSize >> 16) - 1 : 0;
    std::uint32_t bank;
    // The command-buffer chips keep the last 64 KB for the VDD, while CR6A reaches it (up to
    // 16 MB). Beyond, the VDD gets the reserve after the visible screen, as on the other chips.
    if ((Device.ChipClass & kClassCommandBuffers) && last_bank <= 0xFF) {
        bank = last_bank;
        *reserve = kMinimumReserve;
    } else {
        bank = offset >> 16;
        if ((offset & (kBankBytes - 1)) != 0 && bank + 1 <= last_bank) ++bank;
        const std::uint32_t above = Device.VramSize > offset ? Device.VramSize - offset : 0;
        *reserve = above < Device.VddReserveBytes ? kMinimumReserve : Device.VddReserveBytes;
    }
    if (new_bank_chip()) {
        const bool narrow = Device.ChipId == 0x881000 || Device.ChipId == 0x881100 || (Device.ChipClass & kClassRegisterVariant);
        ModeState.BankMask = narrow ? 0x3F : 0xFF;
        // A bank CR6A cannot select has no memory for the VDD: the last one it can, nothing reserved.
        if (bank > ModeState.BankMask) {
            bank = ModeState.BankMask;
            *reserve = 0;
        }
        ModeState.BankValue = static_cast<std::uint8_t>(bank);
    } else {
        ModeState.BankValue = static_cast<std::uint8_t>(bank);
        ModeState.Cr35Shadow = static_cast<std::uint8_t>((ReadCrtc(0x35) & 0xF0) | (bank & 0x0F));
        if (!chip80()) ModeState.Cr51Shadow = static_cast<std::uint8_t>((ReadCrtc(0x51) & 0xF3) | ((bank >> 4 & 3) << 2));
    }
    return bank;
}

// SET_VDD_BANK and SET_LATCH_BANK: saves CR31 and the bank registers once, then selects the
// VDD's bank.
void set_bank(SavedBank* save) {
    if (!ModeState.VddBankActive || save->saved) return;
    save->cr31 = ReadCrtc(0x31);
    WriteCrtc(0x31, static_cast<std::uint8_t>(save->cr31 | 1));
    if (new_bank_chip()) {
        save->cr6a = ReadCrtc(0x6A);
        WriteCrtc(0x6A, ModeState.BankValue);
    } else {
        save->cr35 = ReadCrtc(0x35);
        WriteCrtc(0x35, ModeState.Cr35Shadow);
        if (!chip80()) {
            save->cr51 = ReadCrtc(0x51);
            WriteCrtc(0x51, ModeState.Cr51Shadow);
        }
    }
    save->saved = 1;
}

void write_bank_registers(const SavedBank& save) {
    if (new_bank_chip()) {
        WriteCrtc(0x6A, save.cr6a);
    } else {
        WriteCrtc(0x35, save.cr35);
        if (!chip80()) WriteCrtc(0x51, save.cr51);
    }
}

}  // namespace

void GetVddBank(VxdRegs& r) {
    UnlockExtendedCrtc();
    restore_saved_streams();
    ModeState.VddBankActive = 0xFF;
    ModeState.BankStateValid = 0xFF;
    std::uint32_t reserve = 0;
    r.EAX = compute_vdd_bank(r.ECX, &reserve);
    r.ECX = reserve;
    clear_carry(r);
}

void SetVddBank(VxdRegs& r) {
    UnlockExtendedCrtc();
    set_bank(&ModeState.VddBankSave);
    clear_carry(r);
}

void ResetBank(VxdRegs& r) {
    UnlockExtendedCrtc();
    SavedBank& save = ModeState.VddBankSave;
    if (save.saved) {
        if (new_bank_chip()) {
            if ((ReadCrtc(0x6A) & ModeState.BankMask) == (ModeState.BankValue & ModeState.BankMask))
                WriteCrtc(0x6A, save.cr6a);
        } else if (ReadCrtc(0x35) == ModeState.Cr35Shadow && (chip80() || ReadCrtc(0x51) == ModeState.Cr51Shadow)) {
            write_bank_registers(save);
            WriteCrtc(0x31, save.cr31);
        }
        save.saved = 0;
    }
    clear_carry(r);
}

void SetLatchBank(VxdRegs& r) {
    UnlockExtendedCrtc();
    set_bank(&ModeState.LatchBankSave);
    clear_carry(r);
}

void ResetLatchBank(VxdRegs& r) {
    UnlockExtendedCrtc();
    SavedBank& save = ModeState.LatchBankSave;
    if (save.saved) {
        WriteCrtc(0x31, save.cr31);
        write_bank_registers(save);
        save.saved = 0;
    }
    clear_carry(r);
}

void GetCurrentBank(VxdRegs& r) {
    UnlockExtendedCrtc();
    const std::uint8_t cr6a = chip80() ? 0 : ReadCrtc(0x6A);
    if (!chip80())
        if (std::uint8_t* area = VmArea(r.EBX)) area[vm_area::Cr6A] = cr6a;
    if (new_bank_chip() && cr6a != 0) {
        r.EAX = cr6a;
    } else {
        const std::uint8_t cr51 = chip80() ? 0 : ReadCrtc(0x51);
        r.EAX = static_cast<std::uint32_t>(ReadCrtc(0x35) & 0x0F) | static_cast<std::uint32_t>(cr51 >> 2 & 3) << 4;
    }
    set_carry(r);
}

void SetBank(VxdRegs& r) {
    UnlockExtendedCrtc();
    const std::uint8_t bank = static_cast<std::uint8_t>(r.EAX);
    WriteCrtc(0x35, bank & 0x0F);
    if (!chip80()) UpdateCrtc(0x51, 0xF3, static_cast<std::uint8_t>((bank >> 4 & 3) << 2));
    if (new_bank_chip()) WriteCrtc(0x6A, bank);
    set_carry(r);
}

void GetTotalVramSize(VxdRegs& r) {
    r.ECX = Device.VramSize;
    set_carry(r);
}

void GetBankSize(VxdRegs& r) {
    r.ECX = kBankBytes;
    set_carry(r);
}
