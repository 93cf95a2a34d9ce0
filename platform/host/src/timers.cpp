// Window timers on the machine's virtual clock, and the position and time of messages.
// A timer's WM_TIMER is generated when the thread waits and the timer is due; when
// nothing else is pending the clock jumps to the next due timer (vsim::UiState::Idle).
#include <algorithm>

#include "ui_internal.h"

using namespace vhost;

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    auto& ui = Ui();
    uintptr_t h = Raw(hWnd);
    if (h) {
        const vsim::Window* w = Wnd().Find(h);
        if (!w || h == vsim::kDesktopWindow) {
            Fail(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Timers belong to the thread of their window.
        if (!w->Own()) {
            Fail(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    uint32_t interval = std::min<uint32_t>(std::max<uint32_t>(uElapse, USER_TIMER_MINIMUM), USER_TIMER_MAXIMUM);
    // Without a window the system chooses the identifier, unless an existing one is given.
    uintptr_t id = nIDEvent;
    if (!h) {
        bool exists = false;
        for (const auto& t : ui.timers) exists = exists || (!t.window && t.id == nIDEvent && nIDEvent);
        if (!exists) id = static_cast<uintptr_t>(ui.nextTimerId++);
    }
    vsim::TimerState* timer = nullptr;
    for (auto& t : ui.timers)
        if (t.window == h && t.id == id) timer = &t;
    if (!timer) {
        ui.timers.emplace_back();
        timer = &ui.timers.back();
        timer->window = h;
        timer->id = id;
    }
    // Setting a timer again starts its interval anew.
    timer->interval = interval;
    timer->procedure = reinterpret_cast<uintptr_t>(lpTimerFunc);
    timer->due = Clock() + interval;
    timer->order = ++ui.timerOrder;
    ui.timerEvents.push_back({vsim::TimerEvent::Kind::Set, Clock(), h, id, interval});
    if (h) return id ? id : 1;
    return id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto& ui = Ui();
    uintptr_t h = Raw(hWnd);
    auto it = std::find_if(ui.timers.begin(), ui.timers.end(),
                           [&](const vsim::TimerState& t) { return t.window == h && t.id == uIDEvent; });
    if (it == ui.timers.end()) {
        if (h && !Wnd().Find(h)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        return Fail(ERROR_INVALID_PARAMETER);
    }
    ui.timerEvents.push_back({vsim::TimerEvent::Kind::Killed, Clock(), h, uIDEvent, it->interval});
    ui.timers.erase(it);
    // A WM_TIMER already generated for it is not delivered any more.
    auto& q = Wnd().queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const vsim::QueuedMessage& m) {
                               return m.msg == WM_TIMER && m.window == h && m.wParam == uIDEvent;
                           }),
            q.end());
    return TRUE;
}

DWORD WINAPI GetMessagePos() {
    return static_cast<DWORD>(MAKELONG(static_cast<short>(Ui().cursorX), static_cast<short>(Ui().cursorY)));
}

LONG WINAPI GetMessageTime() { return static_cast<LONG>(Clock()); }

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) return Fail(ERROR_NOACCESS);
    lpPoint->x = Ui().cursorX;
    lpPoint->y = Ui().cursorY;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
    const vsim::Rect& screen = Wnd().desktop.rect;
    Ui().cursorX = std::min(std::max(X, static_cast<int>(screen.left)), static_cast<int>(screen.right) - 1);
    Ui().cursorY = std::min(std::max(Y, static_cast<int>(screen.top)), static_cast<int>(screen.bottom) - 1);
    return TRUE;
}
