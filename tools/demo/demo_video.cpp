// Demonstration path "video": the runtime creates a YUY2 overlay (the streams processor goes on),
// the application shows it with a destination colour key, moves it, scales it up and down and
// adjusts its colours; then a video port is created, started into a capture surface and flipped
// to a second one. Each step prints the registers the chip received.
#include <cstdio>
#include <map>
#include <string>

#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/ddraw/load_state.h"
#include "driver/ddraw/surface.h"
#include "driver/video/load_state.h"
#include "driver/video/video_callbacks.h"
#include "platform/chip/access_log.h"
#include "platform/chip/chip_control.h"
#include "platform/chip/vga.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/ddraw/ddrawi_video.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"
#include "tools/demo/demo.h"

namespace {

// The register writes since `from`: indexed VGA registers and the streams and video-port
// registers, as the chip's log names them. A write that puts back the value an indexed register
// already held (the register helpers restore the register they found selected) is left out, but
// for the cursor colour bytes, which fill one after the other.
void print_writes(std::size_t from) {
    const auto& log = chip::access_log();
    // Preloaded from the log before `from`, so the first write in the window that restores a value
    // seen earlier is still recognised.
    std::map<std::pair<int, int>, std::uint32_t> known;  // the last value seen of each indexed register
    for (std::size_t i = 0; i < from; ++i) {
        const chip::Access& a = log[i];
        if (a.reach.indexed && (a.kind == chip::AccessKind::PortRead || a.kind == chip::AccessKind::PortWrite))
            known[{int(a.reach.file), a.reach.index}] = a.size == 2 ? a.value >> 8 : a.value;
    }
    std::string last;
    int repeats = 0;
    auto flush = [&] {
        if (last.empty()) return;
        if (repeats > 1) std::printf("    %s  (x%d)\n", last.c_str(), repeats);
        else std::printf("    %s\n", last.c_str());
    };
    for (std::size_t i = from; i < log.size(); ++i) {
        const chip::Access& a = log[i];
        bool indexed = false;
        if (a.reach.indexed && (a.kind == chip::AccessKind::PortRead || a.kind == chip::AccessKind::PortWrite) &&
            (a.size == 2 || (a.address != 0x3D4 && a.address != 0x3C4))) {
            const std::uint32_t value = a.size == 2 ? a.value >> 8 : a.value;
            const auto key = std::make_pair(int(a.reach.file), int(a.reach.index));
            const auto seen = known.find(key);
            const bool colour_stack = a.reach.file == chip::VgaFile::Crtc && a.reach.index == 0x4A;
            indexed = a.kind == chip::AccessKind::PortWrite &&
                      (colour_stack || seen == known.end() || seen->second != value);
            // Reads update the record too. A write that equals the value just read counts as
            // putting it back and is skipped.
            known[key] = value;
        }
        // Streams and video-port writes are MMIO writes from 0x8180 up to 0x83FF, and any at
        // 0xFF00 or above.
        const bool streams = a.kind == chip::AccessKind::MmioWrite && a.address != 0x8FFC &&
                             ((a.address >= 0x8180 && a.address < 0x8400) || a.address >= 0xFF00);
        if (!indexed && !streams) continue;
        const std::string line = chip::describe(a);
        // Consecutive identical lines are folded into one, printed with a count by flush.
        if (line == last) {
            ++repeats;
            continue;
        }
        flush();
        last = line;
        repeats = 1;
    }
    // Prints the last pending line, which the loop never flushes itself.
    flush();
}

const char* result_name(HRESULT r) {
    switch (r) {
        case DD_OK: return "DD_OK";
        case DDERR_WASSTILLDRAWING: return "DDERR_WASSTILLDRAWING";
        case DDERR_INVALIDPARAMS: return "DDERR_INVALIDPARAMS";
        case DDERR_UNSUPPORTED: return "DDERR_UNSUPPORTED";
        default: return "error";
    }
}

// Fills an UpdateOverlay request from the given rectangles and flags and returns the driver's
// result.
HRESULT update(DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* primary, DDRAWI_DDRAWSURFACE_LCL* overlay,
               RECTL src, RECTL dest, DWORD flags) {
    DDHAL_UPDATEOVERLAYDATA d{};
    d.lpDD = dd;
    d.lpDDDestSurface = primary;
    d.lpDDSrcSurface = overlay;
    d.rSrc = src;
    d.rDest = dest;
    d.dwFlags = flags;
    UpdateOverlay(&d);
    return d.ddRVal;
}

int overlay_path(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd, DDRAWI_DDRAWSURFACE_LCL* primary) {
    int failures = 0;
    const DDPIXELFORMAT yuy2 = {32, DDPF_FOURCC, MAKEFOURCC('Y', 'U', 'Y', '2'), 16, 0, 0, 0, 0};
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.caps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
    spec.width = 320;
    spec.height = 240;
    spec.format = &yuy2;
    DDRAWI_DDRAWSURFACE_LCL* overlay = ddraw::new_surface(spec);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 320;
    desc.dwHeight = 240;
    desc.ddsCaps.dwCaps = spec.caps;
    desc.ddpfPixelFormat = yuy2;
    std::size_t mark = chip::access_log().size();
    HRESULT r = ddraw::create_surfaces(&desc, {overlay}, true);
    std::printf("\nA YUY2 overlay of 320x240 created (%s) at video memory +%06X, pitch %d; the first overlay\n"
                "switches the streams processor on (primary stream 565, cursor colours forced, display end + 2):\n",
                result_name(r), overlay->lpGbl->fpVidMem - sdd::VideoMemoryBase.get(sd), overlay->lpGbl->lPitch);
    print_writes(mark);
    failures += r != DD_OK;

    // A key whose low and high values are both 0x001F matches a single 5:6:5 colour, pure blue.
    primary->ddckCKDestOverlay = {0x001F, 0x001F};  // show the overlay where the desktop is pure blue
    mark = chip::access_log().size();
    // The destination is 320x240, the same size as the source, so the scale is 1:1.
    r = update(dd, primary, overlay, {0, 0, 320, 240}, {40, 40, 360, 280}, DDOVER_SHOW | DDOVER_KEYDEST);
    std::printf("\nShown 1:1 at (40, 40) over the blue of the desktop (%s):\n", result_name(r));
    print_writes(mark);
    failures += r != DD_OK;

    mark = chip::access_log().size();
    DDHAL_SETOVERLAYPOSITIONDATA pos{dd, overlay, primary, 200, 120, DD_OK, nullptr};
    SetOverlayPosition(&pos);
    std::printf("\nMoved to (200, 120):\n");
    print_writes(mark);

    mark = chip::access_log().size();
    // 640x480 from 320x240 is a 2x magnification in both directions.
    r = update(dd, primary, overlay, {0, 0, 320, 240}, {0, 0, 640, 480}, DDOVER_SHOW | DDOVER_KEYDEST);
    std::printf("\nScaled up to the whole screen, 640x480 (%s): the scale factors halve, the vertical filter "
                "goes on:\n",
                result_name(r));
    print_writes(mark);
    failures += r != DD_OK;

    mark = chip::access_log().size();
    // 40x30 is one eighth of 320x240 in each direction.
    r = update(dd, primary, overlay, {0, 0, 320, 240}, {500, 380, 540, 410}, DDOVER_SHOW | DDOVER_KEYDEST);
    std::printf("\nScaled down to 40x30 in a corner (%s): prescale code 3 (by 8) to 40 pixels:\n", result_name(r));
    print_writes(mark);
    failures += r != DD_OK;

    DDCOLORCONTROL colour{};
    colour.dwSize = sizeof colour;
    colour.dwFlags = DDCOLOR_BRIGHTNESS | DDCOLOR_CONTRAST | DDCOLOR_HUE | DDCOLOR_SATURATION;
    colour.lBrightness = 5000;
    colour.lContrast = 15000;
    colour.lHue = 30;
    colour.lSaturation = 12000;
    mark = chip::access_log().size();
    DDHAL_COLORCONTROLDATA cc{dd, overlay, &colour, DDRAWI_SETCOLOR, DD_OK, nullptr};
    ColorControl(&cc);
    std::printf("\nColour controls set: brightness 5000, contrast 15000, hue 30, saturation 12000 (%s):\n",
                result_name(cc.ddRVal));
    print_writes(mark);
    DDCOLORCONTROL back{};
    // The same request is reused with GETCOLOR and an empty structure, so the read-back shows what
    // the driver kept.
    cc.lpColorData = &back;
    cc.dwFlags = DDRAWI_GETCOLOR;
    ColorControl(&cc);
    std::printf("  read back: brightness %d, contrast %d, hue %d, saturation %d\n", back.lBrightness, back.lContrast,
                back.lHue, back.lSaturation);

    mark = chip::access_log().size();
    // With DDOVER_HIDE the rectangles are passed but the overlay is only hidden.
    r = update(dd, primary, overlay, {0, 0, 320, 240}, {0, 0, 320, 240}, DDOVER_HIDE);
    std::printf("\nHidden (%s):\n", result_name(r));
    print_writes(mark);
    mark = chip::access_log().size();
    r = ddraw::destroy_surface(overlay);
    std::printf("\nDestroyed (%s): the last overlay switches the streams processor off:\n", result_name(r));
    print_writes(mark);
    return failures;
}

int video_port_path(SharedDriverData* sd, DDRAWI_DIRECTDRAW_GBL* dd) {
    int failures = 0;
    const DDPIXELFORMAT yuy2 = {32, DDPF_FOURCC, MAKEFOURCC('Y', 'U', 'Y', '2'), 16, 0, 0, 0, 0};
    const std::uint32_t vram = chip::video_memory();
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.caps = DDSCAPS_VIDEOPORT | DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
    spec.width = 720;
    spec.height = 480;
    spec.format = &yuy2;
    DDRAWI_DDRAWSURFACE_LCL* targets[2] = {ddraw::new_surface(spec), ddraw::new_surface(spec)};
    for (int i = 0; i < 2; ++i) {
        // The targets are placed by hand, outside the heap that starts at vram+0x100000 and ends
        // at vram+0x200000. Each needs 1440*480 = 0xA8C00 bytes, so a 0xA9000 spacing keeps them
        // apart.
        targets[i]->lpGbl->fpVidMem = vram + 0x200000 + i * 0xA9000;
        // 720 YUY2 pixels x 2 bytes = 1440 bytes per row.
        targets[i]->lpGbl->lPitch = 1440;
    }

    DDRAWI_DDVIDEOPORT_LCL port{};
    port.lpDD = dd;
    port.ddvpDesc.dwSize = sizeof port.ddvpDesc;
    port.ddvpDesc.dwFieldWidth = 720;
    // Two interleaved fields of 240 lines fill one 480-line target.
    port.ddvpDesc.dwFieldHeight = 240;
    port.ddvpDesc.dwVBIWidth = 720;
    port.ddvpDesc.VideoPortType.dwSize = sizeof(DDVIDEOPORTCONNECT);
    port.ddvpDesc.VideoPortType.dwPortWidth = 8;
    port.ddvpDesc.VideoPortType.guidTypeID = {0xFCA326A0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}};
    std::printf("\nVideo port of kind %u (chip %04X): CCIR 656 on an 8-bit connection, fields of 720x240\n",
                sdd::VideoPortKind.get(sd), sdd::ChipId.get(sd));
    DDHAL_CANCREATEVPORTDATA can{dd, &port.ddvpDesc, DD_OK, nullptr};
    // A nonzero return means the driver handled the request rather than leaving it to the runtime.
    const DWORD handled = CanCreateVideoPort(&can);
    std::printf("  CanCreateVideoPort: %s, %s\n", result_name(can.ddRVal), handled ? "handled" : "left to the runtime");

    std::size_t mark = chip::access_log().size();
    DDHAL_CREATEVPORTDATA create{dd, &port.ddvpDesc, &port, DD_OK, nullptr};
    CreateVideoPort(&create);
    std::printf("  CreateVideoPort (%s), sub-kind %u, port reset and mode set:\n", result_name(create.ddRVal),
                sdd::VideoPortSubKind.get(sd));
    print_writes(mark);

    DDVIDEOPORTINFO info{};
    info.dwSize = sizeof info;
    info.dwVPFlags = DDVP_INTERLEAVE;
    info.lpddpfInputFormat = const_cast<DDPIXELFORMAT*>(&yuy2);
    DDRAWI_DDRAWSURFACE_LCL* surfaces[1] = {targets[0]};
    DDHAL_UPDATEVPORTDATA up{};
    up.lpDD = dd;
    up.lpVideoPort = &port;
    up.lplpDDSurface = surfaces;
    up.lpVideoInfo = &info;
    up.dwFlags = DDRAWI_VPORTSTART;
    // One surface is given for autoflip, the first target only.
    up.dwNumAutoflip = 1;
    mark = chip::access_log().size();
    UpdateVideoPort(&up);
    std::printf("  UpdateVideoPort start, fields interleaved into the first 720x480 target (%s):\n",
                result_name(up.ddRVal));
    print_writes(mark);
    failures += up.ddRVal != DD_OK;

    mark = chip::access_log().size();
    DDHAL_FLIPVPORTDATA flip{dd, &port, targets[0], targets[1], DD_OK, nullptr};
    FlipVideoPort(&flip);
    std::printf("  FlipVideoPort to the second target (%s):\n", result_name(flip.ddRVal));
    print_writes(mark);
    // The first status is read before any time passes; only the one after the clock advance counts
    // toward failure.
    DDHAL_GETVPORTFLIPSTATUSDATA status{dd, 0, DD_OK, nullptr};
    GetVideoPortFlipStatus(&status);
    std::printf("  flip status at once: %s\n", result_name(status.ddRVal));
    // 17 ms is about one field at 60 fields per second.
    win32::clock_advance_ms(17);
    GetVideoPortFlipStatus(&status);
    std::printf("  flip status a field later: %s (the port took address %06X)\n", result_name(status.ddRVal),
                chip::video_capture_address());
    failures += status.ddRVal != DD_OK;

    DDHAL_GETVPORTSIGNALDATA signal{dd, &port, 0, DD_OK, nullptr};
    GetVideoSignalStatus(&signal);
    std::printf("  signal: %s\n", signal.dwStatus == DDVPSQ_SIGNALOK ? "present" : "none");

    // The start request is reused with the stop flag so it refers to the same port and surfaces.
    up.dwFlags = DDRAWI_VPORTSTOP;
    UpdateVideoPort(&up);
    DDHAL_DESTROYVPORTDATA destroy{dd, &port, DD_OK, nullptr};
    DestroyVideoPort(&destroy);
    std::printf("  stopped and destroyed: control %08X\n", chip::reg32(0xFF00));
    return failures;
}

}  // namespace

int demo_video() {
    // Every platform layer and both load states are reset so state from another demo does not leak
    // into this one.
    win32::reset_all();
    win32::memory_reset();
    ddraw::reset();
    ResetDdrawLoadState();
    ResetVideoLoadState();

    display16::Setup setup;
    setup.chip_id = 0x118C;
    setup.tiled = false;
    display16::start(setup);
    chip::vga_set_reg(chip::VgaFile::Sequencer, 0x08, 0x06);  // the display driver's mode leaves SR09+ open
    // The process-attach call comes before the driver is loaded.
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    if (!ddraw::load_driver(DriverInit, display16::record_16_16())) {
        std::printf("DriverInit failed\n");
        return 1;
    }
    SharedDriverData* sd = GlobalDriverData;
    std::printf("Pallix loaded on a 640x480 display of 16 bits (565); video-port kind %u\n", sdd::VideoPortKind.get(sd));
    const std::uint32_t vram = chip::video_memory();
    // A 1 MB heap at vram+1 MB. The primary below vram+1 MB and the video-port targets from vram+2
    // MB lie outside it.
    ddraw::heap_setup(0, vram + 0x100000, 0x100000);
    ddraw::display_setup(vram);
    display16::set_vblank_start_wait(true);
    // The shared data's address, cut to 32 bits, is what the DirectDraw object is built from.
    DDRAWI_DIRECTDRAW_GBL* dd = ddraw::direct_draw(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(sd)));
    ddraw::SurfaceSpec spec;
    spec.dd = dd;
    spec.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE;
    spec.width = 640;
    spec.height = 480;
    DDRAWI_DDRAWSURFACE_LCL* primary = ddraw::new_surface(spec);
    primary->lpGbl->fpVidMem = vram;
    // 640 pixels x 2 bytes = 1280 bytes per row at 16 bits.
    primary->lpGbl->lPitch = 1280;

    int failures = overlay_path(sd, dd, primary);
    failures += video_port_path(sd, dd);

    // Detach runs before the display is stopped, the reverse of the start-up order.
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    display16::stop();
    return failures;
}
