// glTexSubImage2D: a rectangle of level 0 loaded into the texture the device draws with. A cached
// texture leaves the cache for good (its video-memory copy becomes its source); a compressed one
// is first made again, uncompressed, from its system-memory image.
#include <cstdlib>
#include <cstring>

#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/texture_images.h"
#include "opengl/texture_manager.h"
#include "opengl/vertex_batch.h"

namespace {

void LoadRectangle(const TextureCacheEntry* e, FrxHandle handle, int x, int y, int width, int height,
                   const std::uint8_t* texels) {
    const int pitch = static_cast<int>(static_cast<float>(width) * e->bytes_per_texel);
    if (!FrxLoadTextureRect(handle, e->pixel_flags | kPixelsSubRectangle, x, y, width, pitch, height, 0, 1, texels))
        ReportDeviceError();
}

// Makes a compressed texture again from its system-memory image, uncompressed (with alpha when it
// was compressed with alpha compare): in video memory, used as created; or, with `not_resident`, as
// a system-memory source that the cache copies in when it is next drawn with. A copy the cache
// holds of the compressed texture goes back first, for its room may be what the replacement needs;
// the compressed texture goes only once the replacement exists. When the replacement cannot be
// made the device error is reported and false answered: the compressed texture stays, its record
// not flagged, so that it is still drawn with (made resident again when it lost its copy).
bool Decompress(int handle, bool not_resident) {
    TextureCacheEntry* e = &g_texture_cache[handle];
    UncacheTexture(e);
    TextureFormat f;
    const bool alpha = ChooseTextureFormat(e->internal_format, 0, &f) && f.name_flag;
    const int format_code = alpha ? kFormatAlphaCompare : kFormatRgb;
    const std::uint32_t placement = not_resident ? kPlacementSource : 0;
    FrxHandle replacement = 0;
    if (!FrxCreateTexture(placement | static_cast<std::uint32_t>(format_code), e->width, e->width * 4, e->height, 1,
                          kPixelsRgba, e->system_copy, &replacement)) {
        ReportDeviceError();
        return false;
    }
    UnbindFromStages(e->source_handle);
    FrxFreeTexture(e->source_handle);
    if (e->saved_source_handle) FrxFreeTexture(e->saved_source_handle);
    e->saved_source_handle = 0;
    e->level_count = 1;
    e->all_levels = 0;
    e->last_level = 0;
    e->source_handle = replacement;
    e->video_handle = not_resident ? 0 : replacement;
    e->state = not_resident ? kTextureNotResident : kTextureResident;
    e->bytes_per_texel = 4.0f;
    e->format_code = format_code;
    e->pixel_flags = kPixelsRgba;
    return true;
}

// Writes a rectangle of 32-bit texels into the system-memory image of level 0.
void UpdateSystemCopy(TextureCacheEntry* e, int x, int y, int width, int height, const std::uint8_t* texels) {
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        const std::size_t offset = (static_cast<std::size_t>(y + row) * static_cast<std::size_t>(e->width) +
                                    static_cast<std::size_t>(x)) * 4;
        std::memcpy(e->system_copy + offset, texels + static_cast<std::size_t>(row) * row_bytes, row_bytes);
    }
}

}  // namespace

int TexSubImage2D(GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  const void* pixels, int handle) {
    if (handle < 0 || handle >= kTextureHandles) return 0;
    TextureCacheEntry* e = &g_texture_cache[handle];
    int result = e->state != kTextureNotResident ? 1 : 0;
    if (level != 0) return 0;
    if (e->state == kTextureEmpty || !e->source_handle) {
        LogPrintf("TexSubImage2D: Attempt to update uninitialised texture");
        return 0;
    }
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > e->width - width || y > e->height - height || !pixels) {
        LogPrintf("TexSubImage2D: rectangle (%d, %d) %dx%d outside the %dx%d texture", x, y, width, height, e->width,
                  e->height);
        return 0;
    }
    // A compressed texture is made again as 32-bit texels, so the rectangle is read as those.
    const std::uint32_t layout = e->format_code == kFormatCompressed ? kPixelsRgba : e->pixel_flags;
    std::uint8_t* texels = ConvertTexels(format, type, pixels, width, height, layout);
    if (!texels) {
        LogPrintf("TexSubImage2D: unsupported source (format %x type %x)", format, type);
        return 0;
    }

    if (g_context.focus_lost) {
        if (e->state != kTextureNotResident) {
            LogPrintf("TexSubImage2D: Attempt to update video texture while minimised");
        } else if (e->format_code != kFormatCompressed) {
            LoadRectangle(e, e->source_handle, x, y, width, height, texels);
        } else if (!e->system_copy) {
            LogPrintf("TexSubImage2D: compressed texture without its image cannot take a rectangle");
        } else {
            // Compressed blocks take no rectangle: the image kept in system memory takes it, and
            // the source is made again from that image, still not resident.
            UpdateSystemCopy(e, x, y, width, height, texels);
            Decompress(handle, true);
        }
        std::free(texels);
        return 0;
    }

    // A compressed texture is not made resident only to be replaced: Decompress gives back the
    // copy it has.
    if (g_options.texture_cache && e->format_code != kFormatCompressed) {
        if (e->state == kTextureNotResident) CacheTexture(handle, kCacheNoSecondMemory);
        if (e->state == kTextureCached && e->second_memory) {
            UncacheTexture(e);
            CacheTexture(handle, kCacheNoSecondMemory);
        }
        if (e->state == kTextureCached) {
            CacheListUnlink(e);
            e->saved_source_handle = e->source_handle;
            e->source_handle = e->video_handle;
            e->state = kTextureResident;
            result = 0;
        }
    }

    if (e->format_code == kFormatCompressed) {
        result = 1;
        if (!e->system_copy) {
            LogPrintf("TexSubImage2D: compressed texture without its image cannot take a rectangle");
            std::free(texels);
            return result;
        }
        if (!Decompress(handle, false)) {
            std::free(texels);
            return 1;
        }
    }
    if (e->state != kTextureResident) LogPrintf("Whoops!");
    LoadRectangle(e, e->source_handle, x, y, width, height, texels);
    // Without the cache option a texture that came back after focus loss is drawn from a copy in
    // video memory: the rectangle goes there too, or drawing would show the old texels.
    if (e->state == kTextureCached && e->video_handle && e->video_handle != e->source_handle)
        LoadRectangle(e, e->video_handle, x, y, width, height, texels);
    std::free(texels);
    return result;
}

void glTexSubImage2D(GLenum, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const GLvoid* pixels) {
    if (!GlovanActive()) return;
    if (TexSubImage2D(level, xoffset, yoffset, width, height, format, type, pixels, CurrentTexture()))
        g_batch.texture_state_valid = false;
}
