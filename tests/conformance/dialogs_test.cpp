// The program's six dialog templates opened with the common dialog procedure from the
// program's own resources, and the dialog and control behaviour the dialogs rely on.
// Under Wine these need a display (tools/wine-test.sh --gui).
#include <string>
#include <vector>

#include "ui/basedlg.h"
#include "resources/resource.h"
#include "support/conformance.h"

namespace {

const char kMainClass[] = "VLMUninstallWindowClass__";

HINSTANCE Program() { return GetModuleHandleA(nullptr); }

// Posts itself a Cancel when it opens and ends with 77 on it; notes which controls
// were there when it opened.
struct Opener : CBaseDlg {
    std::vector<int> wanted;
    std::vector<int> missing;
    bool opened = false;
    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_INITDIALOG) {
            opened = true;
            for (int id : wanted)
                if (!GetDlgItem(hDlg, id)) missing.push_back(id);
            PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return TRUE;
        }
        if (uMsg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, 77);
            return TRUE;
        }
        return FALSE;
    }
};

struct Layout {
    int id;
    int x, y, cx, cy;  // dialog units
};

class Dialogs : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        WNDCLASSA dialogClass = {};
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = kMainClass;
        registered_ = RegisterClassA(&dialogClass) != 0;
        ASSERT_TRUE(registered_);
    }
    void TearDown() override {
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        if (registered_) UnregisterClassA(kMainClass, GetModuleHandleA(nullptr));
        Conformance::TearDown();
    }
    HWND Modeless(LPCSTR name, HWND parent, CBaseDlg* object) {
        HWND d = CreateDialogParamA(Program(), name, parent, CommonDialogProc, reinterpret_cast<LPARAM>(object));
        if (d) windows_.push_back(d);
        return d;
    }
    // Each control where the template puts it: position and size each converted from
    // the dialog's own dialog units, as the dialog manager converts them.
    static void ExpectLayout(HWND dialog, const std::vector<Layout>& layout) {
        for (const auto& l : layout) {
            SCOPED_TRACE(l.id);
            HWND c = GetDlgItem(dialog, l.id);
            ASSERT_NE(nullptr, c);
            RECT units = {l.x, l.y, l.cx, l.cy};
            ASSERT_TRUE(MapDialogRect(dialog, &units));
            RECT r;
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(units.left, r.left);
            EXPECT_EQ(units.top, r.top);
            EXPECT_EQ(units.right, r.right - r.left);
            EXPECT_EQ(units.bottom, r.bottom - r.top);
        }
    }
    bool registered_ = false;
    // The objects of the modeless dialogs outlive their windows (TearDown destroys them).
    Opener openers_[3];
    std::vector<HWND> windows_;
};

struct ModalCase {
    const char* name;
    UINT id;
    std::vector<int> controls;
};

TEST_F(Dialogs, ModalTemplatesOpenAndClose) {
    const ModalCase cases[] = {
        {"about", IDD_ABOUT, {IDOK, IDC_ABOUT_LEGAL, IDC_LIST}},
        {"loading", IDD_LOADING, {IDC_LOADING_ICON, IDC_LOADING_MSG, IDC_LOADING_PROGRESS, IDC_LOADING_STATUS}},
        {"extra information",
         IDD_EXTRA_INFO,
         {IDOK, IDC_EXTRA_LIST, IDC_PROFILE_ONLY, IDC_CAT_DELETEINI, IDC_CAT_UNSELFREGISTER, IDC_CAT_DIRECTORIES}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opener opener;
        opener.wanted = c.controls;
        EXPECT_EQ(77, DialogBoxParamA(Program(), MAKEINTRESOURCEA(c.id), nullptr, CommonDialogProc,
                                      reinterpret_cast<LPARAM>(&opener)));
        EXPECT_TRUE(opener.opened);
        EXPECT_TRUE(opener.missing.empty());
        EXPECT_FALSE(IsWindow(opener.Window()));
    }
    // The main window, of the program's copy of the dialog class.
    Opener main;
    main.wanted = {IDC_UNINSTALL, IDC_EXIT, IDC_SEPARATOR, IDC_PAGE_AREA};
    EXPECT_EQ(77, DialogBoxParamA(Program(), "IDD_MAIN_NOBMP", nullptr, CommonDialogProc, reinterpret_cast<LPARAM>(&main)));
    EXPECT_TRUE(main.missing.empty());
}

TEST_F(Dialogs, PagesOpenInsideTheMainWindow) {
    Opener &mainObject = openers_[0], &select = openers_[1], &remove = openers_[2];
    HWND main = Modeless("IDD_MAIN_NOBMP", nullptr, &mainObject);
    ASSERT_NE(nullptr, main);
    char className[64] = "";
    GetClassNameA(main, className, sizeof className);
    EXPECT_STREQ(kMainClass, className);
    select.wanted = {IDC_SELECT_MSG, IDC_LIST, IDC_SELECT_WARNING};
    remove.wanted = {IDC_ROW_TEXT_BUILD, IDC_ROW_TEXT_FILE, IDC_ROW_PICT_BUILD, IDC_ROW_PICT_FILE};
    HWND s = Modeless("IDD_SELECT", main, &select);
    HWND r = Modeless("IDD_REMOVE", main, &remove);
    ASSERT_NE(nullptr, s);
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(select.missing.empty());
    EXPECT_TRUE(remove.missing.empty());
    EXPECT_EQ(main, GetParent(s));
    EXPECT_FALSE(IsWindowVisible(s));
    EXPECT_NE(0, GetWindowLongA(r, GWL_STYLE) & WS_VISIBLE);
    ExpectLayout(main, {{IDC_UNINSTALL, 93, 165, 73, 14}, {IDC_PAGE_AREA, 7, 7, 240, 140}});
    ExpectLayout(s, {{IDC_LIST, 7, 10, 196, 88}, {IDC_SELECT_WARNING, 7, 100, 196, 40}});
    ExpectLayout(r, {{IDC_ROW_TEXT_FILE, 24, 126, 209, 8}, {IDC_ROW_PICT_GUISE, 7, 20, 15, 13}});
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(s));
    EXPECT_FALSE(IsWindow(r));
}

TEST_F(Dialogs, ControlsAnswerAsTheDialogsExpect) {
    Opener& object = openers_[0];
    HWND d = Modeless(MAKEINTRESOURCEA(IDD_EXTRA_INFO), nullptr, &object);
    ASSERT_NE(nullptr, d);
    ExpectLayout(d, {{IDC_EXTRA_LIST, 7, 20, 228, 120}, {IDC_CAT_DIRECTORIES, 247, 154, 83, 11}});
    EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), SendMessageA(d, DM_GETDEFID, 0, 0));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, GetDlgItem(d, 4711));
    // Windows reports the missing control; Wine leaves the last error alone.
    EXPECT_EQ(RunningUnderWine() ? DWORD(0xdeadbeef) : static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND), GetLastError());

    // The category buttons are one radio group.
    EXPECT_TRUE(CheckRadioButton(d, IDC_CAT_DELETEINI, IDC_CAT_DIRECTORIES, IDC_CAT_DELETEINI));
    SendDlgItemMessageA(d, IDC_CAT_HOOKS, BM_CLICK, 0, 0);
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(d, IDC_CAT_HOOKS));
    EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(d, IDC_CAT_DELETEINI));
    SendDlgItemMessageA(d, IDC_CAT_DIRECTORIES, BM_CLICK, 0, 0);
    EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(d, IDC_CAT_HOOKS));
    SendDlgItemMessageA(d, IDC_PROFILE_ONLY, BM_CLICK, 0, 0);
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(d, IDC_PROFILE_ONLY));

    // Column zero can be deleted, and a sub-item needs its column.
    HWND list = GetDlgItem(d, IDC_EXTRA_LIST);
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 200;
    column.pszText = const_cast<LPSTR>("file");
    EXPECT_EQ(0, SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)));
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPSTR>("(empty)");
    EXPECT_EQ(0, SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    item.iSubItem = 1;
    item.pszText = const_cast<LPSTR>("no column");
    EXPECT_FALSE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_TRUE(SendMessageA(list, LVM_DELETECOLUMN, 0, 0));
    EXPECT_FALSE(SendMessageA(list, LVM_DELETECOLUMN, 0, 0));
}

TEST_F(Dialogs, ProgressBarStartsOverPastTheEnd) {
    Opener& object = openers_[0];
    HWND d = Modeless(MAKEINTRESOURCEA(IDD_LOADING), nullptr, &object);
    ASSERT_NE(nullptr, d);
    HWND bar = GetDlgItem(d, IDC_LOADING_PROGRESS);
    EXPECT_EQ(MAKELONG(0, 100), SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 99)));
    EXPECT_EQ(0, SendMessageA(bar, PBM_SETPOS, 1, 0));
    EXPECT_EQ(10, SendMessageA(bar, PBM_SETSTEP, 2, 0));
    EXPECT_EQ(1, SendMessageA(bar, PBM_STEPIT, 0, 0));
    EXPECT_EQ(3, SendMessageA(bar, PBM_SETPOS, 200, 0));
    EXPECT_EQ(99, SendMessageA(bar, PBM_GETPOS, 0, 0));
    EXPECT_EQ(99, SendMessageA(bar, PBM_STEPIT, 0, 0));
    EXPECT_EQ(2, SendMessageA(bar, PBM_GETPOS, 0, 0));
}

TEST_F(Dialogs, StringsComeFromTheProgramsTable) {
    char text[10];
    EXPECT_EQ(9, LoadStringA(Program(), IDS_TRANSLATOR_MARKER, text, sizeof text));
    EXPECT_STREQ("!!! Do no", text);
    EXPECT_EQ(0, LoadStringA(Program(), 4242, text, sizeof text));
    EXPECT_STREQ("", text);
}

}  // namespace
