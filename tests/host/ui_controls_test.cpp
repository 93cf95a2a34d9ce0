// The controls of the program's dialogs: buttons and radio groups, statics, the
// progress bar, and the list view with the notifications it sends its parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/basedlg.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"

namespace {

// Drives dialog controls on a simulated machine through the ordinary Windows calls and checks both
// their state and what they tell their parent. The fixture installs a fresh machine, opens dialogs
// from the program's resources and passes each one a Page object, which CommonDialogProc receives
// as the creation parameter. Messages the controls send to their dialog then land in that Page's
// commands and notes, and the tests compare these with what the controls themselves report. List
// view tests need the main window, the selection page and the columns in place before any item is
// added. The objects must live until their windows are destroyed.
HINSTANCE Program() { return GetModuleHandleA(nullptr); }

// Records commands and list-view notifications; can refuse item changes.
struct Page : CBaseDlg {
    // One WM_NOTIFY as it arrived. The item stays -2 for notifications whose item is not read,
    // which keeps them apart from -1, the list view's own value for no item. The states and param
    // are filled only for item changes.
    struct Note {
        UINT code;
        int item;
        UINT newState, oldState;
        LPARAM param;
        DWORD messagePos;
    };
    std::vector<UINT> commands;
    std::vector<Note> notes;
    bool refuseChanges = false;
    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // The whole wParam is kept: the control's id in the low word and the notification code in
        // the high one. A click therefore compares equal to MAKEWPARAM(id, BN_CLICKED).
        if (uMsg == WM_COMMAND) commands.push_back(static_cast<UINT>(wParam));
        if (uMsg == WM_NOTIFY) {
            const auto* h = reinterpret_cast<const NMHDR*>(lParam);
            // The message position has to be read here, while the notification is handled, because
            // a later message would replace it.
            Note n = {h->code, -2, 0, 0, 0, GetMessagePos()};
            if (h->code == LVN_ITEMCHANGED || h->code == LVN_ITEMCHANGING) {
                const auto* lv = reinterpret_cast<const NMLISTVIEW*>(lParam);
                n = {h->code, lv->iItem, lv->uNewState, lv->uOldState, lv->lParam, n.messagePos};
                if (h->code == LVN_ITEMCHANGING && refuseChanges) {
                    // A dialog procedure's return value only says that the message was handled.
                    // The answer to the control goes through DWLP_MSGRESULT, where TRUE forbids
                    // the change. Returning at once also keeps the refused attempt out of the
                    // notes.
                    SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, TRUE);
                    return TRUE;
                }
            } else if (h->code == NM_RCLICK || h->code == NM_CLICK) {
                n.item = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
            }
            notes.push_back(n);
        }
        return FALSE;
    }
    // Completed changes only, in order of arrival. The result is a copy, so a test that acts again
    // must call this again to see the new ones.
    std::vector<Note> Changed() const {
        std::vector<Note> out;
        for (const auto& n : notes)
            if (n.code == LVN_ITEMCHANGED) out.push_back(n);
        return out;
    }
};

class UiControls : public ::testing::Test {
protected:
    // The machine comes first, since the class is looked up and registered on it. The new class is
    // a copy of the system's dialog class with only the name changed, so its windows behave as
    // dialogs.
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        WNDCLASSA dialogClass{};
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = "VLMUninstallWindowClass__";
        ASSERT_NE(0, RegisterClassA(&dialogClass));
    }
    // Windows are destroyed in the order they were opened. Destroying a main window takes its page
    // along, so the page's handle is already dead when its turn comes and IsWindow skips it. The
    // same check skips windows a test destroyed itself.
    void TearDown() override {
        // The dialogs' objects outlive their windows.
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
    }
    // The template is given by name or by MAKEINTRESOURCEA. A failed creation returns null and is
    // not recorded, so TearDown only sees windows that once existed.
    HWND Open(LPCSTR name, CBaseDlg* object, HWND parent = nullptr) {
        HWND d = CreateDialogParamA(Program(), name, parent, CommonDialogProc, reinterpret_cast<LPARAM>(object));
        if (d) windows_.push_back(d);
        return d;
    }
    // The selection page, shown inside a shown main window, and its list view.
    HWND SelectList(Page& page) {
        // The main window has its own object, so what the list sends its parent reaches only the
        // given page. Both windows are shown because a child counts as visible only if its
        // ancestors are, and simulated clicks need a visible list.
        HWND main = Open("IDD_MAIN_NOBMP", &mainPage_);
        ShowWindow(main, SW_SHOW);
        HWND p = Open("IDD_SELECT", &page, main);
        ShowWindow(p, SW_SHOW);
        return GetDlgItem(p, IDC_LIST);
    }
    // Returns void because ASSERT_EQ leaves the function with a plain return. A failure here ends
    // this helper but not the test that called it.
    static void AddColumns(HWND list, int n) {
        for (int i = 0; i < n; ++i) {
            std::string text = "col" + std::to_string(i);
            LVCOLUMNA c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            c.pszText = &text[0];
            c.cx = 100;
            ASSERT_EQ(i, ListView_InsertColumn(list, i, &c));
        }
    }
    // Returns the index at which the item landed, which can differ from the one asked for: an
    // index past the end appends.
    static int AddItem(HWND list, int at, const char* text, LPARAM param, int image = 0) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = at;
        // The structure's text pointer is not const because reading an item uses it as a buffer;
        // inserting only reads from it.
        item.pszText = const_cast<LPSTR>(text);
        item.lParam = param;
        item.iImage = image;
        return ListView_InsertItem(list, &item);
    }
    // The size given to the control counts the terminating null, so a size of 4 yields at most
    // three characters. The buffer itself is one longer than the control is told.
    static std::string ItemText(HWND list, int item, int sub, int size = 256) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
        ListView_GetItemText(list, item, sub, buffer.data(), size);
        return buffer.data();
    }
    // Declared before the windows so that they are destroyed while the objects live.
    Page mainPage_, page_;
    std::vector<HWND> windows_;
};

// --- buttons ---

TEST_F(UiControls, ClicksCheckRadioGroupsAndTellTheParent) {
    Page& page = page_;
    HWND d = Open(MAKEINTRESOURCEA(IDD_EXTRA_INFO), &page);
    ShowWindow(d, SW_SHOW);
    // Checking through the dialog call is no click: it sends the parent no command, and the
    // expected list below starts with the first pressed button.
    EXPECT_TRUE(CheckRadioButton(d, IDC_CAT_DELETEINI, IDC_CAT_DIRECTORIES, IDC_CAT_DELETEINI));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(d, IDC_CAT_DELETEINI));
    EXPECT_TRUE(vsim::PressButton(d, IDC_CAT_HOOKS));
    for (int id = IDC_CAT_DELETEINI; id <= IDC_CAT_DIRECTORIES; ++id)
        EXPECT_EQ(id == IDC_CAT_HOOKS ? 1u : 0u, IsDlgButtonChecked(d, id)) << id;
    // The last button, outside the row of ids, is in the same group.
    EXPECT_TRUE(vsim::PressButton(d, IDC_CAT_DIRECTORIES));
    EXPECT_EQ(0u, IsDlgButtonChecked(d, IDC_CAT_HOOKS));

    // A check box outside the radio group turns over at each click, so two presses leave it
    // unchecked and send two commands.
    EXPECT_TRUE(vsim::PressButton(d, IDC_PROFILE_ONLY));
    EXPECT_EQ(1u, IsDlgButtonChecked(d, IDC_PROFILE_ONLY));
    EXPECT_TRUE(vsim::PressButton(d, IDC_PROFILE_ONLY));
    EXPECT_EQ(0u, IsDlgButtonChecked(d, IDC_PROFILE_ONLY));
    std::vector<UINT> expected = {MAKEWPARAM(IDC_CAT_HOOKS, BN_CLICKED), MAKEWPARAM(IDC_CAT_DIRECTORIES, BN_CLICKED),
                                  MAKEWPARAM(IDC_PROFILE_ONLY, BN_CLICKED), MAKEWPARAM(IDC_PROFILE_ONLY, BN_CLICKED)};
    EXPECT_EQ(expected, page.commands);

    // A disabled button takes no click, not even a sent one.
    EnableWindow(GetDlgItem(d, IDC_PROFILE_ONLY), FALSE);
    EXPECT_FALSE(vsim::PressButton(d, IDC_PROFILE_ONLY));
    // Sent straight to the control, past the simulated user. The count of four commands is
    // unchanged afterwards, so the button itself ignores the click.
    SendDlgItemMessageA(d, IDC_PROFILE_ONLY, BM_CLICK, 0, 0);
    EXPECT_EQ(4u, page.commands.size());
    EXPECT_EQ(0u, IsDlgButtonChecked(d, IDC_PROFILE_ONLY));

    // The button is still disabled here. Setting the check directly works all the same, because
    // only clicks depend on the enabled state.
    EXPECT_TRUE(CheckDlgButton(d, IDC_PROFILE_ONLY, BST_CHECKED));
    EXPECT_EQ(1u, IsDlgButtonChecked(d, IDC_PROFILE_ONLY));
    // A push button has no check.
    CheckDlgButton(d, IDOK, BST_CHECKED);
    EXPECT_EQ(0u, IsDlgButtonChecked(d, IDOK));
    // An id without a control reads as unchecked.
    EXPECT_EQ(0u, IsDlgButtonChecked(d, 4711));
}

TEST_F(UiControls, StaticsTakeOnlyImagesOfTheirKind) {
    Page& page = page_;
    HWND d = Open(MAKEINTRESOURCEA(IDD_LOADING), &page);
    HWND icon = GetDlgItem(d, IDC_LOADING_ICON), text = GetDlgItem(d, IDC_LOADING_MSG);
    HICON other = LoadIconA(nullptr, IDI_WARNING);
    LRESULT previous = SendMessageA(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(other));
    // Setting an image answers with the one it replaces. Comparing handles works because LoadIconA
    // gives the same shared icon each time it is asked for the same resource.
    EXPECT_EQ(reinterpret_cast<LRESULT>(LoadIconA(Program(), MAKEINTRESOURCEA(IDI_PROGRAM))), previous);
    EXPECT_EQ(reinterpret_cast<LRESULT>(other), SendMessageA(icon, STM_GETIMAGE, IMAGE_ICON, 0));
    EXPECT_EQ(0, SendMessageA(text, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(other)));
    // The zero answer above could also mean that there was no previous image; this second question
    // shows that the text static stored nothing.
    EXPECT_EQ(0, SendMessageA(text, STM_GETIMAGE, IMAGE_ICON, 0));
}

// --- progress bar ---

struct ProgressStep {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // What the message itself answers. The position is a separate question, asked with PBM_GETPOS
    // after the message was sent.
    LRESULT result;
    int pos;
};

TEST_F(UiControls, ProgressBarMessagesAnswerWithThePreviousValues) {
    Page& page = page_;
    HWND d = Open(MAKEINTRESOURCEA(IDD_LOADING), &page);
    HWND bar = GetDlgItem(d, IDC_LOADING_PROGRESS);
    // All rows act on one bar, so each starts from the position the row before it left and their
    // order matters. The first answer is the default range of 0 to 100, the third the default step
    // of 10. With a step of 2 the bar goes from 1 to 3. At 99 the next step would reach 101, which
    // is past the limit, and the bar comes out at 2. The position -5 travels as a large unsigned
    // value but is read as negative and clamped to 0.
    const ProgressStep steps[] = {
        {PBM_SETRANGE, 0, MAKELPARAM(0, 99), MAKELONG(0, 100), 0},
        {PBM_SETPOS, 1, 0, 0, 1},
        {PBM_SETSTEP, 2, 0, 10, 1},
        {PBM_STEPIT, 0, 0, 1, 3},
        {PBM_SETPOS, 500, 0, 3, 99},  // clamped to the range
        {PBM_STEPIT, 0, 0, 99, 2},    // past the end it starts over
        {PBM_DELTAPOS, 10, 0, 2, 12},
        {PBM_SETPOS, static_cast<WPARAM>(-5), 0, 12, 0},
        {PBM_GETPOS, 0, 0, 0, 0},
    };
    for (const auto& s : steps) {
        // Names the message in a failure, since the expectations in the loop share the same lines.
        SCOPED_TRACE(s.msg);
        EXPECT_EQ(s.result, SendMessageA(bar, s.msg, s.wParam, s.lParam));
        EXPECT_EQ(s.pos, SendMessageA(bar, PBM_GETPOS, 0, 0));
    }
    PBRANGE range{};
    // FALSE asks for the upper limit as the answer; the structure receives both limits in either
    // case.
    EXPECT_EQ(99, SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)));
    EXPECT_EQ(0, range.iLow);
    EXPECT_EQ(99, range.iHigh);
}

// --- list view ---

TEST_F(UiControls, ListViewHoldsColumnsItemsAndSubItems) {
    Page& page = page_;
    HWND list = SelectList(page);
    AddColumns(list, 3);
    EXPECT_EQ(0, AddItem(list, 0, "first", 10));
    // Index 99 is cut down to the end of the list, here 1. The next insertion at 0 pushes both
    // items down, which leaves the order before, first, appended.
    EXPECT_EQ(1, AddItem(list, 99, "appended", 11));
    EXPECT_EQ(0, AddItem(list, 0, "before", 12, 7));
    EXPECT_EQ(3, ListView_GetItemCount(list));
    // Row 1 is now the item "first". Its third column is filled before its second, so subitem
    // texts need no particular order.
    ListView_SetItemText(list, 1, 2, const_cast<LPSTR>("third column"));
    LVITEMA sub{};
    sub.mask = LVIF_TEXT;
    sub.iItem = 1;
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPSTR>("second column");
    EXPECT_TRUE(ListView_SetItem(list, &sub));
    sub.iSubItem = 3;  // no such column
    EXPECT_FALSE(ListView_SetItem(list, &sub));

    EXPECT_EQ("before", ItemText(list, 0, 0));
    EXPECT_EQ("first", ItemText(list, 1, 0));
    EXPECT_EQ("second column", ItemText(list, 1, 1));
    EXPECT_EQ("third column", ItemText(list, 1, 2));
    // The row exists but this column was never given a text. Row 9 below does not exist at all,
    // and both read as empty.
    EXPECT_EQ("", ItemText(list, 2, 1));
    EXPECT_EQ("sec", ItemText(list, 1, 1, 4));
    EXPECT_EQ("", ItemText(list, 9, 0));

    LVITEMA get{};
    get.mask = LVIF_PARAM | LVIF_IMAGE;
    get.iItem = 0;
    ASSERT_TRUE(ListView_GetItem(list, &get));
    EXPECT_EQ(12, get.lParam);
    EXPECT_EQ(7, get.iImage);

    // Deleting the first column moves the others' texts left.
    EXPECT_TRUE(ListView_DeleteColumn(list, 0));
    EXPECT_EQ("second column", ItemText(list, 1, 0));
    // Two columns are left after the deletion, so index 5 names none of them.
    EXPECT_FALSE(ListView_DeleteColumn(list, 5));
    EXPECT_TRUE(ListView_DeleteAllItems(list));
    EXPECT_EQ(0, ListView_GetItemCount(list));
}

TEST_F(UiControls, SelectionChangesNotifyTheParent) {
    Page& page = page_;
    HWND list = SelectList(page);
    AddColumns(list, 1);
    for (int i = 0; i < 3; ++i) AddItem(list, i, "printer", 100 + i);
    // Leaves out whatever the insertions caused, so the counts below start from zero.
    page.notes.clear();

    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(1u, page.Changed().size());
    EXPECT_EQ(1, page.Changed()[0].item);
    EXPECT_EQ(static_cast<UINT>(LVIS_SELECTED), page.Changed()[0].newState);
    EXPECT_EQ(0u, page.Changed()[0].oldState);
    // The notification carries the item's own param, 100 + 1, so the parent need not ask the list
    // for it.
    EXPECT_EQ(101, page.Changed()[0].param);
    EXPECT_EQ(1u, ListView_GetSelectedCount(list));
    // Setting the same state again changes nothing.
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(1u, page.Changed().size());

    // All items at once, one notification each change.
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    // Item 1 was selected already, so only items 0 and 2 change: one earlier notification plus two
    // makes three.
    EXPECT_EQ(3u, page.Changed().size());
    EXPECT_EQ(3u, ListView_GetSelectedCount(list));
    // The search begins after the given index, and -1 begins at the top. With all three selected,
    // asking after 1 gives 2 and asking after 2 gives -1.
    EXPECT_EQ(0, ListView_GetNextItem(list, -1, LVNI_SELECTED));
    EXPECT_EQ(2, ListView_GetNextItem(list, 1, LVNI_SELECTED));
    EXPECT_EQ(-1, ListView_GetNextItem(list, 2, LVNI_SELECTED));

    // One item has the focus.
    ListView_SetItemState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    ListView_SetItemState(list, 2, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(0u, ListView_GetItemState(list, 0, LVIS_FOCUSED));
    // Taking the focus leaves the selection alone: item 2 has both states, and item 0 has lost
    // only its focus.
    EXPECT_EQ(static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED), ListView_GetItemState(list, 2, LVIS_FOCUSED | LVIS_SELECTED));
    EXPECT_EQ(2, ListView_GetNextItem(list, -1, LVNI_FOCUSED));

    // A parent that refuses the change keeps the state.
    page.refuseChanges = true;
    size_t before = page.Changed().size();
    // A state of 0 under the mask LVIS_SELECTED asks to deselect and touches no other state.
    ListView_SetItemState(list, 0, 0, LVIS_SELECTED);
    EXPECT_EQ(before, page.Changed().size());
    EXPECT_EQ(static_cast<UINT>(LVIS_SELECTED), ListView_GetItemState(list, 0, LVIS_SELECTED));
}

TEST_F(UiControls, TheUsersClicksSelectAsTheControlDoes) {
    Page& page = page_;
    HWND list = SelectList(page);
    AddColumns(list, 1);
    for (int i = 0; i < 4; ++i) AddItem(list, i, "printer", i);
    EXPECT_TRUE(vsim::ClickListItem(list, 1));
    // The third argument adds to the selection instead of replacing it, so items 1 and 3 are both
    // selected. The plain click on item 2 then drops both.
    EXPECT_TRUE(vsim::ClickListItem(list, 3, true));
    EXPECT_EQ(2u, ListView_GetSelectedCount(list));
    EXPECT_TRUE(vsim::ClickListItem(list, 2));
    EXPECT_EQ(1u, ListView_GetSelectedCount(list));
    EXPECT_EQ(2, ListView_GetNextItem(list, -1, LVNI_SELECTED));

    // A right click on a selected item keeps the selection and reports where it was.
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    page.notes.clear();
    EXPECT_TRUE(vsim::RightClickListItem(list, 2));
    // Exactly one note: the selection did not change, so no item notification comes with the right
    // click.
    ASSERT_EQ(1u, page.notes.size());
    EXPECT_EQ(static_cast<UINT>(NM_RCLICK), page.notes[0].code);
    EXPECT_EQ(2, page.notes[0].item);
    EXPECT_EQ(2u, ListView_GetSelectedCount(list));
    POINT cursor{};
    GetCursorPos(&cursor);
    // The position packs x into the low word and y into the high one. It matches the cursor, so a
    // handler can place a menu at the clicked point.
    EXPECT_EQ(MAKELONG(cursor.x, cursor.y), static_cast<LONG>(page.notes[0].messagePos));
    // On an unselected one it selects only that item first.
    EXPECT_TRUE(vsim::RightClickListItem(list, 1));
    EXPECT_EQ(1u, ListView_GetSelectedCount(list));
    EXPECT_EQ(1, ListView_GetNextItem(list, -1, LVNI_SELECTED));
    // A hidden list takes no clicks.
    ShowWindow(GetParent(list), SW_HIDE);
    // Only the page was hidden, not the list; the list is out of reach because its parent is.
    EXPECT_FALSE(vsim::ClickListItem(list, 0));
}

TEST_F(UiControls, ColumnWidthsFitTheirTextsInReportViewOnly) {
    Page& page = page_;
    HWND list = SelectList(page);
    AddColumns(list, 2);
    AddItem(list, 0, "abcdefghij", 0);  // ten narrow characters
    ListView_SetItemText(list, 0, 1, const_cast<LPSTR>("x"));
    ASSERT_TRUE(ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE));
    // Ten characters of 6 pixels plus a margin of 12 make 72.
    EXPECT_EQ(10 * 6 + 12, ListView_GetColumnWidth(list, 0));
    // This mode takes the wider of header and texts. The header "col0" has four characters, so the
    // item's ten still decide.
    ASSERT_TRUE(ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE_USEHEADER));
    EXPECT_EQ(10 * 6 + 12, ListView_GetColumnWidth(list, 0));
    // The last column fills the rest of the control.
    ASSERT_TRUE(ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE_USEHEADER));
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(client.right - (10 * 6 + 12), ListView_GetColumnWidth(list, 1));

    // The view is the style's; list view has one width for all columns.
    LONG style = GetWindowLongA(list, GWL_STYLE);
    // The view is a value held in several bits, not a set of flags, so the old bits are cleared
    // under LVS_TYPEMASK before the new view is put in.
    SetWindowLongA(list, GWL_STYLE, (style & ~LVS_TYPEMASK) | LVS_LIST);
    EXPECT_FALSE(ListView_SetColumnWidth(list, 1, 50));
    EXPECT_FALSE(ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE));
    SetWindowLongA(list, GWL_STYLE, (style & ~LVS_TYPEMASK) | LVS_ICON);
    EXPECT_FALSE(ListView_SetColumnWidth(list, 0, 50));
}

TEST_F(UiControls, AListViewDestroysItsImageListsUnlessShared) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        // A page of its own for each round, ended with the round. Its windows must be destroyed
        // before that, which the call further down does.
        Page page;
        HWND list = SelectList(page);
        if (shared) SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
        HIMAGELIST small = ImageList_LoadImageA(Program(), MAKEINTRESOURCEA(IDB_PRINTERS_SMALL), 18, 10,
                                                RGB(255, 0, 255), IMAGE_BITMAP, 0);
        HIMAGELIST other = ImageList_LoadImageA(Program(), MAKEINTRESOURCEA(IDB_PRINTERS_LARGE), 32, 10,
                                                RGB(255, 0, 255), IMAGE_BITMAP, 0);
        EXPECT_EQ(nullptr, ListView_SetImageList(list, small, LVSIL_SMALL));
        EXPECT_EQ(small, ListView_SetImageList(list, other, LVSIL_SMALL));
        // Puts the first list back, so at destruction the control holds `small` while `other` has
        // been replaced and is no longer its concern.
        ListView_SetImageList(list, small, LVSIL_SMALL);
        EXPECT_EQ(small, ListView_GetImageList(list, LVSIL_SMALL));
        // The list's parent is the page and the page's parent is the main window, so this destroys
        // all three.
        DestroyWindow(GetParent(GetParent(list)));
        // A destroyed image list counts 0 images; one that outlived the control still has its 8.
        EXPECT_EQ(shared ? 8 : 0, ImageList_GetImageCount(small));
        // The one replaced is still the caller's.
        EXPECT_TRUE(ImageList_Destroy(other));
    }
}

TEST_F(UiControls, ExtendedStylesChangeUnderTheirMask) {
    Page& page = page_;
    HWND list = SelectList(page);
    // This form has no mask and replaces the whole extended style. The answer is the style before
    // the call, here none.
    EXPECT_EQ(0u, ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    // With the mask LVS_EX_GRIDLINES and the value 0 only that bit is cleared, and full row
    // selection stays. The answer is again the old style, with both bits.
    EXPECT_EQ(static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              ListView_SetExtendedListViewStyleEx(list, LVS_EX_GRIDLINES, 0));
    EXPECT_EQ(static_cast<DWORD>(LVS_EX_FULLROWSELECT), ListView_GetExtendedListViewStyle(list));
}

}  // namespace
