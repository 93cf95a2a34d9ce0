// Whole runs of the program on a simulated machine with the whole family installed
// (driver, port monitor, print processor, service, registry keys, files, shortcuts):
// a removal takes what was chosen and nothing else. A script's NOPICK chooses what the
// selection page would list; a run without the page that chooses nothing removes
// nothing and says so; a filter with an empty value and NOPICK is refused before
// anything happens; and a family connection is offered and goes with the family.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "app/startup.h"
#include "core/flavour.h"
#include "core/globals.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace {

HWND H(uintptr_t h) { return reinterpret_cast<HWND>(h); }

const char kLark[] = "VELMORA Quillon LarkSE";
const char kSparrow[] = "VELMORA Sparrow";
const char kMonitor[] = "VELMORA Port Monitor";
const char kPort[] = "VLM1:";
const char kProcessor[] = "VelProc";
const char kService[] = "VelStatus";
const char kConnection[] = "\\\\PRINTSRV\\Lark Shared";

class ChosenRun : public ::testing::Test {
protected:
    void TearDown() override { wizard_.reset(); }

    vsim::Machine& M() { return vsim::Current(); }
    std::string SystemDir() {
        char dir[MAX_PATH] = {};
        EXPECT_GT(GetSystemDirectoryA(dir, sizeof dir), 0u);
        return dir;
    }
    const std::string& DriverFiles() const { return driverFiles_; }
    std::string DriverFilesOfTheSpooler() {
        char dir[MAX_PATH] = {};
        DWORD needed = 0;
        EXPECT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed));
        return std::string(dir) + "\\3";
    }

    // A fresh Windows 10 with the family's shared parts and the LarkSE driver; the
    // script ("family.unv") is put beside the program by Run.
    void Install(bool scriptNopick) {
        wizard_.reset();
        onSelection_ = nullptr;
        listed_.clear();
        ResetGlobals();
        vsim::Machine& m = fixtures::UseMachine("10");
        vsim::Ui().user.readingTime = 0;
        env_ = vsim::NativeEnvironment(m);
        // Read while the spooler runs: a removal ends with the spooler still starting.
        driverFiles_ = DriverFilesOfTheSpooler();
        vsim::AddDriver(m, env_, kLark, DriverFiles() + "\\lark.dll", DriverFiles() + "\\lark.dll",
                        DriverFiles() + "\\lark_ui.dll", 3);
        m.files.PutFile(DriverFiles() + "\\lark.dll", "MZ");
        m.files.PutFile(DriverFiles() + "\\lark_ui.dll", "MZ");
        vsim::AddMonitor(m, kMonitor, "velmon.dll", {kPort});
        m.files.PutFile(SystemDir() + "\\velmon.dll", "MZ");
        vsim::AddPrintProcessor(m, env_, kProcessor, "velproc.dll");
        vsim::Service& s = m.services.Add(kService, vsim::kServiceRunning, vsim::kStartAuto);
        s.binaryPath = SystemDir() + "\\velstat.exe";
        m.files.PutFile(SystemDir() + "\\velstat.exe", "MZ");
        m.registry.SetString("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options", "Duplex", "1");
        m.registry.SetString("HKCU\\Software\\VELMORA\\LarkSE", "Settings", "A4");
        m.files.PutFile(m.system.shellFolders[CSIDL_PROGRAMS] + "\\VELMORA Printer\\Uninstall.lnk", "x");
        script_ = ScriptFixture("family.unv");
        if (scriptNopick) script_ += "\n[CommandlineParam]\nNOPICK=1\n";
    }
    // A family printer on the family's port and processor, of a model (15: the one the
    // program lists without a model switch).
    void Family(const std::string& name, const std::string& driver = kLark, DWORD model = 15) {
        fixtures::EnsureDriver(M(), driver);
        vsim::AddPrinter(M(), name, driver, kPort, kProcessor);
        vsim::SetPrinterDataString(M(), name, flavour::kFamilyMarker, "1");
        vsim::SetPrinterDataDword(M(), name, "ModelName", model);
    }
    // A connection to a shared printer of the family on the LarkSE driver.
    void FamilyConnection() {
        vsim::AddConnection(M(), "PRINTSRV", "Lark Shared", kLark);
        vsim::SetPrinterDataString(M(), kConnection, flavour::kFamilyMarker, "1");
    }
    bool HasPrinter(const std::string& name) { return M().spooler.FindPrinter(name) != nullptr; }
    bool FamilyWideParts() {
        vsim::PrintEnvironment* e = M().spooler.FindEnvironment(env_);
        return M().spooler.monitors.count(kMonitor) && e && e->printProcessors.count(kProcessor) &&
               M().services.Exists(kService) && M().files.Exists(SystemDir() + "\\velmon.dll");
    }
    bool NoFamilyWidePart() {
        vsim::PrintEnvironment* e = M().spooler.FindEnvironment(env_);
        return !M().spooler.monitors.count(kMonitor) && !(e && e->printProcessors.count(kProcessor)) &&
               !M().services.Exists(kService) && !M().files.Exists(SystemDir() + "\\velmon.dll") &&
               !M().registry.Exists("HKLM\\SOFTWARE\\VELMORA");
    }

    // The machine as a description, without the clock and the windows.
    static nlohmann::json Snapshot() {
        nlohmann::json j = vsim::Current().ToJson();
        j["system"].erase("tickCount");
        j.erase("windows");
        return j;
    }

    // The program from its main window on, as the entry point runs it, with its
    // application object kept for a look at what the removal recorded.
    int Run(const std::string& arguments = "") {
        std::string dir = M().system.ProgramDir();
        M().files.PutFile(dir + flavour::kScriptName, script_);
        M().system.commandLine = "\"" + dir + "VUINST0N.exe\"" + (arguments.empty() ? "" : " " + arguments);
        g_ModelVariant = ModelVariantFromArguments(arguments.c_str());
        InitCommonControls();
        WNDCLASSA dialogClass{};
        EXPECT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = kMainWindowClass;
        RegisterClassA(&dialogClass);
        Watch();
        wizard_ = std::make_unique<CMainDlg>();
        before_ = Snapshot();
        return int(wizard_->DoModal(GetModuleHandleA(nullptr)));
    }

    // A step of the user that watches the whole run and plays the user on the selection
    // page. A step that acted says so, and the watch goes on in a new step.
    void Watch() {
        vsim::Ui().Then([this] {
            loadingSeen_ |= vsim::FindDialog("#115") != 0;
            if (!SelectionShown()) return false;
            selectionSeen_ = true;
            listed_ = Listed();
            if (!onSelection_) return false;
            std::exchange(onSelection_, nullptr)();
            Watch();
            return true;
        });
    }
    static uintptr_t Main() { return vsim::FindDialog("IDD_MAIN_NOBMP"); }
    static uintptr_t SelectList() { return vsim::FindControl(vsim::FindDialog("IDD_SELECT"), IDC_LIST); }
    static bool SelectionShown() {
        uintptr_t page = vsim::FindDialog("IDD_SELECT");
        return Main() && IsWindowVisible(H(Main())) && page && IsWindowVisible(H(page));
    }
    static int ItemOf(const std::string& name) {
        const auto& list = vsim::Ui().listViews[SelectList()];
        for (size_t i = 0; i < list.items.size(); ++i)
            if (list.items[i].text == name) return int(i);
        return -1;
    }
    static std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (const auto& item : vsim::Ui().listViews[SelectList()].items) names.push_back(item.text);
        return names;
    }
    // Selects the named rows on the shown selection page and presses Uninstall.
    void ChooseOnThePage(std::vector<std::string> names) {
        onSelection_ = [names] {
            bool first = true;
            for (const std::string& n : names) {
                EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf(n), !first)) << n;
                first = false;
            }
            EXPECT_TRUE(vsim::PressButton(Main(), IDC_UNINSTALL));
        };
    }
    static std::vector<unsigned> Messages() {
        std::vector<unsigned> ids;
        for (const auto& box : vsim::Ui().messageBoxes) ids.push_back(box.textId);
        return ids;
    }
    // The printers the removal recorded as gone, in the order recorded.
    std::vector<std::string> PrintersRemoved() const {
        std::vector<std::string> names;
        for (const OutcomeEntry& e : wizard_->RemovePage().Outcome().Entries())
            if (e.kind == ItemKind::Printer && e.fate == ItemFate::Removed) names.push_back(e.name);
        return names;
    }
    const OutcomeEntry* Entry(ItemKind kind, const std::string& name) const {
        return wizard_->RemovePage().Outcome().Find(kind, name);
    }

    std::string env_;
    std::string driverFiles_;
    std::string script_;
    std::unique_ptr<CMainDlg> wizard_;
    bool loadingSeen_ = false;
    bool selectionSeen_ = false;
    std::vector<std::string> listed_;
    // The machine right before the program started.
    nlohmann::json before_;
    // What the user does when the selection page shows, once.
    std::function<void()> onSelection_;
};

}  // namespace

// A script's NOPICK starts the removal without the page, and takes the printers the page
// would have listed: those of the family, of the selected model, that pass a filter.
// Another model's printer stays and keeps the family's shared parts; without it they go.
TEST_F(ChosenRun, AScriptsNopickChoosesWhatThePageWouldList) {
    struct Case {
        const char* what;
        bool scriptNopick;
        const char* arguments;
        bool otherModel;  // a family printer of model 17 is installed
        std::vector<std::string> gone;
    } const cases[] = {
        {"script", true, "", true, {"Lab", "Office"}},
        {"script, the whole family listed", true, "", false, {"Lab", "Office"}},
        {"script and a filter", true, "/PRN:\"VELMORA Sparrow\"", true, {"Lab"}},
        {"filter with NOPICK", false, "/PRN:\"VELMORA Sparrow\" /NOPICK", false, {"Lab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.scriptNopick);
        Family("Office");
        Family("Lab", kSparrow);
        if (c.otherModel) Family("Old", kLark, 17);
        fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
        selectionSeen_ = false;
        EXPECT_EQ(1, Run(c.arguments));
        EXPECT_FALSE(selectionSeen_);
        for (const char* name : {"Office", "Lab", "Old", "Plotter"}) {
            const bool chosen = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
            EXPECT_EQ(!chosen && (c.otherModel || std::string(name) != "Old"), HasPrinter(name)) << name;
        }
        // The record names the chosen printers, and no other.
        std::vector<std::string> removed = PrintersRemoved();
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(c.gone, removed);
        EXPECT_EQ((std::vector<unsigned>{IDS_DONE}), Messages());
        // The family's shared parts go only when no printer of the family stays.
        if (c.gone.size() == 2 && !c.otherModel) {
            EXPECT_TRUE(NoFamilyWidePart());
            ASSERT_NE(nullptr, Entry(ItemKind::Monitor, kMonitor));
            EXPECT_EQ(ItemFate::Removed, Entry(ItemKind::Monitor, kMonitor)->fate);
        } else {
            EXPECT_TRUE(FamilyWideParts());
            EXPECT_EQ(nullptr, Entry(ItemKind::Monitor, kMonitor));
        }
    }
}

// A run without the selection page in which nothing is chosen, by a filter that matches
// no printer of the family or by a script's NOPICK where the page would list nothing:
// nothing on the machine changes, the family's shared parts and the printers of another
// model included, the removal never starts and the user is told that no printer matched.
TEST_F(ChosenRun, AnUnattendedRunThatChoosesNothingRemovesNothing) {
    struct Case {
        const char* what;
        bool scriptNopick;
        const char* arguments;
        bool printers;  // Office (model 15) and Old (model 17); else none of the family
    } const cases[] = {
        {"a misspelt maker", false, "/MFG:VELMORRA /NOPICK", true},
        // Without quotes the value ends at the first blank: "VELMORA" is no driver's name.
        {"an unquoted driver name", false, "/PRN:VELMORA Quillon LarkSE /NOPICK", true},
        {"a filter switch without values", false, "/MFG /NOPICK", true},
        {"no alias printer", false, "/UNGUISE /NOPICK", true},
        {"another model than the switch selects", false, "/MFG:VELMORA /NOPICK /A4", true},
        {"script, another model than the switch selects", true, "/A4", true},
        {"script, no printer of the family", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.scriptNopick);
        if (c.printers) {
            Family("Office");
            Family("Old", kLark, 17);
        }
        fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
        loadingSeen_ = selectionSeen_ = false;
        EXPECT_EQ(1, Run(c.arguments));
        EXPECT_TRUE(loadingSeen_);
        EXPECT_FALSE(selectionSeen_);
        // The loading stops and starts the spooler; what it leaves is the machine before.
        std::vector<std::string> changes = vsim::DiffJson(before_, Snapshot());
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                                     [](const std::string& l) {
                                         return l.find("services.Spooler.") != std::string::npos ||
                                                l.find("files.currentDirectory") != std::string::npos;
                                     }),
                      changes.end());
        std::string all;
        for (const std::string& l : changes) all += l + "\n";
        EXPECT_TRUE(changes.empty()) << all;
        EXPECT_TRUE(FamilyWideParts());
        EXPECT_EQ((std::vector<unsigned>{IDS_NO_PRINTER_MATCHED}), Messages());
        EXPECT_EQ(nullptr, wizard_->RemovePage().Context()) << "the removal did not start";
        EXPECT_TRUE(wizard_->RemovePage().Outcome().Entries().empty());
        EXPECT_TRUE(M().services.IsRunning("Spooler"));
    }
}

// With NOPICK, a filter switch with an empty value (an empty variable of a deployment
// script: "/MFG:%MAKER%") would take every printer of the family. It is refused before
// the loading begins: no program is closed, the spooler is not touched, nothing goes,
// and the message names the switch. Without NOPICK the page lists every family printer
// and the user decides.
TEST_F(ChosenRun, AnEmptyFilterValueWithNopickIsRefusedBeforeAnythingHappens) {
    struct Case {
        const char* arguments;
        const char* named;
    } const cases[] = {
        {"/MFG: /NOPICK", "/MFG"},
        {"/NOPICK /PRN:", "/PRN"},
        {"/MFG:\"\" /NOPICK", "/MFG"},
        {"/MFG:VELMORA, /NOPICK", "/MFG"},
        {"-nopick -mfg:", "/MFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Install(false);
        Family("Office");
        loadingSeen_ = selectionSeen_ = false;
        EXPECT_EQ(1, Run(c.arguments));
        EXPECT_FALSE(loadingSeen_);
        EXPECT_FALSE(selectionSeen_);
        std::vector<std::string> changes = vsim::DiffJson(before_, Snapshot());
        std::string all;
        for (const std::string& l : changes) all += l + "\n";
        EXPECT_TRUE(changes.empty()) << all;
        ASSERT_EQ((std::vector<unsigned>{IDS_EMPTY_FILTER_VALUE}), Messages());
        EXPECT_NE(std::string::npos, vsim::Ui().messageBoxes[0].text.find(c.named)) << vsim::Ui().messageBoxes[0].text;
        EXPECT_EQ(nullptr, wizard_->RemovePage().Context());
    }

    // Without NOPICK the empty value lists every printer of the family.
    Install(false);
    Family("Office");
    Family("Lab", kSparrow);
    onSelection_ = [] { EXPECT_TRUE(vsim::PressButton(Main(), IDC_EXIT)); };
    EXPECT_EQ(1, Run("/MFG:"));
    EXPECT_EQ((std::vector<std::string>{"Lab", "Office"}), listed_);
    EXPECT_TRUE(HasPrinter("Office"));
    EXPECT_TRUE(Messages().empty());
}

// A connection to a shared printer of the family has no printer key of its own to
// hold its model; its driver, one the scripts name, makes it the family's. The page
// lists it; chosen with every other printer, it goes by DeletePrinterConnectionA and
// the family's shared parts go with the family. Not chosen, it stays and keeps them.
TEST_F(ChosenRun, AFamilyConnectionIsOfferedAndGoesWithTheFamily) {
    struct Case {
        const char* what;
        const char* arguments;
        std::vector<std::string> chosen;  // on the page; empty: no page
        bool connectionGoes;
    } const cases[] = {
        {"every listed printer chosen", "", {"Office", kConnection}, true},
        {"the connection not chosen", "", {"Office"}, false},
        {"a filter with NOPICK", "/MFG:VELMORA /NOPICK", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(false);
        Family("Office");
        FamilyConnection();
        if (!c.chosen.empty()) ChooseOnThePage(c.chosen);
        EXPECT_EQ(1, Run(c.arguments));
        if (!c.chosen.empty()) {
            EXPECT_EQ((std::vector<std::string>{"Office", kConnection}), listed_);
        }
        EXPECT_FALSE(HasPrinter("Office"));
        EXPECT_EQ(!c.connectionGoes, HasPrinter(kConnection));
        const OutcomeEntry* connection = Entry(ItemKind::Printer, kConnection);
        if (c.connectionGoes) {
            ASSERT_NE(nullptr, connection);
            EXPECT_EQ(ItemFate::Removed, connection->fate);
            EXPECT_TRUE(NoFamilyWidePart());
            EXPECT_FALSE(M().spooler.FindDriver(env_, kLark));
            for (const char* file : {"lark.dll", "lark_ui.dll"})
                EXPECT_FALSE(M().files.Exists(DriverFiles() + "\\" + file)) << file;
            for (ItemKind kind : {ItemKind::Monitor, ItemKind::PrintProcessor, ItemKind::Service}) {
                const OutcomeEntry* part = Entry(kind, kind == ItemKind::Monitor          ? kMonitor
                                                       : kind == ItemKind::PrintProcessor ? kProcessor
                                                                                          : kService);
                ASSERT_NE(nullptr, part) << ItemKindName(kind);
                EXPECT_EQ(ItemFate::Removed, part->fate) << ItemKindName(kind);
            }
        } else {
            EXPECT_EQ(nullptr, connection);
            EXPECT_TRUE(FamilyWideParts());
            EXPECT_TRUE(M().spooler.FindDriver(env_, kLark)) << "the connection uses it";
        }
        EXPECT_EQ((std::vector<unsigned>{IDS_DONE}), Messages());
    }
}
