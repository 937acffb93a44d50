// Device I/O controls of Win32 programs: every code with its records' sizes, the safe answers to
// what a program must not get (system memory, other pages, wild addresses and handles), and the
// way a Win32 program reaches them through the device path.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/chip/chip_control.h"
#include "platform/vmm/dxapi.h"
#include "platform/win32/device_provider.h"
#include "tests/vxd/vexdrel/registration_fixture.h"
#include "vxd/vexdrel/handlers.h"
#include "vxd/vexdrel/ioctl.h"

namespace {

// Output buffers are filled with 0xCC bytes and the bytes-returned word starts at this value, so
// any word still equal to it after a call was never written by the handler.
constexpr std::uint32_t kUntouched = 0xCCCCCCCC;
// The Win32 error numbers the handler leaves in EAX with the carry set; the Win32 path test reads
// the same numbers back through GetLastError.
constexpr std::uint32_t kNotSupported = 0x32, kInvalidParameter = 87, kAccessDenied = 5, kInvalidHandle = 6,
                        kGenFailure = 31;
// Values known only once the device runs, in the table's words.
enum Token : std::uint32_t {
    // Placeholders for addresses that exist only after boot or after an earlier call; the
    // enumerators follow one another from the first, and resolve() replaces only these eleven
    // words, so every other input or output word in a case is taken literally.
    kCmdPhys = 0xF00D0001, kCmdLinear, kDmaPhys, kDmaLinear, kVgaLinear, kTopLinear, kOutPlus4, kCallerMemory,
    kReadOnlyMemory, kLastBlock, kDmaSecondPage,
};

// Boots the device once per test and builds the memory layout that the cases refer to by address.
class Ioctl : public RegistrationTest {
protected:
    // Pages are mapped only after boot(), on top of what the boot set up. The page at 80001000h is
    // backed at physical 345000h, so code 0Bh on 80001234h answers 345234h (page frame plus the
    // kept offset 234h). The five pages sit on either side of the user range's ends (400000h and
    // BFFFF000h) for the lock cases; 600000h is left unmapped on purpose for the "not there" case.
    void SetUp() override {
        RegistrationTest::SetUp();
        ASSERT_TRUE(boot());
        // The "last page of memory" case at 3FFF000h is refused while this region at 4000000h is
        // mapped, so 64 MB is where the machine's memory ends and device memory begins.
        top_region = vmm::add_physical_region(0x04000000, 0x1000);  // device memory just above 64 MB
        vmm::map_pages(0x80001000, 0x1000, 0x00345000);
        for (std::uint32_t page : {0x003FF000u, 0x00400000u, 0x00500000u, 0xBFFFF000u, 0xC0000000u})
            vmm::map_pages(page, 0x1000, 0x01000000 + (page >> 12));
        // Two writable pages of the caller, so an array can straddle their boundary; the second
        // allocation is a page that is readable but not writable.
        caller = vmm::user_memory(2 * 4096);
        read_only = vmm::user_memory(4096, false);
    }
    // Maps a placeholder to its current value; out is used only by kOutPlus4, which points at the
    // second word of the output buffer of the running case. kLastBlock reads PageBlocks.LastHandle
    // at the moment of the call to resolve, so inside an expected output it names the block the
    // call just made.
    std::uint32_t resolve(std::uint32_t word, std::uint8_t* out) const {
        switch (word) {
            case kCmdPhys: return CmdBuffers.CommandBufferPhysical;
            case kCmdLinear: return CmdBuffers.CommandBufferLinear;
            case kDmaPhys: return CmdBuffers.DmaBufferPhysical;
            case kDmaLinear: return CmdBuffers.DmaBufferLinear;
            case kVgaLinear: return _MapPhysToLinear(0xA0000, 1, 0);
            case kTopLinear: return linear_of(top_region);
            case kOutPlus4: return linear_of(out) + 4;
            case kCallerMemory: return linear_of(caller);
            case kReadOnlyMemory: return linear_of(read_only);
            case kLastBlock: return PageBlocks.LastHandle;
            case kDmaSecondPage: return CmdBuffers.DmaBufferLinear + 4096;
            default: return word;
        }
    }
    std::uint8_t* top_region = nullptr;
    std::uint8_t* caller = nullptr;     // two pages of the calling program's own memory
    std::uint8_t* read_only = nullptr;  // a page of it that it may only read
};

// One row of the table: the input words are resolved before the call, the expected output words
// after it.
struct IoctlCase {
    const char* what;
    std::uint32_t code;
    std::vector<std::uint32_t> in;
    std::uint32_t in_size;   // bytes declared; the buffer holds the words (null when there are none)
    std::uint32_t out_size;  // bytes declared and provided (null when 0)
    // The expected carry flag; error is the expected EAX, which is 0 on every success row.
    bool carry;
    std::uint32_t error;
    std::vector<std::uint32_t> out;  // expected output words; the rest stays untouched
    std::uint32_t returned;          // expected bytes-returned word
};

// The rows run in order against one device and share its state: "command buffer again" expects 1
// in the third word where the first request got 0, and "array in system memory" depends on the
// earlier code 15h row having handed the DMA buffer's first page to the caller.
TEST_F(Ioctl, EveryCodeWithItsSizes) {
    const IoctlCase cases[] = {
        {"open", 0, {}, 0, 0, false, 0, {}, kUntouched},
        {"close", 0xFFFFFFFF, {}, 0, 0, false, 0, {}, kUntouched},
        {"code 1: nothing done", 1, {1, 2}, 8, 8, false, 0, {}, kUntouched},
        {"code 9: nothing done", 9, {}, 0, 8, false, 0, {}, kUntouched},
        // Physical to linear: device memory only, sizes that neither are 0 nor wrap.
        {"map VGA memory", 0x0A, {0xA0000, 0x10000}, 8, 4, false, 0, {kVgaLinear}, 4},
        {"map just above the machine's memory", 0x0A, {0x04000000, 0x1000}, 8, 4, false, 0, {kTopLinear}, 4},
        {"map the last page of memory", 0x0A, {0x03FFF000, 0x1000}, 8, 4, true, kAccessDenied, {}, kUntouched},
        {"map system memory", 0x0A, {0x00400000, 0x1000}, 8, 4, true, kAccessDenied, {}, kUntouched},
        {"map across 1 MB", 0x0A, {0xFF000, 0x2000}, 8, 4, true, kAccessDenied, {}, kUntouched},
        {"map the ROM area's end: nothing there", 0x0A, {0xFF000, 0x1000}, 8, 4, true, kGenFailure, {}, kUntouched},
        {"map unbacked device memory", 0x0A, {0xF0000000, 0x1000}, 8, 4, true, kGenFailure, {}, kUntouched},
        {"map 0 bytes", 0x0A, {0xA0000, 0}, 8, 4, true, kInvalidParameter, {}, kUntouched},
        {"map a wrapping range", 0x0A, {0xFFFFF000, 0x2000}, 8, 4, true, kInvalidParameter, {}, kUntouched},
        {"map up to the last byte", 0x0A, {0xFFFFF000, 0x1000}, 8, 4, true, kGenFailure, {}, kUntouched},
        {"map with 4 input bytes", 0x0A, {0xA0000, 0x10000}, 4, 4, true, kInvalidParameter, {}, kUntouched},
        {"map without output", 0x0A, {0xA0000, 0x10000}, 8, 0, true, kInvalidParameter, {}, kUntouched},
        // Linear to physical.
        {"linear 80001234h", 0x0B, {0x80001234}, 4, 4, false, 0, {0x00345234}, 4},
        {"linear without a page", 0x0B, {0x90000000}, 4, 4, true, kNotSupported, {}, kUntouched},
        {"linear into 3 bytes", 0x0B, {0x80001234}, 4, 3, true, kInvalidParameter, {}, kUntouched},
        // The buffers.
        {"command buffer", 0x0C, {}, 0, 12, false, 0, {kCmdPhys, kCmdLinear, 0}, 12},
        {"command buffer again", 0x0C, {}, 0, 16, false, 0, {kCmdPhys, kCmdLinear, 1}, 12},
        {"command buffer into 11 bytes", 0x0C, {}, 0, 11, true, kInvalidParameter, {}, kUntouched},
        {"DMA buffer as the driver library asks", 0x0D, {0}, 4, 8, false, 0, {kDmaPhys, kDmaLinear}, 8},
        {"DMA buffer without input", 0x0D, {}, 0, 8, false, 0, {kDmaPhys, kDmaLinear}, 8},
        {"DMA buffer into 7 bytes", 0x0D, {}, 0, 7, true, kInvalidParameter, {}, kUntouched},
        // Page permissions: only on pages Vexdrel gave out.
        {"user access to a DMA buffer page", 0x15, {kDmaLinear}, 4, 4, false, 0, {1}, 4},
        {"user access to a command buffer page", 0x15, {kCmdLinear}, 4, 4, false, 0, {1}, 4},
        {"user access to another page", 0x15, {0x80001000}, 4, 4, true, kAccessDenied, {}, kUntouched},
        {"user access without input", 0x15, {}, 0, 4, true, kInvalidParameter, {}, kUntouched},
        {"permission bits on a DMA buffer page", 0x16, {kDmaLinear, 0x60000}, 8, 4, true, kAccessDenied, {}, kUntouched},
        {"permission bits with 4 input bytes", 0x16, {kDmaLinear}, 4, 4, true, kInvalidParameter, {}, kUntouched},
        {"identify", 0x17, {}, 0, 4, false, 0, {0x494D715A}, 4},
        {"identify into 2 bytes", 0x17, {}, 0, 2, true, kInvalidParameter, {}, kUntouched},
        // Page locks: the user range only.
        {"lock a user page", 0x18, {0x00500000}, 4, 0, false, 0, {}, kUntouched},
        {"lock the first user page", 0x18, {0x00400000}, 4, 0, false, 0, {}, kUntouched},
        {"lock the last user page", 0x18, {0xBFFFF000}, 4, 0, false, 0, {}, kUntouched},
        {"lock below the user range", 0x18, {0x003FF000}, 4, 0, true, kAccessDenied, {}, kUntouched},
        {"lock a system page", 0x18, {0xC0000000}, 4, 0, true, kAccessDenied, {}, kUntouched},
        {"lock a page that is not there", 0x18, {0x00600000}, 4, 0, true, kGenFailure, {}, kUntouched},
        {"debugger", 0x19, {}, 0, 4, false, 0, {0}, 4},
        {"real time at 4000 s", 0x1F, {}, 0, 8, false, 0, {0x1C7A0CC0, 1}, 8},
        {"real time into 4 bytes", 0x1F, {}, 0, 4, true, kInvalidParameter, {}, kUntouched},
        // Page blocks: the page array where the caller may write, a bounded count, known handles
        // (where the array may lie: PageArrayWhereTheCallerMayWrite).
        {"0 pages", 0x20, {0, kCallerMemory}, 8, 8, true, kInvalidParameter, {}, kUntouched},
        {"1025 pages", 0x20, {1025, kCallerMemory}, 8, 4 + 4100, true, kInvalidParameter, {}, kUntouched},
        {"array outside the output", 0x20, {1, kCallerMemory}, 8, 8, false, 0, {kLastBlock}, 4},
        // (The DMA buffer's first page is the caller's now: its second is not.)
        {"array in system memory", 0x20, {1, kDmaSecondPage}, 8, 8, true, kInvalidParameter, {}, kUntouched},
        {"without the array's address", 0x20, {1}, 4, 8, true, kInvalidParameter, {}, kUntouched},
        {"free the DMA buffer", 0x21, {kDmaLinear}, 4, 4, true, kInvalidHandle, {}, kUntouched},
        {"free a made-up handle", 0x21, {0x00500000}, 4, 4, true, kInvalidHandle, {}, kUntouched},
        {"kernel video table into 32 bytes", 0x10000002, {}, 0, 32, true, kNotSupported, {}, kUntouched},
        {"kernel video table into 63 bytes", 0x10000002, {}, 0, 63, true, kNotSupported, {}, kUntouched},
        // Codes without a handler.
        {"code 0Eh", 0x0E, {}, 0, 64, true, kNotSupported, {}, kUntouched},
        {"code 14h", 0x14, {}, 0, 64, true, kNotSupported, {}, kUntouched},
        {"code 1Ah", 0x1A, {}, 0, 64, true, kNotSupported, {}, kUntouched},
        {"code 1Eh", 0x1E, {}, 0, 64, true, kNotSupported, {}, kUntouched},
        {"code 22h", 0x22, {}, 0, 64, true, kNotSupported, {}, kUntouched},
        {"code 10000001h", 0x10000001, {}, 0, 64, true, kNotSupported, {}, kUntouched},
    };
    // Advances the clock by 4,000,000 ms before any row runs. The real-time row then expects the
    // 64-bit value 1_1C7A0CC0h, low word first, which is 4,772,728,000 = 4000 × 1,193,182.
    win32::clock_advance_ms(4000 * 1000);
    for (const IoctlCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Sixteen spare bytes past the declared size are checked as well, so a handler that writes
        // beyond out_size fails the row.
        std::vector<std::uint8_t> out(c.out_size + 16, 0xCC);
        // A declared size of 0 passes a null buffer, which is how "map without output" and the
        // lock rows call.
        std::uint8_t* out_ptr = c.out_size ? out.data() : nullptr;
        std::vector<std::uint32_t> in;
        // Words are resolved against this row's own buffer, so kOutPlus4 always points into memory
        // that the row also checks.
        for (std::uint32_t w : c.in) in.push_back(resolve(w, out.data()));
        std::uint32_t returned = kUntouched;
        const vmm::DiocResult r = vmm::device_io_control(&ZqMINI_DDB, c.code, in.empty() ? nullptr : in.data(),
                                                         c.in_size, out_ptr, c.out_size, &returned);
        EXPECT_EQ(r.carry, c.carry);
        EXPECT_EQ(r.eax, c.error);
        EXPECT_EQ(returned, c.returned);
        // Every word, including the slack, is compared: listed words against their resolved value
        // and the rest against the fill pattern.
        for (std::size_t i = 0; i < out.size() / 4; ++i) {
            const std::uint32_t expected = i < c.out.size() ? resolve(c.out[i], out.data()) : kUntouched;
            EXPECT_EQ(rec::get<std::uint32_t>(out.data(), 4 * i), expected) << "output word " << i;
        }
    }
    // What the permission and lock calls changed.
    EXPECT_EQ(vmm::page_permissions(CmdBuffers.DmaBufferLinear >> 12), 0x20060000u);
    // Only the 500000h page is checked among the accepted locks; the refused pages below and above
    // the user range have no lock at all.
    EXPECT_EQ(vmm::page_lock_count(0x00500), 1u);
    EXPECT_EQ(vmm::page_lock_flags(0x00500), 0x40000000u);  // mapped into the global region
    EXPECT_EQ(vmm::page_lock_count(0x003FF), 0u);
    EXPECT_EQ(vmm::page_lock_count(0xC0000), 0u);
}

// ESI = 0 means no parameter record; the handler must answer ERROR_INVALID_PARAMETER with the
// carry set and not touch any memory.
TEST_F(Ioctl, NoParameterRecordIsAnInvalidParameter) {
    VxdRegs r;
    r.ESI = 0;
    DisplayMiniIoctl(r);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(r.EAX, kInvalidParameter);
}

// With a debugger installed, code 19h answers 1 where the table row, without one, answers 0.
TEST_F(Ioctl, DebuggerPresent) {
    vmm::set_debugger_installed(true);
    std::uint32_t out = kUntouched, returned = 0;
    EXPECT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x19, nullptr, 0, &out, 4, &returned).carry);
    EXPECT_EQ(out, 1u);
}

// Two boots without a DMA buffer: CR37 bit 6 set, or the VGA-path chip. Each pass runs the fixture
// set-up again, changes the chip, then resets the VMM and driver state so the next boot() sees the
// change. Code 0Dh still succeeds and returns 8 bytes, but both words are 0.
TEST_F(Ioctl, NoDmaBufferAnswersZeros) {
    for (bool cr37_bit6 : {false, true}) {
        SetUp();
        if (cr37_bit6) set_crtc(0x37, 0x40);
        else use_chip(kVgaPathChip);
        vmm::reset();
        DisplayMiniResetState();
        ASSERT_TRUE(boot());
        std::uint32_t info[2] = {kUntouched, kUntouched}, returned = 0;
        const vmm::DiocResult r = vmm::device_io_control(&ZqMINI_DDB, 0x0D, nullptr, 0, info, 8, &returned);
        EXPECT_FALSE(r.carry);
        EXPECT_EQ(info[0], 0u);
        EXPECT_EQ(info[1], 0u);
        EXPECT_EQ(returned, 8u);
    }
}

// A block of pages for a program: each page's physical address into the array inside the output,
// permissions on its pages, freed by its handle once.
TEST_F(Ioctl, PageBlocks) {
    // The output lies in the caller's writable memory, so the array at out[1] is inside both the
    // output and the caller's own pages.
    std::uint32_t* out = pointer_of<std::uint32_t>(linear_of(caller));  // out[0] and the array
    const std::uint32_t in[2] = {3, linear_of(&out[1])};
    std::uint32_t returned = 0;
    ASSERT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, out, 16, &returned).carry);
    const std::uint32_t handle = out[0];
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(returned, 16u);
    // The baseline of 400h + 270h pages is what boot() leaves allocated; the block adds exactly
    // its 3 pages.
    EXPECT_EQ(vmm::allocated_pages(), 0x400u + 0x270u + 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        std::uint32_t entry = 0;
        // The handle is the block's linear address, so handle / 4096 + i is the page number of its
        // i-th page, and each array entry must equal that page's frame bits.
        ASSERT_TRUE(_CopyPageTable(handle / 4096 + i, 1, &entry, 0));
        EXPECT_EQ(out[1 + i], entry & 0xFFFFF000u) << i;
        EXPECT_LT(out[1 + i], 0x10000000u) << i;  // below 256 MB
    }
    EXPECT_NE(out[2], out[1] + 4096);  // pages asked for without contiguity

    std::uint32_t result = 0;
    // Handle + 1234h lies in the block's second page (one page plus 234h), which is why that
    // page's permissions are checked.
    const std::uint32_t user[1] = {handle + 0x1234};
    EXPECT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x15, user, 4, &result, 4, &returned).carry);
    EXPECT_EQ(vmm::page_permissions(handle / 4096 + 1), 0x20060000u);
    // The word keeps only the user and writable bits asked for, and the page becomes static.
    struct BitsCase {
        std::uint32_t bits;
        std::uint32_t permissions;  // afterwards, from 20060000h
    };
    // Only bits 17 and 18 (60000h) of the word count. FFFFFFFFh keeps both (20060000h); 9FF9FFFFh
    // has 9h in bits 16 to 19, so both are clear, which gives 20000000h.
    for (const BitsCase& b : {BitsCase{0x20000, 0x20020000}, BitsCase{0xFFFFFFFF, 0x20060000}, BitsCase{0, 0x20000000},
                              BitsCase{0x40000, 0x20040000}, BitsCase{0x9FF9FFFF, 0x20000000}}) {
        const std::uint32_t page = handle + 2 * 4096;
        // Code 15h is run first on each pass, so every pass starts from 20060000h rather than from
        // the previous pass's result.
        vmm::device_io_control(&ZqMINI_DDB, 0x15, &page, 4, &result, 4, &returned);
        const std::uint32_t bits_in[2] = {page, b.bits};
        EXPECT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x16, bits_in, 8, &result, 4, &returned).carry);
        EXPECT_EQ(vmm::page_permissions(page / 4096), b.permissions) << b.bits;
    }

    const std::uint32_t free_in[1] = {handle};
    result = 0;
    // A successful free writes 1 and returns all of the block's pages. A second free of the same
    // handle is an invalid handle, and code 15h on the block's page is then refused because that
    // page is no longer one Vexdrel gave out.
    EXPECT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x21, free_in, 4, &result, 4, &returned).carry);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(vmm::allocated_pages(), 0x400u + 0x270u);
    const vmm::DiocResult again = vmm::device_io_control(&ZqMINI_DDB, 0x21, free_in, 4, &result, 4, &returned);
    EXPECT_TRUE(again.carry);
    EXPECT_EQ(again.eax, kInvalidHandle);
    EXPECT_EQ(vmm::device_io_control(&ZqMINI_DDB, 0x15, user, 4, &result, 4, &returned).eax, kAccessDenied);
}

// A failure part-way through must undo the block: no carry, handle 0, 4 bytes returned, and the
// page count back at the baseline.
TEST_F(Ioctl, PageBlockFailuresLeaveNothingAllocated) {
    struct Case {
        const char* what;
        const char* fail;
        std::uint64_t nth;
    };
    // The array's own entry is read first: the block's third page is the fourth entry read.
    for (const Case& c : {Case{"no pages", "_PageAllocate", 0}, Case{"third page table entry", "_CopyPageTable", 3}}) {
        SCOPED_TRACE(c.what);
        std::uint32_t* out = pointer_of<std::uint32_t>(linear_of(caller));
        out[0] = kUntouched;
        const std::uint32_t in[2] = {4, linear_of(&out[1])};
        std::uint32_t returned = 0;
        // nth counts calls from 0, so "_PageAllocate", 0 fails the first allocation and
        // "_CopyPageTable", 3 fails the fourth page-table read.
        fault::fail_call(c.fail, c.nth);
        const vmm::DiocResult r = vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, out, 20, &returned);
        // Cleared right after the call so the checks and the next pass run without the injected
        // fault.
        fault::reset();
        EXPECT_FALSE(r.carry);
        EXPECT_EQ(out[0], 0u);
        EXPECT_EQ(returned, 4u);
        EXPECT_EQ(vmm::allocated_pages(), 0x400u + 0x270u);
    }
    // A block at the limit of 1024 pages; the table of blocks holds 32.
    std::uint32_t* out = pointer_of<std::uint32_t>(linear_of(caller));
    std::uint32_t in[2] = {1024, linear_of(&out[1])}, returned = 0;
    // 4 × 1025 bytes holds the handle word plus 1024 array entries, the largest block that is
    // accepted.
    EXPECT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, out, 4 * 1025, &returned).carry);
    EXPECT_NE(out[0], 0u);
    in[0] = 1;
    // Blocks 2 to 32 each get a handle. The next request is a success without a handle (0 in
    // out[0]), not a carried error.
    for (int i = 1; i < 32; ++i) {
        out[0] = 0;
        vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, out, 8, &returned);
        EXPECT_NE(out[0], 0u) << i;
    }
    out[0] = kUntouched;
    EXPECT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, out, 8, &returned).carry);
    EXPECT_EQ(out[0], 0u);
}

// The page array may lie anywhere the caller may write itself, and nowhere else: not in system
// memory (the buffers Vexdrel owns, mapped device memory, pages a driver maps), not in a page the
// caller may only read, not where nothing is mapped, and not in a range that wraps. Each end of the
// caller's memory has a case on either side. A refused block allocates and writes nothing.
TEST_F(Ioctl, PageArrayWhereTheCallerMayWrite) {
    // memory says whether the test may read the array's bytes itself, to compare them before and
    // after a refused call.
    struct Case {
        const char* what;
        std::uint32_t pages, base, offset;
        bool accepted;
        bool memory;  // the array's bytes are memory the test may read
    } const cases[] = {
        {"at the start of the caller's memory", 3, kCallerMemory, 0, true, true},
        {"across its two pages", 2, kCallerMemory, 4092, true, true},
        {"1024 entries up to its last byte", 1024, kCallerMemory, 4096, true, true},
        {"1024 entries one byte past its end", 1024, kCallerMemory, 4097, false, false},
        {"one word past its end", 1, kCallerMemory, 8192, false, false},
        {"one word before it", 1, kCallerMemory, 0xFFFFFFFC, false, false},
        {"a page it may only read", 1, kReadOnlyMemory, 0, false, true},
        {"the DMA buffer", 1, kDmaLinear, 0, false, true},
        {"the command buffer", 1, kCmdLinear, 0x100, false, true},
        {"mapped video memory", 1, kVgaLinear, 0, false, true},
        {"a page a driver maps", 1, 0x80001000, 0, false, false},
        {"nothing mapped", 1, 0x90000000, 0, false, false},
        {"a range that wraps", 2, 0xFFFFFFFC, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case uses kOutPlus4, so null is passed for out. Unsigned addition turns the
        // 0xFFFFFFFC offset into 4 bytes before the caller's memory. 1024 entries at offset 4096
        // end exactly at byte 8192, the end of the two pages; offset 4097 ends one byte past it.
        const std::uint32_t array = resolve(c.base, nullptr) + c.offset;
        const std::size_t pages_before = vmm::allocated_pages();
        std::vector<std::uint8_t> before;
        const bool mapped = c.memory;
        // Snapshot of the array's bytes; a refused call must leave every one of them as it was.
        if (mapped) before.assign(pointer_of<std::uint8_t>(array), pointer_of<std::uint8_t>(array) + 4 * c.pages);
        std::uint32_t out = kUntouched, returned = kUntouched;
        const std::uint32_t in[2] = {c.pages, array};
        const vmm::DiocResult r = vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, &out, 4, &returned);
        if (!c.accepted) {
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.eax, kInvalidParameter);
            EXPECT_EQ(out, kUntouched);
            EXPECT_EQ(vmm::allocated_pages(), pages_before);
            if (mapped) {
                EXPECT_TRUE(std::equal(before.begin(), before.end(), pointer_of<std::uint8_t>(array))) << "written";
            }
            continue;
        }
        ASSERT_FALSE(r.carry);
        ASSERT_NE(out, 0u);
        EXPECT_EQ(returned, 4u);
        // An accepted call allocates exactly the pages asked for, and each entry then matches its
        // page's table entry.
        EXPECT_EQ(vmm::allocated_pages(), pages_before + c.pages);
        for (std::uint32_t i = 0; i < c.pages; ++i) {
            std::uint32_t entry = 0;
            ASSERT_TRUE(_CopyPageTable(out / 4096 + i, 1, &entry, 0));
            ASSERT_EQ(rec::get<std::uint32_t>(pointer_of<std::uint8_t>(array), 4 * i), entry & 0xFFFFF000u) << i;
        }
        // Each accepted block is freed, so the page count and the 32-entry block table stay
        // unchanged for the next case.
        const std::uint32_t free_in[1] = {out};
        std::uint32_t freed = 0;
        vmm::device_io_control(&ZqMINI_DDB, 0x21, free_in, 4, &freed, 4, &returned);
        EXPECT_EQ(freed, 1u);
    }
    // An array over out[0]: both are the caller's; the handle is written last and stays.
    std::uint32_t* out = pointer_of<std::uint32_t>(linear_of(caller));
    // The array starts at out[0], where the handle goes. The first entry is written there and then
    // overwritten by the handle, so out[0] ends up holding LastHandle rather than a physical
    // address.
    const std::uint32_t in[2] = {2, linear_of(out)};
    std::uint32_t returned = 0;
    ASSERT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, out, 8, &returned).carry);
    EXPECT_EQ(out[0], PageBlocks.LastHandle);
    EXPECT_NE(out[0], 0u);
}

// Pages the program is given (DIOC_SET_PAGE_USER) become its own to write: a page array may lie
// there. DIOC_SET_PAGE_BITS gives and takes back its user and writable bits: an array needs both.
TEST_F(Ioctl, APageGivenToTheCallerMayHoldAPageArray) {
    std::uint32_t out = 0, returned = 0, result = 0;
    // The first block's array lies in the caller's memory; block is then both its handle and the
    // linear address of its single page.
    const std::uint32_t first[2] = {1, linear_of(caller)};
    ASSERT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x20, first, 8, &out, 4, &returned).carry);
    const std::uint32_t block = out;
    ASSERT_NE(block, 0u);
    struct Step {
        const char* what;
        std::uint32_t code, bits;  // code 0: nothing changes
        bool accepted;
    } const steps[] = {
        {"a page of the block as handed out", 0, 0, false},
        {"made the caller's", 0x15, 0, true},
        {"user only", 0x16, 0x40000, false},
        {"writable only", 0x16, 0x20000, false},
        {"user and writable", 0x16, 0x60000, true},
        {"neither", 0x16, 0, false},
    };
    // The steps add up: each changes the block's page from where the previous step left it, and
    // code 0 skips the change, so the first step tests the page as it was handed out. After "user
    // and writable", "neither" takes both bits back again.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.code) {
            const std::uint32_t in[2] = {block, step.bits};
            ASSERT_FALSE(vmm::device_io_control(&ZqMINI_DDB, step.code, in, 8, &result, 4, &returned).carry);
            ASSERT_EQ(result, 1u);
        }
        // The first word is cleared before each attempt, so a refused call that wrote an entry
        // anyway would show up as non-zero.
        std::memset(pointer_of<std::uint8_t>(block), 0, 4);
        const std::uint32_t in[2] = {1, block};
        out = kUntouched;
        const vmm::DiocResult r = vmm::device_io_control(&ZqMINI_DDB, 0x20, in, 8, &out, 4, &returned);
        EXPECT_EQ(r.carry, !step.accepted);
        if (!step.accepted) {
            EXPECT_EQ(r.eax, kInvalidParameter);
            EXPECT_EQ(rec::get<std::uint32_t>(pointer_of<std::uint8_t>(block), 0), 0u) << "written";
            continue;
        }
        std::uint32_t entry = 0;
        ASSERT_TRUE(_CopyPageTable(out / 4096, 1, &entry, 0));
        EXPECT_EQ(rec::get<std::uint32_t>(pointer_of<std::uint8_t>(block), 0), entry & 0xFFFFF000u);
        // Each accepted one-page block is freed, so only the first block stays allocated across
        // the steps.
        const std::uint32_t free_in[1] = {out};
        vmm::device_io_control(&ZqMINI_DDB, 0x21, free_in, 4, &result, 4, &returned);
        EXPECT_EQ(result, 1u);
    }
}

TEST_F(Ioctl, KernelVideoTable) {
    // With the register block registered, the table's Context is the register block. In
    // EveryCodeWithItsSizes, without Register, 32 and 63 bytes get ERROR_NOT_SUPPORTED.
    Register();  // the register block becomes the context
    DDMINIVDDTABLE table;
    // Filled with CCh so that any field the handler skips, such as Reserved1, stays recognisable.
    std::memset(&table, 0xCC, sizeof table);
    std::uint32_t returned = 0;
    ASSERT_FALSE(vmm::device_io_control(&ZqMINI_DDB, 0x10000002, nullptr, 0, &table, sizeof table, &returned).carry);
    // Only 64 bytes are reported as returned, and each entry point is compared as the 32-bit
    // address the table stores.
    EXPECT_EQ(returned, 64u);
    auto address = [](VxdProc p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); };
    EXPECT_EQ(table.Context, Driver.MmioBase);
    EXPECT_EQ(table.Context, chip::register_block());
    EXPECT_EQ(table.GetIRQInfo, address(KmGetIrqInfo));
    EXPECT_EQ(table.IsOurIRQ, address(KmIsOurIrq));
    EXPECT_EQ(table.EnableIRQ, address(KmEnableIrq));
    EXPECT_EQ(table.SkipNextField, address(KmSkipNextField));
    EXPECT_EQ(table.BobNextField, address(KmBobNextField));
    EXPECT_EQ(table.SetState, address(KmSetState));
    EXPECT_EQ(table.Lock, address(KmLock));
    EXPECT_EQ(table.FlipOverlay, address(KmFlipOverlay));
    EXPECT_EQ(table.FlipVideoPort, address(KmFlipVideoPort));
    EXPECT_EQ(table.GetPolarity, address(KmGetPolarity));
    EXPECT_EQ(table.Reserved1, kUntouched);
    EXPECT_EQ(table.GetCurrentAutoflip, address(KmGetCurrentAutoflip));
    EXPECT_EQ(table.GetPreviousAutoflip, address(KmGetPreviousAutoflip));
    EXPECT_EQ(table.Transfer, address(KmTransfer));
    EXPECT_EQ(table.GetTransferStatus, address(KmGetTransferStatus));
}

// What a Win32 program does: open the device path, ask, close.
TEST_F(Ioctl, Win32ProgramsReachTheLoadedDevice) {
    vmm::add_device_file("Vexdrel.VXD", &ZqMINI_DDB);
    const HANDLE h = CreateFileA("\\\\.\\Vexdrel.VXD", 0, 0, nullptr, 0, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::uint32_t zero = 0, info[2] = {kUntouched, kUntouched};
    DWORD returned = 0;
    // Code 13 is 0Dh, the DMA buffer request, with the single zero input word the driver library
    // passes.
    ASSERT_TRUE(DeviceIoControl(h, 13, &zero, 4, info, 8, &returned, nullptr));
    EXPECT_EQ(info[0], CmdBuffers.DmaBufferPhysical);
    EXPECT_EQ(info[1], CmdBuffers.DmaBufferLinear);
    EXPECT_EQ(returned, 8u);
    // A failed call returns false, and the handler's EAX becomes the thread's last error.
    EXPECT_FALSE(DeviceIoControl(h, 0x22, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(kNotSupported));
    // Four output bytes are too few for the DMA buffer's two words.
    EXPECT_FALSE(DeviceIoControl(h, 13, nullptr, 0, info, 4, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(kInvalidParameter));
    EXPECT_TRUE(CloseHandle(h));
    // Closing the only handle does not unload the device.
    EXPECT_TRUE(vmm::device_is_loaded(&ZqMINI_DDB));  // a static device stays
    // The closed handle is refused by the Win32 layer itself, and no handle is left open.
    EXPECT_FALSE(DeviceIoControl(h, 13, &zero, 4, info, 8, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(win32::device_handle_count(), 0u);
    // A name with no registered device file fails at open time with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(CreateFileA("\\\\.\\Nothere.VXD", 0, 0, nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
