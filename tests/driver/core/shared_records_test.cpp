// The display driver stand-in and the library each describe the shared record and the
// command-buffer record on their own. Both descriptions are held here to the records' published
// offsets, written out below, field by field: what the display driver writes is what the library
// reads.
#include <cstring>

#include "driver/core/core_callbacks.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "platform/display16/display16_records.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

namespace sr = display16::shared_record;
namespace cr = display16::cmdbuf_record;

// Keeps the low 32 bits of a pointer's address, the form in which the records' address fields are
// compared in these tests.
std::uint32_t flat(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
template <typename T>
std::uint32_t as_u32(T v) {
    // Pointer getters go through flat and integer getters through static_cast, so both kinds yield
    // the uint32_t that FieldCase holds; a value wider than 32 bits keeps only its low 32 bits.
    if constexpr (std::is_pointer_v<T>) return flat(v);
    else return static_cast<std::uint32_t>(v);
}

// The raw value of `width` bytes at `offset`.
std::uint32_t raw(const void* record, std::size_t offset, std::size_t width) {
    // v starts at zero so that copying fewer than four bytes leaves the rest of v zero; width must
    // not exceed 4, or memcpy would write past v.
    std::uint32_t v = 0;
    // The bytes fill v from its first byte, so on a little-endian host a 2-byte field holding
    // 0x1234 reads back as 0x00001234.
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, width);
    return v;
}

// One field: where the record's layout puts it, the display driver's description and the
// library's.
struct FieldCase {
    // Label printed with any failing expectation.
    const char* name;
    std::size_t offset;  // as published
    // Taken from the driver getter's return type; both raw and the mask in expect_same_layout use
    // it.
    std::size_t width;
    // The value arrives already masked to width, so narrowing it to the field's type loses
    // nothing.
    void (*driver_put)(void* record, std::uint32_t value);
    std::uint32_t (*driver_get)(const void* record);
    // Reads the same record through the library's description, widened to 32 bits the same way.
    std::uint32_t (*library_get)(const void* record);
};

// Driver and Library are passed only as tag values whose static get and put are called; T is the
// driver getter's return type, so a getter returning uint16_t gives width 2. The lambdas capture
// nothing, because they refer only to template types, so each converts to a plain function pointer
// for FieldCase.
template <typename Driver, typename Library>
FieldCase field(const char* name, std::size_t offset, Driver, Library) {
    using T = decltype(Driver::get(nullptr));
    return {name, offset, sizeof(T), [](void* r, std::uint32_t v) { Driver::put(r, static_cast<T>(v)); },
            [](const void* r) { return as_u32(Driver::get(r)); }, [](const void* r) { return as_u32(Library::get(r)); }};
}

// SharedDriverData: every field the display driver fills, and the ones the library fills for it.
const FieldCase kSharedFields[] = {
    field("size of the record", 0x000, sr::RecordSize, sdd::RecordSize),
    field("HardwareFlags", 0x00C, sr::HardwareFlags, sdd::HardwareFlags),
    field("register block", 0x014, sr::RegisterBlockAddress, sdd::RegisterBlock),
    field("status shadow", 0x01C, sr::StatusShadowAddress, sdd::StatusShadow),
    field("CmdBufState", 0x036, sr::CmdBufRecordAddress, sdd::CmdBuf),
    field("command port", 0x042, sr::CommandPortAddress, sdd::CommandPort),
    field("pattern area", 0x04A, sr::PatternAreaAddress, sdd::PatternArea),
    field("local heaps", 0x04E, sr::LocalHeapCount, sdd::LocalHeapCount),
    field("de-tiling pitch", 0x066, sr::DetileAperturePitch, sdd::DetileApertureStride),
    field("surfaces tiled", 0x08E, sr::SurfacesTiled, sdd::SurfacesTiled),
    field("first FIFO size", 0x096, sr::FirstFifoSize, sdd::FifoSize1),
    field("second FIFO size", 0x09A, sr::SecondFifoSize, sdd::FifoSize2),
    field("overlay window start copy", 0x09E, sr::OverlayWindowStartCopyAddress, sdd::OverlayWindowStartCopy),
    field("overlay window size copy", 0x0A2, sr::OverlayWindowSizeCopyAddress, sdd::OverlayWindowSizeCopy),
    field("overlay offset copy", 0x0A6, sr::OverlayOffsetCopyAddress, sdd::OverlayOffsetCopy),
    field("panel visible limit", 0x0B2, sr::PanelVisibleLimitAddress, sdd::PanelVisibleLimit),
    field("panel origin", 0x0BA, sr::PanelOriginAddress, sdd::PanelOrigin),
    field("primary flip panel addend", 0x0BE, sr::PrimaryFlipPanelAddendAddress, sdd::PrimaryFlipPanelAdd),
    field("primary flip panel offset", 0x0C2, sr::PrimaryFlipPanelOffsetAddress, sdd::PrimaryFlipPanelOffset),
    field("overlay flip panel addend", 0x0C6, sr::OverlayFlipPanelAddendAddress, sdd::OverlayFlipPanelAdd),
    field("overlay blend copy", 0x0CA, sr::OverlayBlendCopyAddress, sdd::OverlayBlendCopy),
    field("panel record", 0x0D2, sr::PanelRecordAddress, sdd::PanelRecord),
    field("streams format word", 0x0D6, sr::StreamsFormatWordAddress, sdd::StreamsFormatWord),
    field("colour adjust shadow", 0x0DA, sr::ColourAdjustShadowAddress, sdd::ColorAdjustShadow),
    field("video memory", 0x0DE, sr::VideoMemoryAddress, sdd::VideoMemoryBase),
    field("mode width", 0x0E2, sr::ModeWidth, sdd::ModeWidth),
    field("mode height", 0x0E6, sr::ModeHeight, sdd::ModeHeight),
    field("mode pitch", 0x0EA, sr::ModePitch, sdd::ModePitch),
    field("primary dwRGBBitCount", 0x10A, sr::PrimaryBitCount, sdd::PrimaryBitCount),
    field("primary red mask", 0x10E, sr::PrimaryRedMask, sdd::PrimaryRedMask),
    field("primary green mask", 0x112, sr::PrimaryGreenMask, sdd::PrimaryGreenMask),
    field("primary blue mask", 0x116, sr::PrimaryBlueMask, sdd::PrimaryBlueMask),
    field("second core caps", 0x186, sr::CoreCaps2, sdd::CoreCaps2),
    field("display-mode stamp", 0x2C2, sr::ModeStamp, sdd::ModeStamp),
    field("DDHALINFO flags", 0x2D2, sr::HalInfoFlags, sdd::HalInfoFlags),
    field("Direct3D driver data", 0x2DE, sr::D3DDriverDataAddress, sdd::D3DGlobalDriverData),
    field("Direct3D callbacks", 0x2E2, sr::D3DCallbacksAddress, sdd::D3DCallbacks),
    field("chip identifier", 0x34A, sr::ChipId, sdd::ChipId),
    field("saved CRT horizontal end", 0x352, sr::SavedCrtHorizontalEndAddress, sdd::SavedCrtHorizontalEnd),
    field("saved panel horizontal", 0x356, sr::SavedPanelHorizontalAddress, sdd::SavedPanelHorizontal),
    field("saved CR90", 0x35A, sr::SavedCr90Address, sdd::SavedCr90),
    field("8-bit palette", 0x362, sr::PaletteAddress, sdd::Palette8),
    field("bits per pixel", 0x366, sr::BitsPerPixel, sdd::BitsPerPixel),
    field("GetDriverInfo", 0x36E, sr::GetDriverInfoAddress, sdd::GetDriverInfoEntry),
    field("overlay format flags", 0x3C2, sr::OverlayFlags, sdd::OverlayFlags),
    field("IcdShareRecord", 0x450, sr::IcdShareAddress, sdd::IcdShare),
    field("force-reload word", 0x454, sr::ForceReloadAddress, sdd::ForceReloadWord),
    field("saved CR65", 0x464, sr::SavedCr65Address, sdd::SavedCr65),
    field("saved SR5D", 0x468, sr::SavedSr5dAddress, sdd::SavedSr5d),
    field("busmaster capture flips", 0x480, sr::BusmasterCaptureFlips, sdd::BusmasterCaptureFlips),
};

// CmdBufState: the fields the library uses and the ones Vexdrel writes.
const FieldCase kCmdBufFields[] = {
    field("lock byte", 0x00, cr::LockByteAddress, cbs::LockByte),
    field("payload bytes", 0x04, cr::PayloadBytes, cbs::PayloadBytes),
    field("payload limit", 0x08, cr::PayloadWords, cbs::PayloadLimit),
    field("buffer size", 0x0C, cr::BufferBytes, cbs::BufferSize),
    field("buffer address", 0x10, cr::BufferAddress, cbs::BufferBase),
    field("current chunk", 0x14, cr::CurrentChunkAddress, cbs::CurrentChunk),
    field("start of pending", 0x18, cr::PendingStartAddress, cbs::PendingStart),
    field("write position", 0x1C, cr::WriteAddress, cbs::WritePos),
    field("payload start", 0x20, cr::PayloadStartAddress, cbs::PayloadStart),
    field("selector", 0x24, cr::BufferSelector, cbs::Selector),
    field("access flags", 0x2C, cr::AccessFlags, cbs::AccessFlags),
    field("driver flags", 0x46, cr::DriverFlags, cbs::DriverFlags),
    field("vertical-blank start wait", 0x67, cr::VblankStartWait, cbs::VblankStartWait),
};

// Writes a distinct value into every field through the display driver's description, then reads
// each back at its published offset and through the library's description.
template <std::size_t N>
void expect_same_layout(void* record, const FieldCase (&fields)[N]) {
    // Every field is written before any is checked, so two descriptions that overlap are caught: a
    // later write into shared bytes would spoil an earlier field's value.
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < N; ++i) {
        // The step of 0x01010101 changes every byte from one field to the next: index 0 gives
        // 0x91A2B3C4 and index 2 gives 0x93A4B5C6.
        const std::uint32_t v = 0x91A2B3C4u + 0x01010101u * static_cast<std::uint32_t>(i);
        // Width 4 is handled apart because shifting 1u by 32 is undefined; width 2 gives 0xFFFF
        // and width 1 gives 0xFF, so a 1-byte field at index 2 is written 0xC6.
        const std::uint32_t mask = fields[i].width == 4 ? 0xFFFFFFFFu : (1u << (8 * fields[i].width)) - 1;
        values.push_back(v & mask);
        fields[i].driver_put(record, v & mask);
    }
    for (std::size_t i = 0; i < N; ++i) {
        // Proves that the display driver's description writes exactly these bytes at the published
        // offset.
        EXPECT_EQ(raw(record, fields[i].offset, fields[i].width), values[i]) << "display driver: " << fields[i].name;
        // Proves that the library's description reads those same bytes back as the same value.
        EXPECT_EQ(fields[i].library_get(record), values[i]) << "library: " << fields[i].name;
    }
}

// The constructor fills setup before any test body calls display16::start(setup); the second test
// expects several of these values verbatim in the record (0x1234, 800, 0x8A2201, 0x55 and others).
class SharedRecords : public DriverFixture {
protected:
    SharedRecords() {
        // Bits 1, 5 and 26 make 0x04000022; the record is later expected to hold 0x04000032, which
        // adds bit 4.
        setup.hardware_flags = (1u << 1) | (1u << 5) | (1u << 26);
        setup.fifo_size1 = 0x1234;
        setup.fifo_size2 = 0x5678;
        setup.width = 800;
        setup.height = 600;
        // With width 800 this gives the expected mode pitch of 800 * 4 = 3200 bytes.
        setup.bits_per_pixel = 32;
        setup.chip_id = 0x8A2201;
        setup.pattern_area = 0x7E0000;
        setup.local_heaps = 2;
        setup.detile_pitch = 4096;
        setup.mode_stamp = 0x55;
        setup.hal_info_flags = 0x100;
        setup.core_caps2 = 0x11000000;
        setup.overlay_flags = 0x18;
        setup.busmaster_capture_flips = 1;
        // DriverInit is later expected to leave 0xFFFF00D1 here, because 0xFF & ~0x2E = 0xD1.
        setup.driver_flags = 0xFFFF00FF;
    }
    // Byte pointers, so the published byte offsets can be applied to either record directly.
    std::uint8_t* shared() { return reinterpret_cast<std::uint8_t*>(display16::record()); }
    std::uint8_t* cmdbuf() { return reinterpret_cast<std::uint8_t*>(display16::cmdbuf()); }
};

}  // namespace

// start runs first, and the layout writes then overwrite whatever it placed; the second half pins
// the two blocks, which have no single-field getter, and the record's total size.
TEST_F(SharedRecords, BothDescriptionsPlaceEveryFieldAtItsPublishedOffset) {
    display16::start(setup);
    expect_same_layout(shared(), kSharedFields);
    expect_same_layout(cmdbuf(), kCmdBufFields);
    // The blocks: the primary pixel format from +0x0FE (32 bytes), the 20 callback slots from +0x2EA.
    EXPECT_EQ(sr::PrimaryPixelFormat, 0x0FEu);
    EXPECT_EQ(sdd::PrimaryPixelFormat.offset, 0x0FEu);
    EXPECT_EQ(sr::HalCallbacks, 0x2EAu);
    EXPECT_EQ(sdd::CallbackBlock.offset, 0x2EAu);
    // The record-size field at offset 0 is expected to hold this same 1172 once DriverInit has
    // run.
    EXPECT_EQ(sr::kBytes, 1172u);
    EXPECT_EQ(sizeof(SharedDriverData), 1172u);
}

TEST_F(SharedRecords, TheDisplayDriverFillsWhatTheLibraryReads) {
    display16::start(setup);
    SharedDriverData* sd = display16::record();
    using display16::Word;
    // The library column is read while the array is initialised, after start, so each row compares
    // start's writes with the library's view of them.
    const struct {
        const char* name;
        std::size_t offset;
        std::uint32_t written;  // what the display driver is to write there
        std::uint32_t library;  // what the library reads
    } cases[] = {
        {"HardwareFlags", 0x00C, 0x04000032, sdd::HardwareFlags.get(sd)},  // the set-up's bits and bit 4
        {"register block", 0x014, chip::register_block(), sdd::RegisterBlock.get(sd)},
        {"status shadow", 0x01C, chip::status_shadow(), sdd::StatusShadow.get(sd)},
        {"CmdBufState", 0x036, flat(display16::cmdbuf()), flat(sdd::CmdBuf.get(sd))},
        {"command port", 0x042, chip::command_port(), sdd::CommandPort.get(sd)},
        {"pattern area", 0x04A, 0x7E0000, sdd::PatternArea.get(sd)},
        {"local heaps", 0x04E, 2, sdd::LocalHeapCount.get(sd)},
        {"de-tiling pitch", 0x066, 4096, sdd::DetileApertureStride.get(sd)},
        {"surfaces tiled", 0x08E, 1, sdd::SurfacesTiled.get(sd)},
        {"first FIFO size", 0x096, 0x1234, sdd::FifoSize1.get(sd)},
        {"second FIFO size", 0x09A, 0x5678, sdd::FifoSize2.get(sd)},
        {"overlay window start copy", 0x09E, flat(display16::word(Word::OverlayWindowStart)), sdd::OverlayWindowStartCopy.get(sd)},
        {"overlay window size copy", 0x0A2, flat(display16::word(Word::OverlayWindowSize)), sdd::OverlayWindowSizeCopy.get(sd)},
        {"overlay offset copy", 0x0A6, flat(display16::word(Word::OverlayOffset)), sdd::OverlayOffsetCopy.get(sd)},
        {"panel visible limit", 0x0B2, flat(display16::word(Word::PanelVisibleLimit)), sdd::PanelVisibleLimit.get(sd)},
        {"panel origin", 0x0BA, flat(display16::word(Word::PanelOrigin)), sdd::PanelOrigin.get(sd)},
        {"primary flip addend", 0x0BE, flat(display16::word(Word::PrimaryFlipPanelAddend)), sdd::PrimaryFlipPanelAdd.get(sd)},
        {"primary flip offset", 0x0C2, flat(display16::word(Word::PrimaryFlipPanelOffset)), sdd::PrimaryFlipPanelOffset.get(sd)},
        {"overlay flip addend", 0x0C6, flat(display16::word(Word::OverlayFlipPanelAddend)), sdd::OverlayFlipPanelAdd.get(sd)},
        {"overlay blend copy", 0x0CA, flat(display16::word(Word::OverlayBlend)), sdd::OverlayBlendCopy.get(sd)},
        {"panel record", 0x0D2, flat(display16::word(Word::PanelRecord)), sdd::PanelRecord.get(sd)},
        {"streams format word", 0x0D6, flat(display16::word(Word::StreamsFormat)), sdd::StreamsFormatWord.get(sd)},
        {"colour adjust shadow", 0x0DA, flat(display16::word(Word::ColourAdjustShadow)), sdd::ColorAdjustShadow.get(sd)},
        {"video memory", 0x0DE, chip::video_memory(), sdd::VideoMemoryBase.get(sd)},
        {"mode width", 0x0E2, 800, sdd::ModeWidth.get(sd)},
        {"mode height", 0x0E6, 600, sdd::ModeHeight.get(sd)},
        {"mode pitch", 0x0EA, 3200, sdd::ModePitch.get(sd)},
        {"primary format size", 0x0FE, 32, rec::get<std::uint32_t>(sd, sdd::PrimaryPixelFormat.offset)},
        {"primary format flags (RGB)", 0x102, 0x40, rec::get<std::uint32_t>(sd, sdd::PrimaryPixelFormat.offset + 4)},
        {"primary bit count", 0x10A, 32, sdd::PrimaryBitCount.get(sd)},
        {"primary red mask", 0x10E, 0xFF0000, sdd::PrimaryRedMask.get(sd)},
        {"primary green mask", 0x112, 0x00FF00, sdd::PrimaryGreenMask.get(sd)},
        {"primary blue mask", 0x116, 0x0000FF, sdd::PrimaryBlueMask.get(sd)},
        {"second core caps", 0x186, 0x11000000, sdd::CoreCaps2.get(sd)},
        {"display-mode stamp", 0x2C2, 0x55, sdd::ModeStamp.get(sd)},
        {"DDHALINFO flags", 0x2D2, 0x100, sdd::HalInfoFlags.get(sd)},
        {"chip identifier", 0x34A, 0x8A2201, sdd::ChipId.get(sd)},
        {"saved CRT horizontal end", 0x352, flat(display16::word(Word::SavedCrtHorizontalEnd)), sdd::SavedCrtHorizontalEnd.get(sd)},
        {"saved panel horizontal", 0x356, flat(display16::word(Word::SavedPanelHorizontal)), sdd::SavedPanelHorizontal.get(sd)},
        {"saved CR90", 0x35A, flat(display16::word(Word::SavedCr90)), sdd::SavedCr90.get(sd)},
        {"8-bit palette", 0x362, flat(display16::palette()), sdd::Palette8.get(sd)},
        {"bits per pixel", 0x366, 32, sdd::BitsPerPixel.get(sd)},
        {"overlay format flags", 0x3C2, 0x18, sdd::OverlayFlags.get(sd)},
        {"IcdShareRecord", 0x450, flat(display16::icd_share()), sdd::IcdShare.get(sd)},
        {"force-reload word", 0x454, flat(display16::force_reload_word()), sdd::ForceReloadWord.get(sd)},
        {"saved CR65", 0x464, flat(display16::word(Word::SavedCr65)), sdd::SavedCr65.get(sd)},
        {"saved SR5D", 0x468, flat(display16::word(Word::SavedSr5d)), sdd::SavedSr5d.get(sd)},
        {"busmaster capture flips", 0x480, 1, sdd::BusmasterCaptureFlips.get(sd)},
    };
    // Every row reads four bytes, so a narrower field such as "surfaces tiled" passes only if the
    // bytes after it hold zero.
    for (const auto& c : cases) {
        EXPECT_EQ(raw(sd, c.offset, 4), c.written) << c.name;
        EXPECT_EQ(c.library, c.written) << c.name;
    }

    // CmdBufState: the start of the first chunk's payload, and what Vexdrel wrote at registration.
    CmdBufState* cb = display16::cmdbuf();
    // The buffer and its current chunk both begin at base, and the write position sits 32 bytes
    // in; the payload limit of 2040 is the 8160 payload bytes counted in 4-byte words, and the
    // buffer size 1u << 20 is one MiB.
    const std::uint32_t base = flat(display16::command_buffer());
    const struct {
        const char* name;
        std::size_t offset, width;
        std::uint32_t written, library;
    } cmdbuf_cases[] = {
        {"lock byte", 0x00, 4, flat(display16::lock_byte()), flat(cbs::LockByte.get(cb))},
        {"payload bytes", 0x04, 4, 8160, cbs::PayloadBytes.get(cb)},
        {"payload limit", 0x08, 4, 2040, cbs::PayloadLimit.get(cb)},
        {"buffer size", 0x0C, 4, 1u << 20, cbs::BufferSize.get(cb)},
        {"buffer address", 0x10, 4, base, cbs::BufferBase.get(cb)},
        {"current chunk", 0x14, 4, base, cbs::CurrentChunk.get(cb)},
        {"write position", 0x1C, 4, base + 32, cbs::WritePos.get(cb)},
        {"driver flags", 0x46, 4, 0xFFFF00FF, cbs::DriverFlags.get(cb)},
    };
    // Unlike the shared rows, each row here reads only its own width.
    for (const auto& c : cmdbuf_cases) {
        EXPECT_EQ(raw(cb, c.offset, c.width), c.written) << c.name;
        EXPECT_EQ(c.library, c.written) << c.name;
    }

    // IcdShareRecord's three words: busy, reload, context count.
    display16::icd_share()[0] = 1;
    display16::icd_share()[1] = 0xFFFFFFFF;
    display16::icd_share()[2] = 3;
    // The 32-bit address field is widened back to a pointer through uintptr_t.
    const auto* icd = reinterpret_cast<const IcdShareRecord*>(static_cast<std::uintptr_t>(sdd::IcdShare.get(sd)));
    EXPECT_EQ(icd->busy, 1u);
    EXPECT_EQ(icd->reload, 0xFFFFFFFFu);
    EXPECT_EQ(icd->context_count, 3u);

    // The engine-state bytes the display driver keeps current reach the library.
    display16::set_engine_unavailable(true);
    EXPECT_EQ(cbs::AccessFlags.get(cb), 0x02);
    display16::set_vblank_start_wait(true);
    EXPECT_EQ(cbs::VblankStartWait.get(cb), 1);
}

// Start runs the fixture's start-up, DriverInit included, and must return nonzero; the checks then
// read back what DriverInit stored in the shared record.
TEST_F(SharedRecords, TheDisplayDriverReadsWhatDriverInitWrote) {
    ASSERT_NE(Start(), 0u);
    const std::uint8_t* r = shared();
    EXPECT_EQ(sr::RecordSize.get(r), 1172u);
    // setup supplied 0x100, so 0x104 means DriverInit added exactly the 0x4 bit.
    EXPECT_EQ(sr::HalInfoFlags.get(r), 0x104u);  // the display driver's 0x100 and DDHALINFO_GETDRIVERINFOSET
    EXPECT_EQ(sr::GetDriverInfoAddress.get(r), flat(reinterpret_cast<const void*>(GetDriverInfo)));
    // The first of the 20 callback slots holds Blt, and the last, slot 19 at 0x2EA + 76, holds
    // SetExclusiveMode.
    EXPECT_EQ(rec::get<std::uint32_t>(r, sr::HalCallbacks), flat(reinterpret_cast<const void*>(Blt)));
    EXPECT_EQ(rec::get<std::uint32_t>(r, sr::HalCallbacks + 19 * 4), flat(reinterpret_cast<const void*>(SetExclusiveMode)));
    // DriverInit clears bits 0x2E of the display driver's flags word and keeps the rest.
    EXPECT_EQ(cr::DriverFlags.get(cmdbuf()), 0xFFFF00D1u);
    // Bit 15 is masked off because its value depends on the processor; the rest must be the
    // start-up's 0x04000032.
    EXPECT_EQ(sr::HardwareFlags.get(r) & ~(1u << 15), 0x04000032u);  // bit 7 cleared, bit 15 the processor's
}
