// Windows of the machine: other programs' windows (found by class, recording the messages
// they receive and reacting to WM_CLOSE), the program's own windows with their procedures,
// window classes, registered window messages and the program thread's message queue.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text.h"
#include "ui_state.h"

namespace vsim {

struct Machine;

// Documented window-manager values the model works with.
constexpr uintptr_t kDesktopWindow = 0x10010;  // the handle Windows gives its desktop window
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsDisabled = 0x08000000;
constexpr uint32_t kWsMinimize = 0x20000000;
constexpr uint32_t kWsMaximize = 0x01000000;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kFirstAtom = 0xC000;  // registered messages and named class atoms

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// A procedure of the running program, kept untyped: the host layer casts it back to WNDPROC.
using Procedure = void (*)();

enum class Program { Self, Other };
// What another program does when its window gets WM_CLOSE.
enum class CloseReaction { Close, Ignore };
// How a message reached another program's window: SendMessageA, PostMessageA or
// SendMessageTimeoutA.
enum class Delivery { Sent, Posted, Timed };

// One message the program sent or posted to another program's window.
struct ReceivedMessage {
    uint32_t msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    // Messages whose long parameter is a text (WM_SETTEXT, WM_WININICHANGE): the text, as
    // Windows copies it into the other process; the pointer itself means nothing there.
    std::optional<std::string> lParamText;
    Delivery how = Delivery::Sent;
    bool broadcast = false;  // addressed to HWND_BROADCAST
    uint32_t flags = 0;      // SendMessageTimeoutA only
    uint32_t timeout = 0;    // SendMessageTimeoutA only
    // Order of arrival among all messages other programs received (from 1); program
    // state, not saved.
    uint64_t sequence = 0;
};

struct Window {
    uintptr_t handle = 0;
    std::string className;
    std::string title;
    Program program = Program::Other;
    // Parent of a child window (WS_CHILD); 0 for top-level and message-only windows.
    uintptr_t parent = 0;
    // Owner of a top-level window (the window a dialog belongs to); 0 when none.
    uintptr_t owner = 0;
    bool messageOnly = false;
    uint32_t style = kWsVisible;
    uint32_t exStyle = 0;
    Rect rect;  // screen coordinates
    uintptr_t id = 0;  // control identifier of a child window
    uintptr_t module = 0;
    // Children in z-order, topmost first.
    std::vector<uintptr_t> children;

    // The program's own windows (not saved in machine files).
    Procedure procedure = nullptr;  // none: the default window procedure answers
    intptr_t userData = 0;          // GWLP_USERDATA
    std::vector<uint8_t> extraBytes;  // cbWndExtra of the class
    uintptr_t iconBig = 0, iconSmall = 0;
    bool destroying = false;

    // Other programs' windows.
    CloseReaction reaction = CloseReaction::Close;
    // Further messages (registered ones, by id) on which that program closes the window.
    std::vector<uint32_t> closesOn;
    // What the program's message handler answers to a sent message.
    intptr_t sendResult = 0;
    // The last ShowWindow command the running program applied ("SW_SHOWDEFAULT").
    std::string showCommand;
    std::vector<ReceivedMessage> received;

    bool Own() const { return program == Program::Self; }
    bool Visible() const { return (style & kWsVisible) != 0; }
};

struct WindowClass {
    std::string name;
    uint16_t atom = 0;
    // Classes of the system (dialog box, buttons...): found with any module, or none.
    bool system = false;
    uintptr_t module = 0;
    uint32_t style = 0;
    // None for system classes: the host layer supplies their procedures.
    Procedure procedure = nullptr;
    int32_t classExtraBytes = 0;
    int32_t windowExtraBytes = 0;
    uintptr_t icon = 0, cursor = 0, background = 0;
    std::string menuName;
    uint16_t menuId = 0;  // a menu given by number
};

struct QueuedMessage {
    uintptr_t window = 0;  // 0: a message to the thread itself
    uint32_t msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

struct WindowsState {
    // The desktop window; its rectangle is the screen.
    Window desktop;
    // Every live window but the desktop, by handle.
    std::map<uintptr_t, Window> windows;
    // Top-level windows in z-order, topmost first; message-only windows have no z-order.
    std::vector<uintptr_t> top;
    std::vector<uintptr_t> messageOnly;
    // Other programs' windows that closed, in the order they went, with what they received.
    std::vector<Window> closed;
    // User interface: the program's own windows after they were destroyed, in that order,
    // so that a test can inspect a finished dialog (not saved in machine files).
    std::vector<Window> destroyed;
    uintptr_t foreground = 0;

    std::list<WindowClass> classes;  // a list: GetClassInfoA hands out pointers into records
    std::map<std::string, uint32_t, CiLess> registeredMessages;
    uint32_t nextAtom = kFirstAtom;
    uintptr_t nextHandle = 0x20040;
    // Sequence number of the next message another program's window receives.
    uint64_t nextSequence = 1;
    // Module handle of the running program: a class registered without a module is its.
    uintptr_t programModule = 0x400000;

    // The program thread's message queue (not saved in machine files).
    std::deque<QueuedMessage> queue;
    bool quitPosted = false;
    int32_t quitCode = 0;
    // Called by GetMessageA when the queue is empty; may post messages (timers) and
    // returns false when nothing will arrive any more, which ends the wait with WM_QUIT
    // instead of blocking the only thread forever.
    std::function<bool()> waitForMessage;

    // --- User interface (dialogs, controls, menus, GDI, timers, scripted user; see
    // ui_state.h). Not saved, except the scripted user's answers ("user") and the
    // message boxes shown ("messageBoxes"). SeedFresh points waitForMessage at its Idle.
    UiState ui;

    // --- Builders and queries for tests and machine files. ---

    // Adds a top-level window of another program below the existing ones (a machine is
    // described topmost first). Returns its handle.
    uintptr_t AddOtherWindow(const std::string& className, const std::string& title,
                             CloseReaction reaction = CloseReaction::Close, intptr_t sendResult = 0);
    // Adds a child window of another program under a live window.
    uintptr_t AddOtherChild(uintptr_t parent, const std::string& className, const std::string& title);
    void SetScreen(int32_t width, int32_t height);

    Window* Find(uintptr_t handle);
    const Window* Find(uintptr_t handle) const;
    // A live, closed or destroyed window.
    const Window* Record(uintptr_t handle) const;
    // Live windows of a class (ignoring case): top-level ones in z-order, then message-only
    // ones, then child windows.
    std::vector<uintptr_t> FindByClass(const std::string& className) const;
    // What a live or closed window received; empty for an unknown handle.
    std::vector<ReceivedMessage> Received(uintptr_t handle) const;

    // RegisterWindowMessageA's table: the same name in any case gives the same id.
    uint32_t RegisterMessage(const std::string& name);
    // "WM_CLOSE", "WM_USER+103", a registered name, or the number.
    std::string MessageName(uint32_t msg) const;
    // The reverse; an unknown name is registered (the program that uses it registered it).
    uint32_t MessageFromName(const std::string& name);

    // --- The window table, for the host layer. ---

    uintptr_t NewHandle();
    // Stores a window: a top-level window at the top of the z-order (or at the bottom),
    // a child at the bottom of its parent's children, a message-only window last.
    Window& Insert(Window w, bool atTop);
    // Removes a window with its descendants and the windows it owns; returns the removed
    // records, the window itself first.
    std::vector<Window> Remove(uintptr_t handle);
    // Another program closes its window: it goes, and its record is kept in `closed`.
    void CloseOther(uintptr_t handle);
    // Moves a window to the top of its siblings.
    void BringToTop(uintptr_t handle);
    uintptr_t TopLevelOf(uintptr_t handle) const;
    bool IsDescendant(uintptr_t ancestor, uintptr_t handle) const;
    // Visible with all its ancestors.
    bool IsVisible(uintptr_t handle) const;
    // Records a message to another program's window and applies its reaction; the result
    // is the answer a sent message gets.
    intptr_t DeliverToOther(uintptr_t handle, ReceivedMessage message);

    // Class lookup as CreateWindowExA and GetClassInfoA do it: the module's own classes,
    // then global ones (CS_GLOBALCLASS), then the system's. No module means the system's
    // and global classes only.
    WindowClass* FindClass(const std::string& name, uintptr_t module);
    WindowClass* FindClassByAtom(uint16_t atom);
    // The application class of that name and module, for registration and unregistration.
    WindowClass* FindLocalClass(const std::string& name, uintptr_t module);
    uint16_t ClassAtomFor(const std::string& name);
    // The name an atom stands for: a class or a registered message; "#n" for integer atoms.
    std::optional<std::string> AtomName(uint16_t atom) const;
};

void to_json(nlohmann::json& j, const WindowsState& s);
// Accepts a partial description: "screen" sets the desktop's size; "top", "messageOnly"
// and "closed" replace those lists; "classes" and "registeredMessages" are merged (a null
// class removes it).
void from_json(const nlohmann::json& j, WindowsState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh): the desktop
// of 1024 x 768 pixels, no other program's window, the system classes.
void SeedFresh(Machine& m, WindowsState& s);

}  // namespace vsim
