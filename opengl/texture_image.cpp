// glTexImage2D: an image becomes a Ferrox texture, compressed at once for the compressed internal
// formats, found in the disk cache or compressed automatically when the options ask for it;
// images of the other levels are loaded into it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/texture_disk_cache.h"
#include "opengl/texture_images.h"
#include "opengl/texture_manager.h"
#include "opengl/vertex_batch.h"

namespace {

// The image a texture is created from.
struct SourceImage {
    // Converted level-0 texels; ownership moves to the entry's system copy once the device texture
    // exists, and they are freed when creation fails.
    std::uint8_t* texels = nullptr;        // converted texels (this library's), or null
    const std::uint8_t* blocks = nullptr;  // compressed blocks of every level
    std::uint8_t* own_blocks = nullptr;    // blocks this library allocated
    // Overwritten by each path that builds a source, and by the disk cache's level count;
    // CreateDeviceTexture cuts it to 1 for uncompressed textures when mipmapping is off, and that
    // count is what the entry keeps.
    int level_count = 1;
    // Handed to AutoCompressTexture. Set for a compressed GL_RGBA level-0 image, and for
    // kAlphaCompare formats only when automatic compression is on and BinaryAlpha holds.
    bool alpha_compare = false;
};

std::size_t TexelCount(int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }

// Every alpha byte of 32-bit texels is 0 or 255.
bool BinaryAlpha(const std::uint8_t* texels, std::size_t count) {
    // Reads byte 3 of each 4-byte texel, so the texels must be in the 32-bit layout; a count of
    // zero answers true.
    for (std::size_t i = 0; i < count; ++i)
        if (texels[4 * i + 3] != 0 && texels[4 * i + 3] != 255) return false;
    return true;
}

std::uint8_t* Zeros(std::size_t bytes) {
    // At least one byte is allocated, so a zero-byte request still gets a buffer; the memset
    // clears only the bytes asked for.
    auto* buffer = static_cast<std::uint8_t*>(SafeMalloc(bytes ? bytes : 1));
    std::memset(buffer, 0, bytes);
    return buffer;
}

// Source bytes of one texel of a layout, for converted texels.
std::size_t LayoutBytes(std::uint32_t pixel_flags) { return pixel_flags == kPixelsRgba ? 4 : 1; }

// Callers return straight after this, so no device texture is made for the image.
void RefuseImage(TextureCacheEntry* e, const char* what, GLenum format, GLenum type) {
    LogPrintf("TexImage2D: %s (format %x type %x)", what, format, type);
    e->error = 1;
}

// A mipmap image: loaded into the level of the texture made from level 0.
int LoadMipmapLevel(int handle, int released, GLint level, int width, int height, GLenum format, GLenum type,
                    const void* pixels) {
    TextureCacheEntry* e = &g_texture_cache[handle];
    // With mipmapping off the level is dropped, but the texture released above is still made
    // resident again.
    if (!g_options.mipmapping) {
        CacheTexture(handle, 0);
        return released;
    }
    // Without a level-0 texture there is nothing to load into, and the call answers 0.
    if (e->state == kTextureEmpty || !e->source_handle) return 0;
    // Compressed textures take their levels only as a chain at level 0 or below; levels past the
    // created count are ignored.
    if (e->format_code == kFormatCompressed || level >= e->level_count) return 0;
    // Each level halves level 0, never below 1: for 256x64, level 3 must be 32x8 and level 7 is
    // 2x1.
    const int expected_width = std::max(e->width >> level, 1);
    const int expected_height = std::max(e->height >> level, 1);
    if (width != expected_width || height != expected_height) {
        LogPrintf("TexImage2D: level %d given as %dx%d, expected %dx%d", level, width, height, expected_width,
                  expected_height);
        return released;
    }
    // A null image loads zeros in the source layout: 4 bytes a texel for RGBA, 1 for the index and
    // one-component layouts.
    std::uint8_t* texels = pixels ? ConvertTexels(format, type, pixels, width, height, e->pixel_flags)
                                  : Zeros(TexelCount(width, height) * LayoutBytes(e->pixel_flags));
    if (!texels) {
        LogPrintf("TexImage2D: level %d in an unsupported format (format %x type %x)", level, format, type);
        return released;
    }
    // The flag is set when the last level arrives, whatever levels came before it.
    if (level == e->level_count - 1) e->all_levels = 1;
    // For example, 64 texels at 4 bytes give a pitch of 256, and at 1 byte give 64.
    const int pitch = static_cast<int>(static_cast<float>(width) * e->bytes_per_texel);
    // A device failure is reported, but the texels are still freed and the texture cached again.
    if (!FrxLoadTextureRect(e->source_handle, e->pixel_flags, 0, 0, width, pitch, height, level, 1, texels))
        ReportDeviceError();
    std::free(texels);
    CacheTexture(handle, 0);
    return released;
}

// The compressed internal formats: the image is compressed here, or comes compressed.
bool PrepareCompressedSource(TextureCacheEntry* e, GLint level, int width, int height, GLenum format, GLenum type,
                             const void* pixels, SourceImage* image) {
    // For example, 256x64 gives LevelsFor(256) = 9 levels.
    const int full_chain = LevelsFor(std::max(width, height));
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
        RefuseImage(e, "compressed image not a power of two in size", format, type);
        return false;
    }
    // Compressed here with the full chain; with null pixels no blocks are made and the caller
    // zero-fills the chain.
    if (level == 0 && format == GL_RGBA) {
        image->level_count = full_chain;
        image->alpha_compare = true;
        if (!pixels) return true;
        image->texels = ConvertTexels(format, type, pixels, width, height, kPixelsRgba);
        if (!image->texels) {
            RefuseImage(e, "unsupported source", format, type);
            return false;
        }
        // The 4.0 is the source's 32-bit texel size. The compressor may change the level count,
        // and its size answer is not needed here.
        AutoCompressTexture(image->texels, width, height, &image->level_count, 4.0f, &image->own_blocks, true, false);
        return true;
    }
    // Level -k gives k + 1 levels of ready blocks, so -3 gives 4 levels; a 16x16 image has 5, so
    // -5 (6 levels) is refused. A negative level is taken whatever the format.
    if ((level == 0 && format == GL_RGB_ZQTC) || level < 0) {
        image->level_count = 1 - level;
        if (image->level_count > full_chain) {
            RefuseImage(e, "more compressed levels than the size has", format, type);
            return false;
        }
        // The application's blocks are read in place; null pixels leave this null, and the caller
        // then zero-fills the chain.
        image->blocks = static_cast<const std::uint8_t*>(pixels);
        return true;
    }
    // Positive levels never get here, so this is level 0 with any other format.
    LogPrintf("Unknown ZQTC format input to TexImage");
    e->error = 1;
    return false;
}

// Creates the device texture; false (the error flag set) when Ferrox refuses.
bool CreateDeviceTexture(TextureCacheEntry* e, const TextureFormat& f, std::uint32_t placement, int width, int height,
                         SourceImage* image) {
    FrxHandle handle = 0;
    if (f.format_code == kFormatCompressed) {
        // Blocks are half a byte a texel: a width of 256 gives a pitch of 128.
        const int pitch = static_cast<int>(static_cast<float>(width) * 0.5f);
        // Every level goes in at creation from the blocks.
        if (!FrxCreateTexture(placement, width, pitch, height, image->level_count, kPixelsBlocks, image->blocks,
                              &handle)) {
            ReportDeviceError();
            e->error = 1;
            return false;
        }
        e->all_levels = image->level_count > 1;
    } else {
        if (!g_options.mipmapping) image->level_count = 1;
        const int pitch = static_cast<int>(static_cast<float>(width) * f.bytes_per_texel);
        // The texture is created empty, and level 0 is loaded right after. all_levels stays 0
        // until LoadMipmapLevel receives the last level.
        if (!FrxCreateTexture(placement | static_cast<std::uint32_t>(f.format_code), width, pitch, height,
                              image->level_count, f.pixel_flags, nullptr, &handle)) {
            ReportDeviceError();
            e->error = 1;
            return false;
        }
        e->all_levels = 0;
        // A failed load sets the error flag but still answers true, so the handle is recorded.
        if (!FrxLoadTextureRect(handle, f.pixel_flags, 0, 0, width, pitch, height, 0, 1, image->texels)) {
            ReportDeviceError();
            e->error = 1;
        }
    }
    e->source_handle = handle;
    return true;
}

std::uint32_t Placement(int format_code) {
    // With the texture cache option every texture goes to the source placement. Otherwise codes
    // kFormatRgb through kFormatAlphaCompare get 0, and compressed, palettised and RGBA codes get
    // kPlacementSecond.
    if (g_options.texture_cache) return kPlacementSource;
    return format_code >= kFormatRgb && format_code <= kFormatAlphaCompare ? 0 : kPlacementSecond;
}

}  // namespace

int TexImage2D(GLint level, GLint internal_format, GLsizei width, GLsizei height, GLenum format, GLenum type,
               const void* pixels, int handle) {
    // A handle out of range does nothing and answers 0.
    if (handle < 0 || handle >= kTextureHandles) return 0;
    TextureCacheEntry* e = &g_texture_cache[handle];
    // A 2048 texture has 12 levels: mipmap levels run to 11, and a compressed chain given at
    // level -k (k + 1 levels) to -11.
    if (level < -kLargestLevel || level > kLargestLevel) {
        LogPrintf("TexImage2D: level %d outside the largest chain", level);
        return 0;
    }
    if (width < 1 || height < 1 || width > kLargestTexture || height > kLargestTexture) {
        LogPrintf("TexImage2D: unsupported size %dx%d", width, height);
        return 0;
    }
    // The answer is 1 when a video copy was released, 0 when the texture was not resident, and -1
    // when it is empty; an empty texture is normal and is logged only for mipmap levels or a
    // leftover device handle.
    int released = ReleaseTextureState(handle);
    if (released < 0) {
        if (level > 0)
            LogPrintf("TexImage2D: cache logic error, Adding mipmap level to texture with bad status");
        else if (e->source_handle)
            LogPrintf("TexImage2D: cache logic error, Freeing texture with srchandle but bad status");
        // Clamped, so the value answered from here on is 0 or 1.
        released = 0;
    }
    if (level > 0) return LoadMipmapLevel(handle, released, level, width, height, format, type, pixels);

    // A new level-0 image replaces everything: the old device texture, the system copy and the
    // error flag.
    if (e->source_handle) DeleteTexture(handle);
    std::free(e->system_copy);
    e->system_copy = nullptr;
    e->error = 0;

    TextureFormat f;
    if (!ChooseTextureFormat(internal_format, format, &f)) {
        LogPrintf("Unknown internalformat input to TexImage");
        e->error = 1;
        return 0;
    }
    // Disk-cache lookups and automatic compression happen only for power-of-two sizes.
    const bool power_of_two = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    SourceImage image;
    // Where the texture lives follows the format chosen for the image, before any compression.
    std::uint32_t placement = Placement(f.format_code);
    if (f.compression == AutoCompression::kAlways) {
        if (!PrepareCompressedSource(e, level, width, height, format, type, pixels, &image)) return 0;
        // A chain without data gets a zeroed buffer sized for all its levels, so the device
        // texture is created from blocks.
        if (!image.blocks && !image.own_blocks)
            image.own_blocks = Zeros(CompressedChainSize(width, height, image.level_count));
    } else {
        image.texels = pixels ? ConvertTexels(format, type, pixels, width, height, f.pixel_flags)
                              : Zeros(TexelCount(width, height) * LayoutBytes(f.pixel_flags));
        if (!image.texels) {
            RefuseImage(e, "unsupported source", format, type);
            return 0;
        }
        // For example, 300x200 gives LevelsFor(300) = 9.
        image.level_count = LevelsFor(std::max(width, height));
        // Compression needs real pixels and a power-of-two size, and is skipped when this call
        // released a video copy.
        bool compress = g_options.auto_zqtc && pixels && power_of_two && released == 0;
        if (f.compression == AutoCompression::kAlphaCompare) {
            image.alpha_compare = g_options.auto_zqtc && pixels && BinaryAlpha(image.texels, TexelCount(width, height));
            if (image.alpha_compare) {
                // The texture now uses the alpha-compare format, and its placement follows it.
                f.format_code = kFormatAlphaCompare;
                placement = Placement(f.format_code);
            }
            compress = compress && image.alpha_compare;
        }
        compress = compress && f.compression != AutoCompression::kNever;

        int cached_levels = 0;
        // The disk cache is looked up only for RGBA layouts, whether or not automatic compression
        // is on.
        if (g_options.zqtc_disk_cache && f.pixel_flags == kPixelsRgba && pixels && power_of_two)
            image.own_blocks = LoadCachedTexture(image.texels, width, height, f.name_flag, &cached_levels);
        if (image.own_blocks) {
            // Found in the disk cache: placed as the compressed texture it now is.
            image.level_count = cached_levels;
            placement = Placement(kFormatCompressed);
        } else if (compress) {
            // A palettised source is compressed to one level.
            const bool palettised = f.format_code == kFormatPalettised;
            AutoCompressTexture(image.texels, width, height, &image.level_count, f.bytes_per_texel, &image.own_blocks,
                                image.alpha_compare, palettised);
            // A sub-rectangle may later need the image back as 32-bit texels.
            if (palettised) {
                // The system copy kept for later sub-rectangles is thus 32-bit.
                std::uint8_t* expanded = ExpandIndexedTexels(image.texels, width, height);
                std::free(image.texels);
                image.texels = expanded;
            }
        }
        // Blocks from the cache or from the compressor turn the texture into a compressed one, at
        // 0.5 bytes a texel.
        if (image.own_blocks) {
            f.format_code = kFormatCompressed;
            f.pixel_flags = kPixelsBlocks;
            f.bytes_per_texel = 0.5f;
        }
    }
    if (image.own_blocks) image.blocks = image.own_blocks;

    const bool created = CreateDeviceTexture(e, f, placement, width, height, &image);
    // The library's blocks are freed whether or not creation succeeded.
    std::free(image.own_blocks);
    if (!created) {
        std::free(image.texels);
        // Failure answers 1, so the caller invalidates the texture state, and the entry keeps no
        // system copy.
        return 1;
    }
    // The level-0 image stays in system memory, unless the application gave the blocks.
    e->system_copy = image.texels;
    // A compressed image given without pixels still gets a zeroed 32-bit copy.
    if (!e->system_copy && !pixels) e->system_copy = Zeros(TexelCount(width, height) * 4);

    // Negative for a chain of ready blocks.
    e->last_level = level;
    e->level_count = image.level_count;
    e->internal_format = internal_format;
    e->width = width;
    e->height = height;
    e->format_code = f.format_code;
    e->pixel_flags = f.pixel_flags;
    e->bytes_per_texel = f.bytes_per_texel;
    // A source-placement texture is left for CacheTexture below to copy in; otherwise the source
    // itself is drawn with.
    if (placement == kPlacementSource) {
        e->video_handle = 0;
        e->state = kTextureNotResident;
    } else {
        e->video_handle = e->source_handle;
        e->state = kTextureResident;
    }
    CacheTexture(handle, 0);
    return released;
}

void glTexImage2D(GLenum, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint, GLenum format,
                  GLenum type, const GLvoid* pixels) {
    // Ignored while Glovan is not active, and when no texture is bound to the active unit.
    if (!GlovanActive()) return;
    const int handle = CurrentTexture();
    if (handle < 0) return;
    // A 1 answer means the batch's texture state must be sent again.
    if (TexImage2D(level, internal_format, width, height, format, type, pixels, handle)) g_batch.texture_state_valid = false;
    TextureObject& o = g_texture_objects[handle];
    // These flags are only ever set here, never cleared; the alpha flag feeds the environment rule
    // applied next.
    if (internal_format == 1) o.one_component = 1;
    if (internal_format == 4) o.alpha = 1;
    ApplyEnvironmentRule(handle);
}
