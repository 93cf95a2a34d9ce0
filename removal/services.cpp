#include "removal/services.h"

#include "core/handles.h"

namespace {

const DWORD kPollMs = 100;

bool QueryState(SC_HANDLE service, DWORD* state) {
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status)) return false;
    *state = status.dwCurrentState;
    return true;
}

}  // namespace

bool StopServiceWithin(SC_HANDLE service, DWORD limitMs) {
    DWORD state = 0;
    if (!QueryState(service, &state)) return false;
    const DWORD began = GetTickCount();
    bool stopAsked = false;
    while (state != SERVICE_STOPPED) {
        // A service that is starting takes no stop control yet; one that is stopping
        // needs none.
        if (!stopAsked && state != SERVICE_START_PENDING && state != SERVICE_STOP_PENDING) {
            SERVICE_STATUS status = {};
            if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
                stopAsked = true;
                if (!QueryState(service, &state)) return false;
                continue;
            }
            DWORD error = GetLastError();
            // Refused for good: it takes no stop control, or services that need it run.
            if (error != ERROR_SERVICE_NOT_ACTIVE && error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) return false;
        }
        if (GetTickCount() - began >= limitMs) return false;
        Sleep(kPollMs);
        if (!QueryState(service, &state)) return false;
    }
    return true;
}

void RemoveServices(RemovalContext& context) {
    if (!context.Os().IsNT()) return;
    CServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return;
    for (const std::string& item : context.Plan().Services) {
        CServiceHandle service(OpenServiceA(manager.Get(), item.c_str(), SERVICE_ALL_ACCESS));
        if (!service) {
            DWORD error = GetLastError();
            if (error != ERROR_SERVICE_DOES_NOT_EXIST) context.Outcome().Failed(ItemKind::Service, item, error);
            continue;
        }
        // Deleted even when it did not stop in time: it then goes when it stops.
        bool stopped = StopServiceWithin(service.Get(), kServiceStopLimitMs);
        if (DeleteService(service.Get())) {
            // The service manager lets go of a deleted service only once every handle to
            // it is closed, which a restart makes sure of.
            context.Outcome().NeedRestart();
            // A service that still runs is only marked: it goes when it stops, at the
            // latest at the next start.
            if (stopped)
                context.Outcome().Removed(ItemKind::Service, item);
            else
                context.Outcome().Scheduled(ItemKind::Service, item);
        } else {
            DWORD error = GetLastError();
            if (error == ERROR_SERVICE_MARKED_FOR_DELETE) {
                context.Outcome().NeedRestart();
                context.Outcome().Scheduled(ItemKind::Service, item);
            }
            else
                context.Outcome().Failed(ItemKind::Service, item, error);
        }
    }
}
