#include "app/startup.h"

#include <cstring>

#include "app/osversion.h"

int g_ModelVariant = 0;

int ModelVariantFromArguments(LPCSTR arguments) {
    if (!arguments) return 0;
    if (std::strstr(arguments, "/RL")) return 1;
    if (std::strstr(arguments, "/A3")) return 2;
    if (std::strstr(arguments, "/A4")) return 3;
    return 0;
}

bool IsRestartSpoolerMode(LPCSTR arguments) {
    static const char kMode[] = "RestartSpooler";
    if (!arguments || std::strlen(arguments) != sizeof kMode - 1) return false;
    // ASCII letters only: the comparison must not depend on the user's locale.
    for (size_t i = 0; kMode[i]; ++i) {
        char c = arguments[i], k = kMode[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (k >= 'A' && k <= 'Z') k = char(k - 'A' + 'a');
        if (c != k) return false;
    }
    return true;
}

void RunRestartSpoolerMode() {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExA(&info) && info.dwMajorVersion > 4) {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (manager) {
            // Querying the status lets the start wait until the stop has finished.
            SC_HANDLE service =
                OpenServiceA(manager, "Spooler", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
            if (service) {
                SERVICE_STATUS status;
                if (ControlService(service, SERVICE_CONTROL_STOP, &status) && !StartServiceWhenStopped(service))
                    MessageBoxA(nullptr, "Error starting Spooler Service.", "Fatal Error", MB_ICONERROR);
                CloseServiceHandle(service);
            }
            CloseServiceHandle(manager);
        }
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_ALL_ACCESS,
                      &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Quillon LarkSE");
        RegCloseKey(key);
    }
}

static void RegisterMainWindowClass() {
    // A copy of the system dialog class under our own name, so that a later start
    // finds the main window by class; a failure only loses that protection.
    WNDCLASSA dialogClass;
    std::memset(&dialogClass, 0, sizeof dialogClass);
    if (!GetClassInfoA(nullptr, "#32770", &dialogClass)) return;
    dialogClass.lpszClassName = kMainWindowClass;
    RegisterClassA(&dialogClass);
}

int RunProgram(HINSTANCE instance, LPCSTR arguments) {
    g_ModelVariant = ModelVariantFromArguments(arguments);
    if (IsRestartSpoolerMode(arguments)) {
        RunRestartSpoolerMode();
        return 0;
    }
    InitCommonControls();
    try {
        HWND running = FindWindowA(kMainWindowClass, nullptr);
        if (running) {
            ShowWindow(running, SW_SHOWDEFAULT);
            BringWindowToTop(running);
            SetForegroundWindow(running);
            throw 0;
        }
        RegisterMainWindowClass();
        return int(RunMainWindow(instance));
    } catch (int code) {
        return code;
    }
}
