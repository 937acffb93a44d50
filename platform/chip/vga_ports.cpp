// The chip's VGA ports: one table of ports, each with its read and write behaviour, in front of
// the register files (vga_registers.cpp) and the DAC.
#include <array>
#include <bitset>

#include "platform/chip/access_log.h"
#include "platform/chip/register_table.h"
#include "platform/chip/vga.h"
#include "platform/chip/vga_internal.h"
#include "platform/win32/control.h"

namespace chip {
namespace {

// Every piece of VGA-side state; reset_state replaces it whole. The four 256-byte register files
// and read-only sets are indexed by slot(), in VgaFile order.
struct VgaState {
    std::array<std::array<std::uint8_t, 256>, 4> regs{};
    std::array<std::bitset<256>, 4> read_only{};
    std::array<std::uint8_t, 4> index{};  // CRTC, sequencer, graphics, attribute
    bool attr_data_next = false;          // attribute flip-flop: false = index, true = data
    // 0x67 has bit 0 set, so the CRTC and input status 1 start at 3Dxh (colour addressing).
    std::uint8_t misc_output = 0x67;
    std::uint8_t feature_control = 0;
    std::uint8_t vga_enable = 1;
    std::uint8_t port80 = 0;
    // 256 palette entries of three components, each stored as 6 bits.
    std::array<std::uint8_t, 256 * 3> dac{};
    std::uint8_t dac_mask = 0xFF;
    // The DAC indices auto-increment after the third component; being uint8_t they wrap from 255
    // to 0.
    std::uint8_t dac_write_index = 0, dac_read_index = 0;
    int dac_write_component = 0, dac_read_component = 0;
    bool dac_reading = false;
    std::array<std::uint8_t, 4> cursor_colour{};  // the hardware cursor's colour bytes (CR4A)
    // Which of the four cursor colour bytes the next full CR4A write fills.
    std::uint8_t cursor_colour_next = 0;
};

VgaState& vga() {
    static VgaState s;
    return s;
}

// The VgaFile enumerators' order is the arrays' order.
std::size_t slot(VgaFile f) { return static_cast<std::size_t>(f); }

// Order matters: a fresh state first, then the read-only set taken from each register row, then
// the raw identity values, then timing, and last the port claims that a platform reset releases.
void reset_state() {
    VgaState& s = vga();
    s = VgaState{};
    for (VgaFile f : {VgaFile::Crtc, VgaFile::Sequencer, VgaFile::Graphics, VgaFile::Attribute})
        for (int i = 0; i < 256; ++i)
            s.read_only[slot(f)].set(static_cast<std::size_t>(i), vga_register_row(f, static_cast<std::uint8_t>(i)).read_only);
    // Written raw, past the read-only set, because the identity registers drop writes through the
    // ports.
    vga_set_identity(0xE1, 0x8A, 0x22, 0x01);
    s.regs[slot(VgaFile::Crtc)][0x36] = 0x8E;
    vga_timing_reset();
    vga_attach();
}

// Registers reset_state for every later reset and runs it once at start-up.
struct RegisterReset {
    RegisterReset() {
        on_reset(reset_state);
        reset_state();
    }
} register_reset;

// Misc Output bit 0 clear selects monochrome addressing; e.g. the start value 0x67 gives false.
bool mono() { return (vga().misc_output & 1) == 0; }
// The CRTC and input status 1 answer at 3Dxh with colour addressing (Misc Output bit 0 set), at
// 3Bxh without.
bool crtc_decoded(std::uint16_t port) { return ((port & 0xFFF0) == 0x3D0) != mono(); }

// What the port access being made reached, for the log.
Reach reached;

// The attribute file's register is chosen by the index's low 5 bits only: an index of 0x25 (bit 5
// kept by wr_attr) selects register 0x05.
std::uint8_t file_index(VgaFile f) {
    const std::uint8_t index = vga().index[slot(f)];
    return f == VgaFile::Attribute ? index & 0x1F : index;
}

// A read of the selected register of a file: a closed read gate answers kLockedRead.
std::uint8_t read_data(VgaFile f) {
    const std::uint8_t index = file_index(f);
    // The reach is recorded before the gate check, so a locked read still logs which register it
    // tried.
    reached = Reach{true, f, index, Blocked::No};
    if (!vga_gate_open(vga_register_row(f, index).read_gate)) {
        reached.blocked = Blocked::Locked;
        return kLockedRead;
    }
    // Reading CR45 starts the cursor colour bytes over: the next CR4A write is the first byte.
    if (f == VgaFile::Crtc && index == 0x45) vga().cursor_colour_next = 0;
    // Reads of an open register never change it; only the CR45 side effect above touches other
    // state.
    return vga().regs[slot(f)][index];
}

// A write to the selected register: a read-only register keeps its value, a closed write gate
// lets only the row's open bits through.
void write_data(VgaFile f, std::uint8_t value) {
    VgaState& s = vga();
    const std::uint8_t index = file_index(f);
    reached = Reach{true, f, index, Blocked::No};
    // The mask of bits the write may change: all, none for a read-only register (checked first, so
    // it logs ReadOnly even under a closed gate), or the row's open bits under a closed gate.
    std::uint8_t reaches = 0xFF;
    if (s.read_only[slot(f)].test(index)) {
        reaches = 0;
        reached.blocked = Blocked::ReadOnly;
    } else if (!vga_gate_open(vga_register_row(f, index).write_gate)) {
        reaches = vga_register_row(f, index).open_bits;
        reached.blocked = Blocked::Locked;
    }
    std::uint8_t& r = s.regs[slot(f)][index];
    // Merges under the mask: r = 0xAB, value 0x10, open bits 0x10 gives (0xAB & 0xEF) | 0x10 =
    // 0xBB.
    r = static_cast<std::uint8_t>((r & ~reaches) | (value & reaches));
    // Only a full CR4A write advances the cursor colour bytes; a locked or read-only one leaves
    // them as they were.
    if (f == VgaFile::Crtc && index == 0x4A && reaches == 0xFF) {
        s.cursor_colour[s.cursor_colour_next & 3] = value;
        s.cursor_colour_next = static_cast<std::uint8_t>((s.cursor_colour_next + 1) & 3);
    }
}

// Returns the current component and steps to the next entry after blue; the pixel mask is not
// applied.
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
    // Components keep 6 bits, so writing 0xFF stores 0x3F.
    s.dac[s.dac_write_index * 3 + s.dac_write_component] = value & 0x3F;
    if (++s.dac_write_component == 3) {
        s.dac_write_component = 0;
        ++s.dac_write_index;
    }
}

// ---- Port behaviours ----------------------------------------------------------------------------
std::uint8_t rd_port80(std::uint16_t) { return vga().port80; }
void wr_port80(std::uint16_t, std::uint8_t v) { vga().port80 = v; }
// A CRTC port at the address that is not decoded answers 0xFF and drops writes, e.g. 3B4h while
// colour addressing is on.
std::uint8_t rd_crtc_index(std::uint16_t p) { return crtc_decoded(p) ? vga().index[slot(VgaFile::Crtc)] : 0xFF; }
void wr_crtc_index(std::uint16_t p, std::uint8_t v) {
    if (crtc_decoded(p)) vga().index[slot(VgaFile::Crtc)] = v;
}
std::uint8_t rd_crtc_data(std::uint16_t p) { return crtc_decoded(p) ? read_data(VgaFile::Crtc) : 0xFF; }
void wr_crtc_data(std::uint16_t p, std::uint8_t v) {
    if (crtc_decoded(p)) write_data(VgaFile::Crtc, v);
}
// The attribute flip-flop is reset only when the port is decoded; the other address answers 0xFF
// with no side effect.
std::uint8_t rd_status1(std::uint16_t p) {
    if (!crtc_decoded(p)) return 0xFF;
    vga().attr_data_next = false;  // reading input status 1 resets the attribute flip-flop
    return vga_input_status1();
}
// Writes to the input status 1 ports go to feature control, which is read back at 3CAh.
void wr_feature(std::uint16_t p, std::uint8_t v) {
    if (crtc_decoded(p)) vga().feature_control = v;
}
std::uint8_t rd_attr_index(std::uint16_t) { return vga().index[slot(VgaFile::Attribute)]; }
// Writing 3C0h alternates: index, then data. Writing 0x10 then 0x41 sets register 0x10 to 0x41;
// the index keeps 6 bits.
void wr_attr(std::uint16_t, std::uint8_t v) {
    VgaState& s = vga();
    if (s.attr_data_next) write_data(VgaFile::Attribute, v);
    else s.index[slot(VgaFile::Attribute)] = v & 0x3F;
    s.attr_data_next = !s.attr_data_next;
}
std::uint8_t rd_attr_data(std::uint16_t) { return read_data(VgaFile::Attribute); }
// A read of 3C2h gives input status 0, a write sets Misc Output; Misc Output is read back at 3CCh.
std::uint8_t rd_status0(std::uint16_t) { return 0x10; }  // monitor sense
void wr_misc(std::uint16_t, std::uint8_t v) { vga().misc_output = v; }
std::uint8_t rd_vga_enable(std::uint16_t) { return vga().vga_enable; }
void wr_vga_enable(std::uint16_t, std::uint8_t v) { vga().vga_enable = v; }
std::uint8_t rd_seq_index(std::uint16_t) { return vga().index[slot(VgaFile::Sequencer)]; }
void wr_seq_index(std::uint16_t, std::uint8_t v) { vga().index[slot(VgaFile::Sequencer)] = v; }
std::uint8_t rd_seq_data(std::uint16_t) { return read_data(VgaFile::Sequencer); }
void wr_seq_data(std::uint16_t, std::uint8_t v) { write_data(VgaFile::Sequencer, v); }
std::uint8_t rd_dac_mask(std::uint16_t) { return vga().dac_mask; }
void wr_dac_mask(std::uint16_t, std::uint8_t v) { vga().dac_mask = v; }
// 3 after a read index was set, 0 after a write index.
std::uint8_t rd_dac_state(std::uint16_t) { return vga().dac_reading ? 0x03 : 0x00; }
// Setting the read index starts at red and makes rd_dac_state report reading.
void wr_dac_read_index(std::uint16_t, std::uint8_t v) {
    VgaState& s = vga();
    s.dac_read_index = v;
    s.dac_read_component = 0;
    s.dac_reading = true;
}
std::uint8_t rd_dac_write_index(std::uint16_t) { return vga().dac_write_index; }
void wr_dac_write_index(std::uint16_t, std::uint8_t v) {
    VgaState& s = vga();
    s.dac_write_index = v;
    s.dac_write_component = 0;
    s.dac_reading = false;
}
std::uint8_t rd_dac_data(std::uint16_t) { return dac_read(); }
void wr_dac_data(std::uint16_t, std::uint8_t v) { dac_write(v); }
std::uint8_t rd_feature(std::uint16_t) { return vga().feature_control; }
std::uint8_t rd_misc(std::uint16_t) { return vga().misc_output; }
std::uint8_t rd_gr_index(std::uint16_t) { return vga().index[slot(VgaFile::Graphics)]; }
void wr_gr_index(std::uint16_t, std::uint8_t v) { vga().index[slot(VgaFile::Graphics)] = v; }
std::uint8_t rd_gr_data(std::uint16_t) { return read_data(VgaFile::Graphics); }
void wr_gr_data(std::uint16_t, std::uint8_t v) { write_data(VgaFile::Graphics, v); }

// The ports of the VGA side. A port without a read behaviour answers 0xFF; a write without one is
// dropped; so are ports between 3B0h and 3DFh that no row holds.
struct PortRow {
    std::uint32_t first, last;
    const char* name;
    std::uint8_t (*read)(std::uint16_t port);
    void (*write)(std::uint16_t port, std::uint8_t value);
};

// Searched in order by find_row; ports in 3B0h-3DFh without a row answer 0xFF and drop writes. The
// attribute data port (3C1h) is read-only here; writes go through 3C0h.
constexpr PortRow kPorts[] = {
    {0x080, 0x080, "POST code", rd_port80, wr_port80},
    {0x3B4, 0x3B4, "CRTC index", rd_crtc_index, wr_crtc_index},
    {0x3B5, 0x3B5, "CRTC data", rd_crtc_data, wr_crtc_data},
    {0x3BA, 0x3BA, "input status 1", rd_status1, wr_feature},
    {0x3C0, 0x3C0, "attribute index", rd_attr_index, wr_attr},
    {0x3C1, 0x3C1, "attribute data", rd_attr_data, nullptr},
    {0x3C2, 0x3C2, "Misc Output", rd_status0, wr_misc},
    {0x3C3, 0x3C3, "VGA enable", rd_vga_enable, wr_vga_enable},
    {0x3C4, 0x3C4, "sequencer index", rd_seq_index, wr_seq_index},
    {0x3C5, 0x3C5, "sequencer data", rd_seq_data, wr_seq_data},
    {0x3C6, 0x3C6, "DAC pixel mask", rd_dac_mask, wr_dac_mask},
    {0x3C7, 0x3C7, "DAC read index", rd_dac_state, wr_dac_read_index},
    {0x3C8, 0x3C8, "DAC write index", rd_dac_write_index, wr_dac_write_index},
    {0x3C9, 0x3C9, "DAC data", rd_dac_data, wr_dac_data},
    {0x3CA, 0x3CA, "feature control", rd_feature, nullptr},
    {0x3CC, 0x3CC, "Misc Output", rd_misc, nullptr},
    {0x3CE, 0x3CE, "graphics index", rd_gr_index, wr_gr_index},
    {0x3CF, 0x3CF, "graphics data", rd_gr_data, wr_gr_data},
    {0x3D4, 0x3D4, "CRTC index", rd_crtc_index, wr_crtc_index},
    {0x3D5, 0x3D5, "CRTC data", rd_crtc_data, wr_crtc_data},
    {0x3DA, 0x3DA, "input status 1", rd_status1, wr_feature},
};

// A port with no row or no read behaviour answers 0xFF.
std::uint8_t read_port(std::uint16_t port) {
    const PortRow* row = find_row(kPorts, port);
    return row && row->read ? row->read(port) : 0xFF;
}

void write_port(std::uint16_t port, std::uint8_t value) {
    const PortRow* row = find_row(kPorts, port);
    if (row && row->write) row->write(port, value);
}

// One access through the port seam, byte by byte from the lowest port (a word written to an index
// port sets the index and then the data register behind it), logged as one access.
std::uint32_t seam_read(std::uint16_t port, int size) {
    // reached is cleared before each byte, and any keeps the last byte that hit an indexed
    // register. Writing 0x0F02 as a word to 3C4h sets the index to 2, then SR02 to 0x0F, and logs
    // one access of size 2 with the SR02 reach.
    std::uint32_t v = 0;
    Reach any{};
    for (int i = 0; i < size; ++i) {
        reached = Reach{};
        v |= static_cast<std::uint32_t>(read_port(static_cast<std::uint16_t>(port + i))) << (8 * i);
        if (reached.indexed) any = reached;
    }
    // One log entry for the whole access, not one per byte.
    log_access(AccessKind::PortRead, port, static_cast<std::uint8_t>(size), v, any);
    return v;
}

void seam_write(std::uint16_t port, int size, std::uint32_t value) {
    Reach any{};
    for (int i = 0; i < size; ++i) {
        reached = Reach{};
        write_port(static_cast<std::uint16_t>(port + i), static_cast<std::uint8_t>(value >> (8 * i)));
        if (reached.indexed) any = reached;
    }
    log_access(AccessKind::PortWrite, port, static_cast<std::uint8_t>(size), value, any);
}

}  // namespace

// The MMIO mirrors and single-byte accesses take the same path as port accesses, so locks apply
// and the access is logged.
std::uint8_t vga_port_read(std::uint16_t port) { return static_cast<std::uint8_t>(seam_read(port, 1)); }
void vga_port_write(std::uint16_t port, std::uint8_t value) { seam_write(port, 1, value); }

// Raw access for tests; attribute indices are masked to 5 bits to match file_index.
std::uint8_t vga_reg(VgaFile file, std::uint8_t index) {
    if (file == VgaFile::Attribute) index &= 0x1F;
    return vga().regs[slot(file)][index];
}
void vga_set_reg(VgaFile file, std::uint8_t index, std::uint8_t value) {
    if (file == VgaFile::Attribute) index &= 0x1F;
    vga().regs[slot(file)][index] = value;
}

// Both claims share one handler, which passes the access size through to the seam so a word access
// is split byte by byte.
void vga_attach() {
    win32::PortHandler h;
    h.read = [](std::uint16_t port, int size) { return seam_read(port, size); };
    h.write = [](std::uint16_t port, int size, std::uint32_t value) { seam_write(port, size, value); };
    win32::ports_claim(0x3B0, 0x3DF, h);
    win32::ports_claim(0x80, 0x80, h);
}

// Read-only applies only to port writes; vga_set_reg and vga_set_identity bypass it.
void vga_set_read_only(VgaFile file, std::uint8_t index, bool read_only) { vga().read_only[slot(file)].set(index, read_only); }

// Raw writes, not logged, past locks and the read-only set.
void vga_set_identity(std::uint8_t cr30, std::uint8_t cr2d, std::uint8_t cr2e, std::uint8_t cr2f) {
    auto& cr = vga().regs[slot(VgaFile::Crtc)];
    cr[0x30] = cr30;
    cr[0x2D] = cr2d;
    cr[0x2E] = cr2e;
    cr[0x2F] = cr2f;
}

std::uint8_t vga_misc_output() { return vga().misc_output; }
// Out-of-range byte numbers wrap: 5 gives byte 1.
std::uint8_t vga_cursor_colour(int byte) { return vga().cursor_colour[static_cast<std::size_t>(byte & 3)]; }

std::uint8_t vga_port80() { return vga().port80; }
// The stored 6-bit component for component 0..2 of palette entry index.
std::uint8_t vga_dac(std::uint8_t index, int component) { return vga().dac[index * 3 + (component % 3)]; }

// The name of the first row that holds the port, or null for ports without a row.
const char* vga_port_name(std::uint16_t port) {
    const PortRow* row = find_row(kPorts, port);
    return row ? row->name : nullptr;
}

}  // namespace chip
