// The dialog manager: dialogs made from the program's resource templates, the modal
// loop, the default dialog procedure, the dialog-item functions, window geometry and
// focus, and the test helpers that act as the user.
//
// Windows here have no non-client frame: a window's rectangle is its client area, so
// a dialog of 254 x 186 dialog units is a window of 381 x 279 pixels (see
// vsim::kDialogBaseX). Child windows keep screen coordinates in the window table and
// move with their parent.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "resources/host_resources.h"
#include "ui_internal.h"

using namespace vhost;

namespace {

using vsim::DialogState;
using vsim::Window;

DialogState* Dialog(uintptr_t h) {
    auto& d = Ui().dialogs;
    auto it = d.find(h);
    return it == d.end() ? nullptr : &it->second;
}

std::string TemplateName(const vres::Name& n) { return n.IsNumber() ? "#" + std::to_string(n.number) : n.text; }

bool HasDialogSlots(uintptr_t h) {
    const Window* w = Wnd().Find(h);
    return w && w->extraBytes.size() >= static_cast<size_t>(DLGWINDOWEXTRA);
}

// The messages whose dialog-procedure result is the message's result; for the others
// the dialog procedure's TRUE means "the result is in DWLP_MSGRESULT".
bool DirectResult(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
    }
}

// The first control that takes the focus: visible, enabled, WS_TABSTOP.
HWND FirstTabStop(uintptr_t dialog) {
    const Window* d = Wnd().Find(dialog);
    if (!d) return nullptr;
    for (uintptr_t c : d->children) {
        const Window* w = Wnd().Find(c);
        if (w && (w->style & WS_TABSTOP) && w->Visible() && !(w->style & WS_DISABLED)) return Hwnd(c);
    }
    return nullptr;
}

uintptr_t OwnerOf(HWND parent) {
    if (!parent || Raw(parent) == vsim::kDesktopWindow) return 0;
    return Wnd().TopLevelOf(Raw(parent));
}

// Creates a dialog from a template: the window, its font, its controls, then
// WM_INITDIALOG; shown afterwards when the template says so (a modal dialog is shown by
// its loop instead). Null when the template or a control cannot be made.
HWND CreateFromTemplate(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
    if (!name) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!IsProgramModule(instance)) {
        // Only the program's own resources exist on this machine.
        Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const vres::Dialog* t = vres::FindDialog(name);
    if (!t) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (parent && !Wnd().Find(Raw(parent))) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if ((t->style & WS_CHILD) && !parent) {
        Fail(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    HINSTANCE module = instance ? instance : reinterpret_cast<HINSTANCE>(Wnd().programModule);

    // The dialog's font and the base units it gives.
    DialogState state;
    state.templateName = TemplateName(t->name);
    state.procedure = reinterpret_cast<uintptr_t>(proc);
    state.modal = modal;
    if ((t->style & DS_SETFONT) && t->fontSize) {
        vsim::LogFont lf;
        lf.height = -MulDivRound(t->fontSize, 96, 72);
        lf.weight = t->fontWeight;
        lf.italic = t->fontItalic ? 1 : 0;
        lf.charSet = t->fontCharset;
        lf.faceName = t->fontFace;
        state.font = NewFont(lf);
        // The cell height of the font, and half of it as the average character width
        // (9-point SimSun: 12 and 6).
        state.baseY = -lf.height;
        state.baseX = state.baseY / 2;
    }
    auto px = [&](int v) { return MulDivRound(v, state.baseX, 4); };
    auto py = [&](int v) { return MulDivRound(v, state.baseY, 8); };

    int x = px(t->x), y = py(t->y), cx = px(t->cx), cy = py(t->cy);
    uintptr_t owner = OwnerOf(parent);
    if (!(t->style & WS_CHILD)) {
        const vsim::Rect& screen = Wnd().desktop.rect;
        if (t->style & DS_CENTER) {
            x = (screen.right - screen.left - cx) / 2;
            y = (screen.bottom - screen.top - cy) / 2;
        } else if (!(t->style & DS_ABSALIGN) && owner) {
            // Relative to the owner's client area.
            const Window* o = Wnd().Find(owner);
            x += o->rect.left;
            y += o->rect.top;
        }
    }
    std::string className = *t->className ? t->className : "#32770";
    DWORD style = t->style & ~static_cast<DWORD>(WS_VISIBLE);
    // A dialog is never created visible: it shows after WM_INITDIALOG.
    HWND h = CreateWindowExA(t->exStyle, className.c_str(), t->caption, style, x, y, cx, cy, parent, nullptr, module,
                             nullptr);
    if (!h) {
        if (state.font) DeleteObject(reinterpret_cast<HGDIOBJ>(state.font));
        return nullptr;
    }
    uintptr_t hd = Raw(h);
    if (modal && owner && Wnd().Find(owner)->Own() && IsWindowEnabled(Hwnd(owner))) {
        // A modal dialog disables its owner until it ends.
        EnableWindow(Hwnd(owner), FALSE);
        state.disabledOwner = owner;
    }
    HFONT font = reinterpret_cast<HFONT>(state.font);
    Ui().dialogs[hd] = state;
    if (HasDialogSlots(hd)) SetWindowLongPtrA(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);

    for (size_t i = 0; i < t->controlCount; ++i) {
        const vres::DialogControl& c = t->controls[i];
        if (!IsWindow(h)) return nullptr;
        std::string text = c.text.IsNumber() ? "" : c.text.text;
        DWORD cstyle = c.style | WS_CHILD;
        HWND control = CreateWindowExA(c.exStyle | WS_EX_NOPARENTNOTIFY, c.className, text.c_str(), cstyle, px(c.x),
                                       py(c.y), px(c.cx), py(c.cy), h,
                                       reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), module, nullptr);
        if (!control) {
            if (t->style & DS_NOFAILCREATE) continue;
            DWORD error = GetLastError();
            if (DialogState* d = Dialog(hd)) {
                if (d->disabledOwner) EnableWindow(Hwnd(d->disabledOwner), TRUE);
                d->disabledOwner = 0;
            }
            DestroyWindow(h);
            SetLastError(error);
            return nullptr;
        }
        if ((cstyle & SS_TYPEMASK) == SS_ICON && vsim::EqualsCi(c.className, "Static") && c.text.IsNumber()) {
            // An icon static shows the icon of that number at the icon's size.
            HICON icon = LoadIconA(module, MAKEINTRESOURCEA(c.text.number));
            if (icon) {
                SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
                SetWindowPos(control, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        if (vsim::EqualsCi(c.className, "Button") && (cstyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            if (DialogState* d = Dialog(hd)) d->defaultId = c.id;
        if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!IsWindow(h)) return nullptr;

    HWND focus = FirstTabStop(hd);
    LRESULT init = SendMessageA(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    if (!IsWindow(h)) return nullptr;
    if (init && focus && IsWindow(focus) && (!(t->style & DS_CONTROL) || (t->style & WS_VISIBLE))) SetFocus(focus);
    if (!modal && (t->style & WS_VISIBLE) && !IsWindowVisible(h)) ShowWindow(h, SW_SHOWNORMAL);
    return h;
}

void ShowIfHidden(HWND h) {
    const Window* w = Wnd().Find(Raw(h));
    if (w && !w->Visible()) ShowWindow(h, SW_SHOWNORMAL);
}

// The modal loop: it shows the dialog when the queue first runs dry (or at the first
// timer message) and dispatches every message of the thread until EndDialog. WM_QUIT
// ends it too and is posted again for the loops around it.
INT_PTR RunModal(HWND h) {
    uintptr_t hd = Raw(h);
    bool firstEmpty = true;
    bool quit = false;
    WPARAM quitCode = 0;
    DialogState* d = Dialog(hd);
    if (d && !d->ended) {
        for (;;) {
            MSG msg;
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (firstEmpty) {
                    ShowIfHidden(h);
                    firstEmpty = false;
                }
                if (!GetMessageA(&msg, nullptr, 0, 0)) {
                    quit = true;
                    quitCode = msg.wParam;
                    break;
                }
            }
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            if (!IsWindow(h)) break;
            d = Dialog(hd);
            if (d && !d->ended && !IsDialogMessageA(h, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (!IsWindow(h)) break;
            d = Dialog(hd);
            if (!d || d->ended) break;
            if (firstEmpty && msg.message == WM_TIMER) {
                ShowIfHidden(h);
                firstEmpty = false;
            }
        }
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    d = Dialog(hd);
    INT_PTR result = d ? d->result : 0;
    if (d && d->disabledOwner) {
        if (Wnd().Find(d->disabledOwner)) EnableWindow(Hwnd(d->disabledOwner), TRUE);
        d->disabledOwner = 0;
    }
    if (IsWindow(h)) DestroyWindow(h);
    return result;
}

// What the dialog box class does with a message its dialog procedure left alone.
LRESULT DefaultDialog(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    uintptr_t hd = Raw(h);
    DialogState* d = Dialog(hd);
    switch (msg) {
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_CLOSE: {
        // Closing a dialog is its Cancel command (unless the Cancel button is disabled).
        HWND cancel = GetDlgItem(h, IDCANCEL);
        SetLastError(0);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        else
            MessageBeep(0);
        return 0;
    }
    case WM_GETFONT: {
        auto it = Ui().extras.find(hd);
        if (it != Ui().extras.end() && it->second.font) return static_cast<LRESULT>(it->second.font);
        return d ? static_cast<LRESULT>(d->font) : 0;
    }
    case WM_SETFONT: Ui().extras[hd].font = wParam; return 0;
    case DM_GETDEFID:
        if (!d || d->ended || !d->defaultId) return 0;
        return MAKELONG(d->defaultId, DC_HASDEFID);
    case DM_SETDEFID:
        if (d) d->defaultId = static_cast<int32_t>(wParam);
        return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_SYSCOMMAND:
        // The system menu's window commands; Close goes on to WM_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
        default: return DefWindowProcA(h, msg, wParam, lParam);
        }
    case WM_NCDESTROY:
        // The dialog's state stays for inspection; its font goes with it.
        if (d) {
            if (d->font) DeleteObject(reinterpret_cast<HGDIOBJ>(d->font));
            if (d->disabledOwner && Wnd().Find(d->disabledOwner)) EnableWindow(Hwnd(d->disabledOwner), TRUE);
            d->disabledOwner = 0;
            d->ended = true;
        }
        return DefWindowProcA(h, msg, wParam, lParam);
    default: return DefWindowProcA(h, msg, wParam, lParam);
    }
}

}  // namespace

// --- dialogs ---

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    uintptr_t h = Raw(hDlg);
    if (!Wnd().Find(h)) return 0;
    if (Msg == WM_SHOWWINDOW && wParam) Invalidate(h, Children::All);
    DialogState* d = Dialog(h);
    DLGPROC proc = d ? reinterpret_cast<DLGPROC>(d->procedure) : nullptr;
    if (!proc && !d && HasDialogSlots(h))
        proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    INT_PTR r = 0;
    if (proc) {
        if (HasDialogSlots(h)) SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
        r = proc(hDlg, Msg, wParam, lParam);
    }
    if (!Wnd().Find(h)) return r;
    if (Msg == WM_NCDESTROY) {
        DefaultDialog(hDlg, Msg, wParam, lParam);
        return r;
    }
    if (r) {
        if (DirectResult(Msg)) return r;
        return HasDialogSlots(h) ? GetWindowLongPtrA(hDlg, DWLP_MSGRESULT) : r;
    }
    return DefaultDialog(hDlg, Msg, wParam, lParam);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    HWND h = CreateFromTemplate(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam, true);
    if (!h) return -1;
    return RunModal(h);
}

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    return CreateFromTemplate(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam, false);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    uintptr_t h = Raw(hDlg);
    if (!Wnd().Find(h)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    DialogState* d = Dialog(h);
    if (!d) return FALSE;
    d->ended = true;
    d->result = nResult;
    if (d->disabledOwner) {
        uintptr_t owner = d->disabledOwner;
        d->disabledOwner = 0;
        if (Wnd().Find(owner)) EnableWindow(Hwnd(owner), TRUE);
    }
    if (Ui().focus && Wnd().IsDescendant(h, Ui().focus)) SetFocus(hDlg);
    // Hidden without WM_SHOWWINDOW, as SetWindowPos hides; the loop is woken to notice.
    SetWindowPos(hDlg, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    PostMessageA(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (!hDlg || !lpMsg || !Wnd().Find(Raw(hDlg))) return FALSE;
    if (lpMsg->message != WM_KEYDOWN) return FALSE;
    uintptr_t target = Raw(lpMsg->hwnd);
    if (target != Raw(hDlg) && !Wnd().IsDescendant(Raw(hDlg), target)) return FALSE;
    switch (lpMsg->wParam) {
    case VK_ESCAPE:
        SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
        return TRUE;
    case VK_RETURN: {
        DWORD dw = static_cast<DWORD>(SendMessageA(hDlg, DM_GETDEFID, 0, 0));
        HWND def = HIWORD(dw) == DC_HASDEFID ? GetDlgItem(hDlg, LOWORD(dw)) : nullptr;
        if (def) {
            if (IsWindowEnabled(def))
                SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(LOWORD(dw), BN_CLICKED), reinterpret_cast<LPARAM>(def));
        } else {
            SendMessageA(hDlg, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDOK)));
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    const Window* d = Wnd().Find(Raw(hDlg));
    if (!d) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    uintptr_t id = static_cast<uintptr_t>(static_cast<intptr_t>(nIDDlgItem));
    for (uintptr_t c : d->children) {
        const Window* w = Wnd().Find(c);
        // Identifiers are 32 bits wide in extended templates.
        if (w && static_cast<uint32_t>(w->id) == static_cast<uint32_t>(id)) return Hwnd(c);
    }
    Fail(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    const Window* w = Wnd().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!w->parent) return 0;
    return static_cast<int>(static_cast<int32_t>(w->id));
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SetWindowTextA(c, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c) {
        if (lpString && cchMax > 0) lpString[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(c, lpString, cchMax));
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    std::string text = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, text.c_str());
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    char text[64];
    if (lpTranslated) *lpTranslated = FALSE;
    if (!GetDlgItemTextA(hDlg, nIDDlgItem, text, sizeof text)) return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (bSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (v > 0xFFFFFFFFull) return 0;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (bSigned && v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SendMessageA(c, Msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    const Window* d = Wnd().Find(Raw(hDlg));
    if (!d) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    std::vector<uintptr_t> children = d->children;
    for (uintptr_t c : children) {
        const Window* w = Wnd().Find(c);
        if (!w) continue;
        int id = static_cast<int32_t>(w->id);
        if (id < nIDFirstButton || id > nIDLastButton) continue;
        SendMessageA(Hwnd(c), BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND c = GetDlgItem(hDlg, nIDButton);
    if (!c) return FALSE;
    SendMessageA(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    DialogState* d = Dialog(Raw(hDlg));
    if (!d) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!lpRect) return Fail(ERROR_INVALID_PARAMETER);
    lpRect->left = MulDivRound(lpRect->left, d->baseX, 4);
    lpRect->right = MulDivRound(lpRect->right, d->baseX, 4);
    lpRect->top = MulDivRound(lpRect->top, d->baseY, 8);
    lpRect->bottom = MulDivRound(lpRect->bottom, d->baseY, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits() { return MAKELONG(vsim::kSystemBaseX, vsim::kSystemBaseY); }

// --- geometry ---

namespace {

bool Mirrored(const Window& w) { return (w.exStyle & WS_EX_LAYOUTRTL) != 0; }

void Shift(uintptr_t h, int dx, int dy) {
    Window* w = Wnd().Find(h);
    if (!w) return;
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
    for (uintptr_t c : w->children) Shift(c, dx, dy);
}

// A point in a window's client area, in screen coordinates; a right-to-left window
// counts x from its right edge.
POINT ToScreen(const Window& w, POINT p) {
    POINT s;
    s.x = Mirrored(w) ? w.rect.right - p.x : w.rect.left + p.x;
    s.y = w.rect.top + p.y;
    return s;
}

POINT FromScreen(const Window& w, POINT s) {
    POINT p;
    p.x = Mirrored(w) ? w.rect.right - s.x : s.x - w.rect.left;
    p.y = s.y - w.rect.top;
    return p;
}

void PlaceInZOrder(uintptr_t h, HWND after) {
    auto& s = Wnd();
    Window* w = s.Find(h);
    if (!w || w->messageOnly) return;
    std::vector<uintptr_t>& list = w->parent ? s.Find(w->parent)->children : s.top;
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        s.BringToTop(h);
        if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (after == HWND_NOTOPMOST) w->exStyle &= ~static_cast<uint32_t>(WS_EX_TOPMOST);
        return;
    }
    auto at = std::find(list.begin(), list.end(), h);
    if (at == list.end()) return;
    list.erase(at);
    if (after == HWND_BOTTOM) {
        list.push_back(h);
        return;
    }
    auto pos = std::find(list.begin(), list.end(), Raw(after));
    list.insert(pos == list.end() ? list.end() : pos + 1, h);
}

}  // namespace

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    uintptr_t h = Raw(hWnd);
    Window* w = Wnd().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (h == vsim::kDesktopWindow) return Fail(ERROR_ACCESS_DENIED);
    if (w->Own() && !(uFlags & SWP_NOSENDCHANGING)) {
        // The window hears of the change first and may change its flags.
        WINDOWPOS pos = {hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
        SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        w = Wnd().Find(h);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        uFlags = pos.flags;
    }
    vsim::Rect old = w->rect;
    int width = (uFlags & SWP_NOSIZE) ? old.right - old.left : std::max(cx, 0);
    int height = (uFlags & SWP_NOSIZE) ? old.bottom - old.top : std::max(cy, 0);
    int left = old.left, top = old.top;
    if (!(uFlags & SWP_NOMOVE)) {
        const Window* p = w->parent ? Wnd().Find(w->parent) : nullptr;
        if (p && Mirrored(*p)) {
            // X is the distance of the window's far edge from the parent's right edge.
            left = p->rect.right - (X + width);
            top = p->rect.top + Y;
        } else if (p) {
            left = p->rect.left + X;
            top = p->rect.top + Y;
        } else {
            left = X;
            top = Y;
        }
    } else if (w->parent) {
        const Window* p = Wnd().Find(w->parent);
        if (p && Mirrored(*p)) left = old.right - width;  // a mirrored child grows to the left
    }
    bool moved = left != old.left || top != old.top;
    bool sized = width != old.right - old.left || height != old.bottom - old.top;
    int dx = left - old.left, dy = top - old.top;
    w->rect = {left, top, left + width, top + height};
    for (uintptr_t c : std::vector<uintptr_t>(w->children)) Shift(c, dx, dy);
    if (!(uFlags & SWP_NOZORDER)) PlaceInZOrder(h, hWndInsertAfter);
    w = Wnd().Find(h);
    if (uFlags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (uFlags & SWP_HIDEWINDOW) w->style &= ~static_cast<uint32_t>(WS_VISIBLE);
    bool own = w->Own();
    uintptr_t parent = w->parent;
    if (!(uFlags & SWP_NOREDRAW) && (moved || sized || (uFlags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)))) {
        Invalidate(h, Children::All);
        if (parent && (moved || sized)) Invalidate(parent, false);
    }
    if (own) {
        if (moved) {
            POINT origin = {left, top};
            if (parent)
                if (const Window* p = Wnd().Find(parent)) origin = FromScreen(*p, origin);
            SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        }
        if (sized && IsWindow(hWnd)) SendMessageA(hWnd, WM_SIZE, 0, MAKELPARAM(width, height));
    }
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    const Window* w = Wnd().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!lpRect) return Fail(ERROR_NOACCESS);
    *lpRect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    const Window* w = Wnd().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!lpPoint) return Fail(ERROR_NOACCESS);
    *lpPoint = FromScreen(*w, *lpPoint);
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    const Window* w = Wnd().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!lpPoint) return Fail(ERROR_NOACCESS);
    *lpPoint = ToScreen(*w, *lpPoint);
    return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    const Window* from = Wnd().Find(hWndFrom ? Raw(hWndFrom) : vsim::kDesktopWindow);
    const Window* to = Wnd().Find(hWndTo ? Raw(hWndTo) : vsim::kDesktopWindow);
    if (!from || !to) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    POINT zero = FromScreen(*to, ToScreen(*from, POINT{0, 0}));
    for (UINT i = 0; lpPoints && i < cPoints; ++i) lpPoints[i] = FromScreen(*to, ToScreen(*from, lpPoints[i]));
    SetLastError(0);
    return MAKELONG(LOWORD(zero.x), LOWORD(zero.y));
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc) return FALSE;
    *lprc = {xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
    if (!lprc) return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

// --- focus and activation ---

HWND WINAPI SetFocus(HWND hWnd) {
    auto& ui = Ui();
    uintptr_t previous = Wnd().Find(ui.focus) ? ui.focus : 0;
    uintptr_t h = Raw(hWnd);
    if (h) {
        const Window* w = Wnd().Find(h);
        if (!w) {
            Fail(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (!w->Own()) {
            Fail(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    if (h == previous) return Hwnd(previous);
    ui.focus = h;
    if (previous) SendMessageA(Hwnd(previous), WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (h && Wnd().Find(h)) SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(Hwnd(previous)), 0);
    return Hwnd(previous);
}

HWND WINAPI GetFocus() {
    uintptr_t f = Ui().focus;
    return Wnd().Find(f) ? Hwnd(f) : nullptr;
}

HWND WINAPI GetActiveWindow() {
    uintptr_t f = Wnd().foreground;
    const Window* w = Wnd().Find(f);
    return w && w->Own() ? Hwnd(f) : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
    HWND previous = GetActiveWindow();
    const Window* w = Wnd().Find(Raw(hWnd));
    if (!w || !w->Own()) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Wnd().foreground = Wnd().TopLevelOf(Raw(hWnd));
    return previous;
}

// --- the user, for tests ---

namespace vsim {

uintptr_t FindControl(WindowRef dialog, int id) {
    if (Wnd().Find(dialog.h)) return Raw(GetDlgItem(Hwnd(dialog.h), id));
    // A destroyed dialog: its record still lists its controls.
    const Window* d = Wnd().Record(dialog.h);
    if (!d) return 0;
    for (uintptr_t c : d->children) {
        const Window* w = Wnd().Record(c);
        if (w && static_cast<int32_t>(w->id) == id) return c;
    }
    return 0;
}

uintptr_t FindDialog(const std::string& templateName) {
    uintptr_t found = 0;
    for (const auto& kv : Ui().dialogs)
        if (!kv.second.ended && EqualsCi(kv.second.templateName, templateName) && Wnd().Find(kv.first))
            found = std::max(found, kv.first);
    return found;
}

bool CanTakeInput(WindowRef window) {
    const Window* w = Wnd().Find(window.h);
    if (!w || window.h == kDesktopWindow) return false;
    while (w) {
        if (!w->Visible() || (w->style & WS_DISABLED)) return false;
        w = w->parent ? Wnd().Find(w->parent) : nullptr;
    }
    return true;
}

bool ClickButton(WindowRef button) {
    if (!CanTakeInput(button)) return false;
    SendMessageA(Hwnd(button.h), BM_CLICK, 0, 0);
    return true;
}

bool PressButton(WindowRef dialog, int id) {
    uintptr_t c = FindControl(dialog, id);
    return c && ClickButton(c);
}

bool PressEnter(WindowRef dialog) {
    if (!CanTakeInput(dialog)) return false;
    MSG msg = {Hwnd(dialog.h), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    return IsDialogMessageA(Hwnd(dialog.h), &msg) != FALSE;
}

bool PressEscape(WindowRef dialog) {
    if (!CanTakeInput(dialog)) return false;
    MSG msg = {Hwnd(dialog.h), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    return IsDialogMessageA(Hwnd(dialog.h), &msg) != FALSE;
}

bool CloseBox(WindowRef window) {
    const Window* w = Wnd().Find(window.h);
    if (!w || !(w->style & WS_SYSMENU) || !CanTakeInput(window)) return false;
    auto it = Ui().extras.find(window.h);
    if (it != Ui().extras.end() && it->second.systemMenu) {
        UINT state = GetMenuState(reinterpret_cast<HMENU>(it->second.systemMenu), SC_CLOSE, MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return false;
    }
    SendMessageA(Hwnd(window.h), WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

std::string WindowText(WindowRef window) {
    if (!Wnd().Find(window.h)) {
        const Window* w = Wnd().Record(window.h);
        return w ? w->title : "";
    }
    int n = GetWindowTextLengthA(Hwnd(window.h));
    if (n <= 0) return "";
    std::string text(static_cast<size_t>(n) + 1, '\0');
    int got = GetWindowTextA(Hwnd(window.h), &text[0], n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

}  // namespace vsim
