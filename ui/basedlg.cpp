#include "ui/basedlg.h"

#include "resources/resource.h"
#include "ui/unattended.h"

INT_PTR CALLBACK CommonDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
    // Neither a modal loop nor the dialog itself shows a window of a run without a user.
    KeepHiddenWhenUnattended(hDlg, uMsg, lParam);
    CBaseDlg* dialog = reinterpret_cast<CBaseDlg*>(GetWindowLongPtrA(hDlg, DWLP_USER));
    if (dialog) {
        dialog->m_hWnd = hDlg;
        return dialog->DialogProc(hDlg, uMsg, wParam, lParam);
    }
    if (uMsg == WM_COMMAND && HIWORD(wParam) == 0) {
        switch (LOWORD(wParam)) {
        case IDOK: EndDialog(hDlg, 1); return TRUE;
        case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
        default: break;
        }
    }
    return FALSE;
}

INT_PTR CBaseDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_COMMAND && IsExitCommand(LOWORD(wParam))) {
        OnExit(hDlg);
        return TRUE;
    }
    return FALSE;
}

bool CBaseDlg::IsExitCommand(UINT nId) { return nId == IDOK || nId == IDCANCEL || nId == IDC_EXIT; }

void CBaseDlg::OnExit(HWND hDlg) { EndDialog(hDlg, 1); }

INT_PTR CBaseDlg::RunModal(HINSTANCE hInstance, LPCSTR pszTemplate, HWND hOwner) {
    return DialogBoxParamA(hInstance, pszTemplate, hOwner, CommonDialogProc, reinterpret_cast<LPARAM>(this));
}

HWND CBaseDlg::CreateModeless(HINSTANCE hInstance, LPCSTR pszTemplate, HWND hOwner) {
    return CreateDialogParamA(hInstance, pszTemplate, hOwner, CommonDialogProc, reinterpret_cast<LPARAM>(this));
}
