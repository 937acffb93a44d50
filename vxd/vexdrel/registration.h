// The parts of the display driver's registration (mini-VDD slot 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vmm/vmm.h"

// Byte offsets of client registers for Map_Flat; a 16-bit register in the high word of a 32-bit
// one is two bytes further.
#define CLIENT_REG(field) static_cast<std::uint8_t>(offsetof(Client_Reg_Struc, field))
constexpr std::uint8_t kHighWord = 2;

// What Map_Flat answers for a segment:offset it cannot map.
constexpr std::uint32_t kBadSelector = 0xFFFFFFFFu;
// The flat address of `length` bytes at a client's segment:offset, for writing (`writes`) or
// reading; kBadSelector when the segment cannot be mapped, is not usable for the access or ends
// before the last of them.
std::uint32_t MapClientBytes(const Client_Reg_Struc* client, std::uint8_t segment, std::uint8_t offset,
                             std::uint32_t length, bool writes);
// The same as a pointer; null where MapClientBytes answers kBadSelector.
std::uint8_t* MapClient(const Client_Reg_Struc* client, std::uint8_t segment, std::uint8_t offset,
                        std::uint32_t length, bool writes);

// Sub-function 0x96: the BIOS identification texts into the client's buffer at ES:DI.
void CopyIdentificationTexts(Client_Reg_Struc* client);
// Sub-function 0x98: the maximum refresh rate of the resolution at ES:DI into the client's EAX.
void ReportRefreshRate(Client_Reg_Struc* client);
// Write combining for the frame buffer (and the second range), through the system's MTRR
// device or the processor's memory-type range registers. `cmdbuf_state` may be null.
void ProgramWriteCombining(const std::uint8_t* cmdbuf_state);
