// Debugging utilities: uncompressed BMP and TGA files, and pixel layout conversions.
//
// Pixel layouts: 8-bit palette indices; 24-bit pixels of bytes blue, green, red (the BMP order);
// 32-bit pixels of four bytes whose bytes 0 and 2 the TGA files hold exchanged (byte 3, alpha,
// stays); 16-bit 565 values (red in bits 15-11, green 10-5, blue 4-0). Images in memory are
// packed, top row first. Files hold the bottom row first; BMP rows are padded to 4 bytes.
//
// The Read and Write functions end the process on every failure (FatalError, exit code 1) after
// logging what went wrong; they return only on success. Pixel buffers they return come from
// malloc and are the caller's to free.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads an 8-bit BMP: its pixels, and its 256-entry palette as R, G, B bytes of 6 bits each
// (entries the file lacks are 0).
std::uint8_t* ReadBMP(const char* file_name, std::uint8_t* palette, int* width, int* height);
// Reads a 24-bit BMP; the pixels keep the file's byte order.
std::uint8_t* ReadBMP24(const char* file_name, int* width, int* height);
// Writes 24-bit pixels as a BMP with the 12-byte core header. The caller's buffer is not changed.
void WriteBMP(const char* file_name, int width, int height, const std::uint8_t* pixels);
// Writes 32-bit pixels (b0, b1, b2, b3) as the 24-bit BMP of (b2, b1, b0).
void WriteBMP32(const char* file_name, int width, int height, const std::uint8_t* pixels);
// Reads an uncompressed 32-bit true-colour TGA into 32-bit pixels.
std::uint8_t* ReadTGA(const char* file_name, int* width, int* height);
// Writes 32-bit pixels as an uncompressed true-colour TGA with its footer. The caller's buffer is
// not changed.
void WriteTGA(const char* file_name, int width, int height, const std::uint8_t* pixels);

// Rows i and height - 1 - i trade places, for i < height / 2.
void FlipRows(void* pixels, int width, int height, int bytes_per_pixel);
// Exchanges bytes 0 and 2 of each 32-bit pixel.
void SwapBytes02(void* pixels, int width, int height);
// FlipRows and SwapBytes02 of 32-bit pixels.
void FlipSwap32(void* pixels, int width, int height);
// 24-bit (b0, b1, b2) to (b2 >> 3) << 11 | (b1 & 0xFC) << 3 | b0 >> 3.
void Rgb24To565(const std::uint8_t* source, std::uint16_t* destination, int width, int height);
// 565 value p to the bytes (p << 3) & 0xFF, (p >> 3) & 0xFC, (p >> 8) & 0xF8 (low bits zero).
void Rgb565To24(const std::uint16_t* source, std::uint8_t* destination, int width, int height);

// Compares a texture's texels with the TGA file named like its disk-cache file (in the folder
// "zqtex"), or writes that file when there is none. A texture whose cache file exists is skipped.
// Different texels or a different size end the process.
void DumpCompareTextureImage(const std::uint8_t* texels, int width, int height, int name_flag);

// ---- The decoders behind the readers --------------------------------------------------------
// They read an open stream and never end the process: each answers null with the image, or the
// message of what was wrong with nothing allocated. A stream shorter than its header says is
// refused before anything is allocated for it.
struct DecodedImage {
    std::uint8_t* pixels;  // malloc, packed, top row first
    int width;
    int height;
};
// bits_per_pixel 8 (the palette, 768 bytes, receives the converted palette) or 24 (palette unused).
const char* DecodeBMP(std::FILE* file, int bits_per_pixel, std::uint8_t* palette, DecodedImage* image);
const char* DecodeTGA(std::FILE* file, DecodedImage* image);
