// The device layer on top of Ferrox.
#include "opengl/device.h"

#include <cstring>
#include <strings.h>

#include "opengl/context.h"
#include "opengl/frx_device.h"
#include "opengl/log.h"

// Set to 0 before each read in InitDevice, so if FrxGetInfo does nothing the id stays 0 and the
// Vantor4 facts stay off.
std::uint32_t g_device_id = 0;
// InitDevice first sets this true, then clears it when the mode is windowed, when the triple
// buffers do not fit, or when the registry switch reads "OFF". It picks the FrxCreateBuffers flags
// and the extra flip and clear.
bool g_triple_buffering = false;

// FindDisplayMode matches width, height and depth exactly. The mode column goes to
// FrxSetFullscreenMode.
const DisplayModeEntry kDisplayModes[] = {
    {320, 240, 16, 0x0B},   {400, 300, 16, 0x0D},   {512, 384, 16, 0x01},   {640, 400, 16, 0x02},
    {640, 480, 16, 0x03},   {800, 600, 16, 0x04},   {1024, 768, 16, 0x09},  {1152, 864, 16, 0x10},
    {1280, 1024, 16, 0x12}, {1600, 1200, 16, 0x14}, {320, 240, 32, 0x0C},   {400, 300, 32, 0x0E},
    {512, 384, 32, 0x06},   {640, 400, 32, 0x07},   {640, 480, 32, 0x08},   {800, 600, 32, 0x0A},
    {1024, 768, 32, 0x0F},  {1152, 864, 32, 0x11},  {1280, 1024, 32, 0x13}, {1600, 1200, 32, 0x15},
    {0, 0, 0, 0},
};

namespace {

// Used when the device reports 0 bytes of video memory.
constexpr std::uint32_t kDefaultVideoMemory = 0x800000;
// Subtracted from the video memory before each fit test. The smaller reserve is for the
// double-buffer test, the larger for the triple-buffer test.
constexpr std::int64_t kDoubleBufferReserve = 1000000;
constexpr std::int64_t kTripleBufferReserve = 1800000;

// Nulls the pointer after releasing, so any later Frx call does nothing and answers 0.
void Release() {
    FrxRelease();
    g_frx_device = nullptr;
}

// Answers null for a size or depth with no entry; for example, 640x480 at 24 bits has none.
const DisplayModeEntry* FindDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bits) {
    for (const DisplayModeEntry* e = kDisplayModes; e->width != 0; ++e)
        if (e->width == width && e->height == height && e->bits_per_pixel == bits) return e;
    return nullptr;
}

// The "WV" value under HKEY_CURRENT_CONFIG "Display\Settings" turns triple buffering off when
// it reads "OFF" in any case.
bool TripleBufferingSwitchedOff() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char text[10] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    bool off = false;
    // A value longer than the buffer makes the query fail with ERROR_MORE_DATA, so it counts as
    // not switched off, as does a key that will not open.
    if (RegQueryValueExA(key, "WV", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) {
        // The stored bytes need not end with a zero: end the text at the returned length.
        text[size < sizeof text ? size : sizeof text - 1] = '\0';
        off = strcasecmp(text, "OFF") == 0;
    }
    RegCloseKey(key);
    return off;
}

}  // namespace

// With no open device FrxGetLastError answers 0, so the log shows error 0.
void ReportDeviceError() { LogPrintf("Ferrox Error: error %d", FrxGetLastError()); }

// Answers 1 on success and 0 on any failure. Every failure after a successful frxOpen releases the
// device, leaving g_frx_device null.
int InitDevice() {
    GlovanContext& c = g_context;
    if (g_options.force_32bit) c.bits_per_pixel = 32;
    if (!c.full_screen && c.width != 640 && c.height != 480) return 0;

    int code = frxOpen(0, &g_frx_device);
    if (code != 0) {
        g_frx_device = nullptr;
        LogPrintf("Ferrox Init Error: error %d", code);
        return 0;
    }

    c.w_layout = false;
    c.two_texture_units = false;
    g_device_id = 0;
    FrxGetInfo(kFrxInfoDeviceId, &g_device_id);
    if (g_device_id == kDeviceIdVantor4) {
        c.w_layout = true;
        c.two_texture_units = true;
    }
    std::uint32_t video_memory = 0;
    FrxGetInfo(kFrxInfoVideoMemory, &video_memory);
    c.video_memory = video_memory ? video_memory : kDefaultVideoMemory;

    // Two colour buffers and a 16-bit depth buffer, plus the desktop when windowed.
    const std::int64_t pixels = static_cast<std::int64_t>(c.width) * c.height;
    // Example at 640x480, 16 bits: 307200 pixels and 614400 colour bytes, so needed is
    // 2*(614400+307200) = 1843200. Against the default 8388608 minus 1000000 that fits. The 64-bit
    // arithmetic keeps large windowed desktops from overflowing.
    const std::int64_t colour_bytes = pixels * c.bits_per_pixel / 8;
    std::int64_t needed = 2 * (colour_bytes + pixels);
    if (!c.full_screen)
        needed += static_cast<std::int64_t>(GetSystemMetrics(SM_CXSCREEN)) * GetSystemMetrics(SM_CYSCREEN) *
                  c.bits_per_pixel / 8;
    if (needed > static_cast<std::int64_t>(c.video_memory) - kDoubleBufferReserve) {
        LogPrintf("Mode rejected; not enough VRAM");
        Release();
        return 0;
    }

    g_triple_buffering = true;
    int ok;
    if (c.full_screen) {
        const DisplayModeEntry* mode = FindDisplayMode(c.width, c.height, c.bits_per_pixel);
        if (!mode) {
            LogPrintf("Mode rejected; mode not supported on hardware");
            Release();
            return 0;
        }
        ok = FrxSetFullscreenMode(c.window, mode->mode);
    } else {
        ok = FrxSetWindowed(c.window, 0, 0, c.width, c.height);
    }
    if (!ok) {
        LogPrintf("Mode rejected; display setup failed");
        ReportDeviceError();
        Release();
        return 0;
    }

    // The triple test counts three colour buffers and two 16-bit depth buffers. At 640x480x16 that
    // is 1843200+614400 = 2457600, against 8388608-1800000 with the default memory.
    if (!c.full_screen) {
        g_triple_buffering = false;
    } else if (3 * colour_bytes + 2 * pixels > static_cast<std::int64_t>(c.video_memory) - kTripleBufferReserve) {
        g_triple_buffering = false;
    } else if (TripleBufferingSwitchedOff()) {
        g_triple_buffering = false;
    }

    if (!FrxCreateBuffers(g_triple_buffering ? kFrxBuffersTriple : kFrxBuffersDouble)) {
        ReportDeviceError();
        Release();
        return 0;
    }
    // A failed activation is only logged; setup goes on.
    if (!FrxActivateBuffers(1)) ReportDeviceError();

    // Clearing, flipping and clearing again leaves both buffers cleared. With triple buffering,
    // one more flip and clear covers the third.
    const std::uint32_t clear_all = 0x12;
    FrxClear(clear_all);
    if (!FrxFlip()) ReportDeviceError();
    FrxClear(clear_all);
    if (g_triple_buffering) {
        if (!FrxFlip()) ReportDeviceError();
        FrxClear(clear_all);
    }

    if (c.w_layout) {
        FrxSetState(kFrxStateWBuffer109, 0x3DB);
        FrxSetState(kFrxStateWBuffer28, 0x10);
    }

    // Writes pending changes under each root key to disk before answering 1.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RegFlushKey(HKEY_CLASSES_ROOT);
    RegFlushKey(HKEY_USERS);
    RegFlushKey(HKEY_CURRENT_USER);
    RegFlushKey(HKEY_CURRENT_CONFIG);
    return 1;
}

// Restores the display while the device is still open; after Release every Frx call does nothing.
void CloseDevice() {
    FrxRestoreDisplay();
    Release();
}

void FlipBuffers() {
    if (!FrxFlip()) ReportDeviceError();
}
