// The removal plan: candidates, keep, plan and the family-wide removal.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/flavour.h"
#include "core/globals.h"
#include "core/switches.h"
#include "platform/sim/machine.h"
#include "support/fixtures.h"
#include "scripts/database.h"

namespace {

// Every non-empty list of a profile, "Name=a|b" separated by blanks.
std::string Lists(const CComponentProfile& p) {
    // The blank is added only between lists, so a profile without items gives an empty string.
    // Tests rely on that to say that a plan removes nothing.
    std::string out;
    for (int i = 0; i < LIST_COUNT; ++i)
        if (p.List(i).Count() > 0)
            out += std::string(out.empty() ? "" : " ") + CComponentProfile::ListName(i) + "=" + Join(p.List(i));
    return out;
}

// The last three set one flag each in MakeProfile. DRIVER sets none, since a driver profile is one
// without any of the flags.
enum Kind { DRIVER, MFG, CATCHALL, IGNORE };

// Builds a profile without going through a script, so a test can control its lists and path
// exactly. The map is keyed by list index, the same index that List() takes.
CComponentProfile MakeProfile(const char* name, Kind kind, const char* script,
                              std::map<int, std::vector<const char*>> lists) {
    CComponentProfile p;
    CopyText(p.szName, name);
    CopyText(p.szScriptPath, script);
    p.bManufacturer = kind == MFG;
    p.bCatchAll = kind == CATCHALL;
    p.bIgnore = kind == IGNORE;
    // Follows what loading a script gives: a profile lists its own name as a driver unless it is a
    // manufacturer. Without this line the plans below would not name the drivers to remove.
    if (kind != MFG) p.Drivers.PushBack(name);
    for (auto& [which, items] : lists)
        for (const char* item : items) p.List(which).PushBack(item);
    return p;
}

// The defaults describe an ordinary family printer that is present and is no alias. An empty
// aliasOf means that the printer follows no other.
InstalledPrinter MakePrinter(const char* name, const char* driver, bool keep, const char* aliasOf = "",
                             bool foreign = false, bool removed = false) {
    InstalledPrinter p;
    CopyText(p.szPrinterName, name);
    CopyText(p.szDriverName, driver);
    CopyText(p.szAliasOf, aliasOf);
    p.bKeep = keep;
    p.bForeign = foreign;
    p.bRemoved = removed;
    return p;
}

// The family's own keys carry the build's suffix.
const std::string kOemKey = "HKLM,\"SOFTWARE\\VELMORA\\OEM" + std::string(flavour::kSuffix) + "\",\"\",1";
const std::string kVsr32Key = "HKLM,\"SOFTWARE\\VELMORA\\VSR32_" + std::string(flavour::kSuffix) + "\",\"\",1";
const std::string kFamilyRegistry =
    "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\",\"\",0|HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1|" + kOemKey + "|" +
    kVsr32Key;

// Starts every test with a fresh machine and the plain model, because both the script loading and
// the name of the Guise program depend on them.
class ScriptsPlan : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        savedVariant = g_ModelVariant;
        g_ModelVariant = 0;
    }
    void TearDown() override { g_ModelVariant = savedVariant; }

    // The database of guise.unv: a manufacturer, two drivers, the Guise product and a
    // catch-all group.
    void LoadGuiseScript(CUninstallDatabase& db, bool unguise) {
        // Uses the current machine, so a caller that wants another one must install it before
        // calling this.
        vsim::Current().files.PutFile("C:\\windows\\system32\\Vunz__0N.unv", ScriptFixture("guise.unv"));
        // ASSERT_TRUE leaves the function with a plain return, which is why this helper returns
        // nothing and fills the database through its parameter.
        ASSERT_TRUE(db.LoadScript("C:\\windows\\system32\\Vunz__0N.unv"));
        // The candidates are gathered from the loaded profiles, so this has to come after
        // LoadScript and before BuildPlan.
        db.PrepareCandidates(unguise);
    }

    int savedVariant = 0;
};

}  // namespace

TEST_F(ScriptsPlan, CandidatesLeaveTheGuiseProductOut) {
    CUninstallDatabase db;
    LoadGuiseScript(db, false);
    // Candidates are everything that could go, before any printer is considered. The items of the
    // catch-all group are still among them, and only BuildPlan takes them out. The Guise service,
    // files and driver are already absent.
    EXPECT_EQ(Lists(db.candidates),
              "Monitors=VELMORA Port Files=common.dll|lark.dll|shared.dll|vmfg.dll|wren.dll "
              "Drivers=Common|VELMORA Lark|VELMORA Wren RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1");

    CUninstallDatabase unguise;
    LoadGuiseScript(unguise, true);
    // With unguise the candidates are the Guise profile itself, including its name, and no longer
    // a union of several profiles.
    EXPECT_STREQ(unguise.candidates.szName, "Guise");
    EXPECT_EQ(Lists(unguise.candidates), "Services=GuiseSvc Files=guise.hlp|GUISE32.EXE Drivers=Guise");

    // Switches reach the same rule.
    CUninstallDatabase bySwitch;
    LoadGuiseScript(bySwitch, false);
    // Prepares the same database a second time, so this also shows that the earlier candidates are
    // replaced and not added to.
    bySwitch.PrepareCandidates(CSwitchList("VUINST0N.exe -unguise"));
    EXPECT_EQ(Lists(bySwitch.candidates), Lists(unguise.candidates));
}

TEST_F(ScriptsPlan, SelectionsDecideThePlan) {
    struct Case {
        const char* name;
        bool unguise;
        std::vector<InstalledPrinter> printers;
        int kept, removed;
        bool keepGuise;
        std::string plan;
    } cases[] = {
        {"all family printers go",
         false,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("Wren 1", "velmora wren", false),
          MakePrinter("Other", "Contoso Inkjet", true, "", true)},
         0,
         2,
         false,
         std::string("Services=GuiseSvc Files=guise.hlp|GUISE32.EXE|lark.dll|shared.dll|vmfg.dll|Vunz__0N.unv|wren.dll "
                     "Drivers=Guise|VELMORA Lark|VELMORA Wren ") +
             "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\",\"\",0|"
             "HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1|HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1|" + kOemKey + "|" +
             kVsr32Key},
        {"a staying printer protects its items",
         false,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("Wren 1", "VELMORA Wren", true)},
         1,
         1,
         true,
         "Files=lark.dll|vmfg.dll Drivers=VELMORA Lark RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1"},
        {"a manufacturer profile protects for a driver without its own",
         false,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("Finch", "VELMORA Finch", true)},
         1,
         1,
         true,
         "Files=lark.dll|shared.dll|wren.dll Drivers=VELMORA Lark|VELMORA Wren "
         "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1"},
        {"another maker's printer and a removed printer neither protect nor count",
         false,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("F", "Contoso Inkjet", false, "", true),
          MakePrinter("R", "VELMORA Wren", true, "", false, true)},
         0,
         1,
         false,
         std::string("Services=GuiseSvc Files=guise.hlp|GUISE32.EXE|lark.dll|shared.dll|vmfg.dll|Vunz__0N.unv|wren.dll "
                     "Drivers=Guise|VELMORA Lark|VELMORA Wren ") +
             "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\",\"\",0|HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1|"
             "HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1|" + kOemKey + "|" + kVsr32Key},
        {"a printer without the marker on a family driver stays and protects, unmarked or not",
         false,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("F", "VELMORA Wren", false, "", true)},
         1,
         1,
         true,
         "Files=lark.dll|vmfg.dll Drivers=VELMORA Lark RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1"},
        {"a printer without the marker on a driver only the manufacturer names",
         false,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("F", "VELMORA Finch", false, "", true)},
         1,
         1,
         true,
         "Files=lark.dll|shared.dll|wren.dll Drivers=VELMORA Lark|VELMORA Wren "
         "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1"},
        {"a printer without the marker on the driver of a family printer that goes",
         false,
         {MakePrinter("U 1", "Unknown Maker", false), MakePrinter("F", "Unknown Maker", false, "", true)},
         1,
         1,
         true,
         "Files=lark.dll|shared.dll|vmfg.dll|wren.dll Drivers=VELMORA Lark|VELMORA Wren "
         "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1"},
        {"a staying printer without any profile still counts",
         false,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("U", "Unknown Maker", true)},
         1,
         1,
         true,
         "Files=lark.dll|shared.dll|vmfg.dll|wren.dll Drivers=VELMORA Lark|VELMORA Wren "
         "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1"},
        {"UNGUISE with a printer staying: only the Guise product",
         true,
         {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("Wren 1", "VELMORA Wren", true)},
         1,
         1,
         false,
         "Services=GuiseSvc Files=guise.hlp|GUISE32.EXE Drivers=Guise"},
        {"UNGUISE with all printers going adds the family-wide items",
         true,
         {MakePrinter("Lark 1", "VELMORA Lark", false)},
         0,
         1,
         false,
         std::string("Services=GuiseSvc Files=guise.hlp|GUISE32.EXE|Vunz__0N.unv Drivers=Guise ") + kFamilyRegistry},
        {"no printers at all",
         false,
         {},
         0,
         0,
         false,
         std::string("Services=GuiseSvc Files=guise.hlp|GUISE32.EXE|lark.dll|shared.dll|vmfg.dll|Vunz__0N.unv|wren.dll "
                     "Drivers=Guise|VELMORA Lark|VELMORA Wren ") +
             "RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\",\"\",0|HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1|"
             "HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1|" + kOemKey + "|" + kVsr32Key},
    };
    for (const Case& c : cases) {
        vsim::Install(vsim::Machine::Fresh());
        CUninstallDatabase db;
        LoadGuiseScript(db, c.unguise);
        db.printers = c.printers;
        ASSERT_TRUE(db.BuildPlan());
        EXPECT_EQ(db.nKeptPrinters, c.kept) << c.name;
        EXPECT_EQ(db.nRemovedPrinters, c.removed) << c.name;
        EXPECT_EQ(db.bKeepGuise != 0, c.keepGuise) << c.name;
        EXPECT_EQ(Lists(db.plan), c.plan) << c.name;
        // The catch-all group and its driver are never in any plan.
        EXPECT_FALSE(db.plan.Files.Contains("common.dll")) << c.name;
        EXPECT_FALSE(db.plan.Drivers.Contains("Common")) << c.name;
    }
}

// A printer without the family's marker keeps its driver whatever its mark, and the
// drivers it alone keeps are named with it; a driver a family printer keeps, and
// another maker's, are not.
TEST_F(ScriptsPlan, APrinterWithoutTheMarkerKeepsItsFamilyDriver) {
    CUninstallDatabase db;
    LoadGuiseScript(db, false);
    db.printers = {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("Desk", "velmora lark", false, "", true),
                   MakePrinter("Hall", "VELMORA Lark", false, "", true), MakePrinter("Wren 1", "VELMORA Wren", true),
                   MakePrinter("Wren 2", "VELMORA Wren", false, "", true),
                   MakePrinter("Ink", "Contoso Inkjet", false, "", true)};
    ASSERT_TRUE(db.BuildPlan());
    EXPECT_EQ(4, db.nKeptPrinters);
    EXPECT_EQ(1, db.nRemovedPrinters);
    EXPECT_EQ("", Join(db.DriversToRemove()));
    const std::vector<DriverInUse> held = db.DriversForeignPrintersKeep();
    ASSERT_EQ(1u, held.size());
    EXPECT_EQ("velmora lark", held[0].driver);
    EXPECT_EQ("Desk", held[0].printer);

    // Deleted earlier in the run, it keeps nothing.
    db.printers[1].bRemoved = db.printers[2].bRemoved = TRUE;
    ASSERT_TRUE(db.BuildPlan());
    EXPECT_EQ("VELMORA Lark", Join(db.DriversToRemove()));
    EXPECT_TRUE(db.DriversForeignPrintersKeep().empty());
}

TEST_F(ScriptsPlan, CandidatesSurviveAFamilyWidePlan) {
    CUninstallDatabase db;
    LoadGuiseScript(db, false);
    // Kept for comparison because BuildPlan may run again after each change of the selection and
    // has to start from the same candidates every time.
    const std::string candidates = Lists(db.candidates);
    db.printers = {MakePrinter("Lark 1", "VELMORA Lark", false), MakePrinter("Wren 1", "VELMORA Wren", false)};
    db.BuildPlan();
    EXPECT_EQ(db.nKeptPrinters, 0);
    // The script file comes from the family-wide step, not from a profile. It may appear in the
    // plan, but the next check shows that it has not entered the candidates.
    EXPECT_TRUE(db.plan.Files.Contains("Vunz__0N.unv"));
    EXPECT_EQ(Lists(db.candidates), candidates);

    // Lets one printer stay and plans again. Had the first run changed the candidates, the script
    // file and the family keys would still be in this narrower plan.
    db.printers[1].bKeep = TRUE;
    db.BuildPlan();
    EXPECT_EQ(db.nKeptPrinters, 1);
    EXPECT_EQ(Lists(db.plan),
              "Files=lark.dll|vmfg.dll Drivers=VELMORA Lark RegistryKeys=HKLM,\"SOFTWARE\\VELMORA\\Lark\",\"\",1");
    // What is protected comes from the catch-all group and from the driver that stays. Lark also
    // needs shared.dll, but being listed here is enough to remove the file from the plan.
    EXPECT_EQ(Lists(db.keep), "Monitors=VELMORA Port Files=common.dll|shared.dll|wren.dll Drivers=Common|VELMORA Wren");
    EXPECT_EQ(Lists(db.candidates), candidates);
}

TEST_F(ScriptsPlan, AliasesFollowTheirPrinters) {
    // An alias takes over the decision for its printer, even if it was marked to stay itself. The
    // printers are passed once from front to back: in the order P, A, B the removal of P reaches A
    // and then B. In the order B, A, P it turns A over when B has already been passed, so the
    // marks end as "100".
    struct Case {
        const char* name;
        std::vector<InstalledPrinter> printers;
        std::string keepMarks;  // bKeep of each printer after the plan
    } cases[] = {
        {"alias of a printer that goes", {MakePrinter("P", "D", false), MakePrinter("A", "D", true, "p")}, "00"},
        {"alias of a printer that stays", {MakePrinter("P", "D", true), MakePrinter("A", "D", true, "P")}, "11"},
        {"alias chain reached in order",
         {MakePrinter("P", "D", false), MakePrinter("A", "D", true, "P"), MakePrinter("B", "D", true, "A")},
         "000"},
        {"alias chain already passed",
         {MakePrinter("B", "D", true, "A"), MakePrinter("A", "D", true, "P"), MakePrinter("P", "D", false)},
         "100"},
        {"a foreign or removed printer takes no alias along",
         {MakePrinter("P", "D", false, "", true), MakePrinter("Q", "D", false, "", false, true),
          MakePrinter("A", "D", true, "P"), MakePrinter("B", "D", true, "Q")},
         "0011"},
        {"every alias of the name", {MakePrinter("A1", "D", true, "P"), MakePrinter("P", "D", false),
                                     MakePrinter("A2", "D", true, "P", true)},
         "000"},
    };
    for (const Case& c : cases) {
        CUninstallDatabase db;
        // No candidates are needed here. The marks depend on the printers alone, and the plan
        // itself isn't looked at.
        db.printers = c.printers;
        db.BuildPlan();
        std::string marks;
        // BuildPlan writes its decision back into db.printers, so the marks are read from there
        // and not from the case.
        for (const InstalledPrinter& p : db.printers) marks += p.bKeep ? '1' : '0';
        EXPECT_EQ(marks, c.keepMarks) << c.name;
    }
    // An alias turned over counts as a printer that goes.
    CUninstallDatabase db;
    // The alias is marked to stay, yet it ends among the two removed printers. This shows that
    // aliases are settled before the printers are counted.
    db.printers = {MakePrinter("P", "D", false), MakePrinter("A", "D", true, "P")};
    db.BuildPlan();
    EXPECT_EQ(db.nRemovedPrinters, 2);
    EXPECT_EQ(db.nKeptPrinters, 0);
}

TEST_F(ScriptsPlan, WithoutScripts) {
    CUninstallDatabase db;
    db.PrepareCandidates(false);
    db.printers = {MakePrinter("P", "VELMORA Lark", false)};
    db.BuildPlan();
    // There is no Guise profile to add and no script path to name, so only the fixed registry keys
    // are left of the family-wide removal.
    EXPECT_EQ(Lists(db.plan), kFamilyRegistry);
    db.printers[0].bKeep = TRUE;
    db.BuildPlan();
    // A single staying printer holds back the family-wide items, and without profiles there is
    // nothing else that could go.
    EXPECT_EQ(Lists(db.plan), "");
    EXPECT_TRUE(db.bKeepGuise);
}

// Case is ignored in two places: when the driver of a printer is matched to a profile, as "gone"
// to "Gone", and when a protected item is compared, so LARK_UI.DLL keeps lark_ui.dll out of the
// plan.
TEST_F(ScriptsPlan, KeepRemovesItemsIgnoringCase) {
    CUninstallDatabase db;
    db.profiles.push_back(MakeProfile("Gone", DRIVER, "C:\\s\\a.unv", {{LIST_FILES, {"lark_ui.dll", "other.dll"}}}));
    db.profiles.push_back(MakeProfile("Stays", DRIVER, "C:\\s\\a.unv", {{LIST_FILES, {"LARK_UI.DLL"}}}));
    db.PrepareCandidates(false);
    db.printers = {MakePrinter("G", "gone", false), MakePrinter("S", "STAYS", true)};
    db.BuildPlan();
    EXPECT_EQ(Join(db.plan.Files), "other.dll");
    EXPECT_EQ(Join(db.plan.Drivers), "Gone");
}

// Two drivers list one item each in the same list, one leaving and one staying. Files are compared
// by bare name, without directory, drive or "=value", so "C:\WINDOWS\system32\shared_rt.dll"
// equals "shared_rt.dll". Registry items, shortcuts and load/run entries are compared by their
// unquoted fields, while hooks and services need the same text.
TEST_F(ScriptsPlan, ProtectionComparesWhatItemsName) {
    struct Case {
        const char* what;
        int list;
        const char* candidate;  // listed by the driver whose printer goes
        const char* kept;       // listed by the driver whose printer stays
        // For registry items the deltree field does not count, but the value name does: a kept key
        // with an empty value name does not protect its value "Path".
        bool protectedItem;
    } cases[] = {
        {"file with a directory", LIST_FILES, "C:\\WINDOWS\\system32\\shared_rt.dll", "shared_rt.dll", true},
        {"kept file with a directory", LIST_FILES, "shared_rt.dll", "D:\\old\\SHARED_RT.DLL", true},
        {"file with a value", LIST_FILES, "shared_rt.dll=1", "shared_rt.dll", true},
        {"file with a drive only", LIST_FILES, "C:shared_rt.dll", "shared_rt.dll", true},
        {"another file of the same directory", LIST_FILES, "C:\\WINDOWS\\system32\\lark.dll", "shared_rt.dll", false},
        {"quoted registry fields", LIST_REGISTRY_KEYS, "HKLM,\"SOFTWARE\\VELMORA\\Shared\",\"\",1",
         "HKLM,SOFTWARE\\VELMORA\\Shared,,1", true},
        {"registry key whatever its deltree", LIST_REGISTRY_KEYS, "HKLM,\"SOFTWARE\\VELMORA\\Shared\",\"\",1",
         "hklm,\"software\\velmora\\shared\",\"\"", true},
        {"registry value of the kept key", LIST_REGISTRY_KEYS, "HKLM,SOFTWARE\\VELMORA\\Shared,Path",
         "HKLM,SOFTWARE\\VELMORA\\Shared,,1", false},
        {"quoted shortcut fields", LIST_SHORTCUTS, "\"VELMORA Printer\",\"Uninstall\"", "VELMORA Printer,Uninstall",
         true},
        {"program group and its shortcut", LIST_SHORTCUTS, "VELMORA Printer", "VELMORA Printer,Uninstall", false},
        {"quoted load/run fields", LIST_DELETE_LOAD_RUN, "\"Lark Monitor\",\"lark.exe\"", "Lark Monitor,lark.exe",
         true},
        // Hooks are used exactly as written, services by their whole text.
        {"hook fields as written", LIST_HOOKS, "\"lark.dll\",Remove", "lark.dll,Remove", false},
        {"service by its text", LIST_SERVICES, "C:\\x\\LarkSvc", "LarkSvc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUninstallDatabase db;
        // The second item is kept by nobody. It has to remain in every case, which shows that
        // protection takes out the matching item and not the whole list.
        db.profiles.push_back(MakeProfile("Gone", DRIVER, "", {{c.list, {c.candidate, "zz-gone-only"}}}));
        db.profiles.push_back(MakeProfile("Stays", DRIVER, "", {{c.list, {c.kept}}}));
        db.PrepareCandidates(false);
        // The staying printer also keeps the family-wide items away, so the list under test holds
        // nothing but what the two profiles gave.
        db.printers = {MakePrinter("G", "Gone", false), MakePrinter("S", "Stays", true)};
        db.BuildPlan();
        // Protection removes only; what stays keeps its own text.
        EXPECT_EQ(Join(db.plan.List(c.list)),
                  c.protectedItem ? std::string("zz-gone-only") : std::string(c.candidate) + "|zz-gone-only");
    }
}

TEST_F(ScriptsPlan, GuiseProtectionAndKeepGuiseByFileName) {
    // A driver names the Guise program with its directory; the Guise profile takes it
    // out of the candidates all the same.
    CUninstallDatabase db;
    // Both profiles name the same program, one with a directory and in another case. Comparing the
    // texts alone would leave the driver's entry among the candidates.
    db.profiles.push_back(MakeProfile("Lark", DRIVER, "", {{LIST_FILES, {"C:\\Guise\\GUISE32.EXE", "lark.dll"}}}));
    db.profiles.push_back(MakeProfile("Guise", DRIVER, "", {{LIST_FILES, {"guise32.exe"}}}));
    db.PrepareCandidates(false);
    EXPECT_EQ(Join(db.candidates.Files), "lark.dll");

    // The program file in the plan with a directory or a value still names it.
    for (const char* item : {"C:\\Guise\\guise32.exe", "GUISE32.EXE=1", "GUISE32.EXE"}) {
        SCOPED_TRACE(item);
        CUninstallDatabase removing;
        // There is no Guise profile in this database, so nothing takes the program file out of the
        // candidates and it can reach the plan.
        removing.profiles.push_back(MakeProfile("Lark", DRIVER, "", {{LIST_FILES, {item}}}));
        removing.PrepareCandidates(false);
        // The second printer stays and has no profile. It protects nothing, but it prevents the
        // family-wide removal, so the file list is exactly the one item.
        removing.printers = {MakePrinter("L", "Lark", false), MakePrinter("Q", "Other", true)};
        removing.BuildPlan();
        EXPECT_EQ(Join(removing.plan.Files), item);
        // Guise cannot be kept once the plan removes its program file, whichever way the item is
        // written.
        EXPECT_FALSE(removing.bKeepGuise);
    }
}

TEST_F(ScriptsPlan, FamilyWideItemsAreAddedBeforeProtection) {
    // Every printer goes, so the Guise product joins the plan; a catch-all group that
    // lists its program file and the maker's filter key still protects both, and
    // bKeepGuise follows the protected plan.
    CUninstallDatabase db;
    db.profiles.push_back(MakeProfile("Lark", DRIVER, "", {{LIST_FILES, {"lark.dll"}}}));
    db.profiles.push_back(MakeProfile("Guise", DRIVER, "", {{LIST_FILES, {"GUISE32.EXE", "guise.hlp"}}}));
    db.profiles.push_back(MakeProfile("Common", CATCHALL, "",
                                      {{LIST_FILES, {"C:\\Guise\\guise32.exe"}},
                                       {LIST_REGISTRY_KEYS, {"HKLM,SOFTWARE\\VELMORA\\Filters,,1"}}}));
    db.PrepareCandidates(false);
    db.printers = {MakePrinter("L", "Lark", false)};
    db.BuildPlan();
    EXPECT_EQ(db.nKeptPrinters, 0);
    EXPECT_EQ(Join(db.plan.Files), "guise.hlp|lark.dll");
    EXPECT_FALSE(db.plan.RegistryKeys.Contains("HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1"));
    EXPECT_TRUE(db.plan.RegistryKeys.Contains(kOemKey.c_str()));
    EXPECT_TRUE(db.bKeepGuise);
}

TEST_F(ScriptsPlan, ManufacturerOfAWordIsTheLastInTheList) {
    CUninstallDatabase db;
    db.profiles.push_back(MakeProfile("VELMORA", MFG, "", {{LIST_FILES, {"first.dll"}}}));
    db.profiles.push_back(MakeProfile("velmora Extra", MFG, "", {{LIST_FILES, {"last.dll"}}}));
    db.profiles.push_back(MakeProfile("VELMORA Lark", DRIVER, "", {{LIST_FILES, {"lark.dll"}}}));
    db.PrepareCandidates(false);
    // "Velmora Finch" has no profile of its own, so its first word looks for a manufacturer. Both
    // names begin with it and the later one is used: last.dll is protected and first.dll is not.
    db.printers = {MakePrinter("L", "VELMORA Lark", false), MakePrinter("F", "Velmora Finch", true)};
    db.BuildPlan();
    EXPECT_EQ(Join(db.plan.Files), "first.dll|lark.dll");
    EXPECT_EQ(Join(db.keep.Files), "last.dll");
}

TEST_F(ScriptsPlan, GuiseProgramFileDecidesKeepGuise) {
    // The platform decides which program file stands for Guise: GUISEMGR.EXE on platform 0 and
    // GUISE32.EXE on 1 and 2. Removing the other one leaves bKeepGuise set.
    struct Case {
        unsigned platform;
        const char* file;
        bool keepGuise;
    } cases[] = {
        {2, "guise32.exe", false}, {2, "GUISEMGR.EXE", true}, {1, "Guise32.Exe", false},
        {0, "GUISE32.EXE", true},  {0, "guisemgr.exe", false},
    };
    for (const Case& c : cases) {
        vsim::Install(vsim::Machine::Fresh());
        // Set after the fresh machine is installed and before the plan is built, since bKeepGuise
        // depends on the platform of the current machine.
        vsim::Current().system.version.dwPlatformId = c.platform;
        CUninstallDatabase db;
        db.profiles.push_back(MakeProfile("D", DRIVER, "C:\\s\\a.ini", {{LIST_FILES, {c.file}}}));
        db.PrepareCandidates(false);
        // The second printer stays, so any change of bKeepGuise comes from the listed file and not
        // from a family-wide removal.
        db.printers = {MakePrinter("P", "D", false), MakePrinter("Q", "Other", true)};
        db.BuildPlan();
        EXPECT_EQ(db.bKeepGuise != 0, c.keepGuise) << c.platform << " " << c.file;
    }
    EXPECT_STREQ(GuiseProgramFile(false), "GUISE32.EXE");
    EXPECT_STREQ(GuiseProgramFile(true), "GUISEMGR.EXE");
}

TEST_F(ScriptsPlan, FamilyRemovalNamesTheScriptsOfSurvivingProfiles) {
    CUninstallDatabase db;
    db.profiles.push_back(MakeProfile("A", DRIVER, "C:\\one\\Vunz__0N.unv", {}));
    db.profiles.push_back(MakeProfile("B", IGNORE, "C:\\two\\VUNZ__0N.UNV", {}));
    db.profiles.push_back(MakeProfile("C", MFG, "C:\\three\\notes.ini", {}));
    db.profiles.push_back(MakeProfile("D", DRIVER, "C:\\four\\noext", {}));
    db.profiles.push_back(MakeProfile("E", DRIVER, "D:plain.unv", {}));
    db.profiles.push_back(MakeProfile("guise", DRIVER, "C:\\g\\x.txt", {{LIST_SERVICES, {"GuiseSvc"}}}));
    CComponentProfile target;
    target.Files.PushBack("keep.me");
    db.AddFamilyRemoval(target);
    EXPECT_EQ(Join(target.Files), "keep.me|Vunz__0N.unv|VUNZ__0N.UNV|plain.unv");
    EXPECT_EQ(Join(target.Services), "GuiseSvc");
    EXPECT_EQ(Join(target.Drivers), "guise");
    EXPECT_EQ(std::string("RegistryKeys=") + Join(target.RegistryKeys),
              "RegistryKeys=" + kOemKey + "|" + kVsr32Key + "|" +
              "HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1|HKLM,\"SOFTWARE\\VELMORA\",\"\",0");
}

TEST_F(ScriptsPlan, ProtectedGroupsAndBuildCandidates) {
    CUninstallDatabase db;
    CComponentProfile target;
    // A leftover item shows that BuildCandidates empties its target even when it returns false for
    // lack of profiles.
    target.Files.PushBack("stale");
    EXPECT_FALSE(db.BuildCandidates(target));
    EXPECT_EQ(target.Files.Count(), 0u);

    db.profiles.push_back(MakeProfile("Ign", IGNORE, "", {{LIST_FILES, {"ign.dll"}}}));
    db.profiles.push_back(MakeProfile("All", CATCHALL, "", {{LIST_FILES, {"all.dll"}}}));
    db.profiles.push_back(MakeProfile("Drv", DRIVER, "", {{LIST_FILES, {"drv.dll", "ign.dll", "all.dll"}}}));
    EXPECT_TRUE(db.BuildCandidates(target));
    // An ignore profile gives no candidates, so "Ign" is missing among the drivers. Its ign.dll is
    // present all the same because the driver profile lists it too, and taking it out is left to
    // BuildPlan.
    EXPECT_EQ(Lists(target), "Files=all.dll|drv.dll|ign.dll Drivers=All|Drv");
    // The profile list is normalised on the way.
    EXPECT_STREQ(db.profiles[0].szName, "All");

    db.PrepareCandidates(false);
    db.printers = {MakePrinter("P", "Drv", false), MakePrinter("Q", "Ign", true)};
    db.BuildPlan();
    // Of the three files, all.dll is protected by the catch-all group and ign.dll by the ignore
    // profile, which leaves drv.dll. The driver "All" goes out in the same way.
    EXPECT_EQ(Lists(db.plan), "Files=drv.dll Drivers=Drv");
}

TEST(ScriptsProfile, UnionAndSubtractCoverEveryList) {
    CComponentProfile a, b;
    CopyText(a.szName, "A");
    a.bCatchAll = TRUE;
    // Fills every list by index, so a list that is left out of the union, the subtraction or the
    // clearing fails here under its own name.
    for (int i = 0; i < LIST_COUNT; ++i) {
        a.List(i).PushBack("x" + std::to_string(i));
        b.List(i).PushBack("y" + std::to_string(i));
        b.List(i).PushBack("X" + std::to_string(i));
    }
    // "X0" equals "x0" except for case, so the union of list 0 is x0|y0: the spelling already in
    // the target stays and only y0 is new.
    a.UnionProfile(b);
    // A union changes lists only. The name and the flags of the target remain, so a merged profile
    // keeps its own identity.
    EXPECT_STREQ(a.szName, "A");
    EXPECT_TRUE(a.bCatchAll);
    for (int i = 0; i < LIST_COUNT; ++i) {
        EXPECT_EQ(Join(a.List(i)), "x" + std::to_string(i) + "|y" + std::to_string(i)) << CComponentProfile::ListName(i);
        // The source still has both of its items, so one profile can be added to several targets.
        EXPECT_EQ(b.List(i).Count(), 2u);
    }
    CComponentProfile c;
    for (int i = 0; i < LIST_COUNT; ++i) c.List(i).PushBack("Y" + std::to_string(i));
    // Takes out y0 although it is written "Y0" here, and leaves x0, so subtraction follows the
    // same rule on case as the union.
    a.SubtractProfile(c);
    for (int i = 0; i < LIST_COUNT; ++i) EXPECT_EQ(Join(a.List(i)), "x" + std::to_string(i));

    a.Clear();
    EXPECT_STREQ(a.szName, "");
    EXPECT_FALSE(a.bCatchAll);
    for (int i = 0; i < LIST_COUNT; ++i) EXPECT_EQ(a.List(i).Count(), 0u);
}

TEST(ScriptsProfile, AddRegistryLine) {
    // A null and an empty value name give the same item, with an empty quoted field. The last
    // field is 1 when deltree is set and 0 otherwise.
    struct Case {
        HKEY root;
        std::string subkey;
        const char* value;
        bool deltree;
        // A line is refused for a root without a short name in this format, for an empty subkey
        // and for excessive length: 250 characters of subkey make an item of 262 with root, quotes
        // and commas.
        const char* item;  // null: refused
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\VELMORA\\Filters", nullptr, true, "HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1"},
        {HKEY_CLASSES_ROOT, "CLSID\\{x}", "", false, "HKCR,\"CLSID\\{x}\",\"\",0"},
        {HKEY_CURRENT_USER, "Software\\V", "Settings", false, "HKCU,\"Software\\V\",\"Settings\",0"},
        {HKEY_USERS, ".DEFAULT\\V", "a b", true, "HKU,\".DEFAULT\\V\",\"a b\",1"},
        {reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000005u)), "X", "", false, nullptr},
        {HKEY_LOCAL_MACHINE, "", "v", false, nullptr},
        {HKEY_LOCAL_MACHINE, std::string(250, 'k'), "", false, nullptr},
    };
    for (const Case& c : cases) {
        // A new profile for every case, so the list holds the one line just added, or nothing
        // after a refusal.
        CComponentProfile p;
        EXPECT_EQ(p.AddRegistryLine(c.root, c.subkey.c_str(), c.value, c.deltree), c.item != nullptr) << c.subkey;
        EXPECT_EQ(Join(p.RegistryKeys), c.item ? c.item : "") << c.subkey;
    }
}

// The shortcut decision for a selection: rows per chosen printer, halved, at most 1.
TEST(RemovalRequestTest, ShortcutsGoForSmallSelectionsOfFewRows) {
    struct Case {
        int listed, chosen;
        bool go;
    } const cases[] = {
        {0, 0, true},  {3, 0, true},  {4, 0, false}, {1, 1, true},  {3, 1, true},
        {4, 1, false}, {6, 2, true},  {7, 2, true},  {8, 2, false}, {8, 3, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.go, ShortcutsGoFor(c.listed, c.chosen)) << c.listed << " listed, " << c.chosen << " chosen";
        std::vector<size_t> chosen;
        for (int i = 0; i < c.chosen; ++i) chosen.push_back(size_t(i));
        EXPECT_EQ(c.go, RemovalRequest(chosen, c.listed, 0).RemovesShortcuts());
    }
    // Positions come sorted and once each; a printer that stays leaves the decision as
    // the user's selection made it.
    const RemovalRequest r({5, 1, 5, 3}, 12, 2);
    EXPECT_EQ((std::vector<size_t>{1, 3, 5}), r.Chosen());
    EXPECT_FALSE(r.RemovesShortcuts());
    const RemovalRequest less = r.Without(3);
    EXPECT_EQ((std::vector<size_t>{1, 5}), less.Chosen());
    EXPECT_FALSE(less.Chooses(3));
    EXPECT_EQ(r.RemovesShortcuts(), less.RemovesShortcuts());
    EXPECT_EQ(2, less.ModelVariant());
}
