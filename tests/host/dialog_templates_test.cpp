// The six dialog templates as the dialog manager creates them: every control with its
// id, class, text (the placeholders included), position and size in pixels of the
// 9-point SimSun dialog units, and the styles the dialogs rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/basedlg.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"

namespace {

struct Control {
    // -1 marks a control nobody looks up; several controls of one dialog may share it.
    int id;
    const char* className;
    const char* text;
    int x, y, cx, cy;    // dialog units; cx 0: an icon at the icon's size
    DWORD style;         // bits it must have
    bool visible = true;
};

struct Template {
    const char* name;  // "IDD_SELECT" or "#114"
    // A child page cannot be created without a parent, so the test creates the main dialog for it
    // first.
    bool child;
    const char* caption;
    int cx, cy;
    DWORD style;  // bits the dialog must have
    // The test pairs these with the created windows by index, so a row in the wrong place fails
    // even if its values are right.
    std::vector<Control> controls;  // in template order
};

// Pixels of dialog units: 6 x 12 base units, MulDiv rounding.
int PxX(int v) { return MulDiv(v, 6, 4); }
// MulDiv rounds to the nearest integer with halves going up: 7 units give 84 / 8 = 10.5, hence 11
// pixels. Plain integer division would give 10.
int PxY(int v) { return MulDiv(v, 12, 8); }

// The nine labels come before the nine empty statics because that is their order in the template.
// Row k = 2 has label 1089 at y 36 and static 1098 at y 35.
std::vector<Control> RemoveRows() {
    const char* texts[] = {"<IDS_REMOVE_BUILD>",   "<IDS_REMOVE_GUISE>",    "<IDS_REMOVE_PRINTER>",
                           "<IDS_REMOVE_DRIVER>",  "<IDS_REMOVE_MONITOR>",  "<IDS_REMOVE_PRN_PROC>",
                           "<IDS_REMOVE_SERVICES>", "<IDS_REMOVE_REG>",     "<IDS_REMOVE_FILE>"};
    std::vector<Control> out;
    for (int k = 0; k < 9; ++k) out.push_back({1087 + k, "Static", texts[k], 24, 6 + 15 * k, 209, 8, SS_LEFT});
    for (int k = 0; k < 9; ++k) out.push_back({1096 + k, "Static", "", 7, 5 + 15 * k, 15, 13, SS_LEFT});
    return out;
}

std::vector<Control> ExtraInfo() {
    std::vector<Control> out = {
        {IDOK, "Button", "Close", 7, 151, 50, 14, BS_DEFPUSHBUTTON},
        {-1, "Static", "List of what uninstall will attempt to uninstall if you remove the selected printers", 7, 7,
         323, 8, SS_LEFT},
        {1108, "SysListView32", "", 7, 20, 228, 120, LVS_REPORT | LVS_NOSORTHEADER | WS_BORDER},
        {1017, "Button", "View this profile's UNZ settings only", 66, 150, 133, 15, BS_AUTOCHECKBOX},
    };
    const char* names[] = {"[*.DeleteIni]", "[*.DeleteLoadRun]", "Drivers",  "Files",     "Hooks",
                           "Monitors",      "Registry",          "PrintProcessors", "Services", "Shortcuts",
                           "[*.UnSelfRegister]"};
    // Gives ids 1097 to 1107 at y 20 to 130. WS_GROUP on the first button starts the radio group,
    // within which automatic radio buttons clear one another. Some of these ids also occur in the
    // removal page, which is harmless because an id is looked up within one dialog.
    for (int k = 0; k < 11; ++k)
        out.push_back({1097 + k, "Button", names[k], 247, 20 + 11 * k, 83, 11,
                       static_cast<DWORD>(BS_AUTORADIOBUTTON | BS_PUSHLIKE | (k == 0 ? WS_GROUP : 0))});
    // Outside the loop because it breaks both sequences: 1108 belongs to the list, and the next
    // step of the loop would put the button at y 141 and not at 154.
    out.push_back({1109, "Button", "Directories", 247, 154, 83, 11, BS_AUTORADIOBUTTON | BS_PUSHLIKE});
    return out;
}

// A name such as "#114" is the Windows notation for the integer resource id 114. The texts in
// angle brackets are expected unchanged, since these dialogs are created without an object that
// could replace them.
const Template kTemplates[] = {
    {"IDD_MAIN_NOBMP", false, "<IDS_CAPTION>", 254, 186, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     {{1080, "Button", "<IDS_BTN_UNINSTALL>", 93, 165, 73, 14, BS_DEFPUSHBUTTON},
      {1052, "Button", "<IDS_BTN_EXIT>", 173, 165, 73, 14, BS_PUSHBUTTON},
      {1005, "Static", "", 7, 155, 240, 1, SS_ETCHEDHORZ},
      {1003, "Static", "", 7, 7, 240, 140, SS_ETCHEDFRAME}}},
    {"IDD_SELECT", true, "", 210, 140, WS_CHILD,
     {{1084, "Static", "<IDS_SELECT_MSG>", 7, 0, 196, 9, SS_LEFT},
      {1020, "SysListView32", "List1", 7, 10, 196, 88, LVS_REPORT | LVS_AUTOARRANGE | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP},
      {1085, "Static", "<IDS_SELECT_WARNING>", 7, 100, 196, 40, SS_LEFT}}},
    {"IDD_REMOVE", true, "", 240, 140, WS_CHILD | WS_VISIBLE, RemoveRows()},
    {"#114", false, "AboutBox", 210, 118, WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {{IDOK, "Button", "OK", 153, 97, 50, 14, BS_DEFPUSHBUTTON},
      {-1, "Static", "", 7, 7, 0, 0, SS_ICON},
      {-1, "Static", "VELMORA Print Driver UnInstall Tool", 37, 7, 166, 8, SS_LEFT},
      {1115, "Static", "<IDS_ABOUT_LEGAL>", 37, 23, 166, 17, SS_LEFT},
      {-1, "Static", "", 38, 90, 165, 1, SS_ETCHEDHORZ},
      {1020, "SysListView32", "", 37, 41, 166, 43, LVS_REPORT | LVS_NOCOLUMNHEADER}}},
    {"#115", false, "<IDS_LOADING_TITLE>", 205, 64, WS_POPUP | WS_CAPTION,
     {{1082, "Static", "", 7, 7, 0, 0, SS_ICON},
      {1083, "Static", "<IDS_LOADING_MSG>", 39, 7, 160, 24, SS_LEFT},
      {1023, "msctls_progress32", "", 7, 33, 158, 12, 0},
      {1086, "Static", "", 0, 44, 171, 8, SS_LEFT, false}}},
    {"#116", false, "Extra Info - QA DEBUGING TOOL !!!", 337, 172, WS_POPUP | WS_CAPTION | WS_SYSMENU, ExtraInfo()},
};

class Templates : public ::testing::TestWithParam<Template> {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        InitCommonControls();
        // The main window's class is the program's copy of the dialog class.
        WNDCLASSA dialogClass{};
        // Taking over the registered dialog class keeps its window procedure and its extra window
        // bytes, which the dialog manager depends on; just the name changes. A template that names
        // an unregistered class cannot be created.
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = "VLMUninstallWindowClass__";
        ASSERT_NE(0, RegisterClassA(&dialogClass));
    }
    static HWND H(uintptr_t h) { return reinterpret_cast<HWND>(h); }
};

TEST_P(Templates, CreatesEveryControlWhereTheTemplatePutsIt) {
    const Template& t = GetParam();
    HINSTANCE module = GetModuleHandleA(nullptr);
    HWND parent = nullptr;
    if (t.child) parent = CreateDialogParamA(module, "IDD_MAIN_NOBMP", nullptr, CommonDialogProc, 0);
    HWND d = CreateDialogParamA(module, t.name, parent, CommonDialogProc, 0);
    ASSERT_NE(nullptr, d) << GetLastError();

    EXPECT_EQ(t.caption, vsim::WindowText(d));
    RECT client{};
    GetClientRect(d, &client);
    // The template gives the size of the client area, so the window rectangle, which includes
    // caption and frame, is not used. A width of 210 units must give 315 pixels.
    EXPECT_EQ(PxX(t.cx), client.right);
    EXPECT_EQ(PxY(t.cy), client.bottom);
    DWORD style = static_cast<DWORD>(GetWindowLongA(d, GWL_STYLE));
    EXPECT_EQ(t.style, style & t.style);
    // For a popup GetParent returns the owner, and these are created without one.
    EXPECT_EQ(t.child ? parent : nullptr, GetParent(d));

    // The dialog's font is the template's 9-point SimSun.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    ASSERT_EQ(static_cast<int>(sizeof lf), GetObjectA(font, sizeof lf, &lf));
    // A negative height means character height without internal leading: 9 points at 96 dots per
    // inch are 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(-12, lf.lfHeight);
    EXPECT_STREQ("\xE5\xAE\x8B\xE4\xBD\x93", lf.lfFaceName);  // 宋体

    const auto& children = vsim::Current().windows.Find(reinterpret_cast<uintptr_t>(d))->children;
    // Fatal on purpose, because the loop below uses one index for both lists.
    ASSERT_EQ(t.controls.size(), children.size());
    RECT dr{};
    GetWindowRect(d, &dr);
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const Control& c = t.controls[i];
        HWND w = H(children[i]);
        SCOPED_TRACE(std::string(t.name) + " control " + std::to_string(i) + " id " + std::to_string(c.id));
        EXPECT_EQ(c.id, GetDlgCtrlID(w));
        // With -1, GetDlgItem would return the first control that shares the id, which need not be
        // this one.
        if (c.id != -1) {
            EXPECT_EQ(w, GetDlgItem(d, c.id));
        }
        char className[64] = "";
        GetClassNameA(w, className, sizeof className);
        EXPECT_STREQ(c.className, className);
        EXPECT_EQ(c.text, vsim::WindowText(w));
        RECT r{};
        GetWindowRect(w, &r);
        // The offset is taken from the corner of the window rectangle and compared with the
        // template position unchanged, so the check relies on the simulated client area starting
        // at that corner, also in dialogs with a caption.
        EXPECT_EQ(PxX(c.x), r.left - dr.left);
        EXPECT_EQ(PxY(c.y), r.top - dr.top);
        if (c.cx) {
            EXPECT_EQ(PxX(c.cx), r.right - r.left);
            EXPECT_EQ(PxY(c.cy), r.bottom - r.top);
        } else {
            // Icon 1 at the icon size.
            EXPECT_EQ(32, r.right - r.left);
            EXPECT_EQ(32, r.bottom - r.top);
            EXPECT_EQ(reinterpret_cast<LRESULT>(LoadIconA(module, MAKEINTRESOURCEA(IDI_PROGRAM))),
                      SendMessageA(w, STM_GETICON, 0, 0));
        }
        DWORD cs = static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE));
        // Bits beyond the listed ones are accepted, so the window may have styles that the table
        // does not mention.
        EXPECT_EQ(c.style, cs & c.style);
        if (std::string(c.className) == "Button") {
            // The button type is a number and not a set of bits: BS_AUTORADIOBUTTON is 9 and
            // contains BS_DEFPUSHBUTTON, which is 1, so the bit test above would accept the wrong
            // type. The whole type field has to match.
            EXPECT_EQ(c.style & BS_TYPEMASK, cs & BS_TYPEMASK);
        }
        if (std::string(c.className) == "Static") {
            // SS_LEFT is 0 and passes the bit test for whatever kind of static was created;
            // comparing the type field catches that.
            EXPECT_EQ(c.style & SS_TYPEMASK, cs & SS_TYPEMASK);
        }
        EXPECT_EQ(c.visible, (cs & WS_VISIBLE) != 0);
        // Every control has the dialog's font.
        EXPECT_EQ(reinterpret_cast<LRESULT>(font), SendMessageA(w, WM_GETFONT, 0, 0));
    }
    // Enter means the default push button, IDOK without one.
    int defaultId = IDOK;
    for (const auto& c : t.controls)
        if (std::string(c.className) == "Button" && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defaultId = c.id;
    // The reply packs the button's id in the low word and the DC_HASDEFID mark in the high word.
    // The main dialog is expected to answer with 1080, and #115, which has no button, with IDOK.
    EXPECT_EQ(MAKELONG(defaultId, DC_HASDEFID), SendMessageA(d, DM_GETDEFID, 0, 0));
    DestroyWindow(d);
    // The page goes first: destroying the parent would destroy its children too and leave d
    // pointing to no window.
    if (parent) DestroyWindow(parent);
}

INSTANTIATE_TEST_SUITE_P(All, Templates, ::testing::ValuesIn(kTemplates),
                         [](const ::testing::TestParamInfo<Template>& p) {
                             // GoogleTest does not allow # in a test name, so "#114" becomes
                             // "T114".
                             std::string n = p.param.name[0] == '#' ? std::string("T") + (p.param.name + 1) : p.param.name;
                             return n;
                         });

TEST(TemplateLookup, MissingTemplateOrParentFailsAsWindowsDoes) {
    vsim::Install(vsim::Machine::Fresh());
    // Clears an older error, so that the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(-1, DialogBoxParamA(GetModuleHandleA(nullptr), "IDD_NOTHING", nullptr, CommonDialogProc, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    // The failed call must not leave a half-created top-level window behind.
    EXPECT_TRUE(vsim::Current().windows.top.empty());
    // A page needs a parent.
    EXPECT_EQ(nullptr, CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_SELECT", nullptr, CommonDialogProc, 0));
}

}  // namespace
