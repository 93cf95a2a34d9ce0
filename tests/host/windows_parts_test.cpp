// The table of Windows' own components: registry keys, services, files, print parts and
// system folders that no script may take, and the family's own keys that it may.
#include <gtest/gtest.h>

#include "core/windows_parts.h"

namespace {

// Checks the predicates that tell Windows' own registry keys, services, files, print parts and
// folders from those of the printer family, mostly as tables of names with the expected answer. A
// true answer means the item belongs to Windows and must be left alone. The registry check also
// takes the family's names, because below a control set a key may go only if it is one of those
// names or lies under one. The predicates are called directly, with no machine behind them.
TEST(WindowsParts, RegistryKeysOfWindowsAreRefusedAndTheFamilysOwnAreNot) {
    CTextList drivers, monitors, processors, printers, services;
    drivers.PushBack("VELMORA Quillon LarkSE");
    monitors.PushBack("VELMORA Port Monitor");
    processors.PushBack("VelProc");
    printers.PushBack("Lark Upstairs");
    services.PushBack("VelStatus");
    FamilyPartNames family;
    // FamilyPartNames keeps pointers to the lists, so the lists must outlive each call that uses
    // it.
    family.drivers = &drivers;
    family.monitors = &monitors;
    family.printProcessors = &processors;
    family.printers = &printers;
    family.services = &services;
    // Shared containers are refused while a single entry below them may pass: the Uninstall key is
    // Windows', Uninstall\{LARK-1} is not. An empty key means the root itself, and trailing
    // backslashes must not disguise a container. ControlSet002 counts as a control set, but
    // ControlSet1 does not, so even the family's service name does not free a key there. A driver
    // is freed both directly below Drivers and below Version-3, while Version-3 itself stays.
    const struct {
        const char* root;
        const char* key;
        // True when the key has to stay. A wrong false is the costly direction, since it would let
        // a script delete a part of Windows.
        bool windows;
    } cases[] = {
        {"HKLM", "", true},
        {"HKLM", "\\", true},
        {"HKLM", "SOFTWARE", true},
        {"HKLM", "SOFTWARE\\", true},
        {"HKLM", "SOFTWARE\\\\", true},
        {"HKCR", ".txt", true},
        {"HKCR", "CLSID", true},
        {"HKCR", "txtfile", true},
        {"HKLM", "SOFTWARE\\Microsoft", true},
        {"HKLM", "software\\microsoft\\Windows\\CurrentVersion\\Run", true},
        {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true},
        {"HKLM", "SOFTWARE\\Classes", true},
        {"HKLM", "SOFTWARE\\Classes\\.txt", true},
        {"HKLM", "SOFTWARE\\Policies", true},
        {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows NT\\Printers", true},
        {"HKLM", "SOFTWARE\\WOW6432Node", true},
        {"HKLM", "SOFTWARE\\WOW6432Node\\Microsoft", true},
        {"HKLM", "SYSTEM", true},
        {"HKLM", "SYSTEM\\CurrentControlSet", true},
        {"HKLM", "SYSTEM\\ControlSet001", true},
        {"HKLM", "SYSTEM\\Select", true},
        {"HKLM", "SYSTEM\\Setup", true},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\Spooler", true},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print", true},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port", true},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors\\winprint",
         true},
        {"HKCU", "Software", true},
        {"HKCU", "Software\\Microsoft", true},
        {"HKCU", "Software\\Classes\\CLSID", true},
        {"HKU", "S-1-5-21-1", true},
        {"HKU", "S-1-5-21-1\\Software", true},
        {"HKU", ".DEFAULT\\Software\\Microsoft", true},
        // The family's own.
        {"HKLM", "SOFTWARE\\VELMORA", false},
        {"HKLM", "SOFTWARE\\VELMORA\\LarkSE\\Options", false},
        {"HKLM", "SOFTWARE\\WOW6432Node\\VELMORA", false},
        {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{LARK-1}", false},
        {"HKLM", "SOFTWARE\\Policies\\VELMORA", false},
        {"HKCU", "Software\\VELMORA\\LarkSE", false},
        {"HKU", "S-1-5-21-1\\Software\\VELMORA", false},
        {"HKCR", "CLSID\\{5CA7-0001}", false},
        {"HKCR", "Vel.Document", false},
        {"HKLM", "SOFTWARE\\Classes\\Vel.Document", false},
        {"HKCR", "*", true},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\VelStatus", false},
        {"HKLM", "SYSTEM\\ControlSet002\\Services\\velstatus\\Parameters", false},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\VELMORA Port Monitor", false},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Lark Upstairs", false},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors\\VelProc",
         false},
        {"HKLM",
         "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\VELMORA Quillon "
         "LarkSE",
         false},
        {"HKLM",
         "System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers\\VELMORA Quillon LarkSE",
         false},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3", true},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Other Driver",
         true},
        {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\OtherService", true},
        {"HKLM", "SYSTEM\\ControlSet1\\Services\\VelStatus", true},
    };
    // Expectations that carry on are used on purpose, so one run lists each wrong row with its
    // key. The check after the loop repeats the VelStatus service key, which the table has as
    // false, with no family names; the answer turns to true.
    for (const auto& c : cases)
        EXPECT_EQ(c.windows, IsWindowsRegistryKey(c.root, c.key, family)) << c.root << "\\" << c.key;
    // Without the family's names nothing below a control set may go.
    EXPECT_TRUE(IsWindowsRegistryKey("HKLM", "SYSTEM\\CurrentControlSet\\Services\\VelStatus", FamilyPartNames()));
}

TEST(WindowsParts, ServicesFilesAndPrintPartsOfWindows) {
    EXPECT_TRUE(IsWindowsService("Spooler"));
    // Service names are compared without regard to case, as Windows itself does.
    EXPECT_TRUE(IsWindowsService("spooler"));
    EXPECT_FALSE(IsWindowsService("VelStatus"));
    // A bare name and a full path get the same answer, so it is the last path component that
    // counts, in either case.
    for (const char* file : {"kernel32.dll", "C:\\windows\\system32\\KERNEL32.DLL", "spoolsv.exe", "winspool.drv",
                             "C:\\windows\\system32\\spool\\prtprocs\\x64\\winprint.dll"})
        EXPECT_TRUE(IsWindowsFile(file)) << file;
    // The whole file name has to match: kernel32.dll.bak merely begins like a Windows file. An
    // empty name is no Windows file.
    for (const char* file : {"lark.dll", "C:\\windows\\system32\\velmon.dll", "kernel32.dll.bak", ""})
        EXPECT_FALSE(IsWindowsFile(file)) << file;
    EXPECT_TRUE(IsWindowsPrintProcessor("winprint"));
    EXPECT_TRUE(IsWindowsPrintProcessor("WINPRINT"));
    EXPECT_FALSE(IsWindowsPrintProcessor("VelProc"));
    // These are the port monitors that ports of other makers' printers depend on as well, so
    // removing one would reach beyond the family.
    for (const char* monitor : {"Local Port", "Standard TCP/IP Port", "USB Monitor", "WSD Port", "LPR Port"})
        EXPECT_TRUE(IsWindowsPortMonitor(monitor)) << monitor;
    EXPECT_FALSE(IsWindowsPortMonitor("VELMORA Port Monitor"));
}

TEST(WindowsParts, SystemFoldersAreNoOemDirectories) {
    // The places come from the caller instead of the running system, which keeps the answers the
    // same on any host.
    SystemFolders folders;
    folders.windows = "C:\\windows";
    folders.programFiles[0] = "C:\\Program Files";
    folders.programFiles[1] = "C:\\Program Files (x86)";
    folders.commonFiles[0] = "C:\\Program Files\\Common Files";
    folders.profiles = "C:\\users";
    const struct {
        const char* path;
        bool system;
    } cases[] = {
        {"", true},
        {"C:\\", true},
        {"C:", true},
        {"D:\\", true},
        {"\\\\server\\share", true},
        {"C:\\windows", true},
        {"c:\\WINDOWS\\", true},
        {"C:\\windows\\system32", true},
        {"C:\\windows\\system32\\spool\\drivers", true},
        {"C:\\Program Files", true},
        {"C:\\Program Files (x86)\\", true},
        {"C:\\Program Files\\Common Files", true},
        {"C:\\Program Files\\Common Files\\VELMORA", true},
        {"C:\\users", true},
        {"C:\\users\\bob", true},
        {"D:\\Documents and Settings", true},
        {"C:\\Program Files\\VELMORA", false},
        {"C:\\Program Files (x86)\\VELMORA\\LarkSE", false},
        {"C:\\VELMORA", false},
        {"C:\\windowsapps", false},
        {"C:\\users\\bob\\AppData\\Local\\VELMORA", false},
        {"\\\\server\\share\\VELMORA", false},
    };
    // The empty path counts as a system folder, so a directory missing from a script is refused
    // rather than acted on.
    for (const auto& c : cases) EXPECT_EQ(c.system, IsSystemFolder(c.path, folders)) << c.path;
}

}  // namespace
