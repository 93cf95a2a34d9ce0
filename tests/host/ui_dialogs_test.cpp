// The host dialog manager: the modal loop and its ends, owners, modeless pages, the
// default dialog procedure, dialog items, keys, geometry and focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/basedlg.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"

namespace {

// Runs dialogs on a simulated machine and checks when they show, how they end and what their
// procedures are sent. A modal call returns only when its dialog has ended, so a test first queues
// the user's actions with Then; they run inside that call, once its message queue is empty. Each
// dialog is bound to a Probe, which records its messages and ends it on certain commands. Modeless
// dialogs return at once and are acted on directly. Window records outlive the windows, so some
// tests look at a dialog after its end, by its handle as a number.
uintptr_t Raw(HWND h) { return reinterpret_cast<uintptr_t>(h); }
HINSTANCE Program() { return GetModuleHandleA(nullptr); }

// A dialog object that records what it is sent; IDOK, IDCANCEL and 1052 end it with
// `result`, or it ends itself in WM_INITDIALOG.
struct Probe : CBaseDlg {
    struct Seen {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        // Taken when the message arrives, since the dialog may be shown or hidden later.
        bool visible;
    };
    std::vector<Seen> seen;
    // What the modal call returns; tests that leave it alone expect 5.
    INT_PTR result = 5;
    bool endInInit = false;
    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // Recorded before anything is done about it, so the message that ends a dialog is in the
        // list as well.
        seen.push_back({uMsg, wParam, lParam, IsWindowVisible(hDlg) != FALSE});
        if (uMsg == WM_INITDIALOG) {
            if (endInInit) EndDialog(hDlg, result);
            // TRUE lets the dialog manager set the focus to the control named in wParam.
            return TRUE;
        }
        // Only the id is compared, so the notification code in the high word plays no part.
        // EndDialog stops a modal loop; a modeless page it merely hides, and the window stays
        // until it is destroyed.
        if (uMsg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == 1052)) {
            EndDialog(hDlg, result);
            return TRUE;
        }
        return FALSE;
    }
    // The full wParam of each command in order of arrival, with the notification code in the high
    // word.
    std::vector<UINT> Commands() const {
        std::vector<UINT> out;
        for (const auto& s : seen)
            if (s.msg == WM_COMMAND) out.push_back(static_cast<UINT>(s.wParam));
        return out;
    }
    bool Saw(UINT msg) const {
        for (const auto& s : seen)
            if (s.msg == msg) return true;
        return false;
    }
};

class UiDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        vsim::Ui().user.readingTime = 0;
        WNDCLASSA dialogClass{};
        // Copying the system's dialog class keeps its window procedure and extra bytes, without
        // which windows of the new name would not work as dialogs.
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = "VLMUninstallWindowClass__";
        ASSERT_NE(0, RegisterClassA(&dialogClass));
    }
    // Blocks until the dialog ends and returns the value given to EndDialog. Actions for the user
    // must be queued before the call.
    INT_PTR Modal(UINT id, Probe& probe, HWND owner = nullptr) {
        return DialogBoxParamA(Program(), MAKEINTRESOURCEA(id), owner, CommonDialogProc, reinterpret_cast<LPARAM>(&probe));
    }
    // Modeless and not shown by itself: tests that need it visible call ShowWindow, and they
    // destroy it before the probe goes out of scope.
    HWND Main(Probe& probe) {
        return CreateDialogParamA(Program(), "IDD_MAIN_NOBMP", nullptr, CommonDialogProc, reinterpret_cast<LPARAM>(&probe));
    }
};

TEST_F(UiDialogs, AModalDialogShowsOnceItsQueueRunsDryAndEndsAtEndDialog) {
    Probe probe;
    probe.result = 7;
    // Starts as the opposite of what is expected, so an action that never ran fails the test.
    bool visibleWhenTheUserActs = false;
    vsim::Ui().Then([&] {
        // The window is asked for when the action runs. At the time it is queued the dialog does
        // not exist yet.
        visibleWhenTheUserActs = IsWindowVisible(probe.Window()) != FALSE;
        return vsim::PressButton(probe.Window(), IDOK);
    });
    EXPECT_EQ(7, Modal(IDD_ABOUT, probe));
    ASSERT_FALSE(probe.seen.empty());
    EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), probe.seen.front().msg);
    EXPECT_FALSE(probe.seen.front().visible);
    EXPECT_EQ(reinterpret_cast<LPARAM>(&probe), probe.seen.front().lParam);
    EXPECT_TRUE(visibleWhenTheUserActs);
    EXPECT_EQ(std::vector<UINT>{MAKEWPARAM(IDOK, BN_CLICKED)}, probe.Commands());
    EXPECT_FALSE(IsWindow(probe.Window()));
    // No stall means that the button press ended the loop and not the simulator giving up on it.
    EXPECT_EQ(0u, vsim::Ui().stalls);
}

TEST_F(UiDialogs, EndDialogInInitDialogNeverShowsTheDialog) {
    Probe probe;
    probe.endInInit = true;
    probe.result = 9;
    EXPECT_EQ(9, Modal(IDD_LOADING, probe));
    EXPECT_FALSE(probe.Saw(WM_SHOWWINDOW));
    // The window is gone by now, but its record still tells that it was not visible.
    EXPECT_FALSE(vsim::Current().windows.Record(Raw(probe.Window()))->Visible());
}

TEST_F(UiDialogs, AModalDialogDisablesItsOwnerUntilItEnds) {
    Probe mainProbe, loading;
    HWND main = Main(mainProbe);
    ASSERT_NE(nullptr, main);
    ShowWindow(main, SW_SHOW);
    bool ownerEnabled = true, escapeTaken = true;
    vsim::Ui().Then([&] {
        ownerEnabled = IsWindowEnabled(main) != FALSE;
        // Escape on the disabled owner is refused and must leave no command with its probe. The
        // second Escape goes to the dialog and ends the wait.
        escapeTaken = vsim::PressEscape(main);
        return vsim::PressEscape(loading.Window());
    });
    // The owner passed in is a button of the main window. The dialog takes the top-level window
    // around it, so the main window is the one disabled and recorded as owner.
    EXPECT_EQ(5, Modal(IDD_LOADING, loading, GetDlgItem(main, IDC_UNINSTALL)));
    EXPECT_FALSE(ownerEnabled);
    EXPECT_FALSE(escapeTaken);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(main, reinterpret_cast<HWND>(vsim::Current().windows.Record(Raw(loading.Window()))->owner));
    EXPECT_TRUE(mainProbe.Commands().empty());
    DestroyWindow(main);
}

TEST_F(UiDialogs, CloseBecomesAQueuedCancel) {
    Probe probe;
    // The probe does not handle the close itself. The default dialog procedure turns it into an
    // IDCANCEL command, which the probe answers with EndDialog.
    vsim::Ui().Then([&] { return vsim::CloseBox(probe.Window()); });
    EXPECT_EQ(5, Modal(IDD_ABOUT, probe));
    EXPECT_EQ(std::vector<UINT>{MAKEWPARAM(IDCANCEL, BN_CLICKED)}, probe.Commands());
}

TEST_F(UiDialogs, AWaitThatNothingCanEndReturnsInsteadOfHanging) {
    Probe probe;
    // No action is queued, so nothing could ever end this dialog. The call returns 0 instead of
    // the probe's 5, counts one stall and still destroys the window.
    EXPECT_EQ(0, Modal(IDD_ABOUT, probe));
    EXPECT_EQ(1u, vsim::Ui().stalls);
    EXPECT_FALSE(IsWindow(probe.Window()));
}

TEST_F(UiDialogs, NestedModalDialogsEndInOrder) {
    Probe outer, inner;
    outer.result = 1;
    inner.result = 2;
    INT_PTR innerResult = 0;
    vsim::Ui().Then([&] {
        // Queued from within the outer dialog's action, so it is there when the inner loop looks
        // for something to do. The inner call returns 2 before the outer dialog gets its own
        // Escape.
        vsim::Ui().Then([&] { return vsim::PressEscape(inner.Window()); });
        innerResult = Modal(IDD_EXTRA_INFO, inner, outer.Window());
        return vsim::PressEscape(outer.Window());
    });
    EXPECT_EQ(1, Modal(IDD_ABOUT, outer));
    EXPECT_EQ(2, innerResult);
    EXPECT_EQ(0u, vsim::Ui().stalls);
}

TEST_F(UiDialogs, PagesAreChildrenAtTheParentsCornerShownAsTheTemplateSays) {
    Probe mainProbe, select, remove;
    HWND main = Main(mainProbe);
    ShowWindow(main, SW_SHOW);
    HWND s = CreateDialogParamA(Program(), "IDD_SELECT", main, CommonDialogProc, reinterpret_cast<LPARAM>(&select));
    HWND r = CreateDialogParamA(Program(), "IDD_REMOVE", main, CommonDialogProc, reinterpret_cast<LPARAM>(&remove));
    ASSERT_TRUE(s && r);
    EXPECT_EQ(main, GetParent(s));
    // Showing the main window does not show this page, whose own style lacks WS_VISIBLE. The other
    // page has that style and was sent WM_SHOWWINDOW.
    EXPECT_FALSE(IsWindowVisible(s));
    EXPECT_TRUE(GetWindowLongA(r, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(remove.Saw(WM_SHOWWINDOW));
    POINT origin = {0, 0};
    // Converts the page's client corner into the main window's coordinates; 0, 0 means that the
    // two corners coincide.
    MapWindowPoints(r, main, &origin, 1);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);
    // A page's Escape ends only the page.
    vsim::PressEscape(r);
    EXPECT_TRUE(mainProbe.Commands().empty());
    EXPECT_EQ(std::vector<UINT>{MAKEWPARAM(IDCANCEL, BN_CLICKED)}, remove.Commands());
    EXPECT_FALSE(IsWindowVisible(r));
    DestroyWindow(main);
    // This page was never closed; it goes because its parent does.
    EXPECT_FALSE(IsWindow(s));
}

TEST_F(UiDialogs, EnterClicksTheDefaultButtonOnlyWhileItIsEnabled) {
    Probe probe;
    HWND main = Main(probe);
    ShowWindow(main, SW_SHOW);
    EnableWindow(GetDlgItem(main, IDC_UNINSTALL), FALSE);
    // The key counts as taken although the disabled button sends no command.
    EXPECT_TRUE(vsim::PressEnter(main));
    EXPECT_TRUE(probe.Commands().empty());
    EnableWindow(GetDlgItem(main, IDC_UNINSTALL), TRUE);
    EXPECT_TRUE(vsim::PressEnter(main));
    EXPECT_EQ(std::vector<UINT>{MAKEWPARAM(IDC_UNINSTALL, BN_CLICKED)}, probe.Commands());
    EXPECT_FALSE(vsim::PressButton(main, 4711));
    DestroyWindow(main);
}

TEST_F(UiDialogs, DialogItemsAnswerAsWindowsDoes) {
    Probe probe;
    HWND d = CreateDialogParamA(Program(), MAKEINTRESOURCEA(IDD_LOADING), nullptr, CommonDialogProc,
                                reinterpret_cast<LPARAM>(&probe));
    ASSERT_NE(nullptr, d);
    SetLastError(0);
    EXPECT_EQ(nullptr, GetDlgItem(d, 4711));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, GetDlgItem(nullptr, IDC_LOADING_MSG));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());

    EXPECT_TRUE(SetDlgItemTextA(d, IDC_LOADING_MSG, "abcdef"));
    char text[4] = "xyz";
    // Four bytes hold three characters and the terminating null, and the result counts only the
    // characters.
    EXPECT_EQ(3u, GetDlgItemTextA(d, IDC_LOADING_MSG, text, sizeof text));
    EXPECT_STREQ("abc", text);
    EXPECT_EQ(0u, GetDlgItemTextA(d, 4711, text, sizeof text));
    // A missing control still empties the buffer, so the caller does not read the earlier "abc".
    EXPECT_STREQ("", text);

    EXPECT_TRUE(SetDlgItemInt(d, IDC_LOADING_STATUS, static_cast<UINT>(-42), TRUE));
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<UINT>(-42), GetDlgItemInt(d, IDC_LOADING_STATUS, &ok, TRUE));
    EXPECT_TRUE(ok);
    // Read as unsigned, the text "-42" is no number because of its sign, and the flag reports the
    // failure.
    GetDlgItemInt(d, IDC_LOADING_STATUS, &ok, FALSE);
    EXPECT_FALSE(ok);

    // The answer is the position before the change, here 0; the next line reads the new one.
    EXPECT_EQ(0, SendDlgItemMessageA(d, IDC_LOADING_PROGRESS, PBM_SETPOS, 40, 0));
    EXPECT_EQ(40, SendDlgItemMessageA(d, IDC_LOADING_PROGRESS, PBM_GETPOS, 0, 0));
    EXPECT_EQ(0, SendDlgItemMessageA(d, 4711, PBM_GETPOS, 0, 0));
    EXPECT_EQ(IDC_LOADING_MSG, GetDlgCtrlID(GetDlgItem(d, IDC_LOADING_MSG)));
    // The dialog is a top-level window and has no control id.
    EXPECT_EQ(0, GetDlgCtrlID(d));

    RECT r = {1, 1, 4, 8};
    // Horizontal units are multiplied by 6/4 and vertical ones by 12/8. So 4 across becomes 6 and
    // 8 down becomes 12, while 1 becomes 1.5 either way.
    EXPECT_TRUE(MapDialogRect(d, &r));
    EXPECT_EQ(2, r.left);  // 1.5 rounds up
    EXPECT_EQ(2, r.top);
    EXPECT_EQ(6, r.right);
    EXPECT_EQ(12, r.bottom);
    DestroyWindow(d);
}

TEST_F(UiDialogs, WindowsMoveWithTheirParentAndConvertPoints) {
    Probe probe;
    HWND main = Main(probe);
    HWND button = GetDlgItem(main, IDC_EXIT);
    RECT before{};
    GetWindowRect(button, &before);
    // SWP_NOSIZE makes the two zeros for the size meaningless; only the position changes.
    ASSERT_TRUE(SetWindowPos(main, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    RECT after{}, mainRect{};
    GetWindowRect(button, &after);
    GetWindowRect(main, &mainRect);
    EXPECT_EQ(100, mainRect.left);
    EXPECT_EQ(50, mainRect.top);
    EXPECT_EQ(before.left + 100, after.left);
    EXPECT_EQ(before.top + 50, after.top);

    POINT p = {after.left, after.top};
    ASSERT_TRUE(ScreenToClient(main, &p));
    // The button stands at 173, 165 in dialog units. That is 259.5 and 247.5 pixels, and MulDiv
    // rounds them to 260 and 248.
    EXPECT_EQ(MulDiv(173, 6, 4), p.x);
    EXPECT_EQ(MulDiv(165, 12, 8), p.y);
    ASSERT_TRUE(ClientToScreen(main, &p));
    EXPECT_EQ(after.left, p.x);

    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(0, client.left);
    // The client area is as wide as the window, so the simulated frame takes no width.
    EXPECT_EQ(mainRect.right - mainRect.left, client.right);

    // A move paints unless told not to.
    vsim::Ui().invalid.clear();
    MoveWindow(button, 1, 2, 30, 20, FALSE);
    // The set was emptied just before, so the button can be in it only through these moves.
    EXPECT_EQ(0u, vsim::Ui().invalid.count(Raw(button)));
    MoveWindow(button, 3, 4, 30, 20, TRUE);
    EXPECT_EQ(1u, vsim::Ui().invalid.count(Raw(button)));
    GetWindowRect(button, &after);
    // A child is placed relative to its parent's client area: 100 + 3 across and 50 + 4 down.
    EXPECT_EQ(103, after.left);
    EXPECT_EQ(54, after.top);
    DestroyWindow(main);
}

TEST_F(UiDialogs, InitDialogFocusesTheFirstTabStop) {
    Probe probe;
    HWND main = Main(probe);
    ASSERT_FALSE(probe.seen.empty());
    HWND uninstall = GetDlgItem(main, IDC_UNINSTALL);
    // The first message is WM_INITDIALOG, and its wParam names the control about to get the focus.
    EXPECT_EQ(reinterpret_cast<WPARAM>(uninstall), probe.seen.front().wParam);
    EXPECT_EQ(uninstall, GetFocus());
    // SetFocus answers with the window that had the focus before.
    EXPECT_EQ(uninstall, SetFocus(GetDlgItem(main, IDC_EXIT)));
    EXPECT_EQ(GetDlgItem(main, IDC_EXIT), GetFocus());
    DestroyWindow(main);
    // The focus was on a child of the destroyed window, so nobody has it now.
    EXPECT_EQ(nullptr, GetFocus());
}

TEST_F(UiDialogs, FinishedDialogsCanStillBeInspected) {
    Probe probe;
    vsim::Ui().Then([&] {
        SetDlgItemTextA(probe.Window(), IDC_LOADING_MSG, "last words");
        SendDlgItemMessageA(probe.Window(), IDC_LOADING_PROGRESS, PBM_SETPOS, 33, 0);
        return vsim::PressEscape(probe.Window());
    });
    Modal(IDD_LOADING, probe);
    ASSERT_FALSE(IsWindow(probe.Window()));
    // The search by template finds no finished dialog, but the kept handle still leads to its
    // controls and their last contents.
    EXPECT_EQ(0u, vsim::FindDialog("#115"));
    uintptr_t msg = vsim::FindControl(probe.Window(), IDC_LOADING_MSG);
    EXPECT_EQ("last words", vsim::WindowText(msg));
    EXPECT_EQ(33, vsim::Ui().progressBars[vsim::FindControl(probe.Window(), IDC_LOADING_PROGRESS)].pos);
    EXPECT_EQ("#115", vsim::Ui().dialogs[Raw(probe.Window())].templateName);
}

}  // namespace
