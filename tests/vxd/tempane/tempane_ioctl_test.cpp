// Tempane's device I/O controls: one table from (code, sizes, pointers, registry) to (carry,
// error, output, bytes returned).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vmm/control.h"
#include "vxd/tempane/tempane.h"

namespace {

constexpr DEVNODE kDisplayNode = 0x1000;
constexpr DEVNODE kMonitorNode = 0x2000;
constexpr DEVNODE kEmptyNode = 0x3000;
// The EAX value the driver answers with carry set when it refuses a request. The table expects it
// for an output or input that is too short, for a null buffer and for an unknown code.
constexpr std::uint32_t kNotSupported = 50;

// Makes a 128-byte EDID where byte i is i*7 modulo 256 (byte 40 is 280 - 256 = 24). No byte
// depends on its neighbours, so a shifted or partial copy fails the comparison.
std::vector<std::uint8_t> edid() {
    std::vector<std::uint8_t> e(128);
    for (std::size_t i = 0; i < e.size(); ++i) e[i] = static_cast<std::uint8_t>(i * 7);
    return e;
}

// Each test starts from a reset VMM with three devnodes. The display node has the Driver and Mfg
// strings, and the monitor node has a binary EDID. The empty node exists but has no values, so
// "driver missing" (CR_NO_SUCH_VALUE) is a different case from an unknown devnode such as 0x9999
// (CR_INVALID_DEVNODE).
class Tempane : public testing::Test {
protected:
    void SetUp() override {
        vmm::reset();
        vmm::devnode_set_string(kDisplayNode, "Driver", "DISPLAY\\0001");
        vmm::devnode_set_string(kDisplayNode, "Mfg", "Tarnwell");
        vmm::devnode_set_value(kMonitorNode, "EDID", REG_BINARY, edid());
        vmm::devnode_create(kEmptyNode);
    }
};

// One row per call. in_size and out_size are the sizes written into the call's parameters, not the
// real buffer sizes, and each null_ flag passes nullptr in place of that pointer.
struct IoctlCase {
    const char* what;
    std::uint32_t code;
    DEVNODE devnode;  // input u32
    std::uint32_t in_size, out_size;
    bool null_in, null_out, null_returned;
    bool carry;
    std::uint32_t eax;
    std::vector<std::uint8_t> output;  // expected start of the output buffer
    std::uint32_t returned;            // expected bytes returned (0xEEEEEEEE: untouched)
    std::uint32_t out_size_after;      // the DIOCParams output size afterwards
};

// Includes the terminating NUL, so "Tarnwell" gives 9 bytes and "DISPLAY\0001" gives 13, which
// matches the bytes-returned values the table expects.
std::vector<std::uint8_t> sz(const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s) + 1); }

// The bytes-returned word is seeded with this value, so a row can tell a write from no write.
constexpr std::uint32_t kUntouched = 0xEEEEEEEE;

TEST_F(Tempane, DeviceIoControls) {
    // Open (0) and close (0xFFFFFFFF) succeed and write nothing. Version needs a 4-byte output and
    // EDID needs 129 bytes even though it returns 128. When the value does not fit, the output
    // size afterwards is 13, the size the driver string needs, not the 8 or 4 that was passed.
    const IoctlCase cases[] = {
        {"open", 0, 0, 0, 0, true, true, false, false, 0, {}, kUntouched, 0},
        {"close", 0xFFFFFFFF, 0, 0, 0, true, true, false, false, 0, {}, kUntouched, 0},
        {"version", 1, 0, 0, 4, true, false, false, false, 0, {0x00, 0x01, 0x00, 0x00}, 4, 4},
        {"version, no bytes-returned word", 1, 0, 0, 8, true, false, true, false, 0, {0x00, 0x01}, kUntouched, 8},
        {"version into 2 bytes", 1, 0, 0, 2, true, false, false, true, kNotSupported, {0xCC, 0xCC}, kUntouched, 2},
        {"version into 3 bytes", 1, 0, 0, 3, true, false, false, true, kNotSupported, {0xCC, 0xCC, 0xCC}, kUntouched, 3},
        {"version into no buffer", 1, 0, 0, 4, true, true, false, true, kNotSupported, {}, kUntouched, 4},
        {"driver", 3, kDisplayNode, 4, 64, false, false, false, false, 0, sz("DISPLAY\\0001"), 13, 13},
        {"driver by code 5", 5, kDisplayNode, 4, 64, false, false, false, false, 0, sz("DISPLAY\\0001"), 13, 13},
        {"manufacturer", 4, kDisplayNode, 4, 64, false, false, false, false, 0, sz("Tarnwell"), 9, 9},
        {"EDID", 6, kMonitorNode, 4, 129, false, false, false, false, 0, edid(), 128, 128},
        {"EDID into 128 bytes", 6, kMonitorNode, 4, 128, false, false, false, true, kNotSupported, {0xCC}, kUntouched, 128},
        {"driver missing", 3, kEmptyNode, 4, 64, false, false, false, true, CR_NO_SUCH_VALUE, {0xCC}, kUntouched, 64},
        {"unknown devnode", 4, 0x9999, 4, 64, false, false, false, true, CR_INVALID_DEVNODE, {0xCC}, kUntouched, 64},
        {"driver, value longer than the buffer", 3, kDisplayNode, 4, 8, false, false, false, true, CR_BUFFER_SMALL, {0xCC}, kUntouched, 13},
        {"driver, short input", 3, kDisplayNode, 2, 64, false, false, false, true, kNotSupported, {0xCC}, kUntouched, 64},
        {"driver, 3-byte input", 3, kDisplayNode, 3, 64, false, false, false, true, kNotSupported, {0xCC}, kUntouched, 64},
        {"driver, 3-byte output", 3, kDisplayNode, 4, 3, false, false, false, true, kNotSupported, {0xCC}, kUntouched, 3},
        // A 4-byte output passes the size check; the configuration manager finds it too small.
        {"driver, 4-byte output", 3, kDisplayNode, 4, 4, false, false, false, true, CR_BUFFER_SMALL, {0xCC}, kUntouched, 13},
        {"manufacturer, 3-byte output", 4, kDisplayNode, 4, 3, false, false, false, true, kNotSupported, {0xCC}, kUntouched, 3},
        {"EDID, 3-byte input", 6, kMonitorNode, 3, 129, false, false, false, true, kNotSupported, {0xCC}, kUntouched, 129},
        {"driver, no input buffer", 3, kDisplayNode, 4, 64, true, false, false, true, kNotSupported, {0xCC}, kUntouched, 64},
        {"driver, no output buffer", 3, kDisplayNode, 4, 64, false, true, false, true, kNotSupported, {}, kUntouched, 64},
        {"driver, no bytes-returned word", 3, kDisplayNode, 4, 64, false, false, true, false, 0, sz("DISPLAY\\0001"), kUntouched, 13},
        {"code 7", 7, 0, 0, 64, true, false, false, true, kNotSupported, {0xCC}, kUntouched, 64},
        {"code -2", 0xFFFFFFFE, 0, 0, 64, true, false, false, true, kNotSupported, {0xCC}, kUntouched, 64},
    };
    for (const IoctlCase& c : cases) {
        SCOPED_TRACE(c.what);
        // 256 bytes of 0xCC is more than any out_size in the table. An expected output of {0xCC}
        // therefore means the first byte was left alone.
        std::vector<std::uint8_t> out(256, 0xCC);
        // The devnode travels as the 4-byte input buffer. in_size 2 or 3 truncates it only in the
        // parameters.
        std::uint32_t in = c.devnode;
        std::uint32_t returned = kUntouched;
        const vmm::DiocResult r = vmm::device_io_control(&TEMPANE_DDB, c.code, c.null_in ? nullptr : &in, c.in_size,
                                                         c.null_out ? nullptr : out.data(), c.out_size,
                                                         c.null_returned ? nullptr : &returned);
        EXPECT_EQ(r.carry, c.carry);
        EXPECT_EQ(r.eax, c.eax);
        // Only the first output.size() bytes are compared. An empty expected output checks no
        // bytes.
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + c.output.size()), c.output);
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(r.params.cbOutBuffer, c.out_size_after);
    }
}

// Fills the platform's display record with the pattern 0x10+i and sets two fields. It then copies
// the record back, so vdd_record holds the stored bytes including those fields. Code 2 with a
// 50-byte output must copy bytes 2-49 unchanged, put 50 in the header size, write nothing past
// byte 49, and leave the returned word untouched.
TEST_F(Tempane, DisplayInfoIsTheWindows95Record) {
    std::uint8_t vdd_record[74];
    for (int i = 0; i < 74; ++i) vdd_record[i] = static_cast<std::uint8_t>(0x10 + i);
    std::memcpy(&vmm::display_info(), vdd_record, sizeof vdd_record);
    vmm::display_info().diXRes = 1280;
    vmm::display_info().diMonitorDevNodeHandle = kMonitorNode;
    std::memcpy(vdd_record, &vmm::display_info(), sizeof vdd_record);
    std::vector<std::uint8_t> out(80, 0xCC);
    std::uint32_t returned = kUntouched;
    vmm::DiocResult r = vmm::device_io_control(&TEMPANE_DDB, 2, nullptr, 0, out.data(), 50, &returned);
    EXPECT_FALSE(r.carry);
    DISPLAYINFO info;
    std::memcpy(&info, out.data(), sizeof info);
    EXPECT_EQ(info.diHdrSize, 50);
    EXPECT_EQ(info.diXRes, 1280);
    EXPECT_EQ(info.diMonitorDevNodeHandle, kMonitorNode);
    EXPECT_EQ(out[50], 0xCC);  // nothing past the 50 bytes
    // Starts at byte 2 because bytes 0-1 hold diHdrSize, which the driver replaces with 50.
    for (int i = 2; i < 50; ++i) EXPECT_EQ(out[i], vdd_record[i]) << i;
    for (int i = 50; i < 80; ++i) EXPECT_EQ(out[i], 0xCC) << i;
    EXPECT_EQ(returned, kUntouched);

    // One byte short of 50 is refused with carry set and kNotSupported.
    r = vmm::device_io_control(&TEMPANE_DDB, 2, nullptr, 0, out.data(), 49, &returned);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.eax, kNotSupported);
}

// The descriptor declares no V86 or PM API, no service table and no Win32 services. Its only entry
// point is the control procedure RefreshControl.
TEST(TempaneDescriptor, Fields) {
    const VxD_Desc_Block& d = TEMPANE_DDB;
    EXPECT_EQ(d.DDB_Next, 0u);
    EXPECT_EQ(d.DDB_SDK_Version, 0x0400);
    EXPECT_EQ(d.DDB_Req_Device_Number, 0);
    EXPECT_EQ(d.DDB_Dev_Major_Version, 1);
    EXPECT_EQ(d.DDB_Dev_Minor_Version, 0);
    EXPECT_EQ(d.DDB_Flags, 0);
    EXPECT_EQ(d.DDB_Init_Order, 0x80000000u);
    EXPECT_EQ(d.DDB_Control_Proc, RefreshControl);
    EXPECT_EQ(d.DDB_V86_API_Proc | d.DDB_PM_API_Proc | d.DDB_V86_API_CSIP | d.DDB_PM_API_CSIP, 0u);
    EXPECT_EQ(d.DDB_Service_Table_Ptr, nullptr);
    EXPECT_EQ(d.DDB_Service_Table_Size, 0u);
    EXPECT_EQ(d.DDB_Win32_Service_Table, 0u);
}

// The device name is compared as eight characters padded with a space. DDB_Size is checked after
// the unload, so the load and unload must leave it at 0x50.
TEST_F(Tempane, LoadsAndUnloadsDynamically) {
    EXPECT_EQ(vmm::device_name(&TEMPANE_DDB), "TEMPANE ");
    EXPECT_TRUE(vmm::load_dynamic_device(&TEMPANE_DDB));
    EXPECT_TRUE(vmm::unload_dynamic_device(&TEMPANE_DDB));
    EXPECT_EQ(TEMPANE_DDB.DDB_Size, 0x50u);
}

}  // namespace
