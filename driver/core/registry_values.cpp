// Single registry values, text comparison and number parsing for the options readers.
#include "driver/core/registry_values.h"

#include <cmath>
#include <cstring>

// A failed open returns the open's error without querying; otherwise the key is closed before the
// query's result is returned.
LONG QueryRegValueStatus(HKEY root, const char* path, const char* name, DWORD* type, void* buffer, DWORD* size) {
    HKEY key;
    const LONG opened = RegOpenKeyExA(root, path, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) return opened;
    const LONG rc = RegQueryValueExA(key, name, nullptr, type, static_cast<LPBYTE>(buffer), size);
    RegCloseKey(key);
    return rc;
}

bool QueryRegValue(HKEY root, const char* path, const char* name, void* buffer, DWORD size, DWORD* got) {
    DWORD n = size;
    // n carries the buffer size in and the stored size out; a value that does not fit makes the
    // query fail, and n > size is checked as well.
    if (QueryRegValueStatus(root, path, name, nullptr, buffer, &n) != ERROR_SUCCESS || n > size) return false;
    if (got) *got = n;
    return true;
}

bool QueryRegText(HKEY root, const char* path, const char* name, RegText* out) {
    // Cleared first so every byte past the bytes read is zero.
    std::memset(out->text, 0, sizeof out->text);
    DWORD n = 0;
    if (QueryRegValue(root, path, name, out->text, kRegTextBytes, &n)) {
        out->text[n] = '\0';  // the value may be stored without its terminating zero
        // Ten characters without their zero fill the buffer: a longer text cut short, absent
        // like any longer value.
        if (std::strlen(out->text) < kRegTextBytes) return true;
    }
    // On any failure the buffer is emptied, so callers never compare against part of a rejected
    // value.
    std::memset(out->text, 0, sizeof out->text);
    return false;
}

bool TextEqualsNoCase(const char* a, const char* b) {
    // Only ASCII letters are uppercased, and both strings must end together, so "ON" does not
    // match "ONE".
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

double ParseDecimal(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long double mantissa = 0;
    int exponent = 0;
    bool digits = false;
    // Integer and fraction digits build one mantissa, and each fraction digit lowers the exponent:
    // "12.5" gives mantissa 125 and exponent -1.
    for (; *s >= '0' && *s <= '9'; ++s, digits = true) mantissa = mantissa * 10 + (*s - '0');
    if (*s == '.') {
        for (++s; *s >= '0' && *s <= '9'; ++s, digits = true) {
            mantissa = mantissa * 10 + (*s - '0');
            --exponent;
        }
    }
    if (!digits) return 0.0;
    if (*s == 'e' || *s == 'E') {
        const char* e = s + 1;
        bool eneg = false;
        if (*e == '+' || *e == '-') eneg = *e++ == '-';
        // An 'e' not followed by digits (after an optional sign) is not part of the number, so
        // "3e" reads as 3.
        if (*e >= '0' && *e <= '9') {
            int ev = 0;
            for (; *e >= '0' && *e <= '9'; ++e)
                if (ev < 100000) ev = ev * 10 + (*e - '0');
            exponent += eneg ? -ev : ev;
        }
    }
    // Zero stays zero whatever the exponent (a huge one would make 0 x infinity).
    if (mantissa == 0) return negative ? -0.0 : 0.0;
    const long double value = mantissa * std::pow(10.0L, exponent);
    return static_cast<double>(negative ? -value : value);
}

std::int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Both limits are exact doubles, so 2147483647.5 and -2147483648.5 saturate; values between
    // them truncate toward zero, so -3.9 gives -3.
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}
