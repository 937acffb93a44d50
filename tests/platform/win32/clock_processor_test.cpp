/*
 * Checks timing and processor calls against a virtual clock that moves only when the test advances
 * it, or when a busy wait or sleep reads or spends time. Multimedia timers fire in due-time order
 * as win32::clock_advance_ms steps past them. Arming the fault gate with fault::fail_call makes
 * the next call of that name fail once. win32::processor_set picks a CPU profile that decides what
 * __cpuid and EFLAGS writes report, and a claimed port range routes _inp and _outp to its
 * handlers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fault/control.h"
#include "platform/win32/control.h"

namespace {
// Each fired timer appends its id and the virtual time in microseconds; tests compare the whole
// sequence, so they clear it first.
std::vector<std::pair<UINT, std::uint64_t>> fired;
void CALLBACK record_timer(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    fired.push_back({id, win32::clock_now_us()});
}
}  // namespace

TEST(Clock, TimersRunInOrderAsTimeAdvances) {
    fired.clear();
    UINT periodic = timeSetEvent(4, 1, record_timer, 0, TIME_PERIODIC);
    UINT once = timeSetEvent(6, 1, record_timer, 0, TIME_ONESHOT);
    // Periodic every 4 ms and one-shot at 6 ms: advancing 10 ms passes 4000, 6000 and 8000 µs,
    // while the next periodic tick at 12 ms lies beyond the window, so exactly three entries
    // result.
    win32::clock_advance_ms(10);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], std::make_pair(periodic, std::uint64_t(4000)));
    EXPECT_EQ(fired[1], std::make_pair(once, std::uint64_t(6000)));
    EXPECT_EQ(fired[2], std::make_pair(periodic, std::uint64_t(8000)));
    EXPECT_EQ(timeKillEvent(periodic), TIMERR_NOERROR);
    // The one-shot already ran and was removed, so killing it reports TIMERR_NOCANDO.
    EXPECT_EQ(timeKillEvent(once), TIMERR_NOCANDO);
    EXPECT_EQ(win32::clock_timer_count(), 0u);
}

TEST(Clock, TimersAndPeriodsFailWhereTheFaultGateSays) {
    fired.clear();
    fault::fail_call("timeSetEvent");
    EXPECT_EQ(timeSetEvent(4, 1, record_timer, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(win32::clock_timer_count(), 0u);
    fault::fail_call("timeBeginPeriod");
    // The armed failure covers only the first call; the repeat succeeds.
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    const auto before = fault::outstanding();
    const UINT id = timeSetEvent(4, 1, record_timer, 0, TIME_ONESHOT);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()), "multimedia timers 0 -> 1");
    win32::clock_advance_ms(4);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(fault::outstanding(), before) << "a one-shot timer is gone once it has run";
}

TEST(Clock, ReadsMoveTimeSoBusyWaitsEnd) {
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    // Each counter read advances the virtual clock, so this wait for a thousandth of the frequency
    // ends.
    do QueryPerformanceCounter(&b);
    while (b.QuadPart - a.QuadPart < f.QuadPart / 1000);  // 1 ms
    EXPECT_GE(win32::clock_now_us(), 1000u);
    Sleep(5);
    // 1 ms from the busy wait plus 5 ms of Sleep gives at least 6 ms.
    EXPECT_GE(timeGetTime(), 6u);
}

TEST(Processor, FakeCpuidAndEflags) {
    int r[4];
    __cpuid(r, 0);
    char vendor[13] = {};
    // Leaf 0 spreads the vendor string over EBX, EDX, ECX in that order, hence r[1], r[3], r[2].
    std::memcpy(vendor, &r[1], 4);
    std::memcpy(vendor + 4, &r[3], 4);
    std::memcpy(vendor + 8, &r[2], 4);
    EXPECT_STREQ(vendor, "GenuineIntel");
    __cpuid(r, 1);
    EXPECT_TRUE(r[3] & (1 << 23));  // MMX

    win32::processor_set(win32::processor_k6_2());
    __cpuid(r, 0x80000001);
    EXPECT_TRUE(static_cast<std::uint32_t>(r[3]) & (1u << 31));  // 3DNow!

    win32::processor_set(win32::processor_486());
    std::uint32_t e = __readeflags();
    __writeeflags(e ^ (1u << 21));
    // On the 486 profile the toggled bit 21 does not stick, so the read-back matches the original
    // bit.
    EXPECT_EQ(__readeflags() & (1u << 21), e & (1u << 21));
}

TEST(Processor, PortsRouteToTheirOwner) {
    std::vector<std::uint32_t> writes;
    win32::ports_claim(0x3C4, 0x3C5, {[](std::uint16_t port, int) -> std::uint32_t { return port & 0xFF; },
                                      [&](std::uint16_t, int, std::uint32_t v) { writes.push_back(v); }});
    EXPECT_EQ(_inp(0x3C5), 0xC5);
    // 0x3C6 lies outside the claimed range and reads 0xFF; the write to 0x80 below is likewise
    // unclaimed and not recorded.
    EXPECT_EQ(_inp(0x3C6), 0xFF);
    _outp(0x3C4, 0x11);
    _outp(0x80, 0x22);
    EXPECT_EQ(writes, std::vector<std::uint32_t>{0x11});
}
