// Spooler control: the print spooler service, opened, stopped and started.
#pragma once

#include "core/handles.h"
#include "platform/win.h"

// Opens the service manager (all access) and the spooler service with serviceAccess;
// false when either fails. The owners hold whatever was opened.
bool OpenSpooler(DWORD serviceAccess, CServiceHandle& manager, CServiceHandle& service);
// Asks the spooler to stop; true when the request was accepted.
bool StopSpooler();
// Starts the spooler; true when it started or was running already.
bool StartSpooler();
