#include "ui/basedlg.h"

INT_PTR CALLBACK CommonDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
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

INT_PTR CBaseDlg::RunModal(HINSTANCE hInstance, LPCSTR pszTemplate, HWND hOwner) {
    return DialogBoxParamA(hInstance, pszTemplate, hOwner, CommonDialogProc, reinterpret_cast<LPARAM>(this));
}

HWND CBaseDlg::CreateModeless(HINSTANCE hInstance, LPCSTR pszTemplate, HWND hOwner) {
    return CreateDialogParamA(hInstance, pszTemplate, hOwner, CommonDialogProc, reinterpret_cast<LPARAM>(this));
}
