// Base of every dialog object of the program, and the one dialog procedure that hands
// each dialog window's messages to the object stored with the window.
#pragma once

#include "platform/win.h"

class CBaseDlg {
public:
    CBaseDlg() : m_hWnd(nullptr) {}
    CBaseDlg(const CBaseDlg&) = delete;
    CBaseDlg& operator=(const CBaseDlg&) = delete;

    // The object's dialog procedure; its result is the dialog procedure's result. The
    // base handles the commands every dialog shares: a dialog hands it the messages it
    // does not handle itself, and TRUE comes back for one the base took.
    virtual INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual ~CBaseDlg() {}

    // The dialog window; null until the first message reaches the object. Only the
    // common dialog procedure sets it.
    HWND Window() const { return m_hWnd; }

protected:
    // OK, Cancel and the Exit button (IDC_EXIT), whatever the notification code.
    static bool IsExitCommand(UINT nId);
    // What an exit command does: the dialog ends with 1. A dialog that ends otherwise
    // overrides it.
    virtual void OnExit(HWND hDlg);

    // Runs the dialog of the template modally with this object; the result given to
    // EndDialog, or -1 when the dialog cannot be created.
    INT_PTR RunModal(HINSTANCE hInstance, LPCSTR pszTemplate, HWND hOwner);
    // Creates the dialog of the template modelessly with this object; the window, or
    // null when it cannot be created.
    HWND CreateModeless(HINSTANCE hInstance, LPCSTR pszTemplate, HWND hOwner);

private:
    friend INT_PTR CALLBACK CommonDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
};

// The dialog procedure of every dialog of the program, given to every modal and
// modeless dialog creation with the dialog object's address as creation parameter.
// WM_INITDIALOG stores that address in the window's DWLP_USER slot; every message then
// goes to the stored object, whose window handle is set first. Before an object is
// stored, IDOK or IDCANCEL with notification code 0 ends the dialog (1 or 0) and every
// other message is left to the system.
INT_PTR CALLBACK CommonDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
