/*
 * Checks DriverInit, DllEntry and a few library helpers against the fixture's display driver. Each
 * test changes the set-up, the registry or the processor, runs Start or DriverInit, then reads the
 * shared record through the sdd accessors or raw byte offsets and inspects the chip's command log.
 * A refused record must be left unwritten (RecordSize 0), with any GlobalDriverData already bound
 * left in place. ExpectedSlots is checked twice: against the callback block in the record and
 * against the copy the DirectDraw side receives.
 */
#include <cstring>
#include <iterator>
#include <vector>

#include "driver/core/driver_options.h"
#include "driver/core/core_callbacks.h"
#include "driver/core/surface_node.h"
#include "driver/ddraw/ddraw_callbacks.h"
#include "driver/video/video_callbacks.h"
#include "platform/fault/control.h"
#include "tests/driver/core/driver_fixture.h"

namespace {
// Cuts an address to 32 bits so it can be compared with the 32-bit words the record stores.
std::uint32_t fn(const void* f) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(f)); }
// Function pointers do not convert implicitly to const void*, so this overload takes callbacks of
// the form DWORD(Data*).
template <typename Data>
std::uint32_t fn(DWORD (*f)(Data*)) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(f));
}

// The callback block's slots: where each callback's address lies in the record.
struct SlotCase {
    // Byte offset into sd->bytes. The slots are 4 bytes apart from 0x2EA, so the 20 entries end at
    // 0x339 and 0x33A is the first word past the block.
    std::size_t offset;
    std::uint32_t address;
    const char* name;
};
// The order matters: TheRuntimeReceivesTheCallbacksThroughTheDisplayDriver compares this list
// index by index with the display driver's own slot order.
std::vector<SlotCase> ExpectedSlots() {
    return {{0x2EA, fn(Blt), "Blt"},
            {0x2EE, fn(Flip), "Flip"},
            {0x2F2, fn(Lock), "Lock"},
            {0x2F6, fn(Unlock), "Unlock"},
            {0x2FA, fn(GetBltStatus), "GetBltStatus"},
            {0x2FE, fn(GetFlipStatus), "GetFlipStatus"},
            {0x302, fn(SetColorKey), "SetColorKey"},
            {0x306, fn(UpdateOverlay), "UpdateOverlay"},
            {0x30A, fn(SetOverlayPosition), "SetOverlayPosition"},
            {0x30E, fn(DestroySurface), "DestroySurface"},
            {0x312, fn(AddAttachedSurface), "AddAttachedSurface"},
            {0x316, fn(WaitForVerticalBlank), "WaitForVerticalBlank"},
            {0x31A, fn(CanCreateSurface), "CanCreateSurface"},
            {0x31E, fn(CreateSurface), "CreateSurface"},
            {0x322, fn(GetScanLine), "GetScanLine"},
            {0x326, fn(CreatePalette), "CreatePalette"},
            {0x32A, fn(SetPalette), "SetPalette"},
            {0x32E, fn(DestroyPalette), "DestroyPalette"},
            {0x332, fn(SetEntries), "SetEntries"},
            {0x336, fn(SetExclusiveMode), "SetExclusiveMode"}};
}

// The values DriverInit writes whatever the record held: the measure request, the oversampling
// factor and the colour-control defaults.
void ExpectDriverInitValues(SharedDriverData* sd) {
    // Used both after a first init and after a second init over overwritten values, which shows
    // these fields are written every time.
    EXPECT_EQ(sdd::MeasureRefreshRequest.get(sd), 1u);
    EXPECT_EQ(sdd::OversampleFactor.get(sd), 2u);
    EXPECT_EQ(sdd::OverlayBrightness.get(sd), 750u);
    EXPECT_EQ(sdd::OverlayContrast.get(sd), 10000u);
    EXPECT_EQ(sdd::OverlayHue.get(sd), 0u);
    EXPECT_EQ(sdd::OverlaySaturation.get(sd), 10000u);
}

// The DDKERNELCAPS that GetDriverInfo answers: size 12, caps 0x13F less 0x104, IRQ caps 5.
void ExpectKernelCaps(SharedDriverData* sd) {
    // The caps block starts at 0x372, just after the GetDriverInfo pointer at 0x36E. That offset
    // is not 4-aligned, so it is copied out rather than cast.
    DDKERNELCAPS caps;
    std::memcpy(&caps, sd->bytes + 0x372, sizeof caps);
    EXPECT_EQ(caps.dwSize, 12u);
    // 0x13F with the bits of 0x104 cleared is 0x03B.
    EXPECT_EQ(caps.dwCaps, 0x3Bu);
    EXPECT_EQ(caps.dwIRQCaps, 5u);
}
}  // namespace

TEST_F(DriverFixture, DriverInitFillsTheRecordWithAnEmptyRegistry) {
    const DWORD r = Start();
    // On success DriverInit returns the record's own address rather than a flag.
    ASSERT_EQ(r, fn(sd));
    EXPECT_EQ(GlobalDriverData, sd);
    EXPECT_EQ(sdd::RecordSize.get(sd), 1172u);
    // The same value as kDefault in driver_options_test.cpp: the options with an empty registry.
    EXPECT_EQ(sdd::DriverOptions.get(sd), 0x01815421u);
    EXPECT_EQ(sdd::Tm.get(sd), 64u);
    EXPECT_EQ(sdd::Tc.get(sd), 64u);
    EXPECT_EQ(sdd::Rr.get(sd), 1.0f);
    EXPECT_EQ(sdd::Frct.get(sd), 900u);
    EXPECT_EQ(sdd::Avct.get(sd), 5u);
    // QF is kept in the Pacing global rather than the record, and 200 is its upper bound.
    EXPECT_EQ(Pacing.queue_depth_qf, 200u);
    EXPECT_EQ(sdd::FlipQueueDepth.get(sd), 4u);
    EXPECT_EQ(sdd::Ps.get(sd), 2u);
    EXPECT_EQ(sdd::Db.get(sd), 0.0f);
    ExpectDriverInitValues(sd);
    EXPECT_EQ(sdd::TotalPhysicalMemory.get(sd), 128u << 20);
    // Bit 0x8000 is the flag that MmxFlagFollowsTheProcessor ties to the processor; the fixture's
    // default processor sets it.
    EXPECT_TRUE(sdd::HardwareFlags.get(sd) & 0x8000);  // Pentium II
    EXPECT_EQ(sdd::HalInfoFlags.get(sd) & DDHALINFO_GETDRIVERINFOSET, DDHALINFO_GETDRIVERINFOSET);
    // The GetDriverInfo pointer is stored outside the callback block, at 0x36E.
    EXPECT_EQ(rec::get<std::uint32_t>(sd, 0x36E), fn(GetDriverInfo));

    ExpectKernelCaps(sd);

    // The slot name is streamed into each failure so that a mismatch names its callback.
    for (const SlotCase& slot : ExpectedSlots())
        EXPECT_EQ(rec::get<std::uint32_t>(sd, slot.offset), slot.address) << slot.name;
    // The word behind the block is not part of it.
    EXPECT_EQ(rec::get<std::uint32_t>(sd, 0x33A), 0u);

    // Status-shadow mode: the first tag goes to the command port twice, then the tag moves on.
    EXPECT_EQ(CommandPort, chip::command_port());
    EXPECT_EQ(FifoThreshold, 0x2000u);
    // In register mode (RegisterModeReadsTheFirstFifoLevelFromTheStatusRegister) no words go to
    // the port and the tag stays 0. Here two identical tag words are sent and the tag becomes 1.
    const auto tags = commands_of(chip::CmdKind::EventTag);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].word, 0x98000000u);
    EXPECT_EQ(tags[1].word, 0x98000000u);
    EXPECT_EQ(sdd::NextEventTag.get(sd), 1u);
}

// Lets the DirectDraw side call DriverInit itself instead of going through Start. attached is set
// by hand so that TearDown still detaches.
TEST_F(DriverFixture, TheRuntimeReceivesTheCallbacksThroughTheDisplayDriver) {
    display16::start(setup);
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    attached = true;
    const DWORD r = ddraw::load_driver(DriverInit, display16::record_16_16());
    ASSERT_EQ(r, fn(display16::record()));
    // The display driver's copy, slot by slot in its own order.
    const ddraw::DriverCallbacks& cb = ddraw::driver_callbacks();
    const ddraw::CallbackSlots& s = cb.slots;
    // Listed in the display driver's struct order, which ExpectedSlots follows.
    const std::uint32_t handed[] = {s.Blt,
                                    s.Flip,
                                    s.Lock,
                                    s.Unlock,
                                    s.GetBltStatus,
                                    s.GetFlipStatus,
                                    s.SetColorKey,
                                    s.UpdateOverlay,
                                    s.SetOverlayPosition,
                                    s.DestroySurface,
                                    s.AddAttachedSurface,
                                    s.WaitForVerticalBlank,
                                    s.CanCreateSurface,
                                    s.CreateSurface,
                                    s.GetScanLine,
                                    s.CreatePalette,
                                    s.SetPalette,
                                    s.DestroyPalette,
                                    s.SetEntries,
                                    s.SetExclusiveMode};
    const std::vector<SlotCase> expected = ExpectedSlots();
    // Stops the test before the loop could index past either array if the two lists differ in
    // length.
    ASSERT_EQ(expected.size(), std::size(handed));
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(handed[i], expected[i].address) << expected[i].name;
    EXPECT_EQ(s.AddAttachedSurface, fn(AddAttachedSurface));
    EXPECT_EQ(s.SetExclusiveMode, fn(SetExclusiveMode));
    EXPECT_EQ(cb.get_driver_info, fn(GetDriverInfo));
    EXPECT_TRUE(cb.hal_flags & DDHALINFO_GETDRIVERINFOSET);
}

TEST_F(DriverFixture, RegisterModeReadsTheFirstFifoLevelFromTheStatusRegister) {
    // Register mode has to be chosen before the display driver starts, because start reads the
    // set-up.
    setup.status_shadow_mode = false;
    display16::start(setup);
    chip::set_fifo_level(0x123, 0);
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    attached = true;
    ASSERT_NE(DriverInit(display16::record_16_16()), 0u);
    sd = display16::record();
    // In this mode the first FIFO level comes from the preset status register, not from any word
    // sent to the port.
    EXPECT_TRUE(chip::port_words().empty());
    EXPECT_EQ(sdd::FifoLevel.get(sd), 0x123u);
    EXPECT_EQ(sdd::NextEventTag.get(sd), 0u);
}

TEST_F(DriverFixture, OptionNdSendsCommandsThroughVideoMemory) {
    // With ND on, CommandPort becomes video memory, and the same two event tags still go out.
    win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "ND", "on");
    ASSERT_NE(Start(), 0u);
    EXPECT_EQ(CommandPort, chip::video_memory());
    EXPECT_EQ(commands_of(chip::CmdKind::EventTag).size(), 2u);
}

TEST_F(DriverFixture, FailingDriverInitKeepsTheBoundRecord) {
    ASSERT_NE(Start(), 0u);
    SharedDriverData* bound = GlobalDriverData;
    // The high word of the 16:16 address names a selector that does not exist. MapSL yields 0, so
    // DriverInit refuses and the record bound earlier stays.
    EXPECT_EQ(DriverInit(0x7FF70000), 0u);  // no such selector: MapSL gives 0
    EXPECT_EQ(GlobalDriverData, bound);
}

// A buffer of fewer than three whole 8 KB chunks is refused: with two, a reset with nothing
// pending moves to the chunk the idle engine last worked on and would wait for ever for it to
// leave. Three whole chunks are enough, whatever lies beyond them.
TEST_F(DriverFixture, DriverInitRefusesARecordWithoutAUsableCommandBuffer) {
    // 3 * 8192 - 4 is 24572, one word short of three whole chunks. Start runs once per size; the
    // library is attached only on the first.
    for (std::uint32_t bytes : {0u, 8192u, 2 * 8192u, 3 * 8192u - 4}) {
        setup.command_buffer_bytes = bytes;
        EXPECT_EQ(Start(), 0u) << bytes;
        // sd is re-read from the display driver after each Start, so this checks the new, refused
        // record.
        EXPECT_EQ(sdd::RecordSize.get(sd), 0u) << bytes;  // nothing written
        EXPECT_EQ(GlobalDriverData, nullptr) << bytes;
    }
    // 24576 and 28672 bytes are both accepted; the extra half chunk does not matter.
    for (std::uint32_t bytes : {3 * 8192u, 3 * 8192u + 4096}) {
        setup.command_buffer_bytes = bytes;
        EXPECT_NE(Start(), 0u) << bytes;
        EXPECT_EQ(GlobalDriverData, sd) << bytes;
    }
}

// Vexdrel hands over size and address with selector 0 when it could not make the buffer's
// selector; the display driver then never takes the buffer over (no chunk headers, positions or
// limit), so the buffer cannot be used and the record is refused as one without a buffer.
TEST_F(DriverFixture, DriverInitRefusesACommandBufferHandedOverWithoutASelector) {
    // 0x01A7 serves as any non-zero selector. The zero case runs first, so the empty port log is
    // checked before any accepted init writes words.
    for (std::uint16_t selector : {std::uint16_t{0}, std::uint16_t{0x01A7}}) {
        SCOPED_TRACE(selector);
        setup.command_buffer_selector = selector;
        const DWORD r = Start();
        if (selector == 0) {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(sdd::RecordSize.get(sd), 0u);  // nothing written
            EXPECT_EQ(GlobalDriverData, nullptr);
            EXPECT_TRUE(chip::port_words().empty());
        } else {
            EXPECT_EQ(r, fn(sd));
            EXPECT_EQ(GlobalDriverData, sd);
        }
    }
}

TEST_F(DriverFixture, ASecondDriverInitResetsTheLibraryPartsAndKeepsTheDisplayDriversFields) {
    ASSERT_NE(Start(), 0u);
    // Library-owned state is planted before the second init so that clearing it can be seen.
    FlipTagQueue[7] = 99;
    sdd::ContextListHead.put(sd, 0x1234);
    sdd::HardwareFlags.set_bits(sd, hwflag::Direct3DActive);
    // The second init comes from a different process, and it still resets the library's state.
    win32::process_set(0x2000, "C:\\OTHER.EXE");  // another process
    EXPECT_EQ(DriverInit(display16::record_16_16()), fn(sd));
    EXPECT_EQ(FlipTagQueue[7], 0u);
    EXPECT_EQ(sdd::ContextListHead.get(sd), 0u);
    // Bit 0x80 is hwflag::Direct3DActive, set above.
    EXPECT_FALSE(sdd::HardwareFlags.get(sd) & 0x80);  // Direct3D active
    EXPECT_EQ(sdd::ModeWidth.get(sd), 640u);
    EXPECT_EQ(sdd::RegisterBlock.get(sd), chip::register_block());
    // Each init moves the event tag on by one: 1 after the first, 2 after this one.
    EXPECT_EQ(sdd::NextEventTag.get(sd), 2u);
}

TEST_F(DriverFixture, DriverInitResetsTheLibrarysRunTimeFields) {
    ASSERT_NE(Start(), 0u);
    // Each field is filled with 0xDEADBEEF before the second init and must read 0 afterwards.
    // OverlayHue is included because its default is 0.
    const std::size_t cleared[] = {sdd::CurrentOverlay.offset,  sdd::DisplayStartOffset.offset,
                                   sdd::AntiAliasActive.offset, sdd::AntiAliasBuffer.offset,
                                   sdd::AntiAliasAllocation.offset, sdd::AntiAliasHeap.offset,
                                   sdd::DepthSurface.offset,    sdd::DepthAllocation.offset,
                                   sdd::ContextListHead.offset, sdd::OverlayHue.offset};
    for (std::size_t off : cleared) rec::put<std::uint32_t>(sd, off, 0xDEADBEEF);
    sdd::OverlayCount.put(sd, 3);
    sdd::MeasureRefreshRequest.put(sd, 0);
    sdd::OversampleFactor.put(sd, 4);
    sdd::OverlayBrightness.put(sd, 1);
    sdd::OverlayContrast.put(sd, 1);
    sdd::OverlaySaturation.put(sd, 1);
    // All 32 bits are set. Afterwards 0xFFFFFFFF with the bits of 0x2E cleared gives 0xFFFFFFD1.
    cbs::DriverFlags.put(cb(), 0xFFFFFFFF);
    // The 12 bytes are the whole DDKERNELCAPS (three DWORDs). Filling them with 0xFF proves that
    // DriverInit rewrites the block.
    std::memset(sd->bytes + 0x372, 0xFF, 12);
    ASSERT_EQ(DriverInit(display16::record_16_16()), fn(sd));
    for (std::size_t off : cleared) EXPECT_EQ(rec::get<std::uint32_t>(sd, off), 0u) << std::hex << off;
    EXPECT_EQ(sdd::OverlayCount.get(sd), 0u);
    ExpectDriverInitValues(sd);
    EXPECT_EQ(cbs::DriverFlags.get(cb()), 0xFFFFFFD1u);  // bits 0x2E cleared, the rest kept
    ExpectKernelCaps(sd);
    // The display driver's fields between them are left alone.
    EXPECT_EQ(sdd::DetileApertureStride.get(sd), 8192u);
    EXPECT_EQ(sdd::SurfacesTiled.get(sd), 1u);
}

TEST_F(DriverFixture, MmxFlagFollowsTheProcessor) {
    // Two processors that should set the MMX bit and two that should clear it. Each one is
    // installed before its Start.
    const struct {
        win32::FakeProcessor cpu;
        bool mmx;
    } cases[] = {{win32::processor_pentium2(), true}, {win32::processor_k6_2(), true},
                 {win32::processor_pentium(), false}, {win32::processor_486(), false}};
    for (const auto& c : cases) {
        win32::processor_set(c.cpu);
        ASSERT_NE(Start(), 0u);
        EXPECT_EQ((sdd::HardwareFlags.get(sd) & 0x8000) != 0, c.mmx);
    }
}

// attached stays false because the test balances its own attaches and detaches, so TearDown adds
// no further detach.
TEST_F(DriverFixture, HeapsLiveFromTheFirstAttachToTheLastDetach) {
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    HANDLE surface_heap = SurfaceHeap;
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);  // a second process
    EXPECT_EQ(SurfaceHeap, surface_heap);
    // The counter reads 2 after two attaches, so the second attach creates no heaps.
    EXPECT_EQ(win32::heap_counters().created, 2u);  // SurfaceHeap and D3DHeap, once
    EXPECT_EQ(win32::heap_options(SurfaceHeap), HEAP_SHARED);
    EXPECT_EQ(win32::heap_options(D3DHeap), HEAP_SHARED);
    EXPECT_EQ(DllAttachCount(), 2);
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    // After the first of two detaches the heap stays alive; only the last detach destroys it and
    // clears SurfaceHeap.
    EXPECT_TRUE(win32::heap_is_live(surface_heap));
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    EXPECT_FALSE(win32::heap_is_live(surface_heap));
    EXPECT_EQ(SurfaceHeap, nullptr);
    EXPECT_EQ(win32::heap_counters().live, 0u);
    // DisableThreadLibraryCalls runs on every attach, not only the first.
    EXPECT_EQ(win32::disable_thread_library_calls_count(), 2u);
    // An unbalanced detach leaves the count usable.
    DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
    // A third detach with nothing attached leaves the count at 0 rather than below it.
    EXPECT_EQ(DllAttachCount(), 0);
}

TEST_F(DriverFixture, GetDriverDataPrefersTheObjectsOwnRecord) {
    ASSERT_NE(Start(), 0u);
    // An object whose own record is 0 falls back to the bound GlobalDriverData.
    EXPECT_EQ(GetDriverData(ddraw::direct_draw(0)), sd);
    SharedDriverData other{};
    EXPECT_EQ(GetDriverData(ddraw::direct_draw(fn(&other))), &other);
}

TEST_F(DriverFixture, SurfaceNodesAreReusedAfterFree) {
    DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    attached = true;
    SurfaceNode* a = AllocSurfaceNode();
    SurfaceNode* b = AllocSurfaceNode();
    ASSERT_TRUE(a && b);
    // Each new node becomes the head of SurfaceNodeList, so after two allocations b is the head.
    EXPECT_EQ(SurfaceNodeList, b);
    a->owned_block = 7;
    a->texture_state = 5;
    FreeSurfaceNode(a);
    // The freed node is handed back first. in_use is set to 1 and owned_block is cleared, but
    // texture_state keeps the value it had.
    EXPECT_EQ(AllocSurfaceNode(), a);
    EXPECT_EQ(a->in_use, 1u);
    EXPECT_EQ(a->owned_block, 0u);
    EXPECT_EQ(a->texture_state, 5u);
    // With allocation faults injected and no freed node left to reuse, AllocSurfaceNode returns
    // null.
    fault::fail_nth(0, fault::Kind::Allocation, -1);
    EXPECT_EQ(AllocSurfaceNode(), nullptr);
}

TEST_F(DriverFixture, PaletteLookupMasksTheIndexAndTheColour) {
    ASSERT_NE(Start(), 0u);
    display16::palette()[0xFF] = 0x12FFFFFF;
    // Index 0x1FF is masked to 0xFF. Colour 0x12FFFFFF loses its top byte, and each channel is
    // masked with 0xFC: 0xFF becomes 0xFC, giving 0xFCFCFC.
    EXPECT_EQ(LookupPaletteColor(sd, 0x1FF), 0xFCFCFCu);
}

TEST_F(DriverFixture, FifoThresholdIsHalfOfEachFifoSize) {
    // T = (first size >> 1) + (second size >> 1): each size is halved on its own.
    const struct {
        // Example: for 0x2003 and 0x2001, halving each gives 0x1001 + 0x1000 = 0x2001, whereas
        // halving their sum would give 0x2002. {0x0002, 0x0001} gives 1 + 0 = 1.
        std::uint32_t size1, size2, threshold;
    } cases[] = {{0x2000, 0x2000, 0x2000}, {0x2001, 0x2001, 0x2000}, {0x2003, 0x2001, 0x2001},
                 {0x1000, 0x3000, 0x2000}, {0x0001, 0x0003, 0x0001}, {0x0002, 0x0001, 0x0001}};
    for (const auto& c : cases) {
        setup.fifo_size1 = c.size1;
        setup.fifo_size2 = c.size2;
        ASSERT_NE(Start(), 0u);
        EXPECT_EQ(FifoThreshold, c.threshold) << std::hex << c.size1 << " " << c.size2;
    }
}

// Sizes that halve to a threshold of 0 are refused: no FIFO level is ever below 0, so every
// wait for room would spin for ever. The threshold and command port of the record already bound
// stay in force.
TEST_F(DriverFixture, DriverInitRefusesFifoSizesThatGiveAThresholdOfZero) {
    // The first Start binds a record with threshold 0x2000. The refused sizes then start the
    // display driver and call DriverInit directly, so sd and attached are not touched.
    ASSERT_NE(Start(), 0u);
    SharedDriverData* bound = GlobalDriverData;
    ASSERT_EQ(FifoThreshold, 0x2000u);
    const struct {
        std::uint32_t size1, size2;
    } refused[] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.size1 << " " << c.size2);
        setup.fifo_size1 = c.size1;
        setup.fifo_size2 = c.size2;
        display16::start(setup);
        EXPECT_EQ(DriverInit(display16::record_16_16()), 0u);
        // The new record is read straight from the display driver, because sd still points at the
        // first one.
        EXPECT_EQ(sdd::RecordSize.get(display16::record()), 0u);  // nothing written
        EXPECT_EQ(GlobalDriverData, bound);
        EXPECT_EQ(FifoThreshold, 0x2000u);
        EXPECT_TRUE(chip::port_words().empty());
    }
}
