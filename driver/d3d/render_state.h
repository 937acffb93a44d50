// Render states: stored in the context and marked for state validation.
#pragma once

#include <cstdint>

#include "driver/d3d/d3d_context.h"

// D3DRENDERSTATETYPE numbers the driver acts on.
namespace rs {
constexpr std::uint32_t TextureHandle = 1;
constexpr std::uint32_t Antialias = 2;
constexpr std::uint32_t TextureAddress = 3;
constexpr std::uint32_t TexturePerspective = 4;
constexpr std::uint32_t WrapU = 5;
constexpr std::uint32_t WrapV = 6;
constexpr std::uint32_t ZEnable = 7;
constexpr std::uint32_t MonoEnable = 11;
constexpr std::uint32_t ZWriteEnable = 14;
constexpr std::uint32_t AlphaTestEnable = 15;
constexpr std::uint32_t TextureMag = 17;
constexpr std::uint32_t TextureMin = 18;
constexpr std::uint32_t SrcBlend = 19;
constexpr std::uint32_t DestBlend = 20;
constexpr std::uint32_t TextureMapBlend = 21;
constexpr std::uint32_t AlphaRef = 24;
constexpr std::uint32_t AlphaFunc = 25;
constexpr std::uint32_t DitherEnable = 26;
constexpr std::uint32_t AlphaBlendEnable = 27;
constexpr std::uint32_t FogEnable = 28;
constexpr std::uint32_t SpecularEnable = 29;
constexpr std::uint32_t FogColor = 34;
constexpr std::uint32_t FogTableMode = 35;
constexpr std::uint32_t FogTableStart = 36;
constexpr std::uint32_t FogTableEnd = 37;
constexpr std::uint32_t FogTableDensity = 38;
constexpr std::uint32_t EdgeAntialias = 40;
constexpr std::uint32_t ColorKeyEnable = 41;
constexpr std::uint32_t TextureAddressU = 44;
constexpr std::uint32_t TextureAddressV = 45;
constexpr std::uint32_t MipMapLodBias = 46;
constexpr std::uint32_t StencilEnable = 52;
constexpr std::uint32_t StencilFail = 53;
constexpr std::uint32_t StencilWriteMask = 59;
constexpr std::uint32_t TextureFactor = 60;
constexpr std::uint32_t PrivateFlag = 0x1000;
}  // namespace rs

// Stores one render state and marks what validation must recompute; 0 in every case.
std::uint32_t SetOneRenderState(D3DContext* context, std::uint32_t state, std::uint32_t value);
// One (state, value) pair of an execute buffer: states 257..512 set (value non-zero) or clear
// the override bit of states 1..256; a state whose override bit is set is skipped; state 0 and
// states above 512, outside the override bits, are skipped; the rest go to SetOneRenderState.
void SetExecuteBufferState(D3DContext* context, std::uint32_t state, std::uint32_t value);
// A depth buffer given to the context (at its creation or by SetRenderTarget) turns Z buffering
// and depth writes on. The stored ZENABLE says so too (1, or 2 while W buffering is on), so that
// a later ZENABLE that differs from what the chip does is a change.
void DepthBufferGiven(D3DContext* context);
// The second setter: only state 0x1000, kept in RenderFlags 0x4000.
void SetPrivateRenderFlag(D3DContext* context, std::uint32_t state, std::uint32_t flag);
