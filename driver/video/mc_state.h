// The motion-compensated surfaces' own state: the interface record's fields as the client and the
// library share them, the library-wide buffers (one set for the whole system), the flip queue of
// the flip thread, and the functions between the files of this area.
#pragma once

#include <cstdint>

#include "common/record.h"
#include "driver/core/shared_driver_data.h"
#include "platform/ddraw/ddrawi.h"
#include "platform/win32/win32_types.h"

// McInterface: 228 bytes shared with the client; fields at fixed offsets.
namespace mci {
using u32 = std::uint32_t;
constexpr std::uint32_t kSize = 228;
constexpr rec::Field<u32, 0x00> Size{};
constexpr rec::Field<u32, 0x04> Version{};
constexpr rec::Field<u32, 0x08> LockState{};
constexpr rec::Field<u32, 0x0C> List0{};
constexpr rec::Field<u32, 0x10> List1{};
constexpr rec::Field<u32, 0x14> List2{};
constexpr rec::Field<u32, 0x18> List3{};
constexpr rec::Field<u32, 0x2C> ListCount{};
constexpr rec::Field<u32, 0x30> Four{};
constexpr rec::Field<u32, 0x34> PicturePitch{};
constexpr rec::Field<u32, 0x38> YuvMode{};
constexpr rec::Field<u32, 0x3C> BeginPicture{};
constexpr rec::Field<u32, 0x40> AddMacroblock{};
constexpr rec::Field<u32, 0x44> EndPicture{};
constexpr std::size_t kListBuffers = 0x48;  // four u32: the list buffer set to fill next
constexpr std::size_t kByteCounters = 0x58;  // four u32
constexpr rec::Field<u32, 0x68> Subpicture{};
constexpr std::size_t kPictures = 0x6C;  // four u32
constexpr rec::Field<u32, 0x7C> SizeInMacroblocks{};
constexpr rec::Field<u32, 0x80> PictureFlags{};
constexpr rec::Field<u32, 0x84> Forward{};
constexpr rec::Field<u32, 0x88> Backward{};
constexpr rec::Field<u32, 0x90> WidthPadding{};
constexpr rec::Field<u32, 0x94> Coefficients0{};
constexpr rec::Field<u32, 0x98> Coefficients1{};
constexpr rec::Field<u32, 0x9C> Requests{};
constexpr rec::Field<u32, 0xA0> FieldOrder{};
constexpr rec::Field<u32, 0xA4> RepeatCount{};
constexpr rec::Field<u32, 0xAC> Current{};
constexpr rec::Field<u32, 0xB0> PredictionMode{};
constexpr rec::Field<u32, 0xB4> Structure{};
constexpr rec::Field<u32, 0xB8> ShowIndex{};
constexpr rec::Field<u32, 0xC4> CompositeSurface{};
constexpr rec::Field<u32, 0xC8> IdleWord{};
static_assert(IdleWord.end <= kSize);
constexpr std::uint32_t kPictureReady = 1u << 1;
}  // namespace mci

constexpr std::uint32_t kMcSubpictureSize = 84;
// McSubpicture: 21 u32 words after the interface record, shared with the client.
namespace mcsub {
using u32 = std::uint32_t;
constexpr rec::Field<u32, 0> Flags{};
constexpr rec::Field<u32, 4> Bitmap{};
constexpr rec::Field<u32, 8> Pitch{};
constexpr std::size_t kPalette = 12;  // sixteen u32: Y in bits 23:16, Cr in 15:8, Cb in 7:0
constexpr rec::Field<u32, 76> TopLeft{};
constexpr rec::Field<u32, 80> BottomRight{};  // inclusive
static_assert(BottomRight.end == kMcSubpictureSize);
constexpr std::uint32_t Show = 1u << 0;
constexpr std::uint32_t PaletteChanged = 1u << 1;
constexpr std::uint32_t BitmapChanged = 3u << 2;
}  // namespace mcsub
constexpr std::uint32_t kMcPaletteTextureStride = 2048;  // the two palette textures in the palette block
constexpr std::uint32_t kMcPictures = 4;
constexpr std::uint32_t kMcMaxDisplayBuffers = 4;
constexpr std::uint32_t kMcListSets = 2;
constexpr std::uint32_t kMcWorkBlockBytes = 0x100000;
constexpr std::uint32_t kMcListAreaBytes = 0x20000;  // each of the two lists of a pair in a work block
constexpr std::uint32_t kMcDmaBufferBytes = 0x270000;
constexpr std::uint32_t kMcFlipRingEntries = 12;
constexpr std::uint32_t kMcFlipEntryWords = 16;
// A macroblock's coefficient blocks: six of 64 bytes, the second copies 384 bytes after them.
constexpr std::uint32_t kMcBlockBytes = 64, kMcBlocks = 6, kMcSecondBlocks = 384;

// McAverageBlocks or its MMX twin: a macroblock's coded blocks into a list buffer.
using McAverageBlocksFn = void (*)(std::uint8_t*, const std::int8_t*, std::uint32_t, std::uint16_t*);

// A block of video memory from a DirectDraw heap, or of global memory.
struct McBlock {
    int heap;          // -1: global memory, -2: carved from the DMA buffer
    FLATPTR memory;    // as allocated (what is given back)
    std::uint32_t address;  // the usable start (aligned)
    std::uint32_t bytes;
};

// The library-wide motion-compensation state (one set for the whole system).
struct McLibrary {
    DDRAWI_DIRECTDRAW_GBL* dd;
    DDRAWI_DDRAWSURFACE_LCL* surface;  // the set's surface (null while no set exists)
    std::uint32_t width, height;  // the surface's
    std::uint32_t W, P, L;        // width rounded up to 64, picture pitch, picture lines
    std::uint32_t chroma_units;   // where a picture's chroma starts (2 KB units from its buffer)
    McBlock pictures[kMcPictures];
    McBlock display[kMcMaxDisplayBuffers];
    std::uint32_t display_count;
    McBlock page_block, yuv_buffer, panel_buffer, bitmap, textures[2], palette_block;
    std::uint32_t texture_width, texture_height;  // of each subpicture texture, in bytes and lines
    McBlock lists[kMcListSets];
    std::uint32_t list_capacity;  // bytes of one pair's coefficient area (half a list buffer)
    // The coefficient bytes written into each list since its pair began: what the engine is told
    // to fetch (the record's byte counters show them to the client, who may write over them).
    std::uint32_t list_bytes[4];
    bool pair_begun[2];           // each list pair: begun by McBeginPicture and not ended since
    std::uint32_t pair_header[4];  // the picture header McBeginPicture wrote for pair 0 and pair 2
    McAverageBlocksFn average_blocks;  // McAverageBlocks or its MMX twin (null: the plain one)
    std::uint16_t list_tag[kMcListSets];
    bool list_tag_valid[kMcListSets];
    std::uint32_t list_set;       // the set to fill next
    std::uint32_t dma_physical, dma_linear;
    HGLOBAL work[2];
    std::uint8_t* record;         // the interface record (and the subpicture record after it)
    DWORD owner_process;
    std::uint32_t list_addresses[4];     // the library's copies of the four client lists
    std::uint32_t coefficient_lists[2];
    std::uint32_t display_next;          // the display buffer to draw into next
    std::uint32_t saved_cr7c;
    bool cr7c_saved;
    bool last_display_valid;
    std::uint32_t last_show_index, last_structure, last_shown_size, last_stream_control;
    std::uint32_t last_shown_offset;  // what the overlay was last pointed at (offset in video memory)
    bool last_yuv;                    // ... straight from a picture buffer
    // The subpicture: the palette and bitmap textures in use (bitmap -1 until one is filled), the
    // filled bitmap texture's format word, and a palette change no quad has carried yet.
    std::uint32_t palette_current;
    std::int32_t bitmap_current;
    std::uint32_t bitmap_format;
    bool palette_mark;
    // The flip thread.
    HANDLE thread;
    DWORD thread_id;
    std::uint32_t thread_wanted;  // the flip thread wanted: counts every start and every thread given up
    HANDLE events[kMcMaxDisplayBuffers];
    std::uint32_t* ring;
    std::uint32_t producer;  // in words, steps of 16
    std::uint32_t state;     // mcstate bits kept here too (bit 2: the thread runs)
};
extern McLibrary Mc;

// The flip thread's shared words, read by the timer callback (atomics).
struct McFlipState {
    std::uint32_t consumer;       // in words
    std::uint32_t ring_words;     // 3 x n entries x 16
    std::uint32_t last_flip_ms;
    std::uint32_t saved_counter;
    std::uint32_t last_tick_flipped;
    std::int32_t pending_release;  // -1: none
    std::uint32_t buffers;        // n
    std::uint32_t shown_offset, shown_flags;
    std::uint32_t running;        // the thread runs (timer set)
    std::uint32_t periodic_timer, oneshot_timer;
    std::uint32_t quit_posted;
    SharedDriverData* sd;
};
extern McFlipState McFlip;

// A picture buffer of a surface of `width` by `height`: the luma plane (W x H bytes) from its
// start, the chroma (W x H / 2 bytes) from the first 2 KB boundary after it; at least P x L
// bytes, more where the chroma would end past them.
struct McPictureLayout {
    std::uint32_t W, P, L;
    std::uint32_t chroma_units;  // the chroma's start, in 2 KB units
    std::uint32_t bytes;
};
McPictureLayout McLayout(std::uint32_t width, std::uint32_t height);
// A list buffer set holds the coefficient lists of both pairs, each pair in one half: the pair's
// first list (the one its macroblocks fill) at the half's start; its second list, which no
// macroblock fills, starts there too. The address of list `list` (0 to 3) of set `set`.
std::uint32_t McListAddress(std::uint32_t set, std::uint32_t list);

// Library functions of the area.
std::uint32_t VddGetDmaBuffer(std::uint32_t* physical);
void McFreeAll(SharedDriverData* sd);
std::uint32_t McEngineAddress(SharedDriverData* sd, const McBlock& b, std::uint32_t address);
// Whether the engine has read what the list buffer set to fill next held (the event tag of the
// picture last run from it has passed); with `wait`, waits for that at most 500 ms.
bool McListSetReady(bool wait);
// Flip thread: started by creation, ended and joined by destruction.
bool McStartFlipThread(SharedDriverData* sd);
void McStopFlipThread();
DWORD WINAPI McFlipThread(LPVOID parameter);
void CALLBACK McFlipTimerProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);
// Queues a picture (offset in video memory, event tag, buffer to release, flags, registers or
// null); answers false when the queue had no free slot in time (the picture was dropped).
bool McQueueFlip(std::uint32_t offset, std::uint16_t tag, std::uint32_t release, std::uint32_t flags,
                 const std::uint32_t* registers, bool vertical_after_beam);
bool McQueueSkip();

// The client's functions (their addresses go into the interface record).
std::uint32_t McBeginPicture(const std::uint32_t* picture, std::uint8_t* mc);
std::uint32_t McAddMacroblock(const std::uint8_t* macroblock, std::uint8_t* mc);
std::uint32_t McEndPicture(std::uint8_t* mc);
void McAverageBlocks(std::uint8_t* output, const std::int8_t* input, std::uint32_t mask, std::uint16_t* bytes);
// The same through MMX, taken when the processor has it (HardwareFlags bit 15).
void McAverageBlocksMmx(std::uint8_t* output, const std::int8_t* input, std::uint32_t mask, std::uint16_t* bytes);

// The picture header McBeginPicture wrote for a pair (0 or 2).
std::uint32_t McPairHeader(int pair);

// The subpicture. Its rectangle on the shown picture: the scaled position and size that place
// the quad, and the unscaled size of the bitmap; false when the client's rectangle lies outside
// the surface (nothing is shown).
struct McSubRect {
    std::uint32_t x, y, width, height;       // scaled to the shown size
    std::uint32_t bitmap_width, bitmap_height;  // unscaled, within the surface and the textures
};
bool McSubpictureRectangle(SharedDriverData* sd, McSubRect* r);
// A palette entry (Y, Cr, Cb) as the 12-bit colour R << 8 | G << 4 | B of a palette texel.
std::uint16_t McPaletteColor(std::uint32_t entry);
// The bitmap texture's format word for a bitmap of the given size.
std::uint32_t McBitmapFormat(std::uint32_t width, std::uint32_t height);
// Takes the client's palette and bitmap over into the other texture of each pair when their
// change flags ask for it and `structure` is a frame or a frame shown field by field.
void McSubpictureUpdate(SharedDriverData* sd, std::uint32_t structure, const McSubRect& r);
// Blends the subpicture over the picture in `dest` (a display or the panel-expansion buffer);
// nothing while no bitmap texture has been filled.
void McDrawQuad(SharedDriverData* sd, const McBlock& dest, const McSubRect& r);
