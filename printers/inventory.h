// The printer inventory's helpers beside CLoadingDlg::BuildListOfInstalledPrinters
// (app/loadingdlg.h): the command-line printer filter and the model check the
// selection page applies before it lists a printer.
#pragma once

#include "core/globals.h"
#include "core/installed_printer.h"

class CSwitchList;

// The printer-data value of an alias printer: the name of the printer it stands for.
constexpr const char kAliasValueName[] = "GuisePrinter";

// Applies the switches "MFG", "PRN" and "UNGUISE" to a classified record: a printer
// that does not pass loses bOffered and is kept.
void ApplyPrinterFilter(InstalledPrinter& printer, const CSwitchList& switches);

// Whether the printer's driver data names the model that the command line selected
// (model variant 2: code 17, 3: code 18, any other: code 15).
bool IsPrinterOfSelectedModel(const char* pszPrinterName, int nModelVariant = g_ModelVariant);
