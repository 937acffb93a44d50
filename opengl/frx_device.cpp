// Calls through the open Ferrox device's function table. Without an open device a call does
// nothing and answers 0.
#include "opengl/frx_device.h"

// InitDevice sets this through frxOpen and nulls it when the device is released.
FrxDevice* g_frx_device = nullptr;

namespace {

// Takes a pointer to a slot of the device's function table. It answers 0 when there is no device,
// no table or no function in that slot; otherwise it passes the device first, then the arguments.
template <typename Fn, typename... Args>
int call(Fn FrxDeviceFunctions::*slot, Args... args) {
    if (!g_frx_device || !g_frx_device->functions) return 0;
    Fn fn = g_frx_device->functions->*slot;
    // A missing function answers 0, the same as a failure from the device, and callers such as
    // FlipBuffers log it as a device error.
    return fn ? fn(g_frx_device, args...) : 0;
}

}  // namespace

// Each wrapper below forwards its arguments unchanged to one slot and answers that slot's result.
int FrxRelease() { return call(&FrxDeviceFunctions::Release); }
int FrxGetLastError() { return call(&FrxDeviceFunctions::GetLastError); }
int FrxSetWindowed(HWND window, int x, int y, int width, int height) {
    return call(&FrxDeviceFunctions::SetWindowed, window, x, y, width, height);
}
int FrxSetDisplayState(int width, int height, int state) {
    return call(&FrxDeviceFunctions::SetDisplayState, width, height, state);
}
int FrxSetFullscreenMode(HWND window, int mode) { return call(&FrxDeviceFunctions::SetFullscreenMode, window, mode); }
int FrxCreateBuffers(std::uint32_t flags) { return call(&FrxDeviceFunctions::CreateBuffers, flags); }
int FrxActivateBuffers(int which) { return call(&FrxDeviceFunctions::ActivateBuffers, which); }
int FrxFlip() { return call(&FrxDeviceFunctions::Flip); }
int FrxClear(std::uint32_t flags) { return call(&FrxDeviceFunctions::Clear, flags); }
int FrxRestoreDisplay() { return call(&FrxDeviceFunctions::RestoreDisplay); }
// The handle is written only by the device's function. With no device it keeps whatever the caller
// put there.
int FrxCreatePalette(int kind, int count, FrxHandle* handle) {
    return call(&FrxDeviceFunctions::CreatePalette, kind, count, handle);
}
int FrxSetPaletteEntries(FrxHandle palette, int first, int count, const std::uint32_t* entries) {
    return call(&FrxDeviceFunctions::SetPaletteEntries, palette, first, count, entries);
}
int FrxFreePalette(FrxHandle palette) { return call(&FrxDeviceFunctions::FreePalette, palette); }
int FrxCreateTexture(std::uint32_t flags_format, int width, int pitch, int height, int levels,
                     std::uint32_t pixel_flags, const void* data, FrxHandle* handle) {
    return call(&FrxDeviceFunctions::CreateTexture, flags_format, width, pitch, height, levels, pixel_flags, data,
                handle);
}
int FrxLoadTextureRect(FrxHandle texture, std::uint32_t pixel_flags, int x, int y, int width, int pitch, int height,
                       int level, int count, const void* pixels) {
    return call(&FrxDeviceFunctions::LoadTextureRect, texture, pixel_flags, x, y, width, pitch, height, level, count,
                pixels);
}
int FrxCopyTexture(FrxHandle destination, FrxHandle source) {
    return call(&FrxDeviceFunctions::CopyTexture, destination, source);
}
int FrxFreeTexture(FrxHandle texture) { return call(&FrxDeviceFunctions::FreeTexture, texture); }
int FrxBeginScene() { return call(&FrxDeviceFunctions::BeginScene); }
int FrxEndScene() { return call(&FrxDeviceFunctions::EndScene); }
// Draws count vertices from the caller's array, with code naming the primitive kind.
int FrxDrawPrimitive(std::uint32_t code, int count, const void* vertices) {
    return call(&FrxDeviceFunctions::DrawPrimitive, code, count, vertices);
}
int FrxDrawIndexedPrimitive(std::uint32_t code, int index_count, const std::uint16_t* indices, const void* vertices) {
    return call(&FrxDeviceFunctions::DrawIndexedPrimitive, code, index_count, indices, vertices);
}
int FrxSetState(std::uint32_t id, std::uint32_t value) { return call(&FrxDeviceFunctions::SetState, id, value); }
// With no device the value is left untouched. InitDevice therefore presets its outputs to 0 before
// asking.
int FrxGetInfo(std::uint32_t id, std::uint32_t* value) { return call(&FrxDeviceFunctions::GetInfo, id, value); }
