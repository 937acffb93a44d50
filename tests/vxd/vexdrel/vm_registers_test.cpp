// Restoring a VM's registers: the text and TV timing written back for a DOS VM after a switch to
// VGA, and SR7D on the chips whose display driver owns the hardware state.
#include "platform/win32/processor.h"
#include "tests/vxd/vexdrel/mode_fixture.h"
#include "vxd/vexdrel/handlers.h"

namespace {

using Writes = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// The timing registers in writing order, each set's values as the table of the timing sets gives
// them.
Writes timing(std::initializer_list<std::uint8_t> values) {
    static const std::uint8_t indices[] = {0x00, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x15, 0x16};
    Writes w{{0x11, 0x4D}};
    std::size_t i = 0;
    for (std::uint8_t v : values) w.emplace_back(indices[i++], v);
    return w;
}

TEST_F(ModeTest, TimingReloadForADosVmByTvStandardAndTextMode) {
    BootAndRegister();
    const VMHANDLE dos = vmm::create_vm();
    struct Case {
        const char* what;
        std::uint8_t cr6d, crAf, misc;
        std::uint16_t tv_standard;
        Writes writes;
    };
    Writes text = timing({0x5F, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x9C, 0x8E, 0x96, 0xB9});
    text.emplace_back(0x3B, 0x5C);
    const Case cases[] = {
        {"TV, CRAF bit 0, standard 1", 0x04, 0x01, 0x67, 1, timing({0x78, 0x8E, 0x5F, 0x87, 0xF2, 0x1F, 0xB0, 0x4F, 0x90, 0xF0})},
        {"TV, CRAF bit 0, standard 0", 0x04, 0x01, 0x67, 0, timing({0x71, 0x10, 0x58, 0x8E, 0x6F, 0x2E, 0xEC, 0xCD, 0x90, 0x6E})},
        {"TV, no CRAF bit 0, standard 1", 0x04, 0xFE, 0x63, 1, timing({0x63, 0x82, 0x5A, 0x80, 0x0B, 0x3E, 0xD1, 0xFB, 0x95, 0x05})},
        {"TV, no CRAF bit 0, standard 2", 0x04, 0x00, 0x63, 2, timing({0x74, 0x93, 0x59, 0x91, 0x0B, 0x3E, 0xBE, 0x89, 0x90, 0x0A})},
        {"text mode (Misc Output 67h)", 0x00, 0x01, 0x67, 1, text},
        {"graphics mode: nothing", 0xFB, 0x01, 0x63, 1, {}},
    };
    for (const Case& c : cases) {
        set_crtc(0x6D, c.cr6d);
        set_crtc(0xAF, c.crAf);
        set_crtc(0x11, 0x8E);  // CR00-CR07 protected
        _outp(0x3C2, c.misc);
        rec::put<std::uint16_t>(reinterpret_cast<std::uint8_t*>(display16::cmdbuf()), 0x68, c.tv_standard);
        Slot(POST_HIRES_TO_VGA, dos);  // a reload is pending
        chip::clear_access_log();
        Slot(RESTORE_REGISTERS, dos);
        Writes timing_writes;
        for (auto w : crtc_writes())
            if (w.first < 0x30 || w.first == 0x3B) timing_writes.push_back(w);
        EXPECT_EQ(timing_writes, c.writes) << c.what;
        // The registers took the values (CR11 = 0x4D lifted the protection first).
        for (std::size_t i = 1; i < c.writes.size(); ++i)
            EXPECT_EQ(crtc(c.writes[i].first), c.writes[i].second) << c.what << std::hex << int(c.writes[i].first);
        // Once only, and never for the system VM.
        chip::clear_access_log();
        Slot(RESTORE_REGISTERS, dos);
        Slot(POST_HIRES_TO_VGA, dos);
        Slot(RESTORE_REGISTERS, Get_Sys_VM_Handle());
        for (auto w : crtc_writes()) EXPECT_FALSE(w.first < 0x30 && w.first != 0x11) << c.what;
    }
}

// SR7D = v | (2 when SR01 bit 0 is clear); v = 0x50 when CR3D bit 5 is set, unless SR01 bit 0 is set
// in 800 x 600 with the panel outputs on, else 0x40. Only with CR3D bit 0, and only when the
// display driver owns the hardware state.
TEST_F(ModeTest, Sr7dFollowsCr3dSr01AndThePanelMode) {
    display16::Registration owned;
    owned.hardware_owned = true;
    BootAndRegister(kClass4Chip, owned);
    const VMHANDLE dos = vmm::create_vm();
    struct Case {
        std::uint8_t cr3d, sr01;
        std::uint16_t width, height;
        bool outputs_off;
        std::uint8_t sr7d;
    };
    const Case cases[] = {
        {0x01, 0x00, 1024, 768, false, 0x42}, {0x01, 0x01, 1024, 768, false, 0x40},
        {0x21, 0x00, 1024, 768, false, 0x52}, {0x21, 0x01, 1024, 768, false, 0x50},
        {0x21, 0x01, 800, 600, false, 0x40},  {0x21, 0x01, 800, 600, true, 0x50},
        {0x21, 0x00, 800, 600, false, 0x52},  {0x21, 0x01, 800, 768, false, 0x50},
        {0x21, 0x01, 640, 600, false, 0x50},  {0x20, 0x00, 1024, 768, false, 0x99},
    };
    for (const Case& c : cases) {
        set_crtc(0x3D, c.cr3d);
        set_seq(0x08, 0x06);
        set_seq(0x7D, 0x99);
        set_seq(0x01, c.sr01);
        set_seq(0x08, 0x00);
        vmm::display_info().diXRes = c.width;
        vmm::display_info().diYRes = c.height;
        ModeState.PanelFlags = c.outputs_off ? kPanelOutputsOff : 0;
        Slot(RESTORE_REGISTERS, dos);
        EXPECT_EQ(seq(0x7D), c.sr7d) << std::hex << int(c.cr3d) << " " << int(c.sr01) << " " << std::dec << c.width
                                     << "x" << c.height << (c.outputs_off ? " outputs off" : "");
    }
    // A display driver that leaves the hardware state to Vexdrel: SR7D is not touched.
    display16::Registration plain;
    Register(plain);
    set_crtc(0x3D, 0x21);
    set_seq(0x08, 0x06);
    set_seq(0x7D, 0x99);
    Slot(RESTORE_REGISTERS, dos);
    EXPECT_EQ(seq(0x7D), 0x99);
}

// The system VM's registers from the display driver's registration: CR40 bit 0 and the engine bits
// from the engine mode word's bits 0-1, 2 taken as 1.
TEST_F(ModeTest, TheDesktopsEngineBitsComeFromTheEngineModeWord) {
    const struct {
        std::uint16_t word;
        std::uint8_t cr40;
    } cases[] = {{0, 0x00}, {1, 0x01}, {2, 0x01}, {3, 0x03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        RestartWithEngineModeWord(c.word);
        set_crtc(0x40, 0x00);
        Slot(RESTORE_REGISTERS, Get_Sys_VM_Handle());
        EXPECT_EQ(crtc(0x40) & 0x03, c.cr40);
    }
}

}  // namespace
