// A check of the bus against device 0 (not called by the driver): probe, open, register and FIFO
// writes and reads, a register block and a register list, and the close.
#include "platform/vmm/vxd_regs.h"
#include "vxd/vexdrel/vip_bus.h"

namespace {

std::uint32_t run(VipBusProc proc, VipRequest& r, std::uint32_t command, std::uint32_t flags, std::uint32_t port,
                  std::uint32_t value = 0) {
    r.Command = command;
    r.Flags = flags;
    r.Port = port;
    r.Value = value;
    return proc(0, &r);
}

}  // namespace

void VipSelfTest() {
    VipRequest r{};
    if (run(VipBusControl, r, kVipProbe, 0, 0) != kVipSuccess) return;
    r.Handle = 0x5654;
    if (run(VipBusControl, r, kVipOpen, 0, 0) != kVipSuccess) return;
    run(VipBusAccess, r, kVipWrite, kVipRegisterSpace, 0x28A, 0x55);
    run(VipBusAccess, r, kVipWrite, 0, 0, 0xDD);  // a dword into FIFO port 0
    run(VipBusAccess, r, kVipRead, kVipRegisterSpace, 0x28A);
    run(VipBusAccess, r, kVipRead, 0, 0);         // and one back
    std::uint8_t block[3] = {0xAA, 0xBB, 0xCC};
    r.Buffer = linear_of(block);
    r.Length = sizeof block;
    run(VipBusAccess, r, kVipWrite, kVipRegisterSpace | kVipBlock, 0x28A);
    const std::uint32_t list[3] = {0x28A | 0x55u << 16, 0x28B | 0x66u << 16, 0x28C | 0x77u << 16};
    r.Buffer = linear_of(list);
    r.Length = 3;
    run(VipBusAccess, r, kVipWrite, kVipRegisterSpace | kVipRegisterList, 0x28A);
    r.Handle = 0x5654;
    run(VipBusControl, r, kVipClose, 0, 0);
}
