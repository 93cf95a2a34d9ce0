// Takes the pictures of the README: runs one program on a scenario as the dialog
// driver does and photographs its windows as a user meets them.
//
//   e2e_shots.exe PROGRAM.exe INSTALLER.exe SCENARIO.ini FOLDER
//
// It puts the scenario's family on the machine ("INSTALLER install"), turns on the
// program's "Other Details..." switch, starts the program from C:\e2e and writes, into
// FOLDER, one 24-bit BMP file per window:
//   loading.bmp  the loading dialog
//   select.bmp   the selection page with the scenario's [select] printers chosen
//   about.bmp    the About box (system menu)
//   details.bmp  the "Other Details..." view of the chosen printers, at their files
//   removal.bmp  the removal page while the removal runs
// Message boxes get their default answer. The pictures are read from the screen, so
// the program should run on a desktop of its own (Wine: explorer /desktop=...), where
// the window frames are drawn as well.
// Exit codes: 0 all pictures taken and the program ended, 1 otherwise, 2 bad arguments.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "e2e_scenario.h"
#include "e2e_windows.h"

namespace {

using e2e::kMainClass;
using e2e::kPrinterList;
using e2e::kUninstallButton;
// Identifiers of the program's other controls and commands.
const int kLoadingProgress = 1023;
const int kAboutLegal = 1115;
const int kDetailsList = 1108;
const int kDetailsFiles = 1100;
const int kRemovalFirstRow = 1087;
const int kAboutCommand = 156;
const int kOtherDetailsCommand = 40012;
// Time for a window to paint itself after it shows.
const DWORD kSettle = 700;

// Writes what the screen shows inside a window's rectangle as a BMP file.
bool Photograph(HWND hwnd, const std::string& path) {
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    bool ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
    SelectObject(memory, old);

    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up rows, as a BMP file keeps them
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD stride = DWORD((width * 3 + 3) & ~3);
    std::vector<BYTE> pixels(size_t(stride) * size_t(height));
    ok = ok && GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
                         DIB_RGB_COLORS) == height;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!ok) return false;

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = DWORD(file.bfOffBits + pixels.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
         std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    return std::fclose(out) == 0 && ok;
}

class Shooter {
public:
    Shooter(const e2e::Scenario& s, const PROCESS_INFORMATION& pi, std::string folder, e2e::Report& report)
        : s_(s), pi_(pi), folder_(std::move(folder)), report_(report) {}

    // Waits until a window of the program is found (answering message boxes on the
    // way); null when the program ended or the limit passed.
    HWND WaitFor(const std::function<HWND()>& find, const char* what, DWORD limitMs = 60000) {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < limitMs) {
            if (HWND found = find()) return found;
            AnswerBoxes();
            if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0) {
                report_.Fail(std::string("the program ended before ") + what);
                return nullptr;
            }
        }
        report_.Fail(std::string("no ") + what + " within " + std::to_string(limitMs / 1000) +
                     " s; visible:" + e2e::VisibleWindows(pi_.dwProcessId));
        return nullptr;
    }

    // A visible top-level window of the program with a visible child of this kind.
    HWND TopWith(int id, const char* cls) const {
        for (HWND hwnd : e2e::TopWindowsOf(pi_.dwProcessId))
            if (IsWindowVisible(hwnd) && e2e::VisibleChild(hwnd, id, cls)) return hwnd;
        return nullptr;
    }

    HWND Main() const {
        for (HWND hwnd : e2e::TopWindowsOf(pi_.dwProcessId))
            if (e2e::ClassOf(hwnd) == kMainClass && IsWindowVisible(hwnd)) return hwnd;
        return nullptr;
    }

    void Take(HWND hwnd, const char* name) {
        Sleep(kSettle);
        std::string path = folder_ + "\\" + name + ".bmp";
        if (Photograph(hwnd, path)) report_.Note(std::string("took ") + name);
        else report_.Fail("cannot photograph " + std::string(name) + " into " + path);
    }

    // Closes a dialog and waits until it has gone.
    void Close(HWND dialog, int button) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        for (int i = 0; i < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) Sleep(50);
    }

    void AnswerBoxes() {
        for (HWND hwnd : e2e::TopWindowsOf(pi_.dwProcessId)) {
            if (!e2e::IsMessageBox(hwnd) || IsAnswered(hwnd)) continue;
            answered_.push_back(hwnd);
            const int button = GetDlgItem(hwnd, IDOK) ? IDOK : IDNO;
            report_.Note("box \"" + e2e::Escaped(e2e::WindowText(GetDlgItem(hwnd, e2e::kBoxText))) + "\" answered");
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        }
    }

    // Selects the scenario's printers; the number selected. The list gets the keyboard
    // focus, as after a click, so that it shows its selection.
    int Select(HWND main, HWND list) {
        e2e::RemoteList remote(pi_.hProcess, list);
        if (!remote.Ok()) return 0;
        int selected = 0;
        for (int i = 0; i < remote.Count(); ++i) {
            const std::string text = remote.Text(i);
            for (const e2e::Fields& f : s_.Section("select"))
                if ((f[0] == "all" || lstrcmpiA(f[0].c_str(), text.c_str()) == 0) && remote.Select(i)) ++selected;
        }
        const DWORD thread = GetWindowThreadProcessId(list, nullptr);
        if (AttachThreadInput(GetCurrentThreadId(), thread, TRUE)) {
            SetForegroundWindow(main);
            SetFocus(list);
            AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
        }
        return selected;
    }

    void Run() {
        if (HWND loading = WaitFor([this] { return TopWith(kLoadingProgress, "msctls_progress32"); },
                                   "loading dialog"))
            Take(loading, "loading");
        HWND main = WaitFor([this] { return Main(); }, "main window");
        if (!main) return;
        HWND list = WaitFor([&] { return e2e::VisibleChild(main, kPrinterList, "SysListView32"); }, "printer list");
        if (!list) return;
        Sleep(1000);  // the list is filled right before the window shows
        if (Select(main, list) == 0) report_.Fail("none of the [select] printers is listed");
        Take(main, "select");

        PostMessageA(main, WM_SYSCOMMAND, kAboutCommand, 0);
        if (HWND about = WaitFor([this] { return TopWith(kAboutLegal, "Static"); }, "About box")) {
            Take(about, "about");
            Close(about, IDOK);
        }

        PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(kOtherDetailsCommand, 0), 0);
        if (HWND details = WaitFor([this] { return TopWith(kDetailsList, "SysListView32"); }, "details view")) {
            // A category with entries: the files the removal would take.
            PostMessageA(GetDlgItem(details, kDetailsFiles), BM_CLICK, 0, 0);
            Take(details, "details");
            Close(details, IDCANCEL);
        }

        HWND button = GetDlgItem(main, kUninstallButton);
        if (!button || !IsWindowEnabled(button)) {
            report_.Fail("the Uninstall button is not enabled after the selection");
            return;
        }
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(kUninstallButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        if (WaitFor([&] { return e2e::VisibleChild(main, kRemovalFirstRow, "Static"); }, "removal page")) {
            Sleep(800);  // a few rows into the removal
            Take(main, "removal");
        }
        DWORD start = GetTickCount();
        while (WaitForSingleObject(pi_.hProcess, 50) != WAIT_OBJECT_0) {
            AnswerBoxes();
            if (GetTickCount() - start > 120000) {
                report_.Fail("the program did not end within 120 s; visible:" +
                             e2e::VisibleWindows(pi_.dwProcessId));
                return;
            }
        }
        ended_ = true;
    }

    bool Ended() const { return ended_; }

private:
    bool IsAnswered(HWND hwnd) const {
        for (HWND h : answered_)
            if (h == hwnd) return true;
        return false;
    }

    const e2e::Scenario& s_;
    const PROCESS_INFORMATION& pi_;
    std::string folder_;
    e2e::Report& report_;
    std::vector<HWND> answered_;
    bool ended_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::printf("usage: e2e_shots PROGRAM.exe INSTALLER.exe SCENARIO.ini FOLDER\n");
        return 2;
    }
    std::string program = argv[1], installer = argv[2], file = argv[3], folder = argv[4];
    e2e::Scenario s;
    std::string error;
    if (!e2e::ReadScenario(file, &s, &error)) {
        std::printf("e2e_shots: %s\n", error.c_str());
        return 2;
    }
    size_t slash = program.find_last_of("\\/");
    std::string exe = slash == std::string::npos ? program : program.substr(slash + 1);
    std::string base = exe.substr(0, exe.find_last_of('.'));
    e2e::Report report("pictures (" + exe + ")");

    if (e2e::RunAndWait("\"" + installer + "\" install \"" + file + "\"", 120000) != 0) {
        report.Fail("the fixture installer failed");
        return 1;
    }
    // The switch that adds "Other Details..." to the list's context menu.
    const std::string settings = "SOFTWARE\\VELMORA\\" + base;
    if (RegSetValueA(HKEY_CURRENT_USER, settings.c_str(), REG_SZ, "1", 1) != ERROR_SUCCESS) {
        report.Fail("cannot set HKCU\\" + settings);
        return 1;
    }
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string target = e2e::PlaceProgram(program, &error);
    PROCESS_INFORMATION pi = {};
    if (target.empty() || !e2e::StartProgram(target, &pi, &error)) {
        report.Fail(error);
        return 1;
    }
    Shooter shooter(s, pi, folder, report);
    shooter.Run();
    if (!shooter.Ended()) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (report.Failures() == 0) report.Note("all pictures taken");
    return report.Failures() ? 1 : 0;
}
