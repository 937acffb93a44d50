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

// A ROM whose texts "ABCDEFGH" (0x300) and "12345678" (0x320) a marker block at `at` points to.
std::vector<std::uint8_t> marker_rom(std::size_t at, std::uint8_t skew = 0, std::uint8_t byte4 = 0) {
    auto rom = blank_rom();
    rom.resize(0x8010);  // room for a block that runs past the 32 KB
    put_marker(rom, at, 0x300, 0x320, skew, byte4);
    put_text(rom, 0x300, "ABCDEFGH");
    put_text(rom, 0x320, "12345678");
    rom.resize(0x8000);
    return rom;
}

// A ROM with `signature` at 0x160 and the offsets of "TEXTONE!" and "TEXTTWO!" at 0x178/0x17A.
std::vector<std::uint8_t> fallback_rom(std::uint16_t signature, std::vector<std::uint8_t> rom = blank_rom()) {
    put_word(rom, 0x160, signature);
    put_word(rom, 0x178, 0x400);
    put_word(rom, 0x17A, 0x410);
    put_text(rom, 0x400, "TEXTONE!");
    put_text(rom, 0x410, "TEXTTWO!");
    return rom;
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
    cases.push_back({"fallback offsets", fallback_rom(0x33BD), false, "TEXTONE!", "TEXTTWO!"});
    // The marker is looked for at offsets that are multiples of 4 only.
    for (std::size_t at : {0x201, 0x202, 0x203}) cases.push_back({"marker off the 4-byte steps", marker_rom(at), true, "", ""});
    cases.push_back({"marker at 0x204, not a multiple of 8", marker_rom(0x204), false, "ABCDEFGH", "12345678"});
    cases.push_back({"marker block past the 32 KB", marker_rom(0x7FF8), true, "", ""});
    {
        // The checksum covers exactly the 10 bytes from the marker.
        auto rom = marker_rom(0x200);
        rom[0x20A] = 0x99;
        rom[0x1FF] = 0x77;
        cases.push_back({"bytes around the marker block", rom, false, "ABCDEFGH", "12345678"});
    }
    // A marker that fails its checks decides: neither the fallback offsets nor a later good
    // marker are looked at.
    cases.push_back({"bad marker with fallback offsets", fallback_rom(0x33BD, marker_rom(0x200, 1)), true, "", ""});
    for (std::uint8_t byte4 : {0, 7}) {
        auto rom = marker_rom(0x200, byte4 ? 0 : 1, byte4);
        put_marker(rom, 0x280, 0x300, 0x320);
        cases.push_back({byte4 ? "byte 4 not zero, good marker after it" : "bad checksum, good marker after it", rom,
                         true, "", ""});
    }
    for (std::uint16_t signature : {0x33BC, 0x33BE, 0xBD33})
        cases.push_back({"another fallback signature", fallback_rom(signature), true, "", ""});
    {
        // Text 1 is 12 bytes only when its ninth byte is 'E'.
        auto rom = marker_rom(0x200);
        put_text(rom, 0x300, "ABCDEFGEF2.1");  // eighth byte 'E', ninth 'F'
        cases.push_back({"eighth byte E", rom, false, "ABCDEFGE", "12345678"});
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
