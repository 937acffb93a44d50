// The codec's parameter word and what it says about the encoded image's block layout.
#pragma once

#include "platform/win32/win32_types.h"

// EncodeType: bits 0-7 transparency mode, bits 8-15 alpha-block mode, bit 16 keep alpha 0,
// bit 17 keep alpha 1; bits 18-31 are carried along unchanged.
typedef DWORD EncodeType;

constexpr DWORD kTransparencyModeMask = 0x000000FF;
constexpr DWORD kTransparencyOpaque = 0;
constexpr DWORD kTransparencyColorKey = 1;
constexpr DWORD kTransparencyAlphaCompare = 2;

constexpr DWORD kAlphaBlockModeMask = 0x0000FF00;
constexpr DWORD kAlphaBlockNone = 0x000;
constexpr DWORD kAlphaBlockExplicit = 0x100;
constexpr DWORD kAlphaBlockInterpolated = 0x200;

constexpr DWORD kKeepAlphaZero = 0x00010000;
constexpr DWORD kKeepAlphaOne = 0x00020000;

// FourCC the encoder writes into the encoded image's pixel format.
constexpr DWORD kEncodedFourCC = 0x12345678;

// The codec is built into two libraries whose builds differ in a few points: the order of the two
// halves of a 16-byte block, the interpolated-alpha encoder (Glovan's only), the palettised
// channel values and the decoder's alpha step.
enum class CodecBuild { Glovan, Pallix };

// What kind of alpha half a block carries. Any non-zero alpha-block mode makes 16-byte blocks; a
// mode the codec does not define gives an alpha half that the decoder skips and the encoder fills
// with a fully opaque interpolated block, so every byte of the image is defined.
enum class AlphaHalf { None, Explicit, Interpolated, Undefined };

inline AlphaHalf AlphaHalfOf(EncodeType type) {
    switch (type & kAlphaBlockModeMask) {
        case kAlphaBlockNone: return AlphaHalf::None;
        case kAlphaBlockExplicit: return AlphaHalf::Explicit;
        case kAlphaBlockInterpolated: return AlphaHalf::Interpolated;
        default: return AlphaHalf::Undefined;
    }
}

inline DWORD BlockBytesOf(EncodeType type) { return (type & kAlphaBlockModeMask) != 0 ? 16u : 8u; }
