// The video BIOS hook: VBE display-data-channel requests answered from the board BIOS's EDID
// function, converting the EDID 2.0 blocks some boards deliver into the EDID 1.x block callers
// expect.
#include <cstring>

#include "vxd/vexdrel/ddc.h"
#include "vxd/vexdrel/edid.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/refresh_state.h"
#include "vxd/vexdrel/vm_int.h"

namespace {

constexpr std::uint16_t kVbeOk = 0x004F;
constexpr std::uint16_t kDdcRequest = 0x4F15;
constexpr std::uint16_t kBoardEdid = 0x4F95;
constexpr std::uint16_t kCapEdid2 = 0x0008;      // capability bit 3: EDID 2.0 delivery
constexpr std::uint16_t kCapNoEdid1 = 0x0010;    // bit 4: no EDID 1.x read either
constexpr std::uint16_t kCapReportedEdid = 0x0002;
// The highest real-mode address, FFFF:FFFF, is 10FFEFh. Buffers must end at or below 110000h to
// stay in the VM's mapped first megabyte plus 64 KB.
constexpr std::uint32_t kVmLimit = 0x110000;     // a V86 address ends below 1 MB + 64 KB

std::uint16_t low16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }
void set_low16(std::uint32_t& reg, std::uint16_t v) { reg = (reg & 0xFFFF0000u) | v; }

// The client's ES:DI in the current VM's memory; null when the VM has none.
std::uint8_t* client_buffer(const Client_Reg_Struc& client) {
    // The current VM handle is used as the address of its control block.
    const auto* block = reinterpret_cast<const VmControlBlock*>(static_cast<std::uintptr_t>(Get_Cur_VM_Handle()));
    if (!block->CB_High_Linear) return nullptr;
    // Real-mode segment times 16 plus the low word of EDI. Example: ES = 9000h, DI = 0100h gives
    // 90100h.
    const std::uint32_t at = (static_cast<std::uint32_t>(client.Client_ES) << 4) + low16(client.Client_EDI);
    // The whole EDID block must fit, not just its first byte.
    if (at + kEdid1Bytes > kVmLimit) return nullptr;
    return pointer_of<std::uint8_t>(block->CB_High_Linear + at);
}

// Starts from the caller's registers so ES:DI still names the caller's buffer. Only the low words
// of AX, BX and DX are replaced; their high words stay.
Client_Reg_Struc board_call(const Client_Reg_Struc& client, std::uint16_t bl, std::uint16_t dx) {
    Client_Reg_Struc in = client;
    set_low16(in.Client_EAX, kBoardEdid);
    set_low16(in.Client_EBX, bl);
    set_low16(in.Client_EDX, dx);
    return ExecVmInt(0x10, in);
}

// Reads one half of the EDID 2.0 block through the client's buffer into Edid2Buffer.
bool read_half(const Client_Reg_Struc& client, std::uint16_t half) {
    // The BIOS writes into the caller's ES:DI, so the half is copied out of that buffer before the
    // next call overwrites it.
    const Client_Reg_Struc out = board_call(client, 3, half);
    std::uint8_t* buffer = client_buffer(client);
    if (low16(out.Client_EAX) != kVbeOk || !buffer) return false;
    // Half 0 fills the start of Edid2Buffer and half 1 follows it, kEdid1Bytes further on.
    std::memcpy(Ddc.Edid2Buffer + half * kEdid1Bytes, buffer, kEdid1Bytes);
    return true;
}

}  // namespace

bool QueryDdcCapability() {
    Client_Reg_Struc in = *Get_Cur_Client_Regs();
    set_low16(in.Client_EAX, kBoardEdid);
    set_low16(in.Client_EBX, 0);
    set_low16(in.Client_ECX, 0);
    // All of EDI is cleared, not only DI.
    in.Client_EDI = 0;
    const Client_Reg_Struc out = ExecVmInt(0x10, in);
    if (low16(out.Client_EAX) != kVbeOk) return false;
    Ddc.DdcCapabilityBx = low16(out.Client_EBX);
    Ddc.DdcCapabilityCx = low16(out.Client_ECX);
    Ddc.DdcCapabilityValid = 1;
    // The raw capability is kept and marked valid even when its low byte reports nothing. Such a
    // board is then treated as having no EDID support.
    if ((Ddc.DdcCapabilityBx & 0xFF) == 0) return false;
    // Bit 3 is cleared and bit 1 set. Example: BX 0009h is reported as 0003h.
    Ddc.ReportedBx = static_cast<std::uint16_t>((Ddc.DdcCapabilityBx & ~kCapEdid2) | kCapReportedEdid);
    Ddc.ReportedCx = Ddc.DdcCapabilityCx;
    return true;
}

bool ReadEdidBlocks(const Client_Reg_Struc& client) {
    const std::uint16_t cap = Ddc.DdcCapabilityBx;
    if (!Ddc.DdcCapabilityValid || cap == 0) return false;
    // Without EDID 2.0 delivery, the read goes straight to the BIOS with the caller's DX, unless
    // bit 4 forbids it.
    if (!(cap & kCapEdid2)) {
        if (cap & kCapNoEdid1) return false;
        return low16(board_call(client, 1, low16(client.Client_EDX)).Client_EAX) == kVbeOk;
    }
    // DX = FFFFh asks for the block size. Only a reply of DX = 80h goes on to read two halves.
    const Client_Reg_Struc size = board_call(client, 3, 0xFFFF);
    if (low16(size.Client_EAX) != kVbeOk || low16(size.Client_EDX) != 0x80) return false;
    if (!read_half(client, 0) || !read_half(client, 1)) return false;
    std::uint8_t converted[kEdid1Bytes];
    if (!ConvertEdid2To1(Ddc.Edid2Buffer, sizeof Ddc.Edid2Buffer, converted)) return false;
    // The cache is updated before the caller's buffer is checked, so it holds the converted block
    // even when the copy below fails.
    std::memcpy(Refresh.EdidCache, converted, sizeof converted);
    std::uint8_t* buffer = client_buffer(client);
    if (!buffer) return false;
    std::memcpy(buffer, converted, sizeof converted);
    return true;
}

void VbeDdcHook(VxdRegs& r) {
    set_carry(r);  // passed on unless consumed below
    Client_Reg_Struc* client = Get_Cur_Client_Regs();
    if (low16(client->Client_EAX) != kDdcRequest) return;
    // The untouched request is kept because the probing calls below change client registers.
    // pass_on restores every one of them.
    const Client_Reg_Struc request = *client;
    // Every other way out passes the request on with the registers the caller gave.
    auto pass_on = [&] {
        *client = request;
        set_low16(client->Client_EAX, kDdcRequest);
    };
    Client_Reg_Struc check = request;
    // A VBE 4F14h call with BX 0 must succeed before the hook acts. Once the system BIOS is known
    // to handle DDC, every request passes on.
    set_low16(check.Client_EAX, 0x4F14);
    set_low16(check.Client_EBX, 0);
    if (low16(ExecVmInt(0x10, check).Client_EAX) != kVbeOk || Ddc.SystemBiosHandlesDdc) return pass_on();
    Client_Reg_Struc system_bios{};
    set_low16(system_bios.Client_EAX, 0x5F15);
    // INT 15h AX 5F15h returning 005Fh marks the system BIOS as the DDC handler. This is
    // remembered, so later requests pass on without asking again.
    if (low16(ExecVmInt(0x15, system_bios).Client_EAX) == 0x005F) {
        Ddc.SystemBiosHandlesDdc = 1;
        return pass_on();
    }
    const std::uint8_t bl = static_cast<std::uint8_t>(request.Client_EBX);
    *client = request;
    // Subfunctions above 1 are answered with success alone and no BIOS call.
    if (bl > 1) {
        set_low16(client->Client_EAX, kVbeOk);
        clear_carry(r);
        return;
    }
    if (bl == 0) {
        // A capability query is answered here only when the board delivers EDID 2.0. Otherwise the
        // next handler answers it.
        if (!QueryDdcCapability() || !(Ddc.DdcCapabilityBx & kCapEdid2)) return pass_on();
    } else {
        // The capability is fetched once if an EDID read comes before any query.
        if (!Ddc.DdcCapabilityValid) QueryDdcCapability();
        if (!(Ddc.DdcCapabilityBx & kCapEdid2) || !ReadEdidBlocks(request)) return pass_on();
    }
    *client = request;
    // Only the capability query returns the adjusted BX and CX. An EDID read returns only success
    // in AX.
    if (bl == 0) {
        set_low16(client->Client_EBX, Ddc.ReportedBx);
        set_low16(client->Client_ECX, Ddc.ReportedCx);
    }
    set_low16(client->Client_EAX, kVbeOk);
    clear_carry(r);
}
