// The loading dialog's sequence: one state per tick of timer 1126, so that the window
// stays responsive and the user can stop it between two steps.
#include "app/loadingdlg.h"

#include "ui/winutil.h"
#include "core/siblings.h"
#include "core/spooler.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "ui/unattended.h"

namespace {

// Ticks of the spooler waits: 9 after the stop request, 4 after the start.
constexpr int kStopWaitTicks = 8;
constexpr int kStartWaitTicks = 3;
// Ticks after the start within which the spooler must answer before the scripts are
// looked for: about the 30 s the service manager gives a service to start.
constexpr int kAnswerWaitTicks = 75;
constexpr UINT kFirstInterval = 400;
constexpr UINT kResumedInterval = 200;

}  // namespace

CLoadingDlg::CLoadingDlg()
    : m_pDatabase(nullptr),
      m_switches(GetCommandLineA()),
      m_nState(LOAD_CHECK_ADMIN),
      m_nTickGuard(0),
      m_nStopWaitCount(0),
      m_nStartWaitCount(0),
      m_nAnswerWaitCount(0),
      m_nInventoryAttempts(0) {}

CLoadingDlg::~CLoadingDlg() {
    m_scripts.Clear();
    m_switches.Clear();
}

INT_PTR CLoadingDlg::DoModal(HINSTANCE hInstance, HWND hOwner) {
    return RunModal(hInstance, MAKEINTRESOURCEA(IDD_LOADING), hOwner);
}

LRESULT CLoadingDlg::Progress(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(hDlg, IDC_LOADING_PROGRESS, uMsg, wParam, lParam);
}

INT_PTR CLoadingDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hDlg);
        return TRUE;
    case WM_SHOWWINDOW:
        OnShowWindow(hDlg, BOOL(wParam));
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            OnCancel(hDlg);
            return TRUE;
        }
        return FALSE;
    case WM_TIMER:
        OnTimer(hDlg, wParam);
        return FALSE;
    default:
        return FALSE;
    }
}

void CLoadingDlg::OnInitDialog(HWND hDlg) {
    m_strings.SetModule(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE)));
    m_strings.SetTitle(hDlg, IDS_LOADING_TITLE);
    m_strings.SetItemText(hDlg, IDC_LOADING_MSG, IDS_LOADING_MSG);
    Progress(hDlg, PBM_SETRANGE, 0, MAKELPARAM(0, 99));
    Progress(hDlg, PBM_SETPOS, 1, 0);
    Progress(hDlg, PBM_SETSTEP, 2, 0);
    ShowWindow(GetDlgItem(hDlg, IDC_LOADING_STATUS), SW_HIDE);
}

void CLoadingDlg::OnShowWindow(HWND hDlg, BOOL bShown) {
    if (!bShown) return;
    CenterWindow(hDlg, nullptr);
    SetTimer(hDlg, IDT_LOADING, PacingInterval(kFirstInterval), nullptr);
}

void CLoadingDlg::OnCancel(HWND hDlg) {
    // The timer stands still while the question is open.
    KillTimer(hDlg, IDT_LOADING);
    if (ShowMessage(Window(), m_strings, IDS_STOP_QUESTION, MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        // Between the stop request and the start the spooler is down: a run that ends
        // here must not leave the machine without printing.
        if (SpoolerStopPending()) StartSpooler();
        EndDialog(hDlg, 0);
    } else
        SetTimer(hDlg, IDT_LOADING, PacingInterval(kResumedInterval), nullptr);
}

bool CLoadingDlg::SpoolerStartedAnswers() {
    // The scripts are looked for in the driver directory that the spooler reports: one
    // still starting (as on a repetition, whose waits are served) would not tell it.
    // Outside NT the sequence did not start the spooler and has nothing to wait for.
    if (!m_osVersion.IsNT() || SpoolerAnswers()) return true;
    // Without the display's pacing the ticks come fast: the wait is then counted in
    // time, as long as the paced ticks would take.
    if (IsUnattended()) {
        if (m_nAnswerWaitCount++ == 0) m_dwAnswerWaitStart = GetTickCount();
        return GetTickCount() - m_dwAnswerWaitStart >= DWORD(kAnswerWaitTicks) * kResumedInterval;
    }
    return ++m_nAnswerWaitCount >= kAnswerWaitTicks;
}

bool CLoadingDlg::SpoolerStopPending() const {
    return m_osVersion.IsNT() && (m_nState == LOAD_WAIT_STOPPED || m_nState == LOAD_START_SPOOLER);
}

void CLoadingDlg::OnTimer(HWND hDlg, UINT_PTR nIdEvent) {
    if (nIdEvent != IDT_LOADING) return;
    // A message box of a step runs its own message loop, which keeps the timer firing.
    if (m_nTickGuard) return;
    m_nTickGuard = 1;

    Progress(hDlg, PBM_STEPIT, 0, 0);
    // Counted ticks pace the display; the spooler's own waits are real.
    const int before = m_nState, stopWaited = m_nStopWaitCount, startWaited = m_nStartWaitCount;
    UINT nError = RunState(hDlg);
    if (nError) {
        m_nFailure = nError;
        ShowMessage(Window(), m_strings, nError, MB_ICONERROR);
        EndDialog(hDlg, 0);
        m_nTickGuard = 0;
        return;
    }
    if (m_nState >= LOAD_DONE) {
        EndDialog(hDlg, 1);
    } else {
        Progress(hDlg, PBM_STEPIT, 0, 0);
        if (m_nState != before || m_nStopWaitCount != stopWaited || m_nStartWaitCount != startWaited)
            ContinueAtOnce(hDlg, IDT_LOADING);
    }
    m_nTickGuard = 0;
}

UINT CLoadingDlg::RunState(HWND hDlg) {
    UINT nError = 0;
    switch (m_nState) {
    case LOAD_CHECK_ADMIN:
        if (!m_osVersion.IsAdministrator()) nError = IDS_NO_ADMIN;
        m_nState = LOAD_CLOSE_SIBLINGS;
        break;
    case LOAD_CLOSE_SIBLINGS:
        CloseSiblingPrograms();
        m_nState = LOAD_STOP_SPOOLER;
        break;
    case LOAD_STOP_SPOOLER:
        if (m_osVersion.IsNT()) StopSpooler();
        m_nState = LOAD_WAIT_STOPPED;
        break;
    case LOAD_WAIT_STOPPED:
        if (m_nStopWaitCount >= kStopWaitTicks)
            m_nState = LOAD_START_SPOOLER;
        else
            ++m_nStopWaitCount;
        break;
    case LOAD_START_SPOOLER:
        if (m_osVersion.IsNT() && !StartSpooler()) nError = IDS_SPOOLER_UNSTABLE;
        m_nAnswerWaitCount = 0;
        m_nState = LOAD_WAIT_STARTED;
        break;
    case LOAD_WAIT_STARTED:
        if (m_nStartWaitCount < kStartWaitTicks)
            ++m_nStartWaitCount;
        else if (SpoolerStartedAnswers())
            m_nState = LOAD_FIND_SCRIPTS;
        break;
    case LOAD_FIND_SCRIPTS:
        FindScriptsStep(hDlg);
        m_nState = LOAD_READ_SCRIPTS;
        break;
    case LOAD_READ_SCRIPTS:
        // A rejected script leaves the database as it was; the others still count.
        for (const std::string& path : m_scripts) m_pDatabase->LoadScript(path.c_str());
        m_nState = LOAD_COMBINE;
        break;
    case LOAD_COMBINE:
        m_pDatabase->PrepareCandidates(m_switches);
        m_nState = LOAD_PRINTERS;
        break;
    case LOAD_PRINTERS:
        // A first empty or failed inventory repeats everything after the administrator
        // check once; the wait counters are spent by then, so the waits are one tick
        // (and the start's as long as the spooler takes to answer).
        if (BuildListOfInstalledPrinters(m_pDatabase->printers) == 0 && m_nInventoryAttempts == 0) {
            m_nState = LOAD_CHECK_ADMIN;
            Progress(hDlg, PBM_SETPOS, 5, 0);
        }
        ++m_nInventoryAttempts;
        ++m_nState;
        break;
    case LOAD_FINISH:
        CloseSiblingPrograms();
        Progress(hDlg, PBM_SETSTEP, 1, 0);
        Progress(hDlg, PBM_SETPOS, 95, 0);
        m_nState = LOAD_DONE;
        break;
    default:
        // Only a tick that arrives after the dialog was told to end gets here.
        KillTimer(hDlg, IDT_LOADING);
        ++m_nState;
        break;
    }
    return nError;
}

UINT CLoadingDlg::BuildListOfInstalledPrinters(InstalledPrinterList& list) {
    bool bSpoolerSilent = false;
    UINT nCount = ::BuildListOfInstalledPrinters(list, m_osVersion, m_switches, &bSpoolerSilent);
    if (bSpoolerSilent) {
        m_nFailure = IDS_SPOOLER_NO_ANSWER;
        ShowMessage(Window(), m_strings, IDS_SPOOLER_NO_ANSWER, MB_ICONERROR);
        EndDialog(Window(), 0);
    }
    return nCount;
}

void CLoadingDlg::FindScriptsStep(HWND hDlg) {
    FindScripts(m_scripts);
    // A spooler that does not answer keeps its driver directory, where the scripts
    // usually are, to itself: the inventory then says that the spooler does not answer,
    // and that is the one message worth showing.
    if (m_scripts.IsEmpty() && SpoolerAnswers()) ShowMessage(Window(), m_strings, IDS_NO_SCRIPTS, MB_ICONERROR);
    Progress(hDlg, PBM_SETPOS, 20, 0);
    WPARAM step = m_scripts.IsEmpty() ? 10 : WPARAM(10 / m_scripts.Count());
    Progress(hDlg, PBM_SETSTEP, step, 0);
}
