// The printer step of the removal on simulated machines: jobs and queue purged,
// connections, the printer's class key and registry traces per platform, the maker's
// key, printers that are still installed afterwards (pending deletion, refused), and the
// new default printer with its messages and profile entry.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/context.h"
#include "removal/printers.h"
#include "removal/steps.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"
#include "ui/stringloader.h"

namespace {

constexpr char kScriptPath[] = "C:\\windows\\system32\\Vunz__0N.unv";
// The family's driver with a file and a monitor of its own.
constexpr char kScript[] =
    "[UnPrinterDrivers]\r\n\"Velmora Laser 5\",VL5,1\r\n"
    "[VL5.Files]\r\nvlaser.dll\r\n"
    "[VL5.Monitors]\r\nVelmora Port Monitor\r\n";

const char kNtValueKeys[][80] = {
    "HKCU\\Printers\\DevModes2",
    "HKCU\\Printers\\Settings",
    "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
    "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts",
};
constexpr char kMakerKey[] = "HKCU\\SOFTWARE\\VELMORA";

class RemovePrinters : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        Use("10");
    }
    void TearDown() override { ResetGlobals(); }

    void Use(const std::string& version) {
        fixtures::UseMachine(version);
        os_ = COSVersion();
        db_ = CUninstallDatabase();
        db_.osVersion = os_;
        M().files.PutFile(kScriptPath, kScript);
        ASSERT_TRUE(db_.LoadScript(kScriptPath));
        db_.PrepareCandidates(false);
    }
    vsim::Machine& M() { return vsim::Current(); }

    // A local family printer installed on the machine, with its record in the list.
    InstalledPrinter& Printer(const std::string& name, bool chosen, bool isDefault = false) {
        fixtures::AddTestPrinter(M(), name);
        return Record(name, chosen, isDefault);
    }
    // A record as the inventory made it; the printer itself may be missing.
    InstalledPrinter& Record(const std::string& name, bool chosen, bool isDefault = false,
                             const std::string& server = "") {
        InstalledPrinter r;
        CopyText(r.szPrinterName, name.c_str());
        CopyText(r.szDriverName, fixtures::kFamilyDriver);
        CopyText(r.szServerName, server.c_str());
        r.bFamilyDriver = TRUE;
        r.bKeep = chosen ? FALSE : TRUE;
        r.bDefault = isDefault ? TRUE : FALSE;
        if (isDefault) SetDefault(name);
        db_.printers.push_back(r);
        return db_.printers.back();
    }
    static void SetDefault(const std::string& name) {
        WriteProfileStringA("windows", "device", (name + ",winspool,LPT1:").c_str());
    }
    static std::string DeviceEntry() {
        char text[512] = "";
        GetProfileStringA("windows", "device", "", text, sizeof text);
        return text;
    }
    const InstalledPrinter& R(const std::string& name) const {
        for (const InstalledPrinter& r : db_.printers)
            if (name == r.szPrinterName) return r;
        ADD_FAILURE() << "no record " << name;
        return db_.printers.front();
    }
    bool Installed(const std::string& name) { return M().spooler.FindPrinter(name) != nullptr; }

    // The step as the removal runs it: after the plan for the choice was computed.
    void Run() {
        // The printers the test did not mark to stay are the chosen ones.
        std::vector<size_t> chosen;
        for (size_t i = 0; i < db_.printers.size(); ++i)
            if (!db_.printers[i].bKeep) chosen.push_back(i);
        RemovalRequest request(chosen, int(chosen.size()), 0);
        ASSERT_TRUE(db_.BuildPlan(request));
        CTextList systemDirs, driverDirs;
        RemovalContext ctx(nullptr, db_, os_, text_, systemDirs, driverDirs, request);
        RemoveSelectedPrinters(ctx);
    }

    const std::vector<vsim::MessageBoxRecord>& Boxes() { return vsim::Ui().messageBoxes; }
    bool PlanHas(const CTextList& list, const std::string& item) const { return list.Contains(item.c_str()); }

    COSVersion os_;
    CUninstallDatabase db_;
    CStringLoader text_;
};

// --- Jobs and the queue --------------------------------------------------------------

TEST_F(RemovePrinters, AChosenPrinterGoesWithItsWholeQueueWithoutAQuestion) {
    // More than 100 jobs: the first 100 go one by one, the purge takes the rest, so
    // the printer is not left pending deletion behind waiting jobs.
    for (int jobs : {3, 150}) {
        SCOPED_TRACE(jobs);
        Use("10");
        Printer("Office", true);
        for (int i = 0; i < jobs; ++i) M().spooler.AddJob("Office", "doc " + std::to_string(i));
        Run();
        EXPECT_FALSE(Installed("Office"));
        EXPECT_TRUE(R("Office").bRemoved);
        EXPECT_FALSE(R("Office").bKeep);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(0, db_.nKeptPrinters);
    }
}

TEST_F(RemovePrinters, PrintersThatStayAreNotTouched) {
    Printer("Stays", false);
    M().spooler.AddJob("Stays");
    InstalledPrinter& foreign = Printer("Foreign", false);
    foreign.bKeep = FALSE;
    foreign.bForeign = TRUE;
    Run();
    ASSERT_TRUE(Installed("Stays"));
    EXPECT_EQ(1u, M().spooler.FindPrinter("Stays")->jobs.size());
    EXPECT_TRUE(Installed("Foreign"));
    EXPECT_FALSE(R("Stays").bRemoved);
    EXPECT_FALSE(R("Foreign").bRemoved);
}

// --- Connections ---------------------------------------------------------------------

TEST_F(RemovePrinters, AConnectionGoesWithDeletePrinterConnectionOnly) {
    fixtures::EnsureDriver(M());
    vsim::AddConnection(M(), "PRINTSRV", "Shared", fixtures::kFamilyDriver);
    vsim::SetPrinterDataString(M(), "\\\\PRINTSRV\\Shared", "UniqueID", "VelmoraShared");
    M().registry.CreateKey("HKCR\\VelmoraShared\\Sub");
    M().registry.SetString(kNtValueKeys[2], "\\\\PRINTSRV\\Shared", "winspool,Ne00:");
    Record("\\\\PRINTSRV\\Shared", true, false, "PRINTSRV");
    Run();
    EXPECT_FALSE(Installed("\\\\PRINTSRV\\Shared"));
    EXPECT_TRUE(R("\\\\PRINTSRV\\Shared").bRemoved);
    // Its class key and the values beside it are none of the step's business.
    EXPECT_TRUE(M().registry.Exists("HKCR\\VelmoraShared\\Sub"));
    EXPECT_TRUE(M().registry.HasValue(kNtValueKeys[2], "\\\\PRINTSRV\\Shared"));
}

TEST_F(RemovePrinters, AConnectionThatCannotBeDeletedStays) {
    fixtures::EnsureDriver(M());
    // The record names a connection the spooler has as a local printer of that name:
    // DeletePrinterConnectionA refuses it, and it stays.
    Printer("Lookalike", false);
    db_.printers.clear();
    Record("Lookalike", true, false, "PRINTSRV");
    // A connection the spooler no longer knows is gone already.
    Record("\\\\PRINTSRV\\Vanished", true, false, "PRINTSRV");
    Run();
    EXPECT_TRUE(Installed("Lookalike"));
    EXPECT_FALSE(R("Lookalike").bRemoved);
    EXPECT_TRUE(R("Lookalike").bKeep);
    EXPECT_TRUE(R("\\\\PRINTSRV\\Vanished").bRemoved);
    EXPECT_EQ(1, db_.nKeptPrinters);
}

// --- The class key -------------------------------------------------------------------

TEST_F(RemovePrinters, TheClassKeyGoesWithItsDirectSubkeys) {
    for (const char* version : {"10", "98"}) {
        SCOPED_TRACE(version);
        Use(version);
        Printer("Office", true);
        vsim::SetPrinterDataString(M(), "Office", "UniqueID", "VelmoraOffice");
        M().registry.CreateKey("HKCR\\VelmoraOffice\\One");
        M().registry.CreateKey("HKCR\\VelmoraOffice\\Two");
        M().registry.CreateKey("HKCR\\.txt");
        Run();
        EXPECT_FALSE(M().registry.Exists("HKCR\\VelmoraOffice"));
        EXPECT_TRUE(M().registry.Exists("HKCR\\.txt"));
    }
}

// A printer's class key is flat: one whose subkeys have subkeys of their own is
// something else, and stays whole (on NT the deletion would stop half-way, on 9x it
// would take the tree). So does one that another installed printer names too.
TEST_F(RemovePrinters, AClassKeyThatIsNotFlatOrNotOnlyThePrintersStays) {
    Printer("Office", true);
    vsim::SetPrinterDataString(M(), "Office", "UniqueID", "VelmoraOffice");
    M().registry.CreateKey("HKCR\\VelmoraOffice\\A");
    M().registry.CreateKey("HKCR\\VelmoraOffice\\B\\Deeper");
    Printer("Lab", true);
    vsim::SetPrinterDataString(M(), "Lab", "UniqueID", "VelmoraShared");
    M().registry.CreateKey("HKCR\\VelmoraShared\\A");
    Printer("Reception", false);
    vsim::SetPrinterDataString(M(), "Reception", "UniqueID", "VelmoraShared");
    // A UniqueID that names a class of Windows' own.
    Printer("Copied", true);
    vsim::SetPrinterDataString(M(), "Copied", "UniqueID", ".txt");
    M().registry.CreateKey("HKCR\\.txt\\ShellNew");
    Run();
    EXPECT_TRUE(M().registry.Exists("HKCR\\.txt\\ShellNew"));
    EXPECT_TRUE(M().registry.Exists("HKCR\\VelmoraOffice\\A"));
    EXPECT_TRUE(M().registry.Exists("HKCR\\VelmoraOffice\\B\\Deeper"));
    EXPECT_TRUE(M().registry.Exists("HKCR\\VelmoraShared\\A")) << "the staying printer's key";
    EXPECT_FALSE(Installed("Office"));
    EXPECT_TRUE(R("Office").bRemoved);
    EXPECT_FALSE(Installed("Lab"));
}

TEST_F(RemovePrinters, OnlyAFittingTextNamesTheClassKey) {
    const std::string full32(32, 'V');
    struct Case {
        const char* what;
        uint32_t type;
        std::string bytes;
        bool removed;  // HKCR\VelmoraOffice goes
    } cases[] = {
        {"text", REG_SZ, std::string("VelmoraOffice") + '\0', true},
        {"text without its end", REG_SZ, "VelmoraOffice", true},
        {"empty text", REG_SZ, std::string(1, '\0'), false},
        {"no bytes", REG_SZ, "", false},
        {"number with low byte 0", REG_DWORD, std::string("\0\1\0\0", 4), false},
        {"binary", REG_BINARY, std::string("VelmoraOffice") + '\0', false},
        {"expandable text", REG_EXPAND_SZ, std::string("VelmoraOffice") + '\0', false},
        {"a path below the root", REG_SZ, std::string("VelmoraOffice\\One") + '\0', false},
        {"fills the buffer", REG_SZ, full32, false},
        {"longer than the buffer", REG_SZ, full32 + "VelmoraOffice" + '\0', false},
    };
    for (const char* version : {"10", "98"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(version) + ": " + c.what);
            Use(version);
            Printer("Office", true);
            vsim::SetPrinterData(M(), "Office", "UniqueID", c.type, c.bytes);
            M().registry.CreateKey("HKCR\\VelmoraOffice\\One");
            M().registry.CreateKey("HKCR\\.aaa");
            M().registry.CreateKey("HKCR\\" + full32 + "\\One");
            M().registry.CreateKey("HKCR\\.txt\\ShellNew");
            M().registry.CreateKey("HKCR\\CLSID\\{0}");
            Run();
            EXPECT_FALSE(Installed("Office"));
            EXPECT_EQ(!c.removed, M().registry.Exists("HKCR\\VelmoraOffice"));
            EXPECT_EQ(!c.removed, M().registry.Exists("HKCR\\VelmoraOffice\\One"));
            // Whatever the value said, the rest of the root is untouched.
            EXPECT_TRUE(M().registry.Exists("HKCR\\.aaa"));
            // A text that fills the buffer without its end is not taken for a name.
            EXPECT_TRUE(M().registry.Exists("HKCR\\" + full32 + "\\One"));
            EXPECT_TRUE(M().registry.Exists("HKCR\\.txt\\ShellNew"));
            EXPECT_TRUE(M().registry.Exists("HKCR\\CLSID\\{0}"));
        }
    }
}

// --- Registry traces per platform ----------------------------------------------------

TEST_F(RemovePrinters, OnNtTheUsersValuesNamedLikeTheDeletedPrinterGo) {
    Printer("Office", true);
    Printer("Stays", false);
    for (const char* key : kNtValueKeys) {
        M().registry.SetString(key, "Office", "x");
        M().registry.SetString(key, "Stays", "x");
    }
    Run();
    for (const char* key : kNtValueKeys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(M().registry.HasValue(key, "Office"));
        EXPECT_TRUE(M().registry.HasValue(key, "Stays"));
    }
    EXPECT_EQ(1, db_.nKeptPrinters);
}

TEST_F(RemovePrinters, On9xTwoRegistryItemsPerDeletedPrinterAreQueuedAtTheEndOfThePlan) {
    Use("98");
    Printer("Office", true);
    Printer("Back Room", true);
    Run();
    const CTextList& keys = db_.plan.RegistryKeys;
    ASSERT_GE(keys.Count(), 4u);
    const std::string prefix = "HKLM,\"System\\CurrentControlSet\\control\\Print\\Printers\\";
    std::vector<std::string> tail(keys.end() - 4, keys.end());
    EXPECT_EQ((std::vector<std::string>{
                  prefix + "Office\\PrinterDriverData\",\"\"",
                  prefix + "Office\",\"\"",
                  prefix + "Back Room\\PrinterDriverData\",\"\"",
                  prefix + "Back Room\",\"\"",
              }),
              tail);
}

TEST_F(RemovePrinters, ThePlatformDecidesWhichTracesAreCleaned) {
    struct Case {
        const char* version;
        bool userValues;  // the NT value keys are cleaned
        size_t queued;    // registry items queued for the printer
    } cases[] = {{"10", true, 0}, {"NT4", true, 0}, {"98", false, 2}, {"Me", false, 2}, {"Win32s", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Use(c.version);
        Printer("Office", true);
        for (const char* key : kNtValueKeys) M().registry.SetString(key, "Office", "x");
        Run();
        EXPECT_FALSE(Installed("Office"));
        EXPECT_TRUE(R("Office").bRemoved);
        for (const char* key : kNtValueKeys) EXPECT_EQ(!c.userValues, M().registry.HasValue(key, "Office")) << key;
        size_t queued = 0;
        for (const std::string& item : db_.plan.RegistryKeys)
            if (item.find("\\Printers\\Office") != std::string::npos) ++queued;
        EXPECT_EQ(c.queued, queued);
    }
}

TEST_F(RemovePrinters, TheMakersKeyGoesOnlyWhenNothingIsLeftUnderIt) {
    struct Case {
        const char* what;
        std::vector<std::string> others;  // further subkeys of the maker's key
    } cases[] = {
        {"only the printer's key", {}},
        {"a staying printer's key", {"Stays"}},
        {"the program's own settings", {"VUINST0N"}},
    };
    for (const char* version : {"10", "98"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(version) + ": " + c.what);
            Use(version);
            Printer("Office", true);
            M().registry.CreateKey(std::string(kMakerKey) + "\\Office\\Settings");
            for (const std::string& other : c.others) M().registry.CreateKey(std::string(kMakerKey) + "\\" + other);
            Run();
            if (std::string(version) == "98") {
                // Windows 9x deletes the printer's key with its subkeys.
                EXPECT_FALSE(M().registry.Exists(std::string(kMakerKey) + "\\Office"));
            }
            EXPECT_EQ(!c.others.empty() || std::string(version) == "10", M().registry.Exists(kMakerKey));
            for (const std::string& other : c.others)
                EXPECT_TRUE(M().registry.Exists(std::string(kMakerKey) + "\\" + other)) << other;
        }
    }
}

TEST_F(RemovePrinters, ThePrintersOwnKeyUnderTheMakersKeyGoesOnNt) {
    Printer("Office", true);
    M().registry.CreateKey(std::string(kMakerKey) + "\\Office");
    Run();
    EXPECT_FALSE(M().registry.Exists(std::string(kMakerKey) + "\\Office"));
    EXPECT_FALSE(M().registry.Exists(kMakerKey));
}

TEST_F(RemovePrinters, APrinterTheSpoolerNoLongerKnowsCountsAsGoneAndLosesItsTraces) {
    Record("Vanished", true);
    M().registry.SetString(kNtValueKeys[2], "Vanished", "winspool,LPT1:");
    M().registry.CreateKey(std::string(kMakerKey) + "\\Vanished");
    Run();
    EXPECT_TRUE(R("Vanished").bRemoved);
    EXPECT_FALSE(M().registry.HasValue(kNtValueKeys[2], "Vanished"));
    EXPECT_FALSE(M().registry.Exists(std::string(kMakerKey) + "\\Vanished"));
    EXPECT_EQ(0, db_.nKeptPrinters);
}

// --- Printers still installed after the step -----------------------------------------

// Traces of a printer: its class key, a user value and its key under the maker's key.
void AddTraces(vsim::Machine& m, const std::string& name) {
    vsim::SetPrinterDataString(m, name, "UniqueID", "Velmora" + name);
    m.registry.CreateKey("HKCR\\Velmora" + name + "\\Sub");
    m.registry.SetString(kNtValueKeys[2], name, "winspool,LPT1:");
    m.registry.CreateKey(std::string(kMakerKey) + "\\" + name);
}

TEST_F(RemovePrinters, APrinterStillInstalledAfterTheStepStaysWithItsTracesAndTheFamilysParts) {
    struct Case {
        const char* what;
        const char* version;
        bool pending;  // the spooler took the deletion: pending; else it refused
    } cases[] = {
        // A job is printing: DeletePrinter succeeds, and the printer waits for the job.
        {"pending deletion", "10", true},
        {"pending deletion on 9x", "98", true},
        // A paused printer with a job it prints: the spooler refuses the deletion.
        {"paused with a job", "10", false},
        {"paused with a job on 9x", "98", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.version);
        Printer("Office", true);
        AddTraces(M(), "Office");
        vsim::AddPrintingJob(M(), "Office", "long", 0);
        if (!c.pending) M().spooler.FindPrinter("Office")->status |= PRINTER_STATUS_PAUSED;
        // Before the step the whole family goes, family-wide items and all.
        ASSERT_TRUE(db_.BuildPlan());
        ASSERT_EQ(0, db_.nKeptPrinters);
        ASSERT_TRUE(db_.plan.Monitors.Contains("Velmora Port Monitor"));
        Run();

        const vsim::Printer* p = M().spooler.FindPrinter("Office");
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.pending, (p->status & PRINTER_STATUS_PENDING_DELETION) != 0);
        EXPECT_FALSE(R("Office").bRemoved);
        EXPECT_TRUE(R("Office").bKeep);
        // The plan counts it as staying: the family's shared parts and the family-wide
        // items are no longer in it.
        EXPECT_EQ(1, db_.nKeptPrinters);
        EXPECT_FALSE(db_.plan.Monitors.Contains("Velmora Port Monitor"));
        EXPECT_FALSE(db_.plan.Files.Contains("vlaser.dll"));
        EXPECT_FALSE(db_.plan.RegistryKeys.Contains("HKLM,\"SOFTWARE\\VELMORA\",\"\",0"));
        for (const std::string& item : db_.plan.RegistryKeys)
            EXPECT_EQ(std::string::npos, item.find("Printers\\Office")) << item;
        // Its traces stay.
        EXPECT_TRUE(M().registry.Exists("HKCR\\VelmoraOffice\\Sub"));
        EXPECT_TRUE(M().registry.Exists(std::string(kMakerKey) + "\\Office"));
        if (os_.IsNT()) {
            EXPECT_TRUE(M().registry.HasValue(kNtValueKeys[2], "Office"));
        }
    }
}

TEST_F(RemovePrinters, ThePlanComputedAgainKeepsTheItemsQueuedForThePrintersThatWent) {
    Use("98");
    Printer("Gone", true);
    AddTraces(M(), "Gone");
    Printer("Busy", true);
    vsim::AddPrintingJob(M(), "Busy", "long", 0);
    Run();
    EXPECT_TRUE(R("Gone").bRemoved);
    EXPECT_FALSE(R("Busy").bRemoved);
    EXPECT_EQ(1, db_.nKeptPrinters);
    EXPECT_FALSE(M().registry.Exists("HKCR\\VelmoraGone"));
    const std::string prefix = "HKLM,\"System\\CurrentControlSet\\control\\Print\\Printers\\";
    const CTextList& keys = db_.plan.RegistryKeys;
    ASSERT_GE(keys.Count(), 2u);
    EXPECT_EQ(prefix + "Gone\\PrinterDriverData\",\"\"", keys[keys.Count() - 2]);
    EXPECT_EQ(prefix + "Gone\",\"\"", keys[keys.Count() - 1]);
}

TEST_F(RemovePrinters, APrinterTheProgramMayNotOpenStays) {
    // Without administrator rights the printer cannot be opened for deletion.
    Printer("Office", true);
    AddTraces(M(), "Office");
    M().system.token = vsim::TokenPreset("user");
    Run();
    EXPECT_TRUE(Installed("Office"));
    EXPECT_FALSE(R("Office").bRemoved);
    EXPECT_TRUE(R("Office").bKeep);
    EXPECT_EQ(1, db_.nKeptPrinters);
    EXPECT_TRUE(M().registry.Exists("HKCR\\VelmoraOffice\\Sub"));
    EXPECT_TRUE(M().registry.HasValue(kNtValueKeys[2], "Office"));
}

// --- The new default printer ---------------------------------------------------------

TEST_F(RemovePrinters, TheLastStayingPrinterInListOrderBecomesTheDefault) {
    Printer("Office", true, true);
    Printer("Alpha", false);
    Printer("Omega", false);
    Run();
    EXPECT_EQ("Omega,winspool,LPT1:", DeviceEntry());
    EXPECT_FALSE(R("Alpha").bDefault);
    EXPECT_TRUE(R("Omega").bDefault);
    EXPECT_FALSE(R("Office").bDefault);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(static_cast<unsigned>(IDS_DEFAULT_GONE_NEW), Boxes()[0].textId);
    char format[512] = "", caption[512] = "";
    LoadStringA(nullptr, IDS_DEFAULT_GONE_NEW, format, sizeof format);
    LoadStringA(nullptr, IDS_CAPTION, caption, sizeof caption);
    std::string expected = format;
    expected.replace(expected.find("%s"), 2, "Omega");
    EXPECT_EQ(expected, Boxes()[0].text);
    EXPECT_EQ(caption, Boxes()[0].caption);
    EXPECT_EQ(static_cast<uint32_t>(MB_OK), Boxes()[0].flags & 0xF);
}

TEST_F(RemovePrinters, DeletingTheOnlyPrinterWhenItIsTheDefaultSaysNoneIsLeft) {
    Printer("Office", true, true);
    Run();
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(static_cast<unsigned>(IDS_DEFAULT_GONE_NONE_LEFT), Boxes()[0].textId);
    char caption[512] = "";
    LoadStringA(nullptr, IDS_CAPTION, caption, sizeof caption);
    EXPECT_EQ(caption, Boxes()[0].caption);
}

TEST_F(RemovePrinters, WhenNoChosenPrinterWasTheDefaultNothingIsShownOrChanged) {
    Printer("Office", true);
    Printer("Home", false, true);
    Printer("Other", false);
    Run();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ("Home,winspool,LPT1:", DeviceEntry());
    EXPECT_TRUE(R("Home").bDefault);
}

TEST_F(RemovePrinters, APrinterDeletedEarlierOrBeingDeletedIsNoNewDefault) {
    Printer("Office", true, true);
    Printer("Stays", false);
    Record("Deleted before", false).bRemoved = TRUE;
    Printer("Busy", true);
    vsim::AddPrintingJob(M(), "Busy", "long", 0);
    Run();
    EXPECT_EQ("Stays,winspool,LPT1:", DeviceEntry());
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_NE(std::string::npos, Boxes()[0].text.find("Stays"));
}

TEST_F(RemovePrinters, APrinterThatCouldNotBeDeletedMayBecomeTheDefault) {
    Printer("Office", true, true);
    Printer("Held", true);
    vsim::AddPrintingJob(M(), "Held", "long", 0);
    M().spooler.FindPrinter("Held")->status |= PRINTER_STATUS_PAUSED;
    Run();
    EXPECT_FALSE(Installed("Office"));
    EXPECT_EQ("Held,winspool,LPT1:", DeviceEntry());
    EXPECT_TRUE(R("Held").bDefault);
}

TEST_F(RemovePrinters, ADefaultThatCouldNotBeStoredIsNotAnnounced) {
    // The printer that stays is in the list but no longer on the machine.
    Printer("Office", true, true);
    Record("Missing", false);
    Run();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(R("Office").bDefault);
    EXPECT_FALSE(R("Missing").bDefault);
}

TEST_F(RemovePrinters, TheDefaultEntryAndTheAnnouncementFollowThePlatform) {
    struct Case {
        const char* version;
        const char* entry;
        vsim::Delivery how;
        const char* text;  // the announcement's text parameter; null: none
    } cases[] = {
        {"10", "Stays,winspool,LPT1:", vsim::Delivery::Timed, nullptr},
        {"XP", "Stays,winspool,LPT1:", vsim::Delivery::Timed, nullptr},
        {"NT3", "Stays,winspool,LPT1:", vsim::Delivery::Timed, nullptr},
        // Windows 9x stores the default attribute; its spooler writes the entry.
        {"98", "Stays,VLASER,LPT1:", vsim::Delivery::Timed, "windows"},
        {"95", "Stays,VLASER,LPT1:", vsim::Delivery::Timed, "windows"},
        // Win32s: the driver file's base name instead of "winspool".
        {"Win32s", "Stays,VLASER,LPT1:", vsim::Delivery::Sent, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Use(c.version);
        uintptr_t other = M().windows.AddOtherWindow("OtherApp", "Other");
        Printer("Office", true, true);
        Printer("Stays", false);
        Run();
        EXPECT_EQ(c.entry, DeviceEntry());
        EXPECT_TRUE(R("Stays").bDefault);
        std::vector<vsim::ReceivedMessage> got;
        for (const vsim::ReceivedMessage& r : M().windows.Received(other))
            if (r.msg == WM_WININICHANGE) got.push_back(r);
        ASSERT_EQ(1u, got.size());
        EXPECT_TRUE(got[0].broadcast);
        EXPECT_EQ(c.how, got[0].how);
        if (c.how == vsim::Delivery::Timed) {
            EXPECT_EQ(static_cast<uint32_t>(SMTO_NORMAL), got[0].flags);
            EXPECT_EQ(1000u, got[0].timeout);
        }
        if (c.text) {
            EXPECT_EQ(std::optional<std::string>(c.text), got[0].lParamText);
        } else {
            EXPECT_EQ(0, got[0].lParam);
        }
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(static_cast<unsigned>(IDS_DEFAULT_GONE_NEW), Boxes()[0].textId);
    }
}

TEST_F(RemovePrinters, MakeDefaultPrinterNeedsOnlyTheRightToUseThePrinter) {
    // A connection's queue is the server's: the user may print to it without managing it.
    fixtures::EnsureDriver(M());
    vsim::AddConnection(M(), "PRINTSRV", "Shared", fixtures::kFamilyDriver);
    M().system.token = vsim::TokenPreset("user");
    char name[TEXT_FIELD] = "\\\\PRINTSRV\\Shared";
    EXPECT_TRUE(MakeDefaultPrinter(os_, name));
    EXPECT_EQ("\\\\PRINTSRV\\Shared,winspool,Shared", DeviceEntry());
}

TEST_F(RemovePrinters, MakeDefaultPrinterWithoutANameTakesTheFirstPrinterListed) {
    Printer("Beta", false);
    Printer("Alpha", false);
    char name[TEXT_FIELD] = "";
    EXPECT_TRUE(MakeDefaultPrinter(os_, name));
    EXPECT_STREQ("Alpha", name);
    EXPECT_EQ("Alpha,winspool,LPT1:", DeviceEntry());
    SetDefault("Beta");
    EXPECT_TRUE(MakeDefaultPrinter(os_, nullptr));
    EXPECT_EQ("Alpha,winspool,LPT1:", DeviceEntry());
}

TEST_F(RemovePrinters, MakeDefaultPrinterFailsWithoutAPrinter) {
    char name[TEXT_FIELD] = "";
    EXPECT_FALSE(MakeDefaultPrinter(os_, name));
    EXPECT_STREQ("", name);
    char missing[TEXT_FIELD] = "Missing";
    EXPECT_FALSE(MakeDefaultPrinter(os_, missing));
    EXPECT_EQ("", DeviceEntry());
}

TEST_F(RemovePrinters, TheDefaultTableBindsThePrinterStep) {
    EXPECT_EQ(&RemoveSelectedPrinters, DefaultRemovalSteps().RemoveSelectedPrinters);
}

}  // namespace
