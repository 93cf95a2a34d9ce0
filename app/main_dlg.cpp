#include "app/main_dlg.h"

#include <cstring>
#include <string>

#include "app/about_dlg.h"
#include "app/companion.h"
#include "core/globals.h"
#include "core/spooler.h"
#include "printers/inventory.h"
#include "removal/completion.h"
#include "resources/resource.h"
#include "ui/unattended.h"
#include "ui/winutil.h"

CMainDlg::CMainDlg(const RemovalSteps& steps) : m_remove(steps) { m_remove.SetSpoolerDuty(&m_spoolerDuty); }

CMainDlg::~CMainDlg() {}

INT_PTR CMainDlg::DoModal(HINSTANCE hInstance) {
    return RunModal(hInstance, "IDD_MAIN_NOBMP", nullptr);
}

INT_PTR CMainDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hDlg);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDC_UNINSTALL) return CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam);
        OnUninstall();
        return TRUE;
    case WM_SYSCOMMAND:
        if (wParam != IDM_ABOUT) return FALSE;
        {
            CAboutDlg about;
            about.DoModal(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE)), hDlg);
        }
        return TRUE;
    case UM_ENABLE_UNINSTALL:
        EnableControl(IDC_UNINSTALL, wParam == 1);
        return TRUE;
    case UM_START_REMOVAL:
        BeginRemoval(m_select.LastRequest());
        return TRUE;
    case UM_REMOVAL_DONE:
        OnRemovalDone();
        return TRUE;
    case UM_QUERY_NO_SCANNER:
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, m_database.bUninstallScanner ? FALSE : TRUE);
        return TRUE;
    case UM_QUERY_NO_FAX:
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, m_database.bUninstallFax ? FALSE : TRUE);
        return TRUE;
    default:
        return CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam);
    }
}

void CMainDlg::OnExit(HWND) { EndWizard(); }

void CMainDlg::EnableControl(int nId, bool bEnable) { EnableWindow(GetDlgItem(Window(), nId), bEnable ? TRUE : FALSE); }

void CMainDlg::ShowPage(CBaseDlg& page, bool bShow) {
    if (page.Window()) ShowWindow(page.Window(), bShow ? SW_SHOW : SW_HIDE);
}

void CMainDlg::OnInitDialog(HWND hDlg) {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE));
    m_strings.SetModule(module);
    HWND placeholder = GetDlgItem(hDlg, IDC_PAGE_AREA);
    ShowWindow(placeholder, SW_HIDE);

    if (HMENU system = GetSystemMenu(hDlg, FALSE)) {
        EnableMenuItem(system, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
        EnableMenuItem(system, SC_SIZE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
        AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(system, MF_STRING, IDM_ABOUT, m_strings.Get(IDS_ABOUT_MENU));
    }

    m_strings.SetTitle(hDlg, IDS_CAPTION);
    m_strings.SetItemText(hDlg, IDC_UNINSTALL, IDS_BTN_UNINSTALL);
    m_strings.SetItemText(hDlg, IDC_EXIT, IDS_BTN_EXIT);

    if (module) {
        if (HWND page = m_select.Create(module, hDlg)) PlacePage(page, placeholder, hDlg);
        if (HWND page = m_remove.Create(module, hDlg)) PlacePage(page, placeholder, hDlg);
    }

    SetDialogIcon(hDlg, IDI_PROGRAM, ICON_BIG);
    CenterWindow(hDlg, nullptr);
    ShowWindow(hDlg, SW_HIDE);
    StartWizard();
}

void CMainDlg::StartWizard() {
    HWND hDlg = Window();
    EnableControl(IDC_UNINSTALL, false);
    EnableControl(IDC_EXIT, false);
    m_loading.SetDatabase(&m_database);
    m_select.SetDatabase(&m_database);
    m_remove.SetDatabase(&m_database);

    const CSwitchList& switches = m_loading.Switches();
    bool filter = switches.HasSwitch("MFG") || switches.HasSwitch("UNGUISE") || switches.HasSwitch("PRN");
    bool unattendedFilter = filter && switches.HasSwitch("NOPICK");
    // An empty value matches every driver: from an empty variable of a deployment script
    // it would take the whole family without anyone having chosen it. Refused before the
    // loading closes programs or restarts the spooler.
    if (const char* name = unattendedFilter ? FilterSwitchWithEmptyValue(switches) : nullptr) {
        std::string text = m_strings.Get(IDS_EMPTY_FILTER_VALUE);
        for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + std::strlen(name)))
            text.replace(at, 2, name);
        ShowMessage(hDlg, m_strings, text, MB_SETFOREGROUND | MB_ICONERROR);
        EndWizard();
        return;
    }

    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE));
    if (m_loading.DoModal(module, hDlg) != 1) {
        EndWizard();
        return;
    }

    if (filter)
        for (InstalledPrinter& p : m_database.printers) p.bKeep = TRUE;
    CheckCompanions();

    if (IsUnattended()) {
        StartUnattended(unattendedFilter);
        return;
    }
    // Without the selection page (the filter's NOPICK, or a script's) the printers the
    // page would list are chosen.
    if (unattendedFilter || !m_database.bOfferSelection) {
        ShowPage(m_select, false);
        ShowPage(m_remove, true);
        ShowWindow(hDlg, SW_SHOW);
        RemovalRequest request = RequestForAllListed(m_database, g_ModelVariant);
        if (request.ChosenCount() == 0) {
            // Nobody chose anything: a removal now would still take what no staying
            // printer names, the family-wide parts included.
            ShowMessage(hDlg, m_strings, IDS_NO_PRINTER_MATCHED, MB_SETFOREGROUND | MB_ICONWARNING);
            EndWizard();
            return;
        }
        BeginRemoval(request);
        return;
    }
    ShowSelection();
}

void CMainDlg::StartUnattended(bool bFilterChooses) {
    // A companion's own uninstaller is a program with windows of its own.
    m_database.bUninstallScanner = FALSE;
    m_database.bUninstallFax = FALSE;
    bool familyInstalled = false;
    for (const InstalledPrinter& p : m_database.printers) familyInstalled = familyInstalled || !p.bForeign;
    // A complete removal takes the scripts too: a later run finds neither.
    if (m_database.profiles.empty()) {
        m_unattendedEnd = familyInstalled ? UnattendedEnd::NoScript : UnattendedEnd::NoPrinterInstalled;
        EndWizard();
        return;
    }
    if (!bFilterChooses && m_database.bOfferSelection) {
        m_unattendedEnd = UnattendedEnd::NoChoice;
        EndWizard();
        return;
    }
    // Either way the printers the selection page would list are the ones chosen; with
    // none chosen nothing is removed.
    const RemovalRequest request = RequestForAllListed(m_database, g_ModelVariant);
    if (request.ChosenCount() == 0) {
        m_unattendedEnd = familyInstalled ? UnattendedEnd::NoPrinterMatched : UnattendedEnd::NoPrinterInstalled;
        EndWizard();
        return;
    }
    m_unattendedEnd = UnattendedEnd::Removed;
    BeginRemoval(request);
}

void CMainDlg::ShowSelection() {
    ShowPage(m_remove, false);
    ShowPage(m_select, true);
    ShowWindow(Window(), SW_SHOW);
    m_select.FillPrinterList();
    // With printers listed, the page enables Uninstall as soon as one is selected.
    EnableControl(IDC_UNINSTALL, m_select.ListedCount() == 0);
    EnableControl(IDC_EXIT, true);
}

void CMainDlg::CheckCompanions() {
    bool fax = m_database.bUninstallFax && m_database.szFaxProductCode[0];
    bool scanner = m_database.bUninstallScanner && m_database.szScannerProductCode[0];
    bool found = false;
    CRegKey key;
    if (fax && OpenCompanionKey(m_database.szFaxProductCode, key)) found = true;
    key.Reset();
    if (scanner && OpenCompanionKey(m_database.szScannerProductCode, key)) found = true;
    key.Reset();
    if ((m_database.bUninstallFax || m_database.bUninstallScanner) && !found) {
        m_database.bUninstallFax = FALSE;
        m_database.bUninstallScanner = FALSE;
    }
    // There is no fax uninstaller to start, and with a fax uninstall asked for the
    // scanner's is not started either: no companion follows the removal, so its end
    // message and restart question must not wait for one.
    if (m_database.bUninstallFax) {
        m_database.bUninstallFax = FALSE;
        m_database.bUninstallScanner = FALSE;
    }
}

void CMainDlg::BeginRemoval(const RemovalRequest& request) {
    m_request = request;
    ShowPage(m_select, false);
    ShowPage(m_remove, true);
    if (HMENU system = GetSystemMenu(Window(), FALSE)) EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    EnableControl(IDC_EXIT, false);
    m_remove.StartRemoval(m_request);
}

void CMainDlg::OnUninstall() {
    BeginRemoval(m_select.IsShown() ? m_select.CollectSelection() : m_request);
}

void CMainDlg::OnRemovalDone() {
    m_strings.SetItemText(Window(), IDC_EXIT, IDS_BTN_CLOSE);
    if (m_database.CountCandidatePrinters() > 0 && !m_database.bRestartNeeded) {
        ShowPage(m_remove, false);
        ShowPage(m_select, true);
        m_select.FillPrinterList();
    } else {
        ShowPage(m_select, false);
        ShowPage(m_remove, true);
    }
    EnableControl(IDC_EXIT, true);
    if (m_database.bUninstallFax) {
        EndWizard();
        m_database.bUninstallScanner = FALSE;
    }
    if (m_database.bUninstallScanner && !UninstallScannerDriver() && m_database.bWin9x && m_database.bRestartNeeded)
        AskRestart();
    if (IsUnattended()) EndWizard();
}

void CMainDlg::AskRestart() {
    if (ShowMessage(Window(), m_strings, IDS_RESTART_QUESTION, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
        return;
    bool restarting;
    switch (m_osVersion.GetVersion()) {
    case OSVER_WIN95:
    case OSVER_WIN98:
    case OSVER_WINME:
        restarting = ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
        break;
    default:
        restarting = RebootWithPrivilege();
        break;
    }
    // As after the removal's own question: the restart that finishes the uninstall is
    // left to the user.
    if (!restarting) ShowMessage(Window(), m_strings, IDS_RESTART_BY_HAND, MB_SETFOREGROUND);
}

bool CMainDlg::UninstallScannerDriver() { return ::UninstallScannerDriver(Window(), m_strings, m_database); }

void CMainDlg::EndWizard() {
    // Between the removal's spooler stop and its start the machine cannot print; a
    // program that ends there starts the spooler itself.
    m_spoolerDuty.Fulfil();
    EndDialog(Window(), 1);
}
