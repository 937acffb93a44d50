// Demonstration path "driver": the DirectDraw runtime loads Pallix on behalf of the 16-bit
// display driver, DriverInit binds it to the shared record, and a few commands travel through
// the command buffer and the command port to the simulated chip.
#include <cstdio>
#include <string>

#include "driver/core/cmdbuf_state.h"
#include "driver/core/dll_entry.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/frame_pacing.h"
#include "platform/chip/chip_control.h"
#include "platform/ddraw/ddraw_control.h"
#include "platform/display16/display16.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"
#include "tools/demo/demo.h"

namespace {

const char* const kOptionNames[32] = {"Vsync", "AA",   "VO",  "ND",  "NC",  "AM",     "AT",  "AC",
                                      "OS",    "-",    "WE",  "-",   "ICD", "NK",     "WF",  "AP",
                                      "FD",    "TP",   "FF",  "NF",  "EF",  "ES",     "VB",  "VC",
                                      "GBCLIP", "ZB",  "ATP", "MCZqUSEMMIO", "TSL", "MCZqINYUV", "MCZqUSETIMER", "ATB"};

void print_options(SharedDriverData* sd) {
    const std::uint32_t o = sdd::DriverOptions.get(sd);
    std::printf("  DriverOptions = %08X:", o);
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
    for (std::size_t i = from; i < cmds.size();) {
        const std::string line = chip::describe(cmds[i]);
        std::size_t n = 1;
        while (i + n < cmds.size() && chip::describe(cmds[i + n]) == line) ++n;
        if (n > 1) std::printf("    %s  (x%zu)\n", line.c_str(), n);
        else std::printf("    %s\n", line.c_str());
        i += n;
    }
}

}  // namespace

int demo_driver() {
    win32::reset_all();
    win32::memory_reset();
    ddraw::reset();

    // What an installer or a tweak tool left in the registry.
    const char* settings = "Display\\Settings";
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "VO", "on");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "TM", "128");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "QF", "500");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, settings, "FD", "OFF");
    win32::registry_set_string(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank",
                               "Current Setting", "1");
    std::printf("Registry: VO=\"on\", TM=\"128\", QF=\"500\" (capped), FD=\"OFF\" (ignored), vertical blank on\n");

    display16::start();
    std::printf("16-bit display driver: SharedDriverData at 16:16 %08X, command buffer %u KB in %u chunks\n",
                display16::record_16_16(), display16::command_buffer_bytes() / 1024,
                display16::command_buffer_bytes() / kChunkBytes);

    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    std::printf("Library attached: %u shared heaps created\n", win32::heap_counters().created);

    const DWORD record = ddraw::load_driver(DriverInit, display16::record_16_16());
    if (!record) {
        std::printf("DriverInit failed\n");
        return 1;
    }
    SharedDriverData* sd = GlobalDriverData;
    std::printf("DriverInit -> %08X (record size %u), 20 callback slots filled, GetDriverInfo at %08X\n", record,
                sdd::RecordSize.get(sd), sdd::GetDriverInfoEntry.get(sd));
    std::printf("Options read:\n");
    print_options(sd);
    std::printf("Command port %08X (FIFO threshold %u), MMX %s, %u MB of memory\n", CommandPort, FifoThreshold,
                (sdd::HardwareFlags.get(sd) & hwflag::HasMmx) ? "yes" : "no", sdd::TotalPhysicalMemory.get(sd) >> 20);
    std::printf("  the chip received at DriverInit:\n");
    print_commands(0);

    // A render-state packet, a triangle strip and a tag, through the command buffer.
    std::size_t mark = chip::commands().size();
    CmdBufReserve(sd, 3);
    CmdBufWrite(sd, CmdSetRegisters(0x30, 2));
    CmdBufWrite(sd, 0x00000001);
    CmdBufWrite(sd, 0x00FF8000);
    const float strip[3][4] = {{10, 10, 0.5f, 1}, {100, 10, 0.5f, 1}, {10, 100, 0.5f, 1}};
    CmdBufReserve(sd, 1 + 3 * 4);
    CmdBufWrite(sd, 0x82030000u | 0xF0 | 0x0C);  // strip of 3 vertices: x, y, z, w only
    for (const auto& v : strip)
        for (float f : v) CmdBufWrite(sd, rec::get<std::uint32_t>(&f, 0));
    const std::uint16_t tag = sdd::NextEventTag.get(sd);
    CmdBufReserve(sd, 1);
    CmdBufWrite(sd, CmdEventTag(tag));
    sdd::NextEventTag.put(sd, static_cast<std::uint16_t>(tag + 1));
    std::printf("Tag %u pending before the kick: %s\n", tag, EventTagPending(tag, nullptr) ? "yes" : "no");
    const std::uint32_t words = CmdBufKick(sd);
    std::printf("CmdBufKick handed over %u words; the chip decoded:\n", words);
    print_commands(mark);

    // A solid fill straight to the command port.
    mark = chip::commands().size();
    FlowControlWait(sd, 6);
    const std::uint32_t fill[6] = {Cmd2DFill, 0x1000, 0x10100280, 0xF800, (20u << 16) | 20, (40u << 16) | 60};
    for (std::uint32_t w : fill) WriteCommandPort(w);
    WaitForEngineIdle();
    std::printf("A fill through the command port, then WaitForEngineIdle:\n");
    print_commands(mark);
    std::printf("Tag %u pending after the engine ran: %s; engine at tag %u in chunk %u\n", tag,
                EventTagPending(tag, nullptr) ? "yes" : "no", chip::engine_tag(), chip::engine_chunk());

    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    std::printf("Library detached: %u heaps live\n", win32::heap_counters().live);
    display16::stop();
    return 0;
}
