// Demonstration path "mc": Vexdrel boots and hands the display driver its buffers; Pallix creates
// a motion-compensated surface (its list buffers carved out of Vexdrel's DMA buffer, asked for
// through device I/O control 13), a client decodes three pictures macroblock by macroblock, and
// they are run on the engine and shown through the flip thread, on the virtual clock. The words
// the chip received are printed. Then a kernel-mode video client enables the interrupt and flips
// an interleaved overlay, which the interrupt carries out at the next vertical sync. A subpicture
// is blended over a picture on a board whose lists live in the AGP heap.
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/load_state.h"
#include "driver/ddraw/surface.h"
#include "driver/video/load_state.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "driver/video/video_callbacks.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/interrupts.h"
#include "platform/chip/mmio.h"
#include "platform/chip/vga.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/vmm/control.h"
#include "platform/vmm/control_irq.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"
#include "platform/win32/control_thread.h"
#include "tools/demo/demo.h"
#include "vxd/vexdrel/chip_irq.h"
#include "vxd/vexdrel/device_frame.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/handlers.h"

namespace {

// Prints at most limit lines, then one line with the count left. With a limit of 14 and 20 new
// commands, it prints 14 lines and "... 6 more". The test runs before printing, so a limit of 0
// prints only the count.
void print_commands(std::size_t from, std::size_t limit) {
    const auto& commands = chip::commands();
    std::size_t shown = 0;
    for (std::size_t i = from; i < commands.size(); ++i) {
        if (shown++ == limit) {
            std::printf("      ... %zu more\n", commands.size() - i);
            break;
        }
        std::printf("      %s\n", chip::describe(commands[i]).c_str());
    }
}

// McAddMacroblock reads this through a byte pointer, so the field order, sizes and padding form
// the record it parses.
struct Macroblock {
    std::uint32_t t;
    std::int32_t x, y;
    std::uint16_t mv[8];
    // Holds the coefficients' address as a 32-bit value.
    std::uint32_t blocks;
};

// A 64x32 "MCZq" overlay surface created through CreateSurface; null (and a line printed) when
// the creation is refused.
DDRAWI_DDRAWSURFACE_LCL* create_mczq(DDRAWI_DIRECTDRAW_GBL* dd) {
    // A 32-byte pixel format of type FOURCC "MCZq" with 16 bits per pixel.
    const DDPIXELFORMAT mczq = {32, DDPF_FOURCC, MAKEFOURCC('M', 'C', 'Z', 'q'), 16, 0, 0, 0, 0};
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.caps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
    spec.width = 64;
    spec.height = 32;
    spec.format = &mczq;
    DDRAWI_DDRAWSURFACE_LCL* s = ddraw::new_surface(spec);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 64;
    desc.dwHeight = 32;
    desc.ddsCaps.dwCaps = spec.caps;
    desc.ddpfPixelFormat = mczq;
    DDRAWI_DDRAWSURFACE_LCL* list[] = {s};
    // ddRVal starts as DD_OK and CreateSurface sets the result.
    DDHAL_CREATESURFACEDATA create{dd, &desc, list, 1, DD_OK, nullptr};
    CreateSurface(&create);
    if (create.ddRVal == DD_OK) return s;
    std::printf("  CreateSurface of a 64x32 \"MCZq\" surface failed: %08X\n", static_cast<unsigned>(create.ddRVal));
    return nullptr;
}

// The application shows the overlay: its pictures reach the screen only while it is the one shown.
bool show_overlay(DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* s) {
    // The whole 64x32 source is placed unscaled at (100, 100)-(164, 132).
    DDHAL_UPDATEOVERLAYDATA d{};
    d.lpDD = dd;
    d.lpDDSrcSurface = s;
    d.rSrc = {0, 0, 64, 32};
    d.rDest = {100, 100, 164, 132};
    d.dwFlags = DDOVER_SHOW;
    UpdateOverlay(&d);
    std::printf("  UpdateOverlay: the overlay shown at (100, 100): %s\n", d.ddRVal == DD_OK ? "DD_OK" : "failed");
    return d.ddRVal == DD_OK;
}

int decode_and_show(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd) {
    DDRAWI_DDRAWSURFACE_LCL* s = create_mczq(dd);
    if (!s) return 1;
    // The same record pointer is passed to every Mc call below.
    std::uint8_t* mc = Mc.record;
    std::printf("  CreateSurface of a 64x32 \"MCZq\" surface: DD_OK; pitch %ld, picture pitch %u, %u picture lines\n",
                static_cast<long>(s->lpGbl->lPitch), Mc.P, Mc.L);
    std::printf("  Vexdrel's DMA buffer: physical %08Xh, linear %08Xh; list buffers at %08Xh and %08Xh (%u bytes each)\n",
                Mc.dma_physical, Mc.dma_linear, Mc.lists[0].address, Mc.lists[1].address, Mc.lists[0].bytes);
    std::printf("  %u display buffers, flip thread %s\n", Mc.display_count, Mc.thread ? "started" : "not started");
    // One millisecond of virtual time lets the flip thread start its timer before the check.
    win32::clock_advance_ms(1);
    std::printf("  the flip thread runs its 4 ms timer: %s\n", McFlip.running ? "yes" : "no");
    if (!show_overlay(dd, s)) return 1;
    win32::clock_advance_ms(20);

    // 768 values cycling from -32 to 31, twelve runs of 64.
    std::int8_t coefficients[768];
    for (int i = 0; i < 768; ++i) coefficients[i] = static_cast<std::int8_t>((i % 64) - 32);
    for (std::uint32_t picture = 0; picture < 3; ++picture) {
        const std::size_t from = chip::commands().size();
        const std::uint32_t word = 3u << 29;  // a frame picture
        McBeginPicture(&word, mc);
        // 64x32 in 16x16 macroblocks gives 4 columns by 2 rows, the 8 printed below.
        for (int y = 0; y < 32; y += 16)
            for (int x = 0; x < 64; x += 16) {
                Macroblock mb{};
                // For picture 1, the macroblock at x = 0 gets 0x0400003F; the others in that
                // picture get 0x04000000.
                mb.t = (picture ? (1u << 26) : 0) | (x == 0 ? 0x3Fu : 0);  // intra blocks in the first column
                mb.x = x;
                mb.y = y;
                // The first vector component is 0, 2 and 4 for the three pictures.
                mb.mv[0] = static_cast<std::uint16_t>(2 * picture);
                mb.mv[1] = static_cast<std::uint16_t>(0xFFFF);
                mb.blocks = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(coefficients));
                McAddMacroblock(reinterpret_cast<const std::uint8_t*>(&mb), mc);
            }
        McEndPicture(mc);
        // The picture fields are set after McEndPicture and before McRunPicture reads them.
        mci::Current.put(mc, picture);
        mci::PredictionMode.put(mc, picture ? 2 : 1);
        mci::ShowIndex.put(mc, picture);
        mci::Structure.put(mc, 64);
        mci::CompositeSurface.put(mc, 1);
        // What Unlock does with the requests: run, then display.
        McRunPicture(sd);
        McDisplayPicture(sd, s);
        std::printf("  picture %u: 8 macroblocks; the chip received:\n", picture);
        // Limited to 14 lines per picture.
        print_commands(from, 14);
        // The 20 ms advance lets the flip thread act before register 0x81D0 is read.
        win32::clock_advance_ms(20);
        std::printf("    overlay address now %08Xh (the offset of the display buffer the picture went to, %08Xh)\n",
                    chip::reg32(0x81D0), Mc.last_shown_offset);
    }
    DDHAL_DESTROYSURFACEDATA destroy{dd, s, DD_OK, nullptr};
    DestroySurface(&destroy);
    std::printf("  DestroySurface: %s; flip thread ended: %s, timers left %zu, video-memory blocks left %zu\n",
                destroy.ddRVal == DD_OK ? "DD_OK" : "failed", Mc.thread ? "no" : "yes", win32::clock_timer_count(),
                ddraw::live_blocks().size());
    // Succeeds only if the destroy returned DD_OK and the flip thread is gone.
    return destroy.ddRVal == DD_OK && !Mc.thread ? 0 : 1;
}

// A subpicture over a shown picture: on a board without the DMA buffer (HardwareFlags bit 9) the
// lists and the subpicture textures live in the AGP heap; the client's palette is converted to
// 12-bit colours and its bitmap tiled into a texture, and a quad blends it over the picture.
int subpicture(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd) {
    // Both values are saved here and restored after the destroy, so the settings changed below do
    // not outlive this step.
    const std::uint32_t options = sdd::DriverOptions.get(sd), hw = sdd::HardwareFlags.get(sd);
    // Both changes are made before create_mczq, so the surface is created under them.
    sdd::DriverOptions.put(sd, options & ~opt::MCZqUSETIMER);
    sdd::HardwareFlags.put(sd, hw | hwflag::NonLocalVideoMemory);
    DDRAWI_DDRAWSURFACE_LCL* s = create_mczq(dd);
    if (!s || !show_overlay(dd, s)) return 1;
    std::uint8_t* mc = Mc.record;
    // The subpicture record follows the picture record at mci::kSize.
    std::uint8_t* sub = mc + mci::kSize;
    // A white and a red entry; a 16 x 8 box: white border at full alpha, red inside at half.
    mcsub::Pitch.put(sub, 64);
    // Each entry packs Y << 16 | Cr << 8 | Cb, so 235/128/128 becomes 0x00EB8080 and 81/240/90
    // becomes 0x0051F05A.
    rec::put<std::uint32_t>(sub, mcsub::kPalette, (235u << 16) | (128u << 8) | 128);
    rec::put<std::uint32_t>(sub, mcsub::kPalette + 4, (81u << 16) | (240u << 8) | 90);
    auto* bitmap = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(Mc.bitmap.address));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) bitmap[y * 64 + x] = (y == 0 || y == 7 || x == 0 || x == 15) ? 0xF0 : 0x81;
    // x is in the low half and y in the high half; corners (8, 12) and (23, 19), both inclusive,
    // give 16 x 8.
    mcsub::TopLeft.put(sub, 8 | (12u << 16));
    mcsub::BottomRight.put(sub, 23 | (19u << 16));
    // The changed flags make McDisplayPicture load the new palette and bitmap.
    mcsub::Flags.put(sub, mcsub::Show | mcsub::PaletteChanged | mcsub::BitmapChanged);
    mci::ShowIndex.put(mc, 0);
    mci::Structure.put(mc, 64);
    std::printf("  a 64x32 \"MCZq\" surface with its lists in the AGP heap; subpicture 16x8 at (8, 12), palette\n"
                "  Y/Cr/Cb 235/128/128 -> 12-bit colour %03X, 81/240/90 -> %03X\n",
                McPaletteColor(rec::get<std::uint32_t>(sub, mcsub::kPalette)),
                McPaletteColor(rec::get<std::uint32_t>(sub, mcsub::kPalette + 4)));
    const std::size_t from = chip::commands().size();
    // Only display is called here; no McRunPicture precedes it.
    McDisplayPicture(sd, s);
    std::printf("  McDisplayPicture: the picture converted, the subpicture blended over it; the chip received:\n");
    print_commands(from, 20);
    const auto* texture = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(Mc.textures[0].address));
    std::printf("  bitmap texture, first tile column (4 bytes x 8 lines): ");
    // Prints the texture's first 32 bytes as 8 groups of 4.
    for (int i = 0; i < 8; ++i) std::printf("%02X%02X%02X%02X ", texture[4 * i], texture[4 * i + 1], texture[4 * i + 2], texture[4 * i + 3]);
    std::printf("\n");
    DDHAL_DESTROYSURFACEDATA destroy{dd, s, DD_OK, nullptr};
    DestroySurface(&destroy);
    sdd::DriverOptions.put(sd, options);
    sdd::HardwareFlags.put(sd, hw);
    // Also requires bitmap_current to be 0 after the destroy.
    return destroy.ddRVal == DD_OK && Mc.bitmap_current == 0 ? 0 : 1;
}

void client_callback(VxdRegs& r) { std::printf("    the client's interrupt callback: flags %08Xh, context %08Xh\n", r.EAX, r.EBX); }

int kernel_video_flip() {
    // IRQ 10 is given to the display devnode before the enable.
    vmm::devnode_set_irq(vmm::display_info().diDevNodeHandle, 10);
    std::uint32_t in[8] = {}, out[4] = {};
    std::uint8_t surface[0x70] = {};
    VxdRegs r;
    // ESI points to the input words and EDI to the output words.
    r.ESI = linear_of(in);
    r.EDI = linear_of(out);
    // in[1] is 1 to enable; the same registers with in[1] = 0 disable at the end.
    in[1] = 1;
    in[3] = linear_of(reinterpret_cast<const void*>(client_callback));
    in[4] = 0xC0FFEE;
    KmEnableIrq(r);
    std::printf("  EnableIRQ(display vsync): EAX %u, IRQ %u virtualised with handle %08Xh\n", r.EAX, ::KernelVideo.ChipIrq,
                ::KernelVideo.IrqHandle);
    // The address at offset 0x20 is the value the final test expects in 0x81D0.
    rec::put<std::uint32_t>(surface, 0x1C, 1u << 21);
    rec::put<std::uint32_t>(surface, 0x20, 0x00180000);
    in[2] = linear_of(surface);
    KmFlipOverlay(r);
    std::printf("  FlipOverlay of an interleaved surface: the address %08Xh waits for the vertical sync\n",
                ::KernelVideo.PendingFlipAddress);
    chip::mmio_write32(Driver.MmioBase + 0x8504, 0x1EF);
    // Advances the clock by exactly the time to the next vertical sync.
    win32::clock_advance_us(chip::next_vertical_sync_us(win32::clock_now_us()) - win32::clock_now_us());
    std::printf("  vertical sync: the chip raises its interrupt line: %s\n", chip::irq_line() ? "yes" : "no");
    // Carry set on return means the handler did not claim the interrupt.
    const VxdRegs irq = vmm::vpicd_interrupt(static_cast<std::uint16_t>(::KernelVideo.ChipIrq));
    std::printf("  the interrupt was %s; overlay address register 81D0 = %08Xh; line now %s; EOIs %u\n",
                carry(irq) ? "not ours" : "ours", chip::reg32(0x81D0), chip::irq_line() ? "raised" : "low",
                vmm::vpicd_eoi_count(::KernelVideo.IrqHandle));
    in[1] = 0;
    KmEnableIrq(r);
    return chip::reg32(0x81D0) == 0x00180000 ? 0 : 1;
}

}  // namespace

// The order matters: Vexdrel boots before the display driver registers, DriverInit runs before
// MCZqUSETIMER is set, and the AGP heap is set up only between the decode and the subpicture
// steps. Returns the number of failed steps, or 1 on a boot or load failure.
int demo_mc() {
    win32::reset_all();
    win32::memory_reset();
    vmm::reset();
    DisplayMiniResetState();
    ddraw::reset();
    ResetDdrawLoadState();
    ResetVideoLoadState();
    display16::Setup setup;
    // No command buffer and an untiled display.
    setup.command_buffer_bytes = 0;
    setup.tiled = false;
    display16::start(setup);
    chip::vga_set_identity(0xE1, 0x8A, 0x22, 0x01);
    chip::vga_set_timing({16667, 525, 480, 490, 492});
    vmm::set_version(0x040A);
    if (!vmm::boot_device(&ZqMINI_DDB)) {
        std::printf("Vexdrel refused to boot\n");
        return 1;
    }
    display16::register_display_driver(display16::registration_registers());
    vmm::add_device_file("Vexdrel.VXD", &ZqMINI_DDB);
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    if (!ddraw::load_driver(DriverInit, display16::record_16_16())) {
        std::printf("DriverInit failed\n");
        return 1;
    }
    SharedDriverData* sd = GlobalDriverData;
    // Set after DriverInit so that it is not overwritten when DriverInit reads the options.
    sdd::DriverOptions.put(sd, sdd::DriverOptions.get(sd) | opt::MCZqUSETIMER);
    const std::uint32_t vram = chip::video_memory();
    // Heap 0 starts 1 MB into video memory and is 6 MB long.
    ddraw::heap_setup(0, vram + 0x100000, 0x600000);
    display16::set_vblank_start_wait(true);
    DDRAWI_DIRECTDRAW_GBL* dd = ddraw::direct_draw(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(sd)));
    std::printf("Vexdrel booted and registered the display driver; Pallix loaded (MCZqUSETIMER on)\n");
    // Cleared so that the first picture's listing starts with its own commands.
    chip::clear_commands();
    int failures = decode_and_show(sd, dd);
    const FLATPTR agp = ddraw::agp_arena(0x400000);
    // The AGP heap is given 4 MB as heap 1, with its linear and device addresses recorded in the
    // record.
    ddraw::heap_setup(1, agp, 0x400000, true);
    sdd::LocalHeapCount.put(sd, 1);
    sdd::AgpHeapLinear.put(sd, static_cast<std::uint32_t>(agp));
    sdd::AgpHeapDevice.put(sd, 0x40000000);
    std::printf("A subpicture over a motion-compensated picture:\n");
    failures += subpicture(sd, dd);
    std::printf("Kernel-mode video through Vexdrel's callbacks:\n");
    failures += kernel_video_flip();
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    // Threads are joined after the detach and before the display driver stops.
    win32::threads_join_all();
    display16::stop();
    return failures;
}
