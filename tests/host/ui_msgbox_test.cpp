// Message boxes answered by the scripted user, their records, their message loop that
// keeps timers firing, and the string table behind LoadStringA.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"

namespace {

std::string Text(UINT id) {
    char buffer[512];
    LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    return buffer;
}

class UiMessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { vsim::Install(vsim::Machine::Fresh()); }
    vsim::UiState& U() { return vsim::Ui(); }
};

struct DefaultCase {
    UINT flags;
    int answer;
};

class DefaultButtons : public UiMessageBoxes, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultButtons, WithoutScriptTheDefaultButtonAnswers) {
    EXPECT_EQ(GetParam().answer, MessageBoxA(nullptr, "text", "caption", GetParam().flags));
    ASSERT_EQ(1u, U().messageBoxes.size());
    const auto& box = U().messageBoxes[0];
    EXPECT_EQ("text", box.text);
    EXPECT_EQ("caption", box.caption);
    EXPECT_EQ(GetParam().flags, box.flags);
    EXPECT_EQ(GetParam().answer, box.answer);
    EXPECT_FALSE(box.scripted);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DefaultButtons,
                         ::testing::Values(DefaultCase{MB_OK | MB_ICONERROR, IDOK}, DefaultCase{MB_YESNO, IDYES},
                                           DefaultCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                                           DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                                           DefaultCase{MB_OKCANCEL | MB_DEFBUTTON4, IDOK},
                                           DefaultCase{MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL}));

TEST_F(UiMessageBoxes, ScriptedAnswersMatchByIdTextOrFormat) {
    U().AnswerMessageBox(IDS_STOP_QUESTION, IDYES, 1);
    U().AnswerMessageBox(IDS_DEFAULT_GONE_NEW, IDCANCEL);
    U().AnswerMessageBox("exact words", IDNO);
    U().user.defaultAnswer = IDNO;
    std::string stop = Text(IDS_STOP_QUESTION);
    EXPECT_EQ(IDYES, MessageBoxA(nullptr, stop.c_str(), "c", MB_YESNO | MB_DEFBUTTON2));
    // The id's answer was for once; then the default applies.
    EXPECT_EQ(IDNO, MessageBoxA(nullptr, stop.c_str(), "c", MB_YESNO));
    // A string used as a format matches what it formats.
    char formatted[512];
    wsprintfA(formatted, Text(IDS_DEFAULT_GONE_NEW).c_str(), "Velmora Laser");
    EXPECT_EQ(IDCANCEL, MessageBoxA(nullptr, formatted, "c", MB_OKCANCEL));
    // An answer that is not one of the box's buttons is passed over.
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, formatted, "c", MB_OK));
    EXPECT_EQ(IDNO, MessageBoxA(nullptr, "exact words", "c", MB_YESNO));
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "exact words!", "c", MB_OK));

    ASSERT_EQ(6u, U().messageBoxes.size());
    EXPECT_EQ(static_cast<unsigned>(IDS_STOP_QUESTION), U().messageBoxes[0].textId);
    EXPECT_TRUE(U().messageBoxes[0].scripted);
    EXPECT_FALSE(U().messageBoxes[1].scripted);
    EXPECT_EQ(static_cast<unsigned>(IDS_DEFAULT_GONE_NEW), U().messageBoxes[2].textId);
    EXPECT_EQ(0u, U().messageBoxes[4].textId);
}

// A timer tick that shows a box, guarded as the program's ticks are.
int g_ticks = 0, g_ignored = 0;
bool g_inTick = false;
LRESULT CALLBACK Ticker(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        if (g_inTick) {
            ++g_ignored;
            return 0;
        }
        g_inTick = true;
        if (++g_ticks == 1) MessageBoxA(hWnd, "during a tick", "c", MB_OK);
        if (g_ticks == 3) {
            KillTimer(hWnd, wParam);
            PostQuitMessage(0);
        }
        g_inTick = false;
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

TEST_F(UiMessageBoxes, TheBoxsLoopKeepsDispatchingWhileTheUserReads) {
    g_ticks = g_ignored = 0;
    U().user.readingTime = 1000;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Ticker;
    wc.lpszClassName = "Ticker";
    ASSERT_NE(0, RegisterClassA(&wc));
    HWND w = CreateWindowExA(0, "Ticker", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetTimer(w, 1, 200, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
    ASSERT_EQ(1u, U().messageBoxes.size());
    const auto& box = U().messageBoxes[0];
    EXPECT_EQ(1000u, box.closed - box.opened);
    // Five ticks fell due while the box was open; the guard turned them away.
    EXPECT_EQ(5, g_ignored);
    EXPECT_EQ(3, g_ticks);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w), box.owner);
}

// What a window sees of the box when the box's loop hands it a posted message.
struct Glimpse {
    bool got = false;
    bool ownerEnabled = true;
    HWND box = nullptr;
} g_glimpse;
HWND g_owner = nullptr;
LRESULT CALLBACK Looker(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 2) {
        g_glimpse.got = true;
        g_glimpse.ownerEnabled = IsWindowEnabled(g_owner) != FALSE;
        g_glimpse.box = FindWindowA("#32770", "caption of the box");
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

TEST_F(UiMessageBoxes, TheBoxIsAWindowThatDisablesItsOwnerWhileOpen) {
    g_glimpse = Glimpse();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Looker;
    wc.lpszClassName = "Looker";
    ASSERT_NE(0, RegisterClassA(&wc));
    g_owner = CreateWindowExA(0, "Looker", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "Looker", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, g_owner, nullptr, nullptr, nullptr);
    PostMessageA(g_owner, WM_USER + 2, 0, 0);
    EXPECT_EQ(IDOK, MessageBoxA(child, "owned", "caption of the box", MB_OK));
    ASSERT_TRUE(g_glimpse.got);
    EXPECT_FALSE(g_glimpse.ownerEnabled);
    ASSERT_NE(nullptr, g_glimpse.box);
    EXPECT_FALSE(IsWindow(g_glimpse.box));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_owner),
              vsim::Current().windows.Record(reinterpret_cast<uintptr_t>(g_glimpse.box))->owner);
    EXPECT_TRUE(IsWindowEnabled(g_owner));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(child), U().messageBoxes[0].owner);
}

TEST_F(UiMessageBoxes, BadArgumentsFailAsWindowsDoes) {
    SetLastError(0);
    EXPECT_EQ(0, MessageBoxA(reinterpret_cast<HWND>(0x4242), "t", "c", MB_OK));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    EXPECT_EQ(0, MessageBoxA(nullptr, "t", "c", 7));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE), GetLastError());
    EXPECT_TRUE(U().messageBoxes.empty());
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, nullptr, nullptr, MB_OK));
    EXPECT_EQ("Error", U().messageBoxes[0].caption);
    EXPECT_EQ("", U().messageBoxes[0].text);
}

TEST_F(UiMessageBoxes, AnswersComeFromMachineFiles) {
    auto m = vsim::Machine::FromJson(nlohmann::json::parse(R"({"windows": {"user": {
        "defaultAnswer": "IDNO", "readingTime": 0,
        "answers": [{"id": 202, "answer": "IDYES", "times": 1}, {"text": "hello", "answer": 1}]}}})"));
    vsim::Install(std::move(m));
    EXPECT_EQ(IDYES, MessageBoxA(nullptr, Text(IDS_STOP_QUESTION).c_str(), "c", MB_YESNO));
    EXPECT_EQ(IDNO, MessageBoxA(nullptr, Text(IDS_STOP_QUESTION).c_str(), "c", MB_YESNO));
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "hello", "c", MB_OKCANCEL));
    nlohmann::json saved = vsim::Current().ToJson();
    EXPECT_EQ(3u, saved["windows"]["messageBoxes"].size());
    EXPECT_EQ("IDNO", saved["windows"]["messageBoxes"][1]["answer"]);
    EXPECT_EQ(0, saved["windows"]["user"]["answers"][0]["times"]);
}

// --- LoadStringA ---

struct CutCase {
    UINT id;
    int size;
    int length;  // bytes copied
};

class StringCuts : public UiMessageBoxes, public ::testing::WithParamInterface<CutCase> {};

TEST_P(StringCuts, LoadStringCutsWholeCharactersToTheBuffer) {
    const CutCase& c = GetParam();
    std::string full = Text(c.id);
    std::vector<char> buffer(static_cast<size_t>(c.size) + 4, '#');
    EXPECT_EQ(c.length, LoadStringA(GetModuleHandleA(nullptr), c.id, buffer.data(), c.size));
    EXPECT_EQ(full.substr(0, static_cast<size_t>(c.length)), std::string(buffer.data()));
    EXPECT_EQ('#', buffer[static_cast<size_t>(c.size)]);
}

// String 161 is five characters of three bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, StringCuts,
                         ::testing::Values(CutCase{IDS_CAPTION, 16, 15}, CutCase{IDS_CAPTION, 15, 12},
                                           CutCase{IDS_CAPTION, 4, 3}, CutCase{IDS_CAPTION, 3, 0},
                                           CutCase{IDS_CAPTION, 1, 0}, CutCase{IDS_TRANSLATOR_MARKER, 10, 9}));

TEST_F(UiMessageBoxes, MissingStringsAreEmpty) {
    char buffer[8] = "xxxxxxx";
    SetLastError(0);
    EXPECT_EQ(0, LoadStringA(GetModuleHandleA(nullptr), 4242, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    EXPECT_EQ(0, LoadStringA(GetModuleHandleA(nullptr), IDS_CAPTION, nullptr, 10));
}

}  // namespace
