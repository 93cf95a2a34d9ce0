// Windows of another process as the end-to-end programs see them: its top-level
// windows, their classes, texts and visible children, its message boxes, and the
// records of its list views (read through memory allocated in that process, so the
// reading program must have the same bitness).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "e2e_scenario.h"

namespace e2e {

const int kBoxText = 0xFFFF;  // the static that holds a message box's text

// Where the end-to-end programs put the program under test, and what they look for in it.
const char kProgramDir[] = "C:\\e2e";
const char kMainClass[] = "VLMUninstallWindowClass__";
const int kUninstallButton = 1080;
const int kPrinterList = 1020;

inline std::string ClassOf(HWND hwnd) {
    char name[256] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

inline std::string WindowText(HWND hwnd) {
    wchar_t text[2048] = {};
    GetWindowTextW(hwnd, text, 2048);
    return Utf8(text);
}

// A text on one line: line breaks shown as "\n".
inline std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("") : std::string(1, c);
    return out;
}

namespace detail {

struct TopSearch {
    DWORD pid;
    std::vector<HWND> windows;
};

inline BOOL CALLBACK CollectTop(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<TopSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid) search->windows.push_back(hwnd);
    return TRUE;
}

struct ChildSearch {
    int id;
    const char* cls;
    HWND found;
};

inline BOOL CALLBACK FindChild(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (GetDlgCtrlID(hwnd) == search->id && ClassOf(hwnd) == search->cls && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace detail

// The top-level windows of a process.
inline std::vector<HWND> TopWindowsOf(DWORD pid) {
    detail::TopSearch search = {pid, {}};
    EnumWindows(detail::CollectTop, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// Runs a helper program to its end; its exit code, or -1 (also when it overran the
// limit and was ended).
inline int RunAndWait(const std::string& command, DWORD milliseconds) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = command;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, milliseconds) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

// Copies the program (and VSPOOL0M.dll beside it, where there is one) into kProgramDir;
// the copy's path, or "" with the reason in *error.
inline std::string PlaceProgram(const std::string& program, std::string* error) {
    size_t slash = program.find_last_of("\\/");
    std::string exe = slash == std::string::npos ? program : program.substr(slash + 1);
    std::string dir = slash == std::string::npos ? "" : program.substr(0, slash + 1);
    CreateDirectoryA(kProgramDir, nullptr);
    std::string target = std::string(kProgramDir) + "\\" + exe;
    if (!CopyFileA(program.c_str(), target.c_str(), FALSE)) {
        *error = "cannot copy " + program + " to " + target;
        return "";
    }
    CopyFileA((dir + "VSPOOL0M.dll").c_str(), (std::string(kProgramDir) + "\\VSPOOL0M.dll").c_str(), FALSE);
    return target;
}

// Starts the placed program in kProgramDir; false with the reason in *error.
inline bool StartProgram(const std::string& target, PROCESS_INFORMATION* pi, std::string* error,
                         const std::string& arguments = std::string()) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string line = "\"" + target + "\"" + (arguments.empty() ? "" : " " + arguments);
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, kProgramDir, &si, pi)) return true;
    *error = "cannot start " + target + ": error " + std::to_string(GetLastError());
    return false;
}

// A visible descendant with this control identifier and class, or null.
inline HWND VisibleChild(HWND parent, int id, const char* cls) {
    detail::ChildSearch search = {id, cls, nullptr};
    EnumChildWindows(parent, detail::FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline bool IsMessageBox(HWND hwnd) {
    return ClassOf(hwnd) == "#32770" && IsWindowVisible(hwnd) && GetDlgItem(hwnd, kBoxText) &&
           (GetDlgItem(hwnd, IDOK) || GetDlgItem(hwnd, IDYES) || GetDlgItem(hwnd, IDNO));
}

// What a process shows, for a report: " [class "text"]" for each visible window.
inline std::string VisibleWindows(DWORD pid) {
    std::string shown;
    for (HWND hwnd : TopWindowsOf(pid))
        if (IsWindowVisible(hwnd)) shown += " [" + ClassOf(hwnd) + " \"" + Escaped(WindowText(hwnd)) + "\"]";
    return shown.empty() ? std::string(" nothing") : shown;
}

// List-view items live in the program's memory: the item records go through a block
// allocated there.
class RemoteList {
public:
    RemoteList(HANDLE process, HWND list) : process_(process), list_(list) {
        block_ = static_cast<char*>(
            VirtualAllocEx(process_, nullptr, sizeof(LVITEMA) + 512, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteList() {
        if (block_) VirtualFreeEx(process_, block_, 0, MEM_RELEASE);
    }
    RemoteList(const RemoteList&) = delete;
    RemoteList& operator=(const RemoteList&) = delete;

    bool Ok() const { return block_ != nullptr; }
    int Count() const { return int(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }

    std::string Text(int item) {
        LVITEMA record = {};
        record.iSubItem = 0;
        record.pszText = block_ + sizeof(LVITEMA);
        record.cchTextMax = 512;
        char text[512] = {};
        if (!WriteProcessMemory(process_, block_, &record, sizeof record, nullptr)) return "";
        SendMessageA(list_, LVM_GETITEMTEXTA, WPARAM(item), reinterpret_cast<LPARAM>(block_));
        ReadProcessMemory(process_, block_ + sizeof(LVITEMA), text, sizeof text - 1, nullptr);
        return text;
    }

    bool Select(int item) {
        LVITEMA record = {};
        record.stateMask = LVIS_SELECTED;
        record.state = LVIS_SELECTED;
        if (!WriteProcessMemory(process_, block_, &record, sizeof record, nullptr)) return false;
        return SendMessageA(list_, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(block_)) != 0;
    }

private:
    HANDLE process_;
    HWND list_;
    char* block_ = nullptr;
};

}  // namespace e2e
