// The service control manager over the simulated machine.
//
// Choices where Windows leaves room:
// - State changes take time on the machine's virtual clock, as a service process needs
//   it: an accepted stop control leaves the service SERVICE_STOP_PENDING (the status it
//   returns says so) until its stop time has passed, and a start request leaves it
//   SERVICE_START_PENDING until its start time has passed. Meanwhile StartServiceA
//   fails with ERROR_SERVICE_ALREADY_RUNNING and controls other than interrogation
//   with ERROR_SERVICE_CANNOT_ACCEPT_CTRL. A service with no time settles at once.
// - Starting a service starts the services it depends on first and is running only
//   after them; a disabled or missing one, or one that is still stopping, fails the
//   start with ERROR_SERVICE_DEPENDENCY_FAIL.
// - Access rights beyond connecting, enumerating and querying need an enabled
//   Administrators group in the token (a non-elevated administrator's filtered token
//   holds it for deny only).
// - A service described with refused starts (vsim::Service::refusedStarts) has that
//   many start requests refused, as a manager that is still starting the services of
//   the system start refuses them: ERROR_SERVICE_DATABASE_LOCKED at once, or
//   ERROR_SERVICE_REQUEST_TIMEOUT once the pipe timeout has passed on the clock.
// - The binary of a service is not looked at.
// - Windows 9x and Win32s have no service control manager: OpenSCManagerA fails with
//   ERROR_CALL_NOT_IMPLEMENTED.
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "common.h"

using vhost::Fail;

using vsim::Machine;

namespace {

// Unlike the other host sources, every call here first lets the pending states whose time has come end.
Machine& M() {
    Machine& m = vsim::Current();
    m.services.Settle();
    return m;
}

struct ManagerHandle : vsim::HandleObject {
    DWORD access = 0;
};

struct ServiceHandle : vsim::HandleObject {
    std::string name;
    DWORD access = 0;
};

SC_HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

DWORD MapManagerAccess(DWORD access) {
    if (access & GENERIC_READ) access |= READ_CONTROL | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
    if (access & GENERIC_WRITE) access |= READ_CONTROL | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG;
    if (access & GENERIC_EXECUTE) access |= READ_CONTROL | SC_MANAGER_CONNECT | SC_MANAGER_LOCK;
    if (access & GENERIC_ALL) access |= SC_MANAGER_ALL_ACCESS;
    return access & ~(DWORD)(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

DWORD MapServiceAccess(DWORD access) {
    if (access & GENERIC_READ)
        access |= READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
                  SERVICE_ENUMERATE_DEPENDENTS;
    if (access & GENERIC_WRITE) access |= READ_CONTROL | SERVICE_CHANGE_CONFIG;
    if (access & GENERIC_EXECUTE)
        access |= READ_CONTROL | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL;
    if (access & GENERIC_ALL) access |= SERVICE_ALL_ACCESS;
    return access & ~(DWORD)(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// What an ordinary user may ask for.
constexpr DWORD kUserManagerRights = READ_CONTROL | SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE |
                                     SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kUserServiceRights = READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                     SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE |
                                     SERVICE_USER_DEFINED_CONTROL;

bool Allowed(Machine& m, DWORD requested, DWORD userRights) {
    if ((requested & ~userRights) == 0 || vsim::SvcIsAdministrator(m)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

ManagerHandle* ManagerOf(Machine& m, SC_HANDLE h) {
    auto* mh = m.handles.Get<ManagerHandle>((uintptr_t)h);
    if (!mh) SetLastError(ERROR_INVALID_HANDLE);
    return mh;
}

// The service behind a handle with the rights asked for; null with the error set.
vsim::Service* ServiceOf(Machine& m, SC_HANDLE h, DWORD rights, ServiceHandle** handle = nullptr) {
    auto* sh = m.handles.Get<ServiceHandle>((uintptr_t)h);
    vsim::Service* s = sh ? m.services.Find(sh->name) : nullptr;
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((sh->access & rights) != rights) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (handle) *handle = sh;
    return s;
}

bool Pending(DWORD state) { return state == SERVICE_STOP_PENDING || state == SERVICE_START_PENDING; }

void FillStatus(const vsim::Service& s, LPSERVICE_STATUS status) {
    status->dwServiceType = s.type;
    status->dwCurrentState = s.state;
    // A service on its way accepts no control until it gets there.
    status->dwControlsAccepted = s.state != vsim::kServiceRunning || !s.acceptsStop
                                     ? 0
                                     : (DWORD)(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN);
    status->dwWin32ExitCode = 0;
    status->dwServiceSpecificExitCode = 0;
    status->dwCheckPoint = Pending(s.state) ? 1 : 0;
    status->dwWaitHint = s.state == vsim::kServiceStopPending    ? s.stopTimeMs
                         : s.state == vsim::kServiceStartPending ? s.startTimeMs
                                                                 : 0;
}

// Starts a service and, first, what it depends on; *readyAt is the tick count by which
// the service and everything it needs run. depth guards against cycles.
DWORD StartWithDependencies(Machine& m, const std::string& name, int depth, uint64_t* readyAt) {
    vsim::Service* s = m.services.Find(name);
    if (!s || depth > 32) return ERROR_SERVICE_DEPENDENCY_FAIL;
    if (s->state == vsim::kServiceStopPending) return ERROR_SERVICE_DEPENDENCY_FAIL;
    if (s->state != vsim::kServiceStopped) {
        *readyAt = s->state == vsim::kServiceStartPending ? s->settlesAt : m.services.Now();
        return ERROR_SUCCESS;
    }
    if (s->markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    if (s->startType == vsim::kStartDisabled) return ERROR_SERVICE_DISABLED;
    uint64_t needed = m.services.Now();
    for (const auto& dep : s->dependencies) {
        uint64_t depReady = 0;
        if (StartWithDependencies(m, dep, depth + 1, &depReady) != ERROR_SUCCESS) return ERROR_SERVICE_DEPENDENCY_FAIL;
        needed = std::max(needed, depReady);
    }
    s->state = vsim::kServiceStartPending;
    s->settlesAt = needed + s->startTimeMs;
    *readyAt = s->settlesAt;
    // The spooler's handles from before belong to the process that stopped.
    if (vsim::EqualsCi(name, "Spooler")) ++m.spooler.generation;
    return ERROR_SUCCESS;
}

bool ValidServiceName(const char* name) {
    if (!name || !*name) return false;
    std::string n = name;
    return n.size() <= 256 && n.find('\\') == std::string::npos && n.find('/') == std::string::npos;
}

}  // namespace

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
    Machine& m = M();
    ++m.services.managerOpenCalls;
    if (!vsim::SvcIsNt(m)) return FailHandle(ERROR_CALL_NOT_IMPLEMENTED);
    if (lpMachineName && *lpMachineName) {
        std::string host = lpMachineName;
        if (host.size() > 2 && host[0] == '\\' && host[1] == '\\') host = host.substr(2);
        if (!vsim::EqualsCi(host, m.system.computerName)) return FailHandle(RPC_S_SERVER_UNAVAILABLE);
    }
    if (lpDatabaseName && !vsim::EqualsCi(lpDatabaseName, SERVICES_ACTIVE_DATABASEA))
        return FailHandle(vsim::EqualsCi(lpDatabaseName, SERVICES_FAILED_DATABASEA) ? ERROR_DATABASE_DOES_NOT_EXIST
                                                                                     : ERROR_INVALID_NAME);
    DWORD access = MapManagerAccess(dwDesiredAccess) | SC_MANAGER_CONNECT;
    if (!Allowed(m, access, kUserManagerRights)) return nullptr;
    auto h = std::make_unique<ManagerHandle>();
    h->access = access;
    return (SC_HANDLE)m.handles.Add(std::move(h));
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
    Machine& m = M();
    if (!ManagerOf(m, hSCManager)) return nullptr;
    if (!lpServiceName) return FailHandle(ERROR_INVALID_ADDRESS);
    if (!ValidServiceName(lpServiceName)) return FailHandle(ERROR_INVALID_NAME);
    vsim::Service* s = m.services.Find(lpServiceName);
    if (!s) return FailHandle(ERROR_SERVICE_DOES_NOT_EXIST);
    DWORD access = MapServiceAccess(dwDesiredAccess);
    if (!Allowed(m, access, kUserServiceRights)) return nullptr;
    auto h = std::make_unique<ServiceHandle>();
    h->name = m.services.services.find(lpServiceName)->first;
    h->access = access;
    ++s->openHandles;
    return (SC_HANDLE)m.handles.Add(std::move(h));
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                LPCSTR lpDependencies, LPCSTR lpServiceStartName, LPCSTR lpPassword) {
    Machine& m = M();
    ManagerHandle* mh = ManagerOf(m, hSCManager);
    if (!mh) return nullptr;
    if (!(mh->access & SC_MANAGER_CREATE_SERVICE)) return FailHandle(ERROR_ACCESS_DENIED);
    if (!lpServiceName) return FailHandle(ERROR_INVALID_ADDRESS);
    if (!ValidServiceName(lpServiceName)) return FailHandle(ERROR_INVALID_NAME);
    if (!lpBinaryPathName || !*lpBinaryPathName || dwStartType > SERVICE_DISABLED ||
        dwErrorControl > SERVICE_ERROR_CRITICAL)
        return FailHandle(ERROR_INVALID_PARAMETER);
    if ((dwServiceType & SERVICE_WIN32) == 0 && dwServiceType != SERVICE_KERNEL_DRIVER &&
        dwServiceType != SERVICE_FILE_SYSTEM_DRIVER)
        return FailHandle(ERROR_INVALID_PARAMETER);
    if (const vsim::Service* existing = m.services.Find(lpServiceName))
        return FailHandle(existing->markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
    std::string display = lpDisplayName && *lpDisplayName ? lpDisplayName : lpServiceName;
    for (const auto& kv : m.services.services)
        if (vsim::EqualsCi(kv.second.displayName, display) || vsim::EqualsCi(kv.first, display))
            return FailHandle(ERROR_DUPLICATE_SERVICE_NAME);
    DWORD access = MapServiceAccess(dwDesiredAccess);
    if (!Allowed(m, access, kUserServiceRights)) return nullptr;

    std::vector<std::string> dependencies;
    for (const char* d = lpDependencies; d && *d; d += std::string(d).size() + 1) dependencies.push_back(d);
    vsim::Service& s = m.services.Add(lpServiceName, vsim::kServiceStopped, dwStartType, dependencies);
    s.displayName = display;
    s.binaryPath = lpBinaryPathName;
    s.type = dwServiceType & ~(DWORD)SERVICE_INTERACTIVE_PROCESS;
    if (lpdwTagId) *lpdwTagId = 0;
    auto h = std::make_unique<ServiceHandle>();
    h->name = lpServiceName;
    h->access = access;
    ++s.openHandles;
    return (SC_HANDLE)m.handles.Add(std::move(h));
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
    Machine& m = M();
    uintptr_t h = (uintptr_t)hSCObject;
    if (m.handles.Get<ManagerHandle>(h)) {
        m.handles.Close(h);
        return TRUE;
    }
    auto* sh = m.handles.Get<ServiceHandle>(h);
    if (!sh) return Fail(ERROR_INVALID_HANDLE);
    if (vsim::Service* s = m.services.Find(sh->name)) --s->openHandles;
    m.handles.Close(h);
    // A service marked for deletion goes with its last handle once it is stopped.
    m.services.Reap();
    return TRUE;
}

BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
    Machine& m = M();
    DWORD rights = 0;
    switch (dwControl) {
    case SERVICE_CONTROL_STOP: rights = SERVICE_STOP; break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: rights = SERVICE_PAUSE_CONTINUE; break;
    case SERVICE_CONTROL_INTERROGATE: rights = SERVICE_INTERROGATE; break;
    default:
        if (dwControl < 128 || dwControl > 255) {
            if (!ServiceOf(m, hService, 0)) return FALSE;
            return Fail(ERROR_INVALID_PARAMETER);
        }
        rights = SERVICE_USER_DEFINED_CONTROL;
    }
    ServiceHandle* sh = nullptr;
    vsim::Service* s = ServiceOf(m, hService, rights, &sh);
    if (!s) return FALSE;
    if (!lpServiceStatus) return Fail(ERROR_INVALID_ADDRESS);
    if (s->state == vsim::kServiceStopped) {
        FillStatus(*s, lpServiceStatus);
        return Fail(ERROR_SERVICE_NOT_ACTIVE);
    }
    if (Pending(s->state) && dwControl != SERVICE_CONTROL_INTERROGATE) {
        FillStatus(*s, lpServiceStatus);
        return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    }
    switch (dwControl) {
    case SERVICE_CONTROL_STOP: {
        if (!m.services.RunningDependents(sh->name).empty()) return Fail(ERROR_DEPENDENT_SERVICES_RUNNING);
        if (!s->acceptsStop) return Fail(ERROR_INVALID_SERVICE_CONTROL);
        // The caller's handle keeps even a service marked for deletion here.
        m.services.BeginPending(*s, vsim::kServiceStopPending, s->stopTimeMs);
        FillStatus(*s, lpServiceStatus);
        return TRUE;
    }
    case SERVICE_CONTROL_INTERROGATE: FillStatus(*s, lpServiceStatus); return TRUE;
    default:
        // Pausing and own controls are not part of any service simulated here.
        return Fail(ERROR_INVALID_SERVICE_CONTROL);
    }
}

BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors) {
    Machine& m = M();
    ServiceHandle* sh = nullptr;
    vsim::Service* s = ServiceOf(m, hService, SERVICE_START, &sh);
    if (!s) return FALSE;
    if (s->markedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    if (s->state != vsim::kServiceStopped) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    if (s->startType == vsim::kStartDisabled) return Fail(ERROR_SERVICE_DISABLED);
    if (s->refusedStarts > 0) {
        --s->refusedStarts;
        // The manager waited that long for the service's process before it gave up.
        if (s->refusalError == ERROR_SERVICE_REQUEST_TIMEOUT) m.system.tickCount += vsim::ServicePipeTimeoutMs(m);
        return Fail(s->refusalError);
    }
    uint64_t readyAt = 0;
    DWORD error = StartWithDependencies(m, sh->name, 0, &readyAt);
    if (error != ERROR_SUCCESS) return Fail(error);
    m.services.Settle();
    return TRUE;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
    Machine& m = M();
    vsim::Service* s = ServiceOf(m, hService, SERVICE_QUERY_STATUS);
    if (!s) return FALSE;
    if (!lpServiceStatus) return Fail(ERROR_INVALID_ADDRESS);
    FillStatus(*s, lpServiceStatus);
    return TRUE;
}

BOOL WINAPI DeleteService(SC_HANDLE hService) {
    Machine& m = M();
    vsim::Service* s = ServiceOf(m, hService, DELETE);
    if (!s) return FALSE;
    if (s->markedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    s->markedForDelete = true;
    return TRUE;
}

namespace {

// The services that need name, directly or through others, each once, those nearest
// to it first.
void CollectDependents(Machine& m, const std::string& name, std::vector<const vsim::Service*>& out,
                       std::vector<std::string>& seen, int depth) {
    if (depth > 32) return;
    for (const auto& entry : m.services.services) {
        const vsim::Service& other = entry.second;
        bool needs = false;
        for (const auto& dep : other.dependencies) needs = needs || vsim::EqualsCi(dep, name);
        if (!needs) continue;
        bool known = false;
        for (const auto& s : seen) known = known || vsim::EqualsCi(s, entry.first);
        if (known) continue;
        seen.push_back(entry.first);
        out.push_back(&other);
        CollectDependents(m, entry.first, out, seen, depth + 1);
    }
}

}  // namespace

BOOL WINAPI EnumDependentServicesA(SC_HANDLE hService, DWORD dwServiceState, LPENUM_SERVICE_STATUSA lpServices,
                                   DWORD cbBufSize, LPDWORD pcbBytesNeeded, LPDWORD lpServicesReturned) {
    Machine& m = M();
    ServiceHandle* sh = nullptr;
    vsim::Service* s = ServiceOf(m, hService, SERVICE_ENUMERATE_DEPENDENTS, &sh);
    if (!s) return FALSE;
    if (!pcbBytesNeeded || !lpServicesReturned) return Fail(ERROR_INVALID_ADDRESS);
    if (dwServiceState == 0 || (dwServiceState & ~DWORD(SERVICE_STATE_ALL)) != 0) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<const vsim::Service*> all;
    std::vector<std::string> seen{sh->name};
    CollectDependents(m, sh->name, all, seen, 0);
    // Names in the order found, as the records are.
    std::vector<std::pair<std::string, const vsim::Service*>> listed;
    for (size_t i = 0; i < all.size(); ++i) {
        bool active = all[i]->state != vsim::kServiceStopped;
        if (!((active && (dwServiceState & SERVICE_ACTIVE)) || (!active && (dwServiceState & SERVICE_INACTIVE))))
            continue;
        listed.emplace_back(seen[i + 1], all[i]);
    }
    DWORD needed = 0;
    for (const auto& l : listed) {
        const std::string& display = l.second->displayName.empty() ? l.first : l.second->displayName;
        needed += DWORD(sizeof(ENUM_SERVICE_STATUSA) + l.first.size() + 1 + display.size() + 1);
    }
    *pcbBytesNeeded = needed;
    *lpServicesReturned = 0;
    if (needed > cbBufSize || (needed > 0 && !lpServices)) return Fail(ERROR_MORE_DATA);
    char* text = reinterpret_cast<char*>(lpServices) + listed.size() * sizeof(ENUM_SERVICE_STATUSA);
    for (size_t i = 0; i < listed.size(); ++i) {
        const std::string& name = listed[i].first;
        const vsim::Service& d = *listed[i].second;
        const std::string& display = d.displayName.empty() ? name : d.displayName;
        std::memcpy(text, name.c_str(), name.size() + 1);
        lpServices[i].lpServiceName = text;
        text += name.size() + 1;
        std::memcpy(text, display.c_str(), display.size() + 1);
        lpServices[i].lpDisplayName = text;
        text += display.size() + 1;
        FillStatus(d, &lpServices[i].ServiceStatus);
    }
    *lpServicesReturned = DWORD(listed.size());
    return TRUE;
}
