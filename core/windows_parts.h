// Windows' own components: what no uninstall script may take, whatever it names. The
// removal steps ask here before they delete, and a refused item stays and is recorded
// as part of Windows; the script checker reads the same table.
#pragma once

#include <string>

#include "core/text.h"

// The names of the family's own parts, the only ones whose keys below the control sets
// a registry item may take: the print keys of its drivers, monitors, print processors
// and printers, and the keys of its services. Lists that are null name nothing.
struct FamilyPartNames {
    const CTextList* drivers = nullptr;
    const CTextList* monitors = nullptr;
    const CTextList* printProcessors = nullptr;
    const CTextList* printers = nullptr;
    const CTextList* services = nullptr;
};

// Whether deleting the key (with or without its subkeys) would take a key of Windows:
// a hive itself or a key directly below one (HKLM\SOFTWARE, a user's hive), a class of
// Windows' own (every extension, CLSID, txtfile; under HKCR or SOFTWARE\Classes),
// Microsoft's, the policies' and the 32-bit view's keys under SOFTWARE (except a
// product's own entry below Uninstall or App Paths), and everything below SYSTEM but the
// family's own print and service keys of a control set. rootName is the
// item's root ("HKLM", "HKCR", "HKCU", "HKU"; the long names too); subKey may have
// doubled or trailing backslashes.
bool IsWindowsRegistryKey(const char* rootName, const char* subKey, const FamilyPartNames& family);

// Services Windows runs for itself: the spooler and the services it and the system
// start need. Services in a shared host process and services another service depends
// on are refused by the service step as it finds them.
bool IsWindowsService(const char* name);

// Files of the kernel, the spooler and the print system, by file name (any directory):
// not every system answers SfcIsFileProtected, so this short list holds everywhere.
bool IsWindowsFile(const char* fileName);

// The print processor Windows ships (and the program itself switches printers to).
bool IsWindowsPrintProcessor(const char* name);

// The port monitors Windows ships.
bool IsWindowsPortMonitor(const char* name);

// The folders of the system that an OEM directory must not be, and must not be inside
// of: the Windows directory and every folder in it, a Program Files folder itself and
// its Common Files, a profile root ("Users", "Documents and Settings" and the profiles
// directory) and the root of a drive. Each known folder is a full path; empty ones are
// left out.
struct SystemFolders {
    std::string windows;
    std::string programFiles[2];
    std::string commonFiles[2];
    std::string profiles;
};
bool IsSystemFolder(const char* path, const SystemFolders& folders);

// The text recorded for an item refused as part of Windows.
constexpr const char kPartOfWindows[] = "part of Windows";
