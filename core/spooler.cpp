// Spooler control: stopping and starting the print spooler service.
#include "core/spooler.h"

bool OpenSpooler(DWORD serviceAccess, CServiceHandle& manager, CServiceHandle& service) {
    service.Reset();
    manager.Reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return false;
    service.Reset(OpenServiceA(manager.Get(), "Spooler", serviceAccess));
    return service.IsValid();
}

bool StopSpooler() {
    CServiceHandle manager, service;
    if (!OpenSpooler(SERVICE_ALL_ACCESS, manager, service)) return false;
    SERVICE_STATUS status;
    return ControlService(service.Get(), SERVICE_CONTROL_STOP, &status) != FALSE;
}

bool StartServiceWhenStopped(SC_HANDLE service) {
    // A stop is asynchronous: a start asked for while the service still stops is
    // refused with 1056 although nothing will be running.
    // Short, so that the start follows the end of the stop closely.
    const DWORD kPollMs = 20;
    // The time counts from the first wait; a start that needs none reads no clock.
    bool waiting = false;
    DWORD began = 0;
    auto timeLeft = [&waiting, &began] {
        if (!waiting) {
            waiting = true;
            began = GetTickCount();
        }
        return GetTickCount() - began < kServiceStartWaitMs;
    };
    SERVICE_STATUS status;
    DWORD error;
    for (;;) {
        while (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOP_PENDING && timeLeft())
            Sleep(kPollMs);
        if (StartServiceA(service, 0, nullptr)) return true;
        error = GetLastError();
        // A manager that is still starting other services (the first seconds of a
        // system, or of a fresh Wine prefix) refuses the start for a while.
        if (error != ERROR_SERVICE_DATABASE_LOCKED && error != ERROR_SERVICE_REQUEST_TIMEOUT) break;
        if (!timeLeft()) return false;
        Sleep(kPollMs);
    }
    if (error != ERROR_SERVICE_ALREADY_RUNNING) return false;
    return QueryServiceStatus(service, &status) &&
           (status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_START_PENDING);
}

bool StartSpooler() {
    CServiceHandle manager, service;
    if (!OpenSpooler(SERVICE_ALL_ACCESS, manager, service)) return false;
    return StartServiceWhenStopped(service.Get());
}

bool SpoolerAnswers() {
    char directory[MAX_PATH];
    DWORD needed = 0;
    return GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof directory,
                                      &needed) ||
           GetLastError() != RPC_S_SERVER_UNAVAILABLE;
}
