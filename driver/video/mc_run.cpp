// McRunPicture sends a picture's command lists to the engine; McWaitIdle waits for the engine.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/register_access.h"
#include "driver/video/mc_state.h"
#include "driver/video/motion_comp.h"
#include "platform/win32/timing.h"

namespace {

constexpr std::uint32_t kListWaitMs = 500;
constexpr std::uint32_t kIdleWaitMs = 1000;  // the idle wait gives up after this long
constexpr std::uint32_t kIdleStatus = 0x5E00000;
constexpr std::uint32_t kMacroblockCommand = 0xD;  // bits 31:28 of a macroblock command word

std::uint32_t* list_at(std::uint32_t address) { return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address)); }

bool tag_passed(std::uint16_t tag) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(GetEventTag() - tag)) >= 0; }

// The list buffer set to fill next, once the engine has read what it held before.
bool wait_for_set(std::uint32_t set) {
    if (!Mc.list_tag_valid[set]) return true;
    const DWORD start = GetTickCount();
    while (!tag_passed(Mc.list_tag[set])) {
        if (GetTickCount() - start >= kListWaitMs) return false;
        SpinDelay(10);
    }
    return true;
}

std::uint32_t units_2k(SharedDriverData* sd, std::uint32_t address) {
    return (address - sdd::VideoMemoryBase.get(sd)) / 2048;
}

void send_pair(SharedDriverData* sd, std::uint8_t* mc, int pair) {
    McLibrary& m = Mc;
    const std::uint32_t header = McPairHeader(pair);
    std::uint32_t current = mci::Current.get(mc), forward = mci::Forward.get(mc), backward = mci::Backward.get(mc);
    if (current >= kMcPictures) current = 0;
    if (forward >= kMcPictures) forward = 0;
    if (backward >= kMcPictures) backward = 0;
    std::uint32_t fwd = current, bwd = current;  // no reference: the picture itself
    switch (mci::PredictionMode.get(mc) & 3) {
        case 1:
            if (current != backward) {
                mci::Forward.put(mc, backward);
                mci::Backward.put(mc, current);
            }
            break;
        case 2:
            fwd = bwd = backward;
            if (((header >> 29) & 3) == 3 || (header & (1u << 31))) {
                mci::Forward.put(mc, backward);
                mci::Backward.put(mc, current);
            }
            break;
        case 3:
            fwd = forward;
            bwd = backward;
            break;
        default: break;
    }
    const std::uint32_t chroma = m.chroma_units;
    WriteCommandPort(0xC00E0000u);
    WriteCommandPort(CmdSetRegisters(0x40, 5));
    WriteCommandPort(units_2k(sd, m.pictures[current].address));
    WriteCommandPort(units_2k(sd, m.pictures[current].address) + chroma);
    WriteCommandPort(units_2k(sd, m.pictures[fwd].address));
    WriteCommandPort(units_2k(sd, m.pictures[bwd].address));
    WriteCommandPort((chroma & 0x7FFF) | ((header & 0xFFF) << 15) | (header & 0xF8000000u));
    // The library's own count: the record's copy is the client's to overwrite.
    const std::uint32_t counter = m.list_bytes[pair] >> 6;
    if (counter) {
        const McBlock& b = m.lists[m.list_set];
        const std::uint32_t address = McEngineAddress(sd, b, McListAddress(m.list_set, static_cast<std::uint32_t>(pair)));
        const std::uint32_t add = b.heap == -2 ? 1 : (b.heap == static_cast<int>(sdd::LocalHeapCount.get(sd)) ? 3 : 0);
        WriteCommandPort(CmdSetRegisters(0x51, 1));
        WriteCommandPort(address + add);
        WriteCommandPort(CmdSetRegisters(0x50, 1));
        WriteCommandPort(counter * 64 - 8);
    }
    const std::uint32_t* list = list_at(m.list_addresses[pair]);
    const std::uint32_t length = list[0] < kMcListAreaBytes / 4 ? list[0] : 3;
    // The list is the client's memory: only whole macroblock commands go to the engine. A word
    // that is not one, or one whose announced words the length cuts off, ends the list as the end
    // mark does (the engine would otherwise take other words for commands, or wait for words
    // that never come).
    for (std::uint32_t i = 3; i < length && list[i] != 0xFFFFFFFFu;) {
        const std::uint32_t word = list[i++];
        const std::uint32_t announced = ((word >> 27) & 1) + static_cast<std::uint32_t>(__builtin_popcount((word >> 23) & 0xF));
        if ((word >> 28) != kMacroblockCommand || announced > length - i) break;
        if (word & (1u << 27)) {
            WriteCommandPort(CmdSetRegisters(0x45, 1));
            WriteCommandPort(list[i++]);
        }
        WriteCommandPort(word);
        for (int bit = 26; bit >= 23; --bit)
            if (word & (1u << bit)) WriteCommandPort(list[i++]);
    }
    WriteCommandPort(0xC00C0000u);
}

}  // namespace

bool McListSetReady(bool wait) {
    McLibrary& m = Mc;
    const std::uint32_t set = m.list_set;
    if (!m.list_tag_valid[set]) return true;
    if (wait ? !wait_for_set(set) : !tag_passed(m.list_tag[set])) return false;
    m.list_tag_valid[set] = false;  // read by the engine: free until it is run again
    return true;
}

std::uint32_t McRunPicture(SharedDriverData* sd) {
    McLibrary& m = Mc;
    std::uint8_t* mc = m.record;
    if (!mc || !(mci::PictureFlags.get(mc) & mci::kPictureReady)) return 0;
    if (!McListSetReady(true)) return 0;
    std::uint32_t pairs = mci::ListCount.get(mc);
    if (pairs != 2 && pairs != 4) pairs = 0;
    for (std::uint32_t pair = 0; pair < pairs; pair += 2) send_pair(sd, mc, static_cast<int>(pair));
    mci::ListCount.put(mc, 0);
    mci::PictureFlags.put(mc, mci::PictureFlags.get(mc) & ~mci::kPictureReady);
    m.list_tag[m.list_set] = sdd::NextEventTag.get(sd);
    m.list_tag_valid[m.list_set] = true;
    WriteEventTagToPort(sd);
    McOverlayState.flags |= mcstate::PictureRun;
    m.last_display_valid = false;
    m.list_set = (m.list_set + 1) % kMcListSets;
    for (std::uint32_t i = 0; i < 4; ++i)
        rec::put<std::uint32_t>(mc, mci::kListBuffers + 4 * i, McListAddress(m.list_set, i));
    return 1;
}

void McWaitIdle(SharedDriverData* sd) {
    // Bounded: an engine that never reports this status must not hang the client.
    for (std::uint32_t waited = 0; ReadMmio(sd, regblock::EngineStatus) != kIdleStatus && waited < kIdleWaitMs; ++waited)
        Sleep(1);
    if (Mc.record) mci::IdleWord.put(Mc.record, (Mc.W / 64) << 7);
}
