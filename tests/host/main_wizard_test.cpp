// Whole runs of the program on the simulated machine, from the entry point to the exit
// code: loading, the selection page or a removal without it, the removal, and what
// follows (companion uninstall, restart question), with a scripted user.
#include <gtest/gtest.h>

#include <functional>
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

constexpr char kLark[] = "VELMORA Quillon LarkSE";
constexpr char kScanCode[] = "{5CA7-0001}";

HWND H(uintptr_t h) { return reinterpret_cast<HWND>(h); }

class Wizard : public ::testing::Test {
protected:
    void SetUp() override { Start("10"); }

    void Start(const std::string& version) {
        ResetGlobals();
        fixtures::UseMachine(version);
        vsim::Ui().user.readingTime = 0;
        script_ = ScriptFixture("example.unv");
    }
    // The script's NOPICK, in its one section of command-line settings.
    void ScriptNopick() {
        size_t at = script_.find("[CommandlineParam]");
        ASSERT_NE(std::string::npos, at);
        script_.insert(script_.find('\n', at) + 1, "NOPICK=1\n");
    }
    vsim::Machine& M() { return vsim::Current(); }

    // A family printer of the selected model with the script's driver.
    void Family(const std::string& name, const std::string& driver = kLark, DWORD model = 15) {
        fixtures::AddTestPrinter(M(), name, driver);
        vsim::SetPrinterDataDword(M(), name, "ModelName", model);
    }
    bool HasPrinter(const std::string& name) { return M().spooler.FindPrinter(name) != nullptr; }

    int Run(const std::string& arguments = "") {
        std::string dir = M().system.ProgramDir();
        M().files.PutFile(dir + flavour::kScriptName, script_);
        M().system.commandLine = "\"" + dir + "VUINST0N.exe\"" + (arguments.empty() ? "" : " " + arguments);
        return RunProgram(GetModuleHandleA(nullptr), arguments.c_str());
    }

    static uintptr_t Main() { return vsim::FindDialog("IDD_MAIN_NOBMP"); }
    static uintptr_t SelectList() { return vsim::FindControl(vsim::FindDialog("IDD_SELECT"), IDC_LIST); }
    static bool MainShown() { return Main() && IsWindowVisible(H(Main())); }
    static bool SelectionShown() {
        uintptr_t page = vsim::FindDialog("IDD_SELECT");
        return MainShown() && page && IsWindowVisible(H(page));
    }
    static bool RemovalShown() {
        uintptr_t page = vsim::FindDialog("IDD_REMOVE");
        return MainShown() && page && IsWindowVisible(H(page)) && !IsWindowVisible(H(vsim::FindDialog("IDD_SELECT")));
    }
    static bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(H(Main()), id)) != FALSE; }
    static int ItemOf(const std::string& name) {
        const auto& list = vsim::Ui().listViews[SelectList()];
        for (size_t i = 0; i < list.items.size(); ++i)
            if (list.items[i].text == name) return int(i);
        return -1;
    }
    static bool CloseItemGrayed() {
        HMENU system = GetSystemMenu(H(Main()), FALSE);
        return (GetMenuState(system, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
    // A step of the scripted user that waits until `when` holds and then acts.
    static void When(std::function<bool()> when, std::function<void()> act) {
        vsim::Ui().Then([when, act] {
            if (!when()) return false;
            act();
            return true;
        });
    }
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> ids;
        for (const auto& box : vsim::Ui().messageBoxes) ids.push_back(box.textId);
        return ids;
    }
    std::vector<std::string> Started() const {
        std::vector<std::string> programs;
        for (const auto& p : vsim::Current().system.processesStarted) programs.push_back(p.program);
        return programs;
    }
    void ScannerScript(bool fax) {
        script_ += "\n[UnScannerDriver]\nUninstallScanner=1\nProductGUID_XP=" + std::string(kScanCode) +
                   "\nProductGUID_VISTA=" + kScanCode + "\n";
        if (fax) script_ += "\n[UnFaxDriver]\nUninstallFax=1\nProductGUID_XP={FAX}\nProductGUID_VISTA={FAX}\n";
    }
    void ScannerRegistration(const std::string& command) {
        M().registry.SetString(std::string("HKLM\\") + kUninstallKeyPath + kScanCode, "UninstallString", command);
    }
    static constexpr const char* kUninstallKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

    std::string script_;
};

}  // namespace

TEST_F(Wizard, SelectionWithUninstallRemovesTheChosenPrinterOnly) {
    Family("Office");
    Family("Lab");
    bool uninstallBefore = true, uninstallAfter = false, exitEnabled = false;
    When(SelectionShown, [&] {
        uninstallBefore = Enabled(IDC_UNINSTALL);
        exitEnabled = Enabled(IDC_EXIT);
        EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf("Office")));
        uninstallAfter = Enabled(IDC_UNINSTALL);
        EXPECT_TRUE(vsim::PressButton(Main(), IDC_UNINSTALL));
    });
    EXPECT_EQ(1, Run());
    EXPECT_FALSE(uninstallBefore) << "printers are listed: Uninstall waits for a selection";
    EXPECT_TRUE(uninstallAfter);
    EXPECT_TRUE(exitEnabled);
    EXPECT_FALSE(HasPrinter("Office"));
    EXPECT_TRUE(HasPrinter("Lab"));
    EXPECT_EQ((std::vector<unsigned>{IDS_DONE}), Messages());
    EXPECT_TRUE(M().services.IsRunning("Spooler") ||
                M().services.StateOf(*M().services.Find("Spooler")) == SERVICE_START_PENDING);
}

TEST_F(Wizard, RemovePrintersFromTheMenuStartsTheRemovalAtOnce) {
    Family("Office");
    Family("Lab");
    When(SelectionShown, [&] {
        EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf("Lab")));
        vsim::Ui().AnswerPopupMenu(IDM_REMOVE_PRINTERS);
        EXPECT_TRUE(vsim::RightClickListItem(SelectList(), ItemOf("Lab")));
    });
    bool exitDuring = true, closeGrayed = false;
    When(RemovalShown, [&] {
        exitDuring = Enabled(IDC_EXIT);
        closeGrayed = CloseItemGrayed();
    });
    EXPECT_EQ(1, Run());
    EXPECT_FALSE(exitDuring);
    EXPECT_TRUE(closeGrayed);
    EXPECT_FALSE(HasPrinter("Lab"));
    EXPECT_TRUE(HasPrinter("Office"));
}

TEST_F(Wizard, NothingListedEnablesUninstallAtOnceAndExitEndsWithOne) {
    fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
    bool uninstall = false;
    When(SelectionShown, [&] {
        uninstall = Enabled(IDC_UNINSTALL);
        EXPECT_TRUE(vsim::PressButton(Main(), IDC_EXIT));
    });
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(uninstall);
    EXPECT_TRUE(HasPrinter("Plotter"));
}

TEST_F(Wizard, WithoutAdministratorRightsTheMainWindowNeverShows) {
    Family("Office");
    M().system.token = vsim::TokenPreset("user");
    bool shown = false;
    vsim::Ui().Then([&] {
        shown |= MainShown();
        return false;
    });
    EXPECT_EQ(1, Run());
    EXPECT_FALSE(shown);
    EXPECT_EQ((std::vector<unsigned>{IDS_NO_ADMIN}), Messages());
    EXPECT_TRUE(HasPrinter("Office"));
}

// Escape still ends the program while the removal runs; when that happens between the
// removal's spooler stop and its start, the spooler is started again first.
TEST_F(Wizard, EscapeDuringTheRemovalStartsTheStoppedSpoolerAgain) {
    Family("Office");
    When(SelectionShown, [&] {
        EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf("Office")));
        EXPECT_TRUE(vsim::PressButton(Main(), IDC_UNINSTALL));
    });
    bool stopped = false;
    When([&] { return RemovalShown() && !M().services.IsRunning("Spooler"); },
         [&] {
             stopped = !M().services.IsRunning("Spooler");
             EXPECT_TRUE(vsim::PressEscape(Main()));
         });
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(stopped) << "the removal had stopped the spooler";
    uint32_t state = M().services.StateOf(*M().services.Find("Spooler"));
    EXPECT_TRUE(state == SERVICE_RUNNING || state == SERVICE_START_PENDING) << state;
    EXPECT_FALSE(HasPrinter("Office"));
    EXPECT_TRUE(Messages().empty()) << "the removal did not reach its end message";
}

TEST_F(Wizard, AScriptsNopickStartsTheRemovalWithoutTheUser) {
    Family("Office");
    ScriptNopick();
    bool selectionSeen = false, exitDuring = true, closeGrayed = false;
    vsim::Ui().Then([&] {
        selectionSeen |= SelectionShown();
        if (!RemovalShown()) return false;
        exitDuring = Enabled(IDC_EXIT);
        closeGrayed = CloseItemGrayed();
        return true;
    });
    EXPECT_EQ(1, Run());
    EXPECT_FALSE(selectionSeen);
    EXPECT_FALSE(exitDuring);
    EXPECT_TRUE(closeGrayed);
    EXPECT_FALSE(HasPrinter("Office")) << "the printer the page would list was chosen";
    EXPECT_EQ((std::vector<unsigned>{IDS_DONE}), Messages());
}

TEST_F(Wizard, AFilterWithNopickRemovesThePrintersThatPassIt) {
    Family("Office");
    Family("Lab");
    Family("Old", kLark, 17);  // another model: never offered
    fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
    bool selectionSeen = false;
    vsim::Ui().Then([&] {
        selectionSeen |= SelectionShown();
        return false;
    });
    EXPECT_EQ(1, Run("/MFG:VELMORA /NOPICK"));
    EXPECT_FALSE(selectionSeen);
    EXPECT_FALSE(HasPrinter("Office"));
    EXPECT_FALSE(HasPrinter("Lab"));
    EXPECT_TRUE(HasPrinter("Old"));
    EXPECT_TRUE(HasPrinter("Plotter"));
    EXPECT_EQ((std::vector<unsigned>{IDS_DONE}), Messages());
}

TEST_F(Wizard, AFilterWithoutNopickOffersTheSelection) {
    Family("Office");
    bool selection = false;
    When(SelectionShown, [&] {
        selection = true;
        EXPECT_TRUE(vsim::PressEscape(Main()));
    });
    EXPECT_EQ(1, Run("/MFG:VELMORA"));
    EXPECT_TRUE(selection);
    EXPECT_TRUE(HasPrinter("Office"));
}

TEST_F(Wizard, CompanionScannerUninstallFollowsTheRemovalWhenRegistered) {
    struct Case {
        const char* what;
        bool key, registered;
        std::vector<unsigned> messages;
        size_t started;
    } const cases[] = {
        // No registration: both flags go right after loading; only the end message.
        {"not registered", false, false, {IDS_DONE}, 0},
        // The key is there but names no command: the end message still comes once.
        {"key without a command", true, false, {IDS_DONE}, 0},
        {"registered", true, true, {IDS_DONE}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("10");
        Family("Office");
        ScannerScript(false);
        M().files.PutFile("C:\\Program Files\\Vel Scan\\uninst.exe", "MZ");
        if (c.key) M().registry.CreateKey(std::string("HKLM\\") + kUninstallKeyPath + kScanCode);
        if (c.registered) ScannerRegistration("C:\\Program Files\\Vel Scan\\uninst.exe /remove");
        ScriptNopick();
        EXPECT_EQ(1, Run());
        EXPECT_EQ(c.messages, Messages());
        ASSERT_EQ(c.started, Started().size());
        if (c.started) {
            EXPECT_EQ("C:\\Program Files\\Vel Scan\\uninst.exe", Started()[0]);
        }
    }
}

// Windows 98 after a removal that needs a restart: the restart question is asked once,
// by the completion when no scanner uninstall will start, else by the main window after a
// scanner uninstall that could not start.
TEST_F(Wizard, RestartQuestionOnWindows98WithAndWithoutCompanions) {
    struct Case {
        const char* what;
        bool scanner, fax;
        const char* command;  // registered command of the scanner, nullptr: none
        std::vector<unsigned> messages;
    } const cases[] = {
        {"no companion", false, false, nullptr, {IDS_RESTART_QUESTION}},
        // No fax uninstaller exists and the scanner's is not started with it: the
        // completion asks.
        {"fax", true, true, "C:\\Scan\\uninst.exe", {IDS_RESTART_QUESTION}},
        {"scanner cannot start", true, false, "C:\\Gone\\uninst.exe",
         {IDS_DONE, IDS_SCANNER_BY_HAND, IDS_RESTART_QUESTION}},
        {"scanner starts", true, false, "C:\\Scan\\uninst.exe", {IDS_DONE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("98");
        vsim::Ui().AnswerMessageBox(IDS_RESTART_QUESTION, IDNO);
        Family("Office");
        if (c.scanner) ScannerScript(c.fax);
        if (c.fax) M().registry.SetString(std::string("HKLM\\") + kUninstallKeyPath + "{FAX}", "UninstallString", "x");
        M().files.PutFile("C:\\Scan\\uninst.exe", "MZ");
        if (c.command) ScannerRegistration(c.command);
        // Every printer of the family goes: the removal on Windows 98 then needs a restart.
        EXPECT_EQ(1, Run("/MFG:VELMORA /NOPICK"));
        EXPECT_FALSE(HasPrinter("Office"));
        EXPECT_EQ(c.messages, Messages());
        EXPECT_EQ(std::string(c.what) == "scanner starts" ? 1u : 0u, Started().size());
        EXPECT_TRUE(M().system.restartRequests.empty());
    }
}

// The main window's restart question after a scanner uninstall that did not start,
// answered Yes: a restart that cannot be made sends the user to restart by hand, as the
// removal's own question does.
TEST_F(Wizard, RestartAskedByTheMainWindowAndRefused) {
    struct Case {
        const char* what;
        DWORD minorVersion;   // of the 9x record; 50 is a version without its own restart
        const char* command;  // registered command of the scanner, nullptr: a key without one
        std::vector<unsigned> messages;
        size_t restarts;
    } const cases[] = {
        {"Windows 98 restarts", 10, "C:\\Gone\\uninst.exe", {IDS_DONE, IDS_SCANNER_BY_HAND, IDS_RESTART_QUESTION}, 1},
        // It restarts through the shutdown privilege, which 9x has no token for.
        {"unknown 9x version", 50, "C:\\Gone\\uninst.exe",
         {IDS_DONE, IDS_SCANNER_BY_HAND, IDS_RESTART_QUESTION, IDS_RESTART_BY_HAND}, 0},
        {"unknown 9x version, key without a command", 50, nullptr,
         {IDS_DONE, IDS_RESTART_QUESTION, IDS_RESTART_BY_HAND}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("98");
        M().system.version.dwMinorVersion = c.minorVersion;
        vsim::Ui().AnswerMessageBox(IDS_RESTART_QUESTION, IDYES);
        Family("Office");
        ScannerScript(false);
        M().registry.CreateKey(std::string("HKLM\\") + kUninstallKeyPath + kScanCode);
        if (c.command) ScannerRegistration(c.command);
        EXPECT_EQ(1, Run("/MFG:VELMORA /NOPICK"));
        EXPECT_EQ(c.messages, Messages());
        EXPECT_EQ(c.restarts, M().system.restartRequests.size());
        const auto& last = vsim::Ui().messageBoxes.back();
        if (last.textId == IDS_RESTART_BY_HAND) {
            EXPECT_EQ(unsigned(MB_SETFOREGROUND), last.flags);
            char caption[64] = "";
            LoadStringA(GetModuleHandleA(nullptr), IDS_CAPTION, caption, sizeof caption);
            EXPECT_EQ(caption, last.caption);
        }
    }
}

TEST_F(Wizard, TheAboutItemOpensTheAboutBoxAndTheSystemMenuIsTrimmed) {
    Family("Office");
    std::string aboutTitle;
    bool maximizeGrayed = false, sizeGrayed = false;
    std::string lastItem;
    When(SelectionShown, [&] {
        HMENU system = GetSystemMenu(H(Main()), FALSE);
        maximizeGrayed = GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED;
        sizeGrayed = GetMenuState(system, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED;
        char text[128] = "";
        GetMenuStringA(system, IDM_ABOUT, text, sizeof text, MF_BYCOMMAND);
        lastItem = text;
        // The box's own loop runs the next step.
        EXPECT_TRUE(vsim::ChooseSystemMenuItem(Main(), IDM_ABOUT));
    });
    vsim::Ui().Then([&] {
        uintptr_t about = vsim::FindDialog("#114");
        if (!about) return false;
        aboutTitle = vsim::WindowText(about);
        return vsim::PressButton(about, IDOK);
    });
    bool stillOpen = false;
    When([] { return SelectionShown() && !vsim::FindDialog("#114"); }, [&] {
        stillOpen = true;
        EXPECT_TRUE(vsim::PressEscape(Main()));
    });
    EXPECT_EQ(1, Run());
    EXPECT_EQ("AboutBox", aboutTitle);
    EXPECT_TRUE(stillOpen) << "the About box returns to the selection page";
    EXPECT_TRUE(maximizeGrayed);
    EXPECT_TRUE(sizeGrayed);
    char about[128] = "";
    LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUT_MENU, about, sizeof about);
    EXPECT_EQ(about, lastItem);
    EXPECT_TRUE(HasPrinter("Office"));
}

TEST_F(Wizard, TheQualityAssuranceViewOpensFromTheMenuWithTheSwitch) {
    Family("Office");
    Family("Lab");
    M().registry.SetString(std::string("HKCU\\") + flavour::kSettingsKey, "", "1");
    std::string title;
    When(SelectionShown, [&] {
        EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf("Office")));
        vsim::Ui().AnswerPopupMenu(IDM_OTHER_DETAILS);
        EXPECT_TRUE(vsim::RightClickListItem(SelectList(), ItemOf("Office")));
    });
    vsim::Ui().Then([&] {
        uintptr_t qa = vsim::FindDialog("#116");
        if (!qa) return false;
        title = vsim::WindowText(qa);
        return vsim::PressButton(qa, IDOK);
    });
    When([] { return SelectionShown() && !vsim::FindDialog("#116"); },
         [&] { EXPECT_TRUE(vsim::PressButton(Main(), IDC_UNINSTALL)); });
    EXPECT_EQ(1, Run());
    EXPECT_EQ("Extra Info - Multiple Printers", title);
    EXPECT_FALSE(HasPrinter("Office"));
    EXPECT_TRUE(HasPrinter("Lab"));
}

// Eight printers listed and two chosen: four rows per printer, so the group's shortcut
// stays for the six that stay (with three listed it goes). Looking at "Other Details..."
// first is only a look: the removal decides the same.
TEST_F(Wizard, OtherDetailsBeforeUninstallChangesNothingTheRemovalDecides) {
    const struct {
        int listed;
        bool details;
        bool shortcutStays;
    } cases[] = {{8, false, true}, {8, true, true}, {3, true, false}};
    for (const auto& c : cases) {
        const bool details = c.details;
        SCOPED_TRACE(std::to_string(c.listed) + (details ? " listed, with Other Details first" : " listed"));
        Start("10");
        // The two chosen on the driver that names the shortcut, the others on one that
        // does not, so that only the shortcut decision keeps it.
        for (int i = 1; i <= c.listed; ++i) Family("P" + std::to_string(i), i <= 2 ? kLark : "VELMORA Sparrow");
        M().registry.SetString(std::string("HKCU\\") + flavour::kSettingsKey, "", "1");
        const auto programs = M().system.shellFolders.find(CSIDL_COMMON_PROGRAMS);
        ASSERT_NE(M().system.shellFolders.end(), programs);
        const std::string shortcut = programs->second + "\\VELMORA Printer\\Uninstall.lnk";
        M().files.PutFile(shortcut, "x");
        When(SelectionShown, [&] {
            EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf("P1")));
            EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf("P2"), true));
            if (!details) return;
            vsim::Ui().AnswerPopupMenu(IDM_OTHER_DETAILS);
            EXPECT_TRUE(vsim::RightClickListItem(SelectList(), ItemOf("P1")));
        });
        if (details) vsim::Ui().Then([] {
            uintptr_t qa = vsim::FindDialog("#116");
            return qa && vsim::PressButton(qa, IDOK);
        });
        When([] { return SelectionShown() && !vsim::FindDialog("#116"); },
             [&] { EXPECT_TRUE(vsim::PressButton(Main(), IDC_UNINSTALL)); });
        EXPECT_EQ(1, Run());
        EXPECT_FALSE(HasPrinter("P1"));
        EXPECT_FALSE(HasPrinter("P2"));
        EXPECT_TRUE(HasPrinter("P3"));
        EXPECT_EQ(c.shortcutStays, M().files.Exists(shortcut));
    }
}

TEST_F(Wizard, QueriesOfTheCompanionFlagsAnswerFromTheDatabase) {
    // The template names the main window's class, which the entry point registers.
    WNDCLASSA dialogClass{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
    dialogClass.lpszClassName = kMainWindowClass;
    RegisterClassA(&dialogClass);
    M().system.commandLine = "\"C:\\Tools\\VUINST0N.exe\"";
    CMainDlg wizard;
    wizard.Database().bUninstallScanner = TRUE;
    bool noScanner = true, noFax = false;
    vsim::Ui().Then([&] {
        uintptr_t main = Main();
        if (!main) return false;
        noScanner = SendMessageA(H(main), UM_QUERY_NO_SCANNER, 0, 0) != 0;
        noFax = SendMessageA(H(main), UM_QUERY_NO_FAX, 0, 0) != 0;
        return vsim::PressEscape(vsim::FindDialog("#115")) || true;
    });
    // The loading dialog asks whether to stop; the answer ends the program.
    vsim::Ui().AnswerMessageBox(IDS_STOP_QUESTION, IDYES);
    EXPECT_EQ(1, wizard.DoModal(GetModuleHandleA(nullptr)));
    EXPECT_FALSE(noScanner);
    EXPECT_TRUE(noFax);
}

