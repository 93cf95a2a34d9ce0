#include "removal/shortcuts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dirresolver.h"
#include "core/handles.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "removal/files.h"
#include "removal/startup_entries.h"

namespace {

// A Shortcuts item is taken apart in a text of 255 characters; a longer item is
// passed over rather than cut, since a cut name could name another shortcut.
constexpr size_t kItemField = 256;
// The DDE command text holds 63 characters.
constexpr size_t kCommandField = 64;
// How long an emptied program-group folder is waited for.
constexpr DWORD kGroupWaitMs = 3000;
constexpr DWORD kDdeTimeoutMs = 5000;

// ---- names ---------------------------------------------------------------------------

// Calls visit(ch) for each single-byte character of text; a double-byte character of
// the ANSI code page counts as a letter (its trail byte may look like "\" or "[").
// False as soon as visit does.
template <class Visit>
bool EachSingleByte(const char* text, Visit visit) {
    for (const char* p = text; *p; ++p) {
        if (IsDBCSLeadByte(BYTE(*p)) && p[1]) {
            ++p;
            continue;
        }
        if (!visit(*p)) return false;
    }
    return true;
}

// A name the Program Manager's command text takes as it is: none of the characters
// that end a command, open or close its argument list, quote or separate arguments.
bool FitsDdeCommand(const char* name) {
    return EachSingleByte(name, [](char c) { return std::strchr("[]()\",", c) == nullptr; });
}

// Whether one component of a relative path names something below its folder: the
// system drops trailing dots and blanks from a name, so a component of nothing but
// dots and blanks ("..", ".", " ") names the folder itself or the one above.
bool IsNamingComponent(const std::string& component) {
    return component.find_first_not_of(". ") != std::string::npos;
}

// A program-group name that stays below the Programs folder it is appended to:
// relative (no drive, no leading separator), no wildcard or control character, and
// every component names something below its parent.
bool IsGroupBelowPrograms(const char* group) {
    if (IsEmptyText(group) || group[0] == '\\' || group[0] == '/') return false;
    std::string component;
    bool named = false;
    for (const char* p = group;; ++p) {
        const char c = *p;
        if (c == '\0' || c == '\\' || c == '/') {
            // An empty component (a doubled or trailing separator) adds nothing.
            if (!component.empty()) {
                if (!IsNamingComponent(component)) return false;
                named = true;
            }
            if (c == '\0') return named;
            component.clear();
        } else if (IsDBCSLeadByte(BYTE(c)) && p[1]) {
            // A double-byte character is a letter, whatever its trail byte looks like.
            component += c;
            component += *++p;
        } else if (c == ':' || c == '*' || c == '?' || (unsigned char)c < 0x20) {
            return false;
        } else {
            component += c;
        }
    }
}

// A shortcut's file name (name and extension, no directory) that names a file of the
// folder it is joined to, not the folder itself.
bool IsFileName(const std::string& name) {
    if (!IsNamingComponent(name)) return false;
    return EachSingleByte(name.c_str(), [](char c) {
        return !(c == ':' || c == '*' || c == '?' || c == '\\' || c == '/' || (unsigned char)c < 0x20);
    });
}

// ---- one file ------------------------------------------------------------------------

// Deletes one shortcut file by the file step's rule for one file: read-only, hidden
// and system attributes cleared first; a missing file or path is nothing to do; any
// other failure schedules the file for deletion at the next start, without asking
// for a restart (a shortcut left until then does no harm).
//
// dir + name + extension into a path field; false when it does not fit.
bool JoinPath(char* path, const char* dir, const char* name, const char* ext) {
    int n = std::snprintf(path, MAX_PATH, "%s%s%s", dir, name, ext);
    return n > 0 && n < MAX_PATH;
}

// ---- the directories -----------------------------------------------------------------

struct ShortcutDir {
    int code;
    // The program group is a subfolder of this directory.
    bool inGroup;
};

const ShortcutDir kProgramsDirs[] = {
    {DIR_PROGRAMS, true},
    {DIR_COMMON_PROGRAMS, true},
};

const ShortcutDir kStartupDirs[] = {
    {DIR_PROGRAMS, true},        {DIR_COMMON_PROGRAMS, true}, {DIR_STARTUP, false},
    {DIR_ALTSTARTUP, false},     {DIR_COMMON_STARTUP, false}, {DIR_COMMON_ALTSTARTUP, false},
};

// The directory of a code, with the group appended when asked, ending in a
// backslash; "" when the code resolves to nothing (a shell folder this system does
// not have) or the path does not fit. An empty result is never used: it would be
// the current directory, or the root of the current drive.
std::string ResolveDir(int code, const char* group) {
    CFileSpec resolved;
    resolved.Resolve(code);
    if (!*resolved.MakeDirPath()) return std::string();
    const char* path = group ? resolved.MakeFullPath(group) : resolved.MakeDirPath();
    return path;
}

// The files a shortcut item names: the name as given, then as a shortcut and as a
// program information file (once when the name already has that extension), in the
// group's folder of both Programs menus and, for STARTUP, in the Startup folders.
std::vector<std::string> ShortcutPaths(const char* group, const char* description, const char* location) {
    std::vector<std::string> paths;
    CFileSpec shortcut;
    shortcut.SetPath(description);
    const std::string name = shortcut.szFName;
    const std::string file = name + shortcut.szExt;
    if (!IsFileName(file) || name.empty()) return paths;

    const bool startup = EqualsNoCase(location, "STARTUP");
    const ShortcutDir* dirs = startup ? kStartupDirs : kProgramsDirs;
    const size_t count = startup ? sizeof kStartupDirs / sizeof kStartupDirs[0]
                                 : sizeof kProgramsDirs / sizeof kProgramsDirs[0];
    CTextList done;
    for (size_t i = 0; i < count; ++i) {
        const std::string dir = ResolveDir(dirs[i].code, dirs[i].inGroup ? group : nullptr);
        // A folder that two codes name (the alternate start-up folders of later
        // systems) is handled once.
        if (dir.empty() || done.Contains(dir.c_str())) continue;
        done.PushBack(dir);
        const char* const extensions[] = {shortcut.szExt, ".LNK", ".PIF"};
        for (size_t e = 0; e < 3; ++e) {
            if (e > 0 && EqualsNoCase(extensions[e], shortcut.szExt)) continue;
            char path[MAX_PATH];
            if (JoinPath(path, dir.c_str(), name.c_str(), extensions[e])) paths.push_back(path);
        }
    }
    return paths;
}

// The group's folder in one Programs menu, without its closing backslash; "" when the
// menu resolves to nothing.
std::string GroupFolder(int code, const char* group) {
    std::string dir = ResolveDir(code, group);
    if (!dir.empty()) dir.pop_back();
    return dir;
}

// Whether the shortcut file at path, directly in a start-up folder, may go: it is
// missing (nothing to do), or its target is a program the family starts at log-on.
// Another program's shortcut, or one whose target cannot be read, stays and is
// recorded with its target.
bool StartsFamilyProgram(RemovalContext& ctx, const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    const std::string target = ReadShortcutTarget(path);
    if (!target.empty() && TargetIsStartupProgram(target, StartupPrograms(ctx))) return true;
    ctx.Outcome().Kept(ItemKind::Shortcut, path, KeptReason::HoldsOthers, ERROR_SUCCESS, target);
    return false;
}

void DeleteShortcutEverywhere(RemovalContext& ctx, const char* group, const char* description,
                              const char* location, const std::vector<KeptPath>& kept) {
    // A start-up folder is everyone's, even when a group's name leads into it.
    std::vector<std::string> startupDirs;
    for (int code : {DIR_STARTUP, DIR_ALTSTARTUP, DIR_COMMON_STARTUP, DIR_COMMON_ALTSTARTUP}) {
        const std::string dir = ResolveDir(code, nullptr);
        if (!dir.empty()) startupDirs.push_back(dir);
    }
    for (const std::string& path : ShortcutPaths(group, description, location)) {
        // A file that a kept item names too stays for it.
        if (const KeptPath* held = KeptPathWithin(kept, path)) {
            if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
                ctx.Outcome().Kept(ItemKind::Shortcut, path, KeptReason::HoldsOthers, ERROR_SUCCESS, held->item);
            continue;
        }
        const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
        bool inStartup = false;
        for (const std::string& dir : startupDirs) inStartup = inStartup || EqualsNoCase(folder.c_str(), dir.c_str());
        // There a shortcut of that name goes only when it starts one of the family's
        // log-on programs.
        if (inStartup && !StartsFamilyProgram(ctx, path.c_str())) continue;
        DeleteOneFile(ctx, path.c_str(), ItemKind::Shortcut);
    }
}

void RemoveFolderOfGroup(RemovalContext& ctx, const std::string& dir, const char* group) {
    if (RemoveDirectoryA(dir.c_str()))
        ctx.Outcome().Removed(ItemKind::ProgramGroup, group);
    else
        ctx.Outcome().Failed(ItemKind::ProgramGroup, group, GetLastError());
}

// The group's folder in the Programs menu the installers put groups in (the common
// one on NT), removed once it is empty; a folder that stays filled for 3 s stays, and
// so does one that holds what a kept item names.
void RemoveGroupFolder(RemovalContext& ctx, const char* group, const std::vector<KeptPath>& kept) {
    const std::string dir = GroupFolder(ctx.Os().IsNT() ? DIR_COMMON_PROGRAMS : DIR_PROGRAMS, group);
    if (dir.empty()) return;
    if (GetFileAttributesA(dir.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    if (const KeptPath* held = KeptPathWithin(kept, dir)) {
        ctx.Outcome().Kept(ItemKind::ProgramGroup, group, KeptReason::HoldsOthers, ERROR_SUCCESS, held->item);
        return;
    }
    if (IsDirectoryEmpty(dir.c_str())) {
        RemoveFolderOfGroup(ctx, dir, group);
        return;
    }
    // The shell may still be letting go of the deleted shortcuts: test again, without
    // pausing, until the folder is empty, the time is up or the tick count wrapped.
    const DWORD start = GetTickCount();
    for (;;) {
        if (IsDirectoryEmpty(dir.c_str())) {
            RemoveFolderOfGroup(ctx, dir, group);
            return;
        }
        const DWORD now = GetTickCount();
        if (now < start || now - start > kGroupWaitMs) {
            // Still holding what others put there: the folder is theirs too.
            ctx.Outcome().Kept(ItemKind::ProgramGroup, group, KeptReason::HoldsOthers);
            return;
        }
    }
}

// One item taken apart: the group, the shortcut (when the item names one) and its
// special location, each unquoted. False for an item that names nothing.
struct ShortcutItem {
    std::string group;
    bool hasShortcut = false;
    std::string description;
    std::string location;
};

bool ParseShortcutItem(const char* item, ShortcutItem& out) {
    if (std::strlen(item) >= kItemField) return false;
    char text[kItemField];
    std::strcpy(text, item);
    char* description = SplitAt(text, ',');
    char* location = description ? SplitAt(description, ',') : nullptr;
    char* group = text;
    if (IsEmptyText(group)) return false;
    StripChar(group, '"');
    out.group = group;
    // Present is decided before the quotes go: "" names a shortcut without a name,
    // which is passed over below, never taken for the group's folder.
    out.hasShortcut = description && *description;
    if (out.hasShortcut) {
        StripChar(description, '"');
        if (IsEmptyText(description)) return false;
        out.description = description;
        if (location) StripChar(location, '"');
        out.location = location ? location : "";
    }
    return true;
}

// What the kept items of the list name on this system: their shortcut files, and the
// folders of the groups they name without a shortcut, in both Programs menus.
std::vector<KeptPath> KeptShortcutPaths(const CTextList& keptItems) {
    std::vector<KeptPath> kept;
    for (const std::string& text : keptItems) {
        ShortcutItem item;
        if (!ParseShortcutItem(text.c_str(), item) || !IsGroupBelowPrograms(item.group.c_str())) continue;
        if (item.hasShortcut) {
            for (const std::string& path :
                 ShortcutPaths(item.group.c_str(), item.description.c_str(), item.location.c_str()))
                kept.push_back({path, text});
            continue;
        }
        for (int code : {DIR_PROGRAMS, DIR_COMMON_PROGRAMS}) {
            const std::string dir = GroupFolder(code, item.group.c_str());
            if (!dir.empty()) kept.push_back({dir, text});
        }
    }
    return kept;
}

// The first kept item that names the same group item for the Program Manager.
const std::string* KeptProgmanItem(const CTextList& keptItems, const ShortcutItem& item) {
    for (const std::string& text : keptItems) {
        ShortcutItem other;
        if (ParseShortcutItem(text.c_str(), other) && other.hasShortcut &&
            EqualsNoCase(other.group.c_str(), item.group.c_str()) &&
            EqualsNoCase(other.description.c_str(), item.description.c_str()))
            return &text;
    }
    return nullptr;
}

void RemoveShortcutItem(RemovalContext& ctx, const char* text, const std::vector<KeptPath>& kept) {
    ShortcutItem item;
    if (!ParseShortcutItem(text, item)) return;
    const char* group = item.group.c_str();
    if (item.hasShortcut) {
        const char* description = item.description.c_str();
        if (ctx.Os().IsWin32s()) {
            const std::string name = item.group + "\\" + item.description;
            if (const std::string* held = KeptProgmanItem(ctx.Database().keep.Shortcuts, item))
                ctx.Outcome().Kept(ItemKind::Shortcut, name, KeptReason::HoldsOthers, ERROR_SUCCESS, *held);
            else if (ProgmanDeleteItem(group, description))
                ctx.Outcome().Removed(ItemKind::Shortcut, name);
            return;
        }
        if (!IsGroupBelowPrograms(group)) return;
        DeleteShortcutEverywhere(ctx, group, description, item.location.c_str(), kept);
        return;
    }
    if (IsGroupBelowPrograms(group)) RemoveGroupFolder(ctx, group, kept);
}

// ---- DDE -----------------------------------------------------------------------------

HDDEDATA CALLBACK IgnoreDdeEvent(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// One client conversation with the Program Manager (service and topic "PROGMAN"):
// the client instance, its string and the conversation, released in reverse order.
class CProgmanConversation {
public:
    CProgmanConversation() {
        if (DdeInitializeA(&m_idInst, IgnoreDdeEvent, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0) !=
            DMLERR_NO_ERROR) {
            m_idInst = 0;
            return;
        }
        m_hszProgman = DdeCreateStringHandleA(m_idInst, "PROGMAN", CP_WINANSI);
        if (m_hszProgman) m_hConv = DdeConnect(m_idInst, m_hszProgman, m_hszProgman, nullptr);
    }
    CProgmanConversation(const CProgmanConversation&) = delete;
    CProgmanConversation& operator=(const CProgmanConversation&) = delete;
    ~CProgmanConversation() {
        if (m_hConv) DdeDisconnect(m_hConv);
        if (m_hszProgman) DdeFreeStringHandle(m_idInst, m_hszProgman);
        if (m_idInst) DdeUninitialize(m_idInst);
    }

    // Sends one command text, its terminator included; true when it was carried out.
    bool Execute(const char* command) {
        if (!m_hConv) return false;
        auto data = reinterpret_cast<LPBYTE>(const_cast<char*>(command));
        return DdeClientTransaction(data, DWORD(std::strlen(command) + 1), m_hConv, nullptr, CF_TEXT, XTYP_EXECUTE,
                                    kDdeTimeoutMs, nullptr) != nullptr;
    }

private:
    DWORD m_idInst = 0;
    HSZ m_hszProgman = nullptr;
    HCONV m_hConv = nullptr;
};

// The command for one name into the 63-character command text; false when the name
// does not fit (it is never cut: a cut name could name another group or item).
bool FormatCommand(char (&command)[kCommandField], const char* format, const char* name) {
    int n = std::snprintf(command, sizeof command, format, name);
    return n > 0 && size_t(n) < sizeof command;
}

}  // namespace

bool ProgmanDeleteItem(const char* group, const char* item) {
    if (IsEmptyText(group) || IsEmptyText(item) || !FitsDdeCommand(group) || !FitsDdeCommand(item)) return false;
    char showGroup[kCommandField];
    char deleteItem[kCommandField];
    if (!FormatCommand(showGroup, "[ShowGroup(%s,1)]", group) || !FormatCommand(deleteItem, "[DeleteItem(%s)]", item))
        return false;
    {
        CProgmanConversation conversation;
        if (!conversation.Execute(showGroup)) return false;
    }
    CProgmanConversation conversation;
    return conversation.Execute(deleteItem);
}

bool IsDirectoryEmpty(const char* path) {
    if (!path || std::strlen(path) < 4) return false;
    const size_t n = std::strlen(path);
    char pattern[MAX_PATH];
    if (!JoinPath(pattern, path, path[n - 1] == '\\' ? "" : "\\", "*.*")) return false;
    WIN32_FIND_DATAA found;
    CFindHandle search(FindFirstFileA(pattern, &found));
    if (!search) return true;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) return false;
    } while (FindNextFileA(search.Get(), &found));
    return true;
}

void RemoveShortcuts(RemovalContext& ctx) {
    CTextList items;
    items.Assign(ctx.Plan().Shortcuts);
    items.Unique();
    items.Sort();
    // What the printers that stay keep is never taken, whichever item names it.
    const std::vector<KeptPath> kept = KeptShortcutPaths(ctx.Database().keep.Shortcuts);
    // Last to first: a group's items sort after the group's own item.
    for (auto it = items.rbegin(); it != items.rend(); ++it) RemoveShortcutItem(ctx, it->c_str(), kept);
}
