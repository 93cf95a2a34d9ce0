// The removal page and its step sequencer.
#include "removal/remove_dlg.h"

#include <cstring>

#include "core/dirresolver.h"
#include "core/print_keys.h"
#include "core/siblings.h"
#include "core/spooler.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "ui/unattended.h"

const RemoveRow g_RemoveRows[kRemoveRowCount + 1] = {
    {IDC_ROW_TEXT_BUILD, IDC_ROW_PICT_BUILD, IDS_REMOVE_BUILD},
    {IDC_ROW_TEXT_GUISE, IDC_ROW_PICT_GUISE, IDS_REMOVE_GUISE},
    {IDC_ROW_TEXT_PRINTER, IDC_ROW_PICT_PRINTER, IDS_REMOVE_PRINTER},
    {IDC_ROW_TEXT_DRIVER, IDC_ROW_PICT_DRIVER, IDS_REMOVE_DRIVER},
    {IDC_ROW_TEXT_MONITOR, IDC_ROW_PICT_MONITOR, IDS_REMOVE_MONITOR},
    {IDC_ROW_TEXT_PRN_PROC, IDC_ROW_PICT_PRN_PROC, IDS_REMOVE_PRN_PROC},
    {IDC_ROW_TEXT_SERVICES, IDC_ROW_PICT_SERVICES, IDS_REMOVE_SERVICES},
    {IDC_ROW_TEXT_REG, IDC_ROW_PICT_REG, IDS_REMOVE_REG},
    {IDC_ROW_TEXT_FILE, IDC_ROW_PICT_FILE, IDS_REMOVE_FILE},
    {0, 0, 0},
};

namespace {

// The rows that show each group of steps while its work runs.
constexpr int kRowPrinters = 2;
constexpr int kRowDrivers = 3;
constexpr int kRowMonitors = 4;
constexpr int kRowPrintProcessors = 5;
constexpr int kRowServices = 6;
constexpr int kRowRegistryIni = 7;
constexpr int kRowFiles = 8;
constexpr int kNoRow = -1;

// The directories searched for files to delete, in the order they are added.
struct DirectoryEntry {
    int nCode;
    bool bNtOnly;
    bool bDriverList;  // else the system directory list
};
const DirectoryEntry kDirectories[] = {
    {DIR_PRINTER_DRIVERS, false, true},
    {DIR_SYSTEM, false, false},
    {DIR_WINDOWS, false, false},
    {DIR_PRINT_PROCESSORS, false, true},
    {DIR_COLOR, false, false},
    {DIR_WINDOWS_INF, false, true},
    {DIR_PRINTER_DRIVERS_WIN40, true, true},
    {DIR_PRINT_PROCESSORS_2, true, true},
};

// The aliasing tool's program file names, tried in this order.
const char* const kGuisePrograms[] = {"GUISE32.EXE", "GUISEMGR.EXE"};
// The aliasing tool's window on Win32s, where its process cannot be watched.
const char kGuiseWindowClass[] = "#32770";
const char kGuiseWindowTitle[] = "Guise";

// Sets a flag for one tick, and clears it whatever the step did.
class CStepInProgress {
public:
    explicit CStepInProgress(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CStepInProgress() { m_flag = false; }
    CStepInProgress(const CStepInProgress&) = delete;
    CStepInProgress& operator=(const CStepInProgress&) = delete;

private:
    bool& m_flag;
};

}  // namespace

CRemoveDlg::CRemoveDlg(const RemovalSteps& steps)
    : m_steps(steps),
      m_pDatabase(nullptr),
      m_hNormalFont(nullptr),
      m_hSavedCursor(nullptr),
      m_hWaitCursor(nullptr),
      m_szGuisePath(),
      m_bGuiseByWindow(false),
      m_nStep(STEP_BUILD_PLAN),
      m_nCurrentRow(0),
      m_bProgressShown(false),
      m_bEnded(false),
      m_bStepInProgress(false),
      m_bGuiseWait(false),
      m_pSpoolerDuty(nullptr),
      m_missingRows(0) {}

CRemoveDlg::~CRemoveDlg() {
    m_systemDirs.Clear();
    m_driverDirs.Clear();
    if (m_hSavedCursor) SetCursor(m_hSavedCursor);
}

HWND CRemoveDlg::Create(HINSTANCE hInstance, HWND hParent) { return CreateModeless(hInstance, "IDD_REMOVE", hParent); }

const CRemovalOutcome& CRemoveDlg::Outcome() const {
    static const CRemovalOutcome kNothingYet;
    return m_context ? m_context->Outcome() : kNothingYet;
}

HFONT CRemoveDlg::BoldFont() const {
    return m_boldFont ? static_cast<HFONT>(m_boldFont.Get()) : m_hNormalFont;
}

bool CRemoveDlg::RowMissing(int row) const {
    return row >= 0 && row < kRemoveRowCount && (m_missingRows & (1u << row)) != 0;
}

int CRemoveDlg::RowImageOf(int row) const {
    if (!m_bProgressShown || row > m_nCurrentRow) return ROW_IMAGE_PENDING;
    if (row == m_nCurrentRow) return ROW_IMAGE_CURRENT;
    return RowMissing(row) ? ROW_IMAGE_PENDING : ROW_IMAGE_DONE;
}

HFONT CRemoveDlg::RowFontOf(int row) const {
    return m_bProgressShown && row == m_nCurrentRow ? BoldFont() : m_hNormalFont;
}

INT_PTR CRemoveDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hDlg);
        return TRUE;
    case WM_SHOWWINDOW:
        if (wParam) ShowProgress(true);
        return FALSE;
    case WM_PAINT:
        // The statics are drawn by the default painting that follows.
        PaintRows();
        return FALSE;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_TIMER:
        if (wParam == IDT_REMOVAL) {
            RunStep();
            // Only the wait for the aliasing tool is a real wait between two steps.
            if (!m_bEnded && !m_bGuiseWait) ContinueAtOnce(hDlg, IDT_REMOVAL);
        }
        return FALSE;
    default:
        return CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam);
    }
}

void CRemoveDlg::OnInitDialog(HWND hDlg) {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE));
    m_strings.SetModule(instance);
    m_images.Reset();
    m_images.Reset(ImageList_LoadImageA(instance, MAKEINTRESOURCEA(IDB_STEP_MARKS), 16, 10, RGB(255, 0, 255),
                                        IMAGE_BITMAP, 0));
    for (const RemoveRow* row = g_RemoveRows; row->nTextId; ++row)
        m_strings.SetItemText(hDlg, row->nTextId, row->nStringId);

    m_hNormalFont = reinterpret_cast<HFONT>(SendMessageA(hDlg, WM_GETFONT, 0, 0));
    m_boldFont.Reset();
    LOGFONTA description;
    const int kDescriptionSize = static_cast<int>(sizeof description);
    if (m_hNormalFont && GetObjectA(m_hNormalFont, kDescriptionSize, &description) == kDescriptionSize) {
        description.lfWeight = FW_BOLD;
        description.lfQuality = PROOF_QUALITY;
        m_boldFont.Reset(CreateFontIndirectA(&description));
    }
}

void CRemoveDlg::DrawRow(int row, HDC dc) {
    SendDlgItemMessageA(Window(), g_RemoveRows[row].nTextId, WM_SETFONT, reinterpret_cast<WPARAM>(RowFontOf(row)),
                        FALSE);
    if (m_images && dc) ImageList_Draw(m_images.Get(), RowImageOf(row), dc, 0, 0, ILD_NORMAL);
}

void CRemoveDlg::PaintRows() {
    for (int row = 0; g_RemoveRows[row].nTextId; ++row) {
        HWND picture = GetDlgItem(Window(), g_RemoveRows[row].nPictureId);
        HDC dc = picture ? GetDC(picture) : nullptr;
        DrawRow(row, dc);
        if (dc) ReleaseDC(picture, dc);
    }
}

INT_PTR CRemoveDlg::OnCtlColorStatic(HDC dc, HWND control) {
    int id = GetDlgCtrlID(control);
    for (int row = 0; g_RemoveRows[row].nTextId; ++row) {
        if (g_RemoveRows[row].nPictureId != id) continue;
        DrawRow(row, dc);
        // The hollow brush leaves the picture as drawn.
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    }
    return 0;
}

void CRemoveDlg::ShowProgress(bool reset) {
    if (reset) {
        m_nCurrentRow = 0;
        m_bProgressShown = false;
    } else {
        m_bProgressShown = true;
    }
    if (Window()) RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (m_bProgressShown) ++m_nCurrentRow;
}

void CRemoveDlg::FillDirectoryLists() {
    for (const DirectoryEntry& entry : kDirectories) {
        if (entry.bNtOnly && !m_osVersion.IsNT()) continue;
        CTextList& list = entry.bDriverList ? m_driverDirs : m_systemDirs;
        CFileSpec fileSpec;
        fileSpec.Resolve(entry.nCode);
        const char* path = fileSpec.MakeDirPath();
        // A directory that could not be found would name the current directory or the
        // root of the current drive.
        if (path[0]) list.PushBack(path);
        list.Sort();
        list.Unique();
    }
}

void CRemoveDlg::BuildContext(const RemovalRequest& request) {
    m_context = std::make_unique<RemovalContext>(Window(), *m_pDatabase, m_osVersion, m_strings, m_systemDirs,
                                                 m_driverDirs, request);
}

void CRemoveDlg::StartRemoval(const RemovalRequest& request) {
    HWND page = Window();
    if (!page || !m_pDatabase) return;
    EnableWindow(GetDlgItem(GetParent(page), IDC_UNINSTALL), FALSE);
    FillDirectoryLists();
    BuildContext(request);
    m_missing.clear();
    m_missingRows = 0;
    m_bEnded = false;
    m_nStep = STEP_BUILD_PLAN;
    ShowProgress(true);
    SetTimer(page, IDT_REMOVAL, PacingInterval(kRemovalStepIntervalMs), nullptr);
}

void CRemoveDlg::NoteMissing(const char* name, int row) {
    if (row >= 0 && row < kRemoveRowCount) m_missingRows |= 1u << row;
    for (const std::string& known : m_missing)
        if (known == name) return;
    m_missing.push_back(name);
}

void CRemoveDlg::Advance() {
    ShowProgress(false);
    ++m_nStep;
}

// The steps from the printer row to the spooler start, in order. A step of two
// operations has two lines; the last line of a step says whether the rows move on.
// The plan build, the aliasing tool, the empty step 11 and the completion have
// sequencing of their own.
const CRemoveDlg::SequencedOperation CRemoveDlg::kSequence[15] = {
    // step                  operation                          row before      none stay  advance
    {STEP_PRINTER_ROW,      nullptr,                           kRowPrinters,   false,     true},
    {STEP_PRINTERS,         &CRemoveDlg::RunPrinters,          kRowPrinters,   false,     true},
    {STEP_DRIVERS,          &CRemoveDlg::RunDrivers,           -1,             false,     true},
    {STEP_MONITORS_HOOKS,   &CRemoveDlg::RunMonitors,          -1,             true,      false},
    {STEP_MONITORS_HOOKS,   &CRemoveDlg::RunHooks,             -1,             false,     true},
    {STEP_PRINT_PROCESSORS, &CRemoveDlg::RunPrintProcessors,   -1,             true,      true},
    {STEP_SERVICES,         &CRemoveDlg::RunServices,          -1,             true,      false},
    {STEP_SPOOLER_STOP,     &CRemoveDlg::RunSpoolerStop,       -1,             true,      true},
    {STEP_OEM_DIRECTORIES,  &CRemoveDlg::RunOemDirectories,    -1,             false,     false},
    {STEP_SHORTCUTS,        &CRemoveDlg::RunShortcuts,         -1,             false,     false},
    {STEP_INI,              &CRemoveDlg::RunIniEntries,        -1,             false,     false},
    {STEP_LOAD_RUN,         &CRemoveDlg::RunLoadRunEntries,    -1,             false,     true},
    {STEP_FILES,            &CRemoveDlg::RunFiles,             -1,             true,      false},
    {STEP_REGISTRY,         &CRemoveDlg::RunRegistry,          -1,             false,     true},
    {STEP_SPOOLER_START,    &CRemoveDlg::RunSpoolerStart,      -1,             false,     false},
};

void CRemoveDlg::RunStep() {
    // A message box of a step runs its own message loop, which keeps the timer firing.
    if (m_bStepInProgress || m_bEnded || !m_context) return;
    CStepInProgress inProgress(m_bStepInProgress);
    if (m_hWaitCursor) SetCursor(m_hWaitCursor);

    switch (m_nStep) {
    case STEP_BUILD_PLAN: {
        m_nCurrentRow = 0;
        ShowProgress(false);
        if (!m_hWaitCursor) m_hWaitCursor = LoadCursorA(nullptr, IDC_WAIT);
        HCURSOR previous = SetCursor(m_hWaitCursor);
        // The cursor from before the removal, not the wait cursor of an earlier run.
        if (!m_hSavedCursor) m_hSavedCursor = previous;
        m_context->BuildPlan();
        m_nStep = STEP_GUISE;
        m_nCurrentRow = 1;
        ShowProgress(false);
        return;
    }
    case STEP_GUISE:
        GuiseStep();
        return;
    case STEP_SKIP:
        m_nStep = STEP_INI;
        return;
    case STEP_COMPLETE:
        Complete();
        return;
    default:
        break;
    }

    // Decided once per step: the printer step may find that a chosen printer stays.
    const bool bNoneStay = m_context->NoStayingPrinters();
    const int step = m_nStep;
    bool advance = false;
    for (const SequencedOperation& op : kSequence) {
        if (op.nStep != step) continue;
        if (op.nRowBefore >= 0) m_nCurrentRow = op.nRowBefore;
        if (op.pfnRun && (!op.bNoneStayOnly || bNoneStay)) (this->*op.pfnRun)();
        advance = op.bAdvance;
    }
    if (advance)
        Advance();
    else
        ++m_nStep;
}

void CRemoveDlg::RunPrinters() {
    if (Have(m_steps.RemoveSelectedPrinters, "RemoveSelectedPrinters", kRowPrinters))
        m_steps.RemoveSelectedPrinters(*m_context);
    m_nCurrentRow = kRowDrivers;
}

void CRemoveDlg::RunDrivers() {
    if (Have(m_steps.RemoveDrivers, "RemoveDrivers", kRowDrivers))
        for (const char* environment : print_keys::kRemovalEnvironments) m_steps.RemoveDrivers(*m_context, environment);
    // While the spooler still runs: what the drivers that stay use.
    if (Have(m_steps.CollectUsedDriverFiles, "CollectUsedDriverFiles", kRowDrivers))
        m_steps.CollectUsedDriverFiles(*m_context);
}

void CRemoveDlg::RunMonitors() {
    if (Have(m_steps.RemoveMonitors, "RemoveMonitors", kRowMonitors))
        for (const char* environment : print_keys::kRemovalEnvironments) m_steps.RemoveMonitors(*m_context, nullptr, environment);
}

void CRemoveDlg::RunHooks() {
    if (Have(m_steps.RunHooks, "RunHooks", kRowMonitors)) m_steps.RunHooks(*m_context);
}

void CRemoveDlg::RunPrintProcessors() {
    if (Have(m_steps.RemovePrintProcessors, "RemovePrintProcessors", kRowPrintProcessors))
        for (const char* environment : print_keys::kRemovalEnvironments) m_steps.RemovePrintProcessors(*m_context, nullptr, environment);
}

void CRemoveDlg::RunServices() {
    if (Have(m_steps.RemoveServices, "RemoveServices", kRowServices)) m_steps.RemoveServices(*m_context);
}

void CRemoveDlg::RunSpoolerStop() {
    if (m_osVersion.IsWin9x()) {
        if (m_osVersion.GetVersion() == OSVER_WIN95) CloseSpoolProcessWindow();
        // The spooler of Windows 9x holds the family's libraries until the next start.
        m_context->Outcome().NeedRestart();
    } else if (m_osVersion.IsNT()) {
        if (StopSpooler()) SpoolerDuty().Take();
    }
}

void CRemoveDlg::RunOemDirectories() {
    if (Have(m_steps.AddOemDirectories, "AddOemDirectories", kRowRegistryIni)) m_steps.AddOemDirectories(*m_context);
}

void CRemoveDlg::RunShortcuts() {
    if (m_context->Request().RemovesShortcuts() && Have(m_steps.RemoveShortcuts, "RemoveShortcuts", kRowRegistryIni))
        m_steps.RemoveShortcuts(*m_context);
    ShowWindow(Window(), SW_SHOWDEFAULT);
    BringWindowToTop(Window());
    SetForegroundWindow(Window());
}

void CRemoveDlg::RunIniEntries() {
    if (Have(m_steps.RemoveIniEntries, "RemoveIniEntries", kRowRegistryIni)) m_steps.RemoveIniEntries(*m_context);
}

void CRemoveDlg::RunLoadRunEntries() {
    if (Have(m_steps.RemoveLoadRunEntries, "RemoveLoadRunEntries", kRowRegistryIni))
        m_steps.RemoveLoadRunEntries(*m_context);
}

void CRemoveDlg::RunFiles() {
    if (Have(m_steps.RemoveFiles, "RemoveFiles", kRowFiles)) m_steps.RemoveFiles(*m_context);
}

void CRemoveDlg::RunRegistry() {
    if (Have(m_steps.RemoveRegistryEntries, "RemoveRegistryEntries", kRowFiles))
        m_steps.RemoveRegistryEntries(*m_context);
}

void CRemoveDlg::RunSpoolerStart() {
    // Whatever the stop step did: with printers staying the spooler was not stopped.
    if (!m_osVersion.IsNT()) return;
    SetLastError(ERROR_SUCCESS);
    if (StartSpooler())
        SpoolerDuty().Release();
    else
        m_context->Outcome().SpoolerNotStarted(GetLastError());
}

void CRemoveDlg::GuiseStep() {
    m_bGuiseWait = false;
    m_nCurrentRow = 1;
    ShowProgress(false);
    // The tool is started only when the plan removes its program file.
    if (!m_pDatabase->bKeepGuise) {
        if (!m_guiseProcess && !m_bGuiseByWindow) {
            bool bFound = false;
            for (const char* program : kGuisePrograms)
                if ((bFound = FindGuiseProgram(m_szGuisePath, sizeof m_szGuisePath, program))) break;
            if (bFound) {
                m_guiseProcess = StartGuiseProgram(m_szGuisePath);
                if (m_guiseProcess) {
                    m_bGuiseWait = true;
                } else if (m_osVersion.IsWin32s()) {
                    // Win32s gives no handle to watch; the tool's window is watched instead.
                    m_bGuiseByWindow = true;
                    m_bGuiseWait = true;
                }
            }
        }
        if (m_guiseProcess || m_bGuiseByWindow) {
            if (m_osVersion.IsWin32s()) {
                if (FindWindowA(kGuiseWindowClass, kGuiseWindowTitle)) {
                    m_bGuiseWait = true;
                } else {
                    m_guiseProcess.Reset();
                    m_bGuiseByWindow = false;
                }
            } else if (GuiseProgramRunning(m_guiseProcess.Get())) {
                m_bGuiseWait = true;
            }
        }
    }
    if (!m_bGuiseWait) {
        m_nStep = STEP_PRINTER_ROW;
        m_guiseProcess.Reset();
        m_bGuiseByWindow = false;
    }
}

void CRemoveDlg::Complete() {
    HWND page = Window();
    KillTimer(page, IDT_REMOVAL);
    m_bEnded = true;
    if (m_hSavedCursor) SetCursor(m_hSavedCursor);
    // The restart is asked for by what the steps did, and the main window reads it.
    m_pDatabase->bRestartNeeded = m_context->Outcome().RestartNeeded() ? TRUE : FALSE;
    if (Have(m_steps.CompleteRemoval, "CompleteRemoval", kNoRow)) m_steps.CompleteRemoval(*m_context);
    HWND parent = GetParent(page);
    PostMessageA(parent, WM_CLOSE, 0, 0);
    PostMessageA(parent, UM_REMOVAL_DONE, 0, 0);
}
