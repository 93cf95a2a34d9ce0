// Checks the spooler-restart mode of the real program on Windows (Wine in CI):
//   restart_spooler_check.exe PROGRAM.exe
// starts the Spooler service, leaves a RunOnce value "Quillon LarkSE", runs
// "PROGRAM.exe RestartSpooler" and checks that it exits with 0, that the value is
// gone and that the spooler was stopped and started again (it runs as a new process).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const char kValue[] = "Quillon LarkSE";

int failures = 0;
int passes = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    ++(ok ? passes : failures);
}

// The spooler's state and process, after waiting up to ten seconds for a state that
// is not pending.
bool SpoolerStatus(SERVICE_STATUS_PROCESS* status) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceA(manager, "Spooler", SERVICE_QUERY_STATUS | SERVICE_START);
    bool ok = false;
    if (service) {
        for (int i = 0; i < 100; ++i) {
            DWORD needed = 0;
            ok = QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(status),
                                      sizeof *status, &needed) != FALSE;
            if (!ok || (status->dwCurrentState != SERVICE_START_PENDING &&
                        status->dwCurrentState != SERVICE_STOP_PENDING))
                break;
            Sleep(100);
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return ok;
}

bool StartSpoolerService() {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceA(manager, "Spooler", SERVICE_START);
    bool ok = service && (StartServiceA(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return ok;
}

bool RunOnceValueExists() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    bool exists = RegQueryValueExA(key, kValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return exists;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: restart_spooler_check PROGRAM.exe\n");
        return 2;
    }
    Check(StartSpoolerService(), "the spooler runs before the program starts");
    SERVICE_STATUS_PROCESS before = {};
    Check(SpoolerStatus(&before) && before.dwCurrentState == SERVICE_RUNNING, "spooler status before");

    HKEY key;
    DWORD disposition;
    const char data[] = "C:\\unused.exe";
    bool set = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                               &disposition) == ERROR_SUCCESS;
    if (set) {
        set = RegSetValueExA(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data) ==
              ERROR_SUCCESS;
        RegCloseKey(key);
    }
    Check(set && RunOnceValueExists(), "the RunOnce value is set");

    std::string command = std::string("\"") + argv[1] + "\" RestartSpooler";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    bool started = CreateProcessA(argv[1], &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process) != FALSE;
    Check(started, "the program starts");
    if (started) {
        bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        Check(ended && code == 0, "the program exits with 0");
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    Check(!RunOnceValueExists(), "the RunOnce value is gone");
    SERVICE_STATUS_PROCESS after = {};
    Check(SpoolerStatus(&after) && after.dwCurrentState == SERVICE_RUNNING, "the spooler runs afterwards");
    Check(after.dwProcessId != before.dwProcessId, "the spooler was restarted (new process)");
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures ? 1 : 0;
}
