// What the host window manager's parts (dialogs, controls, menus, GDI, timers,
// message boxes) share. Not part of the Win32 surface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "common.h"

namespace vhost {

inline vsim::WindowsState& Wnd() { return vsim::Current().windows; }
inline vsim::UiState& Ui() { return vsim::Current().windows.ui; }
inline uint64_t& Clock() { return vsim::Current().system.tickCount; }

template <class T>
inline uintptr_t Raw(T* h) {
    return reinterpret_cast<uintptr_t>(h);
}
inline HWND Hwnd(uintptr_t h) { return reinterpret_cast<HWND>(h); }

// Whether a module handle names the running program (whose resources the host has).
inline bool IsProgramModule(HINSTANCE h) { return !h || Raw(h) == Wnd().programModule; }

// MulDiv: a * b / c rounded half away from zero.
int MulDivRound(int a, int b, int c);

// The procedure of a system window class (the dialog box class, the standard and
// common controls); DefWindowProcA for the others. controls.cpp
WNDPROC SystemClassProcedure(const std::string& className);

// Painting (gdi.cpp). A window that is invalid gets WM_PAINT at the next pause, or at
// once from PaintNow. Children follow their parent unless it clips them
// (WS_CLIPCHILDREN) or `children` says otherwise.
enum class Children { None, Implicit, All };
void Invalidate(uintptr_t window, Children children);
inline void Invalidate(uintptr_t window, bool children) {
    Invalidate(window, children ? Children::Implicit : Children::None);
}
void PaintNow(uintptr_t window);
void RecordText(HDC dc, const std::string& text);
void RecordIcon(HDC dc, uintptr_t icon, int x, int y);
// A font object from a description (dialog fonts). Not a stock object.
uintptr_t NewFont(const vsim::LogFont& font);

// Icons (gdi.cpp): the program's icon resource, shared as LoadIconA shares it.
uintptr_t ProgramIcon(unsigned number);

// Pixels a text takes in the dialog font (list-view column sizing).
int TextWidth(const std::string& text);

}  // namespace vhost
