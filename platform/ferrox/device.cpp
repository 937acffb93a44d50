// The recording Ferrox device: every call is logged with its arguments, objects are counted
// against budgets, misuse (unpaired scenes, drawing while the display is left) is noted, and
// what it is given to draw goes through the rasteriser into its buffers.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/fault/gate.h"
#include "platform/ferrox/control.h"
#include "platform/ferrox/raster.h"
#include "platform/win32/control_window.h"

namespace {

// `bytes` is charged to the budget of its placement at creation and given back on free.
struct Texture {
    int width = 0;
    int height = 0;
    int levels = 0;
    std::uint32_t placement = 0;
    std::uint32_t bytes = 0;
    ferrox::raster::TextureImage image;
};

// A palette's entries are made when the first ones are set (most palettes are never loaded).
struct Palette {
    // `count` is fixed at creation; `entries` stays empty until the first SetPaletteEntries sizes
    // it to `count`.
    int count = 0;
    std::vector<std::uint32_t> entries;
};

// States kept for each texture stage: the stage selected by state 0x45 receives them.
constexpr std::uint32_t kStageStates[] = {0x04, 0x05, 0x0A, 0x0C, 0x1D, 0x40, 0x41, 0x46};
// A linear search over the eight per-stage ids.
bool stage_state_id(std::uint32_t id) {
    return std::find(std::begin(kStageStates), std::end(kStageStates), id) != std::end(kStageStates);
}

// reset() assigns a fresh value, so these initialisers are the start state. `video_memory` is only
// what GetInfo 0x10B reports and is separate from the 4 MB and 8 MB budgets. Handles start at 1,
// so 0 means none, and each new object takes the next number. `stage_states[1]` receives stage
// states while state 0x45 is 1, and `[0]` at any other time.
struct FerroxState {
    std::uint32_t device_id = ferrox::kDeviceTwoUnitW;
    std::uint32_t video_memory = 0x800000;
    std::uint32_t video_budget = 4u << 20;
    std::uint32_t second_budget = 8u << 20;
    bool open = false;
    bool in_scene = false;
    bool display_left = false;
    int last_error = 0;
    int flips = 0;
    std::uint32_t buffers_flags = 0;
    std::uint32_t video_used = 0;
    std::uint32_t second_used = 0;
    std::map<FrxHandle, Texture> textures;
    std::map<FrxHandle, Palette> palettes;
    FrxHandle next_texture = 1;
    FrxHandle next_palette = 1;
    std::map<std::uint32_t, std::uint32_t> states;
    std::map<std::uint32_t, std::uint32_t> stage_states[2];
    std::vector<ferrox::Call> calls;
    std::vector<std::string> violations;
    std::vector<std::uint8_t> last_vertices;
    int depth_bits = 16;
    ferrox::raster::FrameBuffers buffers;
    std::vector<ferrox::DrawnTriangle> triangles;
};

FerroxState& st() {
    static FerroxState s;
    return s;
}

// An open device counts as one outstanding object for the fault gate's leak comparison.
std::size_t open_devices() { return st().open ? 1 : 0; }
std::size_t texture_count() { return st().textures.size(); }
std::size_t palette_count() { return st().palettes.size(); }
// Registers the three counts when the program loads; the && chain runs all three because each call
// answers true.
[[maybe_unused]] const bool kCounted = fault::count_outstanding("Ferrox devices open", open_devices) &&
                                       fault::count_outstanding("Ferrox textures", texture_count) &&
                                       fault::count_outstanding("Ferrox palettes", palette_count);

// Every successful frxOpen hands out this same object, with its function table set on open.
FrxDevice the_device{nullptr};
// Both vertex layouts use 32-byte records; this is the stride used to copy the last draw's
// vertices.
constexpr std::size_t kVertexBytes = 32;

// These names appear in call texts and violations, and they are the call names the fault gate
// matches.
const char* slot_name(int slot) {
    switch (slot) {
        case ferrox::kRelease: return "FrxRelease";
        case ferrox::kGetLastError: return "FrxGetLastError";
        case ferrox::kSetWindowed: return "FrxSetWindowed";
        case ferrox::kSetDisplayState: return "FrxSetDisplayState";
        case ferrox::kSetFullscreenMode: return "FrxSetFullscreenMode";
        case ferrox::kCreateBuffers: return "FrxCreateBuffers";
        case ferrox::kActivateBuffers: return "FrxActivateBuffers";
        case ferrox::kFlip: return "FrxFlip";
        case ferrox::kClear: return "FrxClear";
        case ferrox::kRestoreDisplay: return "FrxRestoreDisplay";
        case ferrox::kCreatePalette: return "FrxCreatePalette";
        case ferrox::kSetPaletteEntries: return "FrxSetPaletteEntries";
        case ferrox::kFreePalette: return "FrxFreePalette";
        case ferrox::kCreateTexture: return "FrxCreateTexture";
        case ferrox::kLoadTextureRect: return "FrxLoadTextureRect";
        case ferrox::kCopyTexture: return "FrxCopyTexture";
        case ferrox::kFreeTexture: return "FrxFreeTexture";
        case ferrox::kBeginScene: return "FrxBeginScene";
        case ferrox::kEndScene: return "FrxEndScene";
        case ferrox::kDrawPrimitive: return "FrxDrawPrimitive";
        case ferrox::kDrawIndexedPrimitive: return "FrxDrawIndexedPrimitive";
        case ferrox::kSetState: return "FrxSetState";
        case ferrox::kGetInfo: return "FrxGetInfo";
        default: return "FrxUnknown";
    }
}

// Messages longer than 255 characters are cut off.
void violation(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    st().violations.push_back(text);
}

// Records the call; `hex_mask` marks the arguments shown in hexadecimal.
void record(int slot, std::vector<std::uint32_t> args, unsigned hex_mask = 0) {
    std::string text = slot_name(slot);
    text += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        char word[16];
        if (hex_mask & (1u << i))
            std::snprintf(word, sizeof word, "0x%X", args[i]);
        else
            std::snprintf(word, sizeof word, "%d", static_cast<int>(args[i]));
        if (i) text += ", ";
        text += word;
    }
    text += ')';
    if (!st().open) violation("%s on a device that is not open", slot_name(slot));
    st().calls.push_back({slot, std::move(args), std::move(text)});
}

// Keeps only the low 32 bits of a pointer, enough to log a window or data address as a word.
std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint32_t word(int v) { return static_cast<std::uint32_t>(v); }

// The error code of a call the fault gate refuses, unless the test names another.
constexpr int kErrorRefused = 7;

// A failure the fault gate injects into this slot: sets the last error and answers true.
bool injected(int slot) {
    // The default is 7; fails() overwrites it only when the firing rule names a nonzero code.
    int code = kErrorRefused;
    if (!fault::fails(fault::Kind::FerroxSlot, slot_name(slot), nullptr, &code)) return false;
    st().last_error = code;
    return true;
}

// Sets the last error and answers 0, the slots' failure value.
int fail_with(int code) {
    st().last_error = code;
    return 0;
}

constexpr int kErrorNoMemory = 3;
constexpr int kErrorBadHandle = 4;
constexpr int kErrorBadRange = 5;

// Memory a texture takes: each level's rows of max(pitch >> level, 1) bytes; compressed
// textures take their blocks, 8 bytes for each 4x4 texels or part.
std::uint32_t texture_bytes(const ferrox::raster::TextureImage& image, int pitch, int height, int levels) {
    // E.g. pitch 512, height 256, three levels: 512x256 + 256x128 + 128x64 = 172032 bytes.
    // Compressed textures ignore the pitch and take their size from level_bytes.
    std::uint32_t total = 0;
    for (int level = 0; level < levels; ++level)
        total += image.layout == ferrox::raster::kTexelsBlocks
                     ? static_cast<std::uint32_t>(ferrox::raster::level_bytes(image, level))
                     : static_cast<std::uint32_t>(std::max(pitch >> level, 1)) *
                           static_cast<std::uint32_t>(std::max(height >> level, 1));
    return total;
}

// Misuse is only noted here; the draw still goes ahead.
void check_draw(const char* what) {
    if (st().display_left) violation("%s while the display is left", what);
    if (!st().in_scene) violation("%s outside a scene", what);
}

// State ids the drawing reads.
enum : std::uint32_t {
    kStateBlendSource = 0x12, kStateBlendDestination = 0x13, kStateAlphaFunction = 0x14, kStateAlphaTest = 0x15,
    kStateAlphaReference = 0x16, kStateAlphaTestToo = 0x29, kStateShade = 0x1B, kStateDepthFunction = 0x25,
    kStateDepthWrite = 0x26, kStateDepthTest = 0x27, kStateClipLeft = 0x2D, kStateClipTop = 0x2E,
    kStateClipRight = 0x2F, kStateClipBottom = 0x30, kStateCull = 0x32, kStateClearColour = 0x35,
};

// Returns `fallback` for a state never set, which is how the header's defaults apply.
std::uint32_t state_or(std::uint32_t id, std::uint32_t fallback) {
    auto it = st().states.find(id);
    return it == st().states.end() ? fallback : it->second;
}

std::uint32_t stage_state_or(int stage, std::uint32_t id, std::uint32_t fallback) {
    auto it = st().stage_states[stage].find(id);
    return it == st().stage_states[stage].end() ? fallback : it->second;
}

// Stage 0's texture when texturing is on and a texture is bound; a bound handle the device does
// not know is noted.
void texture_states(ferrox::raster::DrawStates& s) {
    // Texturing needs stage 0's state 0x0A to be nonzero and a nonzero handle in 0x0C.
    if (stage_state_or(0, 0x0A, 0) == 0) return;
    const FrxHandle handle = stage_state_or(0, 0x0C, 0);
    if (handle == 0) return;
    auto it = st().textures.find(handle);
    // `s.texture` stays unset, so the triangles are drawn untextured.
    if (it == st().textures.end()) {
        violation("draw with texture %u bound after it was freed", handle);
        return;
    }
    s.texture = &it->second.image;
    // The palette comes from the shared state 0x0B, not from a stage; an unknown handle gives no
    // palette.
    auto palette = st().palettes.find(state_or(0x0B, 0));
    s.palette = palette == st().palettes.end() ? nullptr : &palette->second.entries;
    s.environment = stage_state_or(0, 0x1D, ferrox::raster::kEnvironmentModulate);
    // Only the exact value 0x4000 clamps; any other value repeats.
    s.clamp_s = stage_state_or(0, 0x40, 0) == 0x4000;
    s.clamp_t = stage_state_or(0, 0x41, 0) == 0x4000;
}

// A value the drawing cannot use for a state it reads.
bool bad_state_value(std::uint32_t id, std::uint32_t value) {
    // Only the states listed here are checked, and every other state accepts any value.
    switch (id) {
        case kStateShade: return value != 16 && value != 32;
        case kStateCull: return value != 4 && value != 8 && value != 12;
        case kStateDepthFunction:
        case kStateAlphaFunction:
        case kStateBlendSource:
        case kStateBlendDestination: return value > 7;
        case kStateAlphaReference: return value > 255;
        default: return false;
    }
}

// The states are read again for each draw call. The alpha test needs both 0x15 and 0x29 to be
// nonzero, and unset clip sides fall back to 0 and INT32_MAX, which leaves the buffer's edges as
// the limit.
ferrox::raster::DrawStates draw_states() {
    ferrox::raster::DrawStates s;
    // Only device 0x8A22 reads W-layout vertices; every other id reads the Z layout.
    s.w_layout = st().device_id == ferrox::kDeviceTwoUnitW;
    s.smooth = state_or(kStateShade, 16) == 16;
    s.cull = static_cast<int>(state_or(kStateCull, 4));
    s.depth_test = state_or(kStateDepthTest, 0) != 0;
    s.depth_write = state_or(kStateDepthWrite, 1) != 0;
    s.depth_function = static_cast<int>(state_or(kStateDepthFunction, 1));
    s.alpha_test = state_or(kStateAlphaTest, 0) != 0 && state_or(kStateAlphaTestToo, 0) != 0;
    s.alpha_function = static_cast<int>(state_or(kStateAlphaFunction, 7));
    s.alpha_reference = state_or(kStateAlphaReference, 0);
    s.blend_source = static_cast<int>(state_or(kStateBlendSource, 1));
    s.blend_destination = static_cast<int>(state_or(kStateBlendDestination, 0));
    s.clip_left = static_cast<std::int32_t>(state_or(kStateClipLeft, 0));
    s.clip_top = static_cast<std::int32_t>(state_or(kStateClipTop, 0));
    s.clip_right = static_cast<std::int32_t>(state_or(kStateClipRight, INT32_MAX));
    s.clip_bottom = static_cast<std::int32_t>(state_or(kStateClipBottom, INT32_MAX));
    texture_states(s);
    return s;
}

// Splits a draw call into triangles, logs them and draws them.
int draw(std::uint32_t code, int count, const std::uint16_t* indices, const void* vertices) {
    ferrox::raster::DrawStates states = draw_states();
    std::vector<ferrox::DrawnTriangle> assembled;
    // An unknown primitive code rejects the whole call with error 5, and nothing is logged or
    // drawn.
    if (!ferrox::raster::assemble_triangles(code, count, indices, static_cast<const std::uint8_t*>(vertices),
                                            states.w_layout, assembled)) {
        violation("unknown primitive code 0x%X", code);
        return fail_with(kErrorBadRange);
    }
    bool outside = false;
    // Every assembled triangle is logged, including those the rasteriser culls or rejects.
    for (const ferrox::DrawnTriangle& t : assembled) {
        st().triangles.push_back(t);
        if (!ferrox::raster::draw_triangle(st().buffers, states, t)) outside = true;
    }
    // One violation covers the call however many triangles were out of range, and the call still
    // answers 1.
    if (outside) violation("triangle with a vertex outside the device's range");
    return 1;
}

int Release(FrxDevice*) {
    record(ferrox::kRelease, {});
    if (st().in_scene) violation("released inside a scene");
    // The device is let go even when the call reports a failure: the caller cannot retry it.
    st().open = false;
    return injected(ferrox::kRelease) ? 0 : 1;
}

// GetLastError never passes the gate, so it can always report an injected code.
int GetLastError(FrxDevice*) {
    record(ferrox::kGetLastError, {});
    return st().last_error;
}

constexpr int kLargestDisplay = 4096;

int SetWindowed(FrxDevice*, HWND window, int x, int y, int width, int height) {
    record(ferrox::kSetWindowed, {word(window), word(x), word(y), word(width), word(height)}, 1);
    if (injected(ferrox::kSetWindowed)) return 0;
    // Each side must be in 1..4096; the buffers keep their old size until a valid call.
    if (width <= 0 || height <= 0 || width > kLargestDisplay || height > kLargestDisplay) {
        violation("windowed display of %d x %d", width, height);
        return fail_with(kErrorBadRange);
    }
    // The window's buffers take the desktop's format.
    st().buffers.width = width;
    st().buffers.height = height;
    // The colour format follows the window's device context; the buffers themselves appear only
    // with CreateBuffers.
    st().buffers.colour_bits = GetDeviceCaps(win32::window_dc(window), BITSPIXEL) > 16 ? 32 : 16;
    return 1;
}

int SetDisplayState(FrxDevice*, int width, int height, int state) {
    record(ferrox::kSetDisplayState, {word(width), word(height), word(state)});
    if (injected(ferrox::kSetDisplayState)) return 0;
    // State 1 leaves the display and 2 returns to it; any other state succeeds and changes
    // nothing.
    if (state == 1) {
        if (st().in_scene) violation("display left inside a scene");
        st().display_left = true;
    } else if (state == 2) {
        st().display_left = false;
    }
    return 1;
}

int SetFullscreenMode(FrxDevice*, HWND window, int mode) {
    record(ferrox::kSetFullscreenMode, {word(window), word(mode)}, 1 | 2);
    if (injected(ferrox::kSetFullscreenMode)) return 0;
    ferrox::raster::FrameBuffers& b = st().buffers;
    if (!ferrox::raster::display_mode(mode, &b.width, &b.height, &b.colour_bits)) {
        violation("unknown display mode 0x%X", static_cast<unsigned>(mode));
        return fail_with(kErrorBadRange);
    }
    return 1;
}

int CreateBuffers(FrxDevice*, std::uint32_t flags) {
    record(ferrox::kCreateBuffers, {flags}, 1);
    if (injected(ferrox::kCreateBuffers)) return 0;
    st().buffers_flags = flags;
    // The depth precision is taken when the buffers are made, so set_depth_bits affects only later
    // CreateBuffers calls.
    st().buffers.depth_bits = st().depth_bits;
    ferrox::raster::create_buffers(st().buffers, flags);
    return 1;
}

int ActivateBuffers(FrxDevice*, int which) {
    record(ferrox::kActivateBuffers, {word(which)});
    // ActivateBuffers is only logged and passed through the gate.
    return injected(ferrox::kActivateBuffers) ? 0 : 1;
}

int Flip(FrxDevice*) {
    record(ferrox::kFlip, {});
    if (injected(ferrox::kFlip)) return 0;
    if (st().in_scene) violation("flip inside a scene");
    if (st().display_left) violation("flip while the display is left");
    // Only flips that get past the gate are counted, including those noted as violations.
    ++st().flips;
    ferrox::raster::flip_buffers(st().buffers);
    return 1;
}

int Clear(FrxDevice*, std::uint32_t flags) {
    record(ferrox::kClear, {flags}, 1);
    if (injected(ferrox::kClear)) return 0;
    // Clearing is not checked against scene pairing; the clear colour is state 0x35, which
    // defaults to 0.
    if (st().display_left) violation("clear while the display is left");
    ferrox::raster::clear_buffers(st().buffers, flags, state_or(kStateClearColour, 0));
    return 1;
}

int RestoreDisplay(FrxDevice*) {
    record(ferrox::kRestoreDisplay, {});
    return injected(ferrox::kRestoreDisplay) ? 0 : 1;
}

int CreatePalette(FrxDevice*, int kind, int count, FrxHandle* handle) {
    record(ferrox::kCreatePalette, {word(kind), word(count)});
    // The handle is zeroed before any check, so every failure leaves it 0.
    if (handle) *handle = 0;
    if (injected(ferrox::kCreatePalette)) return 0;
    if (!handle || count <= 0 || count > 256) return fail_with(kErrorBadRange);
    *handle = st().next_palette++;
    st().palettes[*handle].count = count;
    return 1;
}

int SetPaletteEntries(FrxDevice*, FrxHandle palette, int first, int count, const std::uint32_t* entries) {
    record(ferrox::kSetPaletteEntries, {palette, word(first), word(count)});
    if (injected(ferrox::kSetPaletteEntries)) return 0;
    auto it = st().palettes.find(palette);
    if (it == st().palettes.end()) return fail_with(kErrorBadHandle);
    Palette& p = it->second;
    // E.g. for a 16-entry palette, first 12 with count 4 fits (12 + 4 = 16) and count 5 is
    // refused; a null `entries` is accepted only with count 0.
    if (first < 0 || count < 0 || first + count > p.count || (count && !entries)) {
        violation("palette entries %d..%d outside palette %u", first, first + count - 1, palette);
        return fail_with(kErrorBadRange);
    }
    // Growing to `count` keeps entries set earlier and fills the rest with 0.
    p.entries.resize(static_cast<std::size_t>(p.count));
    std::copy(entries, entries + count, p.entries.begin() + first);
    return 1;
}

int FreePalette(FrxDevice*, FrxHandle palette) {
    record(ferrox::kFreePalette, {palette});
    // A refused free still lets the palette go, as Release lets the device go: the caller cannot
    // try again.
    const bool refused = injected(ferrox::kFreePalette);
    if (!st().palettes.erase(palette)) {
        violation("free of unknown palette %u", palette);
        return fail_with(kErrorBadHandle);
    }
    return refused ? 0 : 1;
}

int CreateTexture(FrxDevice*, std::uint32_t flags_format, int width, int pitch, int height, int levels,
                  std::uint32_t pixel_flags, const void* data, FrxHandle* handle) {
    // Argument 6 logs only whether data was given; the flags and pixel flags show in hex.
    record(ferrox::kCreateTexture,
           {flags_format, word(width), word(pitch), word(height), word(levels), pixel_flags, data ? 1u : 0u},
           1 | 32);
    if (handle) *handle = 0;
    if (injected(ferrox::kCreateTexture)) return 0;
    // Compressed textures need no pitch.
    const bool blocks = pixel_flags == ferrox::raster::kTexelsBlocks;
    // Bad sizes fail with error 5 and no violation, while an unknown layout is noted as one.
    if (!handle || width <= 0 || height <= 0 || width > 2048 || height > 2048 || (pitch <= 0 && !blocks) ||
        levels <= 0 || levels > 12)
        return fail_with(kErrorBadRange);
    if (!ferrox::raster::known_layout(pixel_flags)) {
        violation("texture of unknown texel layout 0x%X", pixel_flags);
        return fail_with(kErrorBadRange);
    }
    Texture t;
    t.width = width;
    t.height = height;
    t.levels = levels;
    // Only the top two bits place the texture; a placement other than 0 and kPlacementSecond is
    // charged to no budget.
    t.placement = flags_format & ferrox::kPlacementMask;
    ferrox::raster::make_texture(t.image, width, height, levels, pixel_flags);
    if (data) ferrox::raster::store_levels(t.image, data);
    t.bytes = texture_bytes(t.image, pitch, height, levels);
    // The budget is checked after the image is built; on failure the texture is discarded and no
    // handle is used up.
    if (t.placement == 0) {
        if (st().video_used + t.bytes > st().video_budget) return fail_with(kErrorNoMemory);
        st().video_used += t.bytes;
    } else if (t.placement == ferrox::kPlacementSecond) {
        if (st().second_used + t.bytes > st().second_budget) return fail_with(kErrorNoMemory);
        st().second_used += t.bytes;
    }
    *handle = st().next_texture++;
    st().textures[*handle] = t;
    return 1;
}

int LoadTextureRect(FrxDevice*, FrxHandle texture, std::uint32_t pixel_flags, int x, int y, int width, int pitch,
                    int height, int level, int count, const void* pixels) {
    record(ferrox::kLoadTextureRect,
           {texture, pixel_flags, word(x), word(y), word(width), word(pitch), word(height), word(level), word(count)},
           2);
    if (injected(ferrox::kLoadTextureRect)) return 0;
    auto it = st().textures.find(texture);
    if (it == st().textures.end()) return fail_with(kErrorBadHandle);
    Texture& t = it->second;
    // The sub-rectangle flag is masked off before the layout is compared with the texture's.
    const std::uint32_t layout = pixel_flags & ~ferrox::raster::kTexelsSubRectangle;
    if (layout != t.image.layout || layout == ferrox::raster::kTexelsBlocks) {
        violation("texels of layout 0x%X loaded into texture %u of layout 0x%X", layout, texture, t.image.layout);
        return fail_with(kErrorBadRange);
    }
    // The level sizes are computed only for a valid level, so no shift uses a negative or
    // too-large count; e.g. width 256 at level 3 gives 32.
    bool levels_ok = level >= 0 && count == 1 && level < t.levels;
    int level_width = levels_ok ? std::max(t.width >> level, 1) : 0;
    int level_height = levels_ok ? std::max(t.height >> level, 1) : 0;
    if (!levels_ok || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > level_width ||
        y + height > level_height || !pixels || pitch < width * ferrox::raster::texel_bytes(layout)) {
        violation("rectangle (%d, %d, %d x %d) level %d outside texture %u", x, y, width, height, level, texture);
        return fail_with(kErrorBadRange);
    }
    ferrox::raster::store_rect(t.image, level, x, y, width, pitch, height, pixels);
    return 1;
}

int CopyTexture(FrxDevice*, FrxHandle destination, FrxHandle source) {
    record(ferrox::kCopyTexture, {destination, source});
    if (injected(ferrox::kCopyTexture)) return 0;
    auto to = st().textures.find(destination);
    auto from = st().textures.find(source);
    if (to == st().textures.end() || from == st().textures.end()) return fail_with(kErrorBadHandle);
    const ferrox::raster::TextureImage& a = from->second.image;
    ferrox::raster::TextureImage& b = to->second.image;
    // The shape covers width, height, level count and layout, but not placement.
    if (a.width != b.width || a.height != b.height || a.levels.size() != b.levels.size() || a.layout != b.layout) {
        violation("copy between textures %u and %u of different shapes", source, destination);
        return fail_with(kErrorBadRange);
    }
    // Only the texel data is replaced; placement, byte count and budgets stay those of the
    // destination.
    b.levels = a.levels;
    return 1;
}

int FreeTexture(FrxDevice*, FrxHandle texture) {
    record(ferrox::kFreeTexture, {texture});
    // A refused free still lets the texture go (see FreePalette).
    const bool refused = injected(ferrox::kFreeTexture);
    auto it = st().textures.find(texture);
    if (it == st().textures.end()) {
        violation("free of unknown texture %u", texture);
        return fail_with(kErrorBadHandle);
    }
    if (it->second.placement == 0) st().video_used -= it->second.bytes;
    if (it->second.placement == ferrox::kPlacementSecond) st().second_used -= it->second.bytes;
    st().textures.erase(it);
    return refused ? 0 : 1;
}

int BeginScene(FrxDevice*) {
    record(ferrox::kBeginScene, {});
    if (injected(ferrox::kBeginScene)) return 0;
    // A nested begin is noted, and the device stays in the scene.
    if (st().in_scene) violation("begin scene inside a scene");
    if (st().display_left) violation("begin scene while the display is left");
    st().in_scene = true;
    return 1;
}

int EndScene(FrxDevice*) {
    record(ferrox::kEndScene, {});
    if (injected(ferrox::kEndScene)) return 0;
    if (!st().in_scene) violation("end scene outside a scene");
    st().in_scene = false;
    return 1;
}

int DrawPrimitive(FrxDevice*, std::uint32_t code, int count, const void* vertices) {
    record(ferrox::kDrawPrimitive, {code, word(count)}, 1);
    if (injected(ferrox::kDrawPrimitive)) return 0;
    check_draw("draw");
    // The argument check comes after check_draw, so misuse is noted even on a call that fails
    // here.
    if (count < 0 || (count && !vertices)) return fail_with(kErrorBadRange);
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    // Keeps `count` 32-byte records for last_draw_vertices.
    st().last_vertices.assign(bytes, bytes + count * kVertexBytes);
    return draw(code, count, nullptr, vertices);
}

int DrawIndexedPrimitive(FrxDevice*, std::uint32_t code, int index_count, const std::uint16_t* indices,
                         const void* vertices) {
    record(ferrox::kDrawIndexedPrimitive, {code, word(index_count)}, 1);
    if (injected(ferrox::kDrawIndexedPrimitive)) return 0;
    check_draw("indexed draw");
    if (index_count < 0 || (index_count && (!indices || !vertices))) return fail_with(kErrorBadRange);
    int highest = -1;
    // The highest index decides how many records are kept; e.g. indices {0, 3, 1} keep 4 records
    // (128 bytes), and an empty list keeps none.
    for (int i = 0; i < index_count; ++i) highest = std::max(highest, static_cast<int>(indices[i]));
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    st().last_vertices.assign(bytes, bytes + (highest + 1) * kVertexBytes);
    return draw(code, index_count, indices, vertices);
}

int SetState(FrxDevice*, std::uint32_t id, std::uint32_t value) {
    record(ferrox::kSetState, {id, value}, 1);
    if (injected(ferrox::kSetState)) return 0;
    // Binding is checked against live textures, and 0 unbinds.
    if (id == 0x0C && value != 0 && !st().textures.count(value)) return fail_with(kErrorBadHandle);
    if (bad_state_value(id, value)) {
        violation("state 0x%X given %u", id, value);
        return fail_with(kErrorBadRange);
    }
    // A refused value is not stored. A stage state goes both to the shared map and to the stage
    // that state 0x45 selects at that moment, where any value other than 1 selects stage 0.
    st().states[id] = value;
    if (stage_state_id(id)) st().stage_states[state_or(0x45, 0) == 1 ? 1 : 0][id] = value;
    return 1;
}

int GetInfo(FrxDevice*, std::uint32_t id, std::uint32_t* value) {
    record(ferrox::kGetInfo, {id}, 1);
    if (injected(ferrox::kGetInfo)) return 0;
    if (!value) return fail_with(kErrorBadRange);
    // Only ids 0x10A (device id) and 0x10B (video memory) carry a value; every other id answers 0.
    if (id == 0x10A) *value = st().device_id;
    else if (id == 0x10B) *value = st().video_memory;
    else *value = 0;
    return 1;
}

// The table is positional: entry n is slot n of the Slot enum, from Release at 0 to GetInfo at 35,
// and slots with no function are null.
const FrxDeviceFunctions kFunctions = {
    Release, GetLastError, SetWindowed, nullptr, SetDisplayState, SetFullscreenMode, nullptr,
    CreateBuffers, ActivateBuffers, Flip, nullptr, Clear, RestoreDisplay, nullptr, nullptr, nullptr,
    nullptr, CreatePalette, nullptr, SetPaletteEntries, FreePalette, CreateTexture, nullptr,
    LoadTextureRect, CopyTexture, nullptr, FreeTexture, BeginScene, EndScene, DrawPrimitive,
    DrawIndexedPrimitive, nullptr, nullptr, SetState, nullptr, GetInfo,
};

}  // namespace

// frxOpen answers an error code instead of 1/0: 0 for success, the gate's code (7 by default), or
// 1 for a null `device` or a nonzero adapter.
int frxOpen(int adapter, FrxDevice** device) {
    int code = kErrorRefused;
    if (fault::fails(fault::Kind::FerroxSlot, "frxOpen", nullptr, &code)) return code;
    if (!device || adapter != 0) return 1;
    // Opening again is noted but allowed; only the scene and display flags are reset, while
    // textures, palettes and the log stay.
    if (st().open) violation("frxOpen while a device is open");
    st().open = true;
    st().in_scene = false;
    st().display_left = false;
    the_device.functions = &kFunctions;
    *device = &the_device;
    return 0;
}

namespace ferrox {

// Replaces every piece of device state, including the buffers, the log, the budgets and the device
// id.
void reset() { st() = FerroxState{}; }
void set_device_id(std::uint32_t id) { st().device_id = id; }
void set_video_memory(std::uint32_t bytes) { st().video_memory = bytes; }
void set_texture_budgets(std::uint32_t video_bytes, std::uint32_t second_bytes) {
    st().video_budget = video_bytes;
    st().second_budget = second_bytes;
}

const std::vector<Call>& calls() { return st().calls; }
std::vector<std::string> call_texts() {
    std::vector<std::string> texts;
    for (const Call& c : st().calls) texts.push_back(c.text);
    return texts;
}
// Violations are kept; only the call log and the assembled triangles are emptied.
void clear_calls() {
    st().calls.clear();
    st().triangles.clear();
}
const std::vector<std::string>& violations() { return st().violations; }

bool device_open() { return st().open; }
bool in_scene() { return st().in_scene; }
bool display_left() { return st().display_left; }
int live_textures() { return static_cast<int>(st().textures.size()); }
int live_palettes() { return static_cast<int>(st().palettes.size()); }
std::uint32_t video_bytes_used() { return st().video_used; }
std::uint32_t second_bytes_used() { return st().second_used; }
std::uint32_t state_value(std::uint32_t id) {
    auto it = st().states.find(id);
    return it == st().states.end() ? 0 : it->second;
}
bool state_was_set(std::uint32_t id) { return st().states.count(id) != 0; }
// Any stage other than 1 reads stage 0.
std::uint32_t stage_state(int stage, std::uint32_t id) { return stage_state_or(stage == 1 ? 1 : 0, id, 0); }
std::vector<std::uint32_t> palette_entries(FrxHandle palette) {
    auto it = st().palettes.find(palette);
    if (it == st().palettes.end()) return {};
    // Returns `count` entries, with zeros for a palette never loaded.
    std::vector<std::uint32_t> entries = it->second.entries;
    entries.resize(static_cast<std::size_t>(it->second.count));
    return entries;
}
TextureFacts texture_facts(FrxHandle texture) {
    auto it = st().textures.find(texture);
    if (it == st().textures.end()) return {};
    const Texture& t = it->second;
    return {true, t.width, t.height, t.levels, t.placement, t.image.layout, t.bytes};
}
std::uint32_t texel(FrxHandle texture, int level, int x, int y) {
    auto it = st().textures.find(texture);
    if (it == st().textures.end() || level < 0 || level >= it->second.levels) return 0;
    const ferrox::raster::TextureImage& image = it->second.image;
    // Level l is max(size >> l, 1) texels across, and rows are stored one level width apart.
    const int width = std::max(image.width >> level, 1);
    const int height = std::max(image.height >> level, 1);
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return image.levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(y) * width + x];
}
int flips() { return st().flips; }
std::uint32_t buffers_flags() { return st().buffers_flags; }
const std::vector<std::uint8_t>& last_draw_vertices() { return st().last_vertices; }

// Any value other than 32 selects 16.
void set_depth_bits(int bits) { st().depth_bits = bits == 32 ? 32 : 16; }
Display display() {
    const raster::FrameBuffers& b = st().buffers;
    // A zero width means no display has been set up, so zeros are returned.
    return b.width ? Display{b.width, b.height, b.colour_bits} : Display{};
}

const Surface& colour_buffer(ColourBuffer which) {
    static const Surface kNone;
    // Front, back and third map to indices 0, 1 and 2; an index past the buffers that were created
    // gets the empty static Surface.
    std::size_t index = which == ColourBuffer::kFront ? 0 : which == ColourBuffer::kBack ? 1 : 2;
    return index < st().buffers.colour.size() ? raster::materialise(st().buffers.colour[index]) : kNone;
}
const Surface& depth_buffer() { return raster::materialise(st().buffers.depth); }
std::uint32_t argb(const Surface& colour, int x, int y) { return raster::decode_colour(colour.bits, colour.at(x, y)); }
std::string write_png(const std::string& path, ColourBuffer which) {
    return raster::write_png_file(colour_buffer(which), path);
}
const std::vector<DrawnTriangle>& triangles() { return st().triangles; }

}  // namespace ferrox
