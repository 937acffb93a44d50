// Reading single registry values: open the key for reading, query one value, close the key.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// Text switches and numbers are read into a 10-byte buffer; texts of more than 9 characters
// count as absent.
constexpr DWORD kRegTextBytes = 10;
struct RegText {
    char text[kRegTextBytes + 1];  // always zero-terminated at the length read
};

// Opens the key for reading, queries one value and closes the key: the registry's answer, which
// is ERROR_FILE_NOT_FOUND when the key or the value does not exist.
LONG QueryRegValueStatus(HKEY root, const char* path, const char* name, DWORD* type, void* buffer, DWORD* size);
// True when the value exists and fits `size` bytes; `*got` receives the bytes read.
bool QueryRegValue(HKEY root, const char* path, const char* name, void* buffer, DWORD size, DWORD* got);
// True when the value exists, fits the text buffer and holds at most 9 characters; `out` is then
// terminated at its length.
bool QueryRegText(HKEY root, const char* path, const char* name, RegText* out);
// Case-insensitive comparison of ASCII text.
bool TextEqualsNoCase(const char* a, const char* b);
// Decimal floating-point text as the C library reads it: leading white space, sign, digits,
// fraction, exponent; stops at the first character that does not fit; no digits gives 0.
double ParseDecimal(const char* text);
// Truncation toward zero that saturates at the limits of a signed 32-bit integer (NaN gives 0).
std::int32_t SaturateToInt32(double value);
