#include "removal/delayed_delete.h"

#include <cstring>
#include <string>

#include "core/handles.h"
#include "core/text.h"
#include "platform/win.h"

namespace {

// A path text: at most MAX_PATH - 1 characters.
bool FitsPath(const std::string& path) { return path.size() < MAX_PATH; }

std::string WithBackslash(std::string dir) {
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

// What the sections of the file's text say about a new "NUL=" line: whether its last
// section header names "rename" (any case; lines before the first header belong to no
// section), and whether a "rename" section already holds the line.
struct WininitScan {
    bool lastIsRename = false;
    bool listed = false;
};

WininitScan ScanWininit(const std::string& content, const std::string& line) {
    WininitScan scan;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string text = content.substr(start, end - start);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
        size_t first = text.find_first_not_of(" \t");
        text.erase(0, first == std::string::npos ? text.size() : first);
        if (!text.empty() && text[0] == '[') {
            size_t close = text.find(']');
            std::string name = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            scan.lastIsRename = EqualsNoCase(name.c_str(), "rename");
        } else if (scan.lastIsRename && EqualsNoCase(text.c_str(), line.c_str())) {
            scan.listed = true;
        }
        start = end + 1;
    }
    return scan;
}

}  // namespace

void ScheduleDeleteAtRestart(const COSVersion& os, const char* path) {
    switch (os.GetVersion()) {
    case OSVER_WIN32S:
    case OSVER_NT3:
        ScheduleDeleteRenameList(path);
        break;
    case OSVER_WIN95:
    case OSVER_WIN98:
    case OSVER_WINME:
        ScheduleDeleteWininit(path);
        break;
    default:
        MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        break;
    }
}

void ScheduleDeleteWininit(const char* path) {
    if (IsEmptyText(path)) return;
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    const std::string file = WithBackslash(windows) + "WININIT.INI";
    if (!FitsPath(file)) return;

    // The start-up step that carries the lines out runs before long names exist.
    char shortPath[MAX_PATH];
    DWORD s = GetShortPathNameA(path, shortPath, MAX_PATH);
    const std::string target = (s == 0 || s >= MAX_PATH) ? std::string(path) : std::string(shortPath);

    CFileHandle h(CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return;
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;

    std::string content;
    if (existed) {
        DWORD size = GetFileSize(h.Get(), nullptr);
        if (size == INVALID_FILE_SIZE) return;
        content.assign(size, '\0');
        DWORD got = 0;
        if (size && (!ReadFile(h.Get(), &content[0], size, &got, nullptr) || got != size)) return;
    }

    // A file that lies in a directory of both lists is found twice; it is listed once.
    const std::string line = "NUL=" + target;
    const WininitScan scan = ScanWininit(content, line);
    if (scan.listed) return;
    std::string addition;
    if (!content.empty() && content.back() != '\n') addition += content.back() == '\r' ? "\n" : "\r\n";
    if (!scan.lastIsRename) addition += "[RENAME]\r\n";
    addition += line + "\r\n";

    if (SetFilePointer(h.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) return;
    DWORD written = 0;
    WriteFile(h.Get(), addition.data(), DWORD(addition.size()), &written, nullptr);
}

bool ScheduleDeleteRenameList(const char* path) {
    if (IsEmptyText(path) || std::strchr(path, '=')) return false;
    char module[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    char* cut = std::strrchr(module, '\\');
    if (!cut) return false;
    cut[1] = 0;
    const std::string directory = module;
    const std::string program = directory + "qwininit.exe";
    const std::string list = directory + "qwininit.ini";
    if (!FitsPath(program) || !FitsPath(list)) return false;
    {
        CFileHandle probe(
            CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!probe) return false;
    }
    return WritePrivateProfileStringA("RENAME", path, "NUL", list.c_str()) != FALSE;
}
