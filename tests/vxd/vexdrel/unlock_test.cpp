// The extended CRTC unlock: CR38 = 0x48, then CR39 = 0xA5, with the CRTC index kept, at
// Sys_Critical_Init, at the start of Device_Init and of every VM message.
#include <algorithm>
#include <utility>
#include <vector>

#include "tests/vxd/vexdrel/vexdrel_fixture.h"

namespace {

using CrtcWrites = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
// The unlock sequence in order: CR38 first, then CR39.
const CrtcWrites kUnlock = {{0x38, 0x48}, {0x39, 0xA5}};

// Returns at most the first n logged writes. min keeps the iterator inside the log when fewer than
// n writes happened.
CrtcWrites first(const CrtcWrites& writes, std::size_t n) {
    return CrtcWrites(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(std::min(n, writes.size())));
}

TEST_F(VexdrelTest, CriticalInitUnlocksAndKeepsTheIndex) {
    // The index is set to 0x13 and the log is cleared, so only the handler's own writes are seen
    // and the restored index can be checked.
    _outp(0x3D4, 0x13);
    chip::clear_access_log();
    const VxdRegs r = vmm::send_control(&ZqMINI_DDB, Sys_Critical_Init, Get_Sys_VM_Handle());
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(crtc_writes(), kUnlock);  // CR38 first, then CR39, and nothing else
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x38), 0x48);
    EXPECT_EQ(chip::vga_reg(chip::VgaFile::Crtc, 0x39), 0xA5);
    EXPECT_EQ(_inp(0x3D4), 0x13);
}

TEST_F(VexdrelTest, DeviceInitUnlocksFirstAndWritesCr38AgainBeforeReadingCr36) {
    chip::clear_access_log();
    ASSERT_FALSE(carry(vmm::send_control(&ZqMINI_DDB, Device_Init, Get_Sys_VM_Handle())));
    // CR38 is written a third time, before CR36 is read.
    const CrtcWrites expected = {{0x38, 0x48}, {0x39, 0xA5}, {0x38, 0x48}};
    EXPECT_EQ(first(crtc_writes(), 3), expected);
}

TEST_F(VexdrelTest, VmMessagesUnlockFirst) {
    ASSERT_TRUE(boot());
    const VMHANDLE dos = vmm::create_vm();
    for (std::uint32_t message : {Create_VM, VM_Init, Destroy_VM}) {
        SCOPED_TRACE(message);
        // Both unlock registers are zeroed and the index is moved to 0x22 on every round, so each
        // message must unlock again and put the index back.
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x38, 0x00);
        chip::vga_set_reg(chip::VgaFile::Crtc, 0x39, 0x00);
        _outp(0x3D4, 0x22);
        chip::clear_access_log();
        EXPECT_FALSE(carry(vmm::send_control(&ZqMINI_DDB, message, dos)));
        EXPECT_EQ(first(crtc_writes(), 2), kUnlock);
        EXPECT_EQ(_inp(0x3D4), 0x22);
    }
}

}  // namespace
