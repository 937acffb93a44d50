// Bounded decimal formatting for registry key names.
#include "vxd/vexdrel/refresh_internal.h"

// Writes the digits and a terminator, returning the digit count. Returns 0 with `out` untouched
// when `room` cannot hold both. A do-while loop, so 0 gives "0".
std::size_t FormatDecimal(char* out, std::size_t room, std::uint32_t value) {
    char digits[10];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n + 1 > room) return 0;
    for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    return n;
}
