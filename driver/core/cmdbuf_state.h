// CmdBufState: the display driver's command-buffer record (address at SharedDriverData +0x036),
// the command words, and the command port, command buffer and event-tag functions.
#pragma once

#include <cstdint>

#include "common/record.h"
#include "driver/core/shared_driver_data.h"

namespace cbs {
constexpr rec::PtrField<std::uint8_t, 0x00> LockByte{};
constexpr rec::Field<std::uint32_t, 0x04> PayloadBytes{};
constexpr rec::Field<std::uint32_t, 0x08> PayloadLimit{};
constexpr rec::Field<std::uint32_t, 0x0C> BufferSize{};
constexpr rec::Field<std::uint32_t, 0x10> BufferBase{};
constexpr rec::Field<std::uint32_t, 0x14> CurrentChunk{};
constexpr rec::Field<std::uint32_t, 0x18> PendingStart{};
constexpr rec::Field<std::uint32_t, 0x1C> WritePos{};
constexpr rec::Field<std::uint32_t, 0x20> PayloadStart{};
constexpr rec::Field<std::uint16_t, 0x24> Selector{};
constexpr rec::Field<std::uint8_t, 0x2C> AccessFlags{};  // bit 1: engine unavailable
constexpr rec::Field<std::uint32_t, 0x46> DriverFlags{};
constexpr rec::Field<std::uint8_t, 0x67> VblankStartWait{};
}  // namespace cbs

// The 32-byte header at the start of every command-buffer chunk.
namespace chunkhdr {
constexpr rec::Field<std::uint32_t, 0x00> First{};           // sent first; bits 0-15 the chunk's number
constexpr rec::Field<std::uint32_t, 0x04> Second{};          // sent second
constexpr rec::Field<std::uint32_t, 0x08> PayloadAddress{};  // device address of the pending words
constexpr rec::Field<std::uint32_t, 0x0C> Fetch{};           // CmdDmaFetch of the pending words
constexpr rec::Field<std::uint32_t, 0x14> DeviceAddress{};   // the chunk as the engine sees it
}  // namespace chunkhdr

// The two words of the status shadow that the engine writes to memory.
enum StatusShadowWord : int {
    ShadowEngineStatus = 0,  // FIFO level in bits 4-20, idle bits 26 and 27
    ShadowTagAndChunk = 1,   // bits 0-15 the last event tag reached, bits 16-31 the engine's chunk
};

constexpr std::uint32_t kChunkBytes = 8192;
constexpr std::uint32_t kChunkHeaderBytes = 32;
constexpr std::uint32_t kChunkPayloadBytes = kChunkBytes - kChunkHeaderBytes;  // 8160
constexpr std::uint32_t kChunkPayloadWords = kChunkPayloadBytes / 4;           // 2040

// Command words.
constexpr std::uint32_t CmdSetRegisters(std::uint32_t first, std::uint32_t count) {
    return 0x96000000u | (count << 16) | first;
}
constexpr std::uint32_t CmdEventTag(std::uint16_t tag) { return 0x98000000u + tag; }
constexpr std::uint32_t CmdWait(std::uint32_t units) { return 0xC0000000u | (units << 16); }
constexpr std::uint32_t CmdWaitLine(std::uint32_t line) { return 0xC2000000u + line; }
constexpr std::uint32_t CmdDmaFetch(std::uint32_t qwords) { return 0xA8000000u + (qwords - 1); }
constexpr std::uint32_t CmdFlipSync = 0xA0000000u;
constexpr std::uint32_t CmdPadding = CmdWait(0);
constexpr std::uint32_t Cmd2DFill = 0x4BCC8C00u;
constexpr std::uint32_t Cmd2DCopy = 0x4BCC0D40u;
constexpr std::uint32_t Cmd2DCopyBackwards = 0x48CC0D40u;
constexpr std::uint32_t Cmd2DCopyKeyed = 0x4BCC8F40u;
constexpr std::uint32_t Cmd2DCopyKeyedBackwards = 0x48CC8F40u;

// Operands of a Cmd2D word. An offset is the surface's address minus the video-memory base
// (SharedDriverData +0x0DE); a position is x + (y << 16) and a size width + (height << 16).
constexpr std::uint32_t Cmd2DPair(std::uint32_t low, std::uint32_t high) { return (low & 0xFFFF) | (high << 16); }
// A surface descriptor: stride in pixels, bits per pixel, the tile code (1 for 8, 2 for 16, 3 for
// 32 bits) of a tiled surface that is no overlay, and bit 28.
constexpr std::uint32_t Cmd2DDescriptor(std::uint32_t stride_bytes, std::uint32_t bits_per_pixel, bool tiled) {
    const std::uint32_t stride_pixels = bits_per_pixel ? stride_bytes * 8 / bits_per_pixel : 0;
    const std::uint32_t tile_code = tiled ? ((bits_per_pixel >> 4) + 1) & 0xF : 0;
    return (stride_pixels & 0xFFFF) | ((bits_per_pixel & 0xFF) << 16) | (tile_code << 24) | (1u << 28);
}

// The command port and the FIFO threshold chosen by DriverInit.
extern std::uint32_t CommandPort;
extern std::uint32_t FifoThreshold;

// Writes one word to the command port.
void WriteCommandPort(std::uint32_t word);
// Writes CmdEventTag with the record's next tag to the port and moves the tag on.
void WriteEventTagToPort(SharedDriverData* sd);

// Makes room for n more words in the current chunk; false (nothing to write) when n words can
// never fit in one chunk (more than its 2040 payload words).
bool CmdBufReserve(SharedDriverData* sd, std::uint32_t n);
bool CmdBufReserveTwin(SharedDriverData* sd, std::uint32_t n);
std::uint32_t CmdBufKick(SharedDriverData* sd);
void CmdBufReset(SharedDriverData* sd);
// Writes one word at the write position and advances it (the callers' side of CmdBufReserve).
void CmdBufWrite(SharedDriverData* sd, std::uint32_t word);

void FlowControlWait(SharedDriverData* sd, std::uint32_t n);
void WaitForFifoSpace(std::uint32_t n);
std::uint16_t GetEventTag();
std::uint32_t IsEngineBusy(SharedDriverData* sd);
// The idle test of IsEngineBusy on a status word already read (shadow word 0 or the register).
bool EngineStatusIdle(std::uint32_t status, bool shadow);
bool EventTagPending(std::uint16_t tag, D3DContext* context);

// Status-shadow word `index` (a StatusShadowWord); 0 when the record has no shadow.
std::uint32_t ReadStatusShadow(SharedDriverData* sd, int index);
// True when the engine reports through the status shadow (HardwareFlags bit 4 and a shadow).
bool StatusShadowMode(SharedDriverData* sd);
// The last event tag the engine reached: shadow word 1, or the tag register without a shadow.
std::uint16_t EngineEventTag(SharedDriverData* sd);
