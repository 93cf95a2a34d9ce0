// Whole removal runs with the program's own step table on the simulated machine, driven
// by the page's timer: a family installed from a script (driver, port monitor, print
// processor, service, registry keys, files, shortcuts, the aliasing tool), what each
// tick changed on the machine, the rows as drawn, and the machine at the end, on
// Windows 10, XP and 98; and the runs where something of the family is still in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/globals.h"
#include "core/switches.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "printers/inventory.h"
#include "removal/remove_dlg.h"
#include "removal/steps.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "sim/simulator.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"
#include "ui/basedlg.h"

namespace {

uintptr_t Raw(const void* h) { return reinterpret_cast<uintptr_t>(h); }

const char kDriver[] = "VELMORA Quillon LarkSE";
const char kMonitor[] = "VELMORA Port Monitor";
const char kPort[] = "VLM1:";
const char kProcessor[] = "VelProc";
const char kService[] = "VelStatus";
const char kPrinter[] = "Lark Upstairs";
const char kGroup[] = "VELMORA Printer";
const char kOemDir[] = "C:\\Program Files\\VELMORA";

// The main wizard as far as the page sees it; ends the test's loop on UM_REMOVAL_DONE.
class CRunMain : public CBaseDlg {
public:
    HWND Create() { return CreateModeless(GetModuleHandleA(nullptr), "IDD_MAIN_NOBMP", nullptr); }
    INT_PTR DialogProc(HWND, UINT uMsg, WPARAM, LPARAM) override {
        if (uMsg != WM_CLOSE && uMsg != UM_REMOVAL_DONE) return FALSE;
        received.push_back(uMsg);
        if (uMsg == UM_REMOVAL_DONE) PostQuitMessage(0);
        return TRUE;
    }
    std::vector<UINT> received;
};

// The machine's description without what moves by itself (the clock) and the windows.
nlohmann::json Snapshot() {
    nlohmann::json j = vsim::Current().ToJson();
    j["system"].erase("tickCount");
    // The page's own windows are the sequencer's business, not the removal's.
    j.erase("windows");
    return j;
}

// A text of the program's string table.
std::string StringText(UINT id) {
    char text[1024] = "";
    LoadStringA(nullptr, id, text, sizeof text);
    return text;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class RemovalRun : public ::testing::Test {
protected:
    void TearDown() override {
        if (main_.Window() && IsWindow(main_.Window())) DestroyWindow(main_.Window());
        page_.reset();
    }

    vsim::Machine& M() { return vsim::Current(); }
    bool Nt() const { return version_ != "98"; }

    std::string DriverDir() {
        char dir[MAX_PATH] = {};
        DWORD needed = 0;
        EXPECT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed));
        return dir;
    }
    std::string ProcessorDir() {
        char dir[MAX_PATH] = {};
        DWORD needed = 0;
        EXPECT_TRUE(
            GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed));
        return dir;
    }
    std::string SystemDir() {
        char dir[MAX_PATH] = {};
        EXPECT_GT(GetSystemDirectoryA(dir, sizeof dir), 0u);
        return dir;
    }
    std::string Folder(int csidl) {
        auto it = M().system.shellFolders.find(csidl);
        return it == M().system.shellFolders.end() ? std::string() : it->second;
    }

    // A fresh machine of that version with the whole family installed and the script
    // beside the program; the family's printer is on the family's driver, port and
    // print processor.
    void Install(const std::string& version) {
        version_ = version;
        ResetGlobals();
        vsim::Machine& m = fixtures::UseMachine(version);
        env_ = vsim::NativeEnvironment(m);
        // Driver files in the version directory on NT, in the system directory on 9x.
        driverFiles_ = DriverDir() + (Nt() ? "\\3" : "");
        vsim::AddDriver(m, env_, kDriver, driverFiles_ + "\\lark.dll", driverFiles_ + "\\lark.dll",
                        driverFiles_ + "\\lark_ui.dll", Nt() ? 3 : 0);
        m.files.PutFile(driverFiles_ + "\\lark.dll", "MZ");
        m.files.PutFile(driverFiles_ + "\\lark_ui.dll", "MZ");
        vsim::AddMonitor(m, kMonitor, "velmon.dll", {kPort});
        m.files.PutFile(SystemDir() + "\\velmon.dll", "MZ");
        vsim::AddPrintProcessor(m, env_, kProcessor, "velproc.dll");
        m.files.PutFile(ProcessorDir() + "\\velproc.dll", "MZ");
        if (Nt()) {
            vsim::Service& s = m.services.Add(kService, vsim::kServiceRunning, vsim::kStartAuto);
            s.binaryPath = SystemDir() + "\\velstat.exe";
        }
        m.files.PutFile(SystemDir() + "\\velstat.exe", "MZ");
        m.registry.SetString("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options", "Duplex", "1");
        m.registry.SetString("HKCU\\Software\\VELMORA\\LarkSE", "Settings", "A4");
        m.registry.SetString("HKCU\\Software\\VELMORA\\LarkSE", "Window", "0,0");
        m.files.PutFile(Folder(CSIDL_PROGRAMS) + "\\" + kGroup + "\\Uninstall.lnk", "x");
        m.files.PutFile(SystemDir() + "\\" + flavour::kScriptName, ScriptFixture("family.unv"));
    }
    vsim::Printer& AddPrinter(const std::string& name, const std::string& kind = "family",
                              const std::string& port = kPort, const std::string& processor = kProcessor) {
        fixtures::EnsureDriver(M(), kDriver);
        vsim::Printer& p = vsim::AddPrinter(M(), name, kDriver, port, processor);
        if (kind == "family") vsim::SetPrinterDataString(M(), name, flavour::kFamilyMarker, "1");
        return p;
    }
    // The aliasing tool in the family's directory, named under the OEM paths key; it
    // runs for `looks` looks at its process.
    void InstallGuise(uint32_t looks) {
        M().files.PutFile(std::string(kOemDir) + "\\GUISE32.EXE", "MZ");
        M().system.Program("GUISE32.EXE").runningChecks = looks;
        M().registry.SetString(std::string("HKLM\\") + flavour::kOemPathsKey, "Path1", kOemDir);
    }

    // What the loading dialog and the selection page leave: the script read, the
    // printers taken, every family printer chosen.
    void Load() {
        database_ = std::make_unique<CUninstallDatabase>();
        CTextList scripts;
        FindScripts(scripts);
        ASSERT_EQ(1u, scripts.Count());
        ASSERT_TRUE(database_->LoadScript(scripts.begin()->c_str()));
        database_->PrepareCandidates(false);
        COSVersion os;
        CSwitchList switches;
        BuildListOfInstalledPrinters(database_->printers, os, switches);
        std::vector<size_t> chosen;
        for (size_t i = 0; i < database_->printers.size(); ++i)
            if (database_->printers[i].bFamilyDriver && !Stays(database_->printers[i].szPrinterName))
                chosen.push_back(i);
        request_ = RemovalRequest(chosen, int(chosen.size() + staying_.size()), 0);
    }
    bool Stays(const std::string& name) const {
        return std::find(staying_.begin(), staying_.end(), name) != staying_.end();
    }

    // Starts the page with the program's table and runs the test's message loop to the
    // end, noting after every tick the rows and what the tick changed on the machine.
    void Run() {
        Load();
        InitCommonControls();
        WNDCLASSA dialogClass{};
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = "VLMUninstallWindowClass__";
        RegisterClassA(&dialogClass);
        page_ = std::make_unique<CRemoveDlg>(DefaultRemovalSteps());
        page_->SetDatabase(database_.get());
        ASSERT_NE(nullptr, main_.Create());
        ShowWindow(main_.Window(), SW_SHOW);
        ASSERT_NE(nullptr, page_->Create(GetModuleHandleA(nullptr), main_.Window()));
        before_ = Snapshot();
        nlohmann::json last = before_;
        page_->StartRemoval(request_);
        MSG msg;
        int ticks = 0;
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            bool tick = msg.message == WM_TIMER && msg.hwnd == page_->Window() && msg.wParam == IDT_REMOVAL;
            DispatchMessageA(&msg);
            if (!tick) continue;
            nlohmann::json now = Snapshot();
            changes_.push_back(vsim::DiffJson(last, now));
            last = std::move(now);
            rows_.push_back(Rows());
            steps_.push_back(page_->StepIndex());
            if (++ticks >= 100) break;
        }
        final_ = vsim::DiffJson(before_, Snapshot());
    }

    // "." pending, "+" done, "*" in progress, as last drawn.
    std::string Rows() const {
        std::string out;
        for (int row = 0; row < kRemoveRowCount; ++row) {
            const vsim::DrawRecord* image =
                vsim::Ui().LastImageIn(Raw(GetDlgItem(page_->Window(), g_RemoveRows[row].nPictureId)));
            out += !image ? '?' : image->image == ROW_IMAGE_DONE ? '+' : image->image == ROW_IMAGE_CURRENT ? '*' : '.';
        }
        return out;
    }

    // The first tick (1-based) whose changes have a line containing part; 0: none.
    int TickOf(const std::string& part) const {
        for (size_t i = 0; i < changes_.size(); ++i)
            if (Contains(changes_[i], part)) return static_cast<int>(i) + 1;
        return 0;
    }
    std::string Dump() const {
        std::string out;
        for (size_t i = 0; i < changes_.size(); ++i)
            for (const std::string& l : changes_[i]) out += std::to_string(i + 1) + ": " + l + "\n";
        return out;
    }

    bool PrinterThere(const std::string& name) { return M().spooler.FindPrinter(name) != nullptr; }
    bool DriverThere() { return M().spooler.FindDriver(env_, kDriver) != nullptr; }
    bool MonitorThere() { return M().spooler.monitors.count(kMonitor) != 0; }
    bool ProcessorThere() {
        vsim::PrintEnvironment* e = M().spooler.FindEnvironment(env_);
        return e && e->printProcessors.count(kProcessor);
    }
    bool KeyThere(const std::string& path) { return M().registry.Exists(path); }
    // A file that is there and not scheduled for deletion at the next start.
    bool FileStays(const std::string& path) {
        return M().files.Exists(path) && !Contains(final_, "Pending") && !Contains(final_, "wininit");
    }

    std::string version_;
    std::string env_;
    std::string driverFiles_;
    std::unique_ptr<CUninstallDatabase> database_;
    std::unique_ptr<CRemoveDlg> page_;
    CRunMain main_;
    // Family printers the user did not choose, and the request the run carries out.
    std::vector<std::string> staying_;
    RemovalRequest request_;
    nlohmann::json before_;
    std::vector<std::vector<std::string>> changes_;
    std::vector<std::string> rows_;
    std::vector<int> steps_;
    std::vector<std::string> final_;
};

// The family with no printer left (its printers went earlier) and the aliasing tool
// running for two more looks: the tool is waited for, then each step takes its part
// on its own tick, and at the end nothing of the family is left but what other
// programs own.
TEST_F(RemovalRun, TheWholeFamilyGoesStepByStep) {
    for (const char* version : {"10", "XP", "98"}) {
        SCOPED_TRACE(version);
        changes_.clear();
        rows_.clear();
        steps_.clear();
        main_.received.clear();
        TearDown();
        Install(version);
        InstallGuise(2);
        Run();
        SCOPED_TRACE(Dump());
        ASSERT_EQ(2u, main_.received.size());
        EXPECT_EQ(UM_REMOVAL_DONE, main_.received[1]);
        EXPECT_TRUE(page_->MissingSteps().empty() || page_->MissingSteps() ==
                                                         std::vector<std::string>{"RemoveSelectedPrinters"});
        // The tool: started on tick 2, still running on tick 3, seen ended on tick 4
        // (the step index is read after each tick).
        ASSERT_GE(steps_.size(), 5u);
        EXPECT_EQ((std::vector<int>{STEP_GUISE, STEP_GUISE, STEP_PRINTER_ROW, STEP_PRINTERS}),
                  std::vector<int>(steps_.begin() + 1, steps_.begin() + 5));
        EXPECT_EQ("+*.......", rows_[2]);
        ASSERT_EQ(1u, M().system.processesStarted.size());
        EXPECT_EQ(2, TickOf("+ system.processesStarted[0]"));
        const int g = 2;  // ticks spent waiting
        // Each part goes on the tick of its step (the plan's tick is 1).
        EXPECT_EQ(5 + g, TickOf("- spooler.environments." + env_ + ".drivers." + kDriver));
        EXPECT_EQ(6 + g, TickOf(std::string("- spooler.monitors.") + kMonitor));
        EXPECT_EQ(7 + g, TickOf(std::string("- spooler.environments.") + env_ + ".printProcessors." + kProcessor));
        if (Nt()) {
            EXPECT_EQ(8 + g, TickOf(std::string("- services.") + kService));
            EXPECT_EQ(9 + g, TickOf("~ services.Spooler.state: \"running\" -> \"stop-pending\""));
            EXPECT_EQ(17 + g, TickOf("\"stop-pending\" -> \"start-pending\""));
        }
        EXPECT_EQ(11 + g, TickOf(std::string("\\") + kGroup + "\\Uninstall.lnk"));
        EXPECT_EQ(15 + g, TickOf("velmon.dll"));
        EXPECT_EQ(15 + g, TickOf("lark_ui.dll"));
        EXPECT_EQ(15 + g, TickOf(std::string("- files.") + kOemDir + "\\GUISE32.EXE"));
        EXPECT_EQ(16 + g, TickOf("- registry.HKEY_CURRENT_USER.Software.VELMORA.LarkSE.@values.Settings"));
        EXPECT_EQ(16 + g, TickOf("- registry.HKEY_LOCAL_MACHINE.SOFTWARE.VELMORA"));
        // The rows: every one done at the end but the printers' while their step is
        // not in the table.
        EXPECT_EQ(DefaultRemovalSteps().RemoveSelectedPrinters ? "+++++++++" : "++.++++++", rows_.back());

        // What went and what stayed.
        EXPECT_FALSE(DriverThere());
        EXPECT_FALSE(MonitorThere());
        EXPECT_FALSE(ProcessorThere());
        EXPECT_FALSE(M().services.Exists(kService));
        for (const std::string& f : {driverFiles_ + "\\lark.dll", driverFiles_ + "\\lark_ui.dll",
                                     SystemDir() + "\\velmon.dll", SystemDir() + "\\velstat.exe",
                                     ProcessorDir() + "\\velproc.dll", std::string(kOemDir) + "\\GUISE32.EXE",
                                     SystemDir() + "\\" + flavour::kScriptName})
            EXPECT_FALSE(M().files.Exists(f)) << f;
        EXPECT_FALSE(KeyThere("HKLM\\SOFTWARE\\VELMORA"));
        EXPECT_FALSE(M().registry.HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Settings"));
        EXPECT_TRUE(M().registry.HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Window")) << "not the script's";
        if (Nt()) {
            EXPECT_TRUE(M().services.IsRunning("Spooler"));
        }
        // The restart question: on NT for the deleted service, on 98 for the spooler,
        // which cannot be stopped there.
        EXPECT_TRUE(database_->bRestartNeeded);
        // Nothing was scheduled: no file was in use.
        EXPECT_FALSE(Contains(final_, "PendingFileRenameOperations"));
        // Only removals, besides the spooler's settling and the tool's run.
        for (const std::string& line : final_)
            if (line[0] == '+') {
                EXPECT_TRUE(line.find("system.") == 2 || line.find("services.") == 2) << line;
            }
    }
}

// A printer without this build's family marker (none at all, or the other build's) on
// the family's driver stays installed, so it counts as a printer that stays: the family
// printer chosen goes, but the driver, its files and keys, the monitor, the print
// processor (the printer is not switched away from it), the service, the profile's keys,
// the user's settings, the shortcuts and the script stay, and the run names the printer
// that keeps the driver.
TEST_F(RemovalRun, APrinterWithoutTheMarkerOnTheFamilysDriverKeepsTheFamily) {
    const std::string otherMarker =
        std::string("VelmoraDriver") + (std::string(flavour::kSuffix) == "0N" ? "0M" : "0N");
    for (const char* marker : {"", "other build's"}) {
        for (const char* version : {"10", "98"}) {
            SCOPED_TRACE(std::string(marker) + " " + version);
            changes_.clear();
            main_.received.clear();
            TearDown();
            Install(version);
            AddPrinter(kPrinter);
            AddPrinter("Front Desk", "foreign", "LPT1:", kProcessor);
            if (*marker) vsim::SetPrinterDataString(M(), "Front Desk", otherMarker, "1");
            vsim::Ui().messageBoxes.clear();
            Run();
            SCOPED_TRACE(Dump());
            ASSERT_EQ(2u, main_.received.size());
            EXPECT_FALSE(PrinterThere(kPrinter));
            ASSERT_TRUE(PrinterThere("Front Desk"));
            EXPECT_EQ(1, database_->nKeptPrinters);
            EXPECT_TRUE(DriverThere());
            EXPECT_TRUE(KeyThere(vsim::DriverKeyPath(M(), env_, kDriver, Nt() ? 3 : 0)));
            EXPECT_TRUE(MonitorThere());
            EXPECT_TRUE(ProcessorThere());
            EXPECT_TRUE(vsim::EqualsCi(M().spooler.FindPrinter("Front Desk")->printProcessor, kProcessor));
            for (const std::string& f :
                 {driverFiles_ + "\\lark.dll", driverFiles_ + "\\lark_ui.dll", SystemDir() + "\\velmon.dll",
                  SystemDir() + "\\velstat.exe", ProcessorDir() + "\\velproc.dll",
                  SystemDir() + "\\" + flavour::kScriptName, Folder(CSIDL_PROGRAMS) + "\\" + kGroup + "\\Uninstall.lnk"})
                EXPECT_TRUE(M().files.Exists(f)) << f;
            if (Nt()) {
                EXPECT_TRUE(M().services.IsRunning(kService));
            }
            EXPECT_TRUE(KeyThere("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options"));
            EXPECT_TRUE(M().registry.HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Settings"));
            // Only the chosen printer went: nothing else was even tried.
            const CRemovalOutcome& outcome = page_->Outcome();
            for (const OutcomeEntry& e : outcome.Entries()) {
                if (e.kind == ItemKind::Printer || e.kind == ItemKind::JobQueue) {
                    EXPECT_EQ(kPrinter, e.name);
                    continue;
                }
                ASSERT_EQ(ItemKind::Driver, e.kind) << e.name;
                EXPECT_EQ(ItemFate::Kept, e.fate) << e.name;
                EXPECT_EQ(KeptReason::InUse, e.reason) << e.name;
                EXPECT_EQ("Front Desk", e.detail) << e.name;
            }
            // The end message names the driver that stays, and why.
            const auto& boxes = vsim::Ui().messageBoxes;
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(0u, boxes.back().text.find(StringText(IDS_INCOMPLETE))) << boxes.back().text;
            EXPECT_NE(std::string::npos, boxes.back().text.find(kDriver)) << boxes.back().text;
            EXPECT_NE(std::string::npos, boxes.back().text.find(StringText(IDS_REASON_IN_USE))) << boxes.back().text;
        }
    }
}

// The README's demo machine with one printer chosen ("Ostrel Reception"), its script
// also giving the maker's own Start-menu group and status monitor, which the LarkSE
// printers that stay name in other words, and the maker's key tree, which holds the
// LarkSE keys: what the staying printers keep stays, the record names the kept item
// that holds it, and the run is complete. What Ostrel alone used goes.
TEST_F(RemovalRun, OnTheDemoMachineWhatTheStayingPrintersKeepStays) {
    nlohmann::json demo = nlohmann::json::parse(vuinstsim::DemoMachineText());
    ASSERT_EQ(1u, demo["scripts"].size());
    nlohmann::json& script = demo["scripts"].begin().value();
    script["text"] = script["text"].get<std::string>() +
                     "\r\n[VMFG.Shortcuts]\r\nVELMORA Printer\r\nVELMORA,\"Status Monitor\",STARTUP\r\n";
    ResetGlobals();
    vsim::Install(vuinstsim::ParseMachine(demo.dump(), "demo machine", ""));
    version_ = "10";
    env_ = vsim::NativeEnvironment(M());
    const std::string startup = Folder(CSIDL_COMMON_STARTUP) + "\\Status Monitor.lnk";
    const std::string group = Folder(CSIDL_PROGRAMS) + "\\VELMORA Printer";
    ASSERT_TRUE(M().files.Exists(startup));
    ASSERT_TRUE(M().files.Exists(group + "\\LarkSE Manual.lnk"));
    staying_ = {"LarkSE Front Office", "LarkSE Design Studio"};
    vsim::Ui().messageBoxes.clear();
    Run();
    SCOPED_TRACE(Dump());
    ASSERT_EQ(2u, main_.received.size());
    EXPECT_FALSE(PrinterThere("Ostrel Reception"));
    EXPECT_EQ(nullptr, M().spooler.FindDriver(env_, "VELMORA Ostrel 500"));
    EXPECT_FALSE(KeyThere("HKLM\\SOFTWARE\\VELMORA\\Ostrel"));
    EXPECT_TRUE(KeyThere("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options"));
    EXPECT_TRUE(KeyThere("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Profiles\\Office"));
    EXPECT_TRUE(M().files.Exists(startup));
    EXPECT_TRUE(M().files.Exists(group + "\\LarkSE Manual.lnk"));
    EXPECT_TRUE(M().files.Exists(group + "\\Uninstall.lnk"));

    const CRemovalOutcome& outcome = page_->Outcome();
    struct Held {
        ItemKind kind;
        std::string name;
        std::string by;
    } const held[] = {
        {ItemKind::Shortcut, startup, "VELMORA Printer,\"Status Monitor\",STARTUP"},
        {ItemKind::RegistryKey, "HKLM\\SOFTWARE\\VELMORA", "HKLM,SOFTWARE\\VELMORA\\LarkSE,\"\",1"},
    };
    for (const Held& h : held) {
        SCOPED_TRACE(h.name);
        const OutcomeEntry* e = outcome.Find(h.kind, h.name);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(ItemFate::Kept, e->fate);
        EXPECT_EQ(KeptReason::HoldsOthers, e->reason);
        EXPECT_EQ(h.by, e->detail);
    }
    EXPECT_TRUE(outcome.Complete());
    const auto& boxes = vsim::Ui().messageBoxes;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(StringText(IDS_DONE), boxes.back().text);
}

// A printer of another maker on its own driver but on the family's port or print
// processor: it neither protects nor counts, so the family goes, but the spooler keeps
// what it uses (the monitor of its port, or the processor when the printer cannot be
// switched to WinPrint), and then the part's registry key and its files stay too.
TEST_F(RemovalRun, AnotherMakersPrinterKeepsWhatItUses) {
    const char kOtherDriver[] = "Contoso Inkjet 200";
    struct Case {
        const char* name;
        const char* port;
        const char* processor;
        bool unswitchable;  // the spooler will not write the printer's settings back
        bool monitorStays, processorStays;
    };
    const Case cases[] = {
        {"OnThePort", kPort, "winprint", false, true, false},
        {"OnTheProcessorSwitched", "LPT1:", kProcessor, false, false, false},
        {"OnTheProcessorUnswitchable", "LPT1:", kProcessor, true, false, true},
    };
    for (const Case& c : cases) {
        for (const char* version : {"10", "98"}) {
            SCOPED_TRACE(std::string(c.name) + " " + version);
            changes_.clear();
            main_.received.clear();
            TearDown();
            Install(version);
            fixtures::EnsureDriver(M(), kOtherDriver);
            vsim::Printer& p = vsim::AddPrinter(M(), "Front Desk", kOtherDriver, c.port, c.processor);
            if (c.unswitchable) p.priority = 0;
            Run();
            SCOPED_TRACE(Dump());
            ASSERT_EQ(2u, main_.received.size());
            EXPECT_EQ(0, database_->nKeptPrinters);
            EXPECT_TRUE(PrinterThere("Front Desk"));
            EXPECT_FALSE(DriverThere());
            EXPECT_NE(nullptr, M().spooler.FindDriver(env_, kOtherDriver));
            EXPECT_FALSE(M().files.Exists(driverFiles_ + "\\lark.dll"));
            EXPECT_EQ(c.monitorStays, MonitorThere());
            EXPECT_EQ(c.monitorStays, KeyThere(vsim::MonitorKeyPath(kMonitor)));
            EXPECT_EQ(c.monitorStays, M().files.Exists(SystemDir() + "\\velmon.dll"));
            EXPECT_EQ(c.processorStays, ProcessorThere());
            EXPECT_EQ(c.processorStays, KeyThere(vsim::PrintProcessorKeyPath(env_, kProcessor)));
            EXPECT_EQ(c.processorStays, M().files.Exists(ProcessorDir() + "\\velproc.dll"));
            // The printer is left on a processor that is there.
            const std::string& on = M().spooler.FindPrinter("Front Desk")->printProcessor;
            EXPECT_TRUE(vsim::EqualsCi(on, c.processorStays ? kProcessor : "winprint")) << on;
            // What no foreign printer uses goes all the same.
            EXPECT_FALSE(M().files.Exists(SystemDir() + "\\velstat.exe"));
            EXPECT_FALSE(M().registry.HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Settings"));
            if (std::string(version) == "10") {
                EXPECT_FALSE(M().services.Exists(kService));
            }
        }
    }
}

// A chosen family printer that is still installed after the printer step stays: one
// pending deletion behind a job that is printing, or a paused one with a job that the
// spooler will not delete. It counts as staying, so its driver and its traces stay,
// and the steps for no staying printers are passed over: the monitor, the print
// processor, the service and the family's files stay, and the spooler is not stopped.
TEST_F(RemovalRun, AChosenPrinterThatCannotGoKeepsTheFamilyInstalled) {
    struct Case {
        const char* what;
        bool paused;  // else pending deletion behind the printing job
    };
    const Case cases[] = {{"printing", false}, {"paused", true}};
    for (const Case& c : cases) {
        for (const char* version : {"10", "XP", "98"}) {
            SCOPED_TRACE(std::string(c.what) + " " + version);
            changes_.clear();
            main_.received.clear();
            TearDown();
            Install(version);
            AddPrinter(kPrinter);
            vsim::SetPrinterDataString(M(), kPrinter, "UniqueID", "VelmoraLark");
            M().registry.CreateKey("HKCR\\VelmoraLark\\Sub");
            M().registry.CreateKey(std::string("HKCU\\SOFTWARE\\VELMORA\\") + kPrinter);
            vsim::AddPrintingJob(M(), kPrinter, "long", 0);
            if (c.paused) M().spooler.FindPrinter(kPrinter)->status |= PRINTER_STATUS_PAUSED;
            Run();
            SCOPED_TRACE(Dump());
            ASSERT_EQ(2u, main_.received.size());
            EXPECT_EQ(UM_REMOVAL_DONE, main_.received[1]);

            const vsim::Printer* p = M().spooler.FindPrinter(kPrinter);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(!c.paused, (p->status & PRINTER_STATUS_PENDING_DELETION) != 0);
            ASSERT_EQ(1u, database_->printers.size());
            EXPECT_FALSE(database_->printers[0].bRemoved);
            EXPECT_EQ(1, database_->nKeptPrinters);
            // The printer's traces.
            EXPECT_TRUE(KeyThere("HKCR\\VelmoraLark\\Sub"));
            EXPECT_TRUE(KeyThere(std::string("HKCU\\SOFTWARE\\VELMORA\\") + kPrinter));
            // Its driver, with the driver's key, files and registry items.
            EXPECT_TRUE(DriverThere());
            EXPECT_TRUE(KeyThere(vsim::DriverKeyPath(M(), env_, kDriver, Nt() ? 3 : 0)));
            EXPECT_TRUE(M().files.Exists(driverFiles_ + "\\lark.dll"));
            EXPECT_TRUE(M().files.Exists(driverFiles_ + "\\lark_ui.dll"));
            EXPECT_TRUE(KeyThere("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options"));
            EXPECT_TRUE(M().registry.HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Settings"));
            // The family's shared parts.
            EXPECT_TRUE(MonitorThere());
            EXPECT_TRUE(KeyThere(vsim::MonitorKeyPath(kMonitor)));
            EXPECT_TRUE(ProcessorThere());
            EXPECT_TRUE(KeyThere(vsim::PrintProcessorKeyPath(env_, kProcessor)));
            for (const std::string& f : {SystemDir() + "\\velmon.dll", SystemDir() + "\\velstat.exe",
                                         ProcessorDir() + "\\velproc.dll"})
                EXPECT_TRUE(M().files.Exists(f)) << f;
            if (Nt()) {
                EXPECT_TRUE(M().services.Exists(kService));
                EXPECT_TRUE(M().services.IsRunning(kService));
                EXPECT_TRUE(M().services.IsRunning("Spooler"));
                EXPECT_FALSE(Contains(final_, "stop-pending"));
            }
            // A printer that stays on 98 needs no restart for the spooler.
            EXPECT_FALSE(database_->bRestartNeeded);
            EXPECT_FALSE(Contains(final_, "PendingFileRenameOperations"));
            EXPECT_FALSE(Contains(final_, "wininit"));
            // Nothing else on the machine changed but the printer's own queue.
            for (const std::string& line : final_)
                EXPECT_NE(std::string::npos, line.find(std::string("spooler.printers.") + kPrinter + ".")) << line;
        }
    }
}

// The default printer goes while a printer of another maker stays: the printer step
// shows message 160 naming the new default, and the scripted user reads it for a
// while. The ticks that the box's own loop dispatches start no step; after it closes
// the remaining steps run one per tick in their order, and the whole family goes.
TEST_F(RemovalRun, AMessageBoxDuringThePrinterStepHoldsTheSteps) {
    for (const char* version : {"10", "XP", "98"}) {
        SCOPED_TRACE(version);
        changes_.clear();
        rows_.clear();
        steps_.clear();
        main_.received.clear();
        TearDown();
        Install(version);
        AddPrinter(kPrinter);
        fixtures::EnsureDriver(M(), "Generic / Text Only");
        vsim::AddPrinter(M(), "Front Desk", "Generic / Text Only", "LPT1:", "winprint");
        ASSERT_TRUE(WriteProfileStringA("windows", "device", (std::string(kPrinter) + ",winspool,VLM1:").c_str()));
        vsim::Ui().user.readingTime = 1500;
        const size_t boxesBefore = vsim::Ui().messageBoxes.size();
        Run();
        SCOPED_TRACE(Dump());
        ASSERT_EQ(2u, main_.received.size());
        EXPECT_EQ(UM_REMOVAL_DONE, main_.received[1]);
        ASSERT_EQ(2u, database_->printers.size());

        // The printer step's box, and after it only the completion's restart question.
        ASSERT_LT(boxesBefore, vsim::Ui().messageBoxes.size());
        size_t defaultBoxes = 0;
        for (const vsim::MessageBoxRecord& b : vsim::Ui().messageBoxes)
            if (b.textId == IDS_DEFAULT_GONE_NEW) ++defaultBoxes;
        EXPECT_EQ(1u, defaultBoxes);
        const vsim::MessageBoxRecord& box = vsim::Ui().messageBoxes[boxesBefore];
        EXPECT_EQ(unsigned(IDS_DEFAULT_GONE_NEW), box.textId);
        EXPECT_NE(std::string::npos, box.text.find("Front Desk")) << box.text;
        EXPECT_GE(box.closed, box.opened + 1500);
        // The box's loop dispatched ticks of the step timer...
        size_t ticksDuringBox = 0;
        for (const vsim::TimerEvent& e : vsim::Ui().TimerEventsOf(Raw(page_->Window()), IDT_REMOVAL))
            if (e.kind == vsim::TimerEvent::Kind::Fired && e.time > box.opened && e.time < box.closed)
                ++ticksDuringBox;
        EXPECT_GE(ticksDuringBox, 5u);
        // ...and the step index went on by one step only: the printers' tick ends on the
        // drivers' step, and every later tick of the test's loop takes the next step.
        const int printersTick = TickOf(std::string("- spooler.printers.") + kPrinter);
        ASSERT_GT(printersTick, 0);
        ASSERT_GE(steps_.size(), static_cast<size_t>(printersTick) + 5);
        EXPECT_EQ(STEP_DRIVERS, steps_[printersTick - 1]);
        EXPECT_EQ(STEP_PRINTERS, steps_[printersTick - 2]);
        for (size_t i = printersTick; i + 1 < steps_.size(); ++i) EXPECT_EQ(steps_[i - 1] + 1, steps_[i]) << "tick " << i + 1;
        // The parts go in their steps' order, each on its own tick after the box.
        const int driverTick = TickOf("- spooler.environments." + env_ + ".drivers." + kDriver);
        const int monitorTick = TickOf(std::string("- spooler.monitors.") + kMonitor);
        const int processorTick =
            TickOf(std::string("- spooler.environments.") + env_ + ".printProcessors." + kProcessor);
        const int filesTick = TickOf("velmon.dll");
        EXPECT_EQ(printersTick + 1, driverTick);
        EXPECT_EQ(printersTick + 2, monitorTick);
        EXPECT_EQ(printersTick + 3, processorTick);
        EXPECT_LT(processorTick, filesTick);
        EXPECT_EQ("+++++++++", rows_.back());

        // The new default is the staying printer, and the family is gone.
        // (On 98 the spooler keeps the default attribute in the same entry.)
        char device[256] = "";
        GetProfileStringA("windows", "device", "", device, sizeof device);
        EXPECT_EQ(0, std::strncmp(device, "Front Desk,", 11)) << device;
        EXPECT_TRUE(PrinterThere("Front Desk"));
        EXPECT_FALSE(PrinterThere(kPrinter));
        EXPECT_FALSE(DriverThere());
        EXPECT_FALSE(MonitorThere());
        EXPECT_FALSE(ProcessorThere());
        EXPECT_FALSE(M().files.Exists(SystemDir() + "\\velmon.dll"));
    }
}

// A plain run where the family's printer goes with the family: what the run changed
// on the machine from start to end.
TEST_F(RemovalRun, ThePrinterGoesWithTheFamily) {
    for (const char* version : {"10", "XP", "98"}) {
        SCOPED_TRACE(version);
        changes_.clear();
        main_.received.clear();
        TearDown();
        Install(version);
        AddPrinter(kPrinter);
        vsim::SetPrinterDataString(M(), kPrinter, "UniqueID", "VelmoraLark");
        M().registry.CreateKey("HKCR\\VelmoraLark\\Sub");
        M().registry.CreateKey(std::string("HKCU\\SOFTWARE\\VELMORA\\") + kPrinter);
        M().spooler.AddJob(kPrinter, "waiting");
        Run();
        std::string all;
        for (const std::string& l : final_) all += l + "\n";
        SCOPED_TRACE(all);
        ASSERT_EQ(2u, main_.received.size());
        EXPECT_TRUE(database_->printers[0].bRemoved);
        EXPECT_EQ(0, database_->nKeptPrinters);
        EXPECT_TRUE(Contains(final_, std::string("- spooler.printers.") + kPrinter));
        EXPECT_TRUE(Contains(final_, "- registry.HKEY_LOCAL_MACHINE.SOFTWARE.Classes.VelmoraLark"));
        EXPECT_TRUE(Contains(final_, "- spooler.environments." + env_ + ".drivers." + kDriver));
        EXPECT_TRUE(Contains(final_, std::string("- spooler.monitors.") + kMonitor));
        EXPECT_TRUE(Contains(final_, std::string("- spooler.environments.") + env_ + ".printProcessors." + kProcessor));
        EXPECT_TRUE(Contains(final_, "- registry.HKEY_LOCAL_MACHINE.SOFTWARE.VELMORA"));
        for (const std::string& f : {driverFiles_ + "\\lark.dll", driverFiles_ + "\\lark_ui.dll",
                                     SystemDir() + "\\velmon.dll", SystemDir() + "\\velstat.exe",
                                     ProcessorDir() + "\\velproc.dll"})
            EXPECT_TRUE(Contains(final_, "- files." + f)) << f;
        if (Nt()) {
            EXPECT_TRUE(Contains(final_, std::string("- services.") + kService));
            EXPECT_TRUE(M().services.IsRunning("Spooler"));
        }
        EXPECT_FALSE(KeyThere("HKCR\\VelmoraLark"));
        EXPECT_FALSE(KeyThere(std::string("HKCU\\SOFTWARE\\VELMORA\\") + kPrinter));
        // The maker's key keeps what is not the script's.
        EXPECT_TRUE(M().registry.HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Window"));
        EXPECT_FALSE(Contains(final_, "PendingFileRenameOperations"));
        // Only removals of what is the family's, besides what the system notes for itself
        // (a restart asked for).
        const char* const family[] = {"VELMORA", "VelProc", "VelStatus", "VelmoraLark", "lark",
                                      "velmon", "velstat", kPrinter, flavour::kScriptName};
        for (const std::string& line : final_) {
            if (line[0] == '+') {
                EXPECT_EQ(0u, line.find("+ system.restartRequests")) << line;
                continue;
            }
            EXPECT_EQ('-', line[0]) << line;
            EXPECT_TRUE(std::any_of(std::begin(family), std::end(family), [&](const char* part) {
                return vsim::ToLower(line).find(vsim::ToLower(part)) != std::string::npos;
            })) << line;
        }
    }
}

}  // namespace

// The end message comes from what the steps recorded: only a removal that took what it
// set out to take says it is complete; one that left something says what, and why; a
// spooler that does not start again is named with the way to start it.
TEST_F(RemovalRun, TheEndMessageSaysWhatTheRunDid) {
    const std::string incomplete = StringText(IDS_INCOMPLETE);
    const std::string done = StringText(IDS_DONE);
    const std::string spooler = StringText(IDS_SPOOLER_NOT_STARTED).substr(0, 12);
    struct Case {
        const char* what;
        std::function<void()> setup;
        // The texts of the boxes, in order: each must begin with its text, and contain
        // the parts listed with it.
        std::vector<std::pair<std::string, std::vector<std::string>>> boxes;
    };
    const Case cases[] = {
        {"everything goes", [] {}, {{done, {}}}},
        {"a printer pending deletion",
         [this] { vsim::AddPrintingJob(M(), kPrinter, "long", 0); },
         {{incomplete, {kPrinter, StringText(IDS_REASON_PENDING)}}}},
        {"a paused printer the spooler refuses",
         [this] {
             vsim::AddPrintingJob(M(), kPrinter, "long", 0);
             M().spooler.FindPrinter(kPrinter)->status |= PRINTER_STATUS_PAUSED;
         },
         {{incomplete, {kPrinter, "无法删除"}}}},
        {"a driver a printer without the family's marker uses",
         [this] { vsim::AddPrinter(M(), "Visitor", kDriver, "LPT1:", "winprint"); },
         {{incomplete, {kDriver, StringText(IDS_REASON_IN_USE), "Visitor"}}}},
        {"a spooler that does not start again",
         [this] { M().services.Find("Spooler")->startType = vsim::kStartDisabled; },
         {{spooler, {"net start spooler"}}, {done, {}}}},
        {"a file in use goes at the next start",
         [this] { M().files.SetInUse(driverFiles_ + "\\lark.dll", "open"); },
         {{done, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main_.received.clear();
        changes_.clear();
        TearDown();
        Install("10");
        AddPrinter(kPrinter);
        c.setup();
        vsim::Ui().messageBoxes.clear();
        Run();
        ASSERT_EQ(2u, main_.received.size());
        const auto& boxes = vsim::Ui().messageBoxes;
        ASSERT_EQ(c.boxes.size(), boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(0u, boxes[i].text.find(c.boxes[i].first)) << boxes[i].text;
            for (const std::string& part : c.boxes[i].second)
                EXPECT_NE(std::string::npos, boxes[i].text.find(part)) << part << " in " << boxes[i].text;
        }
    }
}

// The restart is asked for by what was scheduled: a file in use on Windows 98 asks, and
// the outcome names it as going at the next start.
TEST_F(RemovalRun, AFileInUseIsRecordedAsGoingAtTheNextStart) {
    Install("10");
    AddPrinter(kPrinter);
    const std::string held = driverFiles_ + "\\lark.dll";
    M().files.SetInUse(held, "open");
    Run();
    const OutcomeEntry* entry = page_->Outcome().Find(ItemKind::File, held);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(ItemFate::Scheduled, entry->fate);
    EXPECT_TRUE(page_->Outcome().Complete());
    EXPECT_TRUE(page_->Outcome().RestartNeeded());
    EXPECT_TRUE(database_->bRestartNeeded);
    const OutcomeEntry* printer = page_->Outcome().Find(ItemKind::Printer, kPrinter);
    ASSERT_NE(nullptr, printer);
    EXPECT_EQ(ItemFate::Removed, printer->fate);
}

// What "Other Details..." and --plan show for a selection is what the run then acts on:
// every monitor, print processor, service, driver and file the run recorded is in the
// preview, and with a printer of the family staying neither of them names the
// family-wide parts.
TEST_F(RemovalRun, ThePreviewIsWhatTheRunActsOn) {
    struct Case {
        const char* what;
        bool oneStays;
    } const cases[] = {{"none stay", false}, {"one stays", true}};
    const struct {
        ItemKind kind;
        int list;
    } kinds[] = {{ItemKind::Monitor, LIST_MONITORS},
                 {ItemKind::PrintProcessor, LIST_PRINT_PROCESSORS},
                 {ItemKind::Service, LIST_SERVICES},
                 {ItemKind::Driver, LIST_DRIVERS},
                 {ItemKind::File, LIST_FILES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main_.received.clear();
        TearDown();
        Install("10");
        AddPrinter(kPrinter);
        staying_.clear();
        if (c.oneStays) {
            AddPrinter("Lark Downstairs");
            staying_.push_back("Lark Downstairs");
        }
        Load();
        const CComponentProfile preview = database_->ActionsFor(request_);
        Run();
        ASSERT_EQ(2u, main_.received.size());
        // The name of an entry as the preview lists it: a driver without its
        // environment, a file without its directory.
        auto listed = [&](const CTextList& list, const OutcomeEntry& e) {
            std::string name = e.name;
            if (e.kind == ItemKind::Driver) name = name.substr(0, name.find(" ("));
            if (e.kind == ItemKind::File) name = name.substr(name.find_last_of('\\') + 1);
            for (const std::string& item : list)
                if (EqualsNoCase(item.substr(0, item.find('=')).c_str(), name.c_str())) return true;
            return false;
        };
        for (const auto& k : kinds) {
            const CTextList& list = preview.List(k.list);
            size_t acted = 0;
            for (const OutcomeEntry& e : page_->Outcome().Entries()) {
                if (e.kind != k.kind) continue;
                ++acted;
                EXPECT_TRUE(listed(list, e)) << ItemKindName(k.kind) << " " << e.name << " is not in the preview";
            }
            const bool familyWide = k.kind != ItemKind::Driver;
            if (c.oneStays && familyWide) {
                EXPECT_TRUE(list.IsEmpty()) << ItemKindName(k.kind);
                EXPECT_EQ(0u, acted) << ItemKindName(k.kind);
            } else if (!c.oneStays) {
                EXPECT_GT(acted, 0u) << ItemKindName(k.kind);
            }
        }
    }
}

namespace {

const char kX86[] = "Windows NT x86";

// "Office Laser 5" goes with its printer while "Office Laser 50", of the same maker,
// stays installed without one: the INF file whose entry names the driver that stays
// (and, inside it, the removed driver's name) is left, and the removed driver's own
// file goes.
TEST_F(RemovalRun, TheInfOfADriverThatStaysInstalledStays) {
    Install("10");
    const std::string dir = driverFiles_ + "\\";
    vsim::AddDriver(M(), env_, "Office Laser 5", dir + "ol5.dll", dir + "ol5.dll", dir + "ol5ui.dll");
    vsim::AddDriver(M(), env_, "Office Laser 50", dir + "ol50.dll", dir + "ol50.dll", dir + "ol50ui.dll");
    for (const char* file : {"ol5.dll", "ol5ui.dll", "ol50.dll", "ol50ui.dll"}) M().files.PutFile(dir + file, "MZ");
    vsim::AddPrinter(M(), "Office Front", "Office Laser 5", "LPT1:", "winprint");
    vsim::SetPrinterDataString(M(), "Office Front", flavour::kFamilyMarker, "1");
    fixtures::AddInfFile(M(), "oem1.inf", {"PrinterName1=\"Office Laser 50\""});
    fixtures::AddInfFile(M(), "oem2.inf", {"PrinterName1=\"Office Laser 5\""});
    const std::string inf = M().system.windowsDir + "\\inf\\";

    Run();
    SCOPED_TRACE(Dump());
    ASSERT_EQ(2u, main_.received.size());

    EXPECT_FALSE(PrinterThere("Office Front"));
    EXPECT_EQ(nullptr, M().spooler.FindDriver(env_, "Office Laser 5"));
    EXPECT_NE(nullptr, M().spooler.FindDriver(env_, "Office Laser 50"));
    EXPECT_TRUE(KeyThere(vsim::DriverKeyPath(M(), env_, "Office Laser 50", 3)));
    EXPECT_TRUE(M().files.Exists(dir + "ol50.dll"));
    EXPECT_TRUE(M().files.Exists(inf + "oem1.inf"));
    EXPECT_FALSE(M().files.Exists(inf + "oem2.inf"));
    const CRemovalOutcome& outcome = page_->Outcome();
    const OutcomeEntry* removed = outcome.Find(ItemKind::OemInf, "oem2.inf");
    ASSERT_NE(nullptr, removed);
    EXPECT_EQ(ItemFate::Removed, removed->fate);
    EXPECT_EQ(nullptr, outcome.Find(ItemKind::OemInf, "oem1.inf")) << "never acted on";
    EXPECT_EQ(nullptr, outcome.Find(ItemKind::Driver, "Office Laser 50 (" + env_ + ")"));
    EXPECT_TRUE(outcome.Complete());
    ASSERT_FALSE(vsim::Ui().messageBoxes.empty());
    EXPECT_EQ(unsigned(IDS_DONE), vsim::Ui().messageBoxes.back().textId);
}

// The removal takes the aliasing tool, so the drivers named "(PSCRIPT)" without a
// printer of that name go, in both environments. One of them is the driver of another
// maker's shared printer, installed for x64 and, for its 32-bit clients, for x86: the
// spooler would refuse only the x64 one, yet neither is deleted, each keeps its key,
// and the record and the end message name the printer that uses it.
TEST_F(RemovalRun, ADriverAnotherMakersSharedPrinterServesStaysInEveryEnvironment) {
    const std::string shared = "Acme Laser (PSCRIPT)";
    const std::string unused = "Guise Laser (PSCRIPT)";
    Install("10");
    InstallGuise(0);
    AddPrinter(kPrinter);
    const std::string x86Dir = "C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\";
    for (const std::string& name : {shared, unused}) {
        const std::string file = name.substr(0, 4) + ".dll";
        vsim::AddDriver(M(), env_, name, driverFiles_ + "\\" + file);
        vsim::AddDriver(M(), kX86, name, x86Dir + file);
    }
    vsim::AddPrinter(M(), "Warehouse Share", shared, "LPT1:", "winprint", PRINTER_ATTRIBUTE_SHARED);

    Run();
    SCOPED_TRACE(Dump());
    ASSERT_EQ(2u, main_.received.size());
    ASSERT_FALSE(database_->bKeepGuise) << "the plan takes the aliasing tool";

    const CRemovalOutcome& outcome = page_->Outcome();
    for (const std::string& env : {env_, std::string(kX86)}) {
        SCOPED_TRACE(env);
        EXPECT_NE(nullptr, M().spooler.FindDriver(env, shared));
        EXPECT_TRUE(KeyThere(vsim::DriverKeyPath(M(), env, shared, 3)));
        const OutcomeEntry* kept = outcome.Find(ItemKind::Driver, shared + " (" + env + ")");
        ASSERT_NE(nullptr, kept);
        EXPECT_EQ(ItemFate::Kept, kept->fate);
        EXPECT_EQ(KeptReason::InUse, kept->reason);
        EXPECT_EQ("Warehouse Share", kept->detail);
        // The rule itself still works beside it.
        EXPECT_EQ(nullptr, M().spooler.FindDriver(env, unused));
        EXPECT_FALSE(KeyThere(vsim::DriverKeyPath(M(), env, unused, 3)));
        const OutcomeEntry* gone = outcome.Find(ItemKind::Driver, unused + " (" + env + ")");
        ASSERT_NE(nullptr, gone);
        EXPECT_EQ(ItemFate::Removed, gone->fate);
    }
    EXPECT_TRUE(PrinterThere("Warehouse Share"));
    EXPECT_FALSE(PrinterThere(kPrinter));
    EXPECT_FALSE(DriverThere());
    ASSERT_FALSE(vsim::Ui().messageBoxes.empty());
    const std::string& end = vsim::Ui().messageBoxes.back().text;
    EXPECT_EQ(0u, end.find(StringText(IDS_INCOMPLETE))) << end;
    EXPECT_NE(std::string::npos, end.find(shared + " (" + kX86 + ")")) << end;
    EXPECT_NE(std::string::npos, end.find("Warehouse Share")) << end;
}

}  // namespace
