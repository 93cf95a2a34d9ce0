// What every removal step works on: the removal page's window and what the page owns
// (database with its plan, version record, text lookup, directory lists), the request
// the run carries out, the record of what the steps did, and the values the steps of
// one run hand on to each other. The page builds one when the removal starts and gives
// it to each step family, so every family runs, and is tested, without a dialog.
#pragma once

#include "core/text.h"
#include "core/version.h"
#include "platform/win.h"
#include "removal/outcome.h"
#include "scripts/database.h"
#include "scripts/request.h"
#include "ui/stringloader.h"

struct RemovalContext {
    // Owner of the step's message boxes; the window a hook function receives.
    HWND hwndPage = nullptr;
    CUninstallDatabase* pDatabase = nullptr;
    const COSVersion* pOsVersion = nullptr;
    CStringLoader* pText = nullptr;
    // Full paths of the directories searched directly, and two levels deep, for the
    // files to delete.
    CTextList* pSystemDirs = nullptr;
    CTextList* pDriverDirs = nullptr;
    // Files that the drivers still installed after the driver step use (driver, data,
    // configuration and dependent files of every environment), read while the spooler
    // still runs: the file step never deletes them from the driver directories. The
    // monitor and print-processor steps add the libraries of those the spooler kept.
    CTextList usedDriverFiles;
    // The names of those drivers: an OEM INF that names one of them stays.
    CTextList installedDrivers;
    // What the user chose; a chosen printer that could not be deleted leaves it.
    RemovalRequest request;
    // What the steps did, item by item.
    CRemovalOutcome outcome;

    CUninstallDatabase& Database() const { return *pDatabase; }
    CComponentProfile& Plan() const { return pDatabase->plan; }
    const COSVersion& Os() const { return *pOsVersion; }
    // No printer of the family stays (the steps for family-wide parts may run).
    bool NoStayingPrinters() const { return pDatabase->nKeptPrinters == 0; }
    CRemovalOutcome& Outcome() { return outcome; }
    // The plan computed anew for the request (the plan build, and again when a chosen
    // printer stays).
    void BuildPlan() { pDatabase->BuildPlan(request); }
};
