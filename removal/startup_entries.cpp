// The start-up-entry step: the Run key's values, or on Win32s the words of WIN.INI's
// "load=" line, a list of program names separated by blanks.
#include "removal/startup_entries.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/handles.h"
#include "core/text.h"
#include "removal/context.h"
#include "resources/resource.h"

namespace {

// Longest item, and longest "load=" value, the step works on; longer ones are left.
constexpr size_t kItemMax = 255;
constexpr DWORD kLoadBuffer = 256;

// The first place where word stands in value as a whole word: at the beginning or
// after a blank, and before a blank or the end. Null when there is none.
const char* FindWord(const char* value, const char* word) {
    const size_t length = std::strlen(word);
    for (const char* p = std::strstr(value, word); p; p = std::strstr(p + 1, word)) {
        bool startsWord = p == value || p[-1] == ' ';
        bool endsWord = p[length] == 0 || p[length] == ' ';
        if (startsWord && endsWord) return p;
    }
    return nullptr;
}

bool RemoveLoadWord(const char* command) {
    if (IsEmptyText(command) || std::strlen(command) > kItemMax) return false;
    WriteProfileStringA(nullptr, nullptr, nullptr);
    char value[kLoadBuffer];
    DWORD n = GetProfileStringA("windows", "Load", "", value, kLoadBuffer);
    // A value that fills the buffer may go on beyond it: written back, it would lose
    // the other programs' names that did not fit.
    if (n >= kLoadBuffer - 1) return false;
    char word[kItemMax + 1];
    CopyText(word, command, sizeof word);
    CharLowerA(value);
    CharLowerA(word);
    const char* found = FindWord(value, word);
    if (found == nullptr) return false;
    const char* after = found + std::strlen(word);
    if (*after == ' ') ++after;
    const std::string newValue = std::string(value, size_t(found - value)) + after;
    BOOL written = WriteProfileStringA("windows", "load", newValue.c_str());
    WriteProfileStringA(nullptr, nullptr, nullptr);
    return written != FALSE;
}

// The file name of a program path ("C:\X\larkstat.exe" -> "larkstat.exe").
std::string ProgramFileName(const char* program) {
    std::string name = program ? program : "";
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    return name;
}

bool EndsPathPart(char c) { return c == '\0' || c == '"' || c == ' ' || c == '\t'; }
bool BeginsPathPart(char c) { return c == '"' || c == '\\' || c == '/' || c == ' ' || c == '\t' || c == ':'; }

}  // namespace

bool CommandNamesProgram(const char* command, const char* program) {
    const std::string file = FoldCase(ProgramFileName(program).c_str());
    if (file.empty() || !command) return false;
    const std::string text = FoldCase(command);
    // A name given without extension ("VTOOL") names the program with any ("vtool.exe").
    const bool anyExtension = file.find('.') == std::string::npos;
    for (size_t at = text.find(file); at != std::string::npos; at = text.find(file, at + 1)) {
        if (at != 0 && !BeginsPathPart(text[at - 1])) continue;
        size_t end = at + file.size();
        if (anyExtension && end < text.size() && text[end] == '.') {
            ++end;
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
        }
        if (EndsPathPart(end < text.size() ? text[end] : '\0')) return true;
    }
    return false;
}

bool RemoveStartupEntry(RemovalContext& ctx, const char* valueName, const char* command) {
    if (ctx.Os().IsWin32s()) {
        if (!RemoveLoadWord(command)) return false;
        ctx.Outcome().Removed(ItemKind::StartupEntry, command);
        return true;
    }
    // An empty name would be the Run key's default value, which names no program.
    if (IsEmptyText(valueName)) return false;
    const char* runKey = ctx.Text().Get(IDS_RUN_KEY);
    // Without its path the key would be HKEY_LOCAL_MACHINE itself.
    if (IsEmptyText(runKey)) return false;
    CRegKey key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, runKey, key.Receive()) != ERROR_SUCCESS || !key) return false;
    // A value of that name that starts another program is that program's.
    char data[1024] = "";
    DWORD type = 0, size = sizeof data - 1;
    LONG read = RegQueryValueExA(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (read == ERROR_FILE_NOT_FOUND) return false;
    if (read == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        data[size < sizeof data ? size : sizeof data - 1] = '\0';
        if (!CommandNamesProgram(data, command)) {
            ctx.Outcome().Kept(ItemKind::StartupEntry, valueName, KeptReason::HoldsOthers, ERROR_SUCCESS, data);
            return false;
        }
    } else {
        // Not a command line, too long to read or not readable: nothing says it is the
        // family's.
        ctx.Outcome().Kept(ItemKind::StartupEntry, valueName, KeptReason::HoldsOthers);
        return false;
    }
    LONG result = RegDeleteValueA(key.Get(), valueName);
    if (result == ERROR_SUCCESS)
        ctx.Outcome().Removed(ItemKind::StartupEntry, valueName);
    else if (result != ERROR_FILE_NOT_FOUND)
        ctx.Outcome().Failed(ItemKind::StartupEntry, valueName, DWORD(result));
    return result == ERROR_SUCCESS;
}

namespace {

// Display and File Name of a DeleteLoadRun item, quotes removed; false when the item
// is passed over (too long, or a field missing or empty before its quotes go).
bool SplitLoadRunItem(const std::string& item, std::string& display, std::string& program) {
    if (item.size() > kItemMax) return false;
    char text[kItemMax + 1];
    CopyText(text, item.c_str(), sizeof text);
    char* fileName = SplitAt(text, ',');
    // Tested before the quotes go: a field written "" counts as present.
    if (fileName == nullptr || IsEmptyText(text) || IsEmptyText(fileName)) return false;
    StripChar(text, '"');
    StripChar(fileName, '"');
    display = text;
    program = fileName;
    return true;
}

}  // namespace

std::vector<std::string> StartupPrograms(const RemovalContext& ctx) {
    std::vector<std::string> programs;
    std::string display, program;
    for (const std::string& item : ctx.Plan().DeleteLoadRun)
        if (SplitLoadRunItem(item, display, program) && !program.empty()) programs.push_back(program);
    return programs;
}

bool TargetIsStartupProgram(const std::string& target, const std::vector<std::string>& programs) {
    // Only the target's own file name counts, not a folder of its path.
    const std::string file = ProgramFileName(target.c_str());
    if (file.empty()) return false;
    for (const std::string& program : programs)
        if (CommandNamesProgram(file.c_str(), program.c_str())) return true;
    return false;
}

void RemoveLoadRunEntries(RemovalContext& ctx) {
    std::string display, program;
    for (const std::string& item : ctx.Plan().DeleteLoadRun)
        if (SplitLoadRunItem(item, display, program)) RemoveStartupEntry(ctx, display.c_str(), program.c_str());
}
