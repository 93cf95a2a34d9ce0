// A window timer keeps firing while a message box of the same thread is open: the box's
// own message loop dispatches WM_TIMER to the window. The removal's step timer relies on
// it (a step that shows a box must not stop the ticks, which is why each tick guards
// against running inside the previous one).
//
// The box is closed by the timer itself once it has seen enough ticks with the box
// open; on the host the scripted user also answers after its reading time. A watchdog
// thread closes a box that is still open after a long while, so that a system whose
// timers stop under a box fails this test instead of hanging.
#include <string>

#include "support/conformance.h"

namespace {

const char kCaption[] = "VUINST timer test";
const UINT_PTR kTimer = 1130;
const int kTicksToClose = 3;

int g_ticks = 0;
int g_ticksWhileOpen = 0;
bool g_closeAsked = false;

HWND OpenBox() {
    HWND box = FindWindowA("#32770", kCaption);
    return box && IsWindowVisible(box) ? box : nullptr;
}

LRESULT CALLBACK TimerWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kTimer) {
        ++g_ticks;
        if (HWND box = OpenBox()) {
            if (++g_ticksWhileOpen >= kTicksToClose && !g_closeAsked) {
                g_closeAsked = true;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        }
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

#ifdef _WIN32
bool g_watchdogFired = false;

DWORD WINAPI Watchdog(LPVOID stop) {
    if (WaitForSingleObject(static_cast<HANDLE>(stop), 20000) == WAIT_TIMEOUT) {
        g_watchdogFired = true;
        if (HWND box = FindWindowA("#32770", kCaption)) PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return 0;
}
#endif

class TimerDuringMessageBox : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        g_ticks = g_ticksWhileOpen = 0;
        g_closeAsked = false;
        WNDCLASSA wc{};
        wc.lpfnWndProc = TimerWindow;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VuinstTimerTestWindow";
        ASSERT_NE(0, RegisterClassA(&wc)) << "error " << GetLastError();
        registered_ = true;
        window_ = CreateWindowExA(0, wc.lpszClassName, "VUINST timer window", WS_OVERLAPPED, 0, 0, 200, 100, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, window_) << "error " << GetLastError();
    }
    void TearDown() override {
        if (window_) {
            KillTimer(window_, kTimer);
            DestroyWindow(window_);
        }
        if (registered_) UnregisterClassA("VuinstTimerTestWindow", GetModuleHandleA(nullptr));
        Conformance::TearDown();
    }

    HWND window_ = nullptr;
    bool registered_ = false;
};

TEST_F(TimerDuringMessageBox, TheWindowsTimerTicksWhileTheBoxIsOpen) {
    ASSERT_NE(0u, SetTimer(window_, kTimer, 100, nullptr)) << "error " << GetLastError();
#ifdef _WIN32
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, stop);
    g_watchdogFired = false;
    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, stop, 0, nullptr);
    ASSERT_NE(nullptr, watchdog);
#endif
    int answer = MessageBoxA(window_, "The timer closes this box.", kCaption, MB_OK);
#ifdef _WIN32
    SetEvent(stop);
    WaitForSingleObject(watchdog, INFINITE);
    CloseHandle(watchdog);
    CloseHandle(stop);
    EXPECT_FALSE(g_watchdogFired) << "the box was still open after 20 s";
#endif
    EXPECT_EQ(IDOK, answer);
    EXPECT_GE(g_ticksWhileOpen, kTicksToClose) << g_ticks << " ticks in all";
    EXPECT_EQ(nullptr, OpenBox());
}

}  // namespace
