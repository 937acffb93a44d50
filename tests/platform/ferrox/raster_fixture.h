// A Ferrox device opened for drawing: a small windowed display, buffers made and cleared, a scene
// begun; vertices written in the device's layout.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ferrox/control.h"
#include "platform/win32/control_window.h"

namespace raster_test {

// A vertex as the test writes it: `depth` is z in the Z layout and the reciprocal w in the W one.
struct V {
    float x, y;
    float depth;
    std::uint32_t colour;
};

constexpr std::uint32_t kList = 0, kStrip = 1, kFan = 2;

class Rasteriser : public testing::Test {
protected:
    void SetUp() override { Open(32, 16, 16, false); }

    // A windowed display of width x height on a desktop of `bits`; front, back and depth buffers.
    void Open(int bits, int width, int height, bool w_layout, std::uint32_t buffers = 0x13) {
        ferrox::reset();
        win32::desktop_bits_set(bits);
        w = w_layout;
        ferrox::set_device_id(w_layout ? ferrox::kDeviceTwoUnitW : ferrox::kDeviceOneUnitZ);
        HWND window = win32::window_create(RECT{0, 0, width + 8, height + 8}, width, height);
        ASSERT_EQ(frxOpen(0, &device), 0);
        fn = device->functions;
        ASSERT_EQ(fn->SetWindowed(device, window, 0, 0, width, height), 1);
        ASSERT_EQ(fn->CreateBuffers(device, buffers), 1);
        ASSERT_EQ(fn->Clear(device, 0x12), 1);
        ASSERT_EQ(fn->BeginScene(device), 1);
    }

    std::vector<std::uint8_t> Records(const std::vector<V>& vertices) const {
        std::vector<std::uint8_t> bytes(vertices.size() * 32, 0);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            std::uint8_t* r = &bytes[i * 32];
            const V& v = vertices[i];
            float one = 1.0f;
            std::memcpy(r + 0, &v.x, 4);
            std::memcpy(r + 4, &v.y, 4);
            std::memcpy(r + 8, &v.depth, 4);
            if (w) {
                std::memcpy(r + 12, &v.colour, 4);
            } else {
                std::memcpy(r + 12, &one, 4);
                std::memcpy(r + 16, &v.colour, 4);
            }
        }
        return bytes;
    }

    int Draw(std::uint32_t code, const std::vector<V>& vertices) {
        std::vector<std::uint8_t> bytes = Records(vertices);
        return fn->DrawPrimitive(device, code, static_cast<int>(vertices.size()), bytes.data());
    }

    void State(std::uint32_t id, std::uint32_t value) { ASSERT_EQ(fn->SetState(device, id, value), 1); }

    // The back buffer's pixel as ARGB.
    std::uint32_t Pixel(int x, int y) const { return ferrox::argb(ferrox::colour_buffer(), x, y); }

    FrxDevice* device = nullptr;
    const FrxDeviceFunctions* fn = nullptr;
    bool w = false;
};

}  // namespace raster_test
