#include "app/startup.h"

#include <cstring>

#include "app/script_check.h"
#include "app/unattended_run.h"
#include "core/handles.h"
#include "core/spooler.h"
#include "core/text.h"
#include "core/version.h"

int ModelVariantFromArguments(LPCSTR arguments) {
    if (!arguments) return 0;
    if (std::strstr(arguments, "/RL")) return 1;
    if (std::strstr(arguments, "/A3")) return 2;
    if (std::strstr(arguments, "/A4")) return 3;
    return 0;
}

bool IsRestartSpoolerMode(LPCSTR arguments) {
    static const char kMode[] = "RestartSpooler";
    // ASCII letters only: the comparison must not depend on the user's locale.
    return arguments && EqualsNoCase(arguments, kMode);
}

void RunRestartSpoolerMode() {
    CServiceHandle manager, service;
    // Querying the status lets the start wait until the stop has finished.
    if (COSVersion().Info().dwMajorVersion > 4 &&
        OpenSpooler(SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS, manager, service)) {
        SERVICE_STATUS status;
        if (ControlService(service.Get(), SERVICE_CONTROL_STOP, &status) && !StartServiceWhenStopped(service.Get()))
            MessageBoxA(nullptr, "Error starting Spooler Service.", "Fatal Error", MB_ICONERROR);
    }
    manager.Reset();
    service.Reset();
    CRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_ALL_ACCESS,
                      key.Receive()) == ERROR_SUCCESS)
        RegDeleteValueA(key.Get(), "Quillon LarkSE");
}

void RegisterMainWindowClass() {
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
    const CSwitchList switches(GetCommandLineA());
    // A packager's check of scripts: a report file, no window, nothing removed.
    if (IsScriptCheckMode(switches)) return RunScriptCheck(switches);
    if (IsUnattendedCommandLine(switches)) return RunUnattended(instance, switches);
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
