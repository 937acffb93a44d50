// The command buffer: 8 KB chunks handed to the engine one at a time behind a fetch header.
#include "driver/core/cmdbuf_state.h"
#include "driver/core/driver_options.h"
#include "platform/chip/mmio.h"

namespace {

CmdBufState* state(SharedDriverData* sd) { return sdd::CmdBuf.get(sd); }
std::uint32_t* words_at(std::uint32_t address) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address));
}

// Words written since the last hand-over.
std::uint32_t pending_words(CmdBufState* cb) { return (cbs::WritePos.get(cb) - cbs::PendingStart.get(cb)) / 4; }

void* chunk_header(std::uint32_t chunk) { return words_at(chunk); }

// Low 16 bits of a chunk's first header word: the chunk's number.
std::uint16_t chunk_number(std::uint32_t chunk) { return static_cast<std::uint16_t>(chunkhdr::First.get(chunk_header(chunk))); }

// The number of the chunk the engine works on, or -1 when the record has no status shadow.
int engine_chunk(SharedDriverData* sd) {
    if (sdd::StatusShadow.get(sd) == 0) return -1;
    return static_cast<int>(ReadStatusShadow(sd, ShadowTagAndChunk) >> 16);
}

}  // namespace

void CmdBufWrite(SharedDriverData* sd, std::uint32_t word) {
    CmdBufState* cb = state(sd);
    const std::uint32_t pos = cbs::WritePos.get(cb);
    *words_at(pos) = word;
    cbs::WritePos.put(cb, pos + 4);
}

// Makes room for n words in the current chunk. A request that fills a whole chunk fits (the
// chunk is then handed over or left behind first); one that no chunk can hold is refused
// (false) and the caller must not write.
bool CmdBufReserve(SharedDriverData* sd, std::uint32_t n) {
    CmdBufState* cb = state(sd);
    if (n > kChunkPayloadWords) return false;
    // Whatever limit the record holds before the first reset, a chunk's payload never overflows.
    std::uint32_t limit = cbs::PayloadLimit.get(cb);
    if (limit > kChunkPayloadWords) limit = kChunkPayloadWords;
    if (pending_words(cb) + n >= limit) {
        if (CmdBufKick(sd) == 0) CmdBufReset(sd);
    }
    return true;
}

// A second copy of the reservation that nothing calls.
bool CmdBufReserveTwin(SharedDriverData* sd, std::uint32_t n) { return CmdBufReserve(sd, n); }

std::uint32_t CmdBufKick(SharedDriverData* sd) {
    CmdBufState* cb = state(sd);
    std::uint8_t* lock = cbs::LockByte.get(cb);
    const std::uint8_t saved = *lock;
    *lock = 0xFF;
    std::uint32_t pending = pending_words(cb);
    if (pending == 0) {
        *lock = saved;
        return 0;
    }
    while ((pending * 4) % 32 != 0) {
        CmdBufWrite(sd, CmdPadding);
        ++pending;
    }
    void* header = chunk_header(cbs::CurrentChunk.get(cb));
    chunkhdr::Fetch.put(header, CmdDmaFetch(pending / 2));
    chunkhdr::PayloadAddress.put(header, chunkhdr::DeviceAddress.get(header) +
                                             (cbs::PendingStart.get(cb) - cbs::CurrentChunk.get(cb)));
    if (sdd::DriverOptions.get(sd) & opt::WF) FlowControlWait(sd, 4);
    WriteCommandPort(chunkhdr::First.get(header));
    WriteCommandPort(chunkhdr::Second.get(header));
    WriteCommandPort(chunkhdr::PayloadAddress.get(header));
    WriteCommandPort(chunkhdr::Fetch.get(header));
    CmdBufReset(sd);
    *lock = saved;
    return pending;
}

void CmdBufReset(SharedDriverData* sd) {
    CmdBufState* cb = state(sd);
    const int engine = engine_chunk(sd);
    const std::uint32_t base = cbs::BufferBase.get(cb);
    const std::uint32_t end = base + (cbs::BufferSize.get(cb) & ~3u);
    std::uint32_t next = cbs::CurrentChunk.get(cb) + kChunkBytes;
    // The next chunk must fit whole inside the buffer; else start again at the base.
    if (next < base || next + kChunkBytes > end) next = base;
    cbs::CurrentChunk.put(cb, next);
    cbs::PendingStart.put(cb, next + kChunkHeaderBytes);
    cbs::WritePos.put(cb, next + kChunkHeaderBytes);
    cbs::PayloadStart.put(cb, next + kChunkHeaderBytes);
    cbs::PayloadBytes.put(cb, kChunkPayloadBytes);
    cbs::PayloadLimit.put(cb, kChunkPayloadWords);
    // Do not overwrite the chunk the engine is still reading. An idle engine keeps showing the
    // last chunk it fetched, and reads nothing there: only a busy one is waited for.
    const std::uint16_t mine = chunk_number(next);
    if (engine < 0) {
        while (IsEngineBusy(sd)) {
        }
    } else if (static_cast<std::uint16_t>(engine) == mine) {
        while ((ReadStatusShadow(sd, ShadowTagAndChunk) >> 16) == mine &&
               !EngineStatusIdle(ReadStatusShadow(sd, ShadowEngineStatus), true)) {
        }
    }
}
