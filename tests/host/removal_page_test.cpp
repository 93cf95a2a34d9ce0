// The removal page on the simulated machine: the rows as drawn after each tick of the
// step timer, the order of the step operations (a recording table), the steps skipped
// while printers of the family stay, the shortcut condition, the spooler handling per
// platform, the aliasing tool waited for, a message box during a step, missing step
// operations, the directory lists and the completion's messages to the parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/globals.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/remove_dlg.h"
#include "removal/steps.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"
#include "ui/basedlg.h"

namespace {

uintptr_t Raw(const void* h) { return reinterpret_cast<uintptr_t>(h); }

// One call of a step operation, with what the run looked like then.
struct Call {
    std::string name;
    int tick = 0;
    int stoppedSpooler = 0;
    uint32_t spoolerState = 0;
    uint64_t time = 0;
};

std::vector<Call> g_calls;
// The main window's duty to start the spooler again, as the page sees it.
CSpoolerRestartDuty g_duty;
// Ticks of the step timer dispatched by the test's own message loop.
int g_tick = 0;
// What the printer step does besides being recorded.
std::function<void(RemovalContext&)> g_onPrinters;

void Note(const std::string& name) {
    vsim::Machine& m = vsim::Current();
    Call c;
    c.name = name;
    c.tick = g_tick;
    c.stoppedSpooler = g_duty.Owed() ? 1 : 0;
    const vsim::Service* spooler = m.services.Find("Spooler");
    c.spoolerState = spooler ? m.services.StateOf(*spooler) : 0;
    c.time = m.system.tickCount;
    g_calls.push_back(c);
}
std::string Env(const char* environment) { return environment ? environment : "-"; }

void RecPrinters(RemovalContext& c) {
    Note("Printers");
    if (g_onPrinters) g_onPrinters(c);
}
void RecDrivers(RemovalContext&, const char* env) { Note("Drivers:" + Env(env)); }
void RecCollect(RemovalContext&) { Note("Collect"); }
void RecMonitors(RemovalContext&, const char* server, const char* env) {
    Note("Monitors:" + Env(env) + (server ? ":server" : ""));
}
void RecHooks(RemovalContext&) { Note("Hooks"); }
void RecProcessors(RemovalContext&, const char* server, const char* env) {
    Note("Processors:" + Env(env) + (server ? ":server" : ""));
}
void RecServices(RemovalContext&) { Note("Services"); }
void RecOem(RemovalContext&) { Note("Oem"); }
void RecShortcuts(RemovalContext&) { Note("Shortcuts"); }
void RecIni(RemovalContext&) { Note("Ini"); }
void RecLoadRun(RemovalContext&) { Note("LoadRun"); }
void RecFiles(RemovalContext&) { Note("Files"); }
void RecRegistry(RemovalContext&) { Note("Registry"); }
void RecComplete(RemovalContext&) { Note("Complete"); }

RemovalSteps RecordingSteps() {
    RemovalSteps s;
    s.RemoveSelectedPrinters = RecPrinters;
    s.RemoveDrivers = RecDrivers;
    s.CollectUsedDriverFiles = RecCollect;
    s.RemoveMonitors = RecMonitors;
    s.RunHooks = RecHooks;
    s.RemovePrintProcessors = RecProcessors;
    s.RemoveServices = RecServices;
    s.AddOemDirectories = RecOem;
    s.RemoveShortcuts = RecShortcuts;
    s.RemoveIniEntries = RecIni;
    s.RemoveLoadRunEntries = RecLoadRun;
    s.RemoveFiles = RecFiles;
    s.RemoveRegistryEntries = RecRegistry;
    s.CompleteRemoval = RecComplete;
    return s;
}

// The main wizard as far as the page sees it: a window with the uninstall button that
// records the page's messages and ends the test's message loop on UM_REMOVAL_DONE.
struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    size_t callsBefore;
};
class CTestMain : public CBaseDlg {
public:
    HWND Create() { return CreateModeless(GetModuleHandleA(nullptr), "IDD_MAIN_NOBMP", nullptr); }
    INT_PTR DialogProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg != WM_CLOSE && uMsg != UM_REMOVAL_DONE) return FALSE;
        received.push_back({uMsg, wParam, lParam, g_calls.size()});
        if (uMsg == UM_REMOVAL_DONE) PostQuitMessage(0);
        return TRUE;
    }
    std::vector<Received> received;
};

// A printer of the database: "go" (chosen for removal) or "stay".
InstalledPrinter Printer(const char* name, bool stay) {
    InstalledPrinter p;
    std::strcpy(p.szPrinterName, name);
    std::strcpy(p.szDriverName, fixtures::kFamilyDriver);
    p.bFamilyDriver = TRUE;
    p.bKeep = stay ? TRUE : FALSE;
    return p;
}

class RemovalPage : public ::testing::Test {
protected:
    void SetUp() override { Start("10"); }
    void TearDown() override {
        DestroyPage();
        g_onPrinters = nullptr;
    }
    // The windows go before the page object, as in the program.
    void DestroyPage() {
        if (main_.Window() && IsWindow(main_.Window())) DestroyWindow(main_.Window());
        page_.reset();
    }

    void Start(const std::string& version, const RemovalSteps& steps = RecordingSteps()) {
        ResetGlobals();
        g_calls.clear();
        g_tick = 0;
        rows_.clear();
        foreground_.clear();
        stepIndex_.clear();
        fixtures::UseMachine(version);
        InitCommonControls();
        // The main window's template names the program's window class.
        WNDCLASSA dialogClass{};
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = "VLMUninstallWindowClass__";
        ASSERT_NE(0, RegisterClassA(&dialogClass));
        database_ = std::make_unique<CUninstallDatabase>();
        database_->printers.push_back(Printer("Office Laser", false));
        listed_ = 1;
        g_duty.Release();
        DestroyPage();
        page_ = std::make_unique<CRemoveDlg>(steps);
        page_->SetDatabase(database_.get());
        page_->SetSpoolerDuty(&g_duty);
        ASSERT_NE(nullptr, main_.Create());
        ShowWindow(main_.Window(), SW_SHOW);
        main_.received.clear();
        ASSERT_NE(nullptr, page_->Create(GetModuleHandleA(nullptr), main_.Window()));
    }
    vsim::Machine& M() { return vsim::Current(); }
    HWND Page() const { return page_->Window(); }
    // The printers not marked to stay are chosen, out of listed_ rows.
    RemovalRequest Request() const {
        std::vector<size_t> chosen;
        for (size_t i = 0; i < database_->printers.size(); ++i)
            if (!database_->printers[i].bKeep) chosen.push_back(i);
        return RemovalRequest(chosen, listed_, 0);
    }

    // One pause of the thread: what needs painting is painted.
    void Pause() {
        MSG msg;
        vsim::Ui().Idle(M(), M().system.tickCount);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    // The rows as last drawn: "." pending (grey, normal font), "+" done (green, normal
    // font), "*" in progress (red, bold); "?" for any other picture or font.
    std::string Rows() const {
        std::string out;
        for (int row = 0; row < kRemoveRowCount; ++row) {
            const vsim::DrawRecord* image =
                vsim::Ui().LastImageIn(Raw(GetDlgItem(Page(), g_RemoveRows[row].nPictureId)));
            auto font = vsim::Ui().extras.find(Raw(GetDlgItem(Page(), g_RemoveRows[row].nTextId)));
            uintptr_t f = font == vsim::Ui().extras.end() ? 0 : font->second.font;
            bool bold = f == Raw(page_->BoldFont()) && f != Raw(page_->NormalFont());
            bool normal = f == Raw(page_->NormalFont());
            char c = '?';
            if (image && image->image == ROW_IMAGE_PENDING && normal) c = '.';
            if (image && image->image == ROW_IMAGE_DONE && normal) c = '+';
            if (image && image->image == ROW_IMAGE_CURRENT && bold) c = '*';
            out += c;
        }
        return out;
    }

    // Starts the removal and runs the test's message loop until the page reports the
    // end (or nothing can happen any more), noting the rows after every tick.
    void Run(int maxTicks = 100) {
        page_->StartRemoval(Request());
        rowsAtStart_ = Rows();
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            bool tick = msg.message == WM_TIMER && msg.hwnd == Page() && msg.wParam == IDT_REMOVAL;
            if (tick) ++g_tick;
            DispatchMessageA(&msg);
            if (tick) {
                rows_.push_back(Rows());
                foreground_.push_back(M().windows.foreground);
                stepIndex_.push_back(page_->StepIndex());
                if (g_tick >= maxTicks) break;
            }
        }
    }

    std::string Names() const {
        std::string out;
        for (const Call& c : g_calls) out += (out.empty() ? "" : " ") + c.name;
        return out;
    }
    const Call* Find(const std::string& name) const {
        for (const Call& c : g_calls)
            if (c.name == name) return &c;
        return nullptr;
    }

    std::unique_ptr<CUninstallDatabase> database_;
    int listed_ = 1;
    std::unique_ptr<CRemoveDlg> page_;
    CTestMain main_;
    std::string rowsAtStart_;
    std::vector<std::string> rows_;
    std::vector<uintptr_t> foreground_;
    std::vector<int> stepIndex_;
};

TEST_F(RemovalPage, RowsArePendingBeforeTheRemovalAndTextsFontsAndPicturesAreSet) {
    Pause();
    EXPECT_EQ(".........", Rows());
    EXPECT_FALSE(page_->ProgressShown());
    for (int row = 0; row < kRemoveRowCount; ++row) {
        SCOPED_TRACE(row);
        char expected[CStringLoader::BUFFER_SIZE];
        ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), g_RemoveRows[row].nStringId, expected, sizeof expected), 0);
        EXPECT_EQ(expected, vsim::WindowText(GetDlgItem(Page(), g_RemoveRows[row].nTextId)));
    }
    const vsim::LogFont* bold = vsim::Ui().FontInfo(Raw(page_->BoldFont()));
    const vsim::LogFont* normal = vsim::Ui().FontInfo(Raw(page_->NormalFont()));
    ASSERT_NE(nullptr, bold);
    ASSERT_NE(nullptr, normal);
    EXPECT_NE(page_->BoldFont(), page_->NormalFont());
    EXPECT_EQ(FW_BOLD, bold->weight);
    EXPECT_EQ(PROOF_QUALITY, bold->quality);
    EXPECT_EQ(normal->height, bold->height);
    EXPECT_EQ(normal->faceName, bold->faceName);
    // The pictures come from the three marks of bitmap 119.
    const vsim::DrawRecord* image = vsim::Ui().LastImageIn(Raw(GetDlgItem(Page(), IDC_ROW_PICT_BUILD)));
    ASSERT_NE(nullptr, image);
    const vsim::ImageListObject& list = vsim::Ui().imageLists.at(image->imageList);
    EXPECT_EQ("bitmap 119", list.source);
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(16, list.cx);
}

TEST_F(RemovalPage, PictureStaticsGetTheirPictureAndTheHollowBrush) {
    page_->StartRemoval(Request());
    page_->RunStep();  // row 1 current, row 0 done
    HWND picture = GetDlgItem(Page(), IDC_ROW_PICT_BUILD);
    HDC dc = GetDC(picture);
    size_t drawn = vsim::Ui().drawing.size();
    LRESULT brush = SendMessageA(Page(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(picture));
    EXPECT_EQ(Raw(GetStockObject(NULL_BRUSH)), static_cast<uintptr_t>(brush));
    ASSERT_EQ(drawn + 1, vsim::Ui().drawing.size());
    EXPECT_EQ(Raw(dc), vsim::Ui().drawing.back().dc);
    EXPECT_EQ(ROW_IMAGE_DONE, vsim::Ui().drawing.back().image);
    ReleaseDC(picture, dc);
    // A text static is left to the dialog's own colours, and nothing is drawn for it.
    HWND text = GetDlgItem(Page(), IDC_ROW_TEXT_BUILD);
    dc = GetDC(text);
    brush = SendMessageA(Page(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(text));
    EXPECT_NE(Raw(GetStockObject(NULL_BRUSH)), static_cast<uintptr_t>(brush));
    EXPECT_EQ(drawn + 1, vsim::Ui().drawing.size());
    ReleaseDC(text, dc);
}

TEST_F(RemovalPage, RowsAsDrawnAfterEveryTick) {
    Run();
    EXPECT_EQ(".........", rowsAtStart_);
    const std::vector<std::string> expected = {
        "+*.......",  // 0: plan built, the aliasing tool's row is current
        "+*.......",  // 1: aliasing tool (not waited for)
        "++*......",  // 2
        "+++*.....",  // 3: printers
        "++++*....",  // 4: drivers
        "+++++*...",  // 5: monitors, hooks
        "++++++*..",  // 6: print processors
        "++++++*..",  // 7: services, no repaint
        "+++++++*.",  // 8: spooler
        "+++++++*.",  // 9: OEM directories
        "+++++++*.",  // 10: shortcuts
        "+++++++*.",  // 11
        "+++++++*.",  // 12: INI entries
        "++++++++*",  // 13: start-up entries
        "++++++++*",  // 14: files
        "+++++++++",  // 15: registry: every row done
        "+++++++++",  // 16: spooler start
        "+++++++++",  // 17: completion
    };
    EXPECT_EQ(expected, rows_);
    EXPECT_EQ(STEP_COMPLETE, page_->StepIndex());
    EXPECT_TRUE(page_->MissingSteps().empty());
}

TEST_F(RemovalPage, StepOperationsRunInOrderOneStepPerTick) {
    Run();
    EXPECT_EQ("Printers Drivers:- Drivers:Windows NT x86 Drivers:Windows 4.0 Collect "
              "Monitors:- Monitors:Windows NT x86 Monitors:Windows 4.0 Hooks "
              "Processors:- Processors:Windows NT x86 Processors:Windows 4.0 Services "
              "Oem Shortcuts Ini LoadRun Files Registry Complete",
              Names());
    // The tick (= step + 1) each operation ran in.
    const std::vector<std::pair<std::string, int>> ticks = {
        {"Printers", 4}, {"Drivers:-", 5}, {"Collect", 5},  {"Monitors:-", 6}, {"Hooks", 6},
        {"Processors:-", 7}, {"Services", 8}, {"Oem", 10}, {"Shortcuts", 11}, {"Ini", 13},
        {"LoadRun", 14}, {"Files", 15}, {"Registry", 16}, {"Complete", 18},
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.first);
        const Call* c = Find(t.first);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(t.second, c->tick);
    }
    // Step 0 built the plan from the database's printers.
    EXPECT_EQ(1, database_->nRemovedPrinters);
    EXPECT_EQ(0, database_->nKeptPrinters);
    // The spooler: stopped at step 8 (the flag is set from then on), started at step 16.
    EXPECT_EQ(0, Find("Services")->stoppedSpooler);
    EXPECT_EQ(vsim::kServiceRunning, Find("Services")->spoolerState);
    EXPECT_EQ(1, Find("Oem")->stoppedSpooler);
    EXPECT_NE(vsim::kServiceRunning, Find("Files")->spoolerState);
    EXPECT_EQ(0, Find("Complete")->stoppedSpooler);
    EXPECT_FALSE(g_duty.Owed());
    // The completion: the timer stopped, then WM_CLOSE and UM_REMOVAL_DONE, both
    // with parameters 0, after the completion's own work.
    ASSERT_EQ(2u, main_.received.size());
    EXPECT_EQ(static_cast<UINT>(WM_CLOSE), main_.received[0].msg);
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received[1].msg);
    for (const Received& r : main_.received) {
        EXPECT_EQ(0u, r.wParam);
        EXPECT_EQ(0, r.lParam);
        EXPECT_EQ(g_calls.size(), r.callsBefore);
    }
    auto events = vsim::Ui().TimerEventsOf(Raw(Page()), IDT_REMOVAL);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(vsim::TimerEvent::Kind::Set, events.front().kind);
    EXPECT_EQ(kRemovalStepIntervalMs, events.front().interval);
    EXPECT_EQ(vsim::TimerEvent::Kind::Killed, events.back().kind);
    EXPECT_EQ(18, g_tick);
}

// Which steps run for the printers that stay and the printers listed on the selection
// page.
struct StayCase {
    const char* name;
    bool stay;            // a family printer stays from the start
    bool printerRefused;  // the printer step could not delete the chosen printer
    int listed;           // rows the selection listed
    const char* calls;
    int stoppedAtOem;     // the spooler duty owed when the OEM step ran
};

class StayingPrinters : public RemovalPage, public ::testing::WithParamInterface<StayCase> {};

TEST_P(StayingPrinters, FamilyWideStepsRunOnlyWhenNoPrinterStays) {
    const StayCase& c = GetParam();
    if (c.stay) database_->printers.push_back(Printer("Office Laser Upstairs", true));
    listed_ = c.listed;
    // A printer that is still installed after the printer step stays.
    if (c.printerRefused) g_onPrinters = [](RemovalContext& ctx) { ctx.Database().nKeptPrinters = 1; };
    Run();
    EXPECT_EQ(c.calls, Names());
    ASSERT_NE(nullptr, Find("Oem"));
    EXPECT_EQ(c.stoppedAtOem, Find("Oem")->stoppedSpooler);
    // Whatever ran, the rows reach the end and the page was brought to the front at step 10.
    ASSERT_EQ(18u, rows_.size());
    EXPECT_EQ("+++++++++", rows_.back());
    EXPECT_EQ(Raw(main_.Window()), foreground_[10]);
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received.back().msg);
}

const char kAll[] =
    "Printers Drivers:- Drivers:Windows NT x86 Drivers:Windows 4.0 Collect "
    "Monitors:- Monitors:Windows NT x86 Monitors:Windows 4.0 Hooks "
    "Processors:- Processors:Windows NT x86 Processors:Windows 4.0 Services "
    "Oem Shortcuts Ini LoadRun Files Registry Complete";
const char kStaying[] =
    "Printers Drivers:- Drivers:Windows NT x86 Drivers:Windows 4.0 Collect Hooks "
    "Oem Shortcuts Ini LoadRun Registry Complete";
const char kStayingNoShortcuts[] =
    "Printers Drivers:- Drivers:Windows NT x86 Drivers:Windows 4.0 Collect Hooks "
    "Oem Ini LoadRun Registry Complete";
const char kAllNoShortcuts[] =
    "Printers Drivers:- Drivers:Windows NT x86 Drivers:Windows 4.0 Collect "
    "Monitors:- Monitors:Windows NT x86 Monitors:Windows 4.0 Hooks "
    "Processors:- Processors:Windows NT x86 Processors:Windows 4.0 Services "
    "Oem Ini LoadRun Files Registry Complete";

INSTANTIATE_TEST_SUITE_P(Cases, StayingPrinters,
                         ::testing::Values(StayCase{"NoneStayListed1", false, false, 1, kAll, 1},
                                           StayCase{"NoneStayListed3", false, false, 3, kAll, 1},
                                           StayCase{"NoneStayListed4", false, false, 4, kAllNoShortcuts, 1},
                                           StayCase{"OneStays", true, false, 3, kStaying, 0},
                                           StayCase{"OneStaysListed4", true, false, 4, kStayingNoShortcuts, 0},
                                           StayCase{"ChosenPrinterRefused", false, true, 2, kStaying, 0}),
                         [](const ::testing::TestParamInfo<StayCase>& p) { return std::string(p.param.name); });

TEST_F(RemovalPage, SpoolerIsStartedAtTheEndEvenWhenItWasNotStopped) {
    database_->printers.push_back(Printer("Office Laser Upstairs", true));
    // Someone else stopped the spooler before the removal.
    M().services.SetState("Spooler", vsim::kServiceStopped);
    Run();
    EXPECT_EQ(0, Find("Oem")->stoppedSpooler);
    EXPECT_EQ(vsim::kServiceStopped, Find("Registry")->spoolerState);
    EXPECT_NE(vsim::kServiceStopped, Find("Complete")->spoolerState);
}

// The spooler step on each platform, with no printer staying.
struct SpoolerCase {
    const char* version;
    bool closesSpoolWindow;
    bool restartNeeded;
    bool stopsSpooler;
};

class SpoolerStep : public RemovalPage, public ::testing::WithParamInterface<SpoolerCase> {};

TEST_P(SpoolerStep, PerPlatform) {
    const SpoolerCase& c = GetParam();
    Start(c.version);
    uintptr_t spoolWindow = M().windows.AddOtherWindow("SpoolProcessClass", "");
    Run();
    EXPECT_EQ(c.closesSpoolWindow, M().windows.Find(spoolWindow) == nullptr);
    EXPECT_EQ(c.restartNeeded, database_->bRestartNeeded != FALSE);
    ASSERT_NE(nullptr, Find("Oem"));
    EXPECT_EQ(c.stopsSpooler ? 1 : 0, Find("Oem")->stoppedSpooler);
    EXPECT_FALSE(g_duty.Owed());
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received.back().msg);
}

INSTANTIATE_TEST_SUITE_P(Platforms, SpoolerStep,
                         ::testing::Values(SpoolerCase{"95", true, true, false}, SpoolerCase{"98", false, true, false},
                                           SpoolerCase{"Me", false, true, false}, SpoolerCase{"NT4", false, false, true},
                                           SpoolerCase{"XP", false, false, true}, SpoolerCase{"10", false, false, true}),
                         [](const ::testing::TestParamInfo<SpoolerCase>& p) {
                             return std::string("Windows") + p.param.version;
                         });

TEST_F(RemovalPage, StayingPrintersOn98LeaveTheRestartAlone) {
    Start("98");
    database_->printers.push_back(Printer("Office Laser Upstairs", true));
    Run();
    EXPECT_FALSE(database_->bRestartNeeded);
}

TEST_F(RemovalPage, AMessageBoxDuringAStepLetsNoOtherStepStart) {
    vsim::Ui().user.readingTime = 1500;
    std::string rowsDuringStep;
    g_onPrinters = [this, &rowsDuringStep](RemovalContext& ctx) {
        rowsDuringStep = Rows();
        MessageBoxA(ctx.Page(), "default printer moved", "caption", MB_OK);
        Note("PrintersAfterBox");
    };
    Run();
    // The printers' row was drawn as current before their work began.
    EXPECT_EQ("++*......", rowsDuringStep);
    ASSERT_EQ(1u, vsim::Ui().messageBoxes.size());
    const vsim::MessageBoxRecord& box = vsim::Ui().messageBoxes[0];
    // The box's own loop dispatched ticks of the step timer...
    size_t ticksDuringBox = 0;
    for (const vsim::TimerEvent& e : vsim::Ui().TimerEventsOf(Raw(Page()), IDT_REMOVAL))
        if (e.kind == vsim::TimerEvent::Kind::Fired && e.time > box.opened && e.time < box.closed) ++ticksDuringBox;
    EXPECT_GE(ticksDuringBox, 5u);
    // ...and none of them ran a step: nothing was called while it was open.
    for (const Call& c : g_calls) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.time > box.opened && c.time < box.closed);
    }
    EXPECT_EQ(std::string("Printers PrintersAfterBox ") + (kAll + std::strlen("Printers ")), Names());
    // Every step ran once, on the ticks of the test's loop.
    EXPECT_EQ(18, g_tick);
    EXPECT_EQ("+++++++++", rows_.back());
}

TEST_F(RemovalPage, MissingStepOperationsAreNotCalledAndTheirRowsNeverShowDone) {
    RemovalSteps steps = RecordingSteps();
    steps.RemoveMonitors = nullptr;
    steps.CollectUsedDriverFiles = nullptr;
    steps.CompleteRemoval = nullptr;
    Start("10", steps);
    Run();
    EXPECT_EQ("Printers Drivers:- Drivers:Windows NT x86 Drivers:Windows 4.0 Hooks "
              "Processors:- Processors:Windows NT x86 Processors:Windows 4.0 Services "
              "Oem Shortcuts Ini LoadRun Files Registry",
              Names());
    EXPECT_EQ((std::vector<std::string>{"CollectUsedDriverFiles", "RemoveMonitors", "CompleteRemoval"}),
              page_->MissingSteps());
    // The driver row and the monitor row stay grey while the rows after them get done.
    EXPECT_EQ("+++.*....", rows_[4]);
    EXPECT_EQ("+++..*...", rows_[5]);
    EXPECT_EQ("+++..++++", rows_.back());
    EXPECT_TRUE(page_->RowMissing(3));
    EXPECT_TRUE(page_->RowMissing(4));
    EXPECT_FALSE(page_->RowMissing(5));
    // The page still ends the removal.
    ASSERT_EQ(2u, main_.received.size());
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received[1].msg);
}

TEST_F(RemovalPage, AMissingOperationThatTheRunDoesNotNeedIsNotReported) {
    RemovalSteps steps = RecordingSteps();
    steps.RemoveFiles = nullptr;
    steps.RemoveShortcuts = nullptr;
    Start("10", steps);
    database_->printers.push_back(Printer("Office Laser Upstairs", true));
    listed_ = 4;
    Run();
    EXPECT_TRUE(page_->MissingSteps().empty());
    EXPECT_EQ("+++++++++", rows_.back());
}

TEST_F(RemovalPage, AnEmptyTableRunsToTheEndWithEveryStepRowPending) {
    Start("10", RemovalSteps());
    Run();
    EXPECT_EQ(18, g_tick);
    // Plan and aliasing tool are the page's own; the spooler was stopped and started.
    EXPECT_EQ("++.......", rows_.back());
    EXPECT_EQ(14u, page_->MissingSteps().size());
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received.back().msg);
    EXPECT_FALSE(g_duty.Owed());
}

TEST_F(RemovalPage, StartRemovalDisablesTheUninstallButtonAndFillsTheDirectoryLists) {
    HWND uninstall = GetDlgItem(main_.Window(), IDC_UNINSTALL);
    ASSERT_NE(nullptr, uninstall);
    EXPECT_TRUE(IsWindowEnabled(uninstall));
    page_->StartRemoval(Request());
    EXPECT_FALSE(IsWindowEnabled(uninstall));
    EXPECT_EQ(0, page_->StepIndex());
    EXPECT_EQ(
        "C:\\windows\\|C:\\windows\\system32\\|C:\\windows\\system32\\spool\\drivers\\color\\",
        Join(page_->SystemDirectories()));
    EXPECT_EQ("C:\\windows\\INF\\|C:\\windows\\system32\\spool\\drivers\\win40\\|"
              "C:\\windows\\system32\\spool\\drivers\\x64\\|C:\\windows\\system32\\spool\\prtprocs\\x64\\",
              Join(page_->DriverDirectories()));
    // A second start adds nothing twice.
    std::string system = Join(page_->SystemDirectories()), drivers = Join(page_->DriverDirectories());
    page_->StartRemoval(Request());
    EXPECT_EQ(system, Join(page_->SystemDirectories()));
    EXPECT_EQ(drivers, Join(page_->DriverDirectories()));
    // The context the steps get points at the page's own members.
    Run(1);
    ASSERT_NE(nullptr, page_->Context());
    const RemovalContext& ctx = *page_->Context();
    EXPECT_EQ(Page(), ctx.Page());
    EXPECT_EQ(database_.get(), &ctx.Database());
    EXPECT_EQ(&page_->SystemDirectories(), &ctx.SystemDirs());
    EXPECT_EQ(&page_->DriverDirectories(), &ctx.DriverDirs());
    EXPECT_TRUE(ctx.Os().IsNT());
    EXPECT_EQ(Request(), ctx.Request());
}

TEST_F(RemovalPage, DirectoriesThatResolveToNothingAreLeftOut) {
    // Without a spooler there is no driver or print-processor directory.
    M().services.SetState("Spooler", vsim::kServiceStopped);
    page_->StartRemoval(Request());
    EXPECT_EQ("C:\\windows\\INF\\", Join(page_->DriverDirectories()));
    for (const std::string& dir : page_->SystemDirectories()) EXPECT_FALSE(dir.empty());
}

TEST_F(RemovalPage, DirectoryListsOn98) {
    Start("98");
    page_->StartRemoval(Request());
    // The driver and print-processor directories are one there, and listed once.
    EXPECT_EQ("C:\\WINDOWS\\INF\\|C:\\WINDOWS\\SYSTEM\\", Join(page_->DriverDirectories()));
    EXPECT_EQ("C:\\WINDOWS\\|C:\\WINDOWS\\SYSTEM\\|C:\\WINDOWS\\SYSTEM\\spool\\drivers\\color\\",
              Join(page_->SystemDirectories()));
}

TEST_F(RemovalPage, ItsCommandsEndThePageWithOne) {
    for (int id : {IDOK, IDCANCEL, IDC_EXIT}) {
        SCOPED_TRACE(id);
        Start("10");
        EXPECT_FALSE(vsim::Ui().dialogs[Raw(Page())].ended);
        SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        EXPECT_TRUE(vsim::Ui().dialogs[Raw(Page())].ended);
        EXPECT_EQ(1, vsim::Ui().dialogs[Raw(Page())].result);
    }
}

// The aliasing tool installed in the family's directory, recorded under the OEM paths
// key; it runs for `checks` looks at its process and then exits with exitCode.
const char kGuiseDir[] = "C:\\Program Files\\VELMORA";

void InstallGuise(const std::string& file, uint32_t checks, uint32_t exitCode) {
    vsim::Machine& m = vsim::Current();
    m.files.PutFile(std::string(kGuiseDir) + "\\" + file, "MZ");
    vsim::ProgramBehaviour& b = m.system.Program(file);
    b.runningChecks = checks;
    b.exitCode = exitCode;
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, flavour::kOemPathsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, key.Receive(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), "Path1", 0, REG_SZ, reinterpret_cast<const BYTE*>(kGuiseDir),
                                            sizeof kGuiseDir));
}

struct GuiseCase {
    const char* name;
    const char* file;
    uint32_t checks;
    uint32_t exitCode;
    int guiseTicks;  // ticks the page stays at step 1
};

class GuiseWait : public RemovalPage, public ::testing::WithParamInterface<GuiseCase> {};

TEST_P(GuiseWait, TheRemovalWaitsWhileTheToolRuns) {
    const GuiseCase& c = GetParam();
    InstallGuise(c.file, c.checks, c.exitCode);
    // The plan removes the tool's program file.
    database_->candidates.Files.PushBack("GUISE32.EXE");
    size_t handles = M().handles.CountOf<vsim::KernelObject>();
    Run();
    EXPECT_FALSE(database_->bKeepGuise);
    const std::string path = std::string(kGuiseDir) + "\\" + c.file;
    EXPECT_EQ(path, page_->GuisePath());
    const auto& starts = M().system.processesStarted;
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(path, starts[0].applicationName.value_or(""));
    EXPECT_EQ(" /d", starts[0].commandLine.value_or(""));
    // While it runs the page stays at step 1 with the tool's row current; the printers
    // go only after it has ended.
    for (int tick = 1; tick <= c.guiseTicks; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(tick < c.guiseTicks ? STEP_GUISE : STEP_PRINTER_ROW, stepIndex_[tick]);
        EXPECT_EQ("+*.......", rows_[tick]);
    }
    ASSERT_NE(nullptr, Find("Printers"));
    EXPECT_EQ(3 + c.guiseTicks, Find("Printers")->tick);
    EXPECT_FALSE(page_->WaitsForGuise());
    // Process and thread handles are closed.
    EXPECT_EQ(handles, M().handles.CountOf<vsim::KernelObject>());
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received.back().msg);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiseWait,
                         // The tick that starts the tool always waits; the next one looks again.
                         ::testing::Values(GuiseCase{"EndsAtOnce", "GUISE32.EXE", 0, 0, 2},
                                           GuiseCase{"RunsForThreeLooks", "GUISE32.EXE", 3, 0, 4},
                                           // An exit code of 259 is the tool's own, not "still active".
                                           GuiseCase{"ExitsWith259", "GUISE32.EXE", 0, STILL_ACTIVE, 2},
                                           GuiseCase{"RunsThenExitsWith259", "GUISE32.EXE", 2, STILL_ACTIVE, 3},
                                           GuiseCase{"TheOtherProgramName", "GUISEMGR.EXE", 2, 0, 3}),
                         [](const ::testing::TestParamInfo<GuiseCase>& p) { return std::string(p.param.name); });

TEST_F(RemovalPage, AToolThatThePlanKeepsIsNeitherStartedNorWaitedFor) {
    InstallGuise("GUISE32.EXE", 10, 0);
    Run();
    EXPECT_TRUE(database_->bKeepGuise);
    EXPECT_TRUE(M().system.processesStarted.empty());
    EXPECT_STREQ("", page_->GuisePath());
    EXPECT_EQ(STEP_PRINTER_ROW, stepIndex_[1]);
    EXPECT_EQ(4, Find("Printers")->tick);
}

TEST_F(RemovalPage, OnWin32sWithoutTheOemPathsKeyTheToolIsNotFound) {
    // Win32s has no HKEY_LOCAL_MACHINE, so the tool's directories cannot be read there:
    // an open tool window alone is not waited for.
    Start("Win32s");
    M().files.PutFile(std::string(kGuiseDir) + "\\GUISEMGR.EXE", "MZ");
    M().windows.AddOtherWindow("#32770", "Guise");
    database_->candidates.Files.PushBack("GUISEMGR.EXE");
    Run();
    EXPECT_FALSE(database_->bKeepGuise);
    EXPECT_TRUE(M().system.processesStarted.empty());
    EXPECT_EQ(STEP_PRINTER_ROW, stepIndex_[1]);
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received.back().msg);
}

// The program's own table on the simulated machine: whatever families it binds, the run
// reaches its end, the spooler is running again, and exactly the unbound operations are
// reported missing, their rows never drawn as done.
TEST_F(RemovalPage, AWholeRunWithTheProgramsTable) {
    Start("10", DefaultRemovalSteps());
    fixtures::AddTestPrinter(M(), "Office Laser");
    const RemovalSteps& d = DefaultRemovalSteps();
    std::vector<std::string> missing;
    unsigned rows = 0;
    auto need = [&](bool bound, const char* name, int row) {
        if (bound) return;
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
        if (row >= 0) rows |= 1u << row;
    };
    need(d.RemoveSelectedPrinters, "RemoveSelectedPrinters", 2);
    need(d.RemoveDrivers, "RemoveDrivers", 3);
    need(d.CollectUsedDriverFiles, "CollectUsedDriverFiles", 3);
    need(d.RemoveMonitors, "RemoveMonitors", 4);
    need(d.RunHooks, "RunHooks", 4);
    need(d.RemovePrintProcessors, "RemovePrintProcessors", 5);
    need(d.RemoveServices, "RemoveServices", 6);
    need(d.AddOemDirectories, "AddOemDirectories", 7);
    need(d.RemoveShortcuts, "RemoveShortcuts", 7);
    need(d.RemoveIniEntries, "RemoveIniEntries", 7);
    need(d.RemoveLoadRunEntries, "RemoveLoadRunEntries", 7);
    need(d.RemoveFiles, "RemoveFiles", 8);
    need(d.RemoveRegistryEntries, "RemoveRegistryEntries", 8);
    need(d.CompleteRemoval, "CompleteRemoval", -1);
    Run();
    EXPECT_EQ(missing, page_->MissingSteps());
    std::string last;
    for (int row = 0; row < kRemoveRowCount; ++row) last += (rows & (1u << row)) ? '.' : '+';
    ASSERT_FALSE(rows_.empty());
    EXPECT_EQ(last, rows_.back());
    EXPECT_EQ(STEP_COMPLETE, page_->StepIndex());
    EXPECT_FALSE(g_duty.Owed());
    const vsim::Service* spooler = M().services.Find("Spooler");
    ASSERT_NE(nullptr, spooler);
    EXPECT_NE(vsim::kServiceStopped, M().services.StateOf(*spooler));
    ASSERT_EQ(2u, main_.received.size());
    EXPECT_EQ(static_cast<UINT>(WM_CLOSE), main_.received[0].msg);
    EXPECT_EQ(UM_REMOVAL_DONE, main_.received[1].msg);
}

TEST_F(RemovalPage, ATickAfterTheCompletionDoesNothing) {
    Run();
    ASSERT_EQ(2u, main_.received.size());
    size_t calls = g_calls.size();
    page_->RunStep();
    EXPECT_EQ(calls, g_calls.size());
    EXPECT_EQ(2u, main_.received.size());
    EXPECT_EQ(STEP_COMPLETE, page_->StepIndex());
}

TEST_F(RemovalPage, TheCursorBeforeTheRemovalComesBack) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(arrow);
    Run();
    EXPECT_EQ(Raw(arrow), vsim::Ui().cursor);
    // During the steps it was the hourglass.
    page_->StartRemoval(Request());
    page_->RunStep();
    EXPECT_EQ(Raw(LoadCursorA(nullptr, IDC_WAIT)), vsim::Ui().cursor);
    DestroyPage();
    EXPECT_EQ(Raw(arrow), vsim::Ui().cursor);
}

}  // namespace
