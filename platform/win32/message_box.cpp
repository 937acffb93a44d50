// Message boxes are recorded, not shown; the answer is scripted by the test.
#include "platform/win32/control_window.h"

namespace {

struct MessageBoxState {
    std::vector<win32::MessageBoxRecord> shown;
    int answer = IDOK;
};

MessageBoxState& state() {
    static MessageBoxState s;
    return s;
}

}  // namespace

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    state().shown.push_back({owner, text ? text : "", caption ? caption : "", type});
    return state().answer;
}

namespace win32 {

const std::vector<MessageBoxRecord>& message_boxes() { return state().shown; }
void message_box_set_answer(int answer) { state().answer = answer; }
void message_box_reset() { state() = MessageBoxState{}; }

}  // namespace win32
