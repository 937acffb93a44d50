// DirectDraw surface records as the DirectDraw runtime lays them out (i686, little-endian):
// the surface description, its pixel format, colour keys and palette entries.
// Fields not used by the system are kept as reserved bytes so every offset stays fixed.
#pragma once

#include <cstddef>

#include "platform/win32/win32_types.h"

// A colour-key range: a texel value v is keyed when low <= v <= high.
struct DDCOLORKEY {
    DWORD dwLowValue;
    DWORD dwHighValue;
};
static_assert(sizeof(DDCOLORKEY) == 8);
static_assert(offsetof(DDCOLORKEY, dwLowValue) == 0);
static_assert(offsetof(DDCOLORKEY, dwHighValue) == 4);

// Surface capabilities word.
struct DDSCAPS {
    DWORD dwCaps;
};
static_assert(sizeof(DDSCAPS) == 4);

// Pixel format (32 bytes).
struct DDPIXELFORMAT {
    DWORD dwSize;              // 32
    DWORD dwFlags;             // DDPF_*
    DWORD dwFourCC;
    DWORD dwRGBBitCount;       // bits per texel; an encoded image keeps its encode type here
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);
static_assert(offsetof(DDPIXELFORMAT, dwSize) == 0x00);
static_assert(offsetof(DDPIXELFORMAT, dwFlags) == 0x04);
static_assert(offsetof(DDPIXELFORMAT, dwFourCC) == 0x08);
static_assert(offsetof(DDPIXELFORMAT, dwRGBBitCount) == 0x0C);
static_assert(offsetof(DDPIXELFORMAT, dwRBitMask) == 0x10);
static_assert(offsetof(DDPIXELFORMAT, dwGBitMask) == 0x14);
static_assert(offsetof(DDPIXELFORMAT, dwBBitMask) == 0x18);
static_assert(offsetof(DDPIXELFORMAT, dwRGBAlphaBitMask) == 0x1C);

// Surface description (108 bytes).
struct DDSURFACEDESC {
    DWORD dwSize;              // 108
    DWORD dwFlags;             // DDSD_*: which fields are valid
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;               // bytes from one texel row to the next
    BYTE reserved14[4];
    DWORD dwMipMapCount;
    BYTE reserved1C[8];
    LPVOID lpSurface;
    BYTE reserved28[24];
    DDCOLORKEY ddckCKSrcBlt;   // source-blit colour key
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
static_assert(!kPlatformLayout || sizeof(DDSURFACEDESC) == 108);
static_assert(offsetof(DDSURFACEDESC, dwSize) == 0x00);
static_assert(offsetof(DDSURFACEDESC, dwFlags) == 0x04);
static_assert(offsetof(DDSURFACEDESC, dwHeight) == 0x08);
static_assert(offsetof(DDSURFACEDESC, dwWidth) == 0x0C);
static_assert(offsetof(DDSURFACEDESC, lPitch) == 0x10);
static_assert(offsetof(DDSURFACEDESC, dwMipMapCount) == 0x18);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, lpSurface) == 0x24);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddckCKSrcBlt) == 0x40);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddckCKSrcBlt) + offsetof(DDCOLORKEY, dwHighValue) == 0x44);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) == 0x48);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) + offsetof(DDPIXELFORMAT, dwFlags) == 0x4C);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) + offsetof(DDPIXELFORMAT, dwFourCC) == 0x50);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) + offsetof(DDPIXELFORMAT, dwRGBBitCount) == 0x54);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) + offsetof(DDPIXELFORMAT, dwRBitMask) == 0x58);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) + offsetof(DDPIXELFORMAT, dwGBitMask) == 0x5C);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) + offsetof(DDPIXELFORMAT, dwBBitMask) == 0x60);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddpfPixelFormat) + offsetof(DDPIXELFORMAT, dwRGBAlphaBitMask) == 0x64);
static_assert(!kPlatformLayout || offsetof(DDSURFACEDESC, ddsCaps) == 0x68);

// Palette entry (4 bytes).
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(offsetof(PALETTEENTRY, peRed) == 0);
static_assert(offsetof(PALETTEENTRY, peGreen) == 1);
static_assert(offsetof(PALETTEENTRY, peBlue) == 2);
static_assert(offsetof(PALETTEENTRY, peFlags) == 3);

// DDSURFACEDESC.dwFlags: which fields are valid.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;

// DDPIXELFORMAT.dwFlags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;
constexpr DWORD DDPF_STENCILBUFFER = 0x00004000;
