// Message boxes answered by the scripted user, and the string table (LoadStringA).
//
// A message box is recorded with its owner, text, caption and flags. The scripted user
// answers it after vsim::ScriptedUser::readingTime of virtual time; meanwhile the box's
// own message loop dispatches what arrives, timers included, as on Windows. The answer is
// the first scripted answer that fits (by string id, the text being that string or that
// string used as a format, or by the exact text) and names one of the box's buttons; else
// the answer of the asking user (vsim::ScriptedUser::ask) when there is one; else the
// scripted default; else the box's default button (what Enter chooses).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "resources/host_resources.h"
#include "ui_internal.h"

using namespace vhost;

namespace {

std::vector<int> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
    }
}

int DefaultButton(UINT type) {
    std::vector<int> b = Buttons(type);
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < b.size() ? b[index] : b.front();
}

bool IsButton(UINT type, int answer) {
    std::vector<int> b = Buttons(type);
    return std::find(b.begin(), b.end(), answer) != b.end();
}

// Whether a text is what a printf-style format produces: each conversion (%s, %d,
// %02u, ...) stands for any text, "%%" for a percent sign.
bool MatchesFormat(const char* text, const char* format) {
    while (*format) {
        if (*format == '%' && format[1] == '%') {
            if (*text != '%') return false;
            ++text;
            format += 2;
            continue;
        }
        if (*format == '%') {
            const char* f = format + 1;
            while (*f && std::strchr("-+ #0123456789.lhIL", *f)) ++f;
            if (!*f) return false;
            const char* rest = f + 1;
            for (const char* t = text;; ++t) {
                if (MatchesFormat(t, rest)) return true;
                if (!*t) return false;
            }
        }
        if (*text != *format) return false;
        ++text;
        ++format;
    }
    return *text == '\0';
}

bool TextIsString(const std::string& text, unsigned id) {
    const vres::String* s = vres::FindString(id);
    if (!s) return false;
    return text == s->text || (std::strchr(s->text, '%') && MatchesFormat(text.c_str(), s->text));
}

// The string-table id of a shown text: an exact match first, then a format.
unsigned TextId(const std::string& text) {
    const vres::Catalogue& all = vres::All();
    for (size_t i = 0; i < all.stringCount; ++i)
        if (text == all.strings[i].text) return all.strings[i].id;
    for (size_t i = 0; i < all.stringCount; ++i)
        if (std::strchr(all.strings[i].text, '%') && MatchesFormat(text.c_str(), all.strings[i].text))
            return all.strings[i].id;
    return 0;
}

}  // namespace

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    uintptr_t owner = Raw(hWnd);
    if (owner && !Wnd().Find(owner)) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (Buttons(uType).empty()) {
        Fail(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    auto& ui = Ui();
    vsim::MessageBoxRecord record;
    record.owner = owner;
    record.text = lpText ? lpText : "";
    record.caption = lpCaption ? lpCaption : "Error";
    record.flags = uType;
    record.textId = TextId(record.text);
    record.opened = Clock();

    int answer = 0;
    for (auto& a : ui.user.answers) {
        if (a.times == 0 || !IsButton(uType, a.answer)) continue;
        bool fits = (a.textId && TextIsString(record.text, a.textId)) || (!a.text.empty() && a.text == record.text);
        if (!fits) continue;
        answer = a.answer;
        record.scripted = true;
        if (a.times > 0) --a.times;
        break;
    }
    if (!answer && ui.user.ask) {
        int asked = ui.user.ask(record);
        if (IsButton(uType, asked)) answer = asked;
    }
    if (!answer) answer = IsButton(uType, ui.user.defaultAnswer) ? ui.user.defaultAnswer : DefaultButton(uType);
    size_t index = ui.messageBoxes.size();
    ui.messageBoxes.push_back(record);

    // The box: a dialog window owned by the owner's top-level window, which it disables.
    uintptr_t top = owner ? Wnd().TopLevelOf(owner) : 0;
    bool disabled = false;
    if (top && Wnd().Find(top)->Own() && IsWindowEnabled(Hwnd(top))) {
        EnableWindow(Hwnd(top), FALSE);
        disabled = true;
    }
    const vsim::Rect& screen = Wnd().desktop.rect;
    HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME, "#32770", record.caption.c_str(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, (screen.right - 300) / 2,
                               (screen.bottom - 140) / 2, 300, 140, Hwnd(top), nullptr, nullptr, nullptr);
    if (box) Wnd().foreground = Raw(box);

    ++Ui().openMessageBoxes;
    uint64_t deadline = Clock() + Ui().user.readingTime;
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        MSG msg;
        while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (quit || !Ui().Idle(vsim::Current(), deadline)) break;
    }
    --Ui().openMessageBoxes;
    if (box && IsWindow(box)) DestroyWindow(box);
    if (disabled && Wnd().Find(top)) EnableWindow(Hwnd(top), TRUE);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));

    auto& r = Ui().messageBoxes[index];
    r.answer = answer;
    r.closed = Clock();
    return answer;
}

BOOL WINAPI MessageBeep(UINT uType) { return TRUE; }

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lpBuffer[0] = '\0';
    if (!IsProgramModule(hInstance)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    std::string text;
    auto over = Ui().stringOverrides.find(uID);
    if (over != Ui().stringOverrides.end()) {
        text = over->second;
    } else if (const vres::String* s = vres::FindString(uID)) {
        text.assign(s->text, s->size);
    } else {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Cut to the buffer, never inside a character (the texts are UTF-8 on this host).
    size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(lpBuffer, text.data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}
