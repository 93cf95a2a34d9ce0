// The loading dialog: a small progress window whose timer prepares the machine and
// fills the uninstall database, one step per tick (administrator check, sibling
// programs, spooler restart, scripts, removal candidates, printer inventory).
#pragma once

#include "ui/basedlg.h"
#include "core/version.h"
#include "ui/stringloader.h"
#include "core/switches.h"
#include "platform/win.h"
#include "core/installed_printer.h"
#include "printers/inventory.h"
#include "core/text.h"

class CUninstallDatabase;

// The loading dialog's timer.
constexpr UINT_PTR IDT_LOADING = 1126;

// States of the loading sequence, one tick each (the waits take several).
enum LoadingState {
    LOAD_CHECK_ADMIN = 0,
    LOAD_CLOSE_SIBLINGS = 1,
    LOAD_STOP_SPOOLER = 2,
    LOAD_WAIT_STOPPED = 3,
    LOAD_START_SPOOLER = 4,
    LOAD_WAIT_STARTED = 5,
    LOAD_FIND_SCRIPTS = 6,
    LOAD_READ_SCRIPTS = 7,
    LOAD_COMBINE = 8,
    LOAD_PRINTERS = 9,
    LOAD_FINISH = 10,
    LOAD_DONE = 11,
};

class CLoadingDlg : public CBaseDlg {
public:
    // The failure record raised inside the printer inventory and caught there.
    typedef InventoryFailure _QuickExceptionInfo;

    // Reads the process command line into the switch list.
    CLoadingDlg();
    ~CLoadingDlg() override;

    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // The database the sequence fills; set by the main window before the dialog shows.
    void SetDatabase(CUninstallDatabase* pDatabase) { m_pDatabase = pDatabase; }
    // Shows the dialog modally (template 115) and returns 1 when the whole sequence
    // ran, 0 when it was abandoned.
    INT_PTR DoModal(HINSTANCE hInstance, HWND hOwner);

    // The printer inventory (printers/inventory.h) for this run's version and switches.
    // When the spooler does not answer it tells the user and ends the loading dialog
    // with 0.
    UINT BuildListOfInstalledPrinters(InstalledPrinterList& list);

    const CSwitchList& Switches() const { return m_switches; }
    int State() const { return m_nState; }
    const CTextList& Scripts() const { return m_scripts; }
    int StopWaitCount() const { return m_nStopWaitCount; }
    int StartWaitCount() const { return m_nStartWaitCount; }
    int InventoryAttempts() const { return m_nInventoryAttempts; }
    // The text id of the error that ended the sequence (IDS_NO_ADMIN,
    // IDS_SPOOLER_UNSTABLE, IDS_SPOOLER_NO_ANSWER), or 0.
    UINT Failure() const { return m_nFailure; }

private:
    void OnInitDialog(HWND hDlg);
    void OnShowWindow(HWND hDlg, BOOL bShown);
    void OnCancel(HWND hDlg);
    void OnTimer(HWND hDlg, UINT_PTR nIdEvent);
    // Whether the sequence has asked the spooler to stop and not yet to start again.
    bool SpoolerStopPending() const;
    // Whether the wait after the start may end: the spooler that the sequence started
    // answers, or has been waited for long enough.
    bool SpoolerStartedAnswers();
    // Does the work of the current state and moves it on; returns the id of the text
    // to show when the sequence must end with 0, else 0.
    UINT RunState(HWND hDlg);
    void FindScriptsStep(HWND hDlg);
    LRESULT Progress(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

    CUninstallDatabase* m_pDatabase;
    CSwitchList m_switches;
    int m_nState;
    COSVersion m_osVersion;
    CTextList m_scripts;
    CStringLoader m_strings;
    // 1 while a tick runs: a tick that arrives meanwhile (from a message box's own loop)
    // returns at once.
    int m_nTickGuard;
    // The object lives for the whole run, and the two wait counters and the inventory
    // count are never reset: a sequence repeated after an empty inventory finds its
    // waits already served.
    // Ticks waited after the spooler stop request and after the start request.
    int m_nStopWaitCount;
    int m_nStartWaitCount;
    // Ticks waited, after the start wait, for the spooler to answer; counted per start.
    int m_nAnswerWaitCount;
    // Printer inventories taken; only the first failure repeats the sequence.
    int m_nInventoryAttempts;
    UINT m_nFailure = 0;
    // When the unattended run's answer wait began.
    DWORD m_dwAnswerWaitStart = 0;
};
