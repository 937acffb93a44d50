// A colour buffer written as a PNG picture through libpng's simplified interface.
#include <png.h>

#include "platform/ferrox/raster.h"

namespace ferrox::raster {

// Returns an empty string on success and a message otherwise. Each stored value is decoded to ARGB
// and packed into three bytes, red, green, blue, so alpha is dropped: 0xFF336699 becomes 33 66 99.
std::string write_png_file(const Surface& colour, const std::string& path) {
    // A surface with no colour depth or no area is refused before anything is allocated.
    if (colour.bits == 0 || colour.width <= 0 || colour.height <= 0) return "no colour buffer";
    std::vector<png_byte> rgb(static_cast<std::size_t>(colour.width) * colour.height * 3);
    for (std::size_t i = 0; i < colour.values.size(); ++i) {
        std::uint32_t argb = decode_colour(colour.bits, colour.values[i]);
        rgb[3 * i + 0] = static_cast<png_byte>(argb >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(argb >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(argb);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(colour.width);
    image.height = static_cast<png_uint_32>(colour.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng derive the stride from the width and the RGB format; no colour
    // map is passed.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        // libpng leaves its reason in image.message, and an empty one is replaced by a fixed text;
        // png_image_free then releases what libpng still holds.
        std::string message = image.message[0] ? image.message : "libpng could not write the file";
        png_image_free(&image);
        return message;
    }
    return "";
}

}  // namespace ferrox::raster
