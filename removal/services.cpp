#include "removal/services.h"

#include <string>
#include <vector>

#include "core/handles.h"
#include "core/windows_parts.h"

namespace {

const DWORD kPollMs = 100;

bool QueryState(SC_HANDLE service, DWORD* state) {
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status)) return false;
    *state = status.dwCurrentState;
    return true;
}

// Why a service of the plan must stay, or an empty text when it may go: Windows' own
// (by name, or a service sharing a host process with others), or one that another
// installed service needs and that the plan does not take along. A question the
// manager does not answer keeps the service too: the step never deletes on a guess.
// reason and error tell the caller what to record.
bool MustStay(RemovalContext& context, SC_HANDLE service, KeptReason& reason, DWORD& error, std::string& detail) {
    error = ERROR_SUCCESS;
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status)) {
        error = GetLastError();
        reason = KeptReason::None;
        return true;
    }
    if (status.dwServiceType & SERVICE_WIN32_SHARE_PROCESS) {
        reason = KeptReason::PartOfWindows;
        return true;
    }
    DWORD needed = 0, count = 0;
    if (EnumDependentServicesA(service, SERVICE_STATE_ALL, nullptr, 0, &needed, &count)) return false;
    error = GetLastError();
    if (error != ERROR_MORE_DATA || needed == 0) {
        reason = KeptReason::None;
        return true;
    }
    std::vector<BYTE> buffer(needed);
    if (!EnumDependentServicesA(service, SERVICE_STATE_ALL, reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data()),
                                needed, &needed, &count)) {
        error = GetLastError();
        reason = KeptReason::None;
        return true;
    }
    error = ERROR_SUCCESS;
    const auto* dependents = reinterpret_cast<const ENUM_SERVICE_STATUSA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const char* dependent = dependents[i].lpServiceName;
        // A dependent the plan takes too goes with it.
        if (dependent && context.Plan().Services.Contains(dependent)) continue;
        reason = KeptReason::InUse;
        detail = dependent ? dependent : "";
        return true;
    }
    return false;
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
        if (IsWindowsService(item.c_str())) {
            context.Outcome().Kept(ItemKind::Service, item, KeptReason::PartOfWindows);
            continue;
        }
        CServiceHandle service(OpenServiceA(manager.Get(), item.c_str(), SERVICE_ALL_ACCESS));
        if (!service) {
            DWORD error = GetLastError();
            if (error != ERROR_SERVICE_DOES_NOT_EXIST) context.Outcome().Failed(ItemKind::Service, item, error);
            continue;
        }
        KeptReason reason = KeptReason::None;
        DWORD error = ERROR_SUCCESS;
        std::string detail;
        if (MustStay(context, service.Get(), reason, error, detail)) {
            if (reason == KeptReason::None)
                context.Outcome().Failed(ItemKind::Service, item, error);
            else
                context.Outcome().Kept(ItemKind::Service, item, reason, error, detail);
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
            const DWORD refused = GetLastError();
            if (refused == ERROR_SERVICE_MARKED_FOR_DELETE) {
                context.Outcome().NeedRestart();
                context.Outcome().Scheduled(ItemKind::Service, item);
            } else {
                context.Outcome().Failed(ItemKind::Service, item, refused);
            }
        }
    }
}
