// The Win32 string helpers.
#include "platform/win32/strings.h"

#include <cctype>

int WINAPI lstrlenA(LPCSTR text) {
    if (!text) return 0;
    int n = 0;
    while (text[n]) ++n;
    return n;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    // Two nulls compare equal; a null against a string sorts first.
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    for (;; ++a, ++b) {
        const int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
        // Stops at the first difference or the shared terminator: "abc" against "ABD" gives 'c' -
        // 'd' = -1.
        if (x != y || !x) return x - y;
    }
}
