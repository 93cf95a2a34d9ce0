// Spooler control: the print spooler service, opened, stopped and started.
#pragma once

#include "core/handles.h"
#include "platform/win.h"

// Opens the service manager (all access) and the spooler service with serviceAccess;
// false when either fails. The owners hold whatever was opened.
bool OpenSpooler(DWORD serviceAccess, CServiceHandle& manager, CServiceHandle& service);
// Asks the spooler to stop; true when the request was accepted.
bool StopSpooler();
// Waits while the spooler is still stopping from an earlier stop request, then starts it.
bool StartSpooler();
// Whether the spooler takes calls: asked for its driver directory, it does not fail as
// unreachable (RPC_S_SERVER_UNAVAILABLE), as it does while its service is stopped or
// still starting, or when it hangs.
bool SpoolerAnswers();
// How long a start waits for the service manager, in milliseconds: for a stopping
// service to stop, and for a start it refuses for the time being to be taken.
constexpr DWORD kServiceStartWaitMs = 30000;
// Asks for the start of a service that may still be stopping: while its status says
// SERVICE_STOP_PENDING, polls it (with Sleep), then asks for the start, and asks again
// while the manager refuses it as locked (ERROR_SERVICE_DATABASE_LOCKED, 1055) or timed
// out (ERROR_SERVICE_REQUEST_TIMEOUT, 1053), as a manager still starting the services
// of the system start does; all within kServiceStartWaitMs of the first wait (a start
// refused as timed out has already waited the manager's own time). True when the
// start was accepted, or refused as already running (1056) by a service that is
// running or starting; a service still stopping or still refused when the time is up
// counts as not started. The handle needs SERVICE_START and SERVICE_QUERY_STATUS.
bool StartServiceWhenStopped(SC_HANDLE service);
