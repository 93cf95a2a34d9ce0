// Driver removal on the simulated machine: which drivers are candidates (the plan's
// list, the printers chosen for removal, the PSCRIPT rule), the registry keys queued
// per platform and environment, the OEM INF file found by model variant and
// uninstalled, the drivers the spooler keeps with everything they need, and the OEM
// directories handed to the file step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/globals.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/context.h"
#include "removal/drivers.h"
#include "removal/steps.h"
#include "scripts/database.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace {

// The expected registry items are compared as literal text, so these names have to match the
// spooler's environment names letter for letter.
const std::string kX64 = "Windows x64";
const std::string kX86 = "Windows NT x86";
const std::string k9x = "Windows 4.0";

// The items RemoveDrivers queues for one removed driver.
std::string NtKeys(const std::string& environment, const std::string& driver) {
    // Builds four items, Version-0 to Version-3, joined by "|". For "Windows x64" and "A" the text
    // runs from ...\Windows x64\Drivers\Version-0\A to ...\Version-3\A. All four are expected
    // whatever version the driver was installed as.
    std::string items;
    for (int version = 0; version <= 3; ++version) {
        // The bar goes before each item but the first, so the text equals what Join makes of the
        // plan's list.
        if (!items.empty()) items += "|";
        items += "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" + environment +
                 "\\Drivers\\Version-" + std::to_string(version) + "\\" + driver + "\",\"\",0";
    }
    return items;
}
// Windows 9x has no Version level, so one item is enough. "System" and "control" are spelled
// differently here than in NtKeys, and the comparison counts letter case, so the two prefixes
// cannot be merged.
std::string Win9xKey(const std::string& driver) {
    return "HKLM,\"System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers\\" + driver +
           "\",\"\",0";
}
// Empty parts are left out together with their bar: {earlier, ""} gives just the earlier item. The
// Win32s row of the key test relies on this.
std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts)
        if (!part.empty()) out += (out.empty() ? "" : "|") + part;
    return out;
}

// Deliberately the beginning of "Office Laser 50" too: the INF tests need two names of which one
// contains the other.
const char kOfficeLaser5[] = "Office Laser 5";

class DriverRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before and after, because the step reads globals such as g_ModelVariant that
        // outlive the fixture object. Use does not call it, so a global set inside a test holds
        // until that test sets it again.
        ResetGlobals();
        Use("10");
    }
    void TearDown() override { ResetGlobals(); }

    // A fresh machine of a version preset, with the page's objects made on it.
    void Use(const std::string& version) {
        fixtures::UseMachine(version);
        os_ = std::make_unique<COSVersion>();
        db_ = std::make_unique<CUninstallDatabase>();
        ctx_ = std::make_unique<RemovalContext>(nullptr, *db_, *os_, text_, systemDirs_, driverDirs_);
    }
    vsim::Machine& M() { return vsim::Current(); }
    std::string Env(const std::string& environment) {
        return environment.empty() ? vsim::NativeEnvironment(M()) : environment;
    }

    // A driver installed in an environment ("": the machine's own).
    void Driver(const std::string& name, const std::string& environment = "") {
        // All drivers get the same driver file; the tests here tell them apart by name and
        // environment alone.
        vsim::AddDriver(M(), Env(environment), name, fixtures::kDriverPath);
    }
    // Asks the spooler's state, not the plan, so it shows whether the deletion really took place.
    bool Installed(const std::string& name, const std::string& environment = "") {
        return M().spooler.FindDriver(Env(environment), name) != nullptr;
    }

    // A printer of the inventory. kind: "chosen" (for removal), "staying" (bKeep) or
    // "foreign". The spooler's printers are made separately: a record alone shows what
    // the rules decide, without the spooler's own refusal.
    void Record(const std::string& name, const std::string& driver, const std::string& kind, bool removed = false) {
        InstalledPrinter record;
        CopyText(record.szPrinterName, name.c_str());
        CopyText(record.szDriverName, driver.c_str());
        // "foreign" is the one kind without the family flag. Any text other than "staying" and
        // "foreign" gives a family printer with neither bKeep nor bForeign, which is what the
        // rules take as chosen; a misspelt kind therefore counts as chosen.
        record.bFamilyDriver = kind != "foreign";
        record.bKeep = kind == "staying";
        record.bForeign = kind == "foreign";
        // Set for a printer that the printer step has already deleted. The record stays in the
        // inventory, and its driver must still be found through it.
        record.bRemoved = removed;
        db_->printers.push_back(record);
    }

    std::string InfPath(const std::string& name) { return M().system.windowsDir + "\\inf\\" + name; }
    bool InfExists(const std::string& name) { return M().files.Exists(InfPath(name)); }
    std::string Keys() const { return Join(db_->plan.RegistryKeys); }
    std::string UninstalledInfs() {
        // Lists the uninstall calls in order and marks those that failed. A second request for the
        // same file would show up as a second entry, which a check of the file alone would miss.
        std::string out;
        for (const auto& call : M().system.setupapi.calls)
            out += (out.empty() ? "" : "|") + call.infName + (call.result ? "" : " (failed)");
        return out;
    }

    std::unique_ptr<COSVersion> os_;
    std::unique_ptr<CUninstallDatabase> db_;
    CStringLoader text_;
    CTextList systemDirs_, driverDirs_;
    std::unique_ptr<RemovalContext> ctx_;
};

TEST_F(DriverRemoval, TheProgramsStepTableBindsTheDriverSteps) {
    // Compares addresses, because the other tests call both functions directly and would pass even
    // if the step table were bound to something else.
    EXPECT_EQ(&RemoveDrivers, DefaultRemovalSteps().RemoveDrivers);
    EXPECT_EQ(&AddOemDirectories, DefaultRemovalSteps().AddOemDirectories);
}

// Rules a and b alone: the spooler has no printer, so it would delete any driver.
TEST_F(DriverRemoval, CandidatesComeFromThePlanAndFromChosenPrintersNoStayingPrinterNeeds) {
    struct PrinterRecord {
        const char* name;
        const char* driver;
        const char* kind;
        bool removed;
    };
    struct Case {
        const char* what;
        std::vector<const char*> planDrivers;
        std::vector<PrinterRecord> printers;
        std::vector<std::string> removed;  // in the spooler's order
    } cases[] = {
        {"the plan's driver list", {"Velmora Laser 7"}, {}, {"Velmora Laser 7"}},
        {"the plan's list ignores letter case", {"velmora laser 7"}, {}, {"Velmora Laser 7"}},
        {"a chosen printer deleted in the printer step still contributes",
         {},
         {{"Front", "Velmora Laser 5", "chosen", true}},
         {"Velmora Laser 5"}},
        {"a chosen printer not yet deleted contributes",
         {},
         {{"Front", "Velmora Laser 5", "chosen", false}},
         {"Velmora Laser 5"}},
        {"two chosen printers share the driver of a staying printer",
         {},
         {{"Front", "Velmora Laser 5", "chosen", true},
          {"Back", "Velmora Laser 5", "chosen", true},
          {"Office", "Velmora Laser 5", "staying", false}},
         {}},
        {"the staying printer's driver in other letters",
         {},
         {{"Front", "Velmora Laser 5", "chosen", true}, {"Office", "VELMORA LASER 5", "staying", false}},
         {}},
        {"the plan names the driver a staying printer shares",
         {"Velmora Laser 5"},
         {{"Front", "Velmora Laser 5", "chosen", true}, {"Office", "Velmora Laser 5", "staying", false}},
         {}},
        {"the plan names the driver a foreign printer uses",
         {"Other Vendor 1"},
         {{"Desk", "OTHER VENDOR 1", "foreign", false}},
         {}},
        {"the plan names the driver of a printer deleted in the printer step",
         {"Velmora Laser 7"},
         {{"Front", "Velmora Laser 7", "staying", true}},
         {"Velmora Laser 7"}},
        {"a foreign printer contributes nothing", {}, {{"Desk", "Other Vendor 1", "foreign", false}}, {}},
        {"the staying printer's own driver is no candidate",
         {},
         {{"Front", "Velmora Laser 5", "chosen", true}, {"Office", "Velmora Laser 7", "staying", false}},
         {"Velmora Laser 5"}},
        {"a candidate that is not installed changes nothing", {"Velmora Laser 9"}, {}, {}},
    };
    const std::vector<std::string> installed = {"Other Vendor 1", "Velmora Laser 5", "Velmora Laser 7"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        for (const std::string& name : installed) Driver(name);
        for (const char* name : c.planDrivers) db_->plan.Drivers.PushBack(name);
        for (const PrinterRecord& p : c.printers) Record(p.name, p.driver, p.kind, p.removed);

        RemoveDrivers(*ctx_, nullptr);

        std::vector<std::string> gone, keys;
        for (const std::string& name : installed)
            if (!Installed(name)) {
                gone.push_back(name);
                keys.push_back(NtKeys(kX64, name));
            }
        EXPECT_EQ(Joined(c.removed), Joined(gone));
        EXPECT_EQ(Joined(keys), Keys());
    }
}

// The keys follow the platform; on NT they name the environment of the call, or the
// one the spooler reported the driver in when the call named none.
TEST_F(DriverRemoval, RegistryKeysAreQueuedPerPlatformAfterWhatThePlanHeld) {
    const std::string earlier = "HKLM,\"SOFTWARE\\Other\",\"\",0";
    struct Case {
        const char* version;
        const char* environment;   // of the call
        std::string installedIn;   // where the driver is
        std::string keys;          // after the earlier item
    } cases[] = {
        {"XP", nullptr, kX86, NtKeys(kX86, kOfficeLaser5)},
        {"XP", "", kX86, NtKeys(kX86, kOfficeLaser5)},
        {"NT4", nullptr, kX86, NtKeys(kX86, kOfficeLaser5)},
        {"2000", "Windows NT x86", kX86, NtKeys(kX86, kOfficeLaser5)},
        {"10", nullptr, kX64, NtKeys(kX64, kOfficeLaser5)},
        {"10", "Windows NT x86", kX86, NtKeys(kX86, kOfficeLaser5)},
        {"10", "Windows 4.0", k9x, NtKeys(k9x, kOfficeLaser5)},
        {"98", nullptr, k9x, Win9xKey(kOfficeLaser5)},
        {"Me", nullptr, k9x, Win9xKey(kOfficeLaser5)},
        {"95", nullptr, k9x, Win9xKey(kOfficeLaser5)},
        {"Win32s", nullptr, k9x, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + (c.environment ? c.environment : "(local default)"));
        Use(c.version);
        Driver(kOfficeLaser5, c.installedIn);
        Record("Front", kOfficeLaser5, "chosen", true);
        db_->plan.RegistryKeys.PushBack(earlier);

        RemoveDrivers(*ctx_, c.environment);

        EXPECT_FALSE(Installed(kOfficeLaser5, c.installedIn));
        EXPECT_EQ(Joined({earlier, c.keys}), Keys());
    }
}

// The removal page's three calls on 64-bit Windows: every environment's driver goes
// with its own keys, and the INF file is uninstalled once.
TEST_F(DriverRemoval, TheThreeEnvironmentCallsOn64BitWindows) {
    for (const std::string& env : {kX64, kX86, k9x}) Driver(kOfficeLaser5, env);
    Driver("Velmora Laser 7", kX86);
    db_->plan.Drivers.PushBack(kOfficeLaser5);
    fixtures::AddInfFile(M(), "oem5.inf", {"PrinterName1=\"Office Laser 5 PCL\""});

    RemoveDrivers(*ctx_, nullptr);
    RemoveDrivers(*ctx_, "Windows NT x86");
    RemoveDrivers(*ctx_, "Windows 4.0");

    for (const std::string& env : {kX64, kX86, k9x}) EXPECT_FALSE(Installed(kOfficeLaser5, env)) << env;
    EXPECT_TRUE(Installed("Velmora Laser 7", kX86));
    EXPECT_EQ(Joined({NtKeys(kX64, kOfficeLaser5), NtKeys(kX86, kOfficeLaser5), NtKeys(k9x, kOfficeLaser5)}), Keys());
    EXPECT_EQ("oem5.inf", UninstalledInfs());
    EXPECT_FALSE(InfExists("oem5.inf"));
}

// On 32-bit NT the local default is "Windows NT x86": the second call finds the driver
// gone and queues nothing more.
TEST_F(DriverRemoval, OnThirtyTwoBitNtTheLocalDefaultIsTheX86Environment) {
    Use("XP");
    Driver(kOfficeLaser5);
    Record("Front", kOfficeLaser5, "chosen", true);

    RemoveDrivers(*ctx_, nullptr);
    RemoveDrivers(*ctx_, "Windows NT x86");
    RemoveDrivers(*ctx_, "Windows 4.0");

    EXPECT_FALSE(Installed(kOfficeLaser5, kX86));
    EXPECT_EQ(NtKeys(kX86, kOfficeLaser5), Keys());
}

TEST_F(DriverRemoval, APscriptDriverGoesWithTheGuiseToolWhenNoPrinterHasItsName) {
    struct Case {
        const char* what;
        BOOL keepGuise;
        const char* driver;
        bool printerOfThatName;
        bool removed;
    } cases[] = {
        {"no printer of that name", FALSE, "Generic (PSCRIPT)", false, true},
        {"a printer of that name", FALSE, "Generic (PSCRIPT)", true, false},
        {"the Guise tool stays", TRUE, "Generic (PSCRIPT)", false, false},
        {"the text in other letters", FALSE, "Generic (pscript)", false, false},
        {"without the parentheses", FALSE, "Generic PSCRIPT", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        Driver(c.driver);
        // The printer uses another driver, so only the rule can keep this one.
        if (c.printerOfThatName) fixtures::AddTestPrinter(M(), c.driver, "Other Vendor 1", "foreign");
        db_->bKeepGuise = c.keepGuise;

        RemoveDrivers(*ctx_, nullptr);

        EXPECT_EQ(c.removed, !Installed(c.driver));
        EXPECT_EQ(c.removed ? NtKeys(kX64, c.driver) : "", Keys());
    }
}

TEST_F(DriverRemoval, TheOemInfIsFoundByTheEntryOfTheModelVariant) {
    struct Case {
        const char* what;
        int variant;
        std::vector<std::pair<std::string, std::vector<std::string>>> infs;
        const char* found;
    } cases[] = {
        {"no variant, first entry", 0, {{"oem12.inf", {"PrinterName1=\"Office Laser 5 PCL\""}}}, "oem12.inf"},
        {"/RL, first entry", 1, {{"oem12.inf", {"PrinterName1=\"Office Laser 5 PCL\""}}}, "oem12.inf"},
        {"/A3 reads the second entry", 2, {{"oem12.inf", {"PrinterName1=\"Office Laser 5 PCL\""}}}, ""},
        {"/A3, the second entry names it too",
         2,
         {{"oem12.inf", {"PrinterName1=\"Office Laser 5 PCL\"", "PrinterName2=\"Office Laser 5 A3\""}}},
         "oem12.inf"},
        {"/A4 reads the third entry", 3, {{"oem12.inf", {"PrinterName3=\"Office Laser 5 A4\""}}}, "oem12.inf"},
        {"the third entry alone without a variant", 0, {{"oem12.inf", {"PrinterName3=\"Office Laser 5 A4\""}}}, ""},
        {"letter case counts", 0, {{"oem12.inf", {"PrinterName1=\"office laser 5 pcl\""}}}, ""},
        {"an INF not named OEM is never examined",
         0,
         {{"aprinter.inf", {"PrinterName1=\"Office Laser 5 PCL\""}}},
         ""},
        {"the OEM file after one that is not",
         0,
         {{"aprinter.inf", {"PrinterName1=\"Office Laser 5 PCL\""}},
          {"OEM40.INF", {"PrinterName1=\"Office Laser 5\""}}},
         "OEM40.INF"},
        {"the first of two", 0,
         {{"oem1.inf", {"PrinterName1=\"Office Laser 5 PS\""}}, {"oem2.inf", {"PrinterName1=\"Office Laser 5 PCL\""}}},
         "oem1.inf"},
        {"a name longer than nineteen characters",
         0,
         {{"oemVelmoraLaserFamily5.inf", {"PrinterName1=\"Office Laser 5 PCL\""}}},
         "oemVelmoraLaserFamily5.inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        for (const auto& inf : c.infs) fixtures::AddInfFile(M(), inf.first, inf.second);
        char result[TEXT_FIELD] = "stale";
        FindOemInfForDriver(result, sizeof result, kOfficeLaser5, CTextList(), c.variant);
        EXPECT_STREQ(c.found, result);
    }
}

TEST_F(DriverRemoval, AnInfNameThatDoesNotFitIsPassedOverAndAnEmptyDriverNameFindsNothing) {
    fixtures::AddInfFile(M(), "oem1-velmora-laser.inf", {"PrinterName1=\"Office Laser 5 PCL\""});
    fixtures::AddInfFile(M(), "oem2.inf", {"PrinterName1=\"Office Laser 5 PCL\""});
    // Ten bytes hold "oem2.inf" and its zero (9) but not "oem1-velmora-laser.inf" (22 and the
    // zero). The first file matches as well, yet a cut name would be the name of another file, so
    // the search has to go on to the next.
    char small[10] = "stale";
    FindOemInfForDriver(small, sizeof small, kOfficeLaser5, CTextList());
    EXPECT_STREQ("oem2.inf", small);

    char result[TEXT_FIELD] = "stale";
    // Each text contains the empty text, so without a check of its own an empty driver name would
    // match the first OEM file.
    FindOemInfForDriver(result, sizeof result, "", CTextList());
    EXPECT_STREQ("", result);
}

// More names than the first buffer takes: the list is read again, whole.
TEST_F(DriverRemoval, AListOfInfFilesLongerThanTheFirstBufferIsReadWhole) {
    // Names in 8.3 form (13 bytes each with the zero), which need no short names.
    for (int i = 0; i < 1300; ++i) fixtures::AddInfFile(M(), "a" + std::to_string(1000000 + i) + ".inf", {});
    // Last both by name and by creation, so a list cut off at the first buffer would lose exactly
    // this file.
    fixtures::AddInfFile(M(), "oem99.inf", {"PrinterName1=\"Office Laser 5 PCL\""});
    char result[TEXT_FIELD] = "";
    FindOemInfForDriver(result, sizeof result, kOfficeLaser5, CTextList());
    EXPECT_STREQ("oem99.inf", result);
}

// "Office Laser 50 PCL" contains "Office Laser 5": the file of the staying driver must
// not be taken for the removed driver's own.
TEST_F(DriverRemoval, AnInfThatAlsoNamesAStayingPrintersDriverIsPassedOver) {
    fixtures::AddInfFile(M(), "oem1.inf", {"PrinterName1=\"Office Laser 50 PCL\""});
    fixtures::AddInfFile(M(), "oem2.inf", {"PrinterName1=\"Office Laser 5 PCL\""});
    fixtures::AddInfFile(M(), "oem3.inf", {"PrinterName1=\"Office Laser 5 and Office Jet 2\""});
    char result[TEXT_FIELD];

    // Even with nothing staying, the file that names the driver as a whole name comes
    // before the earlier one that holds it inside a longer name.
    FindOemInfForDriver(result, sizeof result, kOfficeLaser5, CTextList());
    EXPECT_STREQ("oem2.inf", result);

    CTextList staying;
    staying.PushBack("office laser 50");
    FindOemInfForDriver(result, sizeof result, kOfficeLaser5, staying);
    EXPECT_STREQ("oem2.inf", result);

    // Both named in one entry: that file stays, and no other names the driver.
    staying.PushBack("Office Jet 2");
    M().files.Remove(InfPath("oem2.inf"));
    FindOemInfForDriver(result, sizeof result, kOfficeLaser5, staying);
    EXPECT_STREQ("", result);
}

// Of the files whose entry names the driver, the one that names it best: the entry that
// is the name itself before the name among other words. A name inside a longer one
// names another driver, for the removed driver as for the staying ones: "Office Laser
// 5" staying does not hold on to the file of "Office Laser 50", nor is that file
// taken for the removed "Office Laser 5".
TEST_F(DriverRemoval, TheInfThatNamesTheDriverBestIsChosen) {
    struct Case {
        const char* what;
        const char* driver;
        std::vector<std::pair<std::string, std::string>> infs;  // file, PrinterName1
        std::vector<const char*> staying;
        const char* found;
    } cases[] = {
        {"the name itself before the name among other words",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 5 PCL"}, {"oem2.inf", "Office Laser 5"}, {"oem3.inf", "Office Laser 5"}},
         {},
         "oem2.inf"},
        {"the name itself, blanks around it",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 5 PCL"}, {"oem2.inf", " Office Laser 5 "}},
         {},
         "oem2.inf"},
        {"a whole name among words, not the name inside a longer one",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 50"}, {"oem2.inf", "Office Laser 5e"}, {"oem3.inf", "Velmora Office Laser 5/PCL"}},
         {},
         "oem3.inf"},
        {"a name inside a longer one is another driver's",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 50"}, {"oem2.inf", "Office Laser 5e"}, {"oem3.inf", "XOffice Laser 5"}},
         {},
         ""},
        {"an entry that names it twice, once as a whole name",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 50"}, {"oem2.inf", "Office Laser 50, Office Laser 5"}},
         {},
         "oem2.inf"},
        {"the removed driver's file while a driver of a shorter name stays",
         "Office Laser 50",
         {{"oem1.inf", "Office Laser 5"}, {"oem2.inf", "Office Laser 50"}},
         {kOfficeLaser5},
         "oem2.inf"},
        {"a staying driver inside a longer word holds nothing",
         "Office Laser 50 PCL",
         {{"oem1.inf", "Office Laser 50 PCL"}},
         {kOfficeLaser5},
         "oem1.inf"},
        {"the staying driver named in another letter case",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 5 PCL"}, {"oem2.inf", "Office Laser 5 PS"}},
         {"OFFICE LASER 5 PCL"},
         "oem2.inf"},
        {"the best file also names a staying driver, the next best is taken",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 5, Office Jet 2"}, {"oem2.inf", "Office Laser 50"}, {"oem3.inf", "Office Laser 5 PCL"}},
         {"Office Jet 2"},
         "oem3.inf"},
        {"the driver itself still installed elsewhere holds every file that names it",
         kOfficeLaser5,
         {{"oem1.inf", "Office Laser 5"}, {"oem2.inf", "Office Laser 5 PCL"}, {"oem3.inf", "Office Laser 50"}},
         {"office laser 5"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        for (const auto& inf : c.infs) fixtures::AddInfFile(M(), inf.first, {"PrinterName1=\"" + inf.second + "\""});
        CTextList staying;
        for (const char* name : c.staying) staying.PushBack(name);
        char result[TEXT_FIELD] = "stale";
        FindOemInfForDriver(result, sizeof result, c.driver, staying);
        EXPECT_STREQ(c.found, result);
    }
}

// "Office Laser 50" stays installed without a printer while "Office Laser 5" goes: the
// file of the driver that stays is left, the removed driver's own goes.
TEST_F(DriverRemoval, AnInfOfAnotherInstalledDriverStays) {
    struct Case {
        const char* what;
        std::string stayingIn;  // where "Office Laser 50" is installed
    } cases[] = {{"in the same environment", ""}, {"for other clients only", kX86}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        Driver(kOfficeLaser5);
        Driver("Office Laser 50", c.stayingIn);
        Record("Front", kOfficeLaser5, "chosen", true);
        fixtures::AddInfFile(M(), "oem1.inf", {"PrinterName1=\"Office Laser 50\""});
        fixtures::AddInfFile(M(), "oem2.inf", {"PrinterName1=\"Office Laser 5\""});

        for (const char* environment : {static_cast<const char*>(nullptr), "Windows NT x86", "Windows 4.0"})
            RemoveDrivers(*ctx_, environment);

        EXPECT_FALSE(Installed(kOfficeLaser5));
        EXPECT_TRUE(Installed("Office Laser 50", c.stayingIn));
        EXPECT_EQ("oem2.inf", UninstalledInfs());
        EXPECT_TRUE(InfExists("oem1.inf"));
        EXPECT_FALSE(InfExists("oem2.inf"));
        const OutcomeEntry* inf = ctx_->Outcome().Find(ItemKind::OemInf, "oem2.inf");
        ASSERT_NE(nullptr, inf);
        EXPECT_EQ(ItemFate::Removed, inf->fate);
        EXPECT_EQ(nullptr, ctx_->Outcome().Find(ItemKind::OemInf, "oem1.inf"));
    }
}

// The driver's file serves every environment the driver is installed in: it goes with
// the last of them, and stays while one of them is kept.
TEST_F(DriverRemoval, TheInfGoesWithTheDriversLastEnvironment) {
    struct Case {
        const char* what;
        bool x86Refused;
        const char* uninstalled;
    } cases[] = {{"both go", false, "oem5.inf"}, {"the x86 driver is refused", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        Driver(kOfficeLaser5);
        Driver(kOfficeLaser5, kX86);
        db_->plan.Drivers.PushBack(kOfficeLaser5);
        fixtures::AddInfFile(M(), "oem5.inf", {"PrinterName1=\"Office Laser 5\""});

        RemoveDrivers(*ctx_, nullptr);
        EXPECT_EQ("", UninstalledInfs()) << "the x86 driver is still installed";
        if (c.x86Refused) M().system.token = vsim::TokenPreset("user");
        RemoveDrivers(*ctx_, "Windows NT x86");

        EXPECT_EQ(c.x86Refused, Installed(kOfficeLaser5, kX86));
        EXPECT_EQ(c.uninstalled, UninstalledInfs());
        EXPECT_EQ(c.x86Refused, InfExists("oem5.inf"));
    }
}

// A driver that a printer not being removed uses stays in every environment, whichever
// rule made it a candidate: the spooler refuses only the driver of the printer's own
// environment, and would delete the one it serves to 32-bit clients. The record says
// which printer keeps it.
TEST_F(DriverRemoval, ADriverThatAPrinterNotBeingRemovedUsesStaysInEveryEnvironment) {
    const char kPscript[] = "Acme Laser (PSCRIPT)";
    struct Case {
        const char* what;
        bool byPlan;          // else by the PSCRIPT rule
        const char* user;     // "staying", "foreign" (records), "spooler" (no record), "deleted"
        bool stays;
    } cases[] = {
        {"PSCRIPT rule, another maker's shared printer", false, "foreign", true},
        {"PSCRIPT rule, a printer the inventory does not hold", false, "spooler", true},
        {"PSCRIPT rule, a staying printer", false, "staying", true},
        {"the plan's list, another maker's printer", true, "foreign", true},
        {"the plan's list, a printer the inventory does not hold", true, "spooler", true},
        {"the plan's list, a printer deleted in the printer step", true, "deleted", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        const std::string driver = c.byPlan ? kOfficeLaser5 : kPscript;
        for (const std::string& env : {kX64, kX86, k9x}) Driver(driver, env);
        const std::string user = "Reception Share";
        const std::string kind = c.user;
        if (kind != "deleted") {
            vsim::Printer& p = vsim::AddPrinter(M(), user, driver);
            p.attributes |= PRINTER_ATTRIBUTE_SHARED;
        }
        if (kind == "foreign" || kind == "staying") Record(user, driver, kind);
        if (kind == "deleted") Record(user, driver, "chosen", true);
        if (c.byPlan)
            db_->plan.Drivers.PushBack(driver);
        else
            db_->bKeepGuise = FALSE;
        fixtures::AddInfFile(M(), "oem4.inf", {"PrinterName1=\"" + driver + "\""});

        for (const char* environment : {static_cast<const char*>(nullptr), "Windows NT x86", "Windows 4.0"})
            RemoveDrivers(*ctx_, environment);

        for (const std::string& env : {kX64, kX86, k9x}) {
            EXPECT_EQ(c.stays, Installed(driver, env)) << env;
            const OutcomeEntry* e = ctx_->Outcome().Find(ItemKind::Driver, driver + " (" + env + ")");
            ASSERT_NE(nullptr, e) << env;
            EXPECT_EQ(c.stays ? ItemFate::Kept : ItemFate::Removed, e->fate) << env;
            if (c.stays) {
                EXPECT_EQ(KeptReason::InUse, e->reason) << env;
                EXPECT_EQ(user, e->detail) << env;
            }
        }
        EXPECT_EQ(c.stays, Keys().empty());
        EXPECT_EQ(c.stays, InfExists("oem4.inf"));
    }
}

TEST_F(DriverRemoval, RemovingADriverUninstallsItsOwnInfAndLeavesTheStayingDriversOne) {
    Driver(kOfficeLaser5);
    fixtures::AddTestPrinter(M(), "Office", "Office Laser 50");
    Record("Front", kOfficeLaser5, "chosen", true);
    Record("Office", "Office Laser 50", "staying");
    fixtures::AddInfFile(M(), "oem1.inf", {"PrinterName1=\"Office Laser 50 PCL\""});
    fixtures::AddInfFile(M(), "oem2.inf", {"PrinterName1=\"Office Laser 5 PCL\""});
    // Force: a device that still uses the removed driver's file does not keep it.
    M().system.setupapi.infsInUse = {"oem2.inf"};

    RemoveDrivers(*ctx_, nullptr);

    EXPECT_FALSE(Installed(kOfficeLaser5));
    EXPECT_TRUE(Installed("Office Laser 50"));
    EXPECT_EQ("oem2.inf", UninstalledInfs());
    ASSERT_EQ(1u, M().system.setupapi.calls.size());
    EXPECT_EQ(uint32_t(SUOI_FORCEDELETE), M().system.setupapi.calls[0].flags);
    EXPECT_FALSE(InfExists("oem2.inf"));
    EXPECT_TRUE(InfExists("oem1.inf"));
}

// A driver the spooler keeps keeps its registry keys and its INF file, whatever the
// reason it gave.
TEST_F(DriverRemoval, ADriverTheSpoolerRefusesToDeleteKeepsItsKeysAndItsInf) {
    struct Case {
        const char* what;
        void (*obstacle)(vsim::Machine&);
    } cases[] = {
        {"a printer outside the family uses it",
         [](vsim::Machine& m) { fixtures::AddTestPrinter(m, "Desk", fixtures::kFamilyDriver, "foreign"); }},
        {"a printer pending deletion still uses it",
         [](vsim::Machine& m) {
             vsim::Printer& p = fixtures::AddTestPrinter(m, "Front", fixtures::kFamilyDriver);
             vsim::AddPrintingJob(m, "Front", "Poster", 0);
             p.status |= PRINTER_STATUS_PENDING_DELETION;
         }},
        {"the user is no administrator", [](vsim::Machine& m) { m.system.token = vsim::TokenPreset("user"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        fixtures::EnsureDriver(M());
        // The plan names the driver and the inventory lists no staying printer, so the
        // refusal alone has to keep the file.
        db_->plan.Drivers.PushBack(fixtures::kFamilyDriver);
        fixtures::AddInfFile(M(), "oem7.inf", {"PrinterName1=\"Velmora Laser 5 PCL\""});
        c.obstacle(M());

        RemoveDrivers(*ctx_, nullptr);

        EXPECT_TRUE(Installed(fixtures::kFamilyDriver));
        EXPECT_EQ("", Keys());
        EXPECT_EQ("", UninstalledInfs());
        EXPECT_TRUE(InfExists("oem7.inf"));
    }
}

TEST_F(DriverRemoval, WithoutTheUninstallFunctionTheInfStaysAndTheKeysAreStillQueued) {
    struct Case {
        const char* version;
        std::string keys;
    } cases[] = {
        {"2000", NtKeys(kX86, kOfficeLaser5)},  // SetupAPI without SetupUninstallOEMInfA
        {"95", Win9xKey(kOfficeLaser5)},        // no SetupAPI
        {"NT3", NtKeys(kX86, kOfficeLaser5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Use(c.version);
        Driver(kOfficeLaser5);
        db_->plan.Drivers.PushBack(kOfficeLaser5);
        fixtures::AddInfFile(M(), "oem12.inf", {"PrinterName1=\"Office Laser 5 PCL\""});

        RemoveDrivers(*ctx_, nullptr);

        EXPECT_FALSE(Installed(kOfficeLaser5));
        EXPECT_EQ(c.keys, Keys());
        EXPECT_TRUE(InfExists("oem12.inf"));
        EXPECT_EQ("", UninstalledInfs());
    }
}

TEST_F(DriverRemoval, ASilentSpoolerRemovesNothing) {
    Driver(kOfficeLaser5);
    db_->plan.Drivers.PushBack(kOfficeLaser5);
    fixtures::AddInfFile(M(), "oem12.inf", {"PrinterName1=\"Office Laser 5 PCL\""});
    M().spooler.SetAnswering(false);

    RemoveDrivers(*ctx_, nullptr);

    M().spooler.SetAnswering(true);
    EXPECT_TRUE(Installed(kOfficeLaser5));
    EXPECT_EQ("", Keys());
    EXPECT_TRUE(InfExists("oem12.inf"));
}

// --- OEM directories ------------------------------------------------------------

TEST_F(DriverRemoval, OemDirectoriesAreTextValuesWholeAndNonEmptyUniqueBeforeSorted) {
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + flavour::kOemPathsKey;
    const std::string long259(259, 'p');
    const std::string long260(260, 'q');
    struct Value {
        std::string name;
        uint32_t type;
        std::string bytes;  // as stored, terminator included when there is one
    };
    auto sz = [](const std::string& text) { return text + std::string(1, '\0'); };
    struct Case {
        const char* what;
        std::vector<std::string> before;  // OemPaths from the scripts
        std::vector<Value> values;        // none: the key is missing
        std::string after;
    } cases[] = {
        {"the key is missing", {"D:\\B", "C:\\A"}, {}, "C:\\A|D:\\B"},
        {"consecutive duplicates", {}, {{"1", REG_SZ, sz("C:\\Vel")}, {"2", REG_SZ, sz("c:\\vel")}}, "C:\\Vel"},
        {"duplicates apart stay twice",
         {},
         {{"1", REG_SZ, sz("C:\\Vel")}, {"2", REG_SZ, sz("D:\\Other")}, {"3", REG_SZ, sz("C:\\Vel")}},
         "C:\\Vel|C:\\Vel|D:\\Other"},
        {"after the scripts' items, sorted", {"Z:\\Script"}, {{"1", REG_SZ, sz("C:\\Vel")}}, "C:\\Vel|Z:\\Script"},
        {"text values only",
         {},
         {{"1", REG_EXPAND_SZ, sz("%ProgramFiles%\\Vel")},
          {"2", REG_DWORD, std::string("\5\0\0\0", 4)},
          {"3", REG_MULTI_SZ, sz(sz("C:\\Multi"))},
          {"4", REG_BINARY, "C:\\Bin"},
          {"5", REG_SZ, sz("C:\\Vel")}},
         "C:\\Vel"},
        {"ended at the returned length",
         {},
         {{"1", REG_SZ, "C:\\Vel"}, {"2", REG_SZ, std::string("D:\\Vel\0junk", 11)}},
         "C:\\Vel|D:\\Vel"},
        {"an empty text", {}, {{"1", REG_SZ, sz("")}, {"2", REG_SZ, ""}}, ""},
        {"259 characters fit", {}, {{"1", REG_SZ, sz(long259)}}, long259},
        {"260 characters do not, and the next value is read",
         {},
         {{"1", REG_SZ, sz(long260)}, {"2", REG_SZ, long260}, {"3", REG_SZ, sz("C:\\Vel")}},
         "C:\\Vel"},
        {"a value name too long for its field",
         {},
         {{std::string(260, 'n'), REG_SZ, sz("C:\\Long")}, {"2", REG_SZ, sz("C:\\Vel")}},
         "C:\\Vel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        for (const std::string& item : c.before) db_->plan.OemPaths.PushBack(item);
        for (const Value& v : c.values) M().registry.SetRaw(key, v.name, v.type, v.bytes);

        AddOemDirectories(*ctx_);

        EXPECT_EQ(c.after, Join(db_->plan.OemPaths));
    }
}

}  // namespace
