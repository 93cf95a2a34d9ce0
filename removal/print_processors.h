// Print processors of the family: every local printer on one is switched to the
// system's processor first, then the processor goes with its registry key.
#pragma once

#include "removal/context.h"

// Deletes the plan's print processors that are installed for one spooler environment
// (null: the local default); server is null at every call site. A processor goes only
// when every local printer on it was switched to "WinPrint"; its registry key goes only
// when the spooler removed it or does not know it, never after the spooler refused
// because a printer still uses it. A processor that stays keeps its library: its name
// joins the files the file step keeps.
void RemovePrintProcessors(RemovalContext& context, const char* server, const char* environment);

// Switches every local printer whose print processor is processor (any case) to
// "WinPrint" with the data type "RAW", both in one SetPrinterA call, so that no printer
// is left with WinPrint and a data type WinPrint does not take. True when every such
// printer was switched, also when there is none; false when one could not be switched
// or the printers could not be listed. server and environment do not change it.
// Each printer switched is recorded in outcome (when given) as changed.
bool RetargetPrinters(const char* server, const char* environment, const char* processor,
                      CRemovalOutcome* outcome = nullptr);

// Change one field of a printer's level-2 settings; the result of SetPrinterA.
bool SetPrinterPrintProcessor(const char* printerName, const char* processor);
bool SetPrinterDatatype(const char* printerName, const char* datatype);
// Both fields in one SetPrinterA call.
bool SetPrinterPrintProcessorAndDatatype(const char* printerName, const char* processor, const char* datatype);
