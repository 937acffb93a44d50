// Vexdrel's device I/O controls: codes, output records and the handlers behind DisplayMiniIoctl.
#pragma once

#include <cstdint>

#include "common/record.h"

constexpr std::uint32_t DIOC_MAP_PHYS_TO_LINEAR = 0x0A;
constexpr std::uint32_t DIOC_LINEAR_TO_PHYS = 0x0B;
constexpr std::uint32_t DIOC_GET_COMMAND_BUFFER = 0x0C;
constexpr std::uint32_t DIOC_GET_DMA_BUFFER = 0x0D;
constexpr std::uint32_t DIOC_SET_PAGE_USER = 0x15;
constexpr std::uint32_t DIOC_SET_PAGE_BITS = 0x16;
constexpr std::uint32_t DIOC_IDENTIFY = 0x17;
constexpr std::uint32_t DIOC_LOCK_PAGE = 0x18;
constexpr std::uint32_t DIOC_DEBUGGER_PRESENT = 0x19;
constexpr std::uint32_t DIOC_GET_REAL_TIME = 0x1F;
constexpr std::uint32_t DIOC_ALLOC_PAGES = 0x20;
constexpr std::uint32_t DIOC_FREE_PAGES = 0x21;
constexpr std::uint32_t DIOC_GET_KERNEL_VIDEO_TABLE = 0x10000002;

// The value DIOC_IDENTIFY answers: "ZqMI" in memory order.
constexpr std::uint32_t kVexdrelIdentification = 0x494D715A;

// CommandBufferInfo, the output of DIOC_GET_COMMAND_BUFFER.
namespace command_buffer_info {
constexpr rec::Field<std::uint32_t, 0> Physical{};
constexpr rec::Field<std::uint32_t, 4> Linear{};
constexpr rec::Field<std::uint32_t, 8> HandedOut{};  // before this call
constexpr std::uint32_t kBytes = 12;
}  // namespace command_buffer_info

// DmaBufferInfo, the output of DIOC_GET_DMA_BUFFER.
namespace dma_buffer_info {
constexpr rec::Field<std::uint32_t, 0> Physical{};
constexpr rec::Field<std::uint32_t, 4> Linear{};
constexpr std::uint32_t kBytes = 8;
}  // namespace dma_buffer_info

// A device I/O control's buffers once their sizes and pointers have been checked against the
// code's records.
struct IoctlCall {
    const std::uint8_t* in;
    std::uint32_t in_size;
    std::uint8_t* out;
    std::uint32_t out_size;
    std::uint32_t returned;  // output bytes produced, for the bytes-returned word
};
// Answers 0 on success, else the Win32 error code.
typedef std::uint32_t (*IoctlHandler)(IoctlCall& call);

inline std::uint32_t in_word(const IoctlCall& call, std::uint32_t i) { return rec::get<std::uint32_t>(call.in, 4 * i); }
inline void out_word(IoctlCall& call, std::uint32_t i, std::uint32_t value) { rec::put<std::uint32_t>(call.out, 4 * i, value); }

// The page services for user-mode callers.
std::uint32_t IoctlSetPageUser(IoctlCall& call);
std::uint32_t IoctlSetPageBits(IoctlCall& call);
std::uint32_t IoctlLockPage(IoctlCall& call);
std::uint32_t IoctlAllocPages(IoctlCall& call);
std::uint32_t IoctlFreePages(IoctlCall& call);
// DIOC_GET_KERNEL_VIDEO_TABLE.
std::uint32_t GetKernelVideoTable(IoctlCall& call);

// Blocks of DIOC_ALLOC_PAGES not yet freed, and the last block's handle and page count.
constexpr std::uint32_t kMaxUserBlocks = 32;
constexpr std::uint32_t kMaxUserBlockPages = 1024;  // 4 MB
struct UserPageBlocks {
    std::uint32_t handle[kMaxUserBlocks];  // 0: free slot; a handle is the block's linear address
    std::uint32_t pages[kMaxUserBlocks];
    std::uint32_t LastHandle;
    std::uint32_t LastPages;
};
extern UserPageBlocks PageBlocks;
