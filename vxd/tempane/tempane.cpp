// Tempane's descriptor block, control procedure and device I/O controls.
#include "vxd/tempane/tempane.h"

#include <cstring>

#include "platform/vmm/configmg.h"
#include "platform/vmm/dioc.h"
#include "platform/vmm/vdd.h"
#include "platform/win32/registry.h"

// RefreshControl is the control procedure; get_version reads the 1, 0 version fields from this
// block rather than from constants.
const VxD_Desc_Block TEMPANE_DDB = {
    0,                                   // next
    DDK_VERSION,                         // SDK version
    UNDEFINED_DEVICE_ID,                 // device id
    1, 0,                                // version 1.0
    0,                                   // flags
    {'T', 'E', 'M', 'P', 'A', 'N', 'E', ' '},
    UNDEFINED_INIT_ORDER,
    RefreshControl,
    0, 0, 0, 0,                          // no V86 or protected-mode API
    0,                                   // reference data
    nullptr, 0,                          // no services
    0,                                   // no Win32 services
    0, sizeof(VxD_Desc_Block), 0, 0, 0,  // tail
};

namespace {

constexpr std::uint32_t kNotSupported = 50;  // ERROR_NOT_SUPPORTED
constexpr std::uint32_t kEdidMinimumOutput = 129;

// One control code answered from the device node's hardware registry key: the value's name and
// registry type, and the smallest output buffer accepted.
struct RegistryQuery {
    std::uint32_t code;
    const char* value;
    std::uint32_t type;
    std::uint32_t minimum_output;
};

// device_io_control scans this table in order and uses the first entry with a matching code; the
// EDID read needs at least 129 output bytes, the text values 4.
const RegistryQuery kRegistryQueries[] = {
    {DIOC_REFRESH_GET_DRIVER, "Driver", REG_SZ, 4},
    {DIOC_REFRESH_GET_MFG, "Mfg", REG_SZ, 4},
    {5, "Driver", REG_SZ, 4},  // code 5 answers as DIOC_REFRESH_GET_DRIVER
    {DIOC_REFRESH_GET_EDID, "EDID", REG_BINARY, kEdidMinimumOutput},
};

// Errors go back as a code in EAX with carry set; succeed clears both.
void fail(VxdRegs& r, std::uint32_t code) {
    r.EAX = code;
    set_carry(r);
}

void succeed(VxdRegs& r) {
    r.EAX = 0;
    clear_carry(r);
}

// Packs the major version into bits 8-15 and the minor into the low byte, so 1.0 gives 0x100.
// Bytes-returned is written only when its pointer is nonzero.
void get_version(VxdRegs& r, DIOCParams& p) {
    if (p.cbOutBuffer < 4 || p.lpvOutBuffer == 0) return fail(r, kNotSupported);
    const std::uint32_t version = static_cast<std::uint32_t>(TEMPANE_DDB.DDB_Dev_Major_Version) << 8 |
                                  TEMPANE_DDB.DDB_Dev_Minor_Version;
    std::memcpy(pointer_of<void>(p.lpvOutBuffer), &version, 4);
    if (p.lpcbBytesReturned) *pointer_of<std::uint32_t>(p.lpcbBytesReturned) = 4;
    succeed(r);
}

// Fails when the output buffer is smaller than the record or has no address; bytes-returned is
// left untouched here.
void get_display_info(VxdRegs& r, DIOCParams& p) {
    if (p.cbOutBuffer < DISPLAYINFO_SIZE_WIN95 || p.lpvOutBuffer == 0) return fail(r, kNotSupported);
    // The Windows 95 record: its size word tells the VDD how much to fill.
    void* record = pointer_of<void>(p.lpvOutBuffer);
    const std::uint16_t size = DISPLAYINFO_SIZE_WIN95;
    std::memcpy(record, &size, sizeof size);
    VDD_Get_DISPLAYINFO(record);
    succeed(r);
}

// The first 4 input bytes are the device node. cbOutBuffer is passed by address, so the read
// replaces the buffer size with the value's length. A failing read returns its CONFIGRET in EAX
// instead of kNotSupported.
void read_registry_value(VxdRegs& r, DIOCParams& p, const RegistryQuery& q) {
    if (p.cbInBuffer < 4 || p.lpvInBuffer == 0 || p.cbOutBuffer < q.minimum_output || p.lpvOutBuffer == 0)
        return fail(r, kNotSupported);
    DEVNODE devnode;
    std::memcpy(&devnode, pointer_of<const void>(p.lpvInBuffer), 4);
    const CONFIGRET cr = _CONFIGMG_Read_Registry_Value(devnode, nullptr, q.value, q.type,
                                                       pointer_of<void>(p.lpvOutBuffer), &p.cbOutBuffer,
                                                       CM_REGISTRY_HARDWARE);
    if (cr != CR_SUCCESS) return fail(r, cr);
    // The value's length is in the output-size field; report it through bytes-returned as well.
    if (p.lpcbBytesReturned) *pointer_of<std::uint32_t>(p.lpcbBytesReturned) = p.cbOutBuffer;
    succeed(r);
}

// ESI holds the address of the parameter block; zero is rejected. Open and close succeed with no
// work, then the fixed codes, then the registry table are tried; anything else fails.
void device_io_control(VxdRegs& r) {
    if (r.ESI == 0) return fail(r, kNotSupported);
    DIOCParams& p = *pointer_of<DIOCParams>(r.ESI);
    const std::uint32_t code = p.dwIoControlCode;
    if (code == DIOC_CLOSEHANDLE || code == DIOC_OPEN) return succeed(r);
    if (code == DIOC_REFRESH_GET_VERSION) return get_version(r, p);
    if (code == DIOC_REFRESH_GET_DISPLAYINFO) return get_display_info(r, p);
    for (const RegistryQuery& q : kRegistryQueries)
        if (q.code == code) return read_registry_value(r, p, q);
    fail(r, kNotSupported);
}

}  // namespace

// Only W32_DeviceIoControl is dispatched; every other message returns with carry clear.
void RefreshControl(VxdRegs& r) {
    switch (r.EAX) {
        case W32_DeviceIoControl: device_io_control(r); return;
        default: clear_carry(r); return;  // dynamic init and exit included: nothing to do
    }
}
