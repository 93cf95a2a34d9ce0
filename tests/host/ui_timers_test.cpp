// Window timers on the virtual clock: a run that waits for its timers takes no real time,
// late timers fire once, and timers go with their window.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

struct Tick {
    UINT_PTR id;
    uint64_t time;
};
std::vector<Tick> g_ticks;
size_t g_stopAfter = 0;

LRESULT CALLBACK TimerWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        g_ticks.push_back({wParam, vsim::Current().system.tickCount});
        if (g_ticks.size() == g_stopAfter) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

VOID CALLBACK TimerProcedure(HWND, UINT, UINT_PTR id, DWORD) { g_ticks.push_back({id, vsim::Current().system.tickCount}); }

class UiTimers : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        g_ticks.clear();
        g_stopAfter = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = TimerWindow;
        wc.lpszClassName = "Timers";
        ASSERT_NE(0, RegisterClassA(&wc));
        window_ = CreateWindowExA(0, "Timers", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
        start_ = Now();
    }
    static uint64_t Now() { return vsim::Current().system.tickCount; }
    // Runs the thread's message loop until WM_QUIT (or until nothing can happen).
    static void Pump() {
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
    }
    std::vector<std::pair<UINT_PTR, uint64_t>> Ticks() const {
        std::vector<std::pair<UINT_PTR, uint64_t>> out;
        for (const auto& t : g_ticks) out.push_back({t.id, t.time - start_});
        return out;
    }
    HWND window_ = nullptr;
    uint64_t start_ = 0;
};

TEST_F(UiTimers, TwelveSecondsOfTicksPassOnTheVirtualClock) {
    ASSERT_EQ(1130u, SetTimer(window_, 1130, 200, nullptr));
    g_stopAfter = 60;
    Pump();
    ASSERT_EQ(60u, g_ticks.size());
    EXPECT_EQ(12000u, Now() - start_);
    EXPECT_EQ(200u, Ticks().front().second);
    EXPECT_EQ(0u, vsim::Ui().stalls);
    EXPECT_EQ(60u, vsim::Ui().Timer(reinterpret_cast<uintptr_t>(window_), 1130)->fired);
}

TEST_F(UiTimers, TimersInterleaveByTheirDueTimes) {
    SetTimer(window_, 1, 100, nullptr);
    SetTimer(window_, 2, 250, nullptr);
    g_stopAfter = 7;
    Pump();
    // At the same time the timer set first comes first.
    std::vector<std::pair<UINT_PTR, uint64_t>> expected = {{1, 100}, {1, 200}, {2, 250}, {1, 300},
                                                           {1, 400}, {1, 500}, {2, 500}};
    EXPECT_EQ(expected, Ticks());
}

TEST_F(UiTimers, ALateTimerFiresOnceAndCountsOnFromThen) {
    SetTimer(window_, 1, 200, nullptr);
    Sleep(1000);
    g_stopAfter = 2;
    Pump();
    std::vector<std::pair<UINT_PTR, uint64_t>> expected = {{1, 1000}, {1, 1200}};
    EXPECT_EQ(expected, Ticks());
}

TEST_F(UiTimers, SettingATimerAgainRestartsItsInterval) {
    SetTimer(window_, 1, 200, nullptr);
    Sleep(150);
    SetTimer(window_, 1, 400, nullptr);
    g_stopAfter = 1;
    Pump();
    ASSERT_EQ(1u, g_ticks.size());
    EXPECT_EQ(550u, Ticks()[0].second);
}

TEST_F(UiTimers, KilledTimersAndTimersOfDestroyedWindowsStop) {
    SetTimer(window_, 1, 200, nullptr);
    EXPECT_TRUE(KillTimer(window_, 1));
    EXPECT_FALSE(KillTimer(window_, 1));
    SetTimer(window_, 2, 200, nullptr);
    DestroyWindow(window_);
    Pump();  // nothing is left to wait for
    EXPECT_TRUE(g_ticks.empty());
    EXPECT_EQ(1u, vsim::Ui().stalls);
    std::vector<vsim::TimerEvent::Kind> kinds;
    for (const auto& e : vsim::Ui().timerEvents) kinds.push_back(e.kind);
    std::vector<vsim::TimerEvent::Kind> expected = {vsim::TimerEvent::Kind::Set, vsim::TimerEvent::Kind::Killed,
                                                    vsim::TimerEvent::Kind::Set};
    EXPECT_EQ(expected, kinds);
}

TEST_F(UiTimers, ATimerWithoutWindowGetsItsOwnIdAndCallsItsProcedure) {
    UINT_PTR id = SetTimer(nullptr, 0, 50, TimerProcedure);
    ASSERT_NE(0u, id);
    EXPECT_NE(id, SetTimer(nullptr, 0, 50, TimerProcedure));
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(static_cast<UINT>(WM_TIMER), msg.message);
    DispatchMessageA(&msg);
    ASSERT_EQ(1u, g_ticks.size());
    EXPECT_EQ(id, g_ticks[0].id);
    EXPECT_EQ(50u, Ticks()[0].second);
}

TEST_F(UiTimers, BadArgumentsFailAsWindowsDoes) {
    // Intervals below the minimum become the minimum.
    SetTimer(window_, 3, 1, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(USER_TIMER_MINIMUM), vsim::Ui().Timer(reinterpret_cast<uintptr_t>(window_), 3)->interval);
    SetLastError(0);
    EXPECT_EQ(0u, SetTimer(reinterpret_cast<HWND>(0x1234), 1, 100, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    uintptr_t other = vsim::Current().windows.AddOtherWindow("OtherClass", "other");
    EXPECT_EQ(0u, SetTimer(reinterpret_cast<HWND>(other), 1, 100, nullptr));
}

}  // namespace
