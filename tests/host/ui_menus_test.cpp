// Menus: menu 117 from the resources, item states, the system menu, and popup menus
// answered by the scripted user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/basedlg.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"

namespace {

HINSTANCE Program() { return GetModuleHandleA(nullptr); }

std::string ItemString(HMENU menu, UINT position) {
    char text[64] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

std::vector<UINT> Ids(HMENU menu) {
    std::vector<UINT> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(GetMenuItemID(menu, i));
    return out;
}

// Records the commands a dialog gets.
struct Commands : CBaseDlg {
    std::vector<std::pair<UINT, WPARAM>> seen;
    INT_PTR DialogProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) override {
        if (uMsg == WM_COMMAND || uMsg == WM_SYSCOMMAND || uMsg == WM_INITMENUPOPUP) seen.push_back({uMsg, wParam});
        return FALSE;
    }
};

class UiMenus : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        WNDCLASSA dialogClass{};
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = "VLMUninstallWindowClass__";
        ASSERT_NE(0, RegisterClassA(&dialogClass));
        menu_ = LoadMenuA(Program(), MAKEINTRESOURCEA(IDM_PRINTER_MENU));
        ASSERT_NE(nullptr, menu_);
        popup_ = GetSubMenu(menu_, 0);
        ASSERT_NE(nullptr, popup_);
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    HWND Open(LPCSTR name, Commands& object) {
        HWND d = CreateDialogParamA(Program(), name, nullptr, CommonDialogProc, reinterpret_cast<LPARAM>(&object));
        ShowWindow(d, SW_SHOW);
        return d;
    }
    HMENU menu_ = nullptr, popup_ = nullptr;
};

TEST_F(UiMenus, Menu117HoldsThePrinterListsPopup) {
    EXPECT_EQ(1, GetMenuItemCount(menu_));
    std::vector<UINT> expected = {IDM_REMOVE_PRINTERS, 0, IDM_VIEW_LARGE, IDM_VIEW_SMALL, IDM_VIEW_LIST,
                                  IDM_VIEW_DETAILS,   0, IDM_SELECT_ALL, 0,              IDM_OTHER_DETAILS};
    EXPECT_EQ(expected, Ids(popup_));
    EXPECT_EQ("Remove Printer(s)", ItemString(popup_, 0));
    EXPECT_EQ("Other Details...", ItemString(popup_, 9));
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), GetMenuState(popup_, IDM_REMOVE_PRINTERS, MF_BYCOMMAND));
    EXPECT_EQ(static_cast<UINT>(MF_SEPARATOR), GetMenuState(popup_, 1, MF_BYPOSITION));
    // The popup's entry: its flags and, above them, its number of items.
    EXPECT_EQ(static_cast<UINT>((10 << 8) | MF_POPUP), GetMenuState(menu_, 0, MF_BYPOSITION));
    EXPECT_EQ(nullptr, LoadMenuA(Program(), MAKEINTRESOURCEA(118)));
}

TEST_F(UiMenus, DeletingByPositionPastTheEndFails) {
    SetLastError(0);
    EXPECT_FALSE(DeleteMenu(popup_, 10, MF_BYPOSITION));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND), GetLastError());
    EXPECT_TRUE(DeleteMenu(popup_, 9, MF_BYPOSITION));
    EXPECT_TRUE(DeleteMenu(popup_, 8, MF_BYPOSITION));
    EXPECT_EQ(8, GetMenuItemCount(popup_));
    EXPECT_EQ(static_cast<UINT>(IDM_SELECT_ALL), GetMenuItemID(popup_, 7));
    EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(popup_, IDM_OTHER_DETAILS, MF_BYCOMMAND));
}

TEST_F(UiMenus, ItemStatesChangeAndReportWhatTheyWere) {
    EXPECT_EQ(static_cast<DWORD>(MF_UNCHECKED), CheckMenuItem(popup_, IDM_VIEW_LIST, MF_BYCOMMAND | MF_CHECKED));
    EXPECT_EQ(static_cast<DWORD>(MF_CHECKED), CheckMenuItem(popup_, IDM_VIEW_LIST, MF_BYCOMMAND | MF_UNCHECKED));
    EXPECT_EQ(static_cast<DWORD>(-1), CheckMenuItem(popup_, 4711, MF_BYCOMMAND | MF_CHECKED));
    // By command the items of submenus are found too.
    EXPECT_EQ(MF_UNCHECKED, static_cast<UINT>(CheckMenuItem(menu_, IDM_VIEW_DETAILS, MF_CHECKED)));
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), GetMenuState(popup_, IDM_VIEW_DETAILS, MF_BYCOMMAND));

    EXPECT_EQ(MF_GRAYED, EnableMenuItem(popup_, IDM_REMOVE_PRINTERS, MF_BYCOMMAND | MF_ENABLED));
    EXPECT_EQ(MF_ENABLED, EnableMenuItem(popup_, IDM_REMOVE_PRINTERS, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED));
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED | MF_DISABLED), GetMenuState(popup_, IDM_REMOVE_PRINTERS, MF_BYCOMMAND));
    EXPECT_EQ(-1, EnableMenuItem(popup_, 4711, MF_BYCOMMAND));

    EXPECT_TRUE(SetMenuDefaultItem(popup_, IDM_REMOVE_PRINTERS, FALSE));
    EXPECT_EQ(static_cast<UINT>(IDM_REMOVE_PRINTERS), GetMenuDefaultItem(popup_, FALSE, 0));
    EXPECT_TRUE(SetMenuDefaultItem(popup_, 7, TRUE));
    EXPECT_EQ(7u, GetMenuDefaultItem(popup_, TRUE, 0));
    EXPECT_EQ(0u, GetMenuState(popup_, IDM_REMOVE_PRINTERS, MF_BYCOMMAND) & MF_DEFAULT);
    EXPECT_FALSE(SetMenuDefaultItem(popup_, 4711, FALSE));
}

TEST_F(UiMenus, ThePopupAnswersWithTheScriptedChoice) {
    Commands page;
    HWND d = Open("IDD_MAIN_NOBMP", page);
    EnableMenuItem(popup_, IDM_REMOVE_PRINTERS, MF_BYCOMMAND | MF_ENABLED);
    vsim::Ui().AnswerPopupMenu(IDM_REMOVE_PRINTERS);
    vsim::Ui().AnswerPopupMenu(IDM_VIEW_LIST);
    EXPECT_TRUE(TrackPopupMenu(popup_, TPM_RIGHTBUTTON, 40, 50, 0, d, nullptr));
    // The command arrives as a posted message.
    EXPECT_TRUE(page.seen.size() == 1 && page.seen[0].first == WM_INITMENUPOPUP);
    Pump();
    ASSERT_EQ(2u, page.seen.size());
    EXPECT_EQ(std::make_pair(static_cast<UINT>(WM_COMMAND), static_cast<WPARAM>(IDM_REMOVE_PRINTERS)), page.seen[1]);
    EXPECT_EQ(static_cast<BOOL>(IDM_VIEW_LIST), TrackPopupMenu(popup_, TPM_RETURNCMD, 0, 0, 0, d, nullptr));
    // No choice left: the user dismisses the menu.
    EXPECT_EQ(0, TrackPopupMenu(popup_, TPM_RETURNCMD, 0, 0, 0, d, nullptr));

    const auto& shown = vsim::Ui().popupMenus;
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ(40, shown[0].x);
    EXPECT_EQ(50, shown[0].y);
    EXPECT_EQ(10u, shown[0].items.size());
    EXPECT_EQ(static_cast<unsigned>(IDM_REMOVE_PRINTERS), shown[0].chosen);
    DestroyWindow(d);
}

TEST_F(UiMenus, AGrayedChoiceIsRefused) {
    Commands page;
    HWND d = Open("IDD_MAIN_NOBMP", page);
    vsim::Ui().AnswerPopupMenu(IDM_REMOVE_PRINTERS);  // grayed at load
    EXPECT_TRUE(TrackPopupMenu(popup_, TPM_RIGHTBUTTON, 0, 0, 0, d, nullptr));
    Pump();
    EXPECT_EQ(1u, page.seen.size());  // only WM_INITMENUPOPUP
    ASSERT_EQ(1u, vsim::Ui().popupMenus.size());
    EXPECT_TRUE(vsim::Ui().popupMenus[0].refused);
    EXPECT_EQ(0u, vsim::Ui().popupMenus[0].chosen);
    DestroyWindow(d);
}

TEST_F(UiMenus, TheSystemMenuFollowsTheWindowsStyle) {
    Commands main, about;
    HWND m = Open("IDD_MAIN_NOBMP", main);
    HMENU system = GetSystemMenu(m, FALSE);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(system, GetSystemMenu(m, FALSE));
    std::vector<UINT> full = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
    EXPECT_EQ(full, Ids(system));
    // No sizing frame and no maximize box: those items are gray; the window is not
    // minimized or maximized, so Restore is gray.
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), GetMenuState(system, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, GetMenuState(system, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);

    EXPECT_TRUE(AppendMenuA(system, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenuA(system, MF_STRING, IDM_ABOUT, "About..."));
    EXPECT_TRUE(vsim::ChooseSystemMenuItem(m, IDM_ABOUT));
    EXPECT_FALSE(vsim::ChooseSystemMenuItem(m, SC_MAXIMIZE));
    Pump();
    EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{WM_SYSCOMMAND, IDM_ABOUT}}), main.seen);

    // A gray Close item takes the close box with it.
    EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(vsim::CloseBox(m));
    EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_TRUE(vsim::CloseBox(m));

    // A dialog box without boxes has the short menu.
    HWND a = Open(MAKEINTRESOURCEA(IDD_ABOUT), about);
    std::vector<UINT> shortMenu = {SC_MOVE, 0, SC_CLOSE};
    EXPECT_EQ(shortMenu, Ids(GetSystemMenu(a, FALSE)));
    // The loading dialog has no system menu at all.
    Commands loading;
    HWND l = Open(MAKEINTRESOURCEA(IDD_LOADING), loading);
    EXPECT_EQ(nullptr, GetSystemMenu(l, FALSE));
    EXPECT_EQ(nullptr, GetSystemMenu(m, TRUE));
    EXPECT_FALSE(IsMenu(system));
    DestroyWindow(m);
    DestroyWindow(a);
    DestroyWindow(l);
}

TEST_F(UiMenus, MenusMadeByCodeAndBadHandles) {
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 1, "one"));
    ASSERT_TRUE(InsertMenuA(popup, 0, MF_BYPOSITION | MF_STRING | MF_CHECKED, 2, "two"));
    ASSERT_TRUE(InsertMenuA(popup, 1, MF_BYCOMMAND | MF_STRING, 3, "three"));
    EXPECT_EQ((std::vector<UINT>{2, 3, 1}), Ids(popup));
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "menu"));
    EXPECT_EQ(popup, GetSubMenu(bar, 0));
    EXPECT_TRUE(RemoveMenu(popup, 3, MF_BYCOMMAND));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(popup));  // destroyed with the menu that held it
    SetLastError(0);
    EXPECT_EQ(-1, GetMenuItemCount(bar));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE), GetLastError());
    EXPECT_FALSE(DestroyMenu(bar));
}

}  // namespace
