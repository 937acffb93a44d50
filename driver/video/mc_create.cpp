// Creation and destruction of the motion-compensated ("MCZq") surfaces: the picture, display,
// list and subpicture buffers, the interface record the client works through, and the flip
// thread. Creation is all or nothing: a failure gives back everything the call took.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "driver/core/core_callbacks.h"
#include "driver/core/driver_globals.h"
#include "driver/core/driver_options.h"
#include "driver/core/register_access.h"
#include "driver/ddraw/surface.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "driver/video/streams.h"
#include "driver/video/video_hw.h"
#include "platform/win32/memory.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"

// Builds and tears down the single motion-compensated surface and everything its client uses, all
// held in the library-wide Mc. McCreateSurface checks the request and the registry, sizes the
// picture with McLayout, and takes a DMA buffer when there is no non-local video memory. It then
// allocates the buffers, the interface record and the flip thread; any failure goes through
// release_everything and clears the published record address. On success it fills the record,
// points the surface at the first display buffer, publishes the record and counts the overlay.
// McDestroySurface counts the surface off and frees everything with the last one.
McLibrary Mc{};

namespace {

// Bit 2 of the streams format word is set while a motion-compensated surface exists and cleared
// when it is destroyed.
constexpr std::uint32_t kStreamsMcBit = 1u << 2;

// Rounds up to a multiple of a power of two: align(100, 64) = 128.
std::uint32_t align(std::uint32_t v, std::uint32_t a) { return (v + a - 1) & ~(a - 1); }
// Records hold addresses as 32-bit words, so pointers are narrowed to that width.
std::uint32_t address_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
template <typename F>
std::uint32_t address_of_function(F* f) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(f));
}

// The registry may switch motion compensation off for the display mode (its width, height and
// bits per pixel, the last from the primary surface's format: the overlay keeps its own depth in
// the other bits-per-pixel word).
bool mode_allowed(SharedDriverData* sd) {
    HKEY key;
    // With no key, every mode is allowed.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq\\Multimedia\\MCZqModes", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    char name[40];
    // The value name is the mode written as width x height x bits, for example 1024x768x16.
    std::snprintf(name, sizeof name, "%ldx%ldx%ld", static_cast<long>(sdd::ModeWidth.get(sd)),
                  static_cast<long>(sdd::ModeHeight.get(sd)), static_cast<long>(sdd::PrimaryBitCount.get(sd)));
    char value[10] = {};
    // Asking for one byte fewer than the buffer holds keeps a terminating zero after any returned
    // value.
    DWORD size = sizeof value - 1, type = 0;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    // Only the exact word off, in any letter case, switches the mode off. A missing value or any
    // other text leaves it allowed.
    const bool off = (value[0] | 0x20) == 'o' && (value[1] | 0x20) == 'f' && (value[2] | 0x20) == 'f' && value[3] == 0;
    return !(r == ERROR_SUCCESS && off);
}

bool from_heap(int heap, std::uint64_t usable, std::uint32_t alignment, McBlock& b) {
    // An alignment above 32 adds that many bytes so the address can be rounded up inside the
    // block: 1000 usable bytes at 2048 allocate 3048. A size of zero, or one beyond 32 bits, is
    // refused.
    const std::uint64_t bytes = usable + (alignment > 32 ? alignment : 0);
    if (usable == 0 || bytes > 0xFFFFFFFFu) return false;
    const FLATPTR m = DDHAL32_VidMemAlloc(Mc.dd, heap, static_cast<DWORD>(bytes), 1);
    if (!m) return false;
    // memory keeps the allocated start for freeing, and address holds the aligned start the code
    // uses.
    b = McBlock{heap, m, alignment > 32 ? align(m, alignment) : m, static_cast<std::uint32_t>(usable)};
    return true;
}
bool from_heap(int heap, std::uint32_t width, std::uint32_t height, std::uint32_t alignment, McBlock& b) {
    return from_heap(heap, std::uint64_t(width) * height, alignment, b);
}

bool from_global(std::uint32_t bytes, McBlock& b) {
    HGLOBAL h = GlobalAlloc(GPTR, bytes);
    if (!h) return false;
    // Heap -1 marks global memory: its handle is kept for freeing and its locked address is used.
    b = McBlock{-1, static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(h)), address_of(GlobalLock(h)), bytes};
    return true;
}

void give_back(McBlock& b) {
    // An empty block is left untouched, and that includes a DMA-buffer slice, whose memory is 0.
    if (b.memory == 0) return;
    if (b.heap >= 0) DDHAL32_VidMemFree(Mc.dd, b.heap, b.memory);
    else if (b.heap == -1) GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(b.memory)));
    b = McBlock{};
}

// The smallest of the given sizes not below `v`, else `otherwise`.
std::uint32_t fit(std::uint32_t v, std::initializer_list<std::uint32_t> sizes, std::uint32_t otherwise) {
    // Example: fit(300, {64, 128, 256, 512}, 1024) gives 512, and fit(1500, ...) gives 1024.
    for (std::uint32_t s : sizes)
        if (v <= s) return s;
    return otherwise;
}

bool allocate_buffers(SharedDriverData* sd) {
    McLibrary& m = Mc;
    const std::uint32_t options = sdd::DriverOptions.get(sd), hw = sdd::HardwareFlags.get(sd);
    // With non-local video memory, the bitmap, textures, palette and lists come from the heap at
    // index LocalHeapCount. Otherwise the bitmap is global memory and the lists are slices of the
    // DMA buffer.
    const bool video_lists = hw & hwflag::NonLocalVideoMemory;
    const int agp = static_cast<int>(sdd::LocalHeapCount.get(sd));
    const std::uint32_t picture_bytes = McLayout(m.width, m.height).bytes;
    // Each picture is aligned to 2048 bytes in heap 0.
    for (McBlock& p : m.pictures)
        if (!from_heap(0, picture_bytes, 2048, p)) return false;
    const std::uint32_t lines32 = align(m.L, 32);
    if (video_lists) {
        if (!from_heap(agp, m.W, lines32, 32, m.bitmap)) return false;
        m.texture_width = fit(m.width, {64, 128, 256, 512}, 1024);
        // Heights up to 512 round up to a power of two of at least 32, 513 to 578 give 576, and
        // anything higher gives 1024.
        m.texture_height = m.L <= 512 ? fit(m.L, {32, 64, 128, 256, 512}, 1024) : (m.L <= 578 ? 576 : 1024);
        for (McBlock& t : m.textures)
            if (!from_heap(agp, m.texture_width, m.texture_height, 32, t)) return false;
        if (!from_heap(agp, 1024, 4, 32, m.palette_block)) return false;
    } else if (!from_global(m.W * lines32, m.bitmap)) {
        return false;
    }
    // The page block is 4096 bytes wide with the MCZqINYUV option, else 2048, by 577 lines.
    if (!from_heap(0, (options & opt::MCZqINYUV) ? 4096 : 2048, 577, 32, m.page_block)) return false;
    const std::uint32_t wanted = (options & opt::MCZqUSETIMER) ? 4 : 3;
    m.display_count = 0;
    // A failed buffer leaves display_count unchanged, so the next try reuses the same slot. Heap 1
    // is tried only when the hardware flag allows it, and fewer than two buffers fail the
    // creation.
    for (std::uint32_t i = 0; i < wanted; ++i) {
        McBlock& d = m.display[m.display_count];
        if (from_heap(0, 2 * m.W, m.L, 32, d) ||
            ((hw & hwflag::SecondHeapDisplayBuffers) && from_heap(1, 2 * m.W, m.L, 32, d)))
            ++m.display_count;
    }
    if (m.display_count < 2) return false;
    if ((options & opt::MCZqINYUV) && !from_global(m.L * 2 * m.W, m.yuv_buffer)) return false;
    if (vhw::McPanelExpansion(sd)) {
        if (!from_heap(0, 2 * m.W, m.L, 32, m.panel_buffer)) return false;
        McOverlayState.flags |= mcstate::PanelBuffer;
    }
    if (video_lists) {
        // The ZB option moves the lists into heap 0.
        const int heap = (options & opt::ZB) ? 0 : agp;
        for (McBlock& l : m.lists)
            if (!from_heap(heap, m.P, (m.L - m.height) + 2 * m.height, 32, l)) return false;
    } else {
        // (2 H P + 4095) rounded down to 8 KB; where that would not hold the 2 H P bytes a list
        // set takes (small pictures), rounded up instead.
        const std::uint64_t need = 2ull * m.height * m.P;
        // Example 720x480: P = 1152 and need = 2 x 480 x 1152 = 921600. (921600 + 4095) rounded
        // down to 8192 is 917504, which is below need, so it is rounded up to 925696.
        std::uint64_t each = (need + 4095) & ~0x1FFFull;
        if (each < need) each = (need + 0x1FFF) & ~0x1FFFull;
        // Twice the set size must fit in the DMA buffer.
        if (2 * each > kMcDmaBufferBytes) return false;
        // Heap -2 marks a slice of the DMA buffer with memory 0, which is never freed on its own.
        for (std::uint32_t i = 0; i < kMcListSets; ++i)
            m.lists[i] = McBlock{-2, 0, m.dma_linear + i * static_cast<std::uint32_t>(each), static_cast<std::uint32_t>(each)};
    }
    // Each list set is split into halves: McListAddress puts lists 0 and 1 at the start and lists
    // 2 and 3 at list_capacity.
    m.list_capacity = m.lists[0].bytes / 2;
    return true;
}

// The interface record, its subpicture record and the two work blocks: kept by the process that
// made them, taken over again by it.
bool allocate_record() {
    McLibrary& m = Mc;
    // A record this process already owns is reused as it is.
    if (m.record && m.owner_process == GetCurrentProcessId()) return true;
    if (!SurfaceHeap) return false;
    // One zeroed allocation holds the interface record followed by the subpicture record.
    auto* record = static_cast<std::uint8_t*>(HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, mci::kSize + kMcSubpictureSize));
    if (!record) return false;
    for (HGLOBAL& w : m.work) {
        w = GlobalAlloc(GPTR, kMcWorkBlockBytes);
        // When a work block fails, every block already taken and the record are freed, so nothing
        // is kept.
        if (!w) {
            for (HGLOBAL& f : m.work)
                if (f) GlobalFree(f), f = nullptr;
            HeapFree(SurfaceHeap, 0, record);
            return false;
        }
    }
    m.record = record;
    m.owner_process = GetCurrentProcessId();
    return true;
}

void free_record() {
    McLibrary& m = Mc;
    // Only the process that made the record frees it; in any other process the call does nothing.
    if (!m.record || m.owner_process != GetCurrentProcessId()) return;
    for (HGLOBAL& w : m.work)
        if (w) GlobalFree(w), w = nullptr;
    HeapFree(SurfaceHeap, 0, m.record);
    m.record = nullptr;
}

void fill_interface(SharedDriverData* sd) {
    McLibrary& m = Mc;
    std::uint8_t* r = m.record;
    // Each creation starts from a zeroed record and empty per-pair list bookkeeping.
    std::memset(r, 0, mci::kSize + kMcSubpictureSize);
    for (std::uint32_t& bytes : m.list_bytes) bytes = 0;
    for (bool& begun : m.pair_begun) begun = false;
    for (std::uint32_t& header : m.pair_header) header = 0;
    mci::Size.put(r, mci::kSize);
    mci::Version.put(r, 0x10000);
    for (int i = 0; i < 2; ++i) {
        // Each work block holds two list areas of kMcListAreaBytes, followed by a coefficient
        // list.
        const std::uint32_t start = address_of(GlobalLock(m.work[i]));
        m.list_addresses[2 * i] = start;
        m.list_addresses[2 * i + 1] = start + kMcListAreaBytes;
        m.coefficient_lists[i] = start + 2 * kMcListAreaBytes;
    }
    mci::List0.put(r, m.list_addresses[0]);
    mci::List1.put(r, m.list_addresses[1]);
    mci::List2.put(r, m.list_addresses[2]);
    mci::List3.put(r, m.list_addresses[3]);
    mci::Coefficients0.put(r, m.coefficient_lists[0]);
    mci::Coefficients1.put(r, m.coefficient_lists[1]);
    mci::Four.put(r, 4);
    mci::PicturePitch.put(r, m.P);
    mci::YuvMode.put(r, (sdd::DriverOptions.get(sd) & opt::MCZqINYUV) ? 3 : 0);
    mci::BeginPicture.put(r, address_of_function(&McBeginPicture));
    mci::AddMacroblock.put(r, address_of_function(&McAddMacroblock));
    mci::EndPicture.put(r, address_of_function(&McEndPicture));
    for (std::uint32_t i = 0; i < 4; ++i)
        rec::put<std::uint32_t>(r, mci::kListBuffers + 4 * i, McListAddress(0, i));
    mci::Subpicture.put(r, address_of(r + mci::kSize));
    for (std::uint32_t i = 0; i < kMcPictures; ++i) rec::put<std::uint32_t>(r, mci::kPictures + 4 * i, m.pictures[i].address);
    // Example 720x480: W = 768, so the word is (30 << 16) | 48.
    mci::SizeInMacroblocks.put(r, ((m.height / 16) << 16) | (m.W / 16));
    // Bit 0 is set when the width is not a multiple of 64. Width 720 gives 5, with WidthPadding 2
    // x (768 - 720) = 96.
    mci::PictureFlags.put(r, (m.width % 64) ? 5 : 4);
    mci::WidthPadding.put(r, 2 * (m.W - m.width));
    rec::put<std::uint32_t>(r + mci::kSize, 4, m.bitmap.address);  // subpicture word 1: the bitmap
}

void release_everything(SharedDriverData* sd) {
    McLibrary& m = Mc;
    // The flip thread is stopped before any buffer is given back.
    McStopFlipThread();
    for (McBlock& p : m.pictures) give_back(p);
    for (McBlock& d : m.display) give_back(d);
    give_back(m.panel_buffer);
    give_back(m.yuv_buffer);
    give_back(m.page_block);
    for (McBlock& l : m.lists) give_back(l);
    give_back(m.bitmap);
    for (McBlock& t : m.textures) give_back(t);
    m.texture_width = m.texture_height = 0;
    give_back(m.palette_block);
    free_record();
    // The published address is cleared only when the record was actually freed, that is, in its
    // owning process.
    if (!m.record) sdd::McInterfaceRecord.put(sd, 0);
    m.display_count = 0;
    m.last_display_valid = false;
    m.surface = nullptr;
    ResetMcOverlayState();
}

}  // namespace

void McFreeAll(SharedDriverData* sd) { release_everything(sd); }

McPictureLayout McLayout(std::uint32_t width, std::uint32_t height) {
    McPictureLayout l{};
    // W is the width rounded up to 64, and P = 3W / 2.
    l.W = align(width, 64);
    l.P = l.W * 3 / 2;
    if (l.P == 0) return l;
    const std::uint64_t luma = std::uint64_t(l.W) * height;
    // pad is twice the number of bytes that bring luma / 4 up to the next multiple of 2048.
    const std::uint64_t pad = ((0u - static_cast<std::uint32_t>(luma / 4)) & 0x7FF) * 2;
    const std::uint64_t lines = (height * std::uint64_t(l.P) + pad + 2047) / l.P;
    const std::uint64_t units = (luma + 2047) / 2048;
    // Example 720x480: W = 768, P = 1152, luma = 368640 and pad = 0. Then L = (552960 + 2047) /
    // 1152 = 481, units = 180, and bytes = max(481 x 1152, 180 x 2048 + 184320) = 554112.
    const std::uint64_t bytes = std::max(lines * l.P, units * 2048 + luma / 2);
    if (bytes > 0xFFFFFFFFu) return l;  // no such buffer: the allocation is refused
    l.L = static_cast<std::uint32_t>(lines);
    l.chroma_units = static_cast<std::uint32_t>(units);
    l.bytes = static_cast<std::uint32_t>(bytes);
    return l;
}

std::uint32_t McListAddress(std::uint32_t set, std::uint32_t list) {
    // The set index wraps modulo kMcListSets, and list 3 of a set lies list_capacity bytes past
    // the set's start.
    return Mc.lists[set % kMcListSets].address + (list / 2) * Mc.list_capacity;
}

std::uint32_t McEngineAddress(SharedDriverData* sd, const McBlock& b, std::uint32_t address) {
    // DMA-buffer slices become physical addresses, and blocks from the AGP heap go through its
    // device base. All others become an offset from the video memory base.
    if (b.heap == -2) return Mc.dma_physical + (address - Mc.dma_linear);
    if (b.heap >= 0 && b.heap == static_cast<int>(sdd::LocalHeapCount.get(sd)))
        return sdd::AgpHeapDevice.get(sd) + (address - sdd::AgpHeapLinear.get(sd));
    return address - sdd::VideoMemoryBase.get(sd);
}

DWORD McCreateSurface(DDHAL_CREATESURFACEDATA* data) {
    SharedDriverData* sd = GetDriverData(data->lpDD);
    // The error is set first, so each early return reports out of memory.
    data->ddRVal = E_OUTOFMEMORY;
    // Every surface of the request is an "MCZq" surface of its own, and only one exists at a
    // time: a second one, made before or earlier in the same request (a flipping chain), is
    // refused, and the whole request with it.
    if (!sd || data->dwSCnt != 1 || !data->lplpSList || !mode_allowed(sd) || sdd::McSurfaceCount.get(sd) != 0)
        return DDHAL_DRIVER_HANDLED;
    DDRAWI_DDRAWSURFACE_LCL* s = data->lplpSList[0];
    if (!s || !s->lpGbl) return DDHAL_DRIVER_HANDLED;
    McLibrary& m = Mc;
    // A set starts from the state the library had at load: nothing of a set before it is shown,
    // placed or pointed at.
    ResetMcOverlayState();
    m.dd = data->lpDD;
    m.width = s->lpGbl->wWidth;
    m.height = s->lpGbl->wHeight;
    if (m.width == 0 || m.height == 0) return DDHAL_DRIVER_HANDLED;
    const McPictureLayout layout = McLayout(m.width, m.height);
    m.W = layout.W;
    m.P = layout.P;
    m.L = layout.L;
    m.chroma_units = layout.chroma_units;
    if (!(sdd::HardwareFlags.get(sd) & hwflag::NonLocalVideoMemory)) {
        // Without non-local video memory the lists live in a DMA buffer, and without that buffer
        // the creation fails.
        m.dma_linear = VddGetDmaBuffer(&m.dma_physical);
        if (!m.dma_linear) {
            sdd::McInterfaceRecord.put(sd, 0);
            return DDHAL_DRIVER_HANDLED;
        }
    }
    if (!allocate_buffers(sd) || !allocate_record() || !McStartFlipThread(sd)) {
        release_everything(sd);
        sdd::McInterfaceRecord.put(sd, 0);
        return DDHAL_DRIVER_HANDLED;
    }
    sdd::McSurfaceCount.put(sd, 1);
    const McBlock& last = m.display[m.display_count - 1];
    // The last display buffer is cleared: 2 x W bytes for each of the picture's lines.
    std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(last.address)), 0, std::size_t(2) * m.W * m.height);
    fill_interface(sd);
    m.list_set = 0;
    m.display_next = 0;
    for (bool& v : m.list_tag_valid) v = false;
    // The MMX form is chosen when the hardware flags report MMX; both forms write the same output.
    m.average_blocks = (sdd::HardwareFlags.get(sd) & hwflag::HasMmx) ? McAverageBlocksMmx : McAverageBlocks;
    m.palette_current = 0;
    m.bitmap_current = -1;
    m.palette_mark = false;
    sdd::McInterfaceRecord.put(sd, address_of(m.record));
    m.surface = s;
    // The surface is presented as 16 bits per pixel with pitch 2W, and its memory is the first
    // display buffer.
    s->lpGbl->ddpfSurface.dwRGBBitCount = 16;
    if (std::uint32_t* w = vhw::DriverWord(sdd::StreamsFormatWord.get(sd))) *w |= kStreamsMcBit;
    // The colour-adjust copy starts from the YUV colour-adjust word.
    vhw::WriteDriverWord(sdd::ColorAdjustShadow.get(sd), sdd::YuvColorAdjust.get(sd));
    s->lpGbl->lPitch = static_cast<LONG>(2 * m.W);
    s->lpGbl->fpVidMem = m.display[0].address;
    // Both sizes pack the width in the high half and the height in the low: 720x480 gives
    // 0x02D001E0.
    sdd::McShownSize.put(sd, (m.width << 16) | m.height);
    sdd::McSurfaceSize.put(sd, (m.width << 16) | m.height);
    if (data->lpDDSurfaceDesc) {
        data->lpDDSurfaceDesc->lPitch = static_cast<LONG>(2 * m.W);
        data->lpDDSurfaceDesc->dwFlags |= DDSD_PITCH;
    }
    McOverlayState.width_word = m.W;
    // Overlays are counted as every overlay is (destruction counts them off and switches the
    // streams processor off with the last).
    for (DWORD i = 0; i < data->dwSCnt; ++i) {
        if (!HasCaps(data->lplpSList[i], DDSCAPS_OVERLAY)) continue;
        if (sdd::OverlayCount.get(sd) == 0) {
            StreamsOn(sd);
            PanelOverlayEnter(sd);
            PanelOverlayOrigin(sd);
        }
        sdd::OverlayCount.put(sd, static_cast<std::uint16_t>(sdd::OverlayCount.get(sd) + 1));
    }
    if (const std::uint32_t t = sdd::McTimeout3D.get(sd)) {
        // CR7C is saved only once, so a later creation cannot overwrite the value to restore with
        // a timeout already written.
        if (!m.cr7c_saved) {
            m.saved_cr7c = ReadCrtcReg(sd, 0x7C, 0xFF);
            m.cr7c_saved = true;
        }
        WriteCrtcReg(sd, 0x7C, static_cast<std::uint8_t>(t));
    }
    // CR77 is written without being saved or restored.
    if (const std::uint32_t t = sdd::McTimeoutMau.get(sd)) WriteCrtcReg(sd, 0x77, static_cast<std::uint8_t>(t));
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD McDestroySurface(DDHAL_DESTROYSURFACEDATA* data) {
    SharedDriverData* sd = GetDriverData(data->lpDD);
    // Destruction always reports success, even when there is nothing to free.
    data->ddRVal = DD_OK;
    if (!sd) return DDHAL_DRIVER_HANDLED;
    const std::uint32_t count = sdd::McSurfaceCount.get(sd);
    if (count == 0) return DDHAL_DRIVER_HANDLED;
    sdd::McSurfaceCount.put(sd, count - 1);
    // Everything is freed only when the count reaches zero and a record exists.
    if (count - 1 != 0 || !Mc.record) return DDHAL_DRIVER_HANDLED;
    release_everything(sd);
    if (std::uint32_t* w = vhw::DriverWord(sdd::StreamsFormatWord.get(sd))) *w &= ~kStreamsMcBit;
    // CR7C is restored only if it was saved.
    if (sdd::McTimeout3D.get(sd) && Mc.cr7c_saved) {
        WriteCrtcReg(sd, 0x7C, static_cast<std::uint8_t>(Mc.saved_cr7c));
        Mc.cr7c_saved = false;
    }
    return DDHAL_DRIVER_HANDLED;
}
