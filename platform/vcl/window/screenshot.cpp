// A form's window as a PNG picture, read back from the display.
#include <png.h>

#include <cstdio>
#include <string>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "platform/vcl/control.h"
#include "platform/vcl/window/window.h"
#include "platform/vcl/window/window_state.h"

namespace vcl::window {
namespace {

// The buffer holds 3 bytes per pixel, top row first. A libpng error jumps back to the setjmp,
// leaving ok false; the structs are destroyed and the file is closed either way.
bool write_png(const std::string& path, const unsigned char* rgb, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(rgb + std::size_t(y) * w * 3));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // The result is true only when both the writing and the closing succeeded.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Uses the first shown window whose form has that name; an unknown or hidden form gives false.
bool screenshot(const std::string& form_name, const std::string& path) {
    auto& windows = detail::window_state().windows;
    for (auto& [form, win] : windows) {
        if (form->Name != form_name || !win->shown()) continue;
        // Syncs the widgets and waits for the windows to be exposed, so the pixels read back are
        // already drawn.
        show_forms();
        win->make_current();
        // With a null buffer, fl_read_image allocates one with new[], released below with
        // delete[].
        unsigned char* rgb = fl_read_image(nullptr, 0, 0, win->w(), win->h());
        if (!rgb) return false;
        bool ok = write_png(path, rgb, win->w(), win->h());
        delete[] rgb;
        return ok;
    }
    return false;
}

}  // namespace vcl::window
