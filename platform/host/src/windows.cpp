// Windows, window classes and messages over the simulated machine's window table.
// Another program's window records what the program sends or posts to it and reacts
// as described (it closes on WM_CLOSE or ignores it); the program's own windows run
// their procedures, sent messages at once and posted ones through the thread's queue.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "ui_internal.h"

using vhost::Fail;

namespace {

using vsim::Delivery;
using vsim::ReceivedMessage;
using vsim::Window;
using vsim::WindowClass;

vsim::WindowsState& W() { return vsim::Current().windows; }
uintptr_t Raw(HWND h) { return reinterpret_cast<uintptr_t>(h); }
HWND Hwnd(uintptr_t h) { return reinterpret_cast<HWND>(h); }

// The system classes' procedures (the dialog box class, the controls) belong to the
// dialog manager (dialogs.cpp, controls.cpp).
WNDPROC SystemProcedure(const std::string& className) { return vhost::SystemClassProcedure(className); }

WNDPROC ProcedureOf(const WindowClass& c) {
    return c.procedure ? reinterpret_cast<WNDPROC>(c.procedure) : SystemProcedure(c.name);
}

vsim::Procedure Untyped(WNDPROC p) { return reinterpret_cast<vsim::Procedure>(p); }

// A class name argument: a text, or an atom in the low word.
std::optional<std::string> ClassNameArg(LPCSTR name) {
    if (!name) return std::nullopt;
    if (IS_INTRESOURCE(name)) return W().AtomName(LOWORD(name));
    return std::string(name);
}

LRESULT CallOwn(uintptr_t h, UINT msg, WPARAM wParam, LPARAM lParam) {
    const Window* w = W().Find(h);
    if (!w) return 0;
    WNDPROC proc = w->procedure ? reinterpret_cast<WNDPROC>(w->procedure) : DefWindowProcA;
    return proc(Hwnd(h), msg, wParam, lParam);
}

bool TextParameter(UINT msg) { return msg == WM_SETTEXT || msg == WM_WININICHANGE || msg == WM_DEVMODECHANGE; }

// Messages whose parameters point into the sender's memory cannot be posted to another
// process: Windows refuses them instead of passing a pointer that means nothing there.
bool SyncOnly(UINT msg, LPARAM lParam) {
    if (msg == WM_SETTEXT || msg == WM_GETTEXT) return true;
    return TextParameter(msg) && lParam != 0;
}

ReceivedMessage Incoming(UINT msg, WPARAM wParam, LPARAM lParam, Delivery how) {
    ReceivedMessage m;
    m.msg = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.how = how;
    if (TextParameter(msg) && lParam) {
        m.lParamText = std::string(reinterpret_cast<const char*>(lParam));
        m.lParam = 0;
    }
    return m;
}

// A message sent to another program's window: its default handling of the text messages,
// then its recorded reaction.
LRESULT SendToOther(uintptr_t h, ReceivedMessage m, WPARAM wParam, LPARAM lParam) {
    Window* w = W().Find(h);
    std::optional<LRESULT> answer;
    if (m.msg == WM_GETTEXT) {
        answer = (wParam && lParam) ? vsim::CopyOut(w->title, reinterpret_cast<char*>(lParam), wParam) : 0;
    } else if (m.msg == WM_GETTEXTLENGTH) {
        answer = static_cast<LRESULT>(w->title.size());
    } else if (m.msg == WM_SETTEXT && h != vsim::kDesktopWindow) {
        w->title = m.lParamText.value_or("");
        answer = TRUE;
    }
    LRESULT result = W().DeliverToOther(h, std::move(m));
    return answer ? *answer : result;
}

void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, Delivery how, UINT flags, UINT timeout) {
    // Every top-level window, in z-order; a window that closes on the way is passed over.
    std::vector<uintptr_t> targets = W().top;
    for (uintptr_t h : targets) {
        Window* w = W().Find(h);
        if (!w) continue;
        if (w->Own()) {
            if (how == Delivery::Posted)
                W().queue.push_back({h, msg, wParam, lParam});
            else
                CallOwn(h, msg, wParam, lParam);
            continue;
        }
        ReceivedMessage m = Incoming(msg, wParam, lParam, how);
        m.broadcast = true;
        m.flags = flags;
        m.timeout = timeout;
        W().DeliverToOther(h, std::move(m));
    }
}

const char* ShowCommandName(int cmd) {
    static const char* const names[] = {"SW_HIDE",        "SW_SHOWNORMAL",      "SW_SHOWMINIMIZED", "SW_SHOWMAXIMIZED",
                                        "SW_SHOWNOACTIVATE", "SW_SHOW",         "SW_MINIMIZE",      "SW_SHOWMINNOACTIVE",
                                        "SW_SHOWNA",      "SW_RESTORE",         "SW_SHOWDEFAULT",   "SW_FORCEMINIMIZE"};
    return names[cmd];
}

void SendDestroy(uintptr_t h) {
    CallOwn(h, WM_DESTROY, 0, 0);
    const Window* w = W().Find(h);
    if (!w) return;
    std::vector<uintptr_t> children = w->children;
    for (uintptr_t c : children) SendDestroy(c);
}

void SendNcDestroy(uintptr_t h) {
    const Window* w = W().Find(h);
    if (!w) return;
    std::vector<uintptr_t> children = w->children;
    for (uintptr_t c : children) SendNcDestroy(c);
    CallOwn(h, WM_NCDESTROY, 0, 0);
}

void MarkDestroying(uintptr_t h) {
    Window* w = W().Find(h);
    if (!w) return;
    w->destroying = true;
    std::vector<uintptr_t> children = w->children;
    for (uintptr_t c : children) MarkDestroying(c);
}

// Destroys one of the program's windows the way Windows does: the windows it owns first,
// then WM_DESTROY from the window down to its children and WM_NCDESTROY back up.
void Destroy(uintptr_t h) {
    std::vector<uintptr_t> owned;
    for (const auto& kv : W().windows)
        if (kv.second.owner == h && kv.second.Own() && !kv.second.destroying) owned.push_back(kv.first);
    for (uintptr_t o : owned)
        if (W().Find(o)) Destroy(o);
    MarkDestroying(h);
    SendDestroy(h);
    SendNcDestroy(h);
    W().Remove(h);
}

bool Matches(const vsim::QueuedMessage& q, uintptr_t filter, UINT minMsg, UINT maxMsg) {
    if (filter == static_cast<uintptr_t>(-1)) {
        if (q.window) return false;
    } else if (filter && q.window != filter && !W().IsDescendant(filter, q.window)) {
        return false;
    }
    if ((minMsg || maxMsg) && (q.msg < minMsg || q.msg > maxMsg)) return false;
    return true;
}

void Fill(LPMSG out, uintptr_t h, UINT msg, WPARAM wParam, LPARAM lParam) {
    out->hwnd = Hwnd(h);
    out->message = msg;
    out->wParam = wParam;
    out->lParam = lParam;
    out->time = 0;
    out->pt = {0, 0};
}

// The first queued message that passes the filter; WM_QUIT comes after the posted messages
// and passes every filter.
bool Take(LPMSG out, uintptr_t filter, UINT minMsg, UINT maxMsg, bool remove) {
    auto& queue = W().queue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, filter, minMsg, maxMsg)) continue;
        Fill(out, it->window, it->msg, static_cast<WPARAM>(it->wParam), static_cast<LPARAM>(it->lParam));
        if (remove) queue.erase(it);
        return true;
    }
    if (W().quitPosted) {
        Fill(out, 0, WM_QUIT, static_cast<WPARAM>(W().quitCode), 0);
        if (remove) W().quitPosted = false;
        return true;
    }
    return false;
}

bool ValidFilter(HWND hWnd) {
    return !hWnd || Raw(hWnd) == static_cast<uintptr_t>(-1) || W().Find(Raw(hWnd));
}

LONG_PTR GetLong(HWND hWnd, int index, size_t size) {
    Window* w = W().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    bool narrow = size < sizeof(LONG_PTR);
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC:
        if (narrow) return Fail(ERROR_INVALID_INDEX);
        if (!w->Own()) return Fail(ERROR_ACCESS_DENIED);
        return reinterpret_cast<LONG_PTR>(w->procedure ? w->procedure : Untyped(DefWindowProcA));
    case GWLP_HINSTANCE:
        if (narrow) return Fail(ERROR_INVALID_INDEX);
        return static_cast<LONG_PTR>(w->module);
    case GWLP_HWNDPARENT:
        if (narrow) return Fail(ERROR_INVALID_INDEX);
        return static_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + size > w->extraBytes.size()) return Fail(ERROR_INVALID_INDEX);
    if (narrow) {
        LONG v;
        std::memcpy(&v, w->extraBytes.data() + index, sizeof v);
        return v;
    }
    LONG_PTR v;
    std::memcpy(&v, w->extraBytes.data() + index, sizeof v);
    return v;
}

LONG_PTR SetLong(HWND hWnd, int index, LONG_PTR value, size_t size) {
    uintptr_t h = Raw(hWnd);
    Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (h == vsim::kDesktopWindow) return Fail(ERROR_ACCESS_DENIED);
    bool narrow = size < sizeof(LONG_PTR);
    LONG_PTR previous = 0;
    switch (index) {
    case GWL_STYLE:
        previous = static_cast<LONG>(w->style);
        w->style = static_cast<uint32_t>(value);
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<uint32_t>(value);
        return previous;
    case GWLP_ID:
        previous = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<uintptr_t>(value);
        return previous;
    case GWLP_USERDATA:
        previous = w->userData;
        w->userData = value;
        return previous;
    case GWLP_WNDPROC:
        if (narrow) return Fail(ERROR_INVALID_INDEX);
        // Another process's procedure cannot be replaced from here.
        if (!w->Own()) return Fail(ERROR_ACCESS_DENIED);
        previous = reinterpret_cast<LONG_PTR>(w->procedure ? w->procedure : Untyped(DefWindowProcA));
        w->procedure = reinterpret_cast<vsim::Procedure>(value);
        return previous;
    case GWLP_HINSTANCE:
        if (narrow) return Fail(ERROR_INVALID_INDEX);
        previous = static_cast<LONG_PTR>(w->module);
        w->module = static_cast<uintptr_t>(value);
        return previous;
    case GWLP_HWNDPARENT:
        if (narrow) return Fail(ERROR_INVALID_INDEX);
        // For a top-level window this is its owner.
        previous = static_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        if (!w->parent) w->owner = static_cast<uintptr_t>(value);
        return previous;
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + size > w->extraBytes.size()) return Fail(ERROR_INVALID_INDEX);
    if (narrow) {
        LONG old;
        LONG v = static_cast<LONG>(value);
        std::memcpy(&old, w->extraBytes.data() + index, sizeof old);
        std::memcpy(w->extraBytes.data() + index, &v, sizeof v);
        return old;
    }
    std::memcpy(&previous, w->extraBytes.data() + index, sizeof previous);
    std::memcpy(w->extraBytes.data() + index, &value, sizeof value);
    return previous;
}

}  // namespace

// --- Classes ---

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass) return static_cast<ATOM>(Fail(ERROR_NOACCESS));
    if (!lpWndClass->lpszClassName) return static_cast<ATOM>(Fail(ERROR_INVALID_PARAMETER));
    std::string name = IS_INTRESOURCE(lpWndClass->lpszClassName)
                           ? "#" + std::to_string(LOWORD(lpWndClass->lpszClassName))
                           : std::string(lpWndClass->lpszClassName);
    // Class names are atoms: at most 255 characters.
    if (name.empty() || name.size() > 255) return static_cast<ATOM>(Fail(ERROR_INVALID_PARAMETER));
    if (lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0) return static_cast<ATOM>(Fail(ERROR_INVALID_PARAMETER));
    // Windows 95, 98 and Me refuse more than 40 extra bytes.
    if (vsim::Current().system.IsWin9x() && (lpWndClass->cbClsExtra > 40 || lpWndClass->cbWndExtra > 40))
        return static_cast<ATOM>(Fail(ERROR_INVALID_PARAMETER));
    auto& s = W();
    // A class without a module belongs to the calling program.
    uintptr_t module = lpWndClass->hInstance ? reinterpret_cast<uintptr_t>(lpWndClass->hInstance) : s.programModule;
    if (s.FindLocalClass(name, module)) return static_cast<ATOM>(Fail(ERROR_CLASS_ALREADY_EXISTS));
    for (const auto& c : s.classes)
        if (!c.system && (c.style & CS_GLOBALCLASS) && vsim::EqualsCi(c.name, name))
            return static_cast<ATOM>(Fail(ERROR_CLASS_ALREADY_EXISTS));
    WindowClass c;
    c.name = name;
    c.module = module;
    c.style = lpWndClass->style;
    c.procedure = Untyped(lpWndClass->lpfnWndProc);
    c.classExtraBytes = lpWndClass->cbClsExtra;
    c.windowExtraBytes = lpWndClass->cbWndExtra;
    c.icon = reinterpret_cast<uintptr_t>(lpWndClass->hIcon);
    c.cursor = reinterpret_cast<uintptr_t>(lpWndClass->hCursor);
    c.background = reinterpret_cast<uintptr_t>(lpWndClass->hbrBackground);
    if (lpWndClass->lpszMenuName) {
        if (IS_INTRESOURCE(lpWndClass->lpszMenuName))
            c.menuId = LOWORD(lpWndClass->lpszMenuName);
        else
            c.menuName = lpWndClass->lpszMenuName;
    }
    c.atom = s.ClassAtomFor(name);
    if (!c.atom) return static_cast<ATOM>(Fail(ERROR_NOT_ENOUGH_MEMORY));
    s.classes.push_back(std::move(c));
    return s.classes.back().atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
    auto name = ClassNameArg(lpClassName);
    if (!name) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    auto& s = W();
    uintptr_t module = hInstance ? reinterpret_cast<uintptr_t>(hInstance) : s.programModule;
    WindowClass* c = s.FindLocalClass(*name, module);
    if (!c) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    for (const auto& kv : s.windows)
        if (kv.second.Own() && vsim::EqualsCi(kv.second.className, c->name)) return Fail(ERROR_CLASS_HAS_WINDOWS);
    s.classes.remove_if([&](const WindowClass& x) { return &x == c; });
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    auto name = ClassNameArg(lpClassName);
    if (!name) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    WindowClass* c = W().FindClass(*name, reinterpret_cast<uintptr_t>(hInstance));
    if (!c) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    if (!lpWndClass) return Fail(ERROR_NOACCESS);
    lpWndClass->style = c->style;
    lpWndClass->lpfnWndProc = ProcedureOf(*c);
    lpWndClass->cbClsExtra = c->classExtraBytes;
    lpWndClass->cbWndExtra = c->windowExtraBytes;
    lpWndClass->hInstance = c->system ? nullptr : reinterpret_cast<HINSTANCE>(c->module);
    lpWndClass->hIcon = reinterpret_cast<HICON>(c->icon);
    lpWndClass->hCursor = reinterpret_cast<HCURSOR>(c->cursor);
    lpWndClass->hbrBackground = reinterpret_cast<HBRUSH>(c->background);
    lpWndClass->lpszMenuName =
        c->menuId ? MAKEINTRESOURCEA(c->menuId) : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    lpWndClass->lpszClassName = lpClassName;
    return c->atom;
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    const Window* w = W().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (nMaxCount <= 0) return 0;
    if (!lpClassName) return Fail(ERROR_NOACCESS);
    return static_cast<int>(vsim::CopyOut(w->className, lpClassName, static_cast<size_t>(nMaxCount)));
}

// --- Windows ---

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
    auto& s = W();
    auto name = ClassNameArg(lpClassName);
    uintptr_t module = hInstance ? reinterpret_cast<uintptr_t>(hInstance) : s.programModule;
    const WindowClass* c = name ? s.FindClass(*name, module) : nullptr;
    if (!c) {
        Fail(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window w;
    w.program = vsim::Program::Self;
    w.messageOnly = hWndParent == HWND_MESSAGE;
    uintptr_t parent = w.messageOnly ? 0 : Raw(hWndParent);
    if (dwStyle & WS_CHILD) {
        if (!hWndParent) {
            Fail(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        if (parent && !s.Find(parent)) {
            Fail(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        w.parent = parent;
    } else if (parent) {
        // A top-level window created with a parent is owned by that window's top-level window.
        if (!s.Find(parent)) {
            Fail(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (parent != vsim::kDesktopWindow) w.owner = s.TopLevelOf(parent);
    }
    // Geometry in screen coordinates; a child's position counts from its parent's corner
    // (windows here have no frame, so the client area is the whole window).
    vsim::Rect origin;
    if (w.parent) origin = s.Find(w.parent)->rect;
    bool topLevel = !w.parent && !w.messageOnly;
    if (X == CW_USEDEFAULT) {
        X = topLevel ? 32 : 0;
        Y = topLevel ? 32 : 0;
    }
    if (nWidth == CW_USEDEFAULT) {
        nWidth = topLevel ? 640 : 0;
        nHeight = topLevel ? 480 : 0;
    }
    w.rect = {origin.left + X, origin.top + Y, origin.left + X + nWidth, origin.top + Y + nHeight};
    w.className = c->name;
    w.title = lpWindowName ? lpWindowName : "";
    // Shown only after WM_CREATE, as Windows does.
    w.style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    w.exStyle = dwExStyle;
    w.id = (dwStyle & WS_CHILD) ? reinterpret_cast<uintptr_t>(hMenu) : 0;
    w.module = reinterpret_cast<uintptr_t>(hInstance);
    w.procedure = Untyped(ProcedureOf(*c));
    w.extraBytes.assign(static_cast<size_t>(c->windowExtraBytes), 0);
    uintptr_t h = s.Insert(std::move(w), true).handle;

    CREATESTRUCTA cs = {lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                        static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
    if (!CallOwn(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        CallOwn(h, WM_NCDESTROY, 0, 0);
        W().Remove(h);
        return nullptr;
    }
    if (CallOwn(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (W().Find(h)) Destroy(h);
        return nullptr;
    }
    if (!W().Find(h)) return nullptr;
    if (dwStyle & WS_VISIBLE) ShowWindow(Hwnd(h), SW_SHOW);
    return Hwnd(h);
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    uintptr_t h = Raw(hWnd);
    const Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // The desktop and other programs' windows are not the program's to destroy.
    if (h == vsim::kDesktopWindow || !w->Own()) return Fail(ERROR_ACCESS_DENIED);
    if (w->destroying) return TRUE;
    Destroy(h);
    return TRUE;
}

HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
    auto& s = W();
    std::optional<std::string> className;
    if (lpszClass) {
        className = ClassNameArg(lpszClass);
        if (!className) return nullptr;  // an atom that names no class: no window has it
    }
    std::vector<uintptr_t> candidates;
    uintptr_t parent = Raw(hWndParent);
    if (!hWndParent || parent == vsim::kDesktopWindow) {
        candidates = s.top;
        // Without parent and start window the message-only windows are searched too.
        if (!hWndParent && !hWndChildAfter) candidates.insert(candidates.end(), s.messageOnly.begin(), s.messageOnly.end());
    } else if (hWndParent == HWND_MESSAGE) {
        candidates = s.messageOnly;
    } else {
        const Window* p = s.Find(parent);
        if (!p) {
            Fail(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        candidates = p->children;
    }
    size_t start = 0;
    if (hWndChildAfter) {
        size_t i = 0;
        while (i < candidates.size() && candidates[i] != Raw(hWndChildAfter)) ++i;
        if (i == candidates.size()) return nullptr;
        start = i + 1;
    }
    for (size_t i = start; i < candidates.size(); ++i) {
        const Window* w = s.Find(candidates[i]);
        if (!w) continue;
        if (className && !vsim::EqualsCi(w->className, *className)) continue;
        if (lpszWindow && !vsim::EqualsCi(w->title, lpszWindow)) continue;
        return Hwnd(candidates[i]);
    }
    return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

HWND WINAPI GetDesktopWindow() { return Hwnd(vsim::kDesktopWindow); }

HWND WINAPI GetParent(HWND hWnd) {
    const Window* w = W().Find(Raw(hWnd));
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->parent) return Hwnd(w->parent);
    // A pop-up window answers with its owner.
    return (w->style & WS_POPUP) ? Hwnd(w->owner) : nullptr;
}

HWND WINAPI GetForegroundWindow() {
    uintptr_t h = W().foreground;
    return h && W().Find(h) ? Hwnd(h) : nullptr;
}

BOOL WINAPI IsWindow(HWND hWnd) { return hWnd && W().Find(Raw(hWnd)) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND hWnd) { return W().IsVisible(Raw(hWnd)) ? TRUE : FALSE; }

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    const Window* w = W().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    uintptr_t h = Raw(hWnd);
    Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (bEnable)
        w->style &= ~static_cast<uint32_t>(WS_DISABLED);
    else
        w->style |= WS_DISABLED;
    if (w->Own() && wasDisabled == static_cast<bool>(bEnable)) CallOwn(h, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    uintptr_t h = Raw(hWnd);
    Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (nCmdShow < 0 || nCmdShow > SW_MAX) return Fail(ERROR_INVALID_PARAMETER);
    bool was = w->Visible();
    if (h == vsim::kDesktopWindow) return was;
    bool show = nCmdShow != SW_HIDE;
    if (w->Own() && was != show) {
        CallOwn(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        w = W().Find(h);
        if (!w) return was;
        // The change of position that shows or hides the window comes next; the window
        // may take the showing out of it and stay hidden.
        WINDOWPOS pos = {hWnd, nullptr, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                         w->rect.bottom - w->rect.top,
                         UINT(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW))};
        CallOwn(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        w = W().Find(h);
        if (!w) return was;
        if (show && !(pos.flags & SWP_SHOWWINDOW)) return was;
    }
    uint32_t style = w->style;
    switch (nCmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        style = (style | WS_MINIMIZE) & ~static_cast<uint32_t>(WS_MAXIMIZE);
        break;
    case SW_SHOWMAXIMIZED:
        style = (style | WS_MAXIMIZE) & ~static_cast<uint32_t>(WS_MINIMIZE);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        style &= ~static_cast<uint32_t>(WS_MINIMIZE | WS_MAXIMIZE);
        break;
    default: break;
    }
    w->style = show ? (style | WS_VISIBLE) : (style & ~static_cast<uint32_t>(WS_VISIBLE));
    if (!w->Own()) w->showCommand = ShowCommandName(nCmdShow);
    return was ? TRUE : FALSE;
}

BOOL WINAPI BringWindowToTop(HWND hWnd) {
    if (!W().Find(Raw(hWnd))) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    W().BringToTop(Raw(hWnd));
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    const Window* w = W().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (w->messageOnly) return FALSE;
    uintptr_t top = W().TopLevelOf(Raw(hWnd));
    W().foreground = top;
    W().BringToTop(top);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    const Window* w = W().Find(Raw(hWnd));
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!lpRect) return Fail(ERROR_NOACCESS);
    *lpRect = {w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
    return TRUE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    uintptr_t h = Raw(hWnd);
    const Window* w = W().Find(h);
    if (!w) {
        if (lpString && nMaxCount > 0) lpString[0] = '\0';
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    }
    if (nMaxCount <= 0) return 0;
    if (!lpString) return Fail(ERROR_NOACCESS);
    // The program's own windows answer WM_GETTEXT; another program's text is read directly.
    if (w->Own()) return static_cast<int>(CallOwn(h, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
    return static_cast<int>(vsim::CopyOut(w->title, lpString, static_cast<size_t>(nMaxCount)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    uintptr_t h = Raw(hWnd);
    const Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (w->Own()) return static_cast<int>(CallOwn(h, WM_GETTEXTLENGTH, 0, 0));
    return static_cast<int>(w->title.size());
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    uintptr_t h = Raw(hWnd);
    const Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (h == vsim::kDesktopWindow) return Fail(ERROR_ACCESS_DENIED);
    LPARAM text = reinterpret_cast<LPARAM>(lpString);
    if (w->Own()) return static_cast<BOOL>(CallOwn(h, WM_SETTEXT, 0, text));
    return static_cast<BOOL>(SendToOther(h, Incoming(WM_SETTEXT, 0, text, Delivery::Sent), 0, text));
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) { return static_cast<LONG>(GetLong(hWnd, nIndex, sizeof(LONG))); }
LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    return static_cast<LONG>(SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG)));
}
LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) { return GetLong(hWnd, nIndex, sizeof(LONG_PTR)); }
LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}

// --- Window procedures ---

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = W().Find(Raw(hWnd));
    if (!w) return 0;
    switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_GETTEXT:
        if (!wParam || !lParam) return 0;
        return static_cast<LRESULT>(vsim::CopyOut(w->title, reinterpret_cast<char*>(lParam), wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->title.size());
    case WM_SETTEXT: w->title = lParam ? reinterpret_cast<const char*>(lParam) : ""; return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETICON: {
        uintptr_t& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        uintptr_t previous = slot;
        slot = static_cast<uintptr_t>(lParam);
        return static_cast<LRESULT>(previous);
    }
    case WM_GETICON: return static_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
    }
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

// --- Messages ---

UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
    // Message names are atoms: 1 to 255 characters.
    if (!lpString || !*lpString || std::strlen(lpString) > 255) return Fail(ERROR_INVALID_PARAMETER);
    UINT id = W().RegisterMessage(lpString);
    if (!id) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    return id;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        Broadcast(Msg, wParam, lParam, Delivery::Sent, 0, 0);
        return TRUE;
    }
    uintptr_t h = Raw(hWnd);
    const Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (w->Own()) return CallOwn(h, Msg, wParam, lParam);
    return SendToOther(h, Incoming(Msg, wParam, lParam, Delivery::Sent), wParam, lParam);
}

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                   PDWORD_PTR lpdwResult) {
    if (hWnd == HWND_BROADCAST) {
        Broadcast(Msg, wParam, lParam, Delivery::Timed, fuFlags, uTimeout);
        if (lpdwResult) *lpdwResult = 1;
        return TRUE;
    }
    uintptr_t h = Raw(hWnd);
    const Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    LRESULT result;
    if (w->Own()) {
        result = CallOwn(h, Msg, wParam, lParam);
    } else {
        ReceivedMessage m = Incoming(Msg, wParam, lParam, Delivery::Timed);
        m.flags = fuFlags;
        m.timeout = uTimeout;
        result = SendToOther(h, std::move(m), wParam, lParam);
    }
    if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(result);
    return TRUE;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        if (SyncOnly(Msg, lParam)) return Fail(ERROR_MESSAGE_SYNC_ONLY);
        Broadcast(Msg, wParam, lParam, Delivery::Posted, 0, 0);
        return TRUE;
    }
    auto& s = W();
    uintptr_t h = Raw(hWnd);
    if (!hWnd) {
        // A message to the thread itself.
        s.queue.push_back({0, Msg, wParam, lParam});
        return TRUE;
    }
    const Window* w = s.Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (w->Own()) {
        s.queue.push_back({h, Msg, wParam, lParam});
        return TRUE;
    }
    if (SyncOnly(Msg, lParam)) return Fail(ERROR_MESSAGE_SYNC_ONLY);
    s.DeliverToOther(h, Incoming(Msg, wParam, lParam, Delivery::Posted));
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        SetLastError(ERROR_NOACCESS);
        return -1;
    }
    if (!ValidFilter(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        if (Take(lpMsg, Raw(hWnd), wMsgFilterMin, wMsgFilterMax, true)) return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        auto& wait = W().waitForMessage;
        if (!wait || !wait()) break;
    }
    // Nothing can arrive any more: the only thread would wait forever.
    Fill(lpMsg, 0, WM_QUIT, 0, 0);
    return FALSE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg) return Fail(ERROR_NOACCESS);
    if (!ValidFilter(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return Take(lpMsg, Raw(hWnd), wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg) return 0;
    // A timer message with a procedure goes to that procedure.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
        return 0;
    }
    if (!lpMsg->hwnd) return 0;
    uintptr_t h = Raw(lpMsg->hwnd);
    const Window* w = W().Find(h);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!w->Own()) return Fail(ERROR_WINDOW_OF_OTHER_THREAD);
    return CallOwn(h, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    // Key messages count as translated; the simulated keyboard produces no characters.
    if (!lpMsg) return FALSE;
    UINT m = lpMsg->message;
    return (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) ? TRUE : FALSE;
}

VOID WINAPI PostQuitMessage(int nExitCode) {
    W().quitPosted = true;
    W().quitCode = nExitCode;
}
