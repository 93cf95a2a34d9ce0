/*
 * Keeps a model of Program Manager's groups and items and changes it by running bracketed command
 * strings such as [CreateGroup(Tools)][AddItem(edit.exe)]. Execute cuts the string into commands,
 * ParseCommand splits each into a name and arguments, and Run applies it. Commands depend on
 * order: CreateGroup or ShowGroup picks the active group that later item commands work on, and
 * ReplaceItem leaves a position for the next AddItem. The JSON functions save and load the groups
 * and the running flag, while SeedFresh sets the starting state.
 */
#include "dde_state.h"

#include <algorithm>

#include "machine.h"

namespace vsim {

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    // An all-blank string must leave here, because substr with b at npos would throw.
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Splits "Name(a, "b,c", d)" into the name and its arguments; false when malformed.
bool ParseCommand(const std::string& text, std::string* name, std::vector<std::string>* args) {
    size_t open = text.find('(');
    *name = Trim(text.substr(0, open));
    args->clear();
    if (name->empty()) return false;
    // A bare name without parentheses is a valid command with no arguments.
    if (open == std::string::npos) return true;
    size_t close = std::string::npos;
    std::string current;
    bool quoted = false, wasQuoted = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            wasQuoted = true;
        } else if (!quoted && c == ',') {
            args->push_back(wasQuoted ? current : Trim(current));
            current.clear();
            wasQuoted = false;
        } else if (!quoted && c == ')') {
            close = i;
            break;
        } else {
            current += c;
        }
    }
    // Rejects a missing ")", an unclosed quote, or anything but whitespace after the ")".
    if (close == std::string::npos || quoted || !Trim(text.substr(close + 1)).empty()) return false;
    // Tells no argument from an empty one: Name() gives zero arguments, Name("") gives one empty
    // argument, and Name(a,) gives two, the second empty.
    if (!args->empty() || !Trim(current).empty() || wasQuoted) args->push_back(wasQuoted ? current : Trim(current));
    return true;
}

// The item name Program Manager gives a command line without a name.
std::string NameFromCommandLine(const std::string& commandLine) {
    // For example, C:\WIN\NOTEPAD.EXE readme.txt is cut at the space, then after the last
    // separator, then at the last dot, giving NOTEPAD. A dot in first place is kept, so the name
    // does not become empty.
    std::string program = Trim(commandLine);
    program = program.substr(0, program.find(' '));
    size_t slash = program.find_last_of("\\/:");
    if (slash != std::string::npos) program = program.substr(slash + 1);
    size_t dot = program.rfind('.');
    return dot == std::string::npos || dot == 0 ? program : program.substr(0, dot);
}

}  // namespace

bool ProgmanState::Run(const std::string& command, const std::vector<std::string>& args) {
    // Without arguments this is end(), so ShowGroup and DeleteGroup fail just as they do for an
    // unknown group.
    auto group = args.empty() ? groups.end() : groups.find(args[0]);
    auto active = groups.find(activeGroup);
    auto findItem = [](std::vector<std::string>& items, const std::string& name) {
        return std::find_if(items.begin(), items.end(), [&](const std::string& i) { return EqualsCi(i, name); });
    };
    if (EqualsCi(command, "CreateGroup")) {
        if (args.empty() || args[0].empty()) return false;
        // Creating a group that exists keeps its items and just makes it active.
        if (group == groups.end()) group = groups.emplace(args[0], std::vector<std::string>{}).first;
        activeGroup = group->first;
        replacePosition = -1;
        return true;
    }
    if (EqualsCi(command, "ShowGroup")) {
        if (args.size() < 2 || group == groups.end()) return false;
        activeGroup = group->first;
        replacePosition = -1;
        return true;
    }
    if (EqualsCi(command, "DeleteGroup")) {
        if (group == groups.end()) return false;
        // Must come before the erase, which invalidates group and the key it points to.
        if (EqualsCi(activeGroup, group->first)) activeGroup.clear();
        groups.erase(group);
        return true;
    }
    if (EqualsCi(command, "AddItem")) {
        if (args.empty() || args[0].empty() || active == groups.end()) return false;
        std::string name = args.size() > 1 && !args[1].empty() ? args[1] : NameFromCommandLine(args[0]);
        std::vector<std::string>& items = active->second;
        // Uses the slot left by ReplaceItem if it still fits, otherwise appends. With items A, B,
        // C, ReplaceItem(B) leaves A, C and position 1, so adding X gives A, X, C.
        long at = replacePosition >= 0 && replacePosition <= long(items.size()) ? replacePosition : long(items.size());
        items.insert(items.begin() + at, name);
        replacePosition = -1;
        return true;
    }
    if (EqualsCi(command, "DeleteItem") || EqualsCi(command, "ReplaceItem")) {
        if (args.size() != 1 || active == groups.end()) return false;
        std::vector<std::string>& items = active->second;
        auto item = findItem(items, args[0]);
        if (item == items.end()) return false;
        // Taken before the erase, which invalidates the iterator.
        long position = long(item - items.begin());
        items.erase(item);
        replacePosition = EqualsCi(command, "ReplaceItem") ? position : -1;
        return true;
    }
    return false;
}

// Runs commands left to right and stops at the first failure; those already run stay applied.
// Blank input returns false because no command ran.
bool ProgmanState::Execute(const std::string& commands) {
    size_t i = 0;
    bool any = false;
    while (true) {
        while (i < commands.size() && (commands[i] == ' ' || commands[i] == '\t' || commands[i] == '\r' ||
                                       commands[i] == '\n'))
            ++i;
        if (i >= commands.size()) return any;
        if (commands[i] != '[') return false;
        // The command ends at the first "]" outside quotes.
        size_t end = i + 1;
        // Quotes are tracked so that a "]" inside a quoted argument does not end the command.
        bool quoted = false;
        for (; end < commands.size(); ++end) {
            if (commands[end] == '"') quoted = !quoted;
            if (!quoted && commands[end] == ']') break;
        }
        if (end >= commands.size()) return false;
        std::string name;
        std::vector<std::string> args;
        if (!ParseCommand(commands.substr(i + 1, end - i - 1), &name, &args) || !Run(name, args)) return false;
        any = true;
        i = end + 1;
    }
}

// The active group and the replace position are not written, so they do not survive a save and
// load.
void to_json(nlohmann::json& j, const ProgmanState& s) {
    j = nlohmann::json::object();
    j["running"] = s.running;
    nlohmann::json groups = nlohmann::json::object();
    for (const auto& [name, items] : s.groups) groups[name] = items;
    j["groups"] = groups;
}

// A value that is not an object changes nothing, and a missing key leaves its field as it was.
void from_json(const nlohmann::json& j, ProgmanState& s) {
    if (!j.is_object()) return;
    if (j.contains("running")) s.running = j.at("running").get<bool>();
    if (j.contains("groups")) {
        // A description names the groups there are.
        s.groups.clear();
        for (auto it = j.at("groups").begin(); it != j.at("groups").end(); ++it)
            s.groups[it.key()] = it.value().get<std::vector<std::string>>();
    }
    // Both refer to the groups held before loading, so they are reset even when the groups were
    // not replaced.
    s.activeGroup.clear();
    s.replacePosition = -1;
}

// Discards the earlier state first, so on a system other than Win32s the result is a default
// ProgmanState without these groups.
void SeedFresh(Machine& m, ProgmanState& s) {
    s = ProgmanState{};
    if (!m.system.IsWin32s()) return;
    s.running = true;
    s.groups["Main"] = {"File Manager", "Control Panel", "Print Manager", "Clipboard Viewer", "MS-DOS Prompt",
                        "Windows Setup", "PIF Editor", "Read Me"};
    s.groups["Accessories"] = {"Write", "Paintbrush", "Terminal", "Notepad", "Recorder", "Cardfile",
                               "Calendar", "Calculator", "Clock", "Object Packager", "Character Map"};
    s.groups["StartUp"] = {};
}

}  // namespace vsim
