// The display driver's registration through slot 0: what Vexdrel keeps of the driver's records,
// the selectors it registers with the VDD, the command buffer it hands over, and its two queries.
#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/chip_control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_memory.h"
#include "tests/common/fault_loop.h"
#include "tests/vxd/vexdrel/registration_fixture.h"

namespace {

TEST_F(RegistrationTest, HandsTheCommandBufferOverAndKeepsTheDriversRecords) {
    ASSERT_TRUE(boot());
    const Client_Reg_Struc regs = display16::registration_registers();
    const Client_Reg_Struc after = display16::register_display_driver(regs);
    const std::uint32_t selector = CmdBuffers.CommandBufferSelector, linear = CmdBuffers.CommandBufferLinear;
    ASSERT_NE(selector, 0u);
    ASSERT_NE(linear, 0u);
    // Into the command-buffer record: size, address and selector; into the client: selector and address.
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x0C), 0x400000u);
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x10), linear);
    EXPECT_EQ(CmdBufField<std::uint16_t>(0x24), selector);
    EXPECT_EQ(after.Client_EDX, selector);
    EXPECT_EQ(after.Client_ECX, linear);
    // The driver took the buffer over, its chunks addressed from Vexdrel's page headers.
    ASSERT_EQ(display16::command_buffer(), pointer_of<std::uint8_t>(linear));
    EXPECT_EQ(pointer_of<std::uint32_t>(linear + 8192)[5], CmdBuffers.CommandBufferPhysical + 8192);
    // The data page named at +0x4E: locked, and its physical address in place of the pointer.
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x4E), 0x00210000u);
    EXPECT_EQ(vmm::page_lock_count(Driver.DataPageLinear >> 12), 1u);
    // What Vexdrel keeps.
    EXPECT_EQ(Driver.CmdBufStateAddress, linear_of(CmdBuf()));
    EXPECT_EQ(Driver.LockBytePointer, linear_of(display16::lock_byte()));
    EXPECT_EQ(Driver.EngineOwnerAddress, CmdBufField<std::uint32_t>(0x5A));
    EXPECT_EQ(Driver.FifoLimitAddress, CmdBufField<std::uint32_t>(0x5E));
    EXPECT_EQ(Driver.FifoStatusAddress, CmdBufField<std::uint32_t>(0x62));
    EXPECT_EQ(rec::get<std::uint16_t>(pointer_of<void>(Driver.EngineModeWordAddress), 0), 1);
    EXPECT_EQ(pointer_of<std::uint8_t>(Driver.Cr53ValueMaskAddress)[0], 0x08);
    EXPECT_EQ(Driver.WindowPositionCr5A, 0x005A);  // frame buffer E8000000h: CL = 00h
    EXPECT_EQ(Driver.WindowPositionCr59, 0xE859);  // CH = E8h
    EXPECT_EQ(Driver.LinearWindowSizeCode, 3);
    EXPECT_EQ(Driver.SkipWriteCombining, 0);
    EXPECT_EQ(Driver.MmioBase, chip::register_block());
    EXPECT_EQ(Driver.CommandWindow, chip::register_block() + 0x10000);
    EXPECT_EQ(Driver.DisplayStateRecord, display16::display_state());
    EXPECT_EQ(Driver.RegisteredMiscOutput, chip::vga_misc_output());
    EXPECT_EQ(Driver.DriverRegistered, 0xFF);
    EXPECT_EQ(Device.StreamsModeBits, 0x0C);
    // Selectors registered with the VDD: +0x56, the register block, the frame buffer, the buffer.
    const std::uint16_t sel56 = CmdBufField<std::uint16_t>(0x56);
    const auto reg = static_cast<std::uint16_t>(regs.Client_ESI >> 16), fb = static_cast<std::uint16_t>(regs.Client_EDI >> 16);
    EXPECT_EQ(vmm::extra_screen_selectors(), (std::vector<std::uint16_t>{sel56, reg, fb, static_cast<std::uint16_t>(selector)}));

    // Every mode set registers again: the unchanged selectors are not registered again (the
    // buffer's is), the data page is not locked again and its address stays.
    display16::register_display_driver(display16::registration_registers());
    EXPECT_EQ(vmm::extra_screen_selectors().size(), 5u);
    EXPECT_EQ(vmm::extra_screen_selectors().back(), selector);
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x4E), 0x00210000u);
    EXPECT_EQ(vmm::page_lock_count(Driver.DataPageLinear >> 12), 1u);
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x10), linear);
}

// On a class 3 chip the streams mode bits become 0x04 instead of 0x0C when the mode is narrower
// than the flat panel (1024 wide here), has 8 bits per pixel or fewer, and SR55 has any of bits 1-4.
TEST_F(RegistrationTest, StreamsModeBitsFollowThePanelTheDepthAndSr55) {
    struct Case {
        std::uint32_t width, bpp;
        std::uint8_t sr55, bits;
    } const cases[] = {
        {800, 8, 0x02, 0x04},  {800, 8, 0x10, 0x04},  {800, 8, 0x01, 0x0C},  {800, 8, 0x20, 0x0C},
        {800, 8, 0xE1, 0x0C},  {1023, 8, 0x04, 0x04}, {1024, 8, 0x04, 0x0C}, {800, 4, 0x08, 0x04},
        {800, 9, 0x08, 0x0C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bpp << ", SR55 " << std::hex << int(c.sr55));
        SetUp();
        use_chip({0xE1, 0x88, 0x12, 0x00});
        ASSERT_TRUE(boot());
        // A 1024 x 768 panel: width ((SR66 & 0xFD) >> 1 << 8 | SR61) + 1, times 8.
        for (auto [index, value] : {std::pair{0x08, 0x06}, {0x61, 0x7F}, {0x66, 0x00}, {0x69, 0xFF}, {0x6E, 0x20}})
            chip::vga_set_reg(chip::VgaFile::Sequencer, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(value));
        chip::vga_set_reg(chip::VgaFile::Sequencer, 0x55, c.sr55);
        vmm::display_info().diXRes = static_cast<std::uint16_t>(c.width);
        vmm::display_info().diBpp = static_cast<std::uint8_t>(c.bpp);
        Register();
        EXPECT_EQ(Device.StreamsModeBits, c.bits);
    }
}

TEST_F(RegistrationTest, ChipWithSelector52RegistersItFirst) {
    use_chip({0xE1, 0x89, 0x04, 0x00});  // 890400h
    set_crtc(0x6C, 0x01);
    ASSERT_TRUE(boot());
    ASSERT_EQ(Device.ChipId, 0x890400u);
    const Client_Reg_Struc after = Register();
    ASSERT_EQ(vmm::extra_screen_selectors().size(), 5u);
    EXPECT_EQ(vmm::extra_screen_selectors()[0], CmdBufField<std::uint16_t>(0x52));
    EXPECT_EQ(after.Client_ECX, CmdBuffers.CommandBufferLinear);
}

TEST_F(RegistrationTest, EnginePortChipGetsNoBufferAndKeepsItsRegisters) {
    use_chip(kVgaPathChip);
    ASSERT_TRUE(boot());
    const Client_Reg_Struc regs = display16::registration_registers();
    const Client_Reg_Struc after = display16::register_display_driver(regs);
    EXPECT_EQ(after.Client_ECX, regs.Client_ECX);
    EXPECT_EQ(after.Client_EDX, regs.Client_EDX);
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x0C), 0u);
    EXPECT_EQ(CmdBufField<std::uint32_t>(0x10), 0u);
    EXPECT_EQ(CmdBufField<std::uint16_t>(0x24), 0u);
    EXPECT_EQ(display16::command_buffer(), nullptr);
    EXPECT_EQ(Driver.MmioBase, chip::register_block());  // 881140h has a register block
}

// Expects no command buffer handed over: size, address and selector 0.
void ExpectNoBufferHandedOver(const Client_Reg_Struc& after) {
    const auto* cmdbuf = reinterpret_cast<const std::uint8_t*>(display16::cmdbuf());
    EXPECT_EQ(rec::get<std::uint32_t>(cmdbuf, 0x0C), 0u);
    EXPECT_EQ(rec::get<std::uint32_t>(cmdbuf, 0x10), 0u);
    EXPECT_EQ(rec::get<std::uint16_t>(cmdbuf, 0x24), 0u);
    EXPECT_EQ(after.Client_EDX, 0u);
    EXPECT_EQ(after.Client_ECX, 0u);
    EXPECT_EQ(display16::command_buffer(), nullptr);
}

TEST_F(RegistrationTest, AFailedAllocationIsHandedOverAsNoBufferAtAll) {
    fault::fail_call("_PageAllocate");
    ASSERT_TRUE(boot());
    ASSERT_EQ(CmdBuffers.CommandBufferLinear, 0u);
    ExpectNoBufferHandedOver(Register());
}

// DMACB "0": the user asks for no command buffer, and the display driver gets none.
TEST_F(RegistrationTest, Dmacb0IsHandedOverAsNoBufferAtAll) {
    win32::registry_set_string(HKEY_CURRENT_CONFIG, "Display\\Settings", "DMACB", "0");
    ASSERT_TRUE(boot());
    ExpectNoBufferHandedOver(Register());
}

TEST_F(RegistrationTest, AnUnchangedRegisterBlockSelectorKeepsMmioBase) {
    ASSERT_TRUE(boot());
    Client_Reg_Struc regs = display16::registration_registers();
    display16::register_display_driver(regs);
    Driver.MmioBase = 0x12340000;
    display16::register_display_driver(regs);
    EXPECT_EQ(Driver.MmioBase, 0x12340000u);
    // A new selector for the block is registered and gives the base again.
    const std::uint16_t other = static_cast<std::uint16_t>(
        win32::selector_publish(reinterpret_cast<void*>(chip::register_block()), 0x7FFFF) >> 16);
    regs.Client_ESI = static_cast<std::uint32_t>(other) << 16 | (regs.Client_ESI & 0xFFFF);
    display16::register_display_driver(regs);
    EXPECT_EQ(Driver.MmioBase, chip::register_block());
    EXPECT_EQ(vmm::extra_screen_selectors().back(), CmdBuffers.CommandBufferSelector);
}

// Each record the driver names at DS must lie whole within DS's limit: the command-buffer record
// as far as its TV standard word (+0x68, 2 bytes: 0x6A bytes), the display state record as far as
// its hardware-state byte (+0xD8: 0xD9 bytes), the engine mode word (2 bytes) and the CR53 value
// and mask (2 bytes). A record that ends past the limit is taken as one that cannot be mapped:
// Vexdrel keeps no address for it and writes nothing into it.
TEST_F(RegistrationTest, ARecordMustLieWhollyWithinItsSegment) {
    enum Record { CmdBufState, DisplayState, ModeWord, Cr53 };
    struct Case {
        const char* what;
        Record record;
        std::uint32_t bytes;  // the record's length from its offset
        int past;             // how far its last byte lies past the limit
    } const cases[] = {
        {"command-buffer record, last byte at the limit", CmdBufState, 0x6A, 0},
        {"command-buffer record, one byte past it", CmdBufState, 0x6A, 1},
        {"display state record, last byte at the limit", DisplayState, 0xD9, 0},
        {"display state record, one byte past it", DisplayState, 0xD9, 1},
        {"engine mode word, last byte at the limit", ModeWord, 2, 0},
        {"engine mode word, one byte past it", ModeWord, 2, 1},
        {"CR53 value and mask, last byte at the limit", Cr53, 2, 0},
        {"CR53 value and mask, one byte past it", Cr53, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(boot());
        Client_Reg_Struc regs = display16::registration_registers();
        const std::uint16_t offsets[] = {static_cast<std::uint16_t>(regs.Client_EDX), static_cast<std::uint16_t>(regs.Client_EDX >> 16),
                                         static_cast<std::uint16_t>(regs.Client_ESI), static_cast<std::uint16_t>(regs.Client_EDI)};
        auto* data = const_cast<std::uint8_t*>(CmdBuf()) - offsets[CmdBufState];
        const std::uint16_t offset = offsets[c.record];
        regs.Client_DS = static_cast<WORD>(win32::selector_publish(data, offset + c.bytes - 1 - c.past) >> 16);
        std::vector<std::uint8_t> record(data + offset, data + offset + c.bytes);
        display16::register_display_driver(regs);
        const bool kept = c.past == 0;
        switch (c.record) {
            case CmdBufState:
                EXPECT_EQ(Driver.CmdBufStateAddress, kept ? linear_of(data + offset) : 0u);
                EXPECT_EQ(CmdBufField<std::uint32_t>(0x10), kept ? CmdBuffers.CommandBufferLinear : 0u);
                EXPECT_EQ(std::vector<std::uint8_t>(data + offset, data + offset + c.bytes) != record, kept);
                break;
            case DisplayState:
                EXPECT_EQ(Driver.DisplayStateRecord, kept ? data + offset : nullptr);
                break;
            case ModeWord:
                EXPECT_EQ(Driver.EngineModeWordAddress, kept ? linear_of(data + offset) : 0u);
                break;
            case Cr53:
                EXPECT_EQ(Driver.Cr53ValueMaskAddress, kept ? linear_of(data + offset) : 0u);
                break;
        }
        if (kept && c.record == CmdBufState) _LinPageUnLock(Driver.DataPageLinear >> 12, 1, 0);
    }
}

// DS must also be a segment the records may be used through: writable for the three records
// Vexdrel writes into (the command-buffer record, the display state record, the engine mode
// word); the CR53 value and mask are only read, so read-only data or readable code serves for them.
TEST_F(RegistrationTest, ARecordMustLieInAUsableSegment) {
    for (const SegmentKind& c : kSegmentKinds) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(boot());
        Client_Reg_Struc regs = display16::registration_registers();
        auto* data = const_cast<std::uint8_t*>(CmdBuf()) - (regs.Client_EDX & 0xFFFF);
        std::uint32_t low = 0, high = 0;
        _BuildDescriptorDWORDs(linear_of(data), 0xFFF, c.access, 0x00, 0, &low, &high);
        regs.Client_DS = static_cast<WORD>(_Allocate_GDT_Selector(low, high, 0));
        display16::register_display_driver(regs);
        EXPECT_EQ(Driver.CmdBufStateAddress != 0, c.writable);
        EXPECT_EQ(Driver.DisplayStateRecord != nullptr, c.writable);
        EXPECT_EQ(Driver.EngineModeWordAddress != 0, c.writable);
        EXPECT_EQ(Driver.Cr53ValueMaskAddress != 0, c.readable);
        if (c.writable) _LinPageUnLock(Driver.DataPageLinear >> 12, 1, 0);
        _Free_GDT_Selector(regs.Client_DS, 0);
    }
}

// Each mapping and registration the driver's call makes can fail: the step that needed it is
// skipped, the others happen, and nothing stays locked that should not.
TEST_F(RegistrationTest, FailedMappingsSkipTheirStep) {
    // A record of the driver's is mapped and then checked against its segment's descriptor: either
    // call failing leaves it unmapped.
    enum Step { Records, RecordsDescriptor, DataPageBase, DataPageLock, DataPageAddress, ModeWord, ModeWordDescriptor,
                Cr53, Cr53Descriptor, Selector56, RegisterBlock, RegisterBlockBase, FrameBuffer, DisplayState,
                DisplayStateDescriptor, BufferSelector, None };
    int run = 0;
    const auto failed = RunFaultLoop(
        [&] {
            SetUp();
            ASSERT_TRUE(boot());
        },
        [&] {
            const Client_Reg_Struc regs = display16::registration_registers();
            const std::uint32_t data_page_pointer = CmdBufField<std::uint32_t>(0x4E);
            const Client_Reg_Struc after = display16::register_display_driver(regs);
            const Step step = static_cast<Step>(run++);
            const auto unmapped = [step](Step record) { return step == record || step == record + 1; };
            EXPECT_EQ(Driver.DriverRegistered, 0xFF);
            EXPECT_EQ(Driver.CmdBufStateAddress != 0, !unmapped(Records));
            EXPECT_EQ(CmdBufField<std::uint32_t>(0x10), unmapped(Records) ? 0u : CmdBuffers.CommandBufferLinear);
            const bool page = !unmapped(Records) && step != DataPageBase && step != DataPageLock && step != DataPageAddress;
            EXPECT_EQ(CmdBufField<std::uint32_t>(0x4E), page ? 0x00210000u : data_page_pointer);
            EXPECT_EQ(Driver.EngineModeWordAddress != 0, !unmapped(ModeWord));
            EXPECT_EQ(Driver.Cr53ValueMaskAddress != 0, !unmapped(Cr53));
            EXPECT_EQ(Driver.Selector56 != 0, step != Selector56 && !unmapped(Records));
            EXPECT_EQ(Driver.RegisterBlockSelector != 0, step != RegisterBlock);
            EXPECT_EQ(Driver.MmioBase, step == RegisterBlock || step == RegisterBlockBase ? 0u : chip::register_block());
            EXPECT_EQ(Driver.FrameBufferSelector != 0, step != FrameBuffer);
            EXPECT_EQ(Driver.DisplayStateRecord != nullptr, !unmapped(DisplayState));
            EXPECT_EQ(after.Client_EDX, CmdBuffers.CommandBufferSelector);  // also when the VDD refused it
            // The lock the registration keeps is the driver's page's for good; give it back here.
            if (page) _LinPageUnLock(Driver.DataPageLinear >> 12, 1, 0);
        });
    EXPECT_EQ(run, None + 1);
    std::vector<std::string> calls;
    for (const std::string& f : failed) calls.push_back(f.substr(0, f.find_first_of("( ")));
    EXPECT_EQ(calls, (std::vector<std::string>{"Map_Flat", "_GetDescriptor", "_SelectorMapFlat", "_LinPageLock",
                                               "_CopyPageTable", "Map_Flat", "_GetDescriptor", "Map_Flat",
                                               "_GetDescriptor", "VDD_Register_Extra_Screen_Selector",
                                               "VDD_Register_Extra_Screen_Selector", "_SelectorMapFlat",
                                               "VDD_Register_Extra_Screen_Selector", "Map_Flat", "_GetDescriptor",
                                               "VDD_Register_Extra_Screen_Selector"}));
}

}  // namespace
