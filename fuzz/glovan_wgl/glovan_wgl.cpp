// Fuzz target: Glovan's registry options and wgl entry points with arbitrary arguments, with Ferrox
// calls failing where the input says (through the fault gate).
//
// Input: a set-up, then operations until the input ends (at most 48).
//   Set-up: u8 flags (bit 0 a windowed context, bit 1 no "Software\Zq\ZqGL" key, bit 2 the one-unit
//   device), u8 desktop bits, u8 video memory in MB, u8 client width and height in 8-pixel steps
//   (windowed), u8 WV text (0 none, 1 "OFF", 2 "off" stored without its zero, 3 "ON"), u8 which of
//   the seven ZqGL options (UpscaleLighting .. 32Bit) are stored, u8 which of them as two bytes only,
//   then the seven u32 values (stored as DWORDs).
//   Operations: u8 code, then its arguments (see Run).
//
// Rules: a made context holds each option stored as a whole DWORD, and the default for the others;
// the device never ends a scene it is not in; with no failure injected it sees no misuse
// at all; a pixel format description never goes past the size it is given; after deleting the
// context the device is closed, the window has its own procedure back, every registry key is
// closed and every texture and palette is freed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/reset.h"
#include "fuzz/common/input_reader.h"
#include "opengl/context.h"
#include "opengl/gl_entry_points.h"
#include "platform/fault/control.h"
#include "platform/ferrox/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_window.h"

namespace {

const char* const kOptionNames[] = {"UpscaleLighting", "No Bilinear", "Mipmapping", "TextureCache",
                                    "AutoZQTC",        "ZQTCDiskCache", "32Bit"};
const char* const kFerroxCalls[] = {"frxOpen", "FrxGetInfo", "FrxSetFullscreenMode", "FrxSetWindowed",
                                    "FrxCreateBuffers", "FrxActivateBuffers", "FrxFlip", "FrxClear",
                                    "FrxBeginScene", "FrxEndScene", "FrxSetDisplayState", "FrxSetState",
                                    "FrxCreatePalette", "FrxSetPaletteEntries", "FrxFreePalette",
                                    "FrxRestoreDisplay", "FrxRelease"};
constexpr int kMaxOperations = 48;
std::uint32_t GlovanOptions::*const kOptionFields[] = {
    &GlovanOptions::upscale_lighting, &GlovanOptions::no_bilinear,     &GlovanOptions::mipmapping,
    &GlovanOptions::texture_cache,    &GlovanOptions::auto_zqtc,       &GlovanOptions::zqtc_disk_cache,
    &GlovanOptions::force_32bit};

// What each option should read as once a context is made: the DWORD stored, else the default.
GlovanOptions g_expected_options;

[[noreturn]] void Broken(const char* rule) {
    std::fprintf(stderr, "Glovan wgl: %s\n", rule);
    std::abort();
}

void SetUp(fuzz_input::Reader& in, HWND* window, HDC* dc) {
    zq::reset_platform();
    zq::reset_libraries();
    GlovanReset();
    win32::window_reset();
    ferrox::reset();
    const std::uint8_t flags = in.u8();
    win32::desktop_bits_set(in.u8());
    ferrox::set_video_memory(static_cast<std::uint32_t>(in.u8()) << 20);
    if (flags & 0x04) ferrox::set_device_id(ferrox::kDeviceOneUnitZ);
    const int width = 8 * (in.u8() + 1), height = 8 * (in.u8() + 1);
    if (flags & 0x01) {
        win32::screen_set(1024, 768);
        *window = win32::window_create(RECT{10, 10, 10 + width + 8, 10 + height + 30}, width, height);
    } else {
        win32::screen_set(640, 480);
        *window = win32::window_create(RECT{0, 0, 640, 480}, 640, 480);
    }
    *dc = win32::window_dc(*window);
    switch (in.u8() & 3) {
        case 1: win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "WV", "OFF"); break;
        case 2: win32::registry_set(HKEY_CURRENT_CONFIG, "Display\\Settings", "WV", REG_SZ, {'o', 'f', 'f'}); break;
        case 3: win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "WV", "ON"); break;
        default: break;
    }
    const std::uint8_t stored = in.u8(), short_ones = in.u8();
    g_expected_options = GlovanOptions{};
    for (int i = 0; i < 7; ++i) {
        const std::uint32_t value = in.u32();
        if (flags & 0x02 || !(stored & (1 << i))) continue;
        if (!(short_ones & (1 << i))) g_expected_options.*kOptionFields[i] = value;
        if (short_ones & (1 << i))
            win32::registry_set(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", kOptionNames[i], REG_DWORD,
                                {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
        else
            win32::registry_set_dword(HKEY_LOCAL_MACHINE, "Software\\Zq\\ZqGL", kOptionNames[i], value);
    }
}

// A device context: the window's, none, or a made-up handle.
HDC AnyDc(fuzz_input::Reader& in, HDC dc) {
    switch (in.u8() & 3) {
        case 0: return dc;
        case 1: return nullptr;
        case 2: return reinterpret_cast<HDC>(reinterpret_cast<std::uintptr_t>(dc) + 1);
        default: return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(in.u32()));
    }
}
HGLRC AnyContext(fuzz_input::Reader& in, HGLRC context) {
    switch (in.u8() & 3) {
        case 0: return context;
        case 1: return nullptr;
        case 2: return reinterpret_cast<HGLRC>(static_cast<std::uintptr_t>(2));
        default: return reinterpret_cast<HGLRC>(static_cast<std::uintptr_t>(in.u32()));
    }
}

void DescribePixelFormat(fuzz_input::Reader& in, HDC dc) {
    const int format = static_cast<int>(in.u32());
    const UINT size = in.u8() % 64;
    std::vector<std::uint8_t> record(size ? size : 1, 0xCC);  // exactly as large as said
    const bool none = in.u8() & 1;
    wglDescribePixelFormat(dc, format, size, none ? nullptr : reinterpret_cast<LPPIXELFORMATDESCRIPTOR>(record.data()));
    if (size == 0 && record[0] != 0xCC) Broken("a zero-sized pixel format record was written");
}

void PixelFormat(fuzz_input::Reader& in, HDC dc, bool set) {
    PIXELFORMATDESCRIPTOR d;
    for (std::size_t i = 0; i < sizeof d; ++i) reinterpret_cast<std::uint8_t*>(&d)[i] = in.u8();
    const bool none = in.u8() & 1;
    if (set)
        wglSetPixelFormat(dc, static_cast<int>(in.u32()), none ? nullptr : &d);
    else
        wglChoosePixelFormat(dc, none ? nullptr : &d);
}

void ProcAddress(fuzz_input::Reader& in) {
    const std::size_t length = in.u8() % 40;
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>(in.u8());
    wglGetProcAddress((in.u8() & 1) ? nullptr : name.c_str());
}

double AnyDouble(fuzz_input::Reader& in) {
    const std::uint64_t bits = in.u32() | (static_cast<std::uint64_t>(in.u32()) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void Run(fuzz_input::Reader& in, HWND window, HDC dc) {
    HGLRC context = nullptr;
    for (int n = 0; n < kMaxOperations && in.size; ++n) {
        switch (in.u8() % 14) {
            case 0: {
                HGLRC made = wglCreateContext(AnyDc(in, dc));
                if (made) context = made;
                for (auto field : kOptionFields)
                    if (made && g_options.*field != g_expected_options.*field) Broken("a registry option misread");
                break;
            }
            case 1: wglDeleteContext(AnyContext(in, context)); break;
            case 2: {
                HDC d = AnyDc(in, dc);
                wglMakeCurrent(d, AnyContext(in, context));
                break;
            }
            case 3: wglGetCurrentContext(), wglGetCurrentDC(); break;
            case 4: PixelFormat(in, AnyDc(in, dc), false); break;
            case 5: PixelFormat(in, AnyDc(in, dc), true); break;
            case 6: wglGetPixelFormat(AnyDc(in, dc)); break;
            case 7: DescribePixelFormat(in, AnyDc(in, dc)); break;
            case 8: ProcAddress(in); break;
            case 9: wglSwapBuffers(AnyDc(in, dc)); break;
            case 10: win32::window_send(window, (in.u8() & 1) ? WM_SETFOCUS : WM_KILLFOCUS); break;
            case 11: {
                // The n-th call of a Ferrox function from now fails, once or a few times.
                const char* call = kFerroxCalls[in.u8() % (sizeof kFerroxCalls / sizeof kFerroxCalls[0])];
                const std::uint8_t how = in.u8();
                fault::fail_call(call, how & 7, 1 + (how >> 6));
                break;
            }
            case 12: glClear(in.u32()); break;
            default: {
                const double near_value = AnyDouble(in);
                glDepthRange(near_value, AnyDouble(in));
                break;
            }
        }
        for (const std::string& v : ferrox::violations())
            if (v.find("end scene outside a scene") != std::string::npos) Broken("a scene ended that was not begun");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input::Reader in{data, size};
    HWND window = nullptr;
    HDC dc = nullptr;
    SetUp(in, &window, &dc);
    Run(in, window, dc);
    fault::disarm();
    if (g_context.context_exists) wglDeleteContext(nullptr);
    if (!fault::fired() && !ferrox::violations().empty()) {
        std::fprintf(stderr, "%s\n", ferrox::violations().front().c_str());
        Broken("the device was misused with no failure injected");
    }
    if (ferrox::device_open()) Broken("the device is still open");
    if (win32::window_original_proc(window) != reinterpret_cast<WNDPROC>(static_cast<std::uintptr_t>(
                                                   static_cast<std::uint32_t>(GetWindowLongA(window, GWL_WNDPROC)))))
        Broken("the window kept Glovan's procedure");
    if (win32::registry_open_handles() != 0) Broken("a registry key left open");
    if (ferrox::live_textures() != 0 || ferrox::live_palettes() != 0) Broken("a texture or palette left");
    return 0;
}
