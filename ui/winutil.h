// Window helpers of the dialogs: centring, placing a page over its placeholder, the
// window icon, the cursor and the program's message boxes.
#pragma once

#include <string>

#include "platform/win.h"
#include "resources/resource.h"

class CStringLoader;

// Moves a window, keeping its size, z-order and activation, so that it is centred on
// the reference window (the desktop when none): left = reference left + reference
// width / 2 - window width / 2 (whole-number halves), likewise for the top; a negative
// left or top becomes 0. Returns 0 for no window, else the result of the move.
BOOL CenterWindow(HWND hWnd, HWND hReference = nullptr);

// Moves a page onto the rectangle of a placeholder control of the parent dialog,
// without repainting.
BOOL PlacePage(HWND hPage, HWND hPlaceholder, HWND hParent);

// Loads an icon from the dialog's module and makes it the dialog's icon of that size
// (ICON_BIG or ICON_SMALL).
void SetDialogIcon(HWND hDlg, UINT nIconId, WPARAM nSize);

// Makes a stored cursor the current one again.
void RestoreCursor(HCURSOR hCursor);

// The hourglass while an operation runs; the previous cursor comes back when the object
// ends, on every path.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_hPrevious;
};

// A message box owned by the window, with the program's caption (or the caption of
// another string); MessageBoxA's answer. The text is looked up before the caption, and
// both stay valid: two lookups, even redirected ones, use at most the loader's four
// buffers.
int ShowMessage(HWND hOwner, CStringLoader& strings, UINT nTextId, UINT uType, UINT nCaptionId = IDS_CAPTION);
// The same for a text made ready by the caller (filled in, so never a loader buffer
// that the caption's lookup could reuse).
int ShowMessage(HWND hOwner, CStringLoader& strings, const std::string& text, UINT uType);
