// The printer inventory, which the loading dialog takes, with its helpers: the
// command-line printer filter and the model check the selection page applies before it
// lists a printer.
#pragma once

#include "core/globals.h"
#include "core/handles.h"
#include "core/installed_printer.h"
#include "platform/win.h"
#include "scripts/request.h"

class COSVersion;
class CSwitchList;
class CUninstallDatabase;

// The failure record raised inside the printer inventory and caught there.
struct InventoryFailure {
    DWORD dwLastError;
    const char* pszFunction;
    const char* pszDescription;
    const char* pszLabel1;
    INT_PTR nValue1;
    const char* pszLabel2;
    int nValue2;
};

// Empties list and appends every installed printer whose details could be read;
// returns the number of printers that could be opened (0: none found, or the inventory
// failed, which goes to the debugger output). *pSpoolerSilent (when given) tells
// whether the spooler did not answer at all, which the caller reports to the user.
UINT BuildListOfInstalledPrinters(InstalledPrinterList& list, const COSVersion& osVersion,
                                  const CSwitchList& switches, bool* pSpoolerSilent = nullptr);

// The printer-data value of an alias printer: the name of the printer it stands for.
constexpr const char kAliasValueName[] = "GuisePrinter";

// Applies the switches "MFG", "PRN" and "UNGUISE" to a classified record: a printer
// that does not pass loses bOffered and is kept.
void ApplyPrinterFilter(InstalledPrinter& printer, const CSwitchList& switches);

// The first filter switch ("MFG" or "PRN") given with an empty value (/MFG:, /PRN:x, or
// /MFG:""), or null. An empty prefix matches every driver, so an unattended run must
// not take it for a choice.
const char* FilterSwitchWithEmptyValue(const CSwitchList& switches);

// Whether the printer's driver data names the model that the command line selected
// (model variant 2: code 17, 3: code 18, any other: code 15).
bool IsPrinterOfSelectedModel(const char* pszPrinterName, int nModelVariant = g_ModelVariant);

// Whether the record is a printer connection (\\server\queue): the spooler keeps
// no printer key of its own for it.
bool IsPrinterConnection(const InstalledPrinter& printer);

// Whether the scripts read for this run name the driver as one to remove: a driver
// entry of that name, or a manufacturer entry of its first word. The groups that are
// never removed do not count.
bool IsDriverOfFamily(const CUninstallDatabase& database, const char* pszDriverName);

// Whether the selection page lists the record: a printer of the family or an alias,
// not deleted, offered by the filter, and of the model variant. A connection has no
// printer key to hold its model; its driver tells whether it is the family's.
bool IsListedForSelection(const CUninstallDatabase& database, const InstalledPrinter& printer, int nModelVariant);

// Whether the record is a printer of the family that the program cannot remove: one
// whose name the ANSI code page cannot hold, on a driver the scripts name, offered by
// the filter. The selection page and the removal's record name it as staying.
bool IsFamilyPrinterNotInCodePage(const CUninstallDatabase& database, const InstalledPrinter& printer);

// The request of a run without a selection page (a filter with NOPICK, a script's
// NOPICK): every record the page would list is chosen, as a fill followed by Select
// All would choose them.
RemovalRequest RequestForAllListed(const CUninstallDatabase& database, int nModelVariant);
