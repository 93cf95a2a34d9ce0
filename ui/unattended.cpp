#include "ui/unattended.h"

#include "core/run_log.h"

namespace {

struct UnattendedState {
    bool active = false;
    CRunLog* log = nullptr;
};

UnattendedState& State() {
    static UnattendedState state;
    return state;
}

const char* AnswerName(int answer) {
    switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "";
    }
}

}  // namespace

void BeginUnattended(CRunLog* log) {
    State().active = true;
    State().log = log;
}

bool IsUnattended() { return State().active; }

CRunLog* UnattendedLog() { return State().log; }

int AnswerUnattended(const std::string& text, UINT uType) {
    int answer = IDOK;
    switch (uType & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: answer = IDNO; break;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: answer = IDCANCEL; break;
    default: break;
    }
    if (CRunLog* log = State().log) {
        LogRecord record;
        const UINT icon = uType & MB_ICONMASK;
        record.type = icon == MB_ICONERROR ? LogType::Error : icon == MB_ICONWARNING ? LogType::Warning
                                                                                       : LogType::Information;
        record.kind = "message";
        record.name = text;
        record.action = std::string("answered ") + AnswerName(answer);
        log->Write(record);
    }
    return answer;
}

UINT PacingInterval(UINT interactiveMs) { return State().active ? USER_TIMER_MINIMUM : interactiveMs; }

void ContinueAtOnce(HWND hWnd, UINT_PTR nTimerId) {
    if (State().active && IsWindow(hWnd)) PostMessageA(hWnd, WM_TIMER, nTimerId, 0);
}

bool KeepHiddenWhenUnattended(HWND hWnd, UINT uMsg, LPARAM lParam) {
    if (!State().active || uMsg != WM_WINDOWPOSCHANGING || !lParam) return false;
    if (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) return false;
    reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~UINT(SWP_SHOWWINDOW);
    return true;
}
