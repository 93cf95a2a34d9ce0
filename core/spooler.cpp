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

bool StartSpooler() {
    CServiceHandle manager, service;
    if (!OpenSpooler(SERVICE_ALL_ACCESS, manager, service)) return false;
    return StartServiceA(service.Get(), 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING;
}
