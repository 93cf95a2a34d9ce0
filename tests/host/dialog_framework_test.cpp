// The dialog framework: the common dialog procedure and CBaseDlg, the text lookup with
// its rotating buffers and INI redirection, and the window helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/basedlg.h"
#include "ui/stringloader.h"
#include "ui/winutil.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"

namespace {

HWND H(uintptr_t h) { return reinterpret_cast<HWND>(h); }
HINSTANCE Program() { return GetModuleHandleA(nullptr); }

template <class T>
std::string NameOf(const ::testing::TestParamInfo<T>& p) {
    return p.param.name;
}

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        InitCommonControls();
        vsim::Ui().user.readingTime = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Plain";
        ASSERT_NE(0, RegisterClassA(&wc));
    }
    HWND Plain(int x, int y, int w, int h, HWND parent = nullptr, DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex = 0) {
        if (parent) style = (style & ~WS_POPUP) | WS_CHILD;
        return CreateWindowExA(ex, "Plain", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }
    static RECT Rect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
};

// --- common dialog procedure ---

struct Recorder : CBaseDlg {
    std::vector<UINT> messages;
    HWND handleSeenAtInit = nullptr;
    LONG_PTR slotAtInit = 0;
    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        messages.push_back(uMsg);
        if (uMsg == WM_INITDIALOG) {
            handleSeenAtInit = Window();
            slotAtInit = GetWindowLongPtrA(hDlg, DWLP_USER);
            return TRUE;
        }
        if (uMsg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, 42);
            return TRUE;
        }
        return FALSE;
    }
};

TEST_F(Framework, CommonProcedureHandsMessagesToTheObjectFromInitDialogOn) {
    Recorder dialog;
    EXPECT_EQ(nullptr, dialog.Window());
    vsim::Ui().Then([] { return vsim::PressEscape(vsim::FindDialog("#114")); });
    INT_PTR result = DialogBoxParamA(Program(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, CommonDialogProc,
                                     reinterpret_cast<LPARAM>(&dialog));
    EXPECT_EQ(42, result);
    ASSERT_FALSE(dialog.messages.empty());
    // WM_SETFONT came first and found no object.
    EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), dialog.messages.front());
    EXPECT_NE(nullptr, dialog.handleSeenAtInit);
    EXPECT_EQ(dialog.handleSeenAtInit, dialog.Window());
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&dialog), dialog.slotAtInit);
}

// The object creates its dialogs itself, modal and modeless, with itself as the
// object the common procedure finds.
struct SelfCreating : Recorder {
    using CBaseDlg::CreateModeless;
    using CBaseDlg::RunModal;
};

TEST_F(Framework, DialogObjectCreatesItsOwnModalAndModelessDialogs) {
    SelfCreating modal;
    vsim::Ui().Then([] { return vsim::PressEscape(vsim::FindDialog("#114")); });
    EXPECT_EQ(42, modal.RunModal(Program(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr));
    ASSERT_FALSE(modal.messages.empty());
    EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), modal.messages.front());
    EXPECT_NE(nullptr, modal.Window());
    EXPECT_FALSE(IsWindow(modal.Window())) << "the modal dialog is gone when it returns";

    SelfCreating modeless;
    HWND d = modeless.CreateModeless(Program(), MAKEINTRESOURCEA(IDD_LOADING), nullptr);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(d, modeless.Window());
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&modeless), modeless.slotAtInit);
    DestroyWindow(d);

    // A template that does not exist: nothing is created and the object has no window.
    SelfCreating missing;
    EXPECT_EQ(-1, missing.RunModal(Program(), "IDD_NOTHING", nullptr));
    EXPECT_EQ(nullptr, missing.CreateModeless(Program(), "IDD_NOTHING", nullptr));
    EXPECT_EQ(nullptr, missing.Window());
}

struct CommandCase {
    const char* name;
    WPARAM command;
    INT_PTR result;  // of the dialog; -2: the dialog goes on
};

class WithoutObject : public Framework, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(WithoutObject, OnlyOkAndCancelClicksEndTheDialog) {
    const CommandCase& c = GetParam();
    bool stillOpen = false;
    vsim::Ui().Then([&] {
        HWND d = H(vsim::FindDialog("#115"));
        if (!d) return false;
        SendMessageA(d, WM_COMMAND, c.command, 0);
        stillOpen = vsim::FindDialog("#115") != 0;
        // What no object handles, Escape then ends.
        if (stillOpen) vsim::PressEscape(d);
        return true;
    });
    INT_PTR result = DialogBoxParamA(Program(), MAKEINTRESOURCEA(IDD_LOADING), nullptr, CommonDialogProc, 0);
    EXPECT_EQ(c.result == -2, stillOpen);
    EXPECT_EQ(c.result == -2 ? 0 : c.result, result);
    EXPECT_EQ(0u, vsim::Ui().stalls);
}

INSTANTIATE_TEST_SUITE_P(Commands, WithoutObject,
                         ::testing::Values(CommandCase{"Cancel", MAKEWPARAM(IDCANCEL, 0), 0},
                                           CommandCase{"Ok", MAKEWPARAM(IDOK, 0), 1},
                                           CommandCase{"CancelAsNotification", MAKEWPARAM(IDCANCEL, 1), -2},
                                           CommandCase{"OtherCommand", MAKEWPARAM(1052, 0), -2}),
                         NameOf<CommandCase>);

// --- the commands every dialog shares ---

// A dialog with nothing of its own: everything goes to the base.
struct BaseOnly : CBaseDlg {
    using CBaseDlg::CreateModeless;
};

// One that ends its own way.
struct OwnExit : BaseOnly {
    std::vector<HWND> exits;
    void OnExit(HWND hDlg) override { exits.push_back(hDlg); }
};

struct ExitCase {
    const char* name;
    WPARAM command;
    bool exits;
};

class ExitCommands : public Framework, public ::testing::WithParamInterface<ExitCase> {
protected:
    static bool Ended(HWND d) { return vsim::Ui().dialogs[reinterpret_cast<uintptr_t>(d)].ended; }
    static intptr_t Result(HWND d) { return vsim::Ui().dialogs[reinterpret_cast<uintptr_t>(d)].result; }
};

TEST_P(ExitCommands, EndTheDialogWithOne) {
    const ExitCase& c = GetParam();
    BaseOnly dialog;
    HWND d = dialog.CreateModeless(Program(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr);
    ASSERT_NE(nullptr, d);
    SendMessageA(d, WM_COMMAND, c.command, 0);
    EXPECT_EQ(c.exits, Ended(d));
    if (c.exits) {
        EXPECT_EQ(1, Result(d));
    }
    DestroyWindow(d);
}

TEST_P(ExitCommands, ADialogThatOverridesTheExitEndsItsOwnWay) {
    const ExitCase& c = GetParam();
    OwnExit dialog;
    HWND d = dialog.CreateModeless(Program(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr);
    ASSERT_NE(nullptr, d);
    // The result tells the dialog whether the base took the command.
    EXPECT_EQ(c.exits ? TRUE : FALSE, dialog.DialogProc(d, WM_COMMAND, c.command, 0));
    EXPECT_EQ(c.exits ? std::vector<HWND>{d} : std::vector<HWND>{}, dialog.exits);
    EXPECT_FALSE(Ended(d));
    DestroyWindow(d);
}

INSTANTIATE_TEST_SUITE_P(Commands, ExitCommands,
                         ::testing::Values(ExitCase{"Ok", MAKEWPARAM(IDOK, BN_CLICKED), true},
                                           ExitCase{"Cancel", MAKEWPARAM(IDCANCEL, BN_CLICKED), true},
                                           ExitCase{"ExitButton", MAKEWPARAM(1052, BN_CLICKED), true},
                                           ExitCase{"CancelFromAnAccelerator", MAKEWPARAM(IDCANCEL, 1), true},
                                           ExitCase{"ExitAsOtherNotification", MAKEWPARAM(1052, BN_SETFOCUS), true},
                                           ExitCase{"UninstallButton", MAKEWPARAM(IDC_UNINSTALL, BN_CLICKED), false},
                                           ExitCase{"MenuCommand", MAKEWPARAM(IDM_SELECT_ALL, 0), false}),
                         NameOf<ExitCase>);

TEST_F(Framework, TheBaseLeavesEveryOtherMessageToTheSystem) {
    BaseOnly dialog;
    HWND d = dialog.CreateModeless(Program(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr);
    ASSERT_NE(nullptr, d);
    for (UINT msg : {UINT(WM_TIMER), UINT(WM_NOTIFY), UINT(WM_SYSCOMMAND), UINT(WM_USER + 104)})
        EXPECT_EQ(FALSE, dialog.DialogProc(d, msg, IDOK, 0)) << msg;
    DestroyWindow(d);
}

// --- text lookup ---

class Strings : public Framework {
protected:
    CStringLoader loader;
    void WriteIni(const char* file, const char* section, const char* key, const char* value) {
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, file));
    }
};

TEST_F(Strings, GetLoadsTheTableText) {
    EXPECT_STREQ("\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA\xE5\x8D\xB8\xE8\xBD\xBD", loader.Get(IDS_CAPTION));  // 打印机卸载
    EXPECT_STREQ("", loader.Get(4242));
    EXPECT_STREQ("@somefile.ini@sectionname@keyname", loader.Load(IDS_REDIRECT_PATTERN));
}

TEST_F(Strings, StringNinetyNineIsReadFromItsIniFile) {
    EXPECT_STREQ("", loader.Get(IDS_REDIRECT_PATTERN));
    // A file name without directory is looked for in the Windows directory.
    WriteIni("somefile.ini", "sectionname", "keyname", "Redirected");
    EXPECT_STREQ("Redirected", loader.Get(IDS_REDIRECT_PATTERN));
}

TEST_F(Strings, SetTitleLeavesTheTextWhenTheRedirectionFindsNothing) {
    HWND w = Plain(0, 0, 10, 10);
    SetWindowTextA(w, "before");
    EXPECT_EQ(0, loader.SetTitle(w, IDS_REDIRECT_PATTERN));
    EXPECT_EQ("before", vsim::WindowText(w));
    EXPECT_NE(0, loader.SetTitle(w, IDS_CAPTION));
    EXPECT_EQ(loader.Get(IDS_CAPTION), vsim::WindowText(w));
}

TEST_F(Strings, AFileFoundNowhereElseIsSearchedFromTheProgramDirectory) {
    vsim::Ui().stringOverrides[700] = "@found.ini@s@k";
    CreateDirectoryA("C:\\Tools", nullptr);  // the program's directory may exist already
    WriteIni("C:\\Tools\\found.ini", "s", "k", "beside the program");
    EXPECT_STREQ("beside the program", loader.Get(700));
}

struct RedirectCase {
    const char* name;
    const char* entry;
    const char* expected;
};

class Redirections : public Strings, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(Redirections, ReadTheKeyOrStopAtTheFirstAt) {
    WriteIni("redir.ini", "sec", "key", "value");
    WriteIni("redir.ini", "sec", "key@x", "value with at");
    WriteIni("redir.ini", "sec", "lines", "Line one\\nLine two");
    WriteIni("redir.ini", "sec", "tail", "ends in \\");
    // Without a file: the program's own name with ".ini", beside the program.
    CreateDirectoryA("C:\\Tools", nullptr);  // the program's directory may exist already
    WriteIni("C:\\Tools\\VUINST0N.ini", "own", "key", "own value");
    vsim::Ui().stringOverrides[701] = GetParam().entry;
    EXPECT_STREQ(GetParam().expected, loader.Get(701));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Redirections,
    ::testing::Values(RedirectCase{"ThreeParts", "@redir.ini@sec@key", "value"},
                      RedirectCase{"TwoAtsOnly", "@a@b", ""},
                      RedirectCase{"FourthAtStaysInTheKey", "@redir.ini@sec@key@x", "value with at"},
                      RedirectCase{"LineBreaks", "@redir.ini@sec@lines", "Line one\nLine two"},
                      RedirectCase{"TrailingBackslashKept", "@redir.ini@sec@tail", "ends in \\"},
                      RedirectCase{"NoFileMeansTheProgramsIni", "@@own@key", "own value"},
                      RedirectCase{"MissingKey", "@redir.ini@sec@nothing", ""},
                      RedirectCase{"NotRedirected", "plain@text", "plain@text"}),
    NameOf<RedirectCase>);

TEST_F(Strings, FourBuffersRotate) {
    const char* first = loader.Get(IDS_BTN_UNINSTALL);
    std::string firstText = first;
    loader.Get(IDS_BTN_EXIT);
    loader.Get(IDS_LOADING_TITLE);
    loader.Get(IDS_ABOUT_TITLE);
    EXPECT_EQ(firstText, first);  // still valid after three more
    const char* fifth = loader.Get(IDS_BTN_CLOSE);
    EXPECT_EQ(first, fifth);
    EXPECT_STREQ(loader.Load(IDS_BTN_CLOSE), first);
    EXPECT_NE(firstText, std::string(first));
}

TEST_F(Strings, ARedirectedGetUsesTwoBuffers) {
    WriteIni("somefile.ini", "sectionname", "keyname", "Redirected");
    const char* text = loader.Get(IDS_REDIRECT_PATTERN);
    loader.Load(IDS_CAPTION);
    loader.Load(IDS_CAPTION);
    EXPECT_STREQ("Redirected", text);
    loader.Load(IDS_CAPTION);  // the third use: the buffer the pattern was loaded into
    EXPECT_STREQ("Redirected", text);
    loader.Load(IDS_CAPTION);  // the fourth reuses the value's buffer
    EXPECT_STRNE("Redirected", text);
}

TEST_F(Strings, SetItemTextSetsTheControl) {
    HWND d = CreateDialogParamA(Program(), MAKEINTRESOURCEA(IDD_LOADING), nullptr, CommonDialogProc, 0);
    ASSERT_NE(nullptr, d);
    EXPECT_NE(0, loader.SetItemText(d, IDC_LOADING_MSG, IDS_LOADING_MSG));
    EXPECT_EQ(loader.Get(IDS_LOADING_MSG), vsim::WindowText(GetDlgItem(d, IDC_LOADING_MSG)));
    EXPECT_EQ(0, loader.SetItemText(d, 4711, IDS_LOADING_MSG));
    DestroyWindow(d);
}

// --- window helpers ---

struct CenterCase {
    const char* name;
    int width, height;
    RECT reference;  // empty: the desktop
    int left, top;
};

class Centering : public Framework, public ::testing::WithParamInterface<CenterCase> {};

TEST_P(Centering, UsesWholeHalvesAndClampsAtZero) {
    const CenterCase& c = GetParam();
    HWND w = Plain(5, 7, c.width, c.height);
    HWND reference = nullptr;
    if (c.reference.right)
        reference = Plain(c.reference.left, c.reference.top, c.reference.right - c.reference.left,
                          c.reference.bottom - c.reference.top);
    BringWindowToTop(w);
    std::vector<uintptr_t> order = vsim::Current().windows.top;
    EXPECT_NE(0, CenterWindow(w, reference));
    RECT r = Rect(w);
    EXPECT_EQ(c.left, r.left);
    EXPECT_EQ(c.top, r.top);
    EXPECT_EQ(c.width, r.right - r.left);
    EXPECT_EQ(c.height, r.bottom - r.top);
    EXPECT_EQ(order, vsim::Current().windows.top);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Centering,
                         ::testing::Values(CenterCase{"OddSizes", 101, 51, {0, 0, 0, 0}, 462, 359},
                                           CenterCase{"LargerThanTheScreen", 2000, 1000, {0, 0, 0, 0}, 0, 0},
                                           CenterCase{"WiderOnly", 1500, 100, {0, 0, 0, 0}, 0, 334},
                                           CenterCase{"OnAReference", 101, 51, {100, 100, 401, 301}, 200, 175},
                                           CenterCase{"ClampedOnAReference", 400, 60, {10, 10, 110, 70}, 0, 10}),
                         NameOf<CenterCase>);

TEST_F(Framework, CenterWindowOfNoWindowIsZero) { EXPECT_EQ(0, CenterWindow(nullptr, nullptr)); }

struct PlaceCase {
    const char* name;
    DWORD parentExStyle;
};

class Placing : public Framework, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placing, ThePageCoversThePlaceholderWithoutRepainting) {
    HWND parent = Plain(50, 40, 400, 300, nullptr, WS_POPUP | WS_VISIBLE, GetParam().parentExStyle);
    HWND placeholder = Plain(10, 12, 300, 200, parent);
    HWND page = Plain(0, 0, 20, 20, parent);
    vsim::Ui().invalid.clear();
    EXPECT_NE(0, PlacePage(page, placeholder, parent));
    RECT p = Rect(page), h = Rect(placeholder);
    EXPECT_EQ(h.left, p.left);
    EXPECT_EQ(h.top, p.top);
    EXPECT_EQ(h.right, p.right);
    EXPECT_EQ(h.bottom, p.bottom);
    EXPECT_EQ(0u, vsim::Ui().invalid.count(reinterpret_cast<uintptr_t>(page)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Placing,
                         ::testing::Values(PlaceCase{"LeftToRight", 0}, PlaceCase{"RightToLeft", WS_EX_LAYOUTRTL}),
                         NameOf<PlaceCase>);

TEST_F(Framework, SetDialogIconLoadsFromTheDialogsModule) {
    HWND d = CreateDialogParamA(Program(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, CommonDialogProc, 0);
    ASSERT_NE(nullptr, d);
    SetDialogIcon(d, IDI_PROGRAM, ICON_BIG);
    HICON icon = LoadIconA(Program(), MAKEINTRESOURCEA(IDI_PROGRAM));
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageA(d, WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(0, SendMessageA(d, WM_GETICON, ICON_SMALL, 0));
    DestroyWindow(d);
}

// --- message boxes ---

std::string TableText(UINT id) {
    char text[512] = "";
    LoadStringA(Program(), id, text, sizeof text);
    return text;
}

struct MessageCase {
    const char* name;
    UINT textId;        // 0: the ready text is shown
    const char* ready;
    UINT captionId;     // 0: none given
    UINT flags;
    int answer;         // what the user presses; 0: the default button
    UINT shownCaptionId;
};

class Messages : public Framework, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, OwnedBoxWithTheProgramsCaption) {
    const MessageCase& c = GetParam();
    const std::string text = c.textId ? TableText(c.textId) : c.ready;
    ASSERT_FALSE(text.empty());
    HWND owner = Plain(0, 0, 50, 50);
    CStringLoader loader(Program());
    if (c.answer) vsim::Ui().AnswerMessageBox(text, c.answer);
    int result = c.textId == 0      ? ShowMessage(owner, loader, std::string(c.ready), c.flags)
                 : c.captionId == 0 ? ShowMessage(owner, loader, c.textId, c.flags)
                                    : ShowMessage(owner, loader, c.textId, c.flags, c.captionId);
    ASSERT_EQ(1u, vsim::Ui().messageBoxes.size());
    const auto& box = vsim::Ui().messageBoxes[0];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(owner), box.owner);
    EXPECT_EQ(text, box.text);
    EXPECT_EQ(TableText(c.shownCaptionId), box.caption);
    EXPECT_EQ(uint32_t(c.flags), box.flags);
    EXPECT_EQ(c.answer ? c.answer : IDOK, result);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Messages,
    ::testing::Values(MessageCase{"ById", IDS_DONE, nullptr, 0, MB_SETFOREGROUND, 0, 161},
                      MessageCase{"ByIdWithAnotherCaption", IDS_SCANNER_BY_HAND, nullptr, IDS_ERROR, MB_ICONWARNING, 0,
                                  IDS_ERROR},
                      MessageCase{"ByIdAnswered", IDS_STOP_QUESTION, nullptr, 0, MB_YESNO | MB_DEFBUTTON2, IDYES, 161},
                      MessageCase{"ReadyText", 0, "Velmora Laser is the default printer now.", 0, MB_OK, 0, 161}),
    NameOf<MessageCase>);

TEST_F(Framework, MessageTextAndCaptionBothRedirectedStayIntact) {
    // Two redirected lookups take all four buffers: the text must survive the caption's.
    ASSERT_TRUE(WritePrivateProfileStringA("box", "text", "Text from the file", "box.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("box", "caption", "Caption from the file", "box.ini"));
    vsim::Ui().stringOverrides[702] = "@box.ini@box@text";
    vsim::Ui().stringOverrides[IDS_CAPTION] = "@box.ini@box@caption";
    CStringLoader loader(Program());
    ShowMessage(nullptr, loader, 702, MB_OK);
    ASSERT_EQ(1u, vsim::Ui().messageBoxes.size());
    EXPECT_EQ("Text from the file", vsim::Ui().messageBoxes[0].text);
    EXPECT_EQ("Caption from the file", vsim::Ui().messageBoxes[0].caption);
}

TEST_F(Framework, RestoreCursorMakesTheStoredCursorCurrent) {
    HCURSOR arrow = GetCursor();
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    EXPECT_EQ(arrow, SetCursor(wait));
    RestoreCursor(arrow);
    EXPECT_EQ(arrow, GetCursor());
}

TEST_F(Framework, WaitCursorShowsTheHourglassAndRestoresThePreviousCursor) {
    HCURSOR arrow = GetCursor();
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(nullptr, wait);
    ASSERT_NE(arrow, wait);
    {
        CWaitCursor outer;
        EXPECT_EQ(wait, GetCursor());
        {
            CWaitCursor inner;
            EXPECT_EQ(wait, GetCursor());
        }
        // The inner one gives back what it found: still the hourglass.
        EXPECT_EQ(wait, GetCursor());
    }
    EXPECT_EQ(arrow, GetCursor());
}

TEST_F(Framework, WaitCursorGivesBackWhatItFoundNotTheArrow) {
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    ASSERT_NE(nullptr, cross);
    SetCursor(cross);
    {
        CWaitCursor wait;
        EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), GetCursor());
    }
    EXPECT_EQ(cross, GetCursor());
}

}  // namespace
