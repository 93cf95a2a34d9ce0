// One installed printer as the inventory found it, and the list of them that the
// uninstall database owns (in the order the spooler enumerated the printers).
#pragma once

#include <vector>

#include "platform/win.h"

// The spooler takes printer names of up to 220 characters; a connection's name adds its
// server ("\\server\"), whose name may be as long again. Every field holds the longest
// name with its end, so a long name is never cut.
constexpr size_t kPrinterNameField = 520;

struct InstalledPrinter {
    CHAR szPrinterName[kPrinterNameField] = {};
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
    // The name holds a character the ANSI code page lacks: szPrinterName is the ANSI
    // form ("?" for each such character), by which the printer does not open. It stays,
    // and keeps what its driver uses.
    BOOL bNameNotInCodePage = FALSE;
};

typedef std::vector<InstalledPrinter> InstalledPrinterList;
