// The extra-information dialog on the simulated machine: the categories with their
// columns and rows, the profile-only view and its titles, the directory rows, and that
// the dialog leaves the printers' marks as it found them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/dirresolver.h"
#include "core/flavour.h"
#include "core/globals.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "printers/extrainfo_dlg.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace {

constexpr char kLark[] = "VELMORA Quillon LarkSE";

InstalledPrinter Printer(const char* name, const char* driver, BOOL keep, const char* aliasOf = "") {
    InstalledPrinter p;
    CopyText(p.szPrinterName, name);
    CopyText(p.szDriverName, driver);
    CopyText(p.szAliasOf, aliasOf);
    p.bFamilyDriver = IsEmptyText(aliasOf);
    p.bKeep = keep;
    return p;
}

// What the dialog showed at one moment.
struct Seen {
    std::string title;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    bool checkEnabled = false;
};

class ExtraInfo : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        fixtures::UseMachine("10");
        InitCommonControls();
        vsim::Ui().user.readingTime = 0;
        vsim::Current().files.PutFile("C:\\windows\\system32\\Vunz__0N.unv", ScriptFixture("example.unv"));
        ASSERT_TRUE(database_.LoadScript("C:\\windows\\system32\\Vunz__0N.unv"));
        database_.PrepareCandidates(false);
    }

    static uintptr_t Dialog() { return vsim::FindDialog("#116"); }
    static Seen Look() {
        Seen s;
        uintptr_t d = Dialog();
        s.title = vsim::WindowText(d);
        const auto& list = vsim::Ui().listViews[vsim::FindControl(d, IDC_EXTRA_LIST)];
        for (const auto& c : list.columns) s.columns.push_back(c.text);
        for (size_t i = 0; i < list.items.size(); ++i) {
            std::vector<std::string> row;
            for (size_t c = 0; c < list.columns.size(); ++c) row.push_back(list.Text(i, c));
            s.rows.push_back(row);
        }
        s.checkEnabled = IsWindowEnabled(reinterpret_cast<HWND>(vsim::FindControl(d, IDC_PROFILE_ONLY))) != FALSE;
        return s;
    }
    // Runs the dialog; each action is a click on a control (0: only look), and what the
    // dialog shows after it is recorded. The dialog is closed at the end.
    INT_PTR Run(int nSelected, const std::vector<int>& clicks) {
        // The printers not marked kept are the ones chosen.
        std::vector<size_t> chosen;
        for (size_t i = 0; i < database_.printers.size(); ++i)
            if (!database_.printers[i].bKeep) chosen.push_back(i);
        EXPECT_EQ(size_t(nSelected), chosen.size());
        return RunFor(RemovalRequest(chosen, int(database_.printers.size()), 0), clicks);
    }
    // The same for a request made apart from the records' marks.
    INT_PTR RunFor(const RemovalRequest& request, const std::vector<int>& clicks) {
        seen_.clear();
        for (int id : clicks)
            vsim::Ui().Then([this, id] {
                if (id) {
                    EXPECT_TRUE(vsim::PressButton(Dialog(), id)) << id;
                }
                seen_.push_back(Look());
                return true;
            });
        vsim::Ui().Then([] { return vsim::PressButton(Dialog(), IDOK); });
        CExtraInfoDlg dialog(&database_, request);
        return dialog.DoModal(GetModuleHandleA(nullptr), nullptr);
    }

    CUninstallDatabase database_;
    std::vector<Seen> seen_;
};

}  // namespace

TEST_F(ExtraInfo, EveryCategoryShowsItsColumnsAndNoneOfThePreviousOnes) {
    database_.printers = {Printer("Office", kLark, FALSE), Printer("Lab", kLark, FALSE)};
    EXPECT_EQ(1, Run(2, {0, IDC_CAT_REGISTRY, IDC_CAT_DRIVERS, IDC_CAT_SHORTCUTS, IDC_CAT_HOOKS, IDC_CAT_DIRECTORIES}));
    ASSERT_EQ(6u, seen_.size());
    const std::vector<std::vector<std::string>> columns = {
        {"file", "section", "entry"},
        {"Base Key", "Sub Key", "Value Name", "Deltree"},
        {"driver"},
        {"Program Group", "Shortcut Description", "Special Location"},
        {"file", "export"},
        {"Dir Variable", "Dir Location"},
    };
    for (size_t i = 0; i < seen_.size(); ++i) {
        EXPECT_EQ(columns[i], seen_[i].columns) << i;
        EXPECT_EQ("Extra Info - Multiple Printers", seen_[i].title) << i;
        EXPECT_FALSE(seen_[i].checkEnabled) << "two printers selected";
    }
    // No DeleteIni entries: one row "(empty)"; no hooks either.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"(empty)", "", ""}}), seen_[0].rows);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"(empty)", ""}}), seen_[4].rows);
    // Registry entries cut at their first three commas, the quotes as they stand.
    const std::vector<std::string> lark = {"HKLM", "SOFTWARE\\VELMORA\\LarkSE", "\"\"", "1"};
    const std::vector<std::string> settings = {"HKCU", "Software\\VELMORA\\LarkSE", "\"Settings\"", ""};
    bool sawLark = false, sawSettings = false;
    for (const auto& row : seen_[1].rows) {
        sawLark |= row == lark;
        sawSettings |= row == settings;
    }
    EXPECT_TRUE(sawLark);
    EXPECT_TRUE(sawSettings) << "a missing piece leaves its cell empty";
    EXPECT_EQ((std::vector<std::vector<std::string>>{{kLark}}), seen_[2].rows);
    // A shortcut with one comma fills two cells.
    bool sawShortcut = false;
    for (const auto& row : seen_[3].rows)
        sawShortcut |= row == std::vector<std::string>{"VELMORA Printer", "\"Uninstall\"", ""};
    EXPECT_TRUE(sawShortcut);
}

TEST_F(ExtraInfo, DirectoryRowsAreTheSevenVariablesInTheirOrder) {
    database_.printers = {Printer("Office", kLark, FALSE)};
    Run(1, {IDC_CAT_DIRECTORIES});
    ASSERT_EQ(1u, seen_.size());
    const struct {
        const char* name;
        int code;
    } rows[] = {{"WINDIR", DIR_WINDOWS},
                {"SYSDIR", DIR_SYSTEM},
                {"COLORDIR", DIR_COLOR},
                {"PRINTPROCDIR", DIR_PRINT_PROCESSORS},
                {"PRINTPROCDIR_W40", DIR_PRINT_PROCESSORS_2},
                {"PRINTDRIVERDIR", DIR_PRINTER_DRIVERS},
                {"PRINTDRIVERDIR_W40", DIR_PRINTER_DRIVERS_WIN40}};
    ASSERT_EQ(7u, seen_[0].rows.size());
    for (size_t i = 0; i < 7; ++i) {
        CFileSpec dir;
        dir.Resolve(rows[i].code);
        EXPECT_EQ(rows[i].name, seen_[0].rows[i][0]);
        EXPECT_EQ(dir.MakeDirPath(), seen_[0].rows[i][1]) << rows[i].name;
    }
    EXPECT_EQ("C:\\windows\\", seen_[0].rows[0][1].substr(0, 11));
}

TEST_F(ExtraInfo, ProfileOnlyViewNamesTheProfileOfTheOnePrinter) {
    struct Case {
        const char* driver;
        const char* title;
        size_t fileRows;  // rows of the Files category
    } const cases[] = {
        {kLark, "Extra Info - Printer: VELMORA Quillon LarkSE", 2},
        {"VELMORA Sparrow", "Extra Info - Mfg: VELMORA", 1},
        {"Other Laser", "Extra Info - EMPTY AND UNKNOWN SETTINGS!!!", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        database_.printers = {Printer("Office", c.driver, FALSE), Printer("Lab", kLark, TRUE)};
        Run(1, {0, IDC_PROFILE_ONLY, IDC_CAT_FILES});
        ASSERT_EQ(3u, seen_.size());
        EXPECT_TRUE(seen_[0].checkEnabled);
        EXPECT_EQ("Extra Info - Multiple Printers", seen_[0].title);
        EXPECT_EQ(c.title, seen_[1].title);
        if (c.fileRows) {
            EXPECT_EQ(c.fileRows, seen_[2].rows.size());
        } else {
            EXPECT_FALSE(seen_[2].rows.empty()) << "the removal plan is shown instead";
        }
    }
}

// The one printer's profile is the chosen printer's, whatever is listed after it with
// bKeep clear: another maker's printer, an alias that goes with the chosen printer, or
// a family printer on another driver.
TEST_F(ExtraInfo, ProfileOnlyViewTakesTheChosenPrinterWhateverFollowsIt) {
    struct Case {
        const char* what;
        InstalledPrinter after;
    } cases[] = {
        {"another maker's printer", Printer("Desk", "Other Laser", FALSE)},
        {"an alias of the chosen printer", Printer("Office Alias", "Guise Printer (PSCRIPT)", TRUE, "Office")},
        {"a family printer on another driver", Printer("Lab", "VELMORA Sparrow", FALSE)},
    };
    cases[0].after.bFamilyDriver = FALSE;
    cases[0].after.bForeign = TRUE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        database_.printers = {Printer("Office", kLark, FALSE), c.after};
        RunFor(RemovalRequest({0}, 2, 0), {IDC_PROFILE_ONLY});
        ASSERT_EQ(1u, seen_.size());
        EXPECT_TRUE(seen_[0].checkEnabled);
        EXPECT_EQ("Extra Info - Printer: VELMORA Quillon LarkSE", seen_[0].title);
    }
}

// The view is computed aside: the records, the stored plan and the counts are never
// touched, so a view opened before the removal cannot change what the removal does.
TEST_F(ExtraInfo, LeavesTheDatabaseAsItWas) {
    database_.printers = {Printer("Office", kLark, FALSE), Printer("Office Alias", kLark, TRUE, "Office"),
                          Printer("Lab", kLark, TRUE)};
    database_.plan.Files.PushBack("before.dll");
    database_.nKeptPrinters = 7;
    BOOL aliasDuring = FALSE;
    vsim::Ui().Then([&] {
        aliasDuring = database_.printers[1].bKeep;
        return true;
    });
    Run(1, {});
    EXPECT_EQ(TRUE, aliasDuring) << "the view marked the alias in the database";
    EXPECT_EQ((std::vector<std::string>{"before.dll"}), std::vector<std::string>(database_.plan.Files.begin(), database_.plan.Files.end()));
    EXPECT_EQ(7, database_.nKeptPrinters);
    EXPECT_EQ(FALSE, database_.printers[0].bKeep);
    EXPECT_EQ(TRUE, database_.printers[1].bKeep);
    EXPECT_EQ(TRUE, database_.printers[2].bKeep);
}

TEST_F(ExtraInfo, EnterEscapeAndTheCloseBoxEndItWithOne) {
    database_.printers = {Printer("Office", kLark, FALSE)};
    const std::function<bool()> ways[] = {
        [] { return vsim::PressEnter(vsim::FindDialog("#116")); },
        [] { return vsim::PressEscape(vsim::FindDialog("#116")); },
        [] { return vsim::CloseBox(vsim::FindDialog("#116")); },
    };
    for (const auto& way : ways) {
        vsim::Ui().Then(way);
        CExtraInfoDlg dialog(&database_, RemovalRequest({0}, 1, 0));
        EXPECT_EQ(1, dialog.DoModal(GetModuleHandleA(nullptr), nullptr));
    }
}
