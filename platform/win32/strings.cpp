// The Win32 string helpers.
#include "platform/win32/strings.h"

int WINAPI lstrlenA(LPCSTR text) {
    if (!text) return 0;
    int n = 0;
    while (text[n]) ++n;
    return n;
}
