// Driver removal: the family's printer drivers leave the spooler one environment at a
// time, each with the traces the spooler does not take itself (its registry keys,
// queued into the plan for the registry step, and the OEM INF file it came with); and
// the OEM-directory step, which hands the family's installation directories to the
// file step.
//
// Nothing the system still uses is taken apart: a driver that a printer not being
// removed uses stays in every environment, a driver whose deletion the spooler refuses
// keeps its keys and its INF file, and an INF file that names a driver that stays
// installed is never uninstalled.
#pragma once

#include <cstddef>

#include "core/text.h"
#include "removal/context.h"

// Removes the family's drivers of one spooler environment (null or "": the local
// default one). A driver goes when it is a candidate: a driver of the plan's Drivers
// list; the driver of a printer chosen for removal that no staying printer (bKeep)
// uses; or, when the plan removes the Guise program file, a driver whose name contains
// "(PSCRIPT)" with no printer of that name. A candidate that a printer not being removed
// uses (a staying or foreign one, or any the spooler still lists) stays, in any
// environment, and is recorded as kept, in use by that printer. Of a driver that the
// spooler deleted, or no longer knows, the registry keys are queued into the plan's
// RegistryKeys and its OEM INF file is uninstalled; a driver the spooler keeps (in
// use, or any other refusal) keeps them. Nothing is reported.
void RemoveDrivers(RemovalContext& ctx, const char* environment);

// Appends the directories recorded under the OEM paths key (text values only, each
// whole and non-empty) to the plan's OemPaths, then drops consecutive duplicates of the
// list and sorts it.
void AddOemDirectories(RemovalContext& ctx);

// Writes into result (resultSize bytes) the file name of the OEM INF file in the
// system's INF directory whose "Strings" entry "PrinterName1" ("PrinterName2" for model
// variant 2, "PrinterName3" for variant 3) names driverName best (letter case counts):
// an entry that is the name itself before one that holds it as a whole name among other
// words ("Office Laser 5 PCL"); of equally good files the first listed. An entry that
// holds the name only inside a longer one ("Office Laser 50") names another driver. A
// file whose entry names, as a whole name in any letter case, a driver of
// stayingDrivers (the drivers that stay installed) is passed over: it installed a
// driver that is still there. A file name that does not fit result is passed over too
// rather than cut, so any name a user's INF directory holds is found. result is empty
// when no file qualifies, when driverName is empty, or when the system has no SetupAPI.
// nModelVariant: the model variant of the run, which decides the "PrinterName" key read.
void FindOemInfForDriver(char* result, size_t resultSize, const char* driverName, const CTextList& stayingDrivers,
                         int nModelVariant = 0);
