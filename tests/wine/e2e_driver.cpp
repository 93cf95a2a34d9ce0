// Dialog driver of the end-to-end runs: plays the user of one program on one
// scenario and reports the first difference from what the scenario expects.
//
//   e2e_driver.exe PROGRAM.exe INSTALLER.exe SCENARIO.ini
//
// It runs "INSTALLER install", copies the program (and VSPOOL0M.dll beside it) to
// C:\e2e, holds the scenario's files open, starts the program, selects printers on
// its selection page, presses Uninstall, answers every message box by its text and
// records it, waits for the program's end within a time limit, compares the boxes
// and the exit code, and finally runs "INSTALLER check".
//
// Sections used (fields separated by "|"):
//   [scenario]  builds|0N 0M      the builds the scenario is for (default both)
//               win98|1           the 32-bit program runs with Wine's version set to
//                                 Windows 98 for it
//               limit|SECONDS     time limit of the program's run (default 120)
//               arguments|ARGS    the program's command line after its path
//               silent|1          no window of the program may become visible
//               again|ARGS        while the program's main window exists, the program
//                                 is started a second time with ARGS; its exit code is
//                                 expected with again-exit
//   [hold]      PLACE|NAME        a file held open, without shared deletion, during the run
//   [select]    all | NAME        printers to select; without the section nothing is
//                                 selected and Uninstall is not pressed
//   [answers]   TEXT|yes|no|ok    the button for a message box whose text contains TEXT
//                                 (default: OK, or No where there is no OK)
//   [expect]    message|TEXT      the message boxes, in order, by their whole text
//               exit|CODE         the program's exit code
//               again-exit|CODE   the exit code of the second start
//               log|PATH|TEXT     the file PATH (the run log) holds TEXT (UTF-8)
//               nolog|PATH|TEXT   it does not
//               hung|CLASS        the program is still running at the time limit with a
//                                 window of this class visible (the driver then ends it)
// Exit codes: 0 as expected, 1 a difference, 2 bad arguments, 77 not for this build.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "e2e_scenario.h"
#include "e2e_windows.h"

namespace {

using e2e::Fields;
using e2e::ClassOf;
using e2e::Escaped;
using e2e::WindowText;

using e2e::kMainClass;
using e2e::kPrinterList;
using e2e::kProgramDir;
using e2e::kUninstallButton;

std::string Place(const std::string& place) {
    char dir[MAX_PATH] = {};
    if (place == "system") GetSystemDirectoryA(dir, MAX_PATH);
    else if (place == "windows") GetWindowsDirectoryA(dir, MAX_PATH);
    else if (place == "program") return kProgramDir;
    else return place;
    return dir;
}

int ButtonFor(const e2e::Scenario& s, HWND box, const std::string& text) {
    for (const Fields& f : s.Section("answers")) {
        if (f.size() < 2 || text.find(f[0]) == std::string::npos) continue;
        if (f[1] == "yes") return IDYES;
        if (f[1] == "no") return IDNO;
        if (f[1] == "cancel") return IDCANCEL;
        return IDOK;
    }
    return GetDlgItem(box, IDOK) ? IDOK : IDNO;
}

const char* ButtonName(int id) {
    return id == IDYES ? "Yes" : id == IDNO ? "No" : id == IDCANCEL ? "Cancel" : "OK";
}

struct Run {
    std::vector<std::string> boxes;
    DWORD exitCode = DWORD(-1);
    bool finished = false;
    bool pressed = false;
    bool hung = false;          // still running at the time limit
    std::string shownAtLimit;   // what it showed then
    std::set<std::string> classesAtLimit;
    bool ended = false;         // ended by the driver after the limit
    std::set<std::string> shown;  // classes of the windows seen visible
    bool startedAgain = false;
    DWORD againExit = DWORD(-1);
};

// Plays the user until the program ends or the limit is reached.
void Drive(const e2e::Scenario& s, const std::string& target, const PROCESS_INFORMATION& pi, DWORD limitMs,
           e2e::Report& report, Run* run) {
    std::set<HWND> answered;
    const bool selects = s.sections.count("select") != 0;
    DWORD start = GetTickCount(), mainSeen = 0;
    while (GetTickCount() - start < limitMs) {
        if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) {
            GetExitCodeProcess(pi.hProcess, &run->exitCode);
            run->finished = true;
            return;
        }
        const std::vector<HWND> top = e2e::TopWindowsOf(pi.dwProcessId);
        for (HWND hwnd : top)
            if (IsWindowVisible(hwnd)) run->shown.insert(ClassOf(hwnd));
        const std::string again = s.Setting("scenario", "again");
        if (!again.empty() && !run->startedAgain) {
            for (HWND hwnd : top) {
                if (ClassOf(hwnd) != kMainClass) continue;
                PROCESS_INFORMATION second = {};
                std::string error;
                run->startedAgain = true;
                if (!e2e::StartProgram(target, &second, &error, again)) {
                    report.Fail(error);
                    break;
                }
                if (WaitForSingleObject(second.hProcess, 60000) == WAIT_OBJECT_0)
                    GetExitCodeProcess(second.hProcess, &run->againExit);
                else
                    TerminateProcess(second.hProcess, 1);
                CloseHandle(second.hThread);
                CloseHandle(second.hProcess);
                report.Note("started again: ended with " + std::to_string(int(run->againExit)));
                break;
            }
        }
        for (HWND hwnd : top) {
            if (!e2e::IsMessageBox(hwnd) || answered.count(hwnd)) continue;
            std::string text = WindowText(GetDlgItem(hwnd, e2e::kBoxText));
            int button = ButtonFor(s, hwnd, text);
            run->boxes.push_back(text);
            answered.insert(hwnd);
            report.Note("box \"" + Escaped(text) + "\" answered " + ButtonName(button));
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(hwnd, button)));
        }
        if (!selects || run->pressed) continue;
        HWND main = nullptr;
        for (HWND hwnd : top)
            if (ClassOf(hwnd) == kMainClass && IsWindowVisible(hwnd)) main = hwnd;
        if (!main) continue;
        // The list is filled right before the window shows; a moment for the fill to end.
        if (!mainSeen) mainSeen = GetTickCount();
        if (GetTickCount() - mainSeen < 1000) continue;
        HWND list = e2e::VisibleChild(main, kPrinterList, "SysListView32");
        if (list) {
            e2e::RemoteList remote(pi.hProcess, list);
            if (!remote.Ok()) {
                report.Fail("no memory in the program for the list's records");
                return;
            }
            std::vector<std::string> listed;
            for (int i = 0; i < remote.Count(); ++i) listed.push_back(remote.Text(i));
            for (const Fields& f : s.Section("select")) {
                bool found = false;
                for (size_t i = 0; i < listed.size(); ++i)
                    if (f[0] == "all" || lstrcmpiA(f[0].c_str(), listed[i].c_str()) == 0) {
                        found = remote.Select(int(i)) || found;
                    }
                if (!found) report.Fail("the selection page does not list \"" + f[0] + "\"");
            }
            std::string names;
            for (const std::string& n : listed) names += (names.empty() ? "" : ", ") + n;
            report.Note("listed: " + (names.empty() ? std::string("nothing") : names));
        }
        HWND button = GetDlgItem(main, kUninstallButton);
        for (int i = 0; i < 20 && button && !IsWindowEnabled(button); ++i) Sleep(100);
        if (!button || !IsWindowEnabled(button)) {
            report.Fail("the Uninstall button is not enabled after the selection");
            return;
        }
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(kUninstallButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        run->pressed = true;
        report.Note("Uninstall pressed");
    }
    // Hung: note what is on the screen, then end it.
    run->hung = true;
    run->shownAtLimit = e2e::VisibleWindows(pi.dwProcessId);
    for (HWND hwnd : e2e::TopWindowsOf(pi.dwProcessId))
        if (IsWindowVisible(hwnd)) run->classesAtLimit.insert(ClassOf(hwnd));
    TerminateProcess(pi.hProcess, 1);
    run->ended = WaitForSingleObject(pi.hProcess, 5000) == WAIT_OBJECT_0;
}

// A whole file's bytes; empty when it cannot be read.
std::string FileText(const std::string& path) {
    std::string text;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(h, buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
    CloseHandle(h);
    return text;
}

// Expectations of the machine's state, which the installer's check compares.
bool IsMachineExpectation(const std::string& kind) {
    for (const char* k : {"printer", "driver", "key", "value", "file", "inf", "pending", "wininit", "script",
                          "processorof"})
        if (kind == k) return true;
    return false;
}

void Compare(const e2e::Scenario& s, const Run& run, DWORD limitMs, e2e::Report& report) {
    std::string limit = std::to_string(limitMs / 1000) + " s";
    bool hangExpected = false;
    for (const Fields& f : s.Section("expect"))
        if (f[0] == "hung" && f.size() == 2) {
            hangExpected = true;
            if (!run.hung)
                report.Fail("expected the run to reach the time limit of " + limit + ", " +
                            (run.finished ? "the program ended with " + std::to_string(int(run.exitCode))
                                          : std::string("it stopped early")));
            else if (!run.classesAtLimit.count(f[1]))
                report.Fail("at the time limit no window of class " + f[1] + " was visible; visible:" +
                            run.shownAtLimit);
            else if (run.ended)
                report.Note("the time limit of " + limit + " ended the run as expected; visible:" + run.shownAtLimit);
        }
    if (run.hung && !hangExpected)
        report.Fail("the program did not end within " + limit + "; visible:" + run.shownAtLimit);
    if (run.hung && !run.ended) report.Fail("the program could not be ended after the time limit");
    size_t next = 0;
    for (const Fields& f : s.Section("expect")) {
        if (f[0] == "message" && f.size() == 2) {
            if (next >= run.boxes.size())
                report.Fail("expected message box " + std::to_string(next + 1) + " \"" + f[1] + "\", none shown");
            else if (run.boxes[next] != f[1])
                report.Fail("message box " + std::to_string(next + 1) + ": expected \"" + f[1] + "\", shown \"" +
                            Escaped(run.boxes[next]) + "\"");
            ++next;
        } else if (f[0] == "exit" && f.size() == 2) {
            if (!run.finished)
                report.Fail("exit code: expected " + f[1] + ", the program did not end by itself");
            else if (run.exitCode != DWORD(std::stoul(f[1])))
                report.Fail("exit code: expected " + f[1] + ", got " + std::to_string(int(run.exitCode)));
        } else if (f[0] == "again-exit" && f.size() == 2) {
            if (run.againExit != DWORD(std::stoul(f[1])))
                report.Fail("second start's exit code: expected " + f[1] + ", got " + std::to_string(int(run.againExit)));
        } else if ((f[0] == "log" || f[0] == "nolog") && f.size() == 3) {
            const bool has = FileText(f[1]).find(f[2]) != std::string::npos;
            if (has != (f[0] == "log"))
                report.Fail("log " + f[1] + (has ? " holds \"" : " lacks \"") + f[2] + "\": " + FileText(f[1]));
        } else if (!IsMachineExpectation(f[0]) && !(f[0] == "hung" && f.size() == 2)) {
            report.Fail("unknown expectation \"" + f[0] + "\" with " + std::to_string(f.size()) + " fields");
        }
    }
    if (s.Setting("scenario", "silent") == "1")
        for (const std::string& cls : run.shown) report.Fail("a window of class " + cls + " showed in a silent run");
    for (; next < run.boxes.size(); ++next)
        report.Fail("unexpected message box " + std::to_string(next + 1) + " \"" + Escaped(run.boxes[next]) + "\"");
}

// The expected texts are written as in the program's texts: "\n" stands for a line break.
void UnescapeMessages(e2e::Scenario* s) {
    for (Fields& f : s->sections["expect"]) {
        if (f[0] != "message" || f.size() != 2) continue;
        std::string out;
        for (size_t i = 0; i < f[1].size(); ++i) {
            if (f[1][i] == '\\' && i + 1 < f[1].size() && f[1][i + 1] == 'n') {
                out += '\n';
                ++i;
            } else {
                out += f[1][i];
            }
        }
        f[1] = out;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: e2e_driver PROGRAM.exe INSTALLER.exe SCENARIO.ini\n");
        return 2;
    }
    std::string program = argv[1], installer = argv[2], file = argv[3];
    e2e::Scenario s;
    std::string error;
    if (!e2e::ReadScenario(file, &s, &error)) {
        std::printf("e2e_driver: %s\n", error.c_str());
        return 2;
    }
    UnescapeMessages(&s);
    size_t slash = program.find_last_of("\\/");
    std::string exe = slash == std::string::npos ? program : program.substr(slash + 1);
    e2e::Report report(s.name + " (" + exe + ")");
    std::string build = exe.size() >= 8 ? exe.substr(6, 2) : "";
    if (s.Setting("scenario", "builds", "0N 0M").find(build) == std::string::npos) {
        report.Note("not for this build");
        return 77;
    }

    if (s.Setting("scenario", "win98") == "1") {
        // Wine's per-program version: the program sees Windows 98.
        std::string key = "Software\\Wine\\AppDefaults\\" + exe;
        HKEY hkey;
        const char version[] = "win98";
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hkey, nullptr) !=
                ERROR_SUCCESS ||
            RegSetValueExA(hkey, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version) !=
                ERROR_SUCCESS) {
            report.Fail("cannot set Wine's version for " + exe);
            return 1;
        }
        RegCloseKey(hkey);
    }

    int installed = e2e::RunAndWait("\"" + installer + "\" install \"" + file + "\"", 120000);
    if (installed != 0) {
        report.Fail("the fixture installer ended with " + std::to_string(installed));
        return 1;
    }
    const std::string target = e2e::PlaceProgram(program, &error);
    if (target.empty()) {
        report.Fail(error);
        return 1;
    }

    std::vector<HANDLE> held;
    for (const Fields& f : s.Section("hold")) {
        std::string path = f.size() > 1 ? Place(f[0]) + "\\" + f[1] : f[0];
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) report.Fail("cannot hold " + path + " open");
        else held.push_back(h);
    }

    PROCESS_INFORMATION pi = {};
    Run run;
    const DWORD limit = DWORD(std::stoul(s.Setting("scenario", "limit", "120"))) * 1000;
    if (!e2e::StartProgram(target, &pi, &error, s.Setting("scenario", "arguments"))) {
        report.Fail(error);
    } else {
        Drive(s, target, pi, limit, report, &run);
        if (!run.finished) {
            // Ended early by a failed step, or hung: nothing of it may outlive the run.
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    for (HANDLE h : held) CloseHandle(h);
    if (run.finished) report.Note("the program ended with " + std::to_string(run.exitCode));
    Compare(s, run, limit, report);

    int checked = e2e::RunAndWait("\"" + installer + "\" check \"" + file + "\"", 120000);
    if (checked != 0) report.Fail("the machine differs from the expected state (lines above)");
    if (report.Failures() == 0) report.Note("passed");
    return report.Failures() ? 1 : 0;
}
