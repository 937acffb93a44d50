// The chip's VGA register files behind the VGA ports, with the extended-register locks.
#include <array>
#include <bitset>

#include "platform/chip/access_log.h"
#include "platform/chip/vga.h"
#include "platform/chip/vga_internal.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

struct VgaState {
    std::array<std::array<std::uint8_t, 256>, 4> regs{};
    std::array<std::bitset<256>, 4> read_only{};
    std::array<std::uint8_t, 4> index{};  // CRTC, sequencer, graphics, attribute
    bool attr_data_next = false;          // attribute flip-flop: false = index, true = data
    std::uint8_t misc_output = 0x67;
    std::uint8_t feature_control = 0;
    std::uint8_t vga_enable = 1;
    std::uint8_t port80 = 0;
    std::array<std::uint8_t, 256 * 3> dac{};
    std::uint8_t dac_mask = 0xFF;
    std::uint8_t dac_write_index = 0, dac_read_index = 0;
    int dac_write_component = 0, dac_read_component = 0;
    bool dac_reading = false;
};

VgaState& vga() {
    static VgaState s;
    return s;
}

std::size_t slot(VgaFile f) { return static_cast<std::size_t>(f); }

void reset_state() {
    VgaState& s = vga();
    s = VgaState{};
    for (std::uint8_t i : {0x2D, 0x2E, 0x2F, 0x30, 0x36}) s.read_only[slot(VgaFile::Crtc)].set(i);
    vga_set_identity(0xE1, 0x8A, 0x22, 0x01);
    s.regs[slot(VgaFile::Crtc)][0x36] = 0x8E;
    vga_timing_reset();
    vga_attach();
}

struct RegisterReset {
    RegisterReset() {
        on_reset(reset_state);
        reset_state();
    }
} register_reset;

bool mono() { return (vga().misc_output & 1) == 0; }
bool is_crtc_port(std::uint16_t port, std::uint16_t color_port) {
    return port == (mono() ? color_port - 0x20 : color_port);
}

// Whether a write through the ports reaches the register.
bool write_allowed(VgaFile f, std::uint8_t index) {
    const VgaState& s = vga();
    if (s.read_only[slot(f)].test(index)) return false;
    if (f == VgaFile::Crtc) {
        const auto& cr = s.regs[slot(VgaFile::Crtc)];
        if (index >= 0x2D && index <= 0x3F && index != 0x38 && index != 0x39) return cr[0x38] == 0x48;
        if (index >= 0x40) return cr[0x39] == 0xA5 || cr[0x39] == 0xA0;
    }
    if (f == VgaFile::Sequencer && index >= 0x09) return s.regs[slot(VgaFile::Sequencer)][0x08] == 0x06;
    return true;
}

void write_reg(VgaFile f, std::uint8_t value) {
    VgaState& s = vga();
    const std::uint8_t index = s.index[slot(f)];
    if (!write_allowed(f, index)) return;
    auto& r = s.regs[slot(f)];
    if (f == VgaFile::Crtc && index <= 0x07 && (r[0x11] & 0x80)) {
        if (index == 0x07) r[7] = static_cast<std::uint8_t>((r[7] & ~0x10) | (value & 0x10));
        return;
    }
    r[index] = value;
}

std::uint8_t read_reg(VgaFile f) { return vga().regs[slot(f)][vga().index[slot(f)]]; }

std::uint8_t dac_read() {
    VgaState& s = vga();
    const std::uint8_t v = s.dac[s.dac_read_index * 3 + s.dac_read_component];
    if (++s.dac_read_component == 3) {
        s.dac_read_component = 0;
        ++s.dac_read_index;
    }
    return v;
}

void dac_write(std::uint8_t value) {
    VgaState& s = vga();
    s.dac[s.dac_write_index * 3 + s.dac_write_component] = value & 0x3F;
    if (++s.dac_write_component == 3) {
        s.dac_write_component = 0;
        ++s.dac_write_index;
    }
}

std::uint8_t read_port(std::uint16_t port) {
    VgaState& s = vga();
    switch (port) {
        case 0x80: return s.port80;
        case 0x3C0: return s.index[slot(VgaFile::Attribute)];
        case 0x3C1: return s.regs[slot(VgaFile::Attribute)][s.index[slot(VgaFile::Attribute)] & 0x1F];
        case 0x3C2: return 0x10;  // input status 0: monitor sense
        case 0x3C3: return s.vga_enable;
        case 0x3C4: return s.index[slot(VgaFile::Sequencer)];
        case 0x3C5: return read_reg(VgaFile::Sequencer);
        case 0x3C6: return s.dac_mask;
        case 0x3C7: return s.dac_reading ? 0x03 : 0x00;
        case 0x3C8: return s.dac_write_index;
        case 0x3C9: return dac_read();
        case 0x3CA: return s.feature_control;
        case 0x3CC: return s.misc_output;
        case 0x3CE: return s.index[slot(VgaFile::Graphics)];
        case 0x3CF: return read_reg(VgaFile::Graphics);
        default: break;
    }
    if (is_crtc_port(port, 0x3D4)) return s.index[slot(VgaFile::Crtc)];
    if (is_crtc_port(port, 0x3D5)) return read_reg(VgaFile::Crtc);
    if (is_crtc_port(port, 0x3DA)) {
        s.attr_data_next = false;
        return vga_input_status1();
    }
    return 0xFF;
}

void write_port(std::uint16_t port, std::uint8_t value) {
    VgaState& s = vga();
    switch (port) {
        case 0x80: s.port80 = value; return;
        case 0x3C0:
            if (s.attr_data_next) {
                s.regs[slot(VgaFile::Attribute)][s.index[slot(VgaFile::Attribute)] & 0x1F] = value;
            } else {
                s.index[slot(VgaFile::Attribute)] = value & 0x3F;
            }
            s.attr_data_next = !s.attr_data_next;
            return;
        case 0x3C2: s.misc_output = value; return;
        case 0x3C3: s.vga_enable = value; return;
        case 0x3C4: s.index[slot(VgaFile::Sequencer)] = value; return;
        case 0x3C5: write_reg(VgaFile::Sequencer, value); return;
        case 0x3C6: s.dac_mask = value; return;
        case 0x3C7:
            s.dac_read_index = value;
            s.dac_read_component = 0;
            s.dac_reading = true;
            return;
        case 0x3C8:
            s.dac_write_index = value;
            s.dac_write_component = 0;
            s.dac_reading = false;
            return;
        case 0x3C9: dac_write(value); return;
        case 0x3CE: s.index[slot(VgaFile::Graphics)] = value; return;
        case 0x3CF: write_reg(VgaFile::Graphics, value); return;
        default: break;
    }
    if (is_crtc_port(port, 0x3D4)) s.index[slot(VgaFile::Crtc)] = value;
    else if (is_crtc_port(port, 0x3D5)) write_reg(VgaFile::Crtc, value);
    else if (is_crtc_port(port, 0x3DA)) s.feature_control = value;
}

std::uint32_t seam_read(std::uint16_t port, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(read_port(static_cast<std::uint16_t>(port + i))) << (8 * i);
    log_access(AccessKind::PortRead, port, static_cast<std::uint8_t>(size), v);
    return v;
}

void seam_write(std::uint16_t port, int size, std::uint32_t value) {
    log_access(AccessKind::PortWrite, port, static_cast<std::uint8_t>(size), value);
    for (int i = 0; i < size; ++i) {
        const std::uint8_t byte = static_cast<std::uint8_t>(value >> (8 * i));
        // A word written to an index port sets the index and then the data register after it.
        write_port(static_cast<std::uint16_t>(port + i), byte);
    }
}

}  // namespace

std::uint8_t vga_port_read(std::uint16_t port) { return static_cast<std::uint8_t>(seam_read(port, 1)); }
void vga_port_write(std::uint16_t port, std::uint8_t value) { seam_write(port, 1, value); }

std::uint8_t vga_reg(VgaFile file, std::uint8_t index) {
    if (file == VgaFile::Attribute) index &= 0x1F;
    return vga().regs[slot(file)][index];
}
void vga_set_reg(VgaFile file, std::uint8_t index, std::uint8_t value) {
    if (file == VgaFile::Attribute) index &= 0x1F;
    vga().regs[slot(file)][index] = value;
}

void vga_attach() {
    win32::PortHandler h;
    h.read = [](std::uint16_t port, int size) { return seam_read(port, size); };
    h.write = [](std::uint16_t port, int size, std::uint32_t value) { seam_write(port, size, value); };
    win32::ports_claim(0x3B0, 0x3DF, h);
    win32::ports_claim(0x80, 0x80, h);
}

void vga_set_read_only(VgaFile file, std::uint8_t index, bool read_only) { vga().read_only[slot(file)].set(index, read_only); }

void vga_set_identity(std::uint8_t cr30, std::uint8_t cr2d, std::uint8_t cr2e, std::uint8_t cr2f) {
    auto& cr = vga().regs[slot(VgaFile::Crtc)];
    cr[0x30] = cr30;
    cr[0x2D] = cr2d;
    cr[0x2E] = cr2e;
    cr[0x2F] = cr2f;
}

std::uint8_t vga_misc_output() { return vga().misc_output; }
std::uint8_t vga_port80() { return vga().port80; }
std::uint8_t vga_dac(std::uint8_t index, int component) { return vga().dac[index * 3 + (component % 3)]; }

}  // namespace chip
