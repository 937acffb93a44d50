// The display driver's registration with the virtual display device: it names its records and
// windows by selector, passes the frame buffer's position in CL/CH and its window size in ECX, and
// takes over the command buffer that comes back in its command-buffer record.
#include <cstddef>
#include <cstring>

#include "platform/chip/chip_control.h"
#include "platform/display16/display16_internal.h"
#include "platform/display16/display16_records.h"
#include "platform/vmm/control.h"
#include "platform/win32/control_memory.h"

namespace display16 {
namespace {

using namespace detail;
namespace cr = cmdbuf_record;
namespace ds = data_segment;

// One page is both the block size and its alignment, and also the length mapped onto the chosen
// physical address.
constexpr std::uint32_t kPage = 4096;

// The published value carries the selector in its high 16 bits, so the shift keeps only the
// selector; `limit` is the last valid byte offset, that is, the size minus one.
std::uint16_t publish(void* base, std::uint32_t limit) { return static_cast<std::uint16_t>(win32::selector_publish(base, limit) >> 16); }

// A page of its own memory at a physical address of its choosing (its data page, the windows).
std::uint16_t page_selector(Block* page, std::uint32_t physical, std::uint16_t selector) {
    // The page is allocated only while the block is still empty, so later registrations reuse the
    // same memory and only remap it.
    if (!*page) *page = aligned_block(kPage, kPage);
    // Every registration maps the page again at the physical address it names, so a new
    // registration can move the page.
    vmm::map_pages(flat(page->get()), kPage, physical);
    // A nonzero selector from an earlier registration is kept, so the page is published only once;
    // a limit of kPage - 1 covers exactly the page.
    return selector ? selector : publish(page->get(), kPage - 1);
}

// Used by prepare_chunks: each chunk's device address is read from its own page header, and the
// second argument is ignored.
std::uint32_t page_header_address(std::uint8_t* chunk, std::uint32_t) { return page_header::Physical.get(chunk); }

}  // namespace

// Fills the command-buffer record and the data-segment fields that the device reads, then packs
// the registers for the registration call.
Client_Reg_Struc registration_registers(const Registration& r) {
    State& s = st();
    std::uint8_t* data = s.data.get();
    // The data segment, register block and frame buffer are published together on the first call
    // only, with data_selector as the marker that this has happened.
    if (!s.data_selector) {
        s.data_selector = publish(data, ds::kBytes - 1);
        s.register_block_selector = publish(reinterpret_cast<void*>(chip::register_block()), chip::kRegisterBlockSize - 1);
        s.frame_buffer_selector = publish(reinterpret_cast<void*>(chip::video_memory()), chip::video_memory_size() - 1);
    }
    // The three page selectors must be settled before the record below stores them.
    s.data_page_selector = page_selector(&s.data_page, r.data_page_physical, s.data_page_selector);
    s.selector52 = page_selector(&s.window52, r.window_a_physical, s.selector52);
    s.selector56 = page_selector(&s.window56, r.window_b_physical, s.selector56);

    std::uint8_t* cb = cmdbuf_bytes();
    cr::WriteCombining.put(cb, r.second_range ? 1 : 0);
    // The selector goes in the high word with offset 0 in the low word, which forms a 16:16
    // address of the start of the data page.
    cr::DataPage.put(cb, static_cast<std::uint32_t>(s.data_page_selector) << 16);
    cr::ScreenSelectorA.put(cb, s.selector52);
    cr::ScreenSelectorB.put(cb, s.selector56);
    cr::EngineOwnerAddress.put(cb, flat(data + ds::kEngineOwner));
    cr::FifoLimitAddress.put(cb, flat(data + ds::kFifoLimit));
    cr::FifoStatusAddress.put(cb, flat(data + ds::kFifoStatus));
    display_state_record::HardwareState.put(data + ds::kDisplayState, r.hardware_owned ? display_state_record::kHardwareOwned : 0);
    rec::put<std::uint16_t>(data, ds::kEngineModeWord, r.engine_mode_word);
    data[ds::kCr53ValueMask] = r.cr53_value;
    data[ds::kCr53ValueMask + 1] = r.cr53_mask;

    Client_Reg_Struc c{};
    c.Client_DS = s.data_selector;
    // CL holds bits 16-23 and CH bits 24-31 of the frame buffer's address, byte 2 holds the window
    // size code, and bit 24 the skip flag; e.g. 0xE8000000 with code 3 gives 0x0003E800.
    c.Client_ECX = (r.frame_buffer_physical >> 16 & 0xFF) | (r.frame_buffer_physical >> 24) << 8 |
                   static_cast<std::uint32_t>(r.window_size_code) << 16 | (r.skip_write_combining ? 1u << 24 : 0);
    // Each of these registers holds a selector or offset in its high word and a data-segment
    // offset in its low word.
    c.Client_EDX = static_cast<std::uint32_t>(ds::kDisplayState) << 16 | ds::kCmdBufState;
    c.Client_ESI = static_cast<std::uint32_t>(s.register_block_selector) << 16 | ds::kEngineModeWord;
    c.Client_EDI = static_cast<std::uint32_t>(s.frame_buffer_selector) << 16 | ds::kCr53ValueMask;
    return c;
}

// The result is the system VM's client registers as they stand after the registration call, not
// the registers passed in.
Client_Reg_Struc register_display_driver(const Client_Reg_Struc& registers) {
    vmm::register_display_driver(registers);
    const Client_Reg_Struc after = vmm::client_regs(Get_Sys_VM_Handle());
    State& s = st();
    std::uint8_t* cb = cmdbuf_bytes();
    const std::uint32_t bytes = cr::BufferBytes.get(cb), linear = cr::BufferAddress.get(cb);
    // The buffer is adopted only while none is held and the record names a nonzero address and
    // selector and at least one chunk's worth of bytes.
    if (!s.cmdbuf && linear != 0 && cr::BufferSelector.get(cb) != 0 && bytes >= kChunkBytes) {
        auto* base = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(linear));
        // The device address is read from the page header at the buffer's start before
        // prepare_chunks walks the chunks.
        const std::uint32_t device = page_header::Physical.get(base);
        prepare_chunks(base, bytes, page_header_address);
        chip::set_command_buffer(linear, device, bytes);
        s.registered_buffer = base;
        s.registered_bytes = bytes;
    }
    return after;
}

std::uint8_t* display_state() { return st().data.get() + ds::kDisplayState; }

}  // namespace display16
