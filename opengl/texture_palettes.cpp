// The shared palette: kept as the application gave it (the codec reads it), and carried to the
// device through a ring of 256 device palettes, a changed palette going into the next one.
#include "opengl/device.h"
#include "opengl/frx_device.h"
#include "opengl/log.h"
#include "opengl/texture_manager.h"

TexturePalettes g_palettes;

namespace {

constexpr int kPaletteEntries = 256;

void SelectPalette(int position) { FrxSetState(kFrxStatePalette, g_palettes.ring[position]); }

void LoadRingPalette(int position, int count) {
    if (g_palettes.ring[position]) FrxSetPaletteEntries(g_palettes.ring[position], 0, count, g_palettes.device_copy);
}

}  // namespace

// Creates the ring; with `load`, palette 0 receives the device copy.
void CreateRingPalettes(bool load) {
    for (FrxHandle& handle : g_palettes.ring) {
        handle = 0;
        if (!FrxCreatePalette(1, kPaletteEntries, &handle)) {
            ReportDeviceError();
            handle = 0;
        }
    }
    g_palettes.position = 0;
    g_palettes.live = true;
    if (load) LoadRingPalette(0, kPaletteEntries);
    SelectPalette(0);
}

void CreateTexturePalettes() { CreateRingPalettes(true); }

void FreeTexturePalettes() {
    for (FrxHandle& handle : g_palettes.ring) {
        if (handle) FrxFreePalette(handle);
        handle = 0;
    }
    g_palettes.live = false;
}

void LoadTexturePalette(const std::uint8_t* entries, int count) {
    if (!entries || count < 1 || count > kPaletteEntries) {
        LogPrintf("LoadTexturePalette: bad entry count %d", count);
        return;
    }
    bool changed = false;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const std::uint8_t* e = entries + 4 * i;
        g_palettes.shared[i] = PALETTEENTRY{e[0], e[1], e[2], e[3]};
        const std::uint32_t word = 0xFF000000u | static_cast<std::uint32_t>(e[0]) << 16 |
                                   static_cast<std::uint32_t>(e[1]) << 8 | e[2];
        if (g_palettes.device_copy[i] != word) changed = true;
        g_palettes.device_copy[i] = word;
    }
    // While the palettes are given back only the copies change; their re-creation loads them.
    if (!changed || !g_palettes.live) return;
    g_palettes.position = (g_palettes.position + 1) % kPaletteRing;
    LoadRingPalette(g_palettes.position, count);
    SelectPalette(g_palettes.position);
}
