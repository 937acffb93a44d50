// Threads, events and waits over the virtual clock: started threads run only while the
// controlling thread waits or moves the clock, one at a time, in order; their waits end by their
// object or by the clock; display device contexts and their escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault/control.h"
#include "platform/win32/control.h"
#include "platform/win32/control_gdi.h"
#include "platform/win32/control_thread.h"
#include "platform/win32/messages.h"

namespace {

std::vector<std::string> events;  // what the started threads did, in order
HANDLE shared_event = nullptr;

DWORD WINAPI sleeper(LPVOID name) {
    const char* n = static_cast<const char*>(name);
    for (int i = 0; i < 3; ++i) {
        events.push_back(std::string(n) + "@" + std::to_string(win32::clock_now_us() / 1000));
        Sleep(n[0] == 'a' ? 10 : 15);
    }
    return 0;
}

DWORD WINAPI waiter(LPVOID name) {
    const DWORD r = WaitForSingleObject(shared_event, 100);
    events.push_back(std::string(static_cast<const char*>(name)) + (r == WAIT_OBJECT_0 ? " woken" : " timed out") + "@" +
                     std::to_string(win32::clock_now_us() / 1000));
    return 0;
}

class Threads : public testing::Test {
protected:
    void SetUp() override { events.clear(); }
    void TearDown() override {
        win32::threads_join_all();
        shared_event = nullptr;
    }
};

// Started threads wait for their turn; sleeps end as the clock reaches them, in time order (the
// earlier-started thread first on a tie).
TEST_F(Threads, SleepersInterleaveByTheClock) {
    DWORD id;
    HANDLE a = CreateThread(nullptr, 0, sleeper, const_cast<char*>("a"), 0, &id);
    HANDLE b = CreateThread(nullptr, 0, sleeper, const_cast<char*>("b"), 0, &id);
    EXPECT_TRUE(events.empty()) << "nothing runs until the controlling thread waits or moves the clock";
    win32::clock_advance_ms(40);
    EXPECT_EQ(events, (std::vector<std::string>{"a@0", "b@0", "a@10", "b@15", "a@20", "b@30"}));
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a ended at 30 ms";
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT) << "b sleeps until 45 ms";
    EXPECT_EQ(WaitForSingleObject(b, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(win32::clock_now_us(), 45000u) << "the wait moved the clock to b's last wake";
    CloseHandle(a);
    CloseHandle(b);
}

// An auto-reset event releases one waiter (the first started); a manual-reset one all; a wait
// times out by the clock.
TEST_F(Threads, EventsReleaseWaiters) {
    shared_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD id;
    CreateThread(nullptr, 0, waiter, const_cast<char*>("first"), 0, &id);
    CreateThread(nullptr, 0, waiter, const_cast<char*>("second"), 0, &id);
    win32::clock_advance_ms(5);
    EXPECT_TRUE(events.empty());
    SetEvent(shared_event);
    win32::clock_advance_ms(1);
    EXPECT_EQ(events, (std::vector<std::string>{"first woken@5"}));
    win32::clock_advance_ms(200);
    EXPECT_EQ(events, (std::vector<std::string>{"first woken@5", "second timed out@100"}));
    CloseHandle(shared_event);

    events.clear();
    shared_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, waiter, const_cast<char*>("x"), 0, &id);
    CreateThread(nullptr, 0, waiter, const_cast<char*>("y"), 0, &id);
    win32::clock_advance_ms(1);
    SetEvent(shared_event);
    win32::clock_advance_ms(1);
    EXPECT_EQ(events.size(), 2u) << "a manual-reset event releases every waiter";
    EXPECT_EQ(WaitForSingleObject(shared_event, 0), WAIT_OBJECT_0) << "and stays set";
    ResetEvent(shared_event);
    const std::uint64_t before = win32::clock_now_us();
    EXPECT_EQ(WaitForSingleObject(shared_event, 30), WAIT_TIMEOUT);
    EXPECT_EQ(win32::clock_now_us() - before, 30000u);
    CloseHandle(shared_event);
}

// A suspended thread runs only after ResumeThread; handles that name nothing fail.
TEST_F(Threads, SuspendedThreadsAndHandles) {
    DWORD id;
    HANDLE t = CreateThread(nullptr, 0, sleeper, const_cast<char*>("a"), CREATE_SUSPENDED, &id);
    win32::clock_advance_ms(5);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(ResumeThread(t), 0u);
    win32::clock_advance_ms(1);
    EXPECT_EQ(events, (std::vector<std::string>{"a@5"})) << "ready threads run before the clock moves";
    EXPECT_TRUE(win32::thread_waiting(id));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(win32::thread_ended(id));
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_FALSE(CloseHandle(t));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
    EXPECT_EQ(ResumeThread(t), 0xFFFFFFFFu);
    EXPECT_FALSE(SetEvent(t));
}

DWORD WINAPI message_loop(LPVOID) {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) events.push_back("message " + std::to_string(msg.message));
    events.push_back("quit");
    return 0;
}

// A thread has a message queue once it has asked for a message: a post before that fails, as does
// one after the thread ended; posts in between are taken in order, up to WM_QUIT.
TEST_F(Threads, PostsNeedTheThreadsQueue) {
    DWORD id;
    HANDLE t = CreateThread(nullptr, 0, message_loop, nullptr, 0, &id);
    EXPECT_FALSE(PostThreadMessageA(id, 0x400, 0, 0)) << "the thread has not run: no queue yet";
    win32::clock_advance_ms(1);
    ASSERT_TRUE(win32::thread_waiting(id));
    EXPECT_TRUE(PostThreadMessageA(id, 0x401, 0, 0));
    EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(t, 100), WAIT_OBJECT_0);
    EXPECT_EQ(events, (std::vector<std::string>{"message 1025", "quit"}));
    EXPECT_FALSE(PostThreadMessageA(id, WM_QUIT, 0, 0)) << "the thread ended";
    EXPECT_FALSE(PostThreadMessageA(0x7777, WM_QUIT, 0, 0)) << "no such thread";
    CloseHandle(t);
}

// A thread the system left waiting is abandoned at the reset, and counted.
TEST_F(Threads, ResetAbandonsAWaitingThread) {
    shared_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD id;
    CreateThread(nullptr, 0, waiter, const_cast<char*>("left"), 0, &id);
    CreateThread(nullptr, 0, waiter, const_cast<char*>("never ran"), CREATE_SUSPENDED, &id);
    win32::clock_advance_ms(1);
    const std::size_t before = win32::threads_abandoned();
    win32::threads_join_all();
    EXPECT_EQ(win32::threads_abandoned(), before + 1);
    EXPECT_EQ(win32::thread_count(), 0u);
    EXPECT_TRUE(events.empty()) << "neither ran on";
}

// A hung thread gets no more turns: a message posted to it is queued but never taken, a wait
// for its end times out, and at the reset it is abandoned. One hung before it ever ran just ends.
TEST_F(Threads, AHungThreadNeverRunsAgain) {
    DWORD id, never;
    HANDLE t = CreateThread(nullptr, 0, message_loop, nullptr, 0, &id);
    CreateThread(nullptr, 0, message_loop, nullptr, 0, &never);
    win32::thread_hang(never);
    win32::clock_advance_ms(1);
    ASSERT_TRUE(win32::thread_waiting(id));
    win32::thread_hang(id);
    EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(t, 100), WAIT_TIMEOUT);
    EXPECT_EQ(win32::clock_now_us(), 101000u);
    EXPECT_FALSE(win32::thread_ended(id));
    EXPECT_TRUE(events.empty()) << "neither took a message";
    const std::size_t before = win32::threads_abandoned();
    win32::threads_join_all();
    EXPECT_EQ(win32::threads_abandoned(), before + 1);
    EXPECT_TRUE(events.empty());
}

// A hung thread resumed goes on where it stood: it takes what was posted to it while it hung and
// ends; one hung before it ever ran starts then.
TEST_F(Threads, AResumedThreadGoesOn) {
    DWORD id, late;
    HANDLE t = CreateThread(nullptr, 0, message_loop, nullptr, 0, &id);
    HANDLE u = CreateThread(nullptr, 0, message_loop, nullptr, 0, &late);
    win32::thread_hang(late);
    win32::clock_advance_ms(1);
    ASSERT_TRUE(win32::thread_waiting(id));
    win32::thread_hang(id);
    EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(t, 100), WAIT_TIMEOUT);
    EXPECT_FALSE(PostThreadMessageA(late, WM_QUIT, 0, 0)) << "never ran: no queue yet";
    win32::thread_resume(id);
    win32::thread_resume(late);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(win32::thread_ended(id));
    EXPECT_EQ(events, std::vector<std::string>{"quit"});
    ASSERT_TRUE(win32::thread_waiting(late)) << "started, in its message loop";
    EXPECT_TRUE(PostThreadMessageA(late, WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(u, 100), WAIT_OBJECT_0);
    const std::size_t before = win32::threads_abandoned();
    win32::threads_join_all();
    EXPECT_EQ(win32::threads_abandoned(), before) << "none left behind";
}

int recorded_escape = 0;
int recorded_size = 0;
int handler(int escape, int in_size, const void*, int, void*) {
    recorded_escape = escape;
    recorded_size = in_size;
    return 7;
}

TEST(DisplayDeviceContexts, EscapesReachTheDisplayDriver) {
    EXPECT_EQ(CreateDCA("PRINTER", nullptr, nullptr, nullptr), nullptr);
    HDC dc = CreateDCA("display", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(win32::display_dcs_open(), 1u);
    const char in[4] = {};
    EXPECT_EQ(ExtEscape(dc, 0x5011, 4, in, 0, nullptr), 0) << "no display driver answers";
    win32::set_display_escape(handler);
    EXPECT_EQ(ExtEscape(dc, 0x5011, 4, in, 0, nullptr), 7);
    EXPECT_EQ(recorded_escape, 0x5011);
    EXPECT_EQ(recorded_size, 4);
    EXPECT_EQ(win32::display_escapes_sent(), 2u);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(ExtEscape(dc, 0x5011, 4, in, 0, nullptr), -1) << "a closed device context";
    EXPECT_FALSE(DeleteDC(dc));
    fault::fail_call("CreateDCA");
    EXPECT_EQ(CreateDCA("DISPLAY", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(win32::display_dcs_open(), 0u);
}

}  // namespace
