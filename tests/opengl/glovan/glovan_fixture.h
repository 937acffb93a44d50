// A clean Glovan, Ferrox device and window system for each test, and helpers to make windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "opengl/context.h"
#include "opengl/frx_device.h"
#include "opengl/gl_entry_points.h"
#include "platform/fault/control.h"
#include "platform/ferrox/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_window.h"

class GlovanTest : public testing::Test {
protected:
    void SetUp() override {
        if (g_context.context_exists) wglDeleteContext(nullptr);
        GlovanReset();
        win32::window_reset();
        ferrox::reset();
        win32::debug_clear();
    }
    void TearDown() override {
        if (g_context.context_exists) wglDeleteContext(nullptr);
    }

    // A window covering the whole screen: a full-screen context.
    HDC FullScreen(int width = 640, int height = 480) {
        win32::screen_set(width, height);
        window = win32::window_create(RECT{0, 0, width, height}, width, height);
        dc = win32::window_dc(window);
        return dc;
    }
    // A framed window with the given client size on a 1024 x 768 screen: a windowed context.
    HDC Windowed(int client_width, int client_height) {
        win32::screen_set(1024, 768);
        window = win32::window_create(RECT{10, 10, 10 + client_width + 8, 10 + client_height + 30}, client_width,
                                      client_height);
        dc = win32::window_dc(window);
        return dc;
    }
    bool Create() { return wglCreateContext(dc) != nullptr; }

    std::string WindowText() const {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
        return text;
    }
    // The text of the n-th Ferrox call since the last clear, or a note that there was none (so a
    // missing call fails the expectation that reads it, not the test program).
    static std::string CallText(std::size_t n) {
        const std::vector<ferrox::Call>& calls = ferrox::calls();
        if (n >= calls.size()) return "(no call " + std::to_string(n) + " of " + std::to_string(calls.size()) + ")";
        return calls[n].text;
    }
    static std::vector<std::string> Log() { return win32::debug_lines(); }
    static bool Logged(const std::string& line) {
        for (const std::string& l : win32::debug_lines())
            if (l == line + "\n") return true;
        return false;
    }

    HWND window = nullptr;
    HDC dc = nullptr;
};
