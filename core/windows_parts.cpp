#include "core/windows_parts.h"

#include <cstring>
#include <vector>

namespace {

// The non-empty components of a backslash path, as Windows reads "A\\B\" as "A\B".
std::vector<std::string> Components(const char* path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path ? path : ""; ; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return parts;
}

bool Is(const std::string& a, const char* b) { return EqualsNoCase(a.c_str(), b); }

bool Names(const CTextList* list, const std::string& name) { return list && list->Contains(name.c_str()); }

bool NamesOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (EqualsNoCase(name, n)) return true;
    return false;
}

// A class name of Windows' own directly under the classes: every file extension and
// "*", and the classes of the shell, of COM and of Windows' file types. A product's own
// class ("Vel.Document") is its own to remove.
bool IsWindowsClassName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name[0] == '*') return true;
    return NamesOneOf(name.c_str(),
                      {"CLSID", "Interface", "TypeLib", "AppID", "Component Categories", "Directory", "Folder",
                       "Drive", "AllFilesystemObjects", "SystemFileAssociations", "MIME", "Applications",
                       "Installer", "Unknown", "Network", "Printers", "Local Settings", "DesktopBackground",
                       "txtfile", "exefile", "dllfile", "inffile", "inifile", "batfile", "cmdfile", "comfile",
                       "lnkfile", "piffile", "regfile", "htmlfile", "sysfile", "drvfile", "ocxfile", "scrfile",
                       "Paint.Picture", "WordPad.Document.1", "Wow6432Node"});
}

// Below SOFTWARE (parts[0] is "SOFTWARE"): Microsoft's keys, the classes, the policies'
// own and the 32-bit view's, except a product's own entry of the uninstall or
// application lists.
bool IsWindowsSoftwareKey(const std::vector<std::string>& parts, size_t first) {
    size_t n = parts.size() - first;
    if (n == 0) return true;
    const std::string& top = parts[first];
    if (Is(top, "WOW6432Node")) return IsWindowsSoftwareKey(parts, first + 1);
    if (Is(top, "Classes")) return n == 1 || (n == 2 && IsWindowsClassName(parts[first + 1]));
    if (Is(top, "Policies")) return n == 1 || Is(parts[first + 1], "Microsoft");
    if (Is(top, "Clients") || Is(top, "RegisteredApplications")) return true;
    if (!Is(top, "Microsoft")) return false;
    // SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<product> and App Paths\<program>.
    if (n >= 5 && Is(parts[first + 1], "Windows") && Is(parts[first + 2], "CurrentVersion") &&
        (Is(parts[first + 3], "Uninstall") || Is(parts[first + 3], "App Paths")))
        return false;
    return true;
}

// Below SYSTEM: only the family's own print and service keys of a control set.
bool IsWindowsSystemKey(const std::vector<std::string>& parts, const FamilyPartNames& family) {
    if (parts.size() < 4) return true;
    const std::string& set = parts[1];
    bool controlSet = Is(set, "CurrentControlSet") ||
                      (set.size() == 13 && StartsWithNoCase(set.c_str(), "ControlSet") &&
                       std::strspn(set.c_str() + 10, "0123456789") == 3);
    if (!controlSet) return true;
    if (Is(parts[2], "Services")) return !Names(family.services, parts[3]);
    if (!Is(parts[2], "Control") || parts.size() < 6 || !Is(parts[3], "Print")) return true;
    const std::string& area = parts[4];
    if (Is(area, "Monitors")) return !Names(family.monitors, parts[5]);
    if (Is(area, "Printers")) return !Names(family.printers, parts[5]);
    if (!Is(area, "Environments") || parts.size() < 8) return true;
    // Environments\<env>\Print Processors\<name>, Environments\<env>\Drivers\Version-n\<name>
    // (Windows NT) and Environments\<env>\Drivers\<name> (Windows 9x).
    if (Is(parts[6], "Print Processors")) return !Names(family.printProcessors, parts[7]);
    if (!Is(parts[6], "Drivers")) return true;
    if (StartsWithNoCase(parts[7].c_str(), "Version-")) return parts.size() < 9 || !Names(family.drivers, parts[8]);
    return !Names(family.drivers, parts[7]);
}

// The path with its separators made backslashes, no trailing one, in folded case.
std::string FolderKey(const std::string& path) {
    std::string out = FoldCase(path.c_str());
    for (char& c : out)
        if (c == '/') c = '\\';
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool SameOrInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    if (path == folder) return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

}  // namespace

bool IsWindowsRegistryKey(const char* rootName, const char* subKey, const FamilyPartNames& family) {
    std::vector<std::string> parts = Components(subKey);
    const std::string root = rootName ? rootName : "";
    // A user's hive under HKEY_USERS reads as the current user's below it.
    if (Is(root, "HKU") || Is(root, "HKEY_USERS")) {
        if (parts.size() <= 2) return true;
        parts.erase(parts.begin());
    }
    if (parts.empty()) return true;
    // The classes root is the view of SOFTWARE\Classes: a class name there is Windows'
    // own or the product's that registered it; CLSID\{...} and the like are a product's.
    if (Is(root, "HKCR") || Is(root, "HKEY_CLASSES_ROOT")) return parts.size() == 1 && IsWindowsClassName(parts[0]);
    if (parts.size() == 1) return true;
    if (Is(parts[0], "SOFTWARE")) return IsWindowsSoftwareKey(parts, 1);
    if (Is(parts[0], "SYSTEM") && (Is(root, "HKLM") || Is(root, "HKEY_LOCAL_MACHINE")))
        return IsWindowsSystemKey(parts, family);
    return false;
}

bool IsWindowsService(const char* name) {
    return NamesOneOf(name, {"Spooler", "RpcSs", "RpcEptMapper", "DcomLaunch", "PlugPlay", "EventLog", "LanmanServer",
                             "LanmanWorkstation", "Winmgmt", "Schedule", "ProfSvc", "Dhcp", "Dnscache", "BFE",
                             "MpsSvc", "WinHttpAutoProxySvc", "FDResPub", "PrintNotify",
                             "PrintWorkflowUserSvc", "StiSvc", "W32Time", "CryptSvc", "TrustedInstaller"});
}

bool IsWindowsFile(const char* fileName) {
    std::vector<std::string> parts = Components(fileName);
    if (parts.empty()) return false;
    return NamesOneOf(parts.back().c_str(),
                      {"kernel32.dll", "kernelbase.dll", "ntdll.dll", "ntoskrnl.exe", "hal.dll", "user32.dll",
                       "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "rpcrt4.dll", "msvcrt.dll",
                       "comctl32.dll", "setupapi.dll", "mscms.dll", "spoolsv.exe", "spoolss.dll", "localspl.dll",
                       "winspool.drv", "win32spl.dll", "printui.dll", "unidrv.dll", "unidrvui.dll", "pscript5.dll",
                       "ps5ui.dll", "winprint.dll", "localmon.dll", "tcpmon.dll", "usbmon.dll", "wsdmon.dll",
                       "lprmon.dll", "explorer.exe", "winlogon.exe", "csrss.exe", "smss.exe", "services.exe",
                       "lsass.exe", "svchost.exe", "rundll32.exe", "regsvr32.exe", "krnl386.exe", "user.exe",
                       "gdi.exe", "spool32.exe", "msprint.dll", "win.com", "system.ini", "win.ini"});
}

bool IsWindowsPrintProcessor(const char* name) { return NamesOneOf(name, {"winprint", "WinPrint"}); }

bool IsWindowsPortMonitor(const char* name) {
    return NamesOneOf(name, {"Local Port", "Standard TCP/IP Port", "USB Monitor", "WSD Port", "LPR Port",
                             "Appmon", "Microsoft Shared Fax Monitor", "Microsoft Document Imaging Writer Monitor",
                             "Dynamic Print Monitor", "BJ Language Monitor", "PJL Language monitor",
                             "Local Monitor", "Windows NT Local Port", "Windows NT Remote Printers"});
}

bool IsSystemFolder(const char* path, const SystemFolders& folders) {
    const std::string key = FolderKey(path ? path : "");
    // A drive's root ("C:" once the backslash is gone), a share's root, or nothing.
    if (key.empty() || (key.size() == 2 && key[1] == ':')) return true;
    if (key.compare(0, 2, "\\\\") == 0 && Components(key.c_str()).size() <= 2) return true;
    if (SameOrInside(key, FolderKey(folders.windows))) return true;
    for (const std::string& f : folders.programFiles)
        if (!f.empty() && key == FolderKey(f)) return true;
    for (const std::string& f : folders.commonFiles)
        if (SameOrInside(key, FolderKey(f))) return true;
    // The profiles' directory and each profile's own root in it.
    const std::string profiles = FolderKey(folders.profiles);
    if (!profiles.empty() && SameOrInside(key, profiles) &&
        Components(key.c_str()).size() <= Components(profiles.c_str()).size() + 1)
        return true;
    // The same by their well-known names, on any drive.
    const std::vector<std::string> parts = Components(key.c_str());
    if ((parts.size() == 2 || parts.size() == 3) && (Is(parts[1], "Users") || Is(parts[1], "Documents and Settings")))
        return true;
    return false;
}
