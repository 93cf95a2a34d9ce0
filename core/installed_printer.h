// One installed printer as the inventory found it, and the list of them that the
// uninstall database owns (in the order the spooler enumerated the printers).
#pragma once

#include <vector>

#include "platform/win.h"

struct InstalledPrinter {
    CHAR szPrinterName[260] = {};
    CHAR szDriverName[260] = {};
    // Printer that this printer is an alias of ("GuisePrinter" printer data); empty
    // for an ordinary printer.
    CHAR szAliasOf[260] = {};
    // Server of a printer connection; empty for a local printer.
    CHAR szServerName[260] = {};
    BOOL bFamilyDriver = FALSE;
    BOOL bDefault = FALSE;
    // Not chosen for removal.
    BOOL bKeep = FALSE;
    // Neither a family printer nor an alias: never offered, never removed.
    BOOL bForeign = FALSE;
    // Already deleted in this run.
    BOOL bRemoved = FALSE;
    // Passes the command-line printer filter.
    BOOL bOffered = TRUE;
};

typedef std::vector<InstalledPrinter> InstalledPrinterList;
