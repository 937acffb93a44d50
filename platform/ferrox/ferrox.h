// Ferrox, the chip maker's low-level 3D library, as its clients see it: frxOpen fills a device
// whose first word points to a table of functions; every call passes the device first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/window.h"

struct FrxDeviceFunctions;

// Clients never see the library's state, so every call goes through the device twice, as
// device->functions->Name(device, ...), letting the library find its own data behind the pointer
// it was given.
struct FrxDevice {
    const FrxDeviceFunctions* functions;
};
// This holds only where pointers are 4 bytes, so the header builds only for 32-bit targets; the
// table checks below rest on the same size.
static_assert(sizeof(FrxDevice) == 4);

// Palettes and textures are named by these 32-bit values. CreatePalette and CreateTexture write
// them through their last argument, and the set, load, copy and free calls take them back.
typedef std::uint32_t FrxHandle;

// The function table: 36 slots of 4 bytes; slots no client uses are left as plain words.
struct FrxDeviceFunctions {
    int (*Release)(FrxDevice* device);                                                   // 0
    int (*GetLastError)(FrxDevice* device);                                              // 1
    int (*SetWindowed)(FrxDevice* device, HWND window, int x, int y, int width, int height);  // 2
    // Each unused slot keeps its 4 bytes as a void* placeholder, so every later member stays at
    // its index times 4. Removing or adding one shifts every entry after it.
    void* slot3;
    int (*SetDisplayState)(FrxDevice* device, int width, int height, int state);         // 4
    int (*SetFullscreenMode)(FrxDevice* device, HWND window, int mode);                   // 5
    void* slot6;
    int (*CreateBuffers)(FrxDevice* device, std::uint32_t flags);                         // 7
    int (*ActivateBuffers)(FrxDevice* device, int which);                                 // 8
    int (*Flip)(FrxDevice* device);                                                       // 9
    void* slot10;
    int (*Clear)(FrxDevice* device, std::uint32_t flags);                                 // 11
    int (*RestoreDisplay)(FrxDevice* device);                                             // 12
    void* slot13;
    void* slot14;
    void* slot15;
    void* slot16;
    int (*CreatePalette)(FrxDevice* device, int kind, int count, FrxHandle* handle);      // 17
    void* slot18;
    // The entries are 32-bit words, count of them, written from index first of the palette.
    int (*SetPaletteEntries)(FrxDevice* device, FrxHandle palette, int first, int count,
                             const std::uint32_t* entries);                               // 19
    int (*FreePalette)(FrxDevice* device, FrxHandle palette);                             // 20
    // The pitch is passed apart from the width, so rows in the data can be longer than the texture
    // row.
    int (*CreateTexture)(FrxDevice* device, std::uint32_t flags_format, int width, int pitch, int height,
                         int levels, std::uint32_t pixel_flags, const void* data, FrxHandle* handle);  // 21
    void* slot22;
    // This updates a rectangle of an existing texture at x, y. The pitch, level and count are
    // passed separately from the width and height.
    int (*LoadTextureRect)(FrxDevice* device, FrxHandle texture, std::uint32_t pixel_flags, int x, int y,
                           int width, int pitch, int height, int level, int count, const void* pixels);  // 23
    int (*CopyTexture)(FrxDevice* device, FrxHandle destination, FrxHandle source);     // 24
    void* slot25;
    int (*FreeTexture)(FrxDevice* device, FrxHandle texture);                             // 26
    int (*BeginScene)(FrxDevice* device);                                                 // 27
    int (*EndScene)(FrxDevice* device);                                                   // 28
    int (*DrawPrimitive)(FrxDevice* device, std::uint32_t code, int count, const void* vertices);  // 29
    // Indices are 16-bit, so one indexed call can reach at most 65536 distinct vertices.
    int (*DrawIndexedPrimitive)(FrxDevice* device, std::uint32_t code, int index_count,
                                const std::uint16_t* indices, const void* vertices);      // 30
    void* slot31;
    void* slot32;
    // State is set and read through a numeric id and a 32-bit value. GetInfo writes its result
    // through the pointer.
    int (*SetState)(FrxDevice* device, std::uint32_t id, std::uint32_t value);           // 33
    void* slot34;
    int (*GetInfo)(FrxDevice* device, std::uint32_t id, std::uint32_t* value);           // 35
};
// The table size and every used offset are checked at compile time. If a member is misplaced, the
// build fails instead of a call landing in the wrong slot.
static_assert(sizeof(FrxDeviceFunctions) == 36 * 4);
static_assert(offsetof(FrxDeviceFunctions, Release) == 0 * 4);
static_assert(offsetof(FrxDeviceFunctions, GetLastError) == 1 * 4);
static_assert(offsetof(FrxDeviceFunctions, SetWindowed) == 2 * 4);
static_assert(offsetof(FrxDeviceFunctions, SetDisplayState) == 4 * 4);
static_assert(offsetof(FrxDeviceFunctions, SetFullscreenMode) == 5 * 4);
static_assert(offsetof(FrxDeviceFunctions, CreateBuffers) == 7 * 4);
static_assert(offsetof(FrxDeviceFunctions, ActivateBuffers) == 8 * 4);
static_assert(offsetof(FrxDeviceFunctions, Flip) == 9 * 4);
static_assert(offsetof(FrxDeviceFunctions, Clear) == 11 * 4);
static_assert(offsetof(FrxDeviceFunctions, RestoreDisplay) == 12 * 4);
static_assert(offsetof(FrxDeviceFunctions, CreatePalette) == 17 * 4);
static_assert(offsetof(FrxDeviceFunctions, SetPaletteEntries) == 19 * 4);
static_assert(offsetof(FrxDeviceFunctions, FreePalette) == 20 * 4);
static_assert(offsetof(FrxDeviceFunctions, CreateTexture) == 21 * 4);
static_assert(offsetof(FrxDeviceFunctions, LoadTextureRect) == 23 * 4);
static_assert(offsetof(FrxDeviceFunctions, CopyTexture) == 24 * 4);
static_assert(offsetof(FrxDeviceFunctions, FreeTexture) == 26 * 4);
static_assert(offsetof(FrxDeviceFunctions, BeginScene) == 27 * 4);
static_assert(offsetof(FrxDeviceFunctions, EndScene) == 28 * 4);
static_assert(offsetof(FrxDeviceFunctions, DrawPrimitive) == 29 * 4);
static_assert(offsetof(FrxDeviceFunctions, DrawIndexedPrimitive) == 30 * 4);
static_assert(offsetof(FrxDeviceFunctions, SetState) == 33 * 4);
static_assert(offsetof(FrxDeviceFunctions, GetInfo) == 35 * 4);

// Returns 0 and sets *device, else an error code.
int frxOpen(int adapter, FrxDevice** device);
