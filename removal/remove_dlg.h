// The removal page: the main wizard's second page. Its timer runs the removal one step
// per tick, in a fixed order of 18 steps, and nine rows with a check-mark picture and a
// text show how far it got (pending grey, done green, the row in progress red and bold).
// When the last step has run the page posts WM_CLOSE and then UM_REMOVAL_DONE to its
// parent.
//
// The steps do their work through a RemovalSteps table (removal/steps.h). An entry that
// is null is a step operation this build does not have: the sequencer does not call it,
// notes its name (MissingSteps()), and draws the row it belongs to as pending, never as
// done, even after the rows after it are done. Everything else the run does (the
// plan, the aliasing tool, the spooler) does not depend on the table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/spooler_duty.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/win.h"
#include "removal/context.h"
#include "removal/guise.h"
#include "removal/steps.h"
#include "scripts/request.h"
#include "ui/basedlg.h"
#include "ui/stringloader.h"

class CUninstallDatabase;

// The step timer of the removal page and its interval.
constexpr UINT_PTR IDT_REMOVAL = 1130;
constexpr UINT kRemovalStepIntervalMs = 200;
// Posted to the page's parent after WM_CLOSE when the removal has ended (both
// parameters 0).
constexpr UINT UM_REMOVAL_DONE = 1129;

// The steps of the removal, in their order.
enum RemovalStep {
    STEP_BUILD_PLAN = 0,
    STEP_GUISE = 1,
    STEP_PRINTER_ROW = 2,
    STEP_PRINTERS = 3,
    STEP_DRIVERS = 4,
    STEP_MONITORS_HOOKS = 5,
    STEP_PRINT_PROCESSORS = 6,
    STEP_SERVICES = 7,
    STEP_SPOOLER_STOP = 8,
    STEP_OEM_DIRECTORIES = 9,
    STEP_SHORTCUTS = 10,
    STEP_SKIP = 11,
    STEP_INI = 12,
    STEP_LOAD_RUN = 13,
    STEP_FILES = 14,
    STEP_REGISTRY = 15,
    STEP_SPOOLER_START = 16,
    STEP_COMPLETE = 17,
};

// The page's rows: text static, picture static, text.
struct RemoveRow {
    int nTextId;
    int nPictureId;
    UINT nStringId;
};
constexpr int kRemoveRowCount = 9;
// The nine rows in order, then an all-zero end marker.
extern const RemoveRow g_RemoveRows[kRemoveRowCount + 1];

// Pictures of bitmap 119, one per row state.
enum RowImage { ROW_IMAGE_PENDING = 0, ROW_IMAGE_DONE = 1, ROW_IMAGE_CURRENT = 2 };

class CRemoveDlg : public CBaseDlg {
public:
    // The program's page works with DefaultRemovalSteps(); a test gives its own table.
    // The version record reads the running system.
    explicit CRemoveDlg(const RemovalSteps& steps = DefaultRemovalSteps());
    // Deletes the bold font, destroys the image list, empties the directory lists and
    // makes the saved cursor current again.
    ~CRemoveDlg() override;

    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Creates the page (template "IDD_REMOVE") modelessly as a child of the main
    // window; the window, or null when it cannot be created.
    HWND Create(HINSTANCE hInstance, HWND hParent);
    // The database the steps work on; set by the main wizard before the removal starts.
    void SetDatabase(CUninstallDatabase* pDatabase) { m_pDatabase = pDatabase; }
    // The main window's duty to start the spooler again: the page takes it on when it
    // stops the spooler and gives it back once the spooler runs again. Without one the
    // page keeps the duty itself.
    void SetSpoolerDuty(CSpoolerRestartDuty* pDuty) { m_pSpoolerDuty = pDuty; }

    // Begins the removal of what the request chose: disables the wizard's uninstall
    // button, fills the directory lists, builds the steps' context, draws every row
    // pending and starts the step timer. Does nothing without a database or a window.
    void StartRemoval(const RemovalRequest& request);
    // Repaints the rows at once. reset: every row pending from now on; otherwise the
    // current row is drawn as in progress and the next row becomes current.
    void ShowProgress(bool reset);
    // One tick of the step timer: runs the step of the step index, unless a step is
    // still running (a tick from a step's message box) or the removal has ended.
    void RunStep();

    // What the page shows and holds, for the main wizard and the tests.
    int StepIndex() const { return m_nStep; }
    int CurrentRow() const { return m_nCurrentRow; }
    bool ProgressShown() const { return m_bProgressShown; }
    // The picture a row gets when it is drawn now.
    int RowImageOf(int row) const;
    // The font of a row's text when it is drawn now.
    HFONT RowFontOf(int row) const;
    HFONT NormalFont() const { return m_hNormalFont; }
    HFONT BoldFont() const;
    const CTextList& SystemDirectories() const { return m_systemDirs; }
    const CTextList& DriverDirectories() const { return m_driverDirs; }
    const char* GuisePath() const { return m_szGuisePath; }
    // Whether the last tick found the aliasing tool still running.
    bool WaitsForGuise() const { return m_bGuiseWait; }
    // Names of the step operations this run needed but the table does not have, in the
    // order met, each once.
    const std::vector<std::string>& MissingSteps() const { return m_missing; }
    // Whether a row had a missing step operation (it is then never drawn as done).
    bool RowMissing(int row) const;
    // The context the steps of this run work on, with the record of what they did.
    // Null before the first removal started.
    const RemovalContext* Context() const { return m_context.get(); }
    // What the steps of the last removal did (nothing before one started).
    const CRemovalOutcome& Outcome() const;
    // One step of the sequence table: what runs, when, and how the rows move.
    struct SequencedOperation {
        int nStep;
        void (CRemoveDlg::*pfnRun)();
        // Made current before the operation runs (-1: as it is).
        int nRowBefore;
        // The operation runs only when no printer of the family stays.
        bool bNoneStayOnly;
        // The row moves on after the operation (the progress is drawn).
        bool bAdvance;
    };

private:
    void OnInitDialog(HWND hDlg);
    void PaintRows();
    INT_PTR OnCtlColorStatic(HDC dc, HWND control);
    void DrawRow(int row, HDC dc);
    void FillDirectoryLists();
    void BuildContext(const RemovalRequest& request);
    CSpoolerRestartDuty& SpoolerDuty() { return m_pSpoolerDuty ? *m_pSpoolerDuty : m_ownDuty; }
    // The steps from the printer row to the spooler start, in order.
    static const SequencedOperation kSequence[15];
    // The operations of the sequence table.
    void RunPrinters();
    void RunDrivers();
    void RunMonitors();
    void RunHooks();
    void RunPrintProcessors();
    void RunServices();
    void RunSpoolerStop();
    void RunOemDirectories();
    void RunShortcuts();
    void RunIniEntries();
    void RunLoadRunEntries();
    void RunFiles();
    void RunRegistry();
    void RunSpoolerStart();
    // True when the table has the operation; otherwise notes it as missing in row
    // (-1: no row) and returns false.
    template <class Fn>
    bool Have(Fn fn, const char* name, int row) {
        if (fn) return true;
        NoteMissing(name, row);
        return false;
    }
    void NoteMissing(const char* name, int row);
    void Advance();
    void GuiseStep();
    void Complete();

    const RemovalSteps m_steps;
    CUninstallDatabase* m_pDatabase;
    HFONT m_hNormalFont;
    // Only a bold font that was created is held (and deleted); without one the rows use
    // the normal font.
    CGdiObject m_boldFont;
    HCURSOR m_hSavedCursor;
    HCURSOR m_hWaitCursor;
    char m_szGuisePath[kGuisePathSize];
    // The started tool's process; or, on Win32s, the mark that a tool was started and
    // is watched by its window (no handle then).
    CKernelHandle m_guiseProcess;
    bool m_bGuiseByWindow;
    int m_nStep;
    int m_nCurrentRow;
    bool m_bProgressShown;
    // Set when the completion has run: a tick already queued then does nothing.
    bool m_bEnded;
    // Set while a step runs: a tick from a step's message box returns at once.
    bool m_bStepInProgress;
    // Set while the removal waits for the aliasing tool's own uninstall.
    bool m_bGuiseWait;
    CSpoolerRestartDuty m_ownDuty;
    CSpoolerRestartDuty* m_pSpoolerDuty;
    COSVersion m_osVersion;
    CStringLoader m_strings;
    CImageList m_images;
    CTextList m_systemDirs;
    CTextList m_driverDirs;
    std::unique_ptr<RemovalContext> m_context;
    std::vector<std::string> m_missing;
    unsigned m_missingRows;
};
