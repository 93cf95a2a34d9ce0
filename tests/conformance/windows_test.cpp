// Window lookup, window classes and messages, as the program uses them to find its first
// instance, to copy the dialog class and to ask other programs to close. Everything but
// the last test works without a display: the test's own windows are message-only ones.
#include <cstring>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Seen> g_seen;

// Records every message of the test's windows, then answers as any window does.
LRESULT CALLBACK Recorder(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({msg, wParam, lParam});
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

bool SawMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    for (const auto& s : g_seen)
        if (s.msg == msg && s.wParam == wParam && s.lParam == lParam) return true;
    return false;
}

size_t IndexOf(UINT msg) {
    for (size_t i = 0; i < g_seen.size(); ++i)
        if (g_seen[i].msg == msg) return i;
    return g_seen.size();
}

class WindowsConformance : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        g_seen.clear();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        unique_ = std::string("VuinstConf_") + info->name();
    }
    void TearDown() override {
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        if (registered_) UnregisterClassA(unique_.c_str(), GetModuleHandleA(nullptr));
        Conformance::TearDown();
    }

    // A name no other program uses.
    const std::string& Unique() const { return unique_; }

    // Registers the recording class under the unique name.
    void RegisterRecorder() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Recorder;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = unique_.c_str();
        ASSERT_NE(0, RegisterClassA(&wc)) << "error " << GetLastError();
        registered_ = true;
    }

    HWND Create(HWND parent, const char* title) {
        HWND w = CreateWindowExA(0, unique_.c_str(), title, WS_OVERLAPPED, 0, 0, 100, 80, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        if (w) windows_.push_back(w);
        return w;
    }

    // Dispatches the queued messages of one window.
    static void Pump(HWND w) {
        MSG m;
        while (PeekMessageA(&m, w, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }

private:
    std::string unique_;
    bool registered_ = false;
    std::vector<HWND> windows_;
};

TEST_F(WindowsConformance, FindWindowOfAbsentClassOrTitleIsNull) {
    const std::string absent = Unique() + "_absent";
    struct Case {
        const char* cls;
        const char* title;
    } cases[] = {{absent.c_str(), nullptr}, {nullptr, absent.c_str()}, {absent.c_str(), absent.c_str()}};
    for (const auto& c : cases)
        EXPECT_EQ(nullptr, FindWindowA(c.cls, c.title)) << (c.cls ? c.cls : "-") << " / " << (c.title ? c.title : "-");
}

TEST_F(WindowsConformance, RegisteredMessageIsTheSameForAnyCase) {
    const std::string name = Unique() + "Close";
    UINT id = RegisterWindowMessageA(name.c_str());
    ASSERT_NE(0u, id) << "error " << GetLastError();
    EXPECT_GE(id, 0xC000u);
    EXPECT_LE(id, 0xFFFFu);
    std::string lower = name, upper = name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    EXPECT_EQ(id, RegisterWindowMessageA(lower.c_str()));
    EXPECT_EQ(id, RegisterWindowMessageA(upper.c_str()));
    EXPECT_NE(id, RegisterWindowMessageA((name + "2").c_str()));

    SetLastError(0);
    EXPECT_EQ(0u, RegisterWindowMessageA(""));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(WindowsConformance, DialogClassIsASystemClass) {
    WNDCLASSA byName{}, byAtom{};
    BOOL atom = GetClassInfoA(nullptr, "#32770", &byName);
    ASSERT_NE(0, atom) << "error " << GetLastError();
    EXPECT_NE(nullptr, byName.lpfnWndProc);
    // A class that dialogs are made of needs room for the dialog's own data.
    EXPECT_GE(byName.cbWndExtra, DLGWINDOWEXTRA);
    EXPECT_EQ(atom, GetClassInfoA(nullptr, MAKEINTATOM(32770), &byAtom));
    EXPECT_EQ(byName.lpfnWndProc, byAtom.lpfnWndProc);

    WNDCLASSA missing{};
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoA(nullptr, (Unique() + "_missing").c_str(), &missing));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST), GetLastError());
}

// The program registers its main window's class as a copy of the dialog class, with the
// module the copy came with (none).
TEST_F(WindowsConformance, CopyOfTheDialogClassRegistersOnceForTheProgram) {
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &wc));
    wc.lpszClassName = Unique().c_str();
    ASSERT_NE(0, RegisterClassA(&wc)) << "error " << GetLastError();

    SetLastError(0);
    EXPECT_EQ(0, RegisterClassA(&wc));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS), GetLastError());

    // Without a module it became the program's class: found with the program's module.
    HMODULE program = GetModuleHandleA(nullptr);
    WNDCLASSA copy{};
    ASSERT_TRUE(GetClassInfoA(program, Unique().c_str(), &copy)) << "error " << GetLastError();
    EXPECT_EQ(wc.lpfnWndProc, copy.lpfnWndProc);
    EXPECT_EQ(wc.cbWndExtra, copy.cbWndExtra);
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoA(nullptr, Unique().c_str(), &copy));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST), GetLastError());

    EXPECT_TRUE(UnregisterClassA(Unique().c_str(), program));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA(Unique().c_str(), program));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST), GetLastError());
}

TEST_F(WindowsConformance, DesktopWindowBelongsToTheSystem) {
    HWND desktop = GetDesktopWindow();
    ASSERT_NE(nullptr, desktop);
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_TRUE(IsWindowVisible(desktop));
    char name[32] = {};
    EXPECT_EQ(6, GetClassNameA(desktop, name, sizeof name));
    EXPECT_STREQ("#32769", name);
    // A short buffer gets as much as fits with the terminating zero.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(2, GetClassNameA(desktop, name, 3));
    EXPECT_STREQ("#3", name);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(desktop, &r));
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_GT(r.right, 0);
    EXPECT_GT(r.bottom, 0);

    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(desktop));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_TRUE(IsWindow(desktop));
}

TEST_F(WindowsConformance, CreatingWithoutAClassOrParentFails) {
    struct Case {
        const char* what;
        DWORD style;
        HWND parent;
        DWORD error;
    } cases[] = {
        // Wine reports a missing class as ERROR_CLASS_DOES_NOT_EXIST; Windows documents
        // ERROR_CANNOT_FIND_WND_CLASS.
        {"unknown class", 0, nullptr,
         static_cast<DWORD>(RunningUnderWine() ? ERROR_CLASS_DOES_NOT_EXIST : ERROR_CANNOT_FIND_WND_CLASS)},
        {"child without parent", WS_CHILD, nullptr, static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD)},
    };
    RegisterRecorder();
    for (const auto& c : cases) {
        std::string cls = c.style & WS_CHILD ? Unique() : Unique() + "_missing";
        SetLastError(0);
        EXPECT_EQ(nullptr, CreateWindowExA(0, cls.c_str(), "x", c.style, 0, 0, 10, 10, c.parent, nullptr,
                                           GetModuleHandleA(nullptr), nullptr))
            << c.what;
        EXPECT_EQ(c.error, GetLastError()) << c.what;
    }
}

TEST_F(WindowsConformance, MessagesToThreadQueueKeepTheirParameters) {
    UINT id = RegisterWindowMessageA((Unique() + "Msg").c_str());
    ASSERT_NE(0u, id);
    ASSERT_TRUE(PostMessageA(nullptr, id, 5, 6));
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, id, id, PM_NOREMOVE));
    EXPECT_EQ(nullptr, m.hwnd);
    EXPECT_EQ(id, m.message);
    EXPECT_EQ(5u, m.wParam);
    EXPECT_EQ(6, m.lParam);
    // A range that leaves it out does not see it; removing takes it off the queue.
    EXPECT_FALSE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), id + 1, id + 2, PM_REMOVE));
    EXPECT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), id, id, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, id, id, PM_REMOVE));

    PostQuitMessage(3);
    EXPECT_EQ(0, GetMessageA(&m, nullptr, WM_QUIT, WM_QUIT));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), m.message);
    EXPECT_EQ(3u, m.wParam);
}

TEST_F(WindowsConformance, OwnWindowReceivesCloseAndPostedMessagesThroughItsProcedure) {
    RegisterRecorder();
    HWND w = Create(HWND_MESSAGE, "Conformance Listener");
    ASSERT_NE(nullptr, w) << "error " << GetLastError();
    char text[128] = {};
    EXPECT_EQ(static_cast<int>(Unique().size()), GetClassNameA(w, text, sizeof text));
    EXPECT_EQ(Unique(), text);
    EXPECT_EQ(20, GetWindowTextA(w, text, sizeof text));
    EXPECT_STREQ("Conformance Listener", text);
    // Message-only windows are found when the search names no parent, or HWND_MESSAGE.
    EXPECT_EQ(w, FindWindowExA(HWND_MESSAGE, nullptr, Unique().c_str(), nullptr));
    EXPECT_EQ(w, FindWindowA(Unique().c_str(), nullptr));
    EXPECT_EQ(w, FindWindowA(nullptr, "conformance LISTENER"));

    // A posted message waits in the queue until it is dispatched.
    UINT id = RegisterWindowMessageA((Unique() + "Msg").c_str());
    g_seen.clear();
    ASSERT_TRUE(PostMessageA(w, id, 1, 2));
    EXPECT_FALSE(SawMessage(id, 1, 2));
    Pump(w);
    EXPECT_TRUE(SawMessage(id, 1, 2));

    // WM_CLOSE reaches the procedure with its parameters; the default handling destroys it.
    g_seen.clear();
    EXPECT_EQ(0, SendMessageA(w, WM_CLOSE, 0, 7));
    EXPECT_TRUE(SawMessage(WM_CLOSE, 0, 7));
    EXPECT_LT(IndexOf(WM_CLOSE), IndexOf(WM_DESTROY));
    EXPECT_LT(IndexOf(WM_DESTROY), IndexOf(WM_NCDESTROY));
    EXPECT_LT(IndexOf(WM_NCDESTROY), g_seen.size());
    EXPECT_FALSE(IsWindow(w));

    // The handle is dead now.
    SetLastError(0);
    EXPECT_EQ(0, SendMessageA(w, WM_CLOSE, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(w, id, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    // Wine answers a dead handle given to DestroyWindow with ERROR_ACCESS_DENIED, as for
    // another thread's window; Windows documents ERROR_INVALID_WINDOW_HANDLE.
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(static_cast<DWORD>(RunningUnderWine() ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE),
              GetLastError());
}

// The lookup and broadcast that address other programs, tried on a hidden top-level
// window of the test's own.
TEST_F(WindowsConformance, HiddenTopLevelWindowIsFoundAndGetsTheBroadcast) {
    RegisterRecorder();
    HWND w = Create(nullptr, "Conformance Sibling");
    if (!w && RunningUnderWine()) GTEST_SKIP() << "Wine without a display driver creates no top-level window";
    ASSERT_NE(nullptr, w) << "error " << GetLastError();
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(w, FindWindowA(Unique().c_str(), nullptr));
    EXPECT_EQ(w, FindWindowA(Unique().c_str(), "conformance sibling"));
    EXPECT_EQ(nullptr, FindWindowA(Unique().c_str(), "Conformance"));

    UINT id = RegisterWindowMessageA((Unique() + "Close").c_str());
    g_seen.clear();
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, id, 3, 4));
    Pump(w);
    EXPECT_TRUE(SawMessage(id, 3, 4));

    g_seen.clear();
    EXPECT_EQ(0, SendMessageA(w, WM_CLOSE, 0, 1));
    EXPECT_TRUE(SawMessage(WM_CLOSE, 0, 1));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(nullptr, FindWindowA(Unique().c_str(), nullptr));
}

}  // namespace
