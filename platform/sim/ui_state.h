// The user-interface side of the simulated machine: what the window manager keeps
// beside the window table (dialogs, controls, menus, GDI objects, image lists, icons,
// device contexts, timers, focus and cursor), what it records (message boxes, popup
// menus, drawing, timer events), and the scripted user who answers message boxes and
// popup menus and acts when the program waits for input.
//
// Time is the machine's virtual clock (SystemState::tickCount). When the program's
// thread waits for a message and none is queued, Idle() generates what Windows would
// deliver next: WM_PAINT for windows that need painting, WM_TIMER for a timer that is
// due, a step of the scripted user, or, when nothing else is pending, a jump of the
// clock to the next timer. A run that waits 12 s for its timers takes milliseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

// Dialog base units of the program's dialog font, 9-point SimSun at 96 dots per inch:
// its average character is 6 pixels wide and its character cell 12 pixels high. One
// horizontal dialog unit is therefore 6/4 pixels and one vertical unit 12/8 pixels,
// rounded as MulDiv rounds (half away from zero). Dialogs without DS_SETFONT use the
// system font's 8 x 16.
constexpr int kDialogBaseX = 6;
constexpr int kDialogBaseY = 12;
constexpr int kSystemBaseX = 8;
constexpr int kSystemBaseY = 16;
// Pixels of a character in the dialog font, for measured texts (list-view columns):
// single-byte characters are half as wide as double-byte ones.
constexpr int kNarrowCharWidth = 6;
constexpr int kWideCharWidth = 12;

// What LOGFONTA holds.
struct LogFont {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    std::string faceName;
};

enum class GdiKind { Font, Bitmap, Brush, Pen, Palette };

struct GdiObject {
    GdiKind kind = GdiKind::Font;
    bool stock = false;
    // Deleted objects stay described (the drawing records name them) but are no handles.
    bool deleted = false;
    int stockIndex = -1;
    LogFont font;
    // Bitmaps: the pixels (0x00RRGGBB, top row first) and where they came from
    // ("bitmap 119").
    int32_t width = 0, height = 0;
    uint16_t bitsPixel = 24;
    std::vector<uint32_t> pixels;
    std::string source;
    // Brushes and pens.
    uint32_t style = 0;
    uint32_t colour = 0;
};

// An icon or cursor handle: a program resource, or one of the system's.
struct IconObject {
    bool cursor = false;
    unsigned systemId = 0;  // IDI_* / IDC_* of a system one, else 0
    unsigned resource = 0;  // icon resource number of the program, else 0
    std::string source;     // "icon 1", "IDC_WAIT"
    int32_t width = 32, height = 32;
    bool shared = true;  // LoadIcon/LoadCursor/LR_SHARED handles are never destroyed
};

struct ImageListObject {
    int32_t cx = 0, cy = 0;
    int32_t grow = 0;
    uint32_t flags = 0;
    uint32_t maskColour = 0xFFFFFFFF;  // CLR_NONE
    std::string source;                // "bitmap 116"
    // One entry per image: the pixels of that image, top row first.
    std::vector<std::vector<uint32_t>> images;
    bool destroyed = false;  // kept described for the drawing records
    int Count() const { return static_cast<int>(images.size()); }
};

struct DcObject {
    uintptr_t window = 0;  // 0: the screen
    bool paint = false;    // from BeginPaint
    uintptr_t font = 0;    // selected font; 0 = the system font
    uintptr_t brush = 0;
    int32_t bkMode = 2;  // OPAQUE
    uint32_t textColour = 0;
    uint32_t bkColour = 0xFFFFFF;
};

struct MenuItem {
    unsigned id = 0;  // command; 0 for separators and popups
    std::string text;
    // MF_ type and state bits together: MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP,
    // MF_SEPARATOR, MF_MENUBREAK, MF_MENUBARBREAK, MF_HILITE, MF_DEFAULT (0x1000).
    uint32_t flags = 0;
    uintptr_t submenu = 0;
    bool Separator() const { return (flags & 0x0800) != 0; }
    bool Popup() const { return submenu != 0; }
    bool Grayed() const { return (flags & 0x0001) != 0; }
    bool Disabled() const { return (flags & 0x0002) != 0; }
    bool Checked() const { return (flags & 0x0008) != 0; }
    bool Default() const { return (flags & 0x1000) != 0; }
};

struct MenuObject {
    bool popup = false;
    std::vector<MenuItem> items;
    uintptr_t systemMenuOf = 0;  // the window whose system menu this is
    std::string source;          // "menu 117"
};

// State of the standard controls, by window handle.
struct ButtonState {
    int32_t check = 0;  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
    bool pushed = false;
};

struct StaticState {
    uintptr_t image = 0;
    uint32_t imageType = 0;  // IMAGE_BITMAP, IMAGE_ICON, IMAGE_CURSOR
};

struct ProgressState {
    int32_t low = 0, high = 100, pos = 0, step = 10;
};

struct ListColumn {
    std::string text;
    int32_t width = 0;
    int32_t format = 0;
    int32_t subItem = 0;
};

struct ListItem {
    std::string text;
    std::vector<std::string> subItems;  // sub-item 1 at index 0
    int32_t image = 0;
    intptr_t param = 0;
    uint32_t state = 0;  // LVIS_*
    int32_t indent = 0;
};

struct ListViewState {
    std::vector<ListColumn> columns;
    std::vector<ListItem> items;
    uintptr_t imageLists[3] = {0, 0, 0};  // LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
    uint32_t exStyle = 0;

    // Text of sub-item 0 (the item), 1, 2...; "" for a missing one.
    std::string Text(size_t item, size_t subItem) const;
    int SelectedCount() const;
    // Index of the items with the LVIS_SELECTED state.
    std::vector<int> Selected() const;
    int Focused() const;  // -1 when none
};

struct DialogState {
    std::string templateName;  // "IDD_SELECT", "#115"
    uintptr_t procedure = 0;   // the DLGPROC
    bool modal = false;
    bool ended = false;
    intptr_t result = 0;
    uintptr_t font = 0;  // the dialog's font (created from the template, owned)
    int32_t defaultId = 1;  // IDOK until a default push button says otherwise
    int32_t baseX = kSystemBaseX, baseY = kSystemBaseY;
    uintptr_t disabledOwner = 0;  // the owner a modal dialog disabled
};

// Window-manager data of any window.
struct WindowExtras {
    uintptr_t font = 0;  // WM_SETFONT
    uintptr_t systemMenu = 0;
};

struct TimerState {
    uintptr_t window = 0;
    uintptr_t id = 0;
    uint32_t interval = 0;
    uintptr_t procedure = 0;  // TIMERPROC
    uint64_t due = 0;         // tick count of the next WM_TIMER
    uint64_t order = 0;       // setting order breaks ties
    uint32_t fired = 0;
};

struct TimerEvent {
    enum class Kind { Set, Killed, Fired };
    Kind kind = Kind::Set;
    uint64_t time = 0;
    uintptr_t window = 0;
    uintptr_t id = 0;
    uint32_t interval = 0;
};

struct MessageBoxRecord {
    uintptr_t owner = 0;
    std::string text;
    std::string caption;
    uint32_t flags = 0;
    int32_t answer = 0;
    unsigned textId = 0;     // string-table id whose text (or format) the text is; 0 if none
    bool scripted = false;   // answered by a scripted answer, not the default
    uint64_t opened = 0, closed = 0;  // tick counts
};

struct PopupMenuRecord {
    uintptr_t menu = 0;
    uintptr_t owner = 0;
    uint32_t flags = 0;
    int32_t x = 0, y = 0;
    std::vector<MenuItem> items;  // the menu as it was shown
    unsigned requested = 0;       // the scripted choice (0: dismissed)
    unsigned chosen = 0;          // what the menu returned (0: dismissed or refused)
    bool refused = false;         // the scripted choice was not an enabled command of the menu
};

struct DrawRecord {
    enum class Kind { Image, Icon, Text };
    Kind kind = Kind::Image;
    uint64_t sequence = 0;
    uint64_t time = 0;
    uintptr_t window = 0;  // window of the device context; 0 = the screen
    uintptr_t dc = 0;
    uintptr_t imageList = 0;  // Image
    int32_t image = -1;       // Image: index in the list
    uintptr_t icon = 0;       // Icon
    int32_t x = 0, y = 0;
    uint32_t style = 0;  // ILD_*
    uintptr_t font = 0;  // Text: the font it was drawn with
    std::string text;
};

// A scripted answer to message boxes: by string id (the text is that string, or
// that string used as a format) or by text. `times` < 0: every time.
struct MessageBoxAnswer {
    unsigned textId = 0;
    std::string text;
    int32_t answer = 0;
    int32_t times = -1;
};

// One step of the scripted user, run when the program waits for input. It returns
// true when it acted (the next step follows) and false when it cannot act yet (it is
// asked again at the next pause). `delay` is virtual time the user waits, counted
// from the moment the step becomes the next one.
struct UserStep {
    std::function<bool()> act;
    uint64_t delay = 0;
    std::optional<uint64_t> since;
};

struct ScriptedUser {
    std::vector<MessageBoxAnswer> answers;
    // Answer when no scripted answer matches: 0 is the box's default button (Enter).
    int32_t defaultAnswer = 0;
    // Virtual time a message box stays open before the user answers; timers that fall
    // due meanwhile are dispatched by the box's own message loop.
    uint32_t readingTime = 1000;
    // Commands the user picks from popup menus, in order; 0 dismisses; none left: dismissed.
    std::deque<unsigned> popupChoices;
    std::deque<UserStep> steps;
    // Asked for a box that no scripted answer fits, before the default applies (a
    // person at a terminal): the button chosen, or 0 for the default.
    std::function<int32_t(const MessageBoxRecord&)> ask;
};

struct UiState {
    // --- Objects by handle (not saved in machine files). The state of a destroyed
    // window's dialog or control stays, for inspection after a run. ---
    std::map<uintptr_t, DialogState> dialogs;
    std::map<uintptr_t, WindowExtras> extras;
    std::map<uintptr_t, ButtonState> buttons;
    std::map<uintptr_t, StaticState> statics;
    std::map<uintptr_t, ProgressState> progressBars;
    std::map<uintptr_t, ListViewState> listViews;
    std::map<uintptr_t, MenuObject> menus;
    std::map<uintptr_t, GdiObject> gdi;
    std::map<uintptr_t, IconObject> icons;
    std::map<uintptr_t, ImageListObject> imageLists;
    std::map<uintptr_t, DcObject> dcs;
    std::vector<TimerState> timers;
    // Windows that need painting (WM_PAINT at the next pause, or at once by RDW_UPDATENOW).
    std::set<uintptr_t> invalid;

    uintptr_t focus = 0;
    uintptr_t cursor = 0;  // current cursor; 0 until the arrow is first asked for
    int32_t cursorX = 512, cursorY = 384;
    bool commonControls = false;  // InitCommonControls(Ex) registered the comctl32 classes
    uint64_t nextHandle = 0x00A00000;
    uint64_t nextTimerId = 0x7FF0;  // ids of timers without a window
    uint64_t timerOrder = 0;
    uint64_t drawSequence = 0;

    // Strings that replace or join the program's string table, as a translated build's
    // would (tests of the text lookup).
    std::map<unsigned, std::string> stringOverrides;

    // --- The scripted user (answers can be given in machine files). ---
    ScriptedUser user;

    // --- Records. ---
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<PopupMenuRecord> popupMenus;
    std::vector<DrawRecord> drawing;
    std::vector<TimerEvent> timerEvents;
    // Pauses at which nothing could happen any more (no timer, no user step that could
    // act): the waiting call then returns WM_QUIT instead of blocking forever.
    uint32_t stalls = 0;
    // Message boxes currently open (their loops do not run user steps).
    int32_t openMessageBoxes = 0;

    // --- Scripting helpers for tests. ---
    void AnswerMessageBox(unsigned textId, int32_t answer, int32_t times = -1);
    void AnswerMessageBox(const std::string& text, int32_t answer, int32_t times = -1);
    void AnswerPopupMenu(unsigned command);
    // Adds a step of the scripted user (see UserStep).
    void Then(std::function<bool()> act, uint64_t delay = 0);

    // --- Queries. ---
    uintptr_t NewHandle();
    const MessageBoxRecord* LastMessageBox() const;
    // The records drawn into a window's device contexts, in order.
    std::vector<DrawRecord> DrawnInto(uintptr_t window) const;
    // The last image drawn into a window, or nullptr.
    const DrawRecord* LastImageIn(uintptr_t window) const;
    // Timer of a window, or nullptr.
    const TimerState* Timer(uintptr_t window, uintptr_t id) const;
    std::vector<TimerEvent> TimerEventsOf(uintptr_t window, uintptr_t id) const;
    const LogFont* FontInfo(uintptr_t font) const;

    // --- The window manager's pause (see the header comment). ---
    // Posts what comes next into the thread's queue and returns true, or returns false
    // when nothing can come (counted as a stall) or, with a deadline, when nothing
    // comes before it (the clock then stands at the deadline).
    bool Idle(Machine& m, std::optional<uint64_t> deadline = std::nullopt);
};

// The user-interface state of the installed machine.
UiState& Ui();

// JSON of the scripted user's answers ("defaultAnswer", "readingTime", "answers",
// "popupChoices"); answers may be given by name ("IDYES") or number.
void to_json(nlohmann::json& j, const ScriptedUser& u);
void from_json(const nlohmann::json& j, ScriptedUser& u);
nlohmann::json MessageBoxesToJson(const std::vector<MessageBoxRecord>& boxes);
// "IDOK" .. "IDCONTINUE" for a dialog command id, else the number.
std::string CommandName(int32_t id);
int32_t CommandFromJson(const nlohmann::json& j);

// --- Driving the user interface as the user does (host window manager). ---
// A window argument: an HWND or a handle value.
struct WindowRef {
    uintptr_t h = 0;
    WindowRef(uintptr_t handle) : h(handle) {}
    template <class T>
    WindowRef(T* p) : h(reinterpret_cast<uintptr_t>(p)) {}
};

// The child control of a dialog with that id, or 0.
uintptr_t FindControl(WindowRef dialog, int id);
// The open dialog (not ended) made from a template, by name ("IDD_SELECT" or "#115"); the
// most recently created one; 0 when none.
uintptr_t FindDialog(const std::string& templateName);
// Whether a window can take the user's input: it exists, is visible and enabled, and so
// are its parents.
bool CanTakeInput(WindowRef window);
// A click on a button (BM_CLICK); false when it is missing, hidden or disabled.
bool PressButton(WindowRef dialog, int id);
bool ClickButton(WindowRef button);
// Enter and Escape in a dialog, as the dialog manager handles them: Enter clicks the
// default button (or sends IDOK without one), Escape sends IDCANCEL. False when the
// dialog cannot take input.
bool PressEnter(WindowRef dialog);
bool PressEscape(WindowRef dialog);
// The close box of the caption: WM_SYSCOMMAND SC_CLOSE, refused when the system menu's
// Close item is grayed or the window has no system menu.
bool CloseBox(WindowRef window);
// Picks an item of the window's system menu (WM_SYSCOMMAND); false when the item is
// missing, grayed or disabled.
bool ChooseSystemMenuItem(WindowRef window, unsigned command);
// Clicks on a list-view item as the user does: a plain click selects only that item, a
// control-click toggles it; the item gets the focus. Notifies the parent like the
// control does. -1 clicks beside the items (clears the selection on a plain click).
bool ClickListItem(WindowRef listView, int item, bool control = false);
// A right click on an item (or -1 beside them): selects an unselected item as a plain
// click does, moves the cursor there and sends NM_RCLICK.
bool RightClickListItem(WindowRef listView, int item);
// The text of a window (WM_GETTEXT).
std::string WindowText(WindowRef window);

}  // namespace vsim
