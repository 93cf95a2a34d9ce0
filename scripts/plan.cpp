// The removal plan: what goes for the printers chosen for removal, less what the
// printers that stay and the protected groups still need.
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/flavour.h"
#include "core/oem_paths.h"
#include "core/switches.h"
#include "scripts/database.h"

namespace {

const char kGuise[] = "Guise";

// The file name with extension of a path, without drive and directory.
const char* FileNamePart(const char* path) {
    const char* name = path;
    if (path[0] != '\0' && path[1] == ':') name = path + 2;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

bool HasScriptExtension(const char* path) {
    const char* dot = std::strrchr(FileNamePart(path), '.');
    return dot != nullptr && EqualsNoCase(dot, ".unv");
}

}  // namespace

const char* GuiseProgramFile(bool bWin32s) { return bWin32s ? "GUISEMGR.EXE" : "GUISE32.EXE"; }

bool CUninstallDatabase::BuildCandidates(CComponentProfile& target) {
    Normalize();
    target.Clear();
    std::vector<const CComponentProfile*> sources;
    for (const CComponentProfile& profile : profiles)
        if (!profile.bIgnore) sources.push_back(&profile);
    UnionProfiles(target, sources.data(), sources.size());
    return !sources.empty();
}

void CUninstallDatabase::PrepareCandidates(const CSwitchList& switches) {
    PrepareCandidates(switches.HasSwitch("UNGUISE"));
}

void CUninstallDatabase::PrepareCandidates(bool bUnguise) {
    BuildCandidates(candidates);
    CComponentProfile guise;
    if (!FindProfile(kGuise, guise)) return;
    if (bUnguise)
        candidates = guise;
    else
        candidates.SubtractProfile(guise);
}

void CUninstallDatabase::AddFamilyRemoval(CComponentProfile& target) const {
    for (const CComponentProfile& profile : profiles) {
        if (EqualsNoCase(profile.szName, kGuise)) {
            target.UnionProfile(profile);
            break;
        }
    }
    for (const CComponentProfile& profile : profiles)
        if (HasScriptExtension(profile.szScriptPath)) target.Files.PushBack(FileNamePart(profile.szScriptPath));

    const std::string maker = "SOFTWARE\\VELMORA";
    target.AddRegistryLine(HKEY_LOCAL_MACHINE, (maker + "\\OEM" + flavour::kSuffix).c_str(), "", true);
    target.AddRegistryLine(HKEY_LOCAL_MACHINE, (maker + "\\VSR32_" + flavour::kSuffix).c_str(), "", true);
    target.AddRegistryLine(HKEY_LOCAL_MACHINE, (maker + "\\Filters").c_str(), "", true);
    target.AddRegistryLine(HKEY_LOCAL_MACHINE, maker.c_str(), "", false);
}

bool CUninstallDatabase::BuildPlan() {
    keep.Clear();
    plan.Clear();
    nKeptPrinters = 0;
    nRemovedPrinters = 0;

    // Aliases follow their printers. Looking aliases up by their target's name keeps
    // the pass linear; the order of the pass is still the list order, so an alias
    // turned over before the pass reaches it takes its own aliases along.
    std::unordered_map<std::string, std::vector<size_t>> aliasesOf;
    for (size_t i = 0; i < printers.size(); ++i)
        if (!IsEmptyText(printers[i].szAliasOf)) aliasesOf[FoldCase(printers[i].szAliasOf)].push_back(i);
    if (!aliasesOf.empty()) {
        for (size_t i = 0; i < printers.size(); ++i) {
            const InstalledPrinter& printer = printers[i];
            if (printer.bKeep || printer.bForeign || printer.bRemoved) continue;
            auto hit = aliasesOf.find(FoldCase(printer.szPrinterName));
            if (hit == aliasesOf.end()) continue;
            for (size_t alias : hit->second) printers[alias].bKeep = FALSE;
        }
    }

    // Profiles by name (first of a name) and manufacturer profiles by first word (last
    // of a word), as FindProfile and FindManufacturerProfile choose them.
    std::unordered_map<std::string, size_t> byName;
    std::unordered_map<std::string, size_t> byMaker;
    for (size_t i = 0; i < profiles.size(); ++i) {
        byName.emplace(FoldCase(profiles[i].szName), i);
        if (profiles[i].bManufacturer) byMaker[FoldCase(FirstWord(profiles[i].szName).c_str())] = i;
    }

    // Everything kept is united once at the end; a profile needed by several kept
    // printers counts once, which changes nothing in a union.
    std::vector<const CComponentProfile*> kept;
    std::vector<bool> taken(profiles.size(), false);
    auto keepProfile = [&](size_t index) {
        if (taken[index]) return;
        taken[index] = true;
        kept.push_back(&profiles[index]);
    };

    // The drivers of the family's own printers, those deleted earlier in the run too:
    // the run deletes such a driver when its printers go.
    std::unordered_set<std::string> familyPrinterDrivers;
    for (const InstalledPrinter& printer : printers)
        if (!printer.bForeign && !IsEmptyText(printer.szDriverName))
            familyPrinterDrivers.insert(FoldCase(printer.szDriverName));

    for (const InstalledPrinter& printer : printers) {
        if (printer.bRemoved) continue;
        const std::string driver = FoldCase(printer.szDriverName);
        auto named = byName.find(driver);
        const size_t none = profiles.size();
        size_t profile = named != byName.end() ? named->second : none;
        if (profile == none) {
            auto maker = byMaker.find(FoldCase(FirstWord(printer.szDriverName).c_str()));
            if (maker != byMaker.end()) profile = maker->second;
        }
        if (printer.bForeign) {
            // A printer without the family's marker is never removed; on a driver of the
            // family it still uses that driver and what the family installed beside it.
            if (profile == none && familyPrinterDrivers.count(driver) == 0) continue;
        } else if (!printer.bKeep) {
            ++nRemovedPrinters;
            continue;
        }
        ++nKeptPrinters;
        if (profile != none) keepProfile(profile);
    }

    // When the whole family goes, the plan starts from a working copy of the
    // candidates with the family-wide items; the stored candidates stay as they are.
    CComponentProfile familyWide;
    const CComponentProfile* source = &candidates;
    if (nKeptPrinters == 0) {
        familyWide = candidates;
        AddFamilyRemoval(familyWide);
        source = &familyWide;
    }

    for (size_t i = 0; i < profiles.size(); ++i)
        if (profiles[i].bIgnore || profiles[i].bCatchAll) keepProfile(i);
    UnionProfiles(keep, kept.data(), kept.size());

    plan = *source;
    plan.SubtractProfile(keep);

    // Read from the protected plan, by the file an item names.
    const std::string guiseFile = FoldCase(GuiseProgramFile(osVersion.IsWin32s()));
    bKeepGuise = TRUE;
    for (const std::string& item : plan.Files)
        if (CComponentProfile::ItemKey(LIST_FILES, item.c_str()) == guiseFile) bKeepGuise = FALSE;
    Normalize();
    return true;
}

bool CUninstallDatabase::BuildPlan(const RemovalRequest& request) {
    // A printer deleted earlier in the run does not stay, chosen or not (an alias goes
    // with its printer without being chosen).
    for (size_t i = 0; i < printers.size(); ++i)
        printers[i].bKeep = request.Chooses(i) || printers[i].bRemoved ? FALSE : TRUE;
    return BuildPlan();
}

CTextList CUninstallDatabase::DriversToRemove() const {
    CTextList drivers;
    drivers.Append(plan.Drivers);
    // Every printer still installed keeps its driver, a foreign one too.
    CTextList kept;
    for (const InstalledPrinter& printer : printers)
        if ((printer.bKeep || printer.bForeign) && !printer.bRemoved) kept.PushBack(printer.szDriverName);
    // Deleted printers count: a driver's printer deleted earlier still went with it.
    for (const InstalledPrinter& printer : printers) {
        if (printer.bKeep || printer.bForeign || IsEmptyText(printer.szDriverName)) continue;
        if (!kept.Contains(printer.szDriverName)) drivers.PushBack(printer.szDriverName);
    }
    drivers.Sort();
    drivers.Unique();
    return drivers;
}

std::vector<DriverInUse> CUninstallDatabase::DriversForeignPrintersKeep() const {
    // What the family's own printers decide: a driver that one of them keeps stays
    // anyway, one that only printers that go use would go with them.
    CTextList staying, going, protectedDrivers;
    for (const InstalledPrinter& printer : printers) {
        if (printer.bForeign || IsEmptyText(printer.szDriverName)) continue;
        (printer.bKeep && !printer.bRemoved ? staying : going).PushBack(printer.szDriverName);
    }
    for (const CComponentProfile& profile : profiles)
        if (profile.bIgnore || profile.bCatchAll) protectedDrivers.Append(profile.Drivers);
    std::vector<DriverInUse> held;
    CTextList named;
    for (const InstalledPrinter& printer : printers) {
        const char* driver = printer.szDriverName;
        if (!printer.bForeign || printer.bRemoved || IsEmptyText(driver) || named.Contains(driver)) continue;
        if (staying.Contains(driver) || protectedDrivers.Contains(driver)) continue;
        if (!candidates.Drivers.Contains(driver) && !going.Contains(driver)) continue;
        named.PushBack(driver);
        held.push_back({driver, printer.szPrinterName});
    }
    return held;
}

CComponentProfile CUninstallDatabase::ActionsFor(const RemovalRequest& request) {
    // A view: everything the plan computation touches is put back afterwards.
    std::vector<BOOL> marks;
    marks.reserve(printers.size());
    for (const InstalledPrinter& p : printers) marks.push_back(p.bKeep);
    const CComponentProfile savedKeep = keep, savedPlan = plan;
    const int savedKept = nKeptPrinters, savedRemoved = nRemovedPrinters;
    const BOOL savedGuise = bKeepGuise;

    BuildPlan(request);
    CComponentProfile actions = plan;
    actions.Drivers = DriversToRemove();
    if (nKeptPrinters != 0) {
        actions.Monitors.Clear();
        actions.PrintProcessors.Clear();
        actions.Services.Clear();
        actions.Files.Clear();
        actions.OemPaths.Clear();
    }
    if (!request.RemovesShortcuts()) actions.Shortcuts.Clear();
    // The directories the file step searches besides the system's own, as the run reads
    // them from the OEM paths key.
    if (nKeptPrinters == 0)
        for (const std::string& dir : ReadOemPaths()) actions.OemPaths.PushBack(dir);
    actions.OemPaths.Unique();
    actions.OemPaths.Sort();

    for (size_t i = 0; i < marks.size() && i < printers.size(); ++i) printers[i].bKeep = marks[i];
    keep = savedKeep;
    plan = savedPlan;
    nKeptPrinters = savedKept;
    nRemovedPrinters = savedRemoved;
    bKeepGuise = savedGuise;
    return actions;
}
