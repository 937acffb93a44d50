/*
 * Checks the memory calls: private heaps with their blocks, fixed global memory, selector mapping
 * through MapSL, system and process information, and interlocked operations. The fixture resets
 * memory state before and after each test, so counters and block counts start at zero. Heaps, heap
 * blocks and global blocks show up in the fault gate's outstanding counts until freed. Heap
 * creation and every allocation pass the allocation gate, and each refusal is recorded in
 * fault::failed_calls in call order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fault/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"

namespace {
class Win32Memory : public testing::Test {
protected:
    // Resetting on both sides keeps one test's heaps out of the next test's counters.
    void SetUp() override { win32::memory_reset(); }
    void TearDown() override { win32::memory_reset(); }
};
}  // namespace

TEST_F(Win32Memory, HeapsCountCreationAndDestructionAndFreeTheirBlocks) {
    HANDLE h = HeapCreate(HEAP_SHARED, 2048, 0);
    ASSERT_NE(h, nullptr);
    // The options passed to HeapCreate are kept and reported back.
    EXPECT_EQ(win32::heap_options(h), HEAP_SHARED);
    auto* p = static_cast<unsigned char*>(HeapAlloc(h, HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(HeapSize(h, 0, p), 64u);
    EXPECT_EQ(win32::heap_block_count(h), 1u);
    EXPECT_TRUE(HeapFree(h, 0, p));
    // A second free of the same block is refused.
    EXPECT_FALSE(HeapFree(h, 0, p));  // a second free is refused
    EXPECT_TRUE(HeapDestroy(h));
    EXPECT_FALSE(HeapDestroy(h));
    EXPECT_EQ(HeapAlloc(h, 0, 8), nullptr);  // a destroyed heap gives nothing
    // One heap was created and destroyed, so created and destroyed are 1 and live is 0.
    const win32::HeapCounters c = win32::heap_counters();
    EXPECT_EQ(c.created, 1u);
    EXPECT_EQ(c.destroyed, 1u);
    EXPECT_EQ(c.live, 0u);
}

TEST_F(Win32Memory, AllocationsFailWhereTheFaultGateSays) {
    HANDLE h = HeapCreate(0, 0, 0);
    fault::fail_nth(1, fault::Kind::Allocation, -1);  // one more allocation succeeds, then none
    EXPECT_NE(HeapAlloc(h, 0, 8), nullptr);
    EXPECT_EQ(HeapAlloc(h, 0, 8), nullptr);
    // GlobalAlloc and HeapCreate pass the allocation gate too, so both fail once it is closed.
    EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
    EXPECT_EQ(HeapCreate(0, 0, 0), nullptr);
    // Only the one allocation that got through before the gate closed is counted.
    EXPECT_EQ(win32::heap_block_count(h), 1u);
    EXPECT_EQ(win32::global_block_count(), 0u);
    EXPECT_EQ(win32::heap_counters().created, 1u);
    ASSERT_EQ(fault::failed_calls().size(), 3u);
    EXPECT_EQ(fault::failed_calls()[0].call, "HeapAlloc");
    EXPECT_EQ(fault::failed_calls()[1].call, "GlobalAlloc");
    EXPECT_EQ(fault::failed_calls()[2].call, "HeapCreate");
}

TEST_F(Win32Memory, OutstandingCountsFollowHeapsAndBlocks) {
    const auto before = fault::outstanding();
    HANDLE h = HeapCreate(0, 0, 0);
    void* block = HeapAlloc(h, 0, 8);
    HGLOBAL g = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()),
              "Win32 global blocks 0 -> 1, Win32 heap blocks 0 -> 1, Win32 heaps 0 -> 1");
    HeapFree(h, 0, block);
    GlobalFree(g);
    HeapDestroy(h);
    EXPECT_EQ(fault::outstanding(), before);
}

TEST_F(Win32Memory, GlobalMemoryIsFixedAndZeroedOnRequest) {
    HGLOBAL g = GlobalAlloc(GPTR, 100);
    ASSERT_NE(g, nullptr);
    // GPTR memory is fixed, so locking returns the handle itself as the pointer.
    EXPECT_EQ(GlobalLock(g), g);
    EXPECT_EQ(GlobalSize(g), 100u);
    EXPECT_EQ(static_cast<unsigned char*>(g)[99], 0);
    // GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(g), nullptr);
    EXPECT_EQ(win32::global_block_count(), 0u);
}

TEST_F(Win32Memory, MapSLResolvesPublishedSelectorsOnly) {
    unsigned char block[64];
    // Publishes the block with limit 63; the returned value has a zero low word, so offsets are
    // added directly.
    const DWORD seg = win32::selector_publish(block, sizeof block - 1);
    EXPECT_EQ(seg & 0xFFFF, 0u);
    EXPECT_EQ(MapSL(seg), block);
    EXPECT_EQ(MapSL(seg + 10), block + 10);
    // Offset 64 exceeds the limit 63.
    EXPECT_EQ(MapSL(seg + 64), nullptr);        // past the limit
    // Adding 0x80000 changes the high word, so it names another selector that was never published.
    EXPECT_EQ(MapSL(seg + 0x80000), nullptr);   // another selector
    EXPECT_EQ(MapSL(0), nullptr);
    fault::fail_call("MapSL");
    EXPECT_EQ(MapSL(seg), nullptr);
    // The gate's failure covered one call only.
    EXPECT_EQ(MapSL(seg), block);
}

TEST_F(Win32Memory, SystemInfoFollowsTheProcessor) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // With no profile chosen the processor reports as a Pentium; the 486 profile changes it.
    EXPECT_EQ(si.dwProcessorType, PROCESSOR_INTEL_PENTIUM);
    win32::processor_set(win32::processor_486());
    GetSystemInfo(&si);
    EXPECT_EQ(si.dwProcessorType, PROCESSOR_INTEL_486);
    win32::system_set_total_phys(64u << 20);
    MEMORYSTATUS ms;
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(ms.dwTotalPhys, 64u << 20);
}

TEST_F(Win32Memory, ModuleFileNameTruncatesLikeWin32) {
    win32::process_set(0x2222, "C:\\X\\GAME.EXE");
    char buf[8];
    // An 8-byte buffer takes 7 characters plus the terminator; the return counts the 7 copied.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "C:\\X\\GA");
    EXPECT_EQ(GetCurrentProcessId(), 0x2222u);
    fault::fail_call("GetModuleFileNameA");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 0u);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 7u) << "one failure only";
}

TEST(Win32Interlocked, ExchangeAndCompareExchange) {
    volatile LONG v = 5;
    // Each interlocked call returns the value before the change; compare-exchange stores only when
    // the current value equals the comparand.
    EXPECT_EQ(InterlockedExchange(&v, -1), 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, 3), -1);  // no match: unchanged
    EXPECT_EQ(v, -1);
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, -1), -1);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(InterlockedIncrement(&v), 8);
    EXPECT_EQ(InterlockedDecrement(&v), 7);
}
