// The VIP bus as an interface opened by GUID: the VDD's slots 59 and 60, the device's services
// 0 and 1, the query that hands out the bus and transfer-settings entry points.
#include "common/record.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/vip_bus.h"

const GUID kVipInterfaceReference = {0xE3F5D200, 0x6714, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C}};
const GUID kVipBusGuid = {0x57B18CA0, 0x8742, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C}};
const GUID kTransferSettingsGuid = {0xD159B540, 0x6E97, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31}};

namespace {

constexpr std::uint32_t kTransferInterfaceValue = 31;
// A record whose first dword equals this value also receives the getter at offset 0x08.
constexpr std::uint32_t kTransferRecordWithValue = 12;

// Turns a function pointer into the 32-bit linear address that the record fields hold.
template <typename F>
std::uint32_t address_of(F* function) {
    return linear_of(reinterpret_cast<const void*>(function));
}

}  // namespace

// An open stores 1 at 0x00, the reference GUID at 0x28 and the query entry point at 0x38. A close
// only zeroes the dword at 0x08.
std::uint32_t InterfaceOpen(std::uint32_t, std::uint32_t open, void* record) {
    if (!record) return kVipBadParameter;
    if (open) {
        rec::put<std::uint32_t>(record, 0x00, 1);
        rec::put<GUID>(record, 0x28, kVipInterfaceReference);
        rec::put<std::uint32_t>(record, 0x38, address_of(&InterfaceQuery));
    } else {
        rec::put<std::uint32_t>(record, 0x08, 0);
    }
    return kVipSuccess;
}

std::uint32_t InterfaceAccess(std::uint32_t, void* record) {
    // Succeeds only when the record's dword at 0x08 equals VipBus.InterfaceCookie.
    if (!record || rec::get<std::uint32_t>(record, 0x08) != VipBus.InterfaceCookie) return kVipBadParameter;
    return kVipSuccess;
}

// For the bus GUID, the record gets the control entry point at 0x10 and the access entry point at
// 0x14, and 0x08 and 0x0C are zeroed. For the transfer GUID, the setter always goes to 0x04. Any
// other GUID gets kVipGuidNotSupported.
std::uint32_t InterfaceQuery(std::uint32_t, const GUID* guid, void* record) {
    if (!guid || !record) return kVipBadParameter;
    if (IsEqualGUID(*guid, kVipBusGuid)) {
        rec::put<std::uint32_t>(record, 0x10, address_of(&VipBusControl));
        rec::put<std::uint32_t>(record, 0x14, address_of(&VipBusAccess));
        rec::put<std::uint32_t>(record, 0x08, 0);
        rec::put<std::uint32_t>(record, 0x0C, 0);
        return kVipSuccess;
    }
    if (IsEqualGUID(*guid, kTransferSettingsGuid)) {
        rec::put<std::uint32_t>(record, 0x04, address_of(&SetTransferLineLimit));
        if (rec::get<std::uint32_t>(record, 0x00) == kTransferRecordWithValue)
            rec::put<std::uint32_t>(record, 0x08, address_of(&GetTransferInterfaceValue));
        return kVipSuccess;
    }
    return kVipGuidNotSupported;
}

// The value is stored as given in KernelVideo.TransferLineOverride.
std::uint32_t SetTransferLineLimit(std::uint32_t, std::uint32_t value) {
    KernelVideo.TransferLineOverride = value;
    return kVipSuccess;
}

std::uint32_t GetTransferInterfaceValue(std::uint32_t, std::uint32_t* out) {
    if (!out) return kVipBadParameter;
    *out = kTransferInterfaceValue;
    return kVipSuccess;
}

// Slot 59: (context, open, record) on the stack.
void InterfaceOpenHandler(VxdRegs& r) {
    // Carry is cleared whatever the outcome, so callers find the status only in EAX.
    r.EAX = InterfaceOpen(stack_arg(r, 0), stack_arg(r, 1), pointer_of<void>(stack_arg(r, 2)));
    clear_carry(r);
}
// Slot 60: (context, record) on the stack.
void InterfaceAccessHandler(VxdRegs& r) {
    r.EAX = InterfaceAccess(stack_arg(r, 0), pointer_of<void>(stack_arg(r, 1)));
    clear_carry(r);
}
// Service 0: EAX, EBX and ECX are the three arguments.
void ServiceInterfaceOpen(VxdRegs& r) {
    r.EAX = InterfaceOpen(r.EAX, r.EBX, pointer_of<void>(r.ECX));
    clear_carry(r);
}
// Service 1: EAX and EBX.
void ServiceInterfaceAccess(VxdRegs& r) {
    r.EAX = InterfaceAccess(r.EAX, pointer_of<void>(r.EBX));
    clear_carry(r);
}
