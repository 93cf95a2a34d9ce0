// The uninstall database: the settings and profiles read from the uninstall scripts,
// the installed printers, and the removal plan computed from them.
#pragma once

#include <string>
#include <vector>

#include "core/version.h"
#include "platform/win.h"
#include "core/installed_printer.h"
#include "scripts/profile.h"
#include "scripts/request.h"
#include "core/text.h"

class CSwitchList;

typedef std::vector<CComponentProfile> ComponentProfileList;

// A driver and a printer that uses it.
struct DriverInUse {
    std::string driver;
    std::string printer;
};

class CUninstallDatabase {
public:
    CUninstallDatabase();

    // The platform is Windows 9x (restart question).
    BOOL bWin9x;
    // A removal step did something that takes effect only after a restart.
    BOOL bRestartNeeded;
    BOOL bUninstallScanner;
    BOOL bUninstallFax;
    // Offer the printer-selection page; cleared for good by a script's NOPICK.
    BOOL bOfferSelection;
    // Remove the family's OEM INF files.
    BOOL bRemoveOemInf;
    // Printers that go and printers that stay, by the last BuildPlan.
    int nRemovedPrinters;
    int nKeptPrinters;
    // Everything that may be removed (fixed after loading), everything that must stay
    // for the current selection, and what is to be removed: candidates less keep.
    CComponentProfile candidates;
    CComponentProfile keep;
    CComponentProfile plan;
    InstalledPrinterList printers;
    // 1 unless the plan removes the Guise program file.
    BOOL bKeepGuise;
    CHAR szScannerProductCode[260];
    CHAR szFaxProductCode[260];
    int nOemInfMatchLine;
    CHAR szOemInfMatchText[260];
    // One profile per distinct entry name over all scripts read, sorted by name
    // ignoring case, no two names equal ignoring case.
    ComponentProfileList profiles;
    // Platform and version of the running system.
    COSVersion osVersion;

    // Reads one script; false when it was rejected (it could not be read, or it has no
    // starter entry for this run), and the database is then unchanged.
    bool LoadScript(const char* path);

    // Clears target and copies the first profile named name (any case) into it.
    bool FindProfile(const char* name, CComponentProfile& target) const;
    // Clears target and copies into it the last manufacturer profile whose name's first
    // word equals the first word of driverName (any case).
    bool FindManufacturerProfile(const char* driverName, CComponentProfile& target) const;

    // Sorts the profile list by name and drops later profiles of equal names; sorts
    // and de-duplicates every list of keep and plan.
    void Normalize();
    // Clears target and unites into it every profile that is not an ignore profile.
    bool BuildCandidates(CComponentProfile& target);
    // Fills candidates once after loading and applies the Guise rule ("UNGUISE").
    void PrepareCandidates(const CSwitchList& switches);
    void PrepareCandidates(bool bUnguise);
    // Computes keep, plan, the printer counts and bKeepGuise for the current bKeep
    // marks; clears bKeep of the aliases of printers that go. A printer without the
    // family's marker (bForeign) on a driver of the family stays, whatever its mark,
    // and protects and counts like a family printer that stays.
    bool BuildPlan();
    // The same for a request: the records' bKeep marks are set from it first (a chosen
    // printer goes, every other one stays), so the same request always gives the same
    // plan, whatever was computed before.
    bool BuildPlan(const RemovalRequest& request);
    // What a removal for the request acts on, as the run does it, without changing the
    // database: the plan's lists, the family-wide ones (monitors, print processors,
    // services, files, and the OEM directories the file step searches) only when no
    // printer of the family stays, the shortcuts only when the request takes them, and
    // the drivers the run deletes (DriversToRemove).
    CComponentProfile ActionsFor(const RemovalRequest& request);
    // The drivers the driver step deletes for the last plan: the plan's, and the driver
    // of every printer that goes which no staying printer uses. Sorted, unique.
    CTextList DriversToRemove() const;
    // The drivers that the removal would take but printers without the family's marker
    // still use, each with the first such printer: they stay for it. For the last plan.
    std::vector<DriverInUse> DriversForeignPrintersKeep() const;
    // Printers that can still be offered for removal: neither foreign nor removed, and
    // passing the command-line filter.
    int CountCandidatePrinters() const;
    // The family-wide removal for the case that no printer of the family stays: the
    // Guise profile, the scripts themselves and the maker's registry keys.
    void AddFamilyRemoval(CComponentProfile& target) const;

private:
    void NormalizeProfiles();
};

// Appends the full path of every file named fileName in the directory of path (a
// directory path, or a file in it), then makes the program's directory current again.
void FindScriptsInDirectory(CTextList& list, const char* path, const char* fileName);
// Searches the four script directories and leaves the paths sorted and unique.
void FindScripts(CTextList& list);

// The Guise program file, whose presence in the plan's Files makes the removal run the
// Guise program's own uninstall.
const char* GuiseProgramFile(bool bWin32s);
