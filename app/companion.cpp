#include "app/companion.h"

#include <cstring>
#include <string>

#include "core/flavour.h"
#include "core/text.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "ui/stringloader.h"
#include "ui/winutil.h"

namespace {

constexpr const char kValueName[] = "UninstallString";
// The largest command the program starts; a longer registration is not run.
constexpr DWORD kMaxCommand = 4096;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool EndsWordAt(const std::string& text, size_t pos) { return pos == text.size() || IsSpace(text[pos]); }

bool IsExistingFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasDirectory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// Where an unquoted program path ends: after its first ".exe" (ending a word) that
// exists, else after its first ".exe", else at the first blank.
size_t ProgramEnd(const std::string& command) {
    size_t first = std::string::npos;
    for (size_t pos = 0; pos + 4 <= command.size(); ++pos) {
        if (!EqualsNoCase(command.substr(pos, 4).c_str(), ".exe") || !EndsWordAt(command, pos + 4)) continue;
        if (IsExistingFile(command.substr(0, pos + 4))) return pos + 4;
        if (first == std::string::npos) first = pos + 4;
    }
    if (first != std::string::npos) return first;
    size_t blank = command.find_first_of(" \t");
    return blank == std::string::npos ? command.size() : blank;
}

enum CommandRead { COMMAND_NONE, COMMAND_UNUSABLE, COMMAND_READ };

// The value as a terminated text. None: no value, or an empty one. Unusable: a value
// that is no plain text (an expandable one would run what a variable names), too long,
// or that changed between the two reads.
CommandRead ReadCommand(HKEY key, std::string& command) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, kValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return COMMAND_NONE;
    if (type != REG_SZ || size > kMaxCommand) return COMMAND_UNUSABLE;
    std::string buffer(size + 1, '\0');
    DWORD read = size;
    if (RegQueryValueExA(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &read) != ERROR_SUCCESS ||
        type != REG_SZ || read > size)
        return COMMAND_UNUSABLE;
    // The stored data need not end in a zero; the buffer has one more byte that does.
    buffer.resize(std::strlen(buffer.c_str()));
    if (buffer.empty()) return COMMAND_NONE;
    command = buffer;
    return COMMAND_READ;
}

}  // namespace

bool CompanionKeyPath(const char* pszProductCode, char* pszPath, size_t nSize) {
    if (!pszProductCode || IsEmptyText(pszProductCode) || std::strchr(pszProductCode, '\\')) return false;
    std::string path = std::string(kUninstallKey) + "\\" + pszProductCode;
    if (path.size() >= nSize) return false;
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return true;
}

bool OpenCompanionKey(const char* pszProductCode, CRegKey& key) {
    char path[kCompanionKeySize];
    if (!CompanionKeyPath(pszProductCode, path, sizeof path)) return false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS) return true;
    return flavour::kCompanionTries32BitView &&
           RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.Receive()) == ERROR_SUCCESS;
}

bool SafeUninstallCommand(const char* pszCommand, char* pszOut, size_t nSize) {
    if (!pszCommand) return false;
    std::string command(pszCommand);
    size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    command.erase(0, start);

    std::string program, rest;
    if (command[0] == '"') {
        size_t close = command.find('"', 1);
        if (close == std::string::npos) return false;
        program = command.substr(1, close - 1);
        rest = command.substr(close + 1);
    } else {
        size_t end = ProgramEnd(command);
        program = command.substr(0, end);
        rest = command.substr(end);
    }
    if (program.empty()) return false;
    if (!HasDirectory(program)) {
        // A bare name would be searched in this program's own directory first.
        char system[MAX_PATH] = "";
        UINT n = GetSystemDirectoryA(system, sizeof system);
        if (n == 0 || n >= sizeof system) return false;
        program = std::string(system) + (system[n - 1] == '\\' ? "" : "\\") + program;
    }
    std::string line = "\"" + program + "\"" + rest;
    if (line.size() >= nSize) return false;
    std::memcpy(pszOut, line.c_str(), line.size() + 1);
    return true;
}

bool UninstallScannerDriver(HWND hOwner, CStringLoader& strings, const CUninstallDatabase& database) {
    CRegKey key;
    std::string command;
    CommandRead read = COMMAND_NONE;
    if (OpenCompanionKey(database.szScannerProductCode, key)) read = ReadCommand(key.Get(), command);
    // Nothing to start: the removal's completion has already said that the printer
    // uninstall is complete, and once is enough.
    if (read == COMMAND_NONE) return false;
    std::string line(command.size() + MAX_PATH + 4, '\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    bool started = read == COMMAND_READ && SafeUninstallCommand(command.c_str(), &line[0], line.size()) &&
                   CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                                  &startup, &process);
    if (!started) {
        OutputDebugStringA("Failed to call the command from the registry uninstall string!");
        ShowMessage(hOwner, strings, IDS_SCANNER_BY_HAND, MB_ICONWARNING | MB_SETFOREGROUND, IDS_ERROR);
        return false;
    }
    // The uninstaller runs on its own; the program does not wait for it.
    CKernelHandle processHandle(process.hProcess);
    CKernelHandle threadHandle(process.hThread);
    return true;
}
