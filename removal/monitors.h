// Port monitors of the family: deleted through the spooler, with their registry keys.
#pragma once

#include "removal/context.h"

// Deletes the plan's monitors for one spooler environment (null: the local default).
// server is null at every call site. A monitor's key under the spooler's Monitors key
// is deleted (on every platform but Win32s) only when the spooler removed the monitor
// or does not know it; when it refused because a port of the monitor is still in use
// (a printer of another family may use it), the monitor and its key stay, and its
// library (the key's "Driver") joins the files the file step keeps.
void RemoveMonitors(RemovalContext& context, const char* server, const char* environment);

