// Reading one uninstall script into the uninstall database.
#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/models.h"
#include "core/version.h"
#include "platform/win.h"
#include "scripts/database.h"
#include "scripts/inifile.h"
#include "scripts/loader.h"

namespace {

const char kManufacturers[] = "UnPrinterMfgs";
const char kCatchAll[] = "Unz_CatchAll";
const char kIgnore[] = "Unx_Ignore";
const char kCommandLine[] = "CommandlineParam";
const char kScanner[] = "UnScannerDriver";
const char kFax[] = "UnFaxDriver";

// The lists a script's component sections fill, in reading order (Drivers and
// OemPaths never come from a component section).
const int kComponentLists[] = {
    LIST_DELETE_INI, LIST_DELETE_LOAD_RUN, LIST_UNSELF_REGISTER, LIST_PRINT_PROCESSORS, LIST_MONITORS,
    LIST_SERVICES,   LIST_HOOKS,           LIST_FILES,           LIST_SHORTCUTS,        LIST_REGISTRY_KEYS,
};

// Why a script is not read; never shown, only ends the reading.
struct ScriptRejected {
    const char* reason;
};

// 0 when the version cannot be read (the record is then empty).
DWORD MajorVersion() { return COSVersion().Info().dwMajorVersion; }

// A text value read by the profile service, which unquotes it and keeps ";".
void ReadProfileText(const char* path, const char* section, const char* key, char* field) {
    ClearText(field);
    GetPrivateProfileStringA(section, key, "", field, TEXT_FIELD, path);
    field[TEXT_MAX] = '\0';
}

// Appends a profile for every item of a starter multi-string.
void AddStarterProfiles(ComponentProfileList& profiles, const CIniFile& ini, const char* section, bool withValues,
                        const char* path, ProfileKind kind) {
    char buffer[STARTER_BUFFER];
    std::memset(buffer, 0, sizeof(buffer));
    if (withValues)
        ini.GetEntries(section, buffer, sizeof(buffer));
    else
        ini.GetKeys(section, buffer, sizeof(buffer));
    for (char* item = buffer; item != nullptr; item = SplitAt(item, '\0')) {
        if (IsEmptyText(item)) break;
        CComponentProfile profile;
        BuildProfile(profile, item, ini, path, kind);
        if (kind != PROFILE_MANUFACTURER) profile.Drivers.PushBack(profile.szName);
        profiles.push_back(std::move(profile));
    }
}

// The companion product settings of one option section (scanner or fax).
void ReadCompanion(const CIniFile& ini, const char* path, const char* section, const char* enableKey,
                   DWORD major, BOOL& bUninstall, char* productCode) {
    if (ini.GetInt(section, enableKey, 0) > 0) bUninstall = TRUE;
    if (!bUninstall) return;
    ReadProfileText(path, section, major > 5 ? "ProductGUID_VISTA" : "ProductGUID_XP", productCode);
    if (IsEmptyText(productCode)) bUninstall = FALSE;
}

}  // namespace

const char* DriverSectionName(int modelVariant) { return ModelOfVariant(modelVariant).pszDriverSection; }

bool ReadComponentList(const CIniFile& ini, const char* stem, const char* listName, CTextList& items) {
    items.Clear();
    std::string section = stem ? stem : "";
    section += '.';
    section += listName ? listName : "";
    char buffer[COMPONENT_BUFFER];
    std::memset(buffer, 0, sizeof(buffer));
    if (ini.GetEntries(section.c_str(), buffer, sizeof(buffer)) != 0) {
        for (char* item = buffer; item != nullptr; item = SplitAt(item, '\0')) {
            if (IsEmptyText(item)) break;
            // A joined key and value too long for a field is dropped, not cut.
            items.PushBack(item);
        }
    }
    items.Sort();
    items.Unique();
    return items.Count() > 0;
}

void BuildProfile(CComponentProfile& profile, const char* entry, const CIniFile& ini, const char* scriptPath,
                  ProfileKind kind) {
    profile.Clear();
    profile.bManufacturer = kind == PROFILE_MANUFACTURER;
    profile.bCatchAll = kind == PROFILE_CATCH_ALL;
    profile.bIgnore = kind == PROFILE_IGNORE;
    CopyText(profile.szScriptPath, scriptPath);

    char work[TEXT_FIELD];
    CopyText(work, entry);
    char* stem = SplitAt(work, ',');
    if (stem != nullptr) SplitAt(stem, ',');
    StripChar(work, '"');
    CopyText(profile.szName, work);
    CopyText(profile.szStem, stem);

    CTextList items;
    for (int which : kComponentLists) {
        if (ReadComponentList(ini, profile.szStem, CComponentProfile::ListName(which), items))
            profile.List(which).Assign(items);
    }
}

bool CUninstallDatabase::LoadScript(const char* path) {
    try {
        DWORD major = MajorVersion();
        CIniFile ini;
        // A path too long for szScriptPath would be cut in the profiles.
        if (IsEmptyText(path) || std::strlen(path) > TEXT_MAX || !ini.LoadFile(path))
            throw ScriptRejected{"failed to open file"};

        const char* drivers = DriverSectionName(g_ModelVariant);
        int nManufacturers = ini.GetEntryCount(kManufacturers);
        int nDrivers = ini.GetEntryCount(drivers);
        int nCommandLine = ini.GetEntryCount(kCommandLine);
        int nScanner = ini.GetEntryCount(kScanner);
        int nFax = ini.GetEntryCount(kFax);
        int nIgnore = ini.GetEntryCount(kIgnore);
        int nCatchAll = ini.GetEntryCount(kCatchAll);
        if (nManufacturers == 0 && nDrivers == 0 && nIgnore == 0 && nCatchAll == 0)
            throw ScriptRejected{"no starter sections"};

        // Manufacturer lines are used whole, "=" included; driver and group lines by key.
        if (nManufacturers > 0) AddStarterProfiles(profiles, ini, kManufacturers, true, path, PROFILE_MANUFACTURER);
        if (nDrivers > 0) AddStarterProfiles(profiles, ini, drivers, false, path, PROFILE_DRIVER);

        if (nCommandLine > 0) {
            if (ini.GetInt(kCommandLine, "NOPICK", 0) > 0) bOfferSelection = FALSE;
            if (ini.GetInt(kCommandLine, "RemoveOEMInf", 0) > 0) {
                bRemoveOemInf = TRUE;
                nOemInfMatchLine = ini.GetInt(kCommandLine, "OEMInfMatchLineNumber", 0);
                ReadProfileText(path, kCommandLine, "OEMInfMatchLineString", szOemInfMatchText);
            }
        }
        if (nFax > 0) ReadCompanion(ini, path, kFax, "UninstallFax", major, bUninstallFax, szFaxProductCode);
        if (nScanner > 0)
            ReadCompanion(ini, path, kScanner, "UninstallScanner", major, bUninstallScanner, szScannerProductCode);

        if (nCatchAll > 0) AddStarterProfiles(profiles, ini, kCatchAll, false, path, PROFILE_CATCH_ALL);
        if (nIgnore > 0) AddStarterProfiles(profiles, ini, kIgnore, false, path, PROFILE_IGNORE);

        NormalizeProfiles();
        return true;
    } catch (const ScriptRejected&) {
        return false;
    }
}
