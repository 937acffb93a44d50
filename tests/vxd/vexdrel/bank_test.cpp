// The bank the VDD uses for VGA memory, the video memory size by chip, and waiting for the engine
// on the VDD's behalf.
#include "platform/chip/engine_ports.h"
#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/handlers.h"

namespace {

struct VramCase {
    ChipIdentity chip;
    std::uint8_t cr36, cr37;
    std::uint32_t bytes;
};

TEST_F(ModeTest, VideoMemorySizeByChipAndStrapping) {
    constexpr std::uint32_t KB = 1024, MB = 1024 * 1024;
    const ChipIdentity c8a22{0xE1, 0x8A, 0x22, 0x01}, c8c01{0xE1, 0x8C, 0x01, 0x00}, c883d{0xE1, 0x88, 0x3D, 0x00},
        c8904{0xE1, 0x89, 0x04, 0x00}, c8a20{0xE1, 0x8A, 0x20, 0x00}, c889{0xE1, 0x88, 0x90, 0x00},
        cB0{0xB0, 0, 0, 0}, c80{0x81, 0, 0, 0}, c8811{0xE1, 0x88, 0x11, 0x40};
    const VramCase cases[] = {
        {c8a22, 0xA0, 0, 32 * MB}, {c8a22, 0xC0, 0, 2 * MB},   {c8a22, 0x80, 0, 16 * MB}, {c8a22, 0x60, 0, 12 * MB},
        {c8a22, 0x40, 0, 8 * MB},  {c8a22, 0x20, 0, 4 * MB},   {c8a22, 0x00, 0, 2 * MB},
        {c8c01, 0x40, 0, 4 * MB},  {c8c01, 0x80, 0, 2 * MB},   {c8c01, 0xC0, 0, 2 * MB},
        // 0x883D00: 2 x CR36 bits 6-5 + 2 - 2 x (CR37 bits 6-5 XOR 3) MB, at least 2 MB.
        {c883d, 0x60, 0x60, 8 * MB}, {c883d, 0x40, 0x40, 4 * MB}, {c883d, 0x20, 0x60, 4 * MB},
        {c883d, 0x00, 0x60, 2 * MB}, {c883d, 0x00, 0x40, 2 * MB}, {c883d, 0x00, 0x00, 2 * MB},
        {c883d, 0x20, 0x20, 2 * MB},
        {c8904, 0x80, 0, 2 * MB},  {c8904, 0x7F, 0, 4 * MB},
        {c8a20, 0x00, 0, 8 * MB},  {c8a20, 0xC0, 0, 2 * MB},   {c8a20, 0x40, 0, 4 * MB},
        {c889, 0x00, 0, 4 * MB},   {c889, 0x20, 0, 512 * KB},  {c889, 0x40, 0, 3 * MB},   {c889, 0x60, 0, 8 * MB},
        {cB0, 0x80, 0, 2 * MB},    {cB0, 0xA0, 0, 1536 * KB},  {cB0, 0xC0, 0, 1 * MB},   {cB0, 0xE0, 0, 512 * KB},
        {c80, 0x20, 0, 512 * KB},  {c80, 0x00, 0, 1 * MB},
        {c8811, 0x20, 0, 3584 * KB}, {c8811, 0x60, 0, 2560 * KB}, {c8811, 0xE0, 0, 512 * KB},
    };
    for (const VramCase& c : cases) {
        DisplayMiniResetState();
        vmm::reset();
        use_chip(c.chip);
        set_crtc(0x36, c.cr36);
        set_crtc(0x37, c.cr37);
        if (c.chip.cr30 == 0xE1 && c.chip.cr2d == 0x89 && c.chip.cr2e == 0x04) set_crtc(0x6C, 1);
        ASSERT_TRUE(boot()) << std::hex << c.chip.cr2d << c.chip.cr2e;
        EXPECT_EQ(Device.VramSize, c.bytes) << std::hex << Device.ChipId << " CR36 " << int(c.cr36) << " CR37 " << int(c.cr37);
        EXPECT_EQ(vmm::call_slot(GET_TOTAL_VRAM_SIZE, VxdRegs{}).ECX, c.bytes);
    }
}

struct BankCase {
    const char* what;
    ChipIdentity chip;
    std::uint8_t cr36;
    std::uint32_t vdd_reserve_kb, offset;
    std::uint32_t bank, reserve;
};

TEST_F(ModeTest, VddBankAndReserve) {
    const ChipIdentity c8811{0xE1, 0x88, 0x11, 0x40};  // 0x881140, CR36 bits 7-5 from the other chips' table
    const BankCase cases[] = {
        {"class 4 chip with 8 MB: the last bank", kClass4Chip, 0x40, 32, 0, 0x7F, 0x8000},
        {"aligned offset", c8811, 0x80, 32, 0x30000, 3, 32 * 1024},
        {"unaligned offset moves up a bank", c8811, 0x80, 32, 0x30001, 4, 32 * 1024},
        {"VDDReserve 64", c8811, 0x80, 64, 0x10000, 1, 64 * 1024},
        {"in the last bank it stays", c8811, 0x80, 32, 0x1F0001, 0x1F, 0x8000},
        {"less memory above the offset than reserved", c8811, 0x80, 64, 0x1F0001, 0x1F, 0x8000},
        {"exactly the reserve above the offset", c8811, 0x80, 64, 0x1F0000, 0x1F, 64 * 1024},
    };
    for (const BankCase& c : cases) {
        DisplayMiniResetState();
        vmm::reset();
        use_chip(c.chip);
        set_crtc(0x36, c.cr36);
        vmm::set_profile("Display", "VDDReserve", std::to_string(c.vdd_reserve_kb));
        ASSERT_TRUE(boot());
        VxdRegs r;
        r.ECX = c.offset;
        r = Slot(GET_VDD_BANK, Get_Sys_VM_Handle(), r);
        EXPECT_EQ(r.EAX, c.bank) << c.what;
        EXPECT_EQ(r.ECX, c.reserve) << c.what;
        EXPECT_EQ(ModeState.VddBankActive, 0xFF);
        // The bank's registers: CR6A with the narrow mask on this chip class.
        if (c.chip.cr2d == 0x88) {
            EXPECT_EQ(ModeState.BankMask, 0x3F) << c.what;
            set_crtc(0x31, 0x00);
            set_crtc(0x6A, 0x02);
            Slot(SET_VDD_BANK, Get_Sys_VM_Handle());
            EXPECT_EQ(crtc(0x6A), c.bank);
            EXPECT_EQ(crtc(0x31), 0x01);
            Slot(RESET_BANK, Get_Sys_VM_Handle());
            EXPECT_EQ(crtc(0x6A), 0x02);
        }
    }
}

// A 32 MB board: its last 64 KB lies beyond the 256 banks that CR6A selects, so the VDD's memory
// is the reserve after the visible screen (the requested offset), as on the chips that bank by
// offset; the bank reported is the one programmed. 16 MB still reaches its last bank.
TEST_F(ModeTest, VddBankOnA32MbBoardIsOneCr6aSelects) {
    struct Case {
        std::uint8_t cr2e, cr36;
        std::uint32_t offset, bank, reserve;
    };
    const Case cases[] = {
        {0x22, 0xA0, 0x180000, 0x18, 32 * 1024},   // 32 MB, 1024 x 768 x 16 on screen
        {0x23, 0xA0, 0x180001, 0x19, 32 * 1024},   // 0x8A2300; unaligned: the next bank
        {0x22, 0x80, 0x180000, 0xFF, 0x8000},      // 16 MB: (16 MB - 64 KB) >> 16
        {0x22, 0xA0, 0xFF0000, 0xFF, 32 * 1024},   // the last bank CR6A selects
        {0x22, 0xA0, 0x1000000, 0xFF, 0},          // past it: no memory for the VDD
    };
    for (const Case& c : cases) {
        DisplayMiniResetState();
        vmm::reset();
        use_chip({0xE1, 0x8A, c.cr2e, 0x01});
        set_crtc(0x36, c.cr36);
        ASSERT_TRUE(boot());
        VxdRegs r;
        r.ECX = c.offset;
        r = Slot(GET_VDD_BANK, Get_Sys_VM_Handle(), r);
        EXPECT_EQ(r.EAX, c.bank) << std::hex << c.offset;
        EXPECT_EQ(r.ECX, c.reserve) << std::hex << c.offset;
        set_crtc(0x6A, 0x02);
        Slot(SET_VDD_BANK, Get_Sys_VM_Handle());
        EXPECT_EQ(crtc(0x6A), r.EAX) << "the bank programmed is the bank reported";
        EXPECT_EQ(Slot(GET_CURRENT_BANK_READ, Get_Sys_VM_Handle()).EAX, r.EAX);
        Slot(RESET_BANK, Get_Sys_VM_Handle());
        EXPECT_EQ(crtc(0x6A), 0x02);
    }
}

TEST_F(ModeTest, EarlyChipBanksThroughCr35AndCr51) {
    Boot({0xB0, 0, 0, 0});
    set_crtc(0x36, 0x80);  // 2 MB
    Device.VramSize = GetVramSize();
    set_crtc(0x35, 0xA0);
    set_crtc(0x51, 0x40);
    VxdRegs r;
    r.ECX = 0x1A0000;
    EXPECT_EQ(Slot(GET_VDD_BANK, Get_Sys_VM_Handle(), r).EAX, 0x1Au);
    Slot(SET_VDD_BANK, Get_Sys_VM_Handle());
    EXPECT_EQ(crtc(0x35), 0xAA);  // bank bits 0-3, CR35's own bits 4-7
    EXPECT_EQ(crtc(0x51), 0x44);  // bank bits 4-5 in bits 2-3
    // GET_CURRENT_BANK reads it back; RESET_BANK puts the registers back.
    EXPECT_EQ(Slot(GET_CURRENT_BANK_READ, Get_Sys_VM_Handle()).EAX, 0x1Au);
    Slot(RESET_BANK, Get_Sys_VM_Handle());
    EXPECT_EQ(crtc(0x35), 0xA0);
    EXPECT_EQ(crtc(0x51), 0x40);
}

TEST_F(ModeTest, HardwareNotBusyLeavesEveryRegisterAloneWhileTheLockByteIsSet) {
    BootAndRegister(kVgaPathChip, [] {
        display16::Registration r;
        r.frame_buffer_physical = 0xE4000000;  // CL = 00h, CH = E4h: the window must move
        return r;
    }());
    Slot(GET_VDD_BANK, Get_Sys_VM_Handle());
    set_crtc(0x40, 0x01);
    set_crtc(0x58, 0x00);
    set_crtc(0x59, 0x12);
    set_crtc(0x5A, 0x34);
    *display16::lock_byte() = 0xFF;
    chip::clear_access_log();
    Slot(MAKE_HARDWARE_NOT_BUSY, Get_Sys_VM_Handle());
    EXPECT_TRUE(chip::access_log().empty());

    // Released: the window moves to the registered position for the wait and comes back.
    *display16::lock_byte() = 0;
    Slot(MAKE_HARDWARE_NOT_BUSY, Get_Sys_VM_Handle());
    std::vector<std::pair<std::uint8_t, std::uint8_t>> window;
    for (auto w : crtc_writes())
        if (w.first == 0x59 || w.first == 0x5A) window.push_back(w);
    EXPECT_EQ(window, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x5A, 0x00}, {0x59, 0xE4}, {0x59, 0x12}, {0x5A, 0x34}}));
    // Engine disabled (CR40 bit 0 clear): nothing but the check.
    set_crtc(0x40, 0x00);
    chip::clear_access_log();
    Slot(MAKE_HARDWARE_NOT_BUSY, Get_Sys_VM_Handle());
    for (auto w : crtc_writes()) EXPECT_TRUE(w.first == 0x38 || w.first == 0x39);
}

}  // namespace
