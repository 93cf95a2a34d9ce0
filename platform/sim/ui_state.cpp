#include "ui_state.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "machine.h"

namespace vsim {

namespace {

constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kLvisFocused = 0x0001;
constexpr uint32_t kLvisSelected = 0x0002;

struct NamedCommand {
    int32_t id;
    const char* name;
};
const NamedCommand kCommands[] = {{1, "IDOK"},     {2, "IDCANCEL"}, {3, "IDABORT"}, {4, "IDRETRY"},
                                  {5, "IDIGNORE"}, {6, "IDYES"},    {7, "IDNO"},    {8, "IDCLOSE"},
                                  {9, "IDHELP"},   {10, "IDTRYAGAIN"}, {11, "IDCONTINUE"}};

// Windows that need painting, parents before their children, top-level windows in
// z-order.
void CollectPaint(const WindowsState& w, uintptr_t h, const std::set<uintptr_t>& invalid,
                  std::vector<uintptr_t>& out) {
    const Window* win = w.Find(h);
    if (!win || !win->Visible()) return;
    if (win->Own() && invalid.count(h)) out.push_back(h);
    for (uintptr_t c : win->children) CollectPaint(w, c, invalid, out);
}

}  // namespace

// --- ListViewState ---

std::string ListViewState::Text(size_t item, size_t subItem) const {
    if (item >= items.size()) return "";
    const ListItem& it = items[item];
    if (subItem == 0) return it.text;
    return subItem - 1 < it.subItems.size() ? it.subItems[subItem - 1] : "";
}

int ListViewState::SelectedCount() const { return static_cast<int>(Selected().size()); }

std::vector<int> ListViewState::Selected() const {
    std::vector<int> out;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].state & kLvisSelected) out.push_back(static_cast<int>(i));
    return out;
}

int ListViewState::Focused() const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].state & kLvisFocused) return static_cast<int>(i);
    return -1;
}

// --- Scripting ---

void UiState::AnswerMessageBox(unsigned textId, int32_t answer, int32_t times) {
    MessageBoxAnswer a;
    a.textId = textId;
    a.answer = answer;
    a.times = times;
    user.answers.push_back(a);
}

void UiState::AnswerMessageBox(const std::string& text, int32_t answer, int32_t times) {
    MessageBoxAnswer a;
    a.text = text;
    a.answer = answer;
    a.times = times;
    user.answers.push_back(a);
}

void UiState::AnswerPopupMenu(unsigned command) { user.popupChoices.push_back(command); }

void UiState::Then(std::function<bool()> act, uint64_t delay) {
    UserStep s;
    s.act = std::move(act);
    s.delay = delay;
    user.steps.push_back(std::move(s));
}

// --- Queries ---

uintptr_t UiState::NewHandle() {
    uintptr_t h = static_cast<uintptr_t>(nextHandle);
    nextHandle += 4;
    return h;
}

const MessageBoxRecord* UiState::LastMessageBox() const { return messageBoxes.empty() ? nullptr : &messageBoxes.back(); }

std::vector<DrawRecord> UiState::DrawnInto(uintptr_t window) const {
    std::vector<DrawRecord> out;
    for (const auto& d : drawing)
        if (d.window == window) out.push_back(d);
    return out;
}

const DrawRecord* UiState::LastImageIn(uintptr_t window) const {
    for (auto it = drawing.rbegin(); it != drawing.rend(); ++it)
        if (it->window == window && it->kind == DrawRecord::Kind::Image) return &*it;
    return nullptr;
}

const TimerState* UiState::Timer(uintptr_t window, uintptr_t id) const {
    for (const auto& t : timers)
        if (t.window == window && t.id == id) return &t;
    return nullptr;
}

std::vector<TimerEvent> UiState::TimerEventsOf(uintptr_t window, uintptr_t id) const {
    std::vector<TimerEvent> out;
    for (const auto& e : timerEvents)
        if (e.window == window && e.id == id) out.push_back(e);
    return out;
}

const LogFont* UiState::FontInfo(uintptr_t font) const {
    auto it = gdi.find(font);
    return it != gdi.end() && it->second.kind == GdiKind::Font ? &it->second.font : nullptr;
}

// --- The pause ---

bool UiState::Idle(Machine& m, std::optional<uint64_t> deadline) {
    WindowsState& w = m.windows;
    uint64_t& clock = m.system.tickCount;
    constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    for (;;) {
        // A window that is gone takes its timers and its need of painting with it.
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [&](const TimerState& t) { return t.window && !w.Find(t.window); }),
                     timers.end());
        for (auto it = invalid.begin(); it != invalid.end();) it = w.Find(*it) ? std::next(it) : invalid.erase(it);

        // Painting comes before timers, as WM_PAINT does.
        std::vector<uintptr_t> paint;
        for (uintptr_t h : w.top) CollectPaint(w, h, invalid, paint);
        if (!paint.empty()) {
            for (uintptr_t h : paint) {
                invalid.erase(h);
                w.queue.push_back({h, kWmPaint, 0, 0});
            }
            return true;
        }

        TimerState* next = nullptr;
        for (auto& t : timers)
            if (!next || t.due < next->due || (t.due == next->due && t.order < next->order)) next = &t;
        if (next && next->due <= clock) {
            // One WM_TIMER however many intervals passed; the next one counts from now.
            w.queue.push_back({next->window, kWmTimer, next->id, static_cast<int64_t>(next->procedure)});
            next->due = clock + next->interval;
            ++next->fired;
            timerEvents.push_back({TimerEvent::Kind::Fired, clock, next->window, next->id, next->interval});
            return true;
        }

        uint64_t stepDue = kNever;
        if (openMessageBoxes == 0 && !user.steps.empty()) {
            UserStep& head = user.steps.front();
            if (!head.since) head.since = clock;
            if (clock >= *head.since + head.delay) {
                UserStep step = std::move(head);
                user.steps.pop_front();
                if (step.act && step.act()) {
                    // Wakes the waiting loop, which then sees what the step did.
                    w.queue.push_back({0, kWmNull, 0, 0});
                    return true;
                }
                user.steps.push_front(std::move(step));
                // Declined: asked again at the next pause.
            } else {
                stepDue = *head.since + head.delay;
            }
        }

        uint64_t target = std::min(next ? next->due : kNever, stepDue);
        if (deadline && target > *deadline) {
            if (*deadline > clock) clock = *deadline;
            return false;
        }
        if (target == kNever) {
            ++stalls;
            return false;
        }
        // The clock moves on to the next timer or to the user's next step, which the
        // next round then delivers.
        if (target > clock) clock = target;
    }
}

UiState& Ui() { return Current().windows.ui; }

// --- JSON ---

std::string CommandName(int32_t id) {
    for (const auto& c : kCommands)
        if (c.id == id) return c.name;
    return std::to_string(id);
}

int32_t CommandFromJson(const nlohmann::json& j) {
    if (j.is_number()) return j.get<int32_t>();
    std::string name = j.get<std::string>();
    for (const auto& c : kCommands)
        if (EqualsCi(name, c.name)) return c.id;
    throw std::runtime_error("unknown dialog command \"" + name + "\" (IDOK, IDCANCEL, IDYES, IDNO, ...)");
}

void to_json(nlohmann::json& j, const ScriptedUser& u) {
    j = nlohmann::json::object();
    j["defaultAnswer"] = u.defaultAnswer ? nlohmann::json(CommandName(u.defaultAnswer)) : nlohmann::json("default button");
    j["readingTime"] = u.readingTime;
    nlohmann::json answers = nlohmann::json::array();
    for (const auto& a : u.answers) {
        nlohmann::json x;
        if (a.textId) x["id"] = a.textId;
        if (!a.text.empty()) x["text"] = a.text;
        x["answer"] = CommandName(a.answer);
        if (a.times >= 0) x["times"] = a.times;
        answers.push_back(x);
    }
    j["answers"] = answers;
    j["popupChoices"] = nlohmann::json(std::vector<unsigned>(u.popupChoices.begin(), u.popupChoices.end()));
}

void from_json(const nlohmann::json& j, ScriptedUser& u) {
    if (j.contains("defaultAnswer")) {
        const auto& d = j.at("defaultAnswer");
        u.defaultAnswer = (d.is_null() || (d.is_string() && d.get<std::string>() == "default button")) ? 0
                                                                                                         : CommandFromJson(d);
    }
    u.readingTime = j.value("readingTime", u.readingTime);
    if (j.contains("answers")) {
        u.answers.clear();
        for (const auto& x : j.at("answers")) {
            MessageBoxAnswer a;
            a.textId = x.value("id", 0u);
            a.text = x.value("text", std::string());
            if (!a.textId && a.text.empty()) throw std::runtime_error("a message-box answer needs an \"id\" or a \"text\"");
            a.answer = CommandFromJson(x.at("answer"));
            a.times = x.value("times", -1);
            u.answers.push_back(a);
        }
    }
    if (j.contains("popupChoices")) {
        u.popupChoices.clear();
        for (const auto& c : j.at("popupChoices")) u.popupChoices.push_back(c.get<unsigned>());
    }
}

nlohmann::json MessageBoxesToJson(const std::vector<MessageBoxRecord>& boxes) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& b : boxes) {
        nlohmann::json x;
        x["caption"] = b.caption;
        x["text"] = b.text;
        if (b.textId) x["id"] = b.textId;
        x["flags"] = b.flags;
        x["owner"] = b.owner;
        x["answer"] = CommandName(b.answer);
        list.push_back(x);
    }
    return list;
}

}  // namespace vsim
