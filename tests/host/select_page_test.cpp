// The printer selection page on the simulated machine: what it lists and how, what a
// collection of the selection writes into the records, the context menu, and what the
// page tells its parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/globals.h"
#include "core/switches.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "printers/inventory.h"
#include "printers/select_dlg.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "support/sim_fixtures.h"

namespace {

struct ParentMessage {
    UINT msg;
    WPARAM wParam;
};
std::vector<ParentMessage> g_parentMessages;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_ENABLE_UNINSTALL || msg == UM_START_REMOVAL) {
        g_parentMessages.push_back({msg, wParam});
        return 0;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

HINSTANCE Program() { return GetModuleHandleA(nullptr); }

class SelectPage : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        g_parentMessages.clear();
        database_ = CUninstallDatabase();
        fixtures::UseMachine("10");
        InitCommonControls();
        vsim::Ui().user.readingTime = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "WizardStandIn";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "WizardStandIn", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    vsim::Machine& M() { return vsim::Current(); }

    // A family printer of the model the command line selected (code 15 by default).
    void Family(const std::string& name, DWORD model = 15) {
        fixtures::AddTestPrinter(M(), name);
        vsim::SetPrinterDataDword(M(), name, "ModelName", model);
    }
    void Inventory() {
        CSwitchList none("");
        BuildListOfInstalledPrinters(database_.printers, COSVersion(), none);
    }
    InstalledPrinter* Record(const std::string& name) {
        for (auto& p : database_.printers)
            if (name == p.szPrinterName) return &p;
        return nullptr;
    }
    void Open() {
        page_.SetDatabase(&database_);
        ASSERT_NE(nullptr, page_.Create(Program(), parent_));
        ShowWindow(page_.Window(), SW_SHOW);
    }
    vsim::ListViewState& List() { return vsim::Ui().listViews[reinterpret_cast<uintptr_t>(page_.List())]; }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& item : List().items) names.push_back(item.text);
        return names;
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    // Opens the context menu on an item and picks a command (0: dismiss).
    const vsim::PopupMenuRecord& Menu(int item, unsigned command) {
        vsim::Ui().AnswerPopupMenu(command);
        EXPECT_TRUE(vsim::RightClickListItem(page_.List(), item));
        Pump();
        return vsim::Ui().popupMenus.back();
    }
    static std::string Text(UINT id) {
        char text[512] = "";
        LoadStringA(Program(), id, text, sizeof text);
        return text;
    }

    CUninstallDatabase database_;
    CSelectDlg page_;
    HWND parent_ = nullptr;
};

}  // namespace

TEST(SelectPageImage, MarksAddUpToTheImageIndex) {
    struct Case {
        bool isDefault;
        const char* server;
        const char* alias;
        int image;
    } const cases[] = {
        {false, "", "", 0},          {true, "", "", 1},       {false, "\\\\SRV", "", 2},
        {false, "", "Office", 4},    {true, "\\\\SRV", "", 3}, {true, "\\\\SRV", "Office", 7},
    };
    for (const auto& c : cases) {
        InstalledPrinter p;
        p.bDefault = c.isDefault;
        CopyText(p.szServerName, c.server);
        CopyText(p.szAliasOf, c.alias);
        EXPECT_EQ(c.image, PrinterImageIndex(p)) << c.isDefault << c.server << c.alias;
    }
}

TEST_F(SelectPage, OpensWithSixColumnsThePlaceholderAndBothImageLists) {
    Open();
    const auto& list = List();
    const UINT headers[] = {IDS_COL_NAME,    IDS_COL_DRIVER, IDS_COL_LOCATION,
                            IDS_COL_DEFAULT, IDS_COL_FAMILY, IDS_COL_ALIAS};
    ASSERT_EQ(6u, list.columns.size());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Text(headers[i]), list.columns[i].text) << i;
        EXPECT_EQ(100, list.columns[i].width) << i;
    }
    ASSERT_EQ(1u, list.items.size());
    EXPECT_EQ(Text(IDS_LOADING_ITEM), list.items[0].text);
    const auto& small = vsim::Ui().imageLists[list.imageLists[LVSIL_SMALL]];
    const auto& large = vsim::Ui().imageLists[list.imageLists[LVSIL_NORMAL]];
    EXPECT_EQ("bitmap 116", small.source);
    EXPECT_EQ(18, small.cx);
    EXPECT_EQ(8, small.Count());
    EXPECT_EQ("bitmap 117", large.source);
    EXPECT_EQ(32, large.cx);
    EXPECT_EQ(0x00FF00FFu, small.maskColour);
    LONG style = GetWindowLongA(page_.List(), GWL_STYLE);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    EXPECT_EQ(Text(IDS_SELECT_MSG), vsim::WindowText(GetDlgItem(page_.Window(), IDC_SELECT_MSG)));
    EXPECT_EQ(Text(IDS_SELECT_WARNING), vsim::WindowText(GetDlgItem(page_.Window(), IDC_SELECT_WARNING)));
}

TEST_F(SelectPage, FillListsTheCandidatesOfTheSelectedModelWithTheirCells) {
    Family("Office");
    Family("Lab", 17);  // another model: never listed
    fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
    fixtures::AddTestPrinter(M(), "Office Alias", fixtures::kFamilyDriver, "Office");
    vsim::SetPrinterDataDword(M(), "Office Alias", "ModelName", 15);
    Family("Gone");
    Family("Filtered");
    Inventory();
    Record("Office")->bDefault = TRUE;
    Record("Gone")->bRemoved = TRUE;
    Record("Filtered")->bOffered = FALSE;
    Open();
    page_.FillPrinterList();

    EXPECT_EQ((std::vector<std::string>{"Office", "Office Alias"}), Names());
    EXPECT_EQ(2, page_.ListedCount());
    const auto& list = List();
    struct Row {
        const char* name;
        int image;
        const char* cells[5];
    } const rows[] = {
        {"Office", 1, {fixtures::kFamilyDriver, "本地", "是", "是", "（不适用）"}},
        {"Office Alias", 4, {fixtures::kFamilyDriver, "本地", "否", "否", "Office"}},
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].image, list.items[i].image);
        // The item parameter is the record's position in the whole list.
        EXPECT_EQ(Record(rows[i].name) - database_.printers.data(), list.items[i].param);
        for (size_t c = 0; c < 5; ++c) EXPECT_EQ(rows[i].cells[c], list.Text(i, c + 1)) << c;
    }
    EXPECT_TRUE(Record("Lab")->bKeep);
    EXPECT_EQ(LVS_LIST, GetWindowLongA(page_.List(), GWL_STYLE) & LVS_TYPEMASK);
    EXPECT_EQ(0, list.Focused());
    EXPECT_EQ(0, list.SelectedCount());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page_.List()), vsim::Ui().focus);
    ASSERT_FALSE(g_parentMessages.empty());
    EXPECT_EQ(UM_ENABLE_UNINSTALL, g_parentMessages.back().msg);
    EXPECT_EQ(0u, g_parentMessages.back().wParam);
    // The columns were fitted to their contents.
    EXPECT_NE(100, list.columns[SELECT_COL_ALIAS].width);
}

// A connection has no printer key of its own to hold a model: the page lists a family
// connection (marker in its printer data) when the scripts name its driver, by a driver
// entry or by the maker's first word, and shows it as a connection to its server. A
// driver no script names, or one of a group that is never removed, is not listed.
TEST_F(SelectPage, FamilyConnectionsAreListedByTheirDriver) {
    const std::string script = "C:\\windows\\system32\\" + std::string(flavour::kScriptName);
    M().files.PutFile(script,
                      "[UnPrinterMfgs]\n\"VELMORA\",VMFG\n"
                      "[UnPrinterDrivers]\n\"Quillon LarkSE\",LARK\n"
                      "[Unx_Ignore]\nShared Runtime,KEEP\n"
                      "[VMFG.Monitors]\nVELMORA Port Monitor\n");
    ASSERT_TRUE(database_.LoadScript(script.c_str()));
    Family("Office");
    struct Connection {
        const char* queue;
        const char* driver;
        bool marker;
        bool listed;
    } const connections[] = {
        {"Maker", fixtures::kFamilyDriver, true, true},  // the maker's first word
        {"Named", "Quillon LarkSE", true, true},         // a driver entry
        {"Other", "Other Laser", true, false},           // no script names it
        {"Runtime", "Shared Runtime", true, false},      // never removed
        {"Plain", fixtures::kFamilyDriver, false, false},  // not the family's: foreign
    };
    for (const Connection& c : connections) {
        vsim::AddConnection(M(), "PRINTSRV", c.queue, c.driver);
        const std::string name = std::string("\\\\PRINTSRV\\") + c.queue;
        if (c.marker) vsim::SetPrinterDataString(M(), name, flavour::kFamilyMarker, "1");
        // A model in its data changes nothing: only a printer key's model is read.
        vsim::SetPrinterDataDword(M(), name, "ModelName", 17);
    }
    Inventory();
    Record("\\\\PRINTSRV\\Named")->bDefault = TRUE;
    Open();
    page_.FillPrinterList();

    std::vector<std::string> expected = {"Office"};
    for (const Connection& c : connections)
        if (c.listed) expected.push_back(std::string("\\\\PRINTSRV\\") + c.queue);
    EXPECT_EQ(expected, Names());
    EXPECT_EQ(int(expected.size()), page_.ListedCount());
    const auto& list = List();
    ASSERT_EQ(3u, list.items.size());
    EXPECT_EQ(SELECT_IMAGE_CONNECTION, list.items[1].image);
    EXPECT_EQ(SELECT_IMAGE_CONNECTION | SELECT_IMAGE_DEFAULT, list.items[2].image);
    EXPECT_EQ("\\\\PRINTSRV", list.Text(1, SELECT_COL_LOCATION));
    EXPECT_EQ("Quillon LarkSE", list.Text(2, SELECT_COL_DRIVER));

    // What the page lists is what a run without it chooses.
    const RemovalRequest all = RequestForAllListed(database_, g_ModelVariant);
    std::vector<size_t> positions;
    for (const std::string& n : expected) positions.push_back(size_t(Record(n) - database_.printers.data()));
    EXPECT_EQ(positions, all.Chosen());
    EXPECT_EQ(3, all.Listed());
    // A connection the filter passes over is not listed either.
    Record("\\\\PRINTSRV\\Maker")->bOffered = FALSE;
    EXPECT_EQ(2, RequestForAllListed(database_, g_ModelVariant).ChosenCount());
}

TEST_F(SelectPage, WithoutCandidatesTheListIsEmptyAndTheParentIsNotTold) {
    fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
    Inventory();
    Open();
    page_.FillPrinterList();
    EXPECT_TRUE(List().items.empty());
    for (const auto& column : List().columns) EXPECT_EQ(100, column.width);
    EXPECT_TRUE(g_parentMessages.empty());
    EXPECT_EQ(0, page_.ListedCount());
}

// The selection becomes a request and nothing else: collecting again, or filling the
// page again with the same selection made, gives the same request, and the records'
// marks are not touched.
TEST_F(SelectPage, CollectionMakesTheSameRequestHoweverOftenItIsMade) {
    for (const char* name : {"A", "B", "C", "D"}) Family(name);
    Inventory();
    Open();
    page_.FillPrinterList();
    ASSERT_EQ(4, page_.ListedCount());
    ASSERT_TRUE(vsim::ClickListItem(page_.List(), 1));
    ASSERT_TRUE(vsim::ClickListItem(page_.List(), 3, true));
    EXPECT_EQ(UM_ENABLE_UNINSTALL, g_parentMessages.back().msg);
    EXPECT_EQ(1u, g_parentMessages.back().wParam);
    const RemovalRequest first = page_.CollectSelection();
    EXPECT_EQ(2, page_.SelectedCount());
    EXPECT_EQ(4, first.Listed());
    const std::vector<size_t> chosen = {size_t(Record("B") - database_.printers.data()),
                                        size_t(Record("D") - database_.printers.data())};
    EXPECT_EQ(chosen, first.Chosen());
    // 4 rows for 2 printers: 2 per printer, halved 1, so the shortcuts go.
    EXPECT_TRUE(first.RemovesShortcuts());
    for (int again = 0; again < 3; ++again) EXPECT_EQ(first, page_.CollectSelection()) << again;
    EXPECT_EQ(first, page_.LastRequest());
    for (const char* name : {"A", "B", "C", "D"}) EXPECT_TRUE(Record(name)->bKeep) << name;

    // A second fill counts its rows anew.
    page_.FillPrinterList();
    EXPECT_EQ(4, page_.ListedCount());
    ASSERT_TRUE(vsim::ClickListItem(page_.List(), 1));
    ASSERT_TRUE(vsim::ClickListItem(page_.List(), 3, true));
    EXPECT_EQ(first, page_.CollectSelection());

    // Nothing selected: nothing chosen.
    ASSERT_TRUE(vsim::ClickListItem(page_.List(), -1));
    const RemovalRequest none = page_.CollectSelection();
    EXPECT_EQ(0, page_.SelectedCount());
    EXPECT_TRUE(none.Chosen().empty());
    EXPECT_EQ(0u, g_parentMessages.back().wParam);
}

TEST_F(SelectPage, TwoRecordsOfOneNameAreBothListedButOnlyTheFirstIsWritten) {
    Family("Twin");
    Inventory();
    ASSERT_EQ(1u, database_.printers.size());
    database_.printers.push_back(database_.printers[0]);
    database_.printers[1].bKeep = TRUE;
    Open();
    page_.FillPrinterList();
    ASSERT_EQ(2u, List().items.size());
    // Row 0 selected, row 1 not: both name the first record, and the last row decides.
    ASSERT_TRUE(vsim::ClickListItem(page_.List(), 0));
    EXPECT_TRUE(page_.CollectSelection().Chosen().empty());
    EXPECT_EQ(1, page_.SelectedCount());
}

TEST_F(SelectPage, MenuHasTheExtraItemOnlyWithTheSwitchAndGraysRemovalWithoutSelection) {
    struct Case {
        const char* value;  // nullptr: no key
        size_t items;
    } const cases[] = {{nullptr, 8}, {"", 8}, {"on", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        SetUp();
        if (c.value) M().registry.SetString(std::string("HKCU\\") + flavour::kSettingsKey, "", c.value);
        Family("A");
        Inventory();
        CSelectDlg page;
        page.SetDatabase(&database_);
        ASSERT_NE(nullptr, page.Create(Program(), parent_));
        ShowWindow(page.Window(), SW_SHOW);
        page.FillPrinterList();
        vsim::Ui().AnswerPopupMenu(0);
        ASSERT_TRUE(vsim::RightClickListItem(page.List(), -1));
        const auto& shown = vsim::Ui().popupMenus.back();
        ASSERT_EQ(c.items, shown.items.size());
        EXPECT_EQ(unsigned(IDM_REMOVE_PRINTERS), shown.items[0].id);
        EXPECT_TRUE(shown.items[0].Grayed());
        EXPECT_TRUE(shown.items[0].Default());
        // After a fill the list view is in list view: only that view item is checked.
        for (size_t i = 2; i <= 5; ++i) EXPECT_EQ(i == 4, shown.items[i].Checked()) << i;
        if (c.items == 10) {
            EXPECT_EQ(unsigned(IDM_OTHER_DETAILS), shown.items[9].id);
            EXPECT_TRUE(shown.items[9].Grayed());
        }
        DestroyWindow(page.Window());
    }
}

TEST_F(SelectPage, MenuCommandsChangeTheViewSelectAllAndStartTheRemoval) {
    for (const char* name : {"A", "B", "C"}) Family(name);
    Inventory();
    Open();
    page_.FillPrinterList();
    const struct {
        unsigned command;
        LONG view;
        size_t checked;
    } views[] = {{IDM_VIEW_LARGE, LVS_ICON, 2}, {IDM_VIEW_SMALL, LVS_SMALLICON, 3}, {IDM_VIEW_DETAILS, LVS_REPORT, 5},
                 {IDM_VIEW_LIST, LVS_LIST, 4}};
    for (const auto& v : views) {
        Menu(-1, v.command);
        EXPECT_EQ(v.view, GetWindowLongA(page_.List(), GWL_STYLE) & LVS_TYPEMASK) << v.command;
        const auto& shown = Menu(-1, 0);
        for (size_t i = 2; i <= 5; ++i) EXPECT_EQ(i == v.checked, shown.items[i].Checked()) << v.command << " " << i;
    }

    Menu(-1, IDM_SELECT_ALL);
    EXPECT_EQ(3, List().SelectedCount());
    EXPECT_EQ(1u, g_parentMessages.back().wParam);
    const auto& shown = Menu(0, 0);
    EXPECT_FALSE(shown.items[0].Grayed());

    g_parentMessages.clear();
    Menu(0, IDM_REMOVE_PRINTERS);
    EXPECT_EQ(3, page_.SelectedCount());
    EXPECT_EQ(3, page_.LastRequest().ChosenCount());
    EXPECT_EQ(3, page_.LastRequest().Listed());
    ASSERT_FALSE(g_parentMessages.empty());
    EXPECT_EQ(UM_START_REMOVAL, g_parentMessages.back().msg);
}

TEST_F(SelectPage, ShowStateFollowsTheWindow) {
    Open();
    EXPECT_TRUE(page_.IsShown());
    ShowWindow(page_.Window(), SW_HIDE);
    EXPECT_FALSE(page_.IsShown());
}

TEST_F(SelectPage, ExitCommandsEndThePageWithOneAndTheOthersAreThePages) {
    for (const char* name : {"A", "B"}) Family(name);
    Inventory();
    Open();
    page_.FillPrinterList();
    const uintptr_t window = reinterpret_cast<uintptr_t>(page_.Window());
    // A command of its own: the page acts and stays.
    SendMessageA(page_.Window(), WM_COMMAND, MAKEWPARAM(IDM_SELECT_ALL, 0), 0);
    EXPECT_EQ(2, List().SelectedCount());
    EXPECT_FALSE(vsim::Ui().dialogs[window].ended);

    for (int id : {IDOK, IDCANCEL, IDC_EXIT}) {
        SCOPED_TRACE(id);
        CSelectDlg page;
        page.SetDatabase(&database_);
        ASSERT_NE(nullptr, page.Create(Program(), parent_));
        const uintptr_t w = reinterpret_cast<uintptr_t>(page.Window());
        EXPECT_FALSE(vsim::Ui().dialogs[w].ended);
        SendMessageA(page.Window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        EXPECT_TRUE(vsim::Ui().dialogs[w].ended);
        EXPECT_EQ(1, vsim::Ui().dialogs[w].result);
    }
}
