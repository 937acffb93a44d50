// The ZQTC texture compression codec: 4x4-texel block encoder and decoder, and the texel checksum.
// Images come in and go out described by DDSURFACEDESC. The codec keeps its alpha reference and
// its quantisers' scratch in static storage: call it from one thread at a time.
#pragma once

#include "codec/blocks.h"
#include "codec/encode_type.h"
#include "platform/ddraw/ddraw.h"

// Stores the alpha reference (0..255) of transparency mode 2; it keeps its value between calls.
void SetAlphaReference(int ref);

// Byte size of the encoded image: blocks across x blocks down x 8 or 16 bytes. 0 when that size
// does not fit in 32 bits (such an image is refused).
DWORD GetEncodedSize(const DDSURFACEDESC* desc, EncodeType type);

// Encodes the source image into out (GetEncodedSize(source, type) bytes) and fills the output
// descriptor. palette is null for a direct-colour source, else the 256 four-byte entries of an
// 8-bit palettised source. The weights weigh red, green and blue in the colour error measure.
void EncodeImage(const DDSURFACEDESC* source, const PALETTEENTRY* palette, DDSURFACEDESC* output,
                 void* out, EncodeType type, float redWeight, float greenWeight, float blueWeight,
                 CodecBuild build = CodecBuild::Glovan);

// Byte size of the decoded 32-bit image: width x height x 4; 0 when it does not fit in 32 bits.
DWORD GetDecodedSize(const DDSURFACEDESC* desc);

// Decodes an image that EncodeImage wrote (its descriptor as the encoder filled it) into 32-bit
// A8R8G8B8 texels and fills the output descriptor.
void DecodeImage(const DDSURFACEDESC* encoded, DDSURFACEDESC* output, void* out,
                 CodecBuild build = CodecBuild::Glovan);

// The decoder's output texel format: 32-bit A8R8G8B8 (RGB with alpha).
void SetArgb32PixelFormat(DDPIXELFORMAT* pf);

// Checksum of count consecutive 32-bit words (the texels of a texture's first level).
DWORD TextureChecksum(const DWORD* words, DWORD count);

// Pallix's entry: the checksum of the (a x b) / 2 words that hold an a x b texture of 16-bit texels.
void TextureChecksum(const void* texels, DWORD a, DWORD b, DWORD* result);
