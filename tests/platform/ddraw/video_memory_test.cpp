// The runtime's video-memory heaps: first fit, failures where the fault gate says, and the count
// of blocks not given back.
#include <gtest/gtest.h>

#include "platform/ddraw/ddraw_control.h"
#include "platform/fault/control.h"

namespace {

TEST(VideoMemory, AllocationsFailWhereTheFaultGateSaysAndBlocksAreCounted) {
    ddraw::reset();
    ddraw::heap_setup(0, 0x10000000, 0x10000);
    const auto before = fault::outstanding();
    fault::fail_call("DDHAL32_VidMemAlloc");
    EXPECT_EQ(DDHAL32_VidMemAlloc(nullptr, 0, 64, 1), 0u);
    EXPECT_EQ(fault::outstanding(), before);
    const FLATPTR a = DDHAL32_VidMemAlloc(nullptr, 0, 64, 1);
    const FLATPTR b = DDHAL32_VidMemAlloc(nullptr, 0, 10, 1);
    EXPECT_EQ(a, 0x10000000u);
    EXPECT_EQ(b, 0x10000040u);  // after the first block
    EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()), "video-memory blocks 0 -> 2");
    DDHAL32_VidMemFree(nullptr, 0, a);
    DDHAL32_VidMemFree(nullptr, 0, b);
    EXPECT_EQ(fault::outstanding(), before);
    EXPECT_EQ(fault::call_count(fault::Kind::Allocation), 3u);
}

}  // namespace
