// The context record: Glovan serves one rendering context per process, kept in globals.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct GlovanContext {
    bool context_exists = false;
    bool device_ready = false;  // the device is open and the vertex paths are chosen
    HDC dc = nullptr;
    HWND window = nullptr;
    WNDPROC saved_window_proc = nullptr;
    // Display.
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::int32_t bits_per_pixel = 16;
    bool full_screen = true;
    std::uint32_t video_memory = 0x800000;
    // Focus and scene.
    bool focus_lost = false;
    bool scene_open = false;
    bool scene_resumed_at_focus = false;  // latch: a focus loss ended an open scene
    // Processor features.
    bool has_3dnow = false;
    bool has_cmov = false;
    // Device facts (set together from the device identifier).
    bool w_layout = false;
    bool two_texture_units = false;
    // Primitive codes for a list, a strip and a fan.
    std::uint32_t primitive_list = 0;
    std::uint32_t primitive_strip = 1;
    std::uint32_t primitive_fan = 2;
};
extern GlovanContext g_context;

// True while a context exists with its device open: the gl entry points act only then.
bool GlovanActive();

// Puts the library's globals back to their state when the library is loaded (no context, no
// device, default options, the extension table and vertex paths as they start). Tests call it
// before each test.
void GlovanReset();

// The registry options (HKEY_LOCAL_MACHINE "Software\Zq\ZqGL").
struct GlovanOptions {
    std::uint32_t upscale_lighting = 0;
    std::uint32_t no_bilinear = 0;
    std::uint32_t mipmapping = 1;
    std::uint32_t texture_cache = 1;
    std::uint32_t auto_zqtc = 0;
    std::uint32_t zqtc_disk_cache = 0;
    std::uint32_t force_32bit = 0;
};
extern GlovanOptions g_options;

void ReadRegistryOptions();

// Processor detection: 1 when the processor is supported (Intel or AMD with CPUID), else 0;
// sets the 3DNow! and CMOV facts of the context.
int DetectCPU();
// 1 for Intel, 2 for AMD, 0 otherwise.
int QueryCPUVendor();

LRESULT CALLBACK GLWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
