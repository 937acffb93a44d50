// The two queries of the registration entry: CL = 96h copies the BIOS identification texts into
// the client's buffer, CL = 98h answers the refresh rate of the resolution in the client's buffer
// by putting it into the registry for the moment of the question.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/control_memory.h"
#include "tests/vxd/vexdrel/registration_fixture.h"

namespace {

// A video ROM naming the board through the offsets at its fixed place.
std::vector<std::uint8_t> board_rom() {
    std::vector<std::uint8_t> rom(0x8000, 0x00);
    rom[0x160] = 0xBD, rom[0x161] = 0x33;
    rom[0x178] = 0x00, rom[0x179] = 0x02;  // text 1 at 200h
    rom[0x17A] = 0x00, rom[0x17B] = 0x03;  // text 2 at 300h
    std::memcpy(&rom[0x200], "VANTOR4 E1.05", 13);  // ninth byte 'E': 12 bytes
    std::memcpy(&rom[0x300], "10/02/98", 8);
    return rom;
}

class Queries : public RegistrationTest {
protected:
    void SetUp() override {
        RegistrationTest::SetUp();
        vmm::set_video_rom(board_rom());
        std::memset(buffer, 0xCC, sizeof buffer);
        selector = static_cast<std::uint16_t>(win32::selector_publish(buffer, sizeof buffer - 1) >> 16);
    }
    // The client's registers for a query with ES:DI at `offset` in the buffer.
    Client_Reg_Struc Query(std::uint8_t cl, std::uint16_t offset = 0) const {
        Client_Reg_Struc c{};
        c.Client_ECX = 0x12340000u | cl;
        c.Client_ES = selector;
        c.Client_EDI = 0xABCD0000u | offset;
        c.Client_EAX = 0x5555AAAA;
        return c;
    }
    // Boots with `Resolution` in the current user's settings and a current mode of 800x600 at 75 Hz
    // (at most 85 Hz).
    void BootWithResolution(const std::vector<std::uint8_t>& resolution) {
        win32::registry_reset();
        win32::registry_set(HKEY_CURRENT_USER, "Display\\Settings", "Resolution", REG_SZ, resolution);
        vmm::set_resolution_refresh("800,600", 75);
        vmm::display_info().diRefreshRateMax = 85;
        ASSERT_TRUE(boot());
    }
    std::uint8_t buffer[64];
    std::uint16_t selector = 0;
};

TEST_F(Queries, IdentificationTextsGoIntoTheClientsBuffer) {
    ASSERT_TRUE(boot());
    ASSERT_EQ(Device.BiosIdMissing, 0);
    const Client_Reg_Struc after = display16::register_display_driver(Query(0x96, 4));
    EXPECT_EQ(after.Client_EAX, linear_of(buffer + 4));
    const char expected[36] = "VANTOR4 E1.0\0\0\0\0\0" "10/02/98\0\0\0\0\0\0\0\0\0\0";
    EXPECT_EQ(std::memcmp(buffer + 4, expected, 35), 0);
    EXPECT_EQ(buffer[3], 0xCC);
    EXPECT_EQ(buffer[39], 0xCC);
    EXPECT_EQ(Driver.DriverRegistered, 0);  // a query is no registration
}

TEST_F(Queries, IdentificationTextsNotCopiedWithoutTextsOrBuffer) {
    vmm::set_video_rom(std::vector<std::uint8_t>(0x8000, 0));  // no marker, no signature
    ASSERT_TRUE(boot());
    ASSERT_EQ(Device.BiosIdMissing, 1);
    Client_Reg_Struc after = display16::register_display_driver(Query(0x96));
    EXPECT_EQ(after.Client_EAX, 0x5555AAAAu);
    EXPECT_EQ(buffer[0], 0xCC);

    SetUp();
    ASSERT_TRUE(boot());
    Client_Reg_Struc none = Query(0x96);
    none.Client_ES = 0;
    none.Client_EDI = 0xFFFF0000u;  // DI = 0
    after = display16::register_display_driver(none);
    EXPECT_EQ(after.Client_EAX, 0x5555AAAAu);
    // A segment that cannot be mapped: EAX = -1 and nothing written.
    Client_Reg_Struc unknown = Query(0x96);
    unknown.Client_ES = 0x7FF7;
    after = display16::register_display_driver(unknown);
    EXPECT_EQ(after.Client_EAX, 0xFFFFFFFFu);
    EXPECT_EQ(buffer[0], 0xCC);
}

// The client's buffer must hold all of a query's bytes (35 written for 96h, 16 read for 98h)
// within its segment's limit, whether an LDT selector, a GDT selector with a byte limit or one
// with a limit in 4 KB pages; a buffer that ends before is answered as a bad selector (96h: EAX =
// -1, nothing written; 98h: the current settings' rate, the setting not replaced).
TEST_F(Queries, ABufferMustLieWhollyWithinItsSegment) {
    enum Segment { Ldt, GdtBytes, GdtPages };
    struct Case {
        const char* what;
        std::uint8_t cl;
        Segment segment;
        std::uint32_t limit;
        std::uint16_t di;
        bool fits;
    } const cases[] = {
        {"96h, last byte at the limit", 0x96, Ldt, 63, 29, true},
        {"96h, last byte one past the limit", 0x96, Ldt, 63, 30, false},
        {"96h, first byte at the limit", 0x96, Ldt, 63, 63, false},
        {"96h, GDT byte limit, last byte at it", 0x96, GdtBytes, 40, 6, true},
        {"96h, GDT byte limit, one past it", 0x96, GdtBytes, 40, 7, false},
        {"96h, GDT page limit, last byte at it", 0x96, GdtPages, 0xFFF, 0xFFF - 34, true},
        {"96h, GDT page limit, one past it", 0x96, GdtPages, 0xFFF, 0xFFF - 33, false},
        {"98h, last byte at the limit", 0x98, Ldt, 63, 48, true},
        {"98h, last byte one past the limit", 0x98, Ldt, 63, 49, false},
        {"98h, GDT byte limit, one past it", 0x98, GdtBytes, 40, 26, false},
        {"98h, GDT page limit, last byte at it", 0x98, GdtPages, 0xFFF, 0xFFF - 15, true},
    };
    const std::vector<std::uint8_t> current = {'1', '0', '2', '4', ',', '7', '6', '8', 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        BootWithResolution(current);
        if (HasFatalFailure()) return;
        std::vector<std::uint8_t> memory(0x1000 + 64, 0xCC);
        std::memcpy(memory.data() + c.di, "800,600\0\0\0\0\0\0\0\0", 16);
        const std::vector<std::uint8_t> before = memory;
        Client_Reg_Struc query = Query(c.cl, c.di);
        if (c.segment == Ldt) {
            query.Client_ES = static_cast<WORD>(win32::selector_publish(memory.data(), c.limit) >> 16);
        } else {
            std::uint32_t low = 0, high = 0;
            _BuildDescriptorDWORDs(linear_of(memory.data()), c.limit, 0xF2, c.segment == GdtPages ? 0x80 : 0x00, 0,
                                   &low, &high);
            query.Client_ES = static_cast<WORD>(_Allocate_GDT_Selector(low, high, 0));
        }
        const Client_Reg_Struc after = display16::register_display_driver(query);
        if (c.cl == 0x96) {
            EXPECT_EQ(after.Client_EAX, c.fits ? linear_of(memory.data() + c.di) : 0xFFFFFFFFu);
            EXPECT_EQ(memory != before, c.fits);
        } else {
            EXPECT_EQ(after.Client_EAX, c.fits ? 75u : 85u);
        }
        win32::RegValue v;
        ASSERT_TRUE(win32::registry_get(HKEY_CURRENT_USER, "Display\\Settings", "Resolution", &v));
        EXPECT_EQ(v.data, current);
        if (c.segment != Ldt) _Free_GDT_Selector(query.Client_ES, 0);
    }
}

// The buffer's segment must also be one the query may use: writable for the 35 bytes 96h writes,
// readable for the 16 bytes 98h reads; another one is answered as a bad selector.
TEST_F(Queries, ABufferMustLieInAUsableSegment) {
    const std::vector<std::uint8_t> current = {'1', '0', '2', '4', ',', '7', '6', '8', 0};
    for (const SegmentKind& c : kSegmentKinds) {
        for (const std::uint8_t cl : {std::uint8_t{0x96}, std::uint8_t{0x98}}) {
            SCOPED_TRACE(std::string(c.what) + (cl == 0x96 ? ", 96h" : ", 98h"));
            SetUp();
            BootWithResolution(current);
            if (HasFatalFailure()) return;
            std::vector<std::uint8_t> memory(64, 0xCC);
            std::memcpy(memory.data(), "800,600\0\0\0\0\0\0\0\0", 16);
            const std::vector<std::uint8_t> before = memory;
            Client_Reg_Struc query = Query(cl, 0);
            std::uint32_t low = 0, high = 0;
            _BuildDescriptorDWORDs(linear_of(memory.data()), 40, c.access, 0x00, 0, &low, &high);
            query.Client_ES = static_cast<WORD>(_Allocate_GDT_Selector(low, high, 0));
            const Client_Reg_Struc after = display16::register_display_driver(query);
            if (cl == 0x96) {
                EXPECT_EQ(after.Client_EAX, c.writable ? linear_of(memory.data()) : 0xFFFFFFFFu);
                EXPECT_EQ(memory != before, c.writable);
            } else {
                EXPECT_EQ(after.Client_EAX, c.readable ? 75u : 85u);
            }
            _Free_GDT_Selector(query.Client_ES, 0);
        }
    }
}

struct RefreshCase {
    const char* what;
    HKEY root;                  // where `Resolution` is (null: nowhere)
    std::vector<std::uint8_t> current;
    const char* asked;          // 16 bytes from the client
    std::uint32_t rate;
};

std::vector<std::uint8_t> bytes_of(const char* s, std::size_t n) { return std::vector<std::uint8_t>(s, s + n); }

TEST_F(Queries, RefreshRateOfAResolutionLeavesTheSettingAsItWas) {
    const RefreshCase cases[] = {
        {"current user", HKEY_CURRENT_USER, bytes_of("1024,768", 9), "800,600", 75},
        {"current configuration", HKEY_CURRENT_CONFIG, bytes_of("1024,768", 9), "800,600", 75},
        {"stored without its terminator", HKEY_CURRENT_USER, bytes_of("1024,768", 8), "640,480", 60},
        {"sixteen characters asked", HKEY_CURRENT_USER, bytes_of("1024,768", 9), "1280,1024,60Hz,x", 72},
        {"no Resolution value: the current settings' rate", nullptr, {}, "800,600", 85},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        win32::registry_reset();
        vmm::set_resolution_refresh("800,600", 75);
        vmm::set_resolution_refresh("640,480", 60);
        vmm::set_resolution_refresh("1280,1024,60Hz,x", 72);
        vmm::display_info().diRefreshRateMax = 85;
        if (c.root) win32::registry_set(c.root, "Display\\Settings", "Resolution", REG_SZ, c.current);
        else win32::registry_create_key(HKEY_CURRENT_USER, "Display\\Settings");
        ASSERT_TRUE(boot());
        std::memset(buffer, 0, 16);
        std::memcpy(buffer, c.asked, std::strlen(c.asked));
        const Client_Reg_Struc after = display16::register_display_driver(Query(0x98));
        EXPECT_EQ(after.Client_EAX, c.rate);
        win32::RegValue v;
        if (c.root) {
            ASSERT_TRUE(win32::registry_get(c.root, "Display\\Settings", "Resolution", &v));
            EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ));
            EXPECT_EQ(v.data, c.current);  // byte-identical, with the length it had
        } else {
            EXPECT_FALSE(win32::registry_get(HKEY_CURRENT_USER, "Display\\Settings", "Resolution", &v));
            EXPECT_FALSE(win32::registry_get(HKEY_CURRENT_CONFIG, "Display\\Settings", "Resolution", &v));
        }
        EXPECT_EQ(win32::registry_open_handles(), 0u);
    }
}

}  // namespace
