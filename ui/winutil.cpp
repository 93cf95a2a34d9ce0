#include "ui/winutil.h"

#include "ui/stringloader.h"
#include "ui/unattended.h"

BOOL CenterWindow(HWND hWnd, HWND hReference) {
    if (!hWnd) return 0;
    if (!hReference) hReference = GetDesktopWindow();
    RECT window = {0, 0, 0, 0};
    RECT reference = {0, 0, 0, 0};
    GetWindowRect(hWnd, &window);
    GetWindowRect(hReference, &reference);
    int left = reference.left + (reference.right - reference.left) / 2 - (window.right - window.left) / 2;
    int top = reference.top + (reference.bottom - reference.top) / 2 - (window.bottom - window.top) / 2;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    return SetWindowPos(hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL PlacePage(HWND hPage, HWND hPlaceholder, HWND hParent) {
    RECT r = {0, 0, 0, 0};
    GetWindowRect(hPlaceholder, &r);
    POINT topLeft = {r.left, r.top};
    POINT bottomRight = {r.right, r.bottom};
    // A mirrored parent counts x from its right edge: the edges change sides.
    if (GetWindowLongA(hParent, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) {
        topLeft.x = r.right;
        bottomRight.x = r.left;
    }
    ScreenToClient(hParent, &topLeft);
    ScreenToClient(hParent, &bottomRight);
    return MoveWindow(hPage, topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, FALSE);
}

void SetDialogIcon(HWND hDlg, UINT nIconId, WPARAM nSize) {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE));
    HICON icon = LoadIconA(module, MAKEINTRESOURCEA(nIconId));
    SendMessageA(hDlg, WM_SETICON, nSize, reinterpret_cast<LPARAM>(icon));
}

void RestoreCursor(HCURSOR hCursor) { SetCursor(hCursor); }

CWaitCursor::CWaitCursor() : m_hPrevious(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() { SetCursor(m_hPrevious); }

int ShowMessage(HWND hOwner, CStringLoader& strings, UINT nTextId, UINT uType, UINT nCaptionId) {
    const char* text = strings.Get(nTextId);
    if (IsUnattended()) return AnswerUnattended(text, uType);
    const char* caption = strings.Get(nCaptionId);
    return MessageBoxA(hOwner, text, caption, uType);
}

int ShowMessage(HWND hOwner, CStringLoader& strings, const std::string& text, UINT uType) {
    if (IsUnattended()) return AnswerUnattended(text, uType);
    const char* caption = strings.Get(IDS_CAPTION);
    return MessageBoxA(hOwner, text.c_str(), caption, uType);
}
