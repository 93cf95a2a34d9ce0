// The printer step of the removal: the printers chosen for removal go with their jobs
// and the registry traces the spooler and the family's drivers leave for them, and a
// deleted default printer is replaced by one that stays.
//
// A printer's traces (its class key, the per-user values and keys, the registry items
// queued on Windows 9x) are cleaned only once the printer is gone: deleted by the
// spooler, or not known to it any more. A chosen printer that is still installed after
// the step - the spooler refused it (a paused printer with a job it still prints) or it
// is pending deletion behind a job that is printing - stays: it is marked kept, and
// the plan is computed again, so the steps for the family's shared parts see a
// printer that stays and leave its driver, monitor, processor, services and files.
#pragma once

#include "core/version.h"
#include "removal/context.h"

// Deletes the chosen printers (bKeep, bForeign and bRemoved clear) in list order:
// connections with DeletePrinterConnectionA, local printers after their whole queue
// was purged. Sets bRemoved of every printer that is gone. When the default printer
// went, the last printer in list order that is still installed and not being deleted
// becomes the default (message 160 names it once it was stored), or message 159 says
// that none is left.
void RemoveSelectedPrinters(RemovalContext& ctx);

// Makes a printer the default one. name: a text field of TEXT_FIELD bytes, or null;
// when it is null or empty the first printer the spooler lists is taken, and its name
// is written into the field when there is one. On Windows 9x the printer's default
// attribute is the setting; elsewhere the WIN.INI "windows" "device" entry
// ("printer,processor-or-winspool-or-driver,port") is. The change is announced to
// every top-level window. True when the new default was stored.
bool MakeDefaultPrinter(const COSVersion& os, char* name);
