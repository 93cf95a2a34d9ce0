// The simulated window manager: other programs' windows that record what they receive and
// close or stay, broadcasts, the program's own windows and queue, and the machine file form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

using vsim::CloseReaction;
using vsim::Delivery;

std::vector<std::pair<HWND, UINT>> g_calls;

LRESULT CALLBACK Logger(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_calls.push_back({hWnd, msg});
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

class SimWindows : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        g_calls.clear();
    }
    vsim::WindowsState& S() { return vsim::Current().windows; }
    static HWND H(uintptr_t h) { return reinterpret_cast<HWND>(h); }
    static uintptr_t Raw(HWND h) { return reinterpret_cast<uintptr_t>(h); }

    void RegisterLogger(const char* name = "Logger") {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Logger;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = name;
        ASSERT_NE(0, RegisterClassA(&wc));
    }
    HWND Own(HWND parent = nullptr, DWORD style = 0, const char* title = "Own") {
        return CreateWindowExA(0, "Logger", title, style, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
    }
    std::vector<UINT> Calls(HWND w) const {
        std::vector<UINT> out;
        for (const auto& c : g_calls)
            if (c.first == w) out.push_back(c.second);
        return out;
    }
};

TEST_F(SimWindows, SiblingsGetWmCloseWithTheirLongParameterAndCloseOrStay) {
    struct Case {
        const char* cls;
        LPARAM lParam;
        CloseReaction reaction;
    } cases[] = {{"VLMStatusClass_0N", 0, CloseReaction::Close},
                 {"QPSD0N", 1, CloseReaction::Close},
                 {"JMsgPopClass0N", 0, CloseReaction::Ignore}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        SetUp();
        uintptr_t h = S().AddOtherWindow(c.cls, "Sibling", c.reaction);
        // A second window of the class lies behind the first: only the first is addressed.
        uintptr_t behind = S().AddOtherWindow(c.cls, "Behind", c.reaction);
        HWND found = FindWindowA(c.cls, nullptr);
        ASSERT_EQ(H(h), found);
        EXPECT_EQ(0, SendMessageA(found, WM_CLOSE, 0, c.lParam));

        bool closes = c.reaction == CloseReaction::Close;
        EXPECT_EQ(!closes, IsWindow(found) != FALSE);
        EXPECT_EQ(closes ? H(behind) : found, FindWindowA(c.cls, nullptr));
        auto got = S().Received(h);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(static_cast<uint32_t>(WM_CLOSE), got[0].msg);
        EXPECT_EQ(0u, got[0].wParam);
        EXPECT_EQ(c.lParam, got[0].lParam);
        EXPECT_EQ(Delivery::Sent, got[0].how);
        EXPECT_EQ(closes ? 1u : 0u, S().closed.size());
        EXPECT_TRUE(S().Received(behind).empty());
    }
}

TEST_F(SimWindows, PostedBroadcastReachesEveryTopLevelWindowOnly) {
    RegisterLogger();
    uintptr_t a = S().AddOtherWindow("SdStatusWindowClass_", "A");
    uintptr_t b = S().AddOtherWindow("VLMPSMCClass0N", "B", CloseReaction::Ignore);
    uintptr_t child = S().AddOtherChild(a, "Button", "OK");
    HWND own = Own();
    HWND listener = Own(HWND_MESSAGE);
    ASSERT_TRUE(own && listener);

    UINT id = RegisterWindowMessageA("VUninstClose0N");
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, id, 0, 0));
    for (uintptr_t h : {a, b}) {
        auto got = S().Received(h);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(id, got[0].msg);
        EXPECT_EQ(Delivery::Posted, got[0].how);
        EXPECT_TRUE(got[0].broadcast);
    }
    EXPECT_TRUE(S().Received(child).empty());
    EXPECT_TRUE(IsWindow(H(a)));  // WM_CLOSE reactions do not apply to other messages

    // The own top-level window gets it through its queue; the message-only one not at all.
    g_calls.clear();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_EQ(std::vector<UINT>{id}, Calls(own));
    EXPECT_TRUE(Calls(listener).empty());
}

TEST_F(SimWindows, ProgramThatClosesOnTheBroadcastMessageGoes) {
    uintptr_t h = S().AddOtherWindow("GuiseHelper", "Helper", CloseReaction::Ignore);
    S().Find(h)->closesOn.push_back(S().RegisterMessage("VUninstClose0N"));
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("vuninstclose0n"), 0, 0));
    EXPECT_FALSE(IsWindow(H(h)));
    ASSERT_EQ(1u, S().closed.size());
    EXPECT_EQ(1u, S().Received(h).size());
}

TEST_F(SimWindows, WinIniChangeBroadcastIsRecordedWithItsText) {
    struct Case {
        const char* text;
        bool timed;
    } cases[] = {{"windows", true}, {nullptr, true}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "no text") + (c.timed ? ", timed" : ", sent"));
        SetUp();
        uintptr_t a = S().AddOtherWindow("Progman", "Program Manager");
        uintptr_t b = S().AddOtherWindow("Shell_TrayWnd", "");
        LPARAM text = reinterpret_cast<LPARAM>(c.text);
        if (c.timed) {
            DWORD_PTR result = 0;
            EXPECT_TRUE(SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, text, SMTO_NORMAL, 1000, &result));
        } else {
            SendMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, text);
        }
        for (uintptr_t h : {a, b}) {
            auto got = S().Received(h);
            ASSERT_EQ(1u, got.size());
            EXPECT_EQ(static_cast<uint32_t>(WM_WININICHANGE), got[0].msg);
            EXPECT_EQ(c.timed ? Delivery::Timed : Delivery::Sent, got[0].how);
            EXPECT_TRUE(got[0].broadcast);
            EXPECT_EQ(0, got[0].lParam);
            EXPECT_EQ(c.text != nullptr, got[0].lParamText.has_value());
            if (c.text) {
                EXPECT_EQ(c.text, *got[0].lParamText);
            }
            EXPECT_EQ(c.timed ? 1000u : 0u, got[0].timeout);
        }
    }
}

TEST_F(SimWindows, TextMessagesCannotBePostedToOtherPrograms) {
    uintptr_t h = S().AddOtherWindow("Progman", "Program Manager");
    static const char text[] = "windows";
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(text)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY), GetLastError());
    EXPECT_FALSE(PostMessageA(H(h), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
    EXPECT_TRUE(S().Received(h).empty());
}

TEST_F(SimWindows, SecondStartBringsTheFirstInstanceForward) {
    S().AddOtherWindow("Notepad", "Untitled");
    uintptr_t first = S().AddOtherWindow("VLMUninstallWindowClass__", "Printer Uninstall");
    S().Find(first)->style = vsim::kWsMinimize;  // hidden and minimized, behind Notepad

    HWND w = FindWindowA("VLMUninstallWindowClass__", nullptr);
    ASSERT_EQ(H(first), w);
    EXPECT_FALSE(ShowWindow(w, SW_SHOWDEFAULT));  // it was hidden
    EXPECT_TRUE(BringWindowToTop(w));
    EXPECT_TRUE(SetForegroundWindow(w));

    const vsim::Window* rec = S().Find(first);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(0u, rec->style & vsim::kWsMinimize);
    EXPECT_EQ("SW_SHOWDEFAULT", rec->showCommand);
    EXPECT_EQ(first, S().top.front());
    EXPECT_EQ(w, GetForegroundWindow());
    EXPECT_TRUE(rec->received.empty());
}

TEST_F(SimWindows, OtherProgramsWindowsAnswerButCannotBeDestroyed) {
    uintptr_t h = S().AddOtherWindow("SpoolProcessClass", "Spool Process", CloseReaction::Close, 42);
    EXPECT_EQ(42, SendMessageA(H(h), WM_USER + 5, 1, 2));
    char title[6];
    EXPECT_EQ(5, SendMessageA(H(h), WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title)));
    EXPECT_STREQ("Spool", title);
    EXPECT_EQ(5, GetWindowTextA(H(h), title, sizeof title));

    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(H(h)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_TRUE(IsWindow(H(h)));
    SetLastError(0);
    EXPECT_EQ(0, GetWindowLongPtrA(H(h), GWLP_WNDPROC));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ(2u, S().Received(h).size());  // GetWindowTextA reads the text without a message
}

TEST_F(SimWindows, FindWindowMatchesClassAndTitleIgnoringCaseInZOrder) {
    uintptr_t a = S().AddOtherWindow("QbridgeWClass0N", "Bridge");
    uintptr_t b = S().AddOtherWindow("QbridgeWClass0N", "Second");
    S().AddOtherChild(a, "Hidden child", "Child");
    EXPECT_EQ(H(a), FindWindowA("qbridgewclass0n", nullptr));
    EXPECT_EQ(H(b), FindWindowA(nullptr, "SECOND"));
    EXPECT_EQ(H(b), FindWindowExA(nullptr, H(a), "QbridgeWClass0N", nullptr));
    EXPECT_EQ(nullptr, FindWindowA("Hidden child", nullptr));  // child windows are not top-level
    EXPECT_EQ(nullptr, FindWindowA("QbridgeWClass0N", ""));
    BringWindowToTop(H(b));
    EXPECT_EQ(H(b), FindWindowA("QbridgeWClass0N", nullptr));
    EXPECT_EQ((std::vector<uintptr_t>{b, a}), S().FindByClass("QBRIDGEWCLASS0N"));
}

TEST_F(SimWindows, SentMessagesRunAtOncePostedOnesWhenDispatched) {
    RegisterLogger();
    HWND w = Own();
    ASSERT_NE(nullptr, w);
    g_calls.clear();
    SendMessageA(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(std::vector<UINT>{WM_USER + 1}, Calls(w));

    g_calls.clear();
    PostMessageA(w, WM_USER + 2, 0, 0);
    PostMessageA(w, WM_USER + 3, 0, 0);
    PostQuitMessage(7);
    EXPECT_TRUE(Calls(w).empty());
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    EXPECT_EQ((std::vector<UINT>{WM_USER + 2, WM_USER + 3}), Calls(w));
    EXPECT_EQ(7u, m.wParam);  // WM_QUIT after the posted messages

    // An empty queue that nothing can fill ends the wait instead of hanging; a waiting
    // source (a timer) may post first.
    int ticks = 0;
    S().waitForMessage = [&] {
        if (ticks == 2) return false;
        PostMessageA(w, WM_TIMER, ++ticks, 0);
        return true;
    };
    g_calls.clear();
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    EXPECT_EQ((std::vector<UINT>{WM_TIMER, WM_TIMER}), Calls(w));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), m.message);
}

TEST_F(SimWindows, CreatingAndDestroyingOwnWindows) {
    RegisterLogger();
    struct Case {
        const char* what;
        const char* cls;
        DWORD style;
        HWND parent;
        DWORD error;
    } failures[] = {{"unknown class", "Nothing", 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
                    {"child without parent", "Logger", WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
                    {"dead parent", "Logger", WS_CHILD, H(0x7777770), ERROR_INVALID_WINDOW_HANDLE}};
    for (const auto& c : failures) {
        SetLastError(0);
        EXPECT_EQ(nullptr, CreateWindowExA(0, c.cls, "", c.style, 0, 0, 1, 1, c.parent, nullptr, nullptr, nullptr))
            << c.what;
        EXPECT_EQ(c.error, GetLastError()) << c.what;
    }

    HWND main = Own(nullptr, WS_VISIBLE, "Main");
    HWND child = CreateWindowExA(0, "Logger", "Child", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, main,
                                 reinterpret_cast<HMENU>(1003), nullptr, nullptr);
    HWND owned = Own(main, 0, "Owned");
    ASSERT_TRUE(main && child && owned);
    // Shown: told first, then asked about the change of position that shows it.
    EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING}), Calls(main));
    EXPECT_EQ(main, GetParent(child));
    EXPECT_EQ(1003, GetWindowLongPtrA(child, GWLP_ID));
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(60, r.bottom);
    EXPECT_EQ(Raw(main), S().Find(Raw(owned))->owner);
    ShowWindow(main, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));  // hidden with its parent

    // Owned windows go first, then WM_DESTROY down the tree and WM_NCDESTROY back up.
    g_calls.clear();
    EXPECT_EQ(0, SendMessageA(main, WM_CLOSE, 0, 0));
    std::vector<std::pair<HWND, UINT>> expected = {{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {main, WM_DESTROY},
                                                   {child, WM_DESTROY}, {child, WM_NCDESTROY}, {main, WM_NCDESTROY}};
    g_calls.erase(g_calls.begin());  // the WM_CLOSE itself
    EXPECT_EQ(expected, g_calls);
    for (HWND w : {main, child, owned}) EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(S().windows.empty());
    EXPECT_TRUE(S().closed.empty());  // only other programs' windows are kept once gone
}

TEST_F(SimWindows, WindowDataLivesInExtraBytesAndIndexes) {
    RegisterLogger();
    HWND w = Own();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0, SetWindowLongPtrA(w, DWLP_USER, 0x1234));
    EXPECT_EQ(0x1234, GetWindowLongPtrA(w, DWLP_USER));
    EXPECT_EQ(0, SetWindowLongPtrA(w, GWLP_USERDATA, 9));
    EXPECT_EQ(9, GetWindowLongPtrA(w, GWLP_USERDATA));
    for (int bad : {DLGWINDOWEXTRA - 7, -100}) {
        SetLastError(0);
        EXPECT_EQ(0, GetWindowLongPtrA(w, bad)) << bad;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_INDEX), GetLastError()) << bad;
    }
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(Logger), GetWindowLongPtrA(w, GWLP_WNDPROC));
}

TEST_F(SimWindows, ClassesFollowTheirModuleAndTheSimulatedVersion) {
    WNDCLASSA dialog{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialog));
    EXPECT_EQ(DLGWINDOWEXTRA, dialog.cbWndExtra);
    EXPECT_EQ(nullptr, dialog.hInstance);
    dialog.lpszClassName = "VLMUninstallWindowClass__";
    ASSERT_NE(0, RegisterClassA(&dialog));
    const vsim::WindowClass* c = S().FindLocalClass("vlmuninstallwindowclass__", S().programModule);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(30, c->windowExtraBytes);

    // A class with its windows still open stays registered.
    HWND w = CreateWindowExA(0, "VLMUninstallWindowClass__", "Main", 0, 0, 0, 1, 1, nullptr, nullptr,
                             reinterpret_cast<HINSTANCE>(S().programModule), nullptr);
    ASSERT_NE(nullptr, w);
    EXPECT_FALSE(UnregisterClassA("VLMUninstallWindowClass__", nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS), GetLastError());
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("VLMUninstallWindowClass__", nullptr));

    // Windows 95, 98 and Me take at most 40 extra bytes.
    for (const char* version : {"98", "10"}) {
        vsim::Install(vsim::FreshMachine(version));
        WNDCLASSA big{};
        big.lpfnWndProc = DefWindowProcA;
        big.cbWndExtra = 48;
        big.lpszClassName = "Big";
        EXPECT_EQ(std::string(version) == "10", RegisterClassA(&big) != 0) << version;
    }
}

TEST_F(SimWindows, RegisteredMessagesCountUpAndRefuseBadNames) {
    UINT first = RegisterWindowMessageA("VUninstClose0N");
    EXPECT_GE(first, static_cast<UINT>(vsim::kFirstAtom));
    EXPECT_EQ(first + 1, RegisterWindowMessageA("Another"));
    EXPECT_EQ(first, RegisterWindowMessageA("VUNINSTCLOSE0N"));
    EXPECT_EQ("VUninstClose0N", S().MessageName(first));
    for (const std::string& bad : {std::string(), std::string(256, 'x')}) {
        SetLastError(0);
        EXPECT_EQ(0u, RegisterWindowMessageA(bad.c_str())) << bad.size();
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
}

TEST_F(SimWindows, FreshMachineHasOnlyTheDesktopAndSystemClasses) {
    EXPECT_TRUE(S().top.empty());
    EXPECT_TRUE(S().registeredMessages.empty());
    RECT r;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
    EXPECT_EQ(1024, r.right);
    EXPECT_EQ(768, r.bottom);
    EXPECT_EQ(nullptr, FindWindowA(nullptr, nullptr));
    nlohmann::json j = vsim::Current().ToJson()["windows"];
    EXPECT_EQ(nlohmann::json::array(), j["top"]);
    EXPECT_TRUE(j["classes"]["#32770"]["system"].get<bool>());
}

TEST_F(SimWindows, MachineFileNamesWindowsAndMessagesReadably) {
    uintptr_t psd = S().AddOtherWindow("QPSD0N", "PSD");
    S().AddOtherWindow("VLMPSMCClass0N", "PSMC", CloseReaction::Ignore);
    auto before = vsim::Current().ToJson();
    SendMessageA(FindWindowA("QPSD0N", nullptr), WM_CLOSE, 0, 1);
    UINT id = RegisterWindowMessageA("VUninstClose0N");
    PostMessageA(HWND_BROADCAST, id, 0, 0);
    nlohmann::json j = vsim::Current().ToJson()["windows"];

    EXPECT_EQ("VLMPSMCClass0N", j["top"][0]["class"]);
    EXPECT_EQ("ignore", j["top"][0]["reaction"]);
    nlohmann::json posted = {{"msg", "VUninstClose0N"}, {"wParam", 0}, {"lParam", 0}, {"how", "posted"},
                             {"broadcast", true}};
    EXPECT_EQ(posted, j["top"][0]["received"][0]);
    nlohmann::json sent = {{"msg", "WM_CLOSE"}, {"wParam", 0}, {"lParam", 1}, {"how", "sent"}};
    EXPECT_EQ(psd, j["closed"][0]["handle"].get<uintptr_t>());
    EXPECT_EQ(sent, j["closed"][0]["received"][0]);
    EXPECT_EQ(id, j["registeredMessages"]["VUninstClose0N"].get<UINT>());

    auto diff = vsim::Diff(*vsim::Machine::FromJson(before), vsim::Current());
    auto has = [&](const std::string& prefix) {
        for (const auto& line : diff)
            if (line.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("+ windows.registeredMessages.VUninstClose0N")) << ::testing::PrintToString(diff);
    EXPECT_TRUE(has("+ windows.closed[0] ")) << ::testing::PrintToString(diff);
}

TEST_F(SimWindows, MachineFileDescribesWindowsPartiallyAndRoundTrips) {
    nlohmann::json file = {{"windows",
                            {{"screen", {{"width", 1920}}},
                             {"top",
                              {{{"class", "VLMInstallClass__"},
                                {"title", "Setup"},
                                {"reaction", "ignore"},
                                {"closesOn", {"VUninstClose0N"}},
                                {"sendResult", 3},
                                {"foreground", true},
                                {"received", {{{"msg", "WM_USER+103"}, {"wParam", 1}, {"how", "posted"}},
                                              {{"msg", "WM_SETTINGCHANGE"}, {"lParam", "windows"}, {"how", "timed"},
                                               {"timeout", 1000}}}},
                                {"children", {{{"class", "Button"}, {"title", "OK"}, {"id", 1}}}}}}}}}};
    vsim::Install(vsim::Machine::FromJson(file));
    RECT r;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
    EXPECT_EQ(1920, r.right);
    EXPECT_EQ(768, r.bottom);  // the height kept its fresh value
    HWND w = FindWindowA("VLMInstallClass__", "setup");
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(w, GetForegroundWindow());
    EXPECT_EQ(3, SendMessageA(w, WM_NULL, 0, 0));
    HWND button = FindWindowExA(w, nullptr, "Button", nullptr);
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(w, GetParent(button));
    auto got = S().Received(Raw(w));
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(static_cast<uint32_t>(WM_USER + 103), got[0].msg);
    EXPECT_EQ("windows", got[1].lParamText.value_or(""));
    WNDCLASSA dialog{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "#32770", &dialog));  // fresh classes kept

    // The sibling's close message was registered with it; the program gets the same id.
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("VUninstClose0N"), 0, 0));
    EXPECT_FALSE(IsWindow(w));

    auto again = vsim::Machine::FromJson(vsim::Current().ToJson());
    EXPECT_EQ(std::vector<std::string>{}, vsim::Diff(vsim::Current(), *again));
}

TEST_F(SimWindows, BadArgumentsGiveErrorsWithoutWriting) {
    HWND desktop = GetDesktopWindow();
    HWND dead = H(0x7777770);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    SetLastError(0);
    EXPECT_EQ(0, GetWindowTextA(dead, buffer, sizeof buffer));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ(0, GetClassNameA(desktop, buffer + 1, 0));
    EXPECT_EQ('x', buffer[1]);
    SetLastError(0);
    EXPECT_FALSE(GetWindowRect(desktop, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOACCESS), GetLastError());
    SetLastError(0);
    EXPECT_FALSE(ShowWindow(dead, SW_SHOW));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutA(dead, WM_NULL, 0, 0, SMTO_NORMAL, 10, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    MSG m;
    EXPECT_EQ(-1, GetMessageA(&m, dead, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

}  // namespace
