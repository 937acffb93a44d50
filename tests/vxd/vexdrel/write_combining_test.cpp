// Write combining at registration: the processor's variable-range MTRRs (pairs 200h/201h to
// 20Ah/20Bh) when the system's MTRR device is missing, else the MTRR device's ranges.
#include <map>
#include <vector>

#include "tests/vxd/vexdrel/registration_fixture.h"

namespace {

constexpr std::uint32_t kMB = 1u << 20;

using Msrs = std::map<std::uint32_t, std::uint64_t>;

// SetUp resets the fake processor (a Pentium II with every range pair free). The tests call SetUp
// again inside their loops so that each case starts from that state.
class WriteCombining : public RegistrationTest {
protected:
    void SetUp() override {
        RegistrationTest::SetUp();
        win32::processor_reset();  // a Pentium II with every range pair free
    }
    // The six range pairs as the processor holds them.
    static Msrs ranges() {
        // Reads MSRs 200h to 20Bh: six pairs, each an even base register followed by an odd mask
        // register.
        Msrs m;
        for (std::uint32_t msr = 0x200; msr <= 0x20B; ++msr) m[msr] = __readmsr(msr);
        return m;
    }
    // Returns a copy of m with only the listed MSRs overwritten. Comparing against
    // before-plus-changes makes any other MSR change fail the test.
    static Msrs with(Msrs m, const Msrs& changes) {
        for (const auto& [msr, value] : changes) m[msr] = value;
        return m;
    }
};

struct MtrrCase {
    const char* what;
    std::uint32_t frame_buffer;
    std::uint8_t size_code;
    bool skip;
    Msrs before;  // MSRs set before the registration
    Msrs after;   // the MSRs that change
};

// Case 1 as an example: the base is E8000000h | 1, write-combining type. The mask is F'FFC00000h
// (a 4 MB range within 36 address bits) | 800h, the valid bit. Size codes 1, 2 and 3 mean 1, 2 and
// 4 MB. An unknown code, or a window misaligned for its size, writes the base only. A pair whose
// mask already has 800h set is skipped. Old base bits 8-11 and mask bits 0-10 are kept, while base
// bits 32-35 are cleared.
TEST_F(WriteCombining, ProcessorRangeRegisters) {
    const Msrs all_taken = {{0x201, 0x800}, {0x203, 0x800}, {0x205, 0x800}, {0x207, 0x800}, {0x209, 0x800}, {0x20B, 0x800}};
    const MtrrCase cases[] = {
        {"4 MB window at E8000000h", 0xE8000000, 3, false, {}, {{0x200, 0xE8000001}, {0x201, 0xF'FFC00800}}},
        {"2 MB window at E8200000h", 0xE8200000, 2, false, {}, {{0x200, 0xE8200001}, {0x201, 0xF'FFE00800}}},
        {"1 MB window at E8100000h", 0xE8100000, 1, false, {}, {{0x200, 0xE8100001}, {0x201, 0xF'FFF00800}}},
        {"4 MB window at E8200000h is misaligned: base only", 0xE8200000, 3, false, {}, {{0x200, 0xE8200001}}},
        {"2 MB window at E8100000h is misaligned: base only", 0xE8100000, 2, false, {}, {{0x200, 0xE8100001}}},
        {"unknown size code 0: base only", 0xE8000000, 0, false, {}, {{0x200, 0xE8000001}}},
        {"unknown size code 4: base only", 0xE8000000, 4, false, {}, {{0x200, 0xE8000001}}},
        {"first pair taken: the second", 0xE8000000, 3, false, {{0x201, 0x800}}, {{0x202, 0xE8000001}, {0x203, 0xF'FFC00800}}},
        {"old bits kept and cleared", 0xE8000000, 3, false, {{0x200, 0xA'00000A06}, {0x201, 0x5'00000123}},
         {{0x200, 0xA'E8000A01 & ~0xF'00000000ull}, {0x201, 0xF'FFC00923}}},
        {"the same range in another pair: no mask", 0xE8000000, 3, false, {{0x204, 0xE8000001}, {0x205, 0xF'FFC00800}},
         {{0x200, 0xE8000001}}},
        {"no free pair", 0xE8000000, 3, false, all_taken, {}},
        {"write combining not wanted", 0xE8000000, 3, true, {}, {}},
    };
    for (const MtrrCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // These values are written before boot, so the driver finds the pairs already in this
        // state.
        for (const auto& [msr, value] : c.before) __writemsr(msr, value);
        ASSERT_TRUE(boot());
        const Msrs before = ranges();
        display16::Registration r;
        r.frame_buffer_physical = c.frame_buffer;
        r.window_size_code = c.size_code;
        r.skip_write_combining = c.skip;
        Register(r);
        EXPECT_EQ(ranges(), with(before, c.after));
        EXPECT_TRUE(vmm::mtrr_requests().empty());
    }
}

// Only ECX bits 24-31 decline write combining: any of them alone does, the window size code in
// bits 16-23 never does (an unknown code still writes the base register).
TEST_F(WriteCombining, OnlyEcxBits24To31DeclineIt) {
    // In ECX, bits 16-23 carry the size code and bits 24-31 decline write combining. So 0103h and
    // 8003h change nothing, while 0083h is just an unknown size code 83h.
    struct Case {
        std::uint32_t ecx_high;  // ECX bits 16-31
        Msrs after;
    } const cases[] = {
        {0x0003, {{0x200, 0xE8000001}, {0x201, 0xF'FFC00800}}},
        {0x0103, {}},
        {0x8003, {}},
        {0x0083, {{0x200, 0xE8000001}}},  // size code 83h, not declined
        {0x00FF, {{0x200, 0xE8000001}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ecx_high);
        SetUp();
        ASSERT_TRUE(boot());
        const Msrs before = ranges();
        Client_Reg_Struc regs = display16::registration_registers();
        // Only ECX bits 16-31 are replaced; the low word of the registration registers is kept.
        regs.Client_ECX = (regs.Client_ECX & 0xFFFF) | c.ecx_high << 16;
        display16::register_display_driver(regs);
        EXPECT_EQ(ranges(), with(before, c.after));
    }
}

// A second registration writes the base into the next free pair (202h), but mask 203h stays 0
// without the valid bit.
TEST_F(WriteCombining, ARepeatedRegistrationAddsNoSecondRange) {
    ASSERT_TRUE(boot());
    Register();
    Register();
    // The next free pair gets the base, but no valid mask: the range is not there twice.
    EXPECT_EQ(ranges(), with(ranges(), {{0x200, 0xE8000001}, {0x201, 0xF'FFC00800}, {0x202, 0xE8000001}, {0x203, 0}}));
    EXPECT_EQ(__readmsr(0x203), 0u);
}

// The registers are programmed only when the highest standard CPUID leaf is at least 1 and leaf 1
// EDX bit 5 (MSR support) is set. The K6-2, Pentium and 486 profiles leave MSR 201h at 0.
TEST_F(WriteCombining, OnlyProcessorsThatReportMtrrsInLeafOne) {
    struct Case {
        const char* what;
        win32::FakeProcessor cpu;
        bool programmed;
    };
    win32::FakeProcessor leaf_one_only = win32::processor_pentium2();
    leaf_one_only.leaves[0].eax = 1;  // highest standard leaf 1
    win32::FakeProcessor leaf_zero = win32::processor_pentium2();
    leaf_zero.leaves[0].eax = 0;  // leaf 1 does not exist
    win32::FakeProcessor no_msr = win32::processor_pentium2();
    no_msr.leaves[1].edx &= ~(1u << 5);
    const Case cases[] = {
        {"Pentium II", win32::processor_pentium2(), true},
        {"highest leaf 1", leaf_one_only, true},
        {"highest leaf 0", leaf_zero, false},
        {"no MSRs", no_msr, false},
        {"K6-2: no MTRRs", win32::processor_k6_2(), false},
        {"Pentium: no MTRRs", win32::processor_pentium(), false},
        {"486: no CPUID", win32::processor_486(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        win32::processor_set(c.cpu);
        ASSERT_TRUE(boot());
        Register();
        EXPECT_EQ(__readmsr(0x201), c.programmed ? 0xF'FFC00800ull : 0u);
    }
}

TEST_F(WriteCombining, NoFrameBufferSelectorNoWriteCombining) {
    ASSERT_TRUE(boot());
    Client_Reg_Struc regs = display16::registration_registers();
    // Clearing the high word of EDI leaves no frame buffer selector.
    regs.Client_EDI &= 0xFFFF;
    display16::register_display_driver(regs);
    EXPECT_EQ(__readmsr(0x200), 0u);
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x10), CmdBuffers.CommandBufferLinear);  // the buffer all the same
}

struct DeviceCase {
    const char* what;
    std::uint32_t vmm_version;
    std::uint32_t frame_buffer;
    std::uint32_t gate;    // physical address behind the +0x52 selector
    std::uint32_t second;  // and behind the +0x56 selector
    bool second_range;
    std::vector<vmm::MtrrRequest> requests;
    bool done;
};

// With the MTRR device present, requests go to the device and MSR 200h stays 0. The first request
// covers VramSize at the frame buffer address. VMM 040Ah asks for 96 MB at the second address, and
// 0400h asks for 16 MB there and 8 MB at EE000000h. An address below 100000h is skipped, and a
// gate below it stops all requests. WriteCombiningDone is set only once the second range has been
// requested.
TEST_F(WriteCombining, ThroughTheMtrrDevice) {
    const std::uint32_t vram = 8 * kMB;
    const DeviceCase cases[] = {
        {"frame buffer only", 0x040A, 0xE8000000, 0xE8000000, 0xEC000000, false, {{0xE8000000, 0, vram, 2}}, false},
        {"both ranges, Windows 98", 0x040A, 0xE8000000, 0xE8000000, 0xEC000000, true,
         {{0xE8000000, 0, vram, 2}, {0xEC000000, 0, 96 * kMB, 2}}, true},
        {"both ranges, Windows 95", 0x0400, 0xE8000000, 0xE8000000, 0xEC000000, true,
         {{0xE8000000, 0, vram, 2}, {0xEC000000, 0, 16 * kMB, 2}, {0xEE000000, 0, 8 * kMB, 2}}, true},
        {"second range at 1 MB", 0x040A, 0xE8000000, 0xE8000000, 0x00100000, true,
         {{0xE8000000, 0, vram, 2}, {0x00100000, 0, 96 * kMB, 2}}, true},
        {"second range below 1 MB", 0x040A, 0xE8000000, 0xE8000000, 0x000FF000, true, {{0xE8000000, 0, vram, 2}}, false},
        {"gate at 1 MB", 0x040A, 0xE8000000, 0x00100000, 0xEC000000, false, {{0xE8000000, 0, vram, 2}}, false},
        {"gate below 1 MB: nothing", 0x040A, 0xE8000000, 0x000FF000, 0xEC000000, true, {}, false},
        {"frame buffer below 1 MB", 0x040A, 0x000F0000, 0xE8000000, 0xEC000000, true, {{0xEC000000, 0, 96 * kMB, 2}}, true},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        vmm::set_mtrr_device(true);
        vmm::set_version(c.vmm_version);
        ASSERT_TRUE(boot());
        // Set after boot and before registration, so the first request's size is 8 MB.
        Device.VramSize = vram;
        display16::Registration r;
        r.frame_buffer_physical = c.frame_buffer;
        r.window_a_physical = c.gate;
        r.window_b_physical = c.second;
        r.second_range = c.second_range;
        Register(r);
        EXPECT_EQ(vmm::mtrr_requests(), c.requests);
        EXPECT_EQ(Driver.WriteCombiningDone, c.done ? 1 : 0);
        EXPECT_EQ(__readmsr(0x200), 0u);  // the processor's registers are the device's
        // Once the second range is done no later registration asks again; until then each does.
        Register(r);
        // When WriteCombiningDone is set, the second Register adds no requests; otherwise it
        // repeats every request once more.
        EXPECT_EQ(vmm::mtrr_requests().size(), c.done ? c.requests.size() : 2 * c.requests.size());
    }
}

}  // namespace
