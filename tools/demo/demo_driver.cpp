// Demonstration path "driver": the DirectDraw runtime loads Pallix on behalf of the 16-bit
// display driver, DriverInit binds it to the shared record, and a few commands travel through
// the command buffer and the command port to the simulated chip. Then the runtime creates a
// primary surface with a back buffer and an off-screen surface, the application fills and copies
// between them and flips, and the picture the display shows is read back from video memory.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/load_state.h"
#include "platform/chip/mmio.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"
#include "tools/demo/demo.h"

namespace {

// Entry n names bit n of DriverOptions, so print_options needs exactly 32 entries in bit order; an
// entry of "-" is printed as "-" when its bit is set.
const char* const kOptionNames[32] = {"Vsync", "AA",   "VO",  "ND",  "NC",  "AM",     "AT",  "AC",
                                      "OS",    "-",    "WE",  "-",   "ICD", "NK",     "WF",  "AP",
                                      "FD",    "TP",   "FF",  "NF",  "EF",  "ES",     "VB",  "VC",
                                      "GBCLIP", "ZB",  "ATP", "MCZqUSEMMIO", "TSL", "MCZqINYUV", "MCZqUSETIMER", "ATB"};

// Reads DriverOptions once and prints it in hex, then the name of each set bit from the lowest up;
// a value of 0x00000005, for example, prints "Vsync VO". The second line prints the numeric
// settings from the record, except the flip queue figure QF, which comes from the Pacing global.
void print_options(SharedDriverData* sd) {
    const std::uint32_t o = sdd::DriverOptions.get(sd);
    std::printf("  DriverOptions = %08X:", o);
    // Stopping at bit 31 keeps every shift of 1u within 32 bits.
    for (int bit = 0; bit < 32; ++bit)
        if (o & (1u << bit)) std::printf(" %s", kOptionNames[bit]);
    std::printf("\n  TM %u, TC %u, RR %.2f, FRCT %u, AVCT %u, QF %u, PS %u, DB %.2f, oversampling %u, flip queue %u\n",
                sdd::Tm.get(sd), sdd::Tc.get(sd), static_cast<double>(sdd::Rr.get(sd)), sdd::Frct.get(sd),
                sdd::Avct.get(sd), Pacing.queue_depth_qf, sdd::Ps.get(sd), static_cast<double>(sdd::Db.get(sd)),
                sdd::OversampleFactor.get(sd), sdd::FlipQueueDepth.get(sd));
}

// The decoded commands from `from` on; a run of identical lines is printed once with its count.
void print_commands(std::size_t from) {
    const auto& cmds = chip::commands();
    // The index advances by the length of each run rather than by one, so each run is printed
    // once.
    for (std::size_t i = from; i < cmds.size();) {
        // Runs are found by comparing the decoded text, so two commands that describe alike are
        // merged; five equal lines in a row print once, followed by "(x5)".
        const std::string line = chip::describe(cmds[i]);
        std::size_t n = 1;
        while (i + n < cmds.size() && chip::describe(cmds[i + n]) == line) ++n;
        if (n > 1) std::printf("    %s  (x%zu)\n", line.c_str(), n);
        else std::printf("    %s\n", line.c_str());
        i += n;
    }
}

// ---- Surfaces, blits and a flip ------------------------------------------------------------------

constexpr std::uint16_t kBlue = 0x0010, kRed = 0xF800, kGreen = 0x07E0, kWhite = 0xFFFF;

// Only the four exact pixel values have names; any other value, such as a blended or scaled pixel,
// gives "?".
const char* colour_name(std::uint16_t c) {
    switch (c) {
        case kBlue: return "blue";
        case kRed: return "red";
        case kGreen: return "green";
        case kWhite: return "white";
        default: return "?";
    }
}

// The address is printed relative to VideoMemoryBase, so a surface at the start of video memory
// shows +000000.
void print_surface(const char* what, DDRAWI_DDRAWSURFACE_LCL* s, SharedDriverData* sd) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    std::printf("  %-10s %4ux%-4u at video memory +%06X, pitch %5d\n", what, g->wWidth, g->wHeight,
                g->fpVidMem - sdd::VideoMemoryBase.get(sd), g->lPitch);
}

// Fills in DDHAL_BLTDATA and calls the driver's Blt directly. The meaning of value depends on
// flags: with DDBLT_COLORFILL it is the fill colour; otherwise the ROP is SRCCOPY, and with
// DDBLT_KEYSRCOVERRIDE value is also the source colour key. Returns the driver's ddRVal.
HRESULT blt(DDRAWI_DDRAWSURFACE_LCL* dest, RECTL rd, DDRAWI_DDRAWSURFACE_LCL* src, RECTL rs, DWORD flags,
            std::uint32_t value, const char* what) {
    DDHAL_BLTDATA d{};
    d.lpDD = dest->lpGbl->lpDD;
    d.lpDDDestSurface = dest;
    d.rDest = rd;
    d.lpDDSrcSurface = src;
    d.rSrc = rs;
    d.dwFlags = flags;
    if (flags & DDBLT_COLORFILL) d.bltFX.dwFillColor = value;
    else d.bltFX.dwROP = SRCCOPY;
    if (flags & DDBLT_KEYSRCOVERRIDE) d.bltFX.ddckSrcColorkey.dwLowValue = value;
    // The log length is taken before the call so that only the commands this blit produced are
    // printed.
    const std::size_t mark = chip::commands().size();
    Blt(&d);
    std::printf("  Blt: %s -> %s; the chip decoded:\n", what, d.ddRVal == DD_OK ? "DD_OK" : "failed");
    print_commands(mark);
    return d.ddRVal;
}

// The surface the display shows, pixel by pixel in raster order, through the tiling window.
std::vector<std::uint16_t> shown_pixels(SharedDriverData* sd, std::uint32_t width, std::uint32_t height) {
    // Keeps the low 28 bits of engine register 0xB0, the value printed later as the display start.
    const std::uint32_t offset = chip::engine_reg(0xB0) & 0x0FFFFFFF;
    // Packs the offset in 32-byte units with the width rounded up to whole 64-pixel units at bit
    // 20, plus bits 29 and 30. For 640 pixels, (640 + 63) / 64 = 10; an offset of 0x12C000 becomes
    // 0x9600.
    const std::uint32_t word = (offset / 32) | (((width + 63) / 64) << 20) | (1u << 29) | (2u << 30);
    // The word is written before any read so that the window maps the surface being shown.
    chip::mmio_write32(chip::register_block() + 0x48C50, word);
    const std::uint32_t window = sdd::VideoMemoryBase.get(sd) + 0x6000000;
    std::vector<std::uint16_t> pixels(width * height);
    // Rows are read at a fixed 2048-byte stride through the window, two bytes per pixel, whatever
    // the surface's own pitch is; 640 pixels use 1280 bytes of each row.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) pixels[y * width + x] = chip::mmio_read16(window + y * 2048 + x * 2);
    return pixels;
}

// Returns 1 when surface creation fails. Otherwise it returns 0 only if every block was freed,
// there were no bad frees, and the two sampled pixels have the colours the blits below give them.
int surfaces_blt_and_flip(SharedDriverData* sd) {
    std::printf("\nSurfaces, blits and a flip (640x480, 16 bits, tiled):\n");
    const std::uint32_t vram = chip::video_memory();
    // Heap 0 starts 1 MB into video memory and is 4 MB long.
    ddraw::heap_setup(0, vram + 0x100000, 0x400000);
    ddraw::display_setup(vram);
    display16::set_vblank_start_wait(true);
    DDRAWI_DIRECTDRAW_GBL* dd = ddraw::direct_draw(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(sd)));

    // One spec is reused for all three surfaces, so the back buffer inherits the 640x480 size and
    // only the caps change.
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.width = 640;
    spec.height = 480;
    spec.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VISIBLE;
    DDRAWI_DDRAWSURFACE_LCL* front = ddraw::new_surface(spec);
    spec.caps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    DDRAWI_DDRAWSURFACE_LCL* back = ddraw::new_surface(spec);
    // The back buffer is attached and counted on the front before create_surfaces sees the pair.
    ddraw::attach(front, back);
    front->dwBackBufferCount = 1;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = front->ddsCaps.dwCaps;
    // Front and back are created in one call using the front's caps.
    HRESULT r = ddraw::create_surfaces(&desc, {front, back}, false);
    spec.caps = DDSCAPS_OFFSCREENPLAIN;
    spec.width = 128;
    spec.height = 64;
    DDRAWI_DDRAWSURFACE_LCL* plain = ddraw::new_surface(spec);
    // A copy of the primary's description with only the caps changed.
    DDSURFACEDESC plain_desc = desc;
    plain_desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // The off-screen surface is created only if the pair succeeded, so the single test below
    // covers both calls.
    if (r == DD_OK) r = ddraw::create_surfaces(&plain_desc, {plain}, false);
    if (r != DD_OK) {
        std::printf("  surface creation failed: %08X\n", static_cast<unsigned>(r));
        return 1;
    }
    std::printf("Created (the driver chose the pitch, the runtime placed the blocks):\n");
    print_surface("primary", front, sd);
    print_surface("back", back, sd);
    print_surface("off-screen", plain, sd);

    // Fills pass no source surface and an empty source rectangle.
    const DWORD fill = DDBLT_COLORFILL;
    const DWORD copy = DDBLT_ROP;
    blt(back, {0, 0, 640, 480}, nullptr, {}, fill, kBlue, "fill the back buffer blue");
    blt(plain, {0, 0, 128, 64}, nullptr, {}, fill, kRed, "fill the off-screen surface red");
    blt(plain, {32, 16, 96, 48}, nullptr, {}, fill, kGreen, "a green block inside it");
    // Source and destination are both 128x64, so this copy is not scaled.
    blt(back, {40, 40, 168, 104}, plain, {0, 0, 128, 64}, copy, 0, "copy it to the back buffer");
    // With green as the key, the green block is left out of the copy. The block at (32, 16)-(96,
    // 48) would land at (272, 216)-(336, 248), so pixel (300, 230) keeps the back buffer's blue,
    // while (300, 210) lies in the red border. These two pixels are tested at the end.
    blt(back, {240, 200, 368, 264}, plain, {0, 0, 128, 64}, copy | DDBLT_KEYSRCOVERRIDE, kGreen,
        "copy it again, green as the source colour key");
    // Source and destination overlap on the same surface, shifted by 8 in each direction.
    blt(back, {48, 48, 176, 112}, back, {40, 40, 168, 104}, copy, 0, "move the first copy by (8, 8) over itself");
    // Scales 640x480 down to 4x4 on the surface it reads from.
    blt(back, {600, 440, 604, 444}, back, {0, 0, 640, 480}, copy, 0, "shrink the whole back buffer into a 4x4 corner");
    blt(back, {400, 0, 640, 20}, nullptr, {}, fill, kWhite, "a white bar");

    // The mark is taken before the flip so that only the flip's commands are printed.
    const std::size_t mark = chip::commands().size();
    r = ddraw::flip(front, 0);
    std::printf("  Flip -> %s; the chip decoded:\n", r == DD_OK ? "DD_OK" : "failed");
    print_commands(mark);
    // Printed after the flip to show where the primary points now.
    print_surface("shown", front, sd);

    // Pixels are read through the display start register, so they show what is displayed rather
    // than what front's pointer names.
    const std::vector<std::uint16_t> pixels = shown_pixels(sd, 640, 480);
    std::uint32_t hash = 2166136261u;  // FNV-1a over the pixels' bytes, in raster order
    for (std::uint16_t p : pixels) {
        // The low byte of each pixel is hashed before the high byte.
        hash = (hash ^ (p & 0xFF)) * 16777619u;
        hash = (hash ^ (p >> 8)) * 16777619u;
    }
    std::printf("The display shows (display start %08X; one character per 20x20 pixels: . blue, R red,\n"
                "G green, W white):\n",
                chip::engine_reg(0xB0));
    // Samples the centre of each 20x20 cell: rows at y = 10, 30, …, 470 and columns at x = 10, …,
    // 630 give a 24 by 32 character picture.
    for (std::uint32_t y = 10; y < 480; y += 20) {
        std::printf("    ");
        for (std::uint32_t x = 10; x < 640; x += 20) {
            const std::uint16_t p = pixels[y * 640 + x];
            std::printf("%c", p == kBlue ? '.' : p == kRed ? 'R' : p == kGreen ? 'G' : p == kWhite ? 'W' : '?');
        }
        std::printf("\n");
    }
    std::printf("  pixel (300, 230) is %s, (300, 210) %s; checksum of the 640x480 pixels: %08X\n",
                colour_name(pixels[230 * 640 + 300]), colour_name(pixels[210 * 640 + 300]), hash);

    // Surfaces are destroyed in the reverse order of their creation.
    for (DDRAWI_DDRAWSURFACE_LCL* s : {plain, back, front}) ddraw::destroy_surface(s);
    std::printf("Destroyed: %zu video-memory blocks live, %zu bad frees, %llu pixels outside video memory\n",
                ddraw::live_blocks().size(), ddraw::bad_frees().size(),
                static_cast<unsigned long long>(chip::video_memory_faults()));
    const bool ok = ddraw::live_blocks().empty() && ddraw::bad_frees().empty() && pixels[230 * 640 + 300] == kBlue &&
                    pixels[210 * 640 + 300] == kRed;
    return ok ? 0 : 1;
}

}  // namespace

// The order matters: all simulated state is reset, the registry is filled before DriverInit reads
// the options, and the 16-bit driver is started before its record address is passed to
// load_driver. Returns 1 if DriverInit fails, otherwise the sum of the surface and texture
// results, so 0 means both passed.
int demo_driver() {
    win32::reset_all();
    win32::memory_reset();
    ddraw::reset();
    ResetDdrawLoadState();

    // What an installer or a tweak tool left in the registry.
    const char* settings = "Display\\Settings";
    // Values are stored as strings, including the forms "on" and "OFF".
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "VO", "on");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "TM", "128");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "QF", "500");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "FD", "OFF");
    win32::registry_set_string(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank",
                               "Current Setting", "1");
    std::printf("Registry: VO=\"on\", TM=\"128\", QF=\"500\" (capped), FD=\"OFF\" (ignored), vertical blank on\n");

    // Must run before load_driver, which takes record_16_16 from it.
    display16::start();
    // The size is printed in KB as bytes / 1024 and as a count of whole kChunkBytes chunks.
    std::printf("16-bit display driver: SharedDriverData at 16:16 %08X, command buffer %u KB in %u chunks\n",
                display16::record_16_16(), display16::command_buffer_bytes() / 1024,
                display16::command_buffer_bytes() / kChunkBytes);

    // The library is attached before DriverInit, and the printed heap count reflects this attach.
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    std::printf("Library attached: %u shared heaps created\n", win32::heap_counters().created);

    // A return of zero means DriverInit failed; nothing after this point runs without a record.
    const DWORD record = ddraw::load_driver(DriverInit, display16::record_16_16());
    if (!record) {
        std::printf("DriverInit failed\n");
        return 1;
    }
    // GlobalDriverData is read only after load_driver has returned a record.
    SharedDriverData* sd = GlobalDriverData;
    std::printf("DriverInit -> %08X (record size %u), 20 callback slots filled, GetDriverInfo at %08X\n", record,
                sdd::RecordSize.get(sd), sdd::GetDriverInfoEntry.get(sd));
    std::printf("Options read:\n");
    print_options(sd);
    std::printf("Command port %08X (FIFO threshold %u), MMX %s, %u MB of memory\n", CommandPort, FifoThreshold,
                (sdd::HardwareFlags.get(sd) & hwflag::HasMmx) ? "yes" : "no", sdd::TotalPhysicalMemory.get(sd) >> 20);
    std::printf("  the chip received at DriverInit:\n");
    // Starting from 0 prints every command the chip has received since the reset.
    print_commands(0);

    // A render-state packet, a triangle strip and a tag, through the command buffer.
    std::size_t mark = chip::commands().size();
    // Each reservation counts the words written after it: here a header from CmdSetRegisters(0x30,
    // 2) plus its two values.
    CmdBufReserve(sd, 3);
    CmdBufWrite(sd, CmdSetRegisters(0x30, 2));
    CmdBufWrite(sd, 0x00000001);
    CmdBufWrite(sd, 0x00FF8000);
    const float strip[3][4] = {{10, 10, 0.5f, 1}, {100, 10, 0.5f, 1}, {10, 100, 0.5f, 1}};
    // 13 words: one header plus 3 vertices of 4 floats.
    CmdBufReserve(sd, 1 + 3 * 4);
    // The header word is 0x820300FC.
    CmdBufWrite(sd, 0x82030000u | 0xF0 | 0x0C);  // strip of 3 vertices: x, y, z, w only
    for (const auto& v : strip)
        for (float f : v) CmdBufWrite(sd, rec::get<std::uint32_t>(&f, 0));
    // The tag is taken, written, and only then is NextEventTag advanced; being 16 bits, 65535
    // wraps to 0.
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    CmdBufReserve(sd, 1);
    CmdBufWrite(sd, CmdEventTag(tag));
    sdd::NextEventTag.put(sd, static_cast<std::uint16_t>(tag + 1));
    // Checked before CmdBufKick so it can be compared with the check after WaitForEngineIdle.
    std::printf("Tag %u pending before the kick: %s\n", tag, EventTagPending(tag, nullptr) ? "yes" : "no");
    // Returns the number of words handed to the chip.
    const std::uint32_t words = CmdBufKick(sd);
    std::printf("CmdBufKick handed over %u words; the chip decoded:\n", words);
    print_commands(mark);

    // A solid fill straight to the command port.
    mark = chip::commands().size();
    // Waits for room for six words, matching the six written to the port next.
    FlowControlWait(sd, 6);
    // Cmd2DFill followed by five words; the last two each pack two 16-bit halves, 20/20 and 40/60.
    const std::uint32_t fill[6] = {Cmd2DFill, 0x1000, 0x10100280, 0xF800, (20u << 16) | 20, (40u << 16) | 60};
    for (std::uint32_t w : fill) WriteCommandPort(w);
    // Waiting here lets the engine finish both the buffer and the port writes before the tag is
    // checked.
    WaitForEngineIdle();
    std::printf("A fill through the command port, then WaitForEngineIdle:\n");
    print_commands(mark);
    std::printf("Tag %u pending after the engine ran: %s; engine at tag %u in chunk %u\n", tag,
                EventTagPending(tag, nullptr) ? "yes" : "no", chip::engine_tag(), chip::engine_chunk());

    int surfaces = surfaces_blt_and_flip(sd);
    surfaces += demo_driver_textures(sd);

    // Detach comes after every drawing step, and the heap count is read after it.
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    std::printf("Library detached: %u heaps live\n", win32::heap_counters().live);
    display16::stop();
    return surfaces;
}
