#include "windows_state.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "machine.h"

namespace vsim {

namespace {

// Names of the system messages machine files spell out (documented values).
struct NamedMessage {
    uint32_t id;
    const char* name;
};
const NamedMessage kMessageNames[] = {
    {0x0000, "WM_NULL"},          {0x0001, "WM_CREATE"},        {0x0002, "WM_DESTROY"},
    {0x0003, "WM_MOVE"},          {0x0005, "WM_SIZE"},          {0x0006, "WM_ACTIVATE"},
    {0x0007, "WM_SETFOCUS"},      {0x0008, "WM_KILLFOCUS"},     {0x000A, "WM_ENABLE"},
    {0x000B, "WM_SETREDRAW"},     {0x000C, "WM_SETTEXT"},       {0x000D, "WM_GETTEXT"},
    {0x000E, "WM_GETTEXTLENGTH"}, {0x000F, "WM_PAINT"},         {0x0010, "WM_CLOSE"},
    {0x0011, "WM_QUERYENDSESSION"}, {0x0012, "WM_QUIT"},        {0x0014, "WM_ERASEBKGND"},
    {0x0016, "WM_ENDSESSION"},    {0x0018, "WM_SHOWWINDOW"},    {0x001A, "WM_WININICHANGE"},
    {0x001B, "WM_DEVMODECHANGE"}, {0x001C, "WM_ACTIVATEAPP"},   {0x001D, "WM_FONTCHANGE"},
    {0x001E, "WM_TIMECHANGE"},    {0x0020, "WM_SETCURSOR"},     {0x0024, "WM_GETMINMAXINFO"},
    {0x0030, "WM_SETFONT"},       {0x0031, "WM_GETFONT"},       {0x004A, "WM_COPYDATA"},
    {0x004E, "WM_NOTIFY"},        {0x007F, "WM_GETICON"},       {0x0080, "WM_SETICON"},
    {0x0081, "WM_NCCREATE"},      {0x0082, "WM_NCDESTROY"},     {0x0100, "WM_KEYDOWN"},
    {0x0101, "WM_KEYUP"},         {0x0102, "WM_CHAR"},          {0x0110, "WM_INITDIALOG"},
    {0x0111, "WM_COMMAND"},       {0x0112, "WM_SYSCOMMAND"},    {0x0113, "WM_TIMER"},
};
constexpr uint32_t kWmUser = 0x0400;
constexpr uint32_t kWmApp = 0x8000;
// Long parameters that are texts.
constexpr uint32_t kWmSetText = 0x000C;
constexpr uint32_t kWmWinIniChange = 0x001A;
constexpr uint32_t kWmDevModeChange = 0x001B;

const char* DeliveryName(Delivery d) {
    switch (d) {
    case Delivery::Posted: return "posted";
    case Delivery::Timed: return "timed";
    default: return "sent";
    }
}

Delivery DeliveryFromName(const std::string& name) {
    if (EqualsCi(name, "sent")) return Delivery::Sent;
    if (EqualsCi(name, "posted")) return Delivery::Posted;
    if (EqualsCi(name, "timed")) return Delivery::Timed;
    throw std::runtime_error("unknown message delivery \"" + name + "\" (sent, posted, timed)");
}

bool ParseNumber(const std::string& text, uint64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0') return false;
    out = v;
    return true;
}

void EraseFrom(std::vector<uintptr_t>& list, uintptr_t h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

}  // namespace

// --- Builders and queries ---

uintptr_t WindowsState::AddOtherWindow(const std::string& className, const std::string& title,
                                       CloseReaction reaction, intptr_t sendResult) {
    Window w;
    w.className = className;
    w.title = title;
    w.reaction = reaction;
    w.sendResult = sendResult;
    w.rect = {100, 100, 500, 400};
    return Insert(std::move(w), false).handle;
}

uintptr_t WindowsState::AddOtherChild(uintptr_t parent, const std::string& className, const std::string& title) {
    const Window* p = Find(parent);
    if (!p) throw std::invalid_argument("AddOtherChild: no window " + std::to_string(parent));
    Window w;
    w.className = className;
    w.title = title;
    w.parent = parent;
    w.style = kWsChild | kWsVisible;
    w.rect = {p->rect.left, p->rect.top, p->rect.left + 80, p->rect.top + 24};
    return Insert(std::move(w), false).handle;
}

void WindowsState::SetScreen(int32_t width, int32_t height) { desktop.rect = {0, 0, width, height}; }

Window* WindowsState::Find(uintptr_t handle) {
    if (handle == kDesktopWindow) return &desktop;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

const Window* WindowsState::Find(uintptr_t handle) const { return const_cast<WindowsState*>(this)->Find(handle); }

const Window* WindowsState::Record(uintptr_t handle) const {
    if (const Window* w = Find(handle)) return w;
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
        if (it->handle == handle) return &*it;
    for (auto it = destroyed.rbegin(); it != destroyed.rend(); ++it)
        if (it->handle == handle) return &*it;
    return nullptr;
}

std::vector<uintptr_t> WindowsState::FindByClass(const std::string& className) const {
    std::vector<uintptr_t> out;
    for (uintptr_t h : top)
        if (EqualsCi(windows.at(h).className, className)) out.push_back(h);
    for (uintptr_t h : messageOnly)
        if (EqualsCi(windows.at(h).className, className)) out.push_back(h);
    for (const auto& kv : windows)
        if (kv.second.parent && EqualsCi(kv.second.className, className)) out.push_back(kv.first);
    return out;
}

std::vector<ReceivedMessage> WindowsState::Received(uintptr_t handle) const {
    const Window* w = Record(handle);
    return w ? w->received : std::vector<ReceivedMessage>{};
}

uint32_t WindowsState::RegisterMessage(const std::string& name) {
    auto it = registeredMessages.find(name);
    if (it != registeredMessages.end()) return it->second;
    // Class names and message names share one atom table, as in Windows.
    for (const auto& c : classes)
        if (c.atom >= kFirstAtom && EqualsCi(c.name, name)) return registeredMessages[name] = c.atom;
    if (nextAtom > 0xFFFF) return 0;
    return registeredMessages[name] = nextAtom++;
}

std::string WindowsState::MessageName(uint32_t msg) const {
    for (const auto& m : kMessageNames)
        if (m.id == msg) return m.name;
    if (msg >= kFirstAtom && msg <= 0xFFFF)
        for (const auto& kv : registeredMessages)
            if (kv.second == msg) return kv.first;
    if (msg >= kWmUser && msg < kWmApp) return "WM_USER+" + std::to_string(msg - kWmUser);
    if (msg >= kWmApp && msg < kFirstAtom) return "WM_APP+" + std::to_string(msg - kWmApp);
    return std::to_string(msg);
}

uint32_t WindowsState::MessageFromName(const std::string& name) {
    if (EqualsCi(name, "WM_SETTINGCHANGE")) return kWmWinIniChange;
    for (const auto& m : kMessageNames)
        if (EqualsCi(name, m.name)) return m.id;
    uint64_t n = 0;
    if (StartsWithCi(name, "WM_USER+") && ParseNumber(name.substr(8), n)) return kWmUser + static_cast<uint32_t>(n);
    if (StartsWithCi(name, "WM_APP+") && ParseNumber(name.substr(7), n)) return kWmApp + static_cast<uint32_t>(n);
    if (EqualsCi(name, "WM_USER")) return kWmUser;
    if (EqualsCi(name, "WM_APP")) return kWmApp;
    if (ParseNumber(name, n)) return static_cast<uint32_t>(n);
    if (StartsWithCi(name, "WM_")) throw std::runtime_error("unknown window message \"" + name + "\"");
    return RegisterMessage(name);
}

// --- The window table ---

uintptr_t WindowsState::NewHandle() {
    uintptr_t h = nextHandle;
    nextHandle += 4;
    return h;
}

Window& WindowsState::Insert(Window w, bool atTop) {
    if (!w.handle) w.handle = NewHandle();
    if (w.handle >= nextHandle) nextHandle = w.handle + 4;
    uintptr_t h = w.handle;
    if (w.parent) {
        Window* p = Find(w.parent);
        if (!p) throw std::invalid_argument("window parent " + std::to_string(w.parent) + " does not exist");
        p->children.push_back(h);
    } else if (w.messageOnly) {
        messageOnly.push_back(h);
    } else if (atTop) {
        top.insert(top.begin(), h);
    } else {
        top.push_back(h);
    }
    auto result = windows.emplace(h, std::move(w));
    if (!result.second) throw std::invalid_argument("window handle " + std::to_string(h) + " is used twice");
    return result.first->second;
}

std::vector<Window> WindowsState::Remove(uintptr_t handle) {
    std::vector<Window> removed;
    if (!windows.count(handle)) return removed;
    std::vector<uintptr_t> owned;
    for (const auto& kv : windows)
        if (kv.second.owner == handle) owned.push_back(kv.first);

    Window& w = windows.at(handle);
    if (w.parent) {
        if (Window* p = Find(w.parent)) EraseFrom(p->children, handle);
    }
    EraseFrom(top, handle);
    EraseFrom(messageOnly, handle);
    std::vector<uintptr_t> children = w.children;
    if (w.Own()) destroyed.push_back(w);
    removed.push_back(std::move(w));
    windows.erase(handle);
    if (foreground == handle) foreground = 0;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const QueuedMessage& q) { return q.window == handle; }),
                queue.end());
    for (uintptr_t c : children)
        for (auto& r : Remove(c)) removed.push_back(std::move(r));
    for (uintptr_t o : owned)
        for (auto& r : Remove(o)) removed.push_back(std::move(r));
    return removed;
}

void WindowsState::CloseOther(uintptr_t handle) {
    auto removed = Remove(handle);
    if (removed.empty()) return;
    Window record = std::move(removed.front());
    record.children.clear();
    closed.push_back(std::move(record));
}

void WindowsState::BringToTop(uintptr_t handle) {
    Window* w = Find(handle);
    if (!w || handle == kDesktopWindow || w->messageOnly) return;
    std::vector<uintptr_t>* list = &top;
    if (w->parent) list = &Find(w->parent)->children;
    EraseFrom(*list, handle);
    list->insert(list->begin(), handle);
}

uintptr_t WindowsState::TopLevelOf(uintptr_t handle) const {
    const Window* w = Find(handle);
    while (w && w->parent) {
        handle = w->parent;
        w = Find(handle);
    }
    return w ? handle : 0;
}

bool WindowsState::IsDescendant(uintptr_t ancestor, uintptr_t handle) const {
    const Window* w = Find(handle);
    while (w && w->parent) {
        if (w->parent == ancestor) return true;
        w = Find(w->parent);
    }
    return false;
}

bool WindowsState::IsVisible(uintptr_t handle) const {
    const Window* w = Find(handle);
    if (!w) return false;
    for (;;) {
        if (!w->Visible()) return false;
        if (!w->parent) return true;
        w = Find(w->parent);
        if (!w) return false;
    }
}

intptr_t WindowsState::DeliverToOther(uintptr_t handle, ReceivedMessage message) {
    Window* w = Find(handle);
    if (!w || handle == kDesktopWindow) return 0;
    uint32_t msg = message.msg;
    message.sequence = nextSequence++;
    w->received.push_back(std::move(message));
    bool closes = (msg == kWmClose && w->reaction == CloseReaction::Close) ||
                  std::find(w->closesOn.begin(), w->closesOn.end(), msg) != w->closesOn.end();
    if (closes) {
        CloseOther(handle);
        return 0;
    }
    return w->sendResult;
}

// --- Classes ---

WindowClass* WindowsState::FindLocalClass(const std::string& name, uintptr_t module) {
    for (auto& c : classes)
        if (!c.system && c.module == module && EqualsCi(c.name, name)) return &c;
    return nullptr;
}

WindowClass* WindowsState::FindClass(const std::string& name, uintptr_t module) {
    constexpr uint32_t kCsGlobalClass = 0x4000;
    if (module)
        if (WindowClass* c = FindLocalClass(name, module)) return c;
    for (auto& c : classes)
        if (!c.system && (c.style & kCsGlobalClass) && EqualsCi(c.name, name)) return &c;
    for (auto& c : classes)
        if (c.system && EqualsCi(c.name, name)) return &c;
    return nullptr;
}

WindowClass* WindowsState::FindClassByAtom(uint16_t atom) {
    for (auto& c : classes)
        if (c.atom == atom) return &c;
    return nullptr;
}

uint16_t WindowsState::ClassAtomFor(const std::string& name) {
    // "#nnnnn" names are integer atoms, the way the system's own classes are named.
    if (name.size() > 1 && name[0] == '#') {
        uint64_t n = 0;
        if (ParseNumber(name.substr(1), n) && n > 0 && n < kFirstAtom) return static_cast<uint16_t>(n);
    }
    for (const auto& c : classes)
        if (c.atom >= kFirstAtom && EqualsCi(c.name, name)) return c.atom;
    auto it = registeredMessages.find(name);
    if (it != registeredMessages.end()) return static_cast<uint16_t>(it->second);
    if (nextAtom > 0xFFFF) return 0;
    return static_cast<uint16_t>(nextAtom++);
}

std::optional<std::string> WindowsState::AtomName(uint16_t atom) const {
    if (atom == 0) return std::nullopt;
    if (atom < kFirstAtom) return "#" + std::to_string(atom);
    for (const auto& c : classes)
        if (c.atom == atom) return c.name;
    for (const auto& kv : registeredMessages)
        if (kv.second == atom) return kv.first;
    return std::nullopt;
}

// --- JSON ---

static nlohmann::json MessageToJson(const WindowsState& s, const ReceivedMessage& m) {
    nlohmann::json j;
    j["msg"] = s.MessageName(m.msg);
    j["wParam"] = m.wParam;
    if (m.lParamText)
        j["lParam"] = *m.lParamText;
    else
        j["lParam"] = m.lParam;
    j["how"] = DeliveryName(m.how);
    if (m.broadcast) j["broadcast"] = true;
    if (m.how == Delivery::Timed) {
        j["flags"] = m.flags;
        j["timeout"] = m.timeout;
    }
    return j;
}

static uint32_t MessageIdFromJson(WindowsState& s, const nlohmann::json& j) {
    if (j.is_number()) return j.get<uint32_t>();
    return s.MessageFromName(j.get<std::string>());
}

static ReceivedMessage MessageFromJson(WindowsState& s, const nlohmann::json& j) {
    ReceivedMessage m;
    m.msg = MessageIdFromJson(s, j.at("msg"));
    m.wParam = j.value("wParam", uint64_t{0});
    if (j.contains("lParam")) {
        if (j.at("lParam").is_string())
            m.lParamText = j.at("lParam").get<std::string>();
        else
            m.lParam = j.at("lParam").get<int64_t>();
    }
    m.how = DeliveryFromName(j.value("how", std::string("sent")));
    m.broadcast = j.value("broadcast", false);
    m.flags = j.value("flags", 0u);
    m.timeout = j.value("timeout", 0u);
    return m;
}

static nlohmann::json RectToJson(const Rect& r) {
    return {{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

static Rect RectFromJson(const nlohmann::json& j) {
    Rect r;
    r.left = j.value("left", 0);
    r.top = j.value("top", 0);
    r.right = j.value("right", 0);
    r.bottom = j.value("bottom", 0);
    return r;
}

static nlohmann::json WindowToJson(const WindowsState& s, const Window& w) {
    nlohmann::json j;
    j["handle"] = w.handle;
    j["class"] = w.className;
    j["title"] = w.title;
    j["program"] = w.Own() ? "self" : "other";
    j["visible"] = w.Visible();
    if (uint32_t style = w.style & ~kWsVisible) j["style"] = style;
    if (w.exStyle) j["exStyle"] = w.exStyle;
    if (!w.rect.Empty()) j["rect"] = RectToJson(w.rect);
    if (w.id) j["id"] = w.id;
    if (w.owner) j["owner"] = w.owner;
    if (s.foreground && s.foreground == w.handle) j["foreground"] = true;
    if (!w.Own()) {
        j["reaction"] = w.reaction == CloseReaction::Close ? "close" : "ignore";
        if (!w.closesOn.empty()) {
            nlohmann::json list = nlohmann::json::array();
            for (uint32_t m : w.closesOn) list.push_back(s.MessageName(m));
            j["closesOn"] = list;
        }
        if (w.sendResult) j["sendResult"] = w.sendResult;
        if (!w.showCommand.empty()) j["showCommand"] = w.showCommand;
        nlohmann::json received = nlohmann::json::array();
        for (const auto& m : w.received) received.push_back(MessageToJson(s, m));
        j["received"] = received;
    }
    if (!w.children.empty()) {
        nlohmann::json children = nlohmann::json::array();
        for (uintptr_t c : w.children)
            if (const Window* cw = s.Find(c)) children.push_back(WindowToJson(s, *cw));
        j["children"] = children;
    }
    return j;
}

// Reads one window (and its children) into the table. Returns its handle.
static uintptr_t WindowFromJson(WindowsState& s, const nlohmann::json& j, uintptr_t parent, bool messageOnly,
                                uintptr_t& foreground) {
    Window w;
    w.handle = j.value("handle", uintptr_t{0});
    w.className = j.at("class").get<std::string>();
    w.title = j.value("title", std::string());
    std::string program = j.value("program", std::string("other"));
    if (EqualsCi(program, "self"))
        w.program = Program::Self;
    else if (EqualsCi(program, "other"))
        w.program = Program::Other;
    else
        throw std::runtime_error("window program must be \"self\" or \"other\", not \"" + program + "\"");
    w.parent = parent;
    w.messageOnly = messageOnly;
    w.style = j.value("style", 0u);
    if (parent) w.style |= kWsChild;
    if (j.value("visible", true)) w.style |= kWsVisible;
    w.exStyle = j.value("exStyle", 0u);
    if (j.contains("rect"))
        w.rect = RectFromJson(j.at("rect"));
    else if (!parent && !messageOnly)
        w.rect = {100, 100, 500, 400};
    w.id = j.value("id", uintptr_t{0});
    w.owner = j.value("owner", uintptr_t{0});
    std::string reaction = j.value("reaction", std::string("close"));
    if (EqualsCi(reaction, "close"))
        w.reaction = CloseReaction::Close;
    else if (EqualsCi(reaction, "ignore"))
        w.reaction = CloseReaction::Ignore;
    else
        throw std::runtime_error("window reaction must be \"close\" or \"ignore\", not \"" + reaction + "\"");
    if (j.contains("closesOn"))
        for (const auto& m : j.at("closesOn")) w.closesOn.push_back(MessageIdFromJson(s, m));
    w.sendResult = j.value("sendResult", intptr_t{0});
    w.showCommand = j.value("showCommand", std::string());
    if (j.contains("received"))
        for (const auto& m : j.at("received")) w.received.push_back(MessageFromJson(s, m));
    bool isForeground = j.value("foreground", false);
    uintptr_t h = s.Insert(std::move(w), false).handle;
    if (isForeground) foreground = h;
    if (j.contains("children"))
        for (const auto& c : j.at("children")) WindowFromJson(s, c, h, false, foreground);
    return h;
}

static nlohmann::json ClassToJson(const WindowClass& c) {
    nlohmann::json j;
    if (c.system) j["system"] = true;
    if (!c.system || c.module) j["module"] = c.module;
    j["style"] = c.style;
    j["windowExtraBytes"] = c.windowExtraBytes;
    if (c.classExtraBytes) j["classExtraBytes"] = c.classExtraBytes;
    if (!c.menuName.empty()) j["menu"] = c.menuName;
    if (c.menuId) j["menu"] = c.menuId;
    return j;
}

void to_json(nlohmann::json& j, const WindowsState& s) {
    j = nlohmann::json::object();
    j["screen"] = {{"width", s.desktop.rect.right - s.desktop.rect.left},
                   {"height", s.desktop.rect.bottom - s.desktop.rect.top}};
    nlohmann::json top = nlohmann::json::array();
    for (uintptr_t h : s.top) top.push_back(WindowToJson(s, s.windows.at(h)));
    j["top"] = top;
    if (!s.messageOnly.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (uintptr_t h : s.messageOnly) list.push_back(WindowToJson(s, s.windows.at(h)));
        j["messageOnly"] = list;
    }
    nlohmann::json closed = nlohmann::json::array();
    for (const auto& w : s.closed) closed.push_back(WindowToJson(s, w));
    j["closed"] = closed;
    nlohmann::json classes = nlohmann::json::object();
    for (const auto& c : s.classes) {
        // A class the running program registered (it has a procedure of the program)
        // ends with the program: the machine it leaves has no such class.
        if (!c.system && c.procedure) continue;
        // Keyed by name; a second class of the same name (another module's) gets its module.
        std::string key = c.name;
        if (classes.contains(key)) {
            key += "@" + std::to_string(c.module);
            classes[key]["name"] = c.name;
        }
        classes[key].update(ClassToJson(c));
    }
    j["classes"] = classes;
    nlohmann::json registered = nlohmann::json::object();
    for (const auto& kv : s.registeredMessages) registered[kv.first] = kv.second;
    j["registeredMessages"] = registered;
    // User interface: the scripted user and what it was shown.
    j["user"] = s.ui.user;
    if (!s.ui.messageBoxes.empty()) j["messageBoxes"] = MessageBoxesToJson(s.ui.messageBoxes);
}

static void ClassFromJson(WindowsState& s, const std::string& key, const nlohmann::json& j) {
    std::string name = j.value("name", key);
    bool system = j.value("system", false);
    // An application class without a module is the running program's.
    uintptr_t module = j.value("module", system ? uintptr_t{0} : s.programModule);
    WindowClass* c = nullptr;
    for (auto& existing : s.classes)
        if (existing.system == system && existing.module == module && EqualsCi(existing.name, name)) c = &existing;
    if (!c) {
        s.classes.emplace_back();
        c = &s.classes.back();
        c->name = name;
        c->system = system;
        c->module = module;
        c->atom = s.ClassAtomFor(name);
    }
    c->style = j.value("style", c->style);
    c->windowExtraBytes = j.value("windowExtraBytes", c->windowExtraBytes);
    c->classExtraBytes = j.value("classExtraBytes", c->classExtraBytes);
    if (j.contains("menu")) {
        if (j.at("menu").is_number())
            c->menuId = j.at("menu").get<uint16_t>();
        else
            c->menuName = j.at("menu").get<std::string>();
    }
}

void from_json(const nlohmann::json& j, WindowsState& s) {
    if (j.contains("screen")) {
        const auto& screen = j.at("screen");
        int32_t width = s.desktop.rect.right - s.desktop.rect.left;
        int32_t height = s.desktop.rect.bottom - s.desktop.rect.top;
        s.SetScreen(screen.value("width", width), screen.value("height", height));
    }
    // Registered names first: windows name the messages they received by them.
    if (j.contains("registeredMessages"))
        for (auto it = j.at("registeredMessages").begin(); it != j.at("registeredMessages").end(); ++it) {
            uint32_t id = it.value().get<uint32_t>();
            if (id < kFirstAtom || id > 0xFFFF)
                throw std::runtime_error("registered message \"" + it.key() + "\" must lie in 0xC000..0xFFFF");
            s.registeredMessages[it.key()] = id;
            if (id >= s.nextAtom) s.nextAtom = id + 1;
        }
    if (j.contains("classes"))
        for (auto it = j.at("classes").begin(); it != j.at("classes").end(); ++it) {
            if (it.value().is_null()) {
                s.classes.remove_if([&](const WindowClass& c) { return EqualsCi(c.name, it.key()); });
                continue;
            }
            ClassFromJson(s, it.key(), it.value());
        }
    auto replace = [&](const char* key, bool messageOnly) {
        if (!j.contains(key)) return;
        std::vector<uintptr_t>& list = messageOnly ? s.messageOnly : s.top;
        for (uintptr_t h : std::vector<uintptr_t>(list)) s.Remove(h);
        for (const auto& w : j.at(key)) WindowFromJson(s, w, 0, messageOnly, s.foreground);
    };
    replace("top", false);
    replace("messageOnly", true);
    // User interface: the scripted user's answers (message boxes shown are records only).
    if (j.contains("user")) from_json(j.at("user"), s.ui.user);
    if (j.contains("closed")) {
        s.closed.clear();
        // Closed windows are records only: read them through a scratch table.
        WindowsState scratch;
        scratch.registeredMessages = s.registeredMessages;
        scratch.nextAtom = s.nextAtom;
        uintptr_t ignored = 0;
        for (const auto& w : j.at("closed")) {
            uintptr_t h = WindowFromJson(scratch, w, 0, false, ignored);
            Window record = scratch.windows.at(h);
            record.children.clear();
            s.closed.push_back(std::move(record));
        }
        s.registeredMessages = scratch.registeredMessages;
        s.nextAtom = scratch.nextAtom;
    }
}

void SeedFresh(Machine& m, WindowsState& s) {
    s = WindowsState{};
    // User interface: a thread that waits gets painting, timers and the scripted user.
    s.waitForMessage = [&m] { return m.windows.ui.Idle(m); };
    s.desktop.handle = kDesktopWindow;
    s.desktop.className = "#32769";
    s.desktop.style = kWsPopup | kWsVisible | 0x06000000;  // WS_CLIPSIBLINGS | WS_CLIPCHILDREN
    s.SetScreen(1024, 768);
    // The system's classes: the menu, desktop and dialog box classes (integer atoms) and the
    // standard controls, with their documented styles and window extra bytes.
    struct SystemClass {
        const char* name;
        uint32_t style;
        int32_t extra;
    };
    constexpr uint32_t kCsDblClks = 0x0008, kCsSaveBits = 0x0800;
    constexpr uint32_t kCsParentDc = 0x0080, kCsHRedraw = 0x0002, kCsVRedraw = 0x0001;
    const SystemClass system[] = {
        {"#32768", kCsDblClks | kCsSaveBits, 0},
        {"#32769", kCsDblClks, 0},
        {"#32770", kCsDblClks | kCsSaveBits, 30},  // DLGWINDOWEXTRA
        {"Button", kCsDblClks | kCsParentDc | kCsHRedraw | kCsVRedraw, 0},
        {"Edit", kCsDblClks | kCsParentDc, 0},
        {"Static", kCsDblClks | kCsParentDc, 0},
        {"ListBox", kCsDblClks | kCsParentDc, 0},
        {"ComboBox", kCsDblClks | kCsParentDc | kCsHRedraw | kCsVRedraw, 0},
        {"ScrollBar", kCsDblClks | kCsParentDc | kCsHRedraw | kCsVRedraw, 0},
        // User interface: the common controls the program uses. comctl32 registers them
        // when it is loaded, and the program imports it.
        {"SysListView32", kCsDblClks | 0x4000, 0},       // CS_GLOBALCLASS
        {"msctls_progress32", kCsHRedraw | kCsVRedraw | 0x4000, 0},
    };
    for (const auto& sc : system) {
        WindowClass c;
        c.name = sc.name;
        c.system = true;
        c.style = sc.style;
        c.windowExtraBytes = sc.extra;
        c.atom = s.ClassAtomFor(c.name);
        s.classes.push_back(std::move(c));
    }
}

}  // namespace vsim
