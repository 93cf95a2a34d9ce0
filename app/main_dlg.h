// The main wizard window, the program's one top-level window and its application
// object: it runs the loading dialog, then shows the selection page or starts the
// removal at once, follows the pages' messages, opens the About box from the system
// menu, and after the removal hands over to a companion driver's own uninstaller.
#pragma once

#include "app/loadingdlg.h"
#include "core/spooler_duty.h"
#include "core/version.h"
#include "platform/win.h"
#include "printers/select_dlg.h"
#include "removal/remove_dlg.h"
#include "scripts/database.h"
#include "ui/basedlg.h"
#include "ui/stringloader.h"

// Answered by the main window (nothing in the program sends them): whether no scanner
// uninstall, and no fax uninstall, is asked for.
constexpr UINT UM_QUERY_NO_SCANNER = WM_USER + 107;
constexpr UINT UM_QUERY_NO_FAX = WM_USER + 108;

// How a run without a user ended before or after its removal.
enum class UnattendedEnd {
    // The loading sequence ended with an error (CLoadingDlg::Failure says which).
    LoadingFailed,
    // No script was read.
    NoScript,
    // Neither a filter with NOPICK nor a script's NOPICK chose the printers.
    NoChoice,
    // The filter chose no printer, though printers of the family are installed.
    NoPrinterMatched,
    // No printer of the family is installed: there is nothing to choose.
    NoPrinterInstalled,
    // The removal ran; its outcome says what it did.
    Removed,
};

class CMainDlg : public CBaseDlg {
public:
    // The removal page works through the steps table; the program uses the default one.
    explicit CMainDlg(const RemovalSteps& steps = DefaultRemovalSteps());
    ~CMainDlg() override;

    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Runs the main window (template "IDD_MAIN_NOBMP", no owner) modally; its result (1),
    // or -1 when it cannot be created.
    INT_PTR DoModal(HINSTANCE hInstance);

    // Starts the companion scanner driver's registered uninstaller, owned by the main
    // window; true when it was started.
    bool UninstallScannerDriver();

    CUninstallDatabase& Database() { return m_database; }
    CLoadingDlg& Loading() { return m_loading; }
    CSelectDlg& SelectPage() { return m_select; }
    CRemoveDlg& RemovePage() { return m_remove; }
    // What the last removal was asked to take.
    const RemovalRequest& Request() const { return m_request; }
    // How a run without a user ended.
    UnattendedEnd EndOfUnattendedRun() const { return m_unattendedEnd; }

private:
    void OnInitDialog(HWND hDlg);
    void StartWizard();
    void OnUninstall();
    void OnRemovalDone();
    // Companion uninstalls that have no registration, or that never start, are dropped.
    void CheckCompanions();
    // The selection page on the shown main window, filled; the Uninstall button enabled
    // at once when nothing is listed.
    void ShowSelection();
    // A run without a user: the printers chosen by the filter with NOPICK or by the
    // script's NOPICK go at once; without such a choice, or with no printer chosen,
    // nothing is removed. The window ends by itself when the removal is done.
    void StartUnattended(bool bFilterChooses);
    // The removal page instead of the selection page, Exit and Close disabled, the
    // removal of what the request chose started.
    void BeginRemoval(const RemovalRequest& request);
    void AskRestart();
    // Ends the main window with 1; a removal that stopped the spooler and has not yet
    // started it again gets it started first (the duty does so too when the window
    // object ends).
    void EndWizard();
    // The exit commands end the wizard through EndWizard.
    void OnExit(HWND hDlg) override;
    void ShowPage(CBaseDlg& page, bool bShow);
    void EnableControl(int nId, bool bEnable);

    CUninstallDatabase m_database;
    // Before the removal page, which takes it on: it ends after the page.
    CSpoolerRestartDuty m_spoolerDuty;
    CLoadingDlg m_loading;
    CSelectDlg m_select;
    CRemoveDlg m_remove;
    CStringLoader m_strings;
    COSVersion m_osVersion;
    RemovalRequest m_request;
    UnattendedEnd m_unattendedEnd = UnattendedEnd::LoadingFailed;
};
