// The video BIOS's identification texts: marker with checksum, the fallback offsets, and ROMs
// where they are missing or point outside the ROM.
#include <cstring>
#include <string>
#include <vector>

#include "tests/vxd/vexdrel/vexdrel_fixture.h"

namespace {

std::vector<std::uint8_t> blank_rom() { return std::vector<std::uint8_t>(0x8000, 0x00); }

void put_text(std::vector<std::uint8_t>& rom, std::size_t at, const char* text) {
    std::memcpy(rom.data() + at, text, std::strlen(text));
}
void put_word(std::vector<std::uint8_t>& rom, std::size_t at, std::uint16_t v) {
    rom[at] = static_cast<std::uint8_t>(v);
    rom[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The marker block at `at`: "_BI_", 0, a byte that makes the 10 bytes sum to 0 (+ `skew`), offsets.
void put_marker(std::vector<std::uint8_t>& rom, std::size_t at, std::uint16_t text1, std::uint16_t text2,
                std::uint8_t skew = 0, std::uint8_t byte4 = 0) {
    put_text(rom, at, "_BI_");
    rom[at + 4] = byte4;
    put_word(rom, at + 6, text1);
    put_word(rom, at + 8, text2);
    rom[at + 5] = 0;
    std::uint8_t sum = 0;
    for (int i = 0; i < 10; ++i) sum = static_cast<std::uint8_t>(sum + rom[at + i]);
    rom[at + 5] = static_cast<std::uint8_t>(-sum + skew);
}

struct RomCase {
    const char* what;
    std::vector<std::uint8_t> rom;  // empty: no ROM mapped
    bool missing;
    std::string text1, text2;
};

std::vector<RomCase> rom_cases() {
    std::vector<RomCase> cases;
    {
        auto rom = blank_rom();
        put_marker(rom, 0x200, 0x300, 0x320);
        put_text(rom, 0x300, "VANT-391E2.1");  // ninth byte 'E': 12 bytes
        put_text(rom, 0x320, "V1.02.07xyz");
        cases.push_back({"marker, long text", rom, false, "VANT-391E2.1", "V1.02.07"});
    }
    {
        auto rom = blank_rom();
        put_marker(rom, 0x7FF4, 0x300, 0x320);  // the last place a marker block fits
        put_text(rom, 0x300, "ABCDEFGH-JKL");
        put_text(rom, 0x320, "12345678");
        cases.push_back({"marker at the end, short text", rom, false, "ABCDEFGH", "12345678"});
    }
    {
        auto rom = blank_rom();
        put_marker(rom, 0x200, 0x300, 0x320, 1);
        put_text(rom, 0x300, "ABCDEFGH");
        cases.push_back({"bad checksum", rom, true, "", ""});
    }
    {
        auto rom = blank_rom();
        put_marker(rom, 0x200, 0x300, 0x320, 0, 7);
        cases.push_back({"marker byte 4 not zero", rom, true, "", ""});
    }
    {
        auto rom = blank_rom();
        put_word(rom, 0x160, 0x33BD);
        put_word(rom, 0x178, 0x400);
        put_word(rom, 0x17A, 0x410);
        put_text(rom, 0x400, "TEXTONE!");
        put_text(rom, 0x410, "TEXTTWO!");
        cases.push_back({"fallback offsets", rom, false, "TEXTONE!", "TEXTTWO!"});
    }
    cases.push_back({"neither marker nor fallback", blank_rom(), true, "", ""});
    cases.push_back({"no ROM", {}, true, "", ""});
    {
        auto rom = blank_rom();
        put_marker(rom, 0x200, 0x7FFC, 0x320);  // text 1 would run past the ROM
        cases.push_back({"text outside the ROM", rom, true, "", ""});
    }
    {
        auto rom = blank_rom();
        put_marker(rom, 0x200, 0x300, 0xFFF8);  // text 2 far outside
        cases.push_back({"second text outside the ROM", rom, true, "", ""});
    }
    return cases;
}

TEST_F(VexdrelTest, BiosIdentificationTexts) {
    for (const RomCase& c : rom_cases()) {
        SCOPED_TRACE(c.what);
        vmm::reset();
        DisplayMiniResetState();
        if (!c.rom.empty()) vmm::set_video_rom(c.rom);
        ASSERT_TRUE(boot());  // the texts never refuse the load
        EXPECT_EQ(Device.BiosIdMissing, c.missing ? 1 : 0);
        EXPECT_EQ(std::string(Device.BiosIdText1, strnlen(Device.BiosIdText1, 16)), c.text1);
        EXPECT_EQ(std::string(Device.BiosIdText2, strnlen(Device.BiosIdText2, 16)), c.text2);
    }
}

}  // namespace
