// Builders of simulated machines shared by the host tests: the machine presets, the
// family's driver and printers. (Host tests only: the Windows builds have no simulation.)
#pragma once

#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "printers/inventory.h"
#include "removal/context.h"
#include "scripts/database.h"
#include "ui/stringloader.h"

namespace fixtures {

// Where the family's driver file lies on a 64-bit machine.
constexpr char kDriverPath[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VLASER.DLL";
// The family's driver that the tests install.
constexpr char kFamilyDriver[] = "Velmora Laser 5";

// Installs a fresh machine of a version preset ("10", "xp", "98", ...; see
// vsim::FreshMachine) as the current machine and returns it.
inline vsim::Machine& UseMachine(const std::string& version = "10") {
    vsim::Install(vsim::FreshMachine(version));
    return vsim::Current();
}

// The driver for the machine's own environment, added when it is not there yet.
inline void EnsureDriver(vsim::Machine& m, const std::string& driver = kFamilyDriver) {
    std::string env = vsim::NativeEnvironment(m);
    if (!m.spooler.FindDriver(env, driver)) vsim::AddDriver(m, env, driver, kDriverPath);
}

// A local printer with its driver. kind: "family" (the family's marker in its printer
// data), "foreign" (nothing), or the name of the printer it is an alias of.
inline vsim::Printer& AddTestPrinter(vsim::Machine& m, const std::string& name,
                                     const std::string& driver = kFamilyDriver, const std::string& kind = "family") {
    EnsureDriver(m, driver);
    vsim::Printer& p = vsim::AddPrinter(m, name, driver);
    if (kind == "family")
        vsim::SetPrinterDataString(m, name, flavour::kFamilyMarker, "1");
    else if (kind != "foreign")
        vsim::SetPrinterDataString(m, name, kAliasValueName, kind);
    return p;
}

// An INF file of the system's INF directory, of the style SetupAPI lists for printers,
// whose "Strings" section holds the given lines ("PrinterName1=\"Office Laser 5 PCL\"").
inline void AddInfFile(vsim::Machine& m, const std::string& fileName, const std::vector<std::string>& strings) {
    std::string text = "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n\r\n[Strings]\r\n";
    for (const std::string& line : strings) text += line + "\r\n";
    m.files.PutFile(m.system.windowsDir + "\\inf\\" + fileName, text);
}

// What a removal step works on, without a removal page: an empty database (a test fills
// its plan), the version record of the current machine (make it after UseMachine), the
// program's text lookup and empty directory lists, tied together in ctx.
struct RemovalSetup {
    CUninstallDatabase database;
    COSVersion osVersion;
    CStringLoader text;
    CTextList systemDirs;
    CTextList driverDirs;
    RemovalContext ctx{nullptr, database, osVersion, text, systemDirs, driverDirs};

    RemovalSetup() = default;
    RemovalSetup(const RemovalSetup&) = delete;
    RemovalSetup& operator=(const RemovalSetup&) = delete;

    CComponentProfile& Plan() { return database.plan; }
};

}  // namespace fixtures
