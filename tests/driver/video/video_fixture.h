// The driver bound to a stand-in display driver, with helpers for the video area: register
// writes as the chip received them, placed overlay surfaces, the display driver's words and its
// panel record.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "driver/video/load_state.h"
#include "driver/video/streams.h"
#include "driver/video/video_callbacks.h"
#include "platform/chip/vga.h"
#include "platform/ddraw/ddrawi_video.h"
#include "tests/driver/ddraw/ddraw_fixture.h"

class VideoFixture : public DdrawFixture {
protected:
    using VgaFile = chip::VgaFile;

    void SetUp() override {
        DdrawFixture::SetUp();
        ResetVideoLoadState();
    }
    // A short frame keeps the retrace waits short.
    void Begin(bool second_heap = false) {
        DdrawFixture::Begin(second_heap);
        chip::vga_set_timing({1000, 525, 480, 490, 492});
        chip::clear_access_log();
    }

    // ---- The display driver's words and records --------------------------------------------
    std::uint32_t& Word(display16::Word w) { return *display16::word(w); }
    std::uint8_t* Panel() { return reinterpret_cast<std::uint8_t*>(display16::word(display16::Word::PanelRecord)); }
    // The panel record: +2 size (width << 16 | height), +6 state byte, +8 mode word.
    void SetPanel(std::uint32_t width, std::uint32_t height, std::uint8_t state, std::uint32_t mode) {
        rec::put<std::uint32_t>(Panel(), 2, (width << 16) | height);
        rec::put<std::uint8_t>(Panel(), 6, state);
        rec::put<std::uint32_t>(Panel(), 8, mode);
    }
    std::uint32_t PanelMode() { return rec::get<std::uint32_t>(Panel(), 8); }
    std::uint32_t RecordWord(std::size_t offset) { return rec::get<std::uint32_t>(sd, offset); }
    void SetRecordWord(std::size_t offset, std::uint32_t v) { rec::put<std::uint32_t>(sd, offset, v); }
    std::uint32_t CmdBufWord(std::size_t offset) { return rec::get<std::uint32_t>(cb(), offset); }

    // ---- Registers -------------------------------------------------------------------------
    static std::uint8_t Cr(std::uint8_t i) { return chip::vga_reg(VgaFile::Crtc, i); }
    static std::uint8_t Sr(std::uint8_t i) { return chip::vga_reg(VgaFile::Sequencer, i); }
    static void SetCr(std::uint8_t i, std::uint8_t v) { chip::vga_set_reg(VgaFile::Crtc, i, v); }
    static void SetSr(std::uint8_t i, std::uint8_t v) { chip::vga_set_reg(VgaFile::Sequencer, i, v); }
    static std::uint32_t Reg(std::uint32_t offset) { return chip::reg32(offset); }

    // Every register write that reached its register, in order: "CR67=0C", "SR08=06" for the
    // indexed registers (locked writes marked), "8180=05000000" for the memory-mapped streams
    // and video-port registers.
    static std::vector<std::string> Writes() {
        std::vector<std::string> out;
        char buf[40];
        for (const chip::Access& a : chip::access_log()) {
            if (a.kind == chip::AccessKind::PortWrite && a.reach.indexed) {
                const bool word = a.size == 2;
                const std::uint8_t value = static_cast<std::uint8_t>(word ? a.value >> 8 : a.value);
                if (!word && (a.address == 0x3D4 || a.address == 0x3C4)) continue;
                std::snprintf(buf, sizeof buf, "%s%02X=%02X%s", a.reach.file == VgaFile::Crtc ? "CR" : "SR",
                              a.reach.index, value, a.reach.blocked == chip::Blocked::No ? "" : " (locked)");
                out.push_back(buf);
            } else if (a.kind == chip::AccessKind::MmioWrite &&
                       ((a.address >= 0x8180 && a.address < 0x8400) || (a.address >= 0xFF00 && a.address <= 0xFFFF) ||
                        (a.address >= 0x48C00 && a.address < 0x48C20))) {
                std::snprintf(buf, sizeof buf, "%04X=%08X", a.address, a.value);
                out.push_back(buf);
            }
        }
        return out;
    }
    static std::string Hex(std::uint32_t reg, std::uint32_t v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%04X=%08X", reg, v);
        return buf;
    }

    // ---- Surfaces ----------------------------------------------------------------------------
    // Switches the streams processor on as the first overlay does.
    void StreamsOnNow() {
        StreamsOn(sd);
        chip::clear_access_log();
        chip::clear_commands();
    }
};
