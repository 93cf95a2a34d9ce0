// Services of the family (Windows NT only): stopped, then deleted.
#pragma once

#include "platform/win.h"
#include "removal/context.h"

// How long a running service of the family is given to stop before it is deleted, in
// milliseconds of the system clock.
constexpr DWORD kServiceStopLimitMs = 30000;

// Deletes the plan's services on the NT platform. Windows' own stay (the spooler and the
// others of the table by name, and any service sharing a host process), and so does a
// service that another installed service needs, unless the plan takes that one too;
// each is recorded with its reason. A running service is asked to stop first and
// waited for (at most kServiceStopLimitMs), so that it does not keep running with its
// files loaded until a restart. A deletion that was accepted, or refused because the
// service is already marked for deletion, asks for a restart in the outcome; a service
// that does not exist is passed over.
void RemoveServices(RemovalContext& context);

// Asks an open service to stop unless it is stopped, and waits (polling its status)
// until it is stopped, for at most limitMs. True when it is stopped in the end. The
// handle needs SERVICE_STOP and SERVICE_QUERY_STATUS.
bool StopServiceWithin(SC_HANDLE service, DWORD limitMs);
