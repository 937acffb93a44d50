// The VIP bus as an interface by GUID, and plug and play for its devices at Device_Init.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/record.h"
#include "platform/win32/control.h"
#include "tests/vxd/vexdrel/bus_fixture.h"

namespace {

// Gives the linear address of a function, the form in which the interface records hold entry
// points, so stored pointers can be compared with the real ones.
template <typename F>
std::uint32_t function_address(F* f) {
    return linear_of(reinterpret_cast<const void*>(f));
}

// The listed bytes fill Data4 from its start; the brace initialiser leaves any Data4 byte not
// listed at zero.
GUID guid_of(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::initializer_list<std::uint8_t> d4) {
    GUID g{d1, d2, d3, {}};
    std::copy(d4.begin(), d4.end(), g.Data4);
    return g;
}

TEST(VipInterface, OpenHandsOutTheReferenceGuidAndTheQuery) {
    std::uint8_t record[0x40];
    // Every byte starts as 0xEE, so a field the call leaves alone reads back as 0xEEEEEEEE.
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(InterfaceOpen(0, 1, record), 0u);
    EXPECT_EQ(rec::get<std::uint32_t>(record, 0), 1u);
    // {E3F5D200-6714-11D1-9065-00A02481E06C} as stored: the first three fields little-endian.
    const std::uint8_t reference[16] = {0x00, 0xD2, 0xF5, 0xE3, 0x14, 0x67, 0xD1, 0x11,
                                        0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C};
    EXPECT_EQ(std::memcmp(record + 0x28, reference, 16), 0);
    EXPECT_EQ(rec::get<std::uint32_t>(record, 0x38), function_address(&InterfaceQuery));
    // With a second argument of 1, Open leaves +8 as it found it; the call with 0 just below sets
    // it to 0.
    EXPECT_EQ(rec::get<std::uint32_t>(record, 0x08), 0xEEEEEEEEu);
    EXPECT_EQ(InterfaceOpen(0, 0, record), 0u);
    EXPECT_EQ(rec::get<std::uint32_t>(record, 0x08), 0u);
    // A null record is refused with 0xC000000D rather than written through.
    EXPECT_EQ(InterfaceOpen(0, 1, nullptr), 0xC000000Du);
    // Access checks the cookie at +8 (0).
    EXPECT_EQ(InterfaceAccess(0, record), 0u);
    // Any cookie other than 0 at +8 makes Access fail with the same status as the null record.
    rec::put<std::uint32_t>(record, 0x08, 5);
    EXPECT_EQ(InterfaceAccess(0, record), 0xC000000Du);
}

TEST(VipInterface, QueryAnswersTheBusAndTheTransferSettingsByGuid) {
    struct Case {
        GUID guid;
        std::uint32_t size_word;
        std::uint32_t result;
        // A field of 0 marks a case that stores no entry point to check.
        std::size_t field;       // where an entry point goes (0: none)
        std::uint32_t entry;
        std::uint32_t at8;       // +8 afterwards
    };
    const GUID vip = guid_of(0x57B18CA0, 0x8742, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C});
    const GUID transfer = guid_of(0xD159B540, 0x6E97, 0x11D2, {0x8E, 0x62, 0x00, 0xAA, 0x00, 0xCF, 0xD9, 0x31});
    GUID other = vip;
    // Flipping the low bit of the last byte gives a GUID that matches neither interface, so Query
    // answers 0xC0000002 and leaves +8 untouched.
    other.Data4[7] ^= 1;  // the last byte differs
    const Case cases[] = {
        {vip, 0, 0, 0x10, function_address(&VipBusControl), 0},
        {transfer, 12, 0, 0x04, function_address(&SetTransferLineLimit), function_address(&GetTransferInterfaceValue)},
        {transfer, 8, 0, 0x04, function_address(&SetTransferLineLimit), 0xEEEEEEEE},
        {other, 0, 0xC0000002, 0, 0, 0xEEEEEEEE},
    };
    for (const Case& c : cases) {
        std::uint8_t record[0x20];
        std::memset(record, 0xEE, sizeof record);
        // The size word at +0 decides how much of the transfer record is filled: 12 also gets
        // GetTransferInterfaceValue at +8, while 8 leaves +8 as 0xEE.
        rec::put<std::uint32_t>(record, 0, c.size_word);
        EXPECT_EQ(InterfaceQuery(0, &c.guid, record), c.result);
        if (c.field) {
            EXPECT_EQ(rec::get<std::uint32_t>(record, c.field), c.entry);
        }
        EXPECT_EQ(rec::get<std::uint32_t>(record, 0x08), c.at8);
    }
    // The record is zeroed, so the 0 expected at +0x0C shows Query wrote it, and +0x14 can be
    // checked for the access entry point.
    std::uint8_t record[0x20] = {};
    ASSERT_EQ(InterfaceQuery(0, &vip, record), 0u);
    EXPECT_EQ(rec::get<std::uint32_t>(record, 0x14), function_address(&VipBusAccess));
    EXPECT_EQ(rec::get<std::uint32_t>(record, 0x0C), 0u);
    // The transfer settings: a line limit for the kernel-mode transfer, and the value 31.
    EXPECT_EQ(SetTransferLineLimit(0, 360), 0u);
    // The limit passed to SetTransferLineLimit lands unchanged in
    // KernelVideo.TransferLineOverride.
    EXPECT_EQ(KernelVideo.TransferLineOverride, 360u);
    std::uint32_t value = 0;
    EXPECT_EQ(GetTransferInterfaceValue(0, &value), 0u);
    EXPECT_EQ(value, 31u);
}

class VipEnumerationTest : public BusTest {
protected:
    static std::string string_value(HKEY root, const std::string& path, const std::string& name) {
        win32::RegValue v;
        if (!win32::registry_get(root, path, name, &v)) return "(none)";
        // Going through c_str() cuts the string at its first NUL, so a stored terminator does not
        // spoil the comparison.
        return std::string(v.data.begin(), v.data.end()).c_str();
    }
    static void set_plug_and_play(const std::string& value) {
        // Writes the VIPPlugAndPlay string under HKEY_CURRENT_CONFIG; these tests show "1"
        // enumerating at boot and "0", "" or no value leaving the bus alone.
        win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "VIPPlugAndPlay", value);
    }
};

TEST_F(VipEnumerationTest, TwoDevicesGetRegistryEntries) {
    set_plug_and_play("1");
    chip::vip_attach_device(0, 0x1002ABCD, 0x00000001);
    chip::vip_attach_device(2, 0x0000BEEF, 0xFFFFFFFF);  // a second id of all ones counts as 0
    // Unusual CR40 and CR53 values let the test see that boot restores them after enumeration.
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x40, 0x30);
    chip::vga_set_reg(chip::VgaFile::Crtc, 0x53, 0x01);
    const std::string soft = vmm::devnode_software_key(vmm::display_info().diDevNodeHandle);
    // Entries of earlier boots are replaced; other subkeys stay, as does a PNPID already there.
    win32::registry_create_key(HKEY_LOCAL_MACHINE, soft + "\\ENUM\\VIP_DEADBEEF_00000000");
    win32::registry_create_key(HKEY_LOCAL_MACHINE, soft + "\\ENUM\\Other");
    // The DeviceDesc set here must survive boot, since an existing device key is not rewritten.
    win32::registry_set_string(HKEY_LOCAL_MACHINE, "Enum\\DISPLAY\\VIP_0000BEEF_00000000\\VIP_0000BEEF_00000000",
                               "DeviceDesc", "Tuner");
    ASSERT_TRUE(boot());
    EXPECT_FALSE(win32::registry_key_exists(HKEY_LOCAL_MACHINE, soft + "\\ENUM\\VIP_DEADBEEF_00000000"));
    EXPECT_TRUE(win32::registry_key_exists(HKEY_LOCAL_MACHINE, soft + "\\ENUM\\Other"));
    EXPECT_EQ(string_value(HKEY_LOCAL_MACHINE, soft + "\\ENUM\\VIP_1002ABCD_00000001", "PNPID"), "VIP_1002ABCD_00000001");
    EXPECT_EQ(string_value(HKEY_LOCAL_MACHINE, soft + "\\ENUM\\VIP_0000BEEF_00000000", "PNPID"), "VIP_0000BEEF_00000000");
    const std::string first = "Enum\\DISPLAY\\VIP_1002ABCD_00000001\\VIP_1002ABCD_00000001";
    EXPECT_EQ(string_value(HKEY_LOCAL_MACHINE, first, "DeviceDesc"), "New VIP Device");
    EXPECT_EQ(string_value(HKEY_LOCAL_MACHINE, first, "Class"), "MEDIA");
    // The existing key is left as it is.
    const std::string second = "Enum\\DISPLAY\\VIP_0000BEEF_00000000\\VIP_0000BEEF_00000000";
    EXPECT_EQ(string_value(HKEY_LOCAL_MACHINE, second, "DeviceDesc"), "Tuner");
    EXPECT_EQ(string_value(HKEY_LOCAL_MACHINE, second, "Class"), "(none)");
    // Nothing else; the port is off again and CR40 and CR53 are as they were.
    EXPECT_EQ(win32::registry_subkeys(HKEY_LOCAL_MACHINE, soft + "\\ENUM").size(), 3u);
    EXPECT_EQ(chip::reg32(0xFF00), 0u);
    EXPECT_EQ(crtc(0x40), 0x30);
    EXPECT_EQ(crtc(0x53), 0x01);
    // Each registry key the enumeration opened has been closed again.
    EXPECT_EQ(win32::registry_open_handles(), 0u);
}

TEST_F(VipEnumerationTest, WithoutTheSettingTheBusIsNotTouched) {
    chip::vip_attach_device(0, 0x1002ABCD, 0x00000001);
    // The missing setting must run first, because each later iteration writes a value that stays
    // in the registry.
    const char* const settings[] = {nullptr, "0", ""};  // missing first: the others stay set
    for (const char* setting : settings) {
        SCOPED_TRACE(setting ? setting : "(missing)");
        vmm::reset();
        DisplayMiniResetState();
        chip::set_legacy_window(linear_of(vmm::add_physical_region(0xA0000, 0x20000)));
        if (setting) set_plug_and_play(setting);
        // Clearing the log limits the check below to accesses made by this boot.
        chip::clear_access_log();
        ASSERT_TRUE(boot());
        for (const chip::Access& a : chip::access_log())
            EXPECT_FALSE(a.kind == chip::AccessKind::MmioWrite && a.address >= 0xFF00) << chip::describe(a);
        EXPECT_FALSE(win32::registry_key_exists(HKEY_LOCAL_MACHINE, "Enum\\DISPLAY\\VIP_1002ABCD_00000001"));
    }
}

}  // namespace
