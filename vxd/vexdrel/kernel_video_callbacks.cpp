// The kernel-mode video callbacks that read and program the overlay and the video port: the IRQ
// information, field skip and bob, state, overlay and video-port flips, polarity, autoflip
// positions and the transfer status.
#include "platform/vmm/configmg_alloc.h"
#include "platform/vmm/vdd.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/kernel_video.h"
#include "vxd/vexdrel/register_block.h"

namespace {

// Offsets into the register block: the 0x81xx and 0x85xx words program the overlay, the 0xFFxx
// words the video port.
constexpr std::uint32_t kAutoflipStatus = 0x81CC, kOverlayAddress = 0x81D0, kStride = 0x81D8;
constexpr std::uint32_t kLineControl = 0x81E0, kFieldControl = 0x81E4, kVsyncControl = 0x8504;
constexpr std::uint32_t kPortControl = 0xFF00, kPortAddress = 0xFF0C, kFieldSkip = 0xFF30;
constexpr std::uint32_t kPortStatus = 0xFF8C, kVbiAddress = 0xFF90;

// ESI points at the call's input record, EDI at its output record; object() follows the input's +4
// word to the surface or video-port record.
std::uint8_t* in(const VxdRegs& r) { return km_pointer(r.ESI); }
std::uint8_t* out(const VxdRegs& r) { return km_pointer(r.EDI); }
std::uint8_t* object(const VxdRegs& r) { return km_pointer(kmin::Object.get(in(r))); }

// Without bit 7, the current buffer is bit 4 (0 or 1). With bit 7, bits 3-4 give 0-3, and a
// nonzero value is XORed with 3, so 1→2, 2→1, 3→0. Example: 0x90 gives (0x90>>3)&3 = 2, answered
// as 1.
std::uint32_t current_autoflip() {
    const std::uint32_t s = ReadRegisterBlock(kAutoflipStatus);
    if (!(s & 0x80)) return (s >> 4) & 1;
    std::uint32_t b = (s >> 3) & 3;
    if (b) b ^= 3;
    return b;
}

// When the low nibble is 0xD and bit 29 is set, bit 28 is flipped first. The answer is bit 29 XOR
// bit 28 XOR idle, where idle is 1 when status bits 1-5 are all clear.
std::uint32_t polarity() {
    std::uint32_t v = ReadRegisterBlock(kPortControl);
    if ((v & 0xF) == 0xD && (v & (1u << 29))) v ^= 1u << 28;
    const std::uint32_t idle = (ReadRegisterBlock(kPortStatus) & 0x3E) == 0 ? 1 : 0;
    return ((v >> 29) ^ (v >> 28) ^ idle) & 1;
}

}  // namespace

void KmGetIrqInfo(VxdRegs& r) {
    DISPLAYINFO info{};
    info.diHdrSize = sizeof info;
    VDD_Get_DISPLAYINFO(&info);
    CMCONFIG config{};
    // The IRQ counts only if the allocated configuration is read, lists at least one IRQ, and the
    // first is below 16; otherwise ChipIrq keeps its old value.
    const bool listed = _CONFIGMG_Get_Alloc_Log_Conf(&config, info.diDevNodeHandle, CM_GET_ALLOC_LOG_CONF_ALLOC) ==
                            CR_SUCCESS &&
                        config.wNumIRQs != 0 && config.bIRQRegisters[0] < 16;
    if (listed) KernelVideo.ChipIrq = config.bIRQRegisters[0];
    kmout::Value.put(out(r), listed ? 1 : 2);
    r.EAX = listed ? 0 : 1;
}

void KmSkipNextField(VxdRegs& r) {
    // Input bit 0 set writes all ones; otherwise the port's stride doubles as the skip value.
    const std::uint32_t value = (kmin::Word8.get(in(r)) & 1) ? 0xFFFFFFFFu : kmport::Stride.get(object(r));
    WriteRegisterBlock(kFieldSkip, value);
    r.EAX = 0;
}

void KmBobNextField(VxdRegs& r) {
    const std::uint8_t* s = object(r);
    const bool odd = kmsurf::Polarity.get(s) & 1;
    // An odd field starts one pitch into the surface. The field-control values here are the
    // reverse of the pair KmFlipOverlay uses for the same polarity.
    KernelVideo.PendingFlipAddress = kmsurf::FlipAddress.get(s) + (odd ? kmsurf::Pitch.get(s) : 0);
    WriteRegisterBlock(kFieldControl, odd ? 0x20002000u : 0xE000E000u);
    r.EAX = 0;
}

void KmSetState(VxdRegs& r) {
    kmout::Value.put(out(r), 0);
    kmout::Second.put(out(r), 0);
    const std::uint8_t* port = object(r);
    const bool interleaved = kmport::Flags.get(port) & (1u << 21);
    std::uint32_t stride = kmport::Stride.get(port), lines = kmport::Lines.get(port);
    // Interleaved fields each hold every other line, so the stride doubles and the line count
    // halves.
    if (interleaved) {
        stride *= 2;
        lines /= 2;
    }
    WriteRegisterBlock(kStride, (ReadRegisterBlock(kStride) & ~0xFFFu) | (stride & 0xFFF));
    // The line count is stored as 1 - lines in 11 bits. Example: 480 interleaved lines become 240,
    // and 1 - 240 & 0x7FF = 0x711; a LineOffset of 16 then gives 0x701.
    const std::uint32_t line_value = (1 - lines) & 0x7FF;
    WriteRegisterBlock(kLineControl, (ReadRegisterBlock(kLineControl) & ~0x7FFu) | line_value);
    const std::uint32_t field_value = (line_value - kmport::LineOffset.get(port)) & 0x7FF;
    WriteRegisterBlock(kFieldControl, (ReadRegisterBlock(kFieldControl) & ~0x7FFu) | field_value);
    r.EAX = 0;
}

void KmLock(VxdRegs& r) { r.EAX = 0; }

void KmFlipOverlay(VxdRegs& r) {
    const std::uint8_t* s = km_pointer(kmin::Word8.get(in(r)));
    std::uint32_t address = kmsurf::FlipAddress.get(s);
    const std::uint32_t flags = kmsurf::Flags.get(s);
    const bool odd = kmsurf::Polarity.get(s) & 1;
    KernelVideoState& kv = KernelVideo;
    // The enables are changed only while bit 0 of the current and requested enables agree.
    const bool same = (kv.IrqEnables & 1) == (kv.RequestedIrqEnables & 1);
    if (flags & kmsurf::kInterleaved) {
        // An interleaved surface is not written at once; the address waits in PendingFlipAddress.
        // With bob on an even field it starts one pitch in.
        if ((flags & kmsurf::kBob) && !odd) address += kmsurf::Pitch.get(s);
        kv.PendingFlipAddress = address;
        if (same) {
            kv.IrqEnables = kv.RequestedIrqEnables | 1;
            WriteRegisterBlock(kVsyncControl, 0x1EF);
        }
        WriteRegisterBlock(kFieldControl, odd ? 0xE000E000u : 0x20002000u);
    } else {
        WriteRegisterBlock(kOverlayAddress, address);
        if (same) {
            kv.IrqEnables = kv.RequestedIrqEnables;
            WriteRegisterBlock(kVsyncControl, 0xEF);
        }
        WriteRegisterBlock(kFieldControl, 0);
    }
    r.EAX = 0;
}

void KmFlipVideoPort(VxdRegs& r) {
    std::uint8_t* target = km_pointer(kmin::WordC.get(in(r)));
    const std::uint8_t* port = object(r);
    kmsurf::Polarity.put(target, polarity());
    const std::uint32_t address = kmsurf::Offset.get(target) + kmport::OriginOffset.get(port);
    const std::uint32_t which = kmin::Word10.get(in(r));
    // Other values of which only refresh the target's polarity; the port address is skipped while
    // FieldState bit 1 is set.
    if (which == 1 && !(KernelVideo.FieldState & 2)) WriteRegisterBlock(kPortAddress, address);
    if (which == 2) WriteRegisterBlock(kVbiAddress, address);
    r.EAX = 0;
}

void KmGetPolarity(VxdRegs& r) {
    kmout::Value.put(out(r), polarity());
    r.EAX = 0;
}

void KmGetCurrentAutoflip(VxdRegs& r) {
    kmout::Value.put(out(r), current_autoflip());
    r.EAX = 0;
}

void KmGetPreviousAutoflip(VxdRegs& r) {
    const bool three = ReadRegisterBlock(kAutoflipStatus) & 0x80;
    const std::uint32_t b = current_autoflip();
    // With three buffers, the previous buffer is one behind modulo 3 (0→2); with two, it is the
    // other one.
    kmout::Value.put(out(r), three ? (b + 2) % 3 : b ^ 1);
    r.EAX = 0;
}

void KmGetTransferStatus(VxdRegs& r) {
    kmout::Value.put(out(r), KernelVideo.LastTransferId);
    // Cleared on read, so a second call answers 0 until KmTransfer records another id.
    KernelVideo.LastTransferId = 0;
    r.EAX = 0;
}
