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
// How long a start waits for a stopping service, in milliseconds.
constexpr DWORD kServiceStopWaitMs = 30000;
// Asks for the start of a service that may still be stopping: while its status says
// SERVICE_STOP_PENDING, polls it (with Sleep) for at most kServiceStopWaitMs, then asks
// for the start. True when the start was accepted, or refused as already running
// (1056) by a service that is running or starting; a service still stopping when the
// time is up counts as not started. The handle needs SERVICE_START and
// SERVICE_QUERY_STATUS.
bool StartServiceWhenStopped(SC_HANDLE service);
