// Control side of the display device contexts: who answers the display escapes (the display
// driver stand-in installs itself) and what is open. Tests and the demonstration use it; the
// system never does.
#pragma once

#include <cstddef>

namespace win32 {

// The display driver's escape handler: (escape, in_size, in, out_size, out) -> result.
typedef int (*DisplayEscapeHandler)(int escape, int in_size, const void* in, int out_size, void* out);
void set_display_escape(DisplayEscapeHandler handler);  // null: escapes answer 0
std::size_t display_dcs_open();
std::size_t display_escapes_sent();
void gdi_reset();

}  // namespace win32
