// The registry step on simulated machines of every platform: the order of the items,
// key trees, plain key deletions (only keys without subkeys, on 9x too), values, the
// items passed over (other roots, short items, empty subkeys), the fixed program-groups
// key, and DeleteKeyTree on its own.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "core/flavour.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/registry.h"
#include "removal/steps.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace {

class RegistryStep : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { Use(GetParam()); }

    void Use(const std::string& version) {
        fixtures::UseMachine(version);
        setup_ = std::make_unique<fixtures::RemovalSetup>();
    }
    vsim::RegistryState& Reg() { return vsim::Current().registry; }
    // Runs the step on these items.
    void Run(const std::vector<std::string>& items) {
        for (const std::string& item : items) ASSERT_TRUE(setup_->Plan().RegistryKeys.PushBack(item)) << item;
        RemoveRegistryEntries(setup_->ctx);
    }
    // A key with a subkey and a deeper one below it: HKLM\SOFTWARE\V\Sub\Leaf.
    void MakeTree() {
        Reg().CreateKey("HKLM\\SOFTWARE\\V\\Sub\\Leaf");
        Reg().SetString("HKLM\\SOFTWARE\\V", "Data", "1");
    }

    std::unique_ptr<fixtures::RemovalSetup> setup_;
};

// Every platform branch that has the machine's roots (Win32s has HKEY_CLASSES_ROOT only).
// The family's OEM key as an item, without its Deltree field's value.
const std::string kOemItem = "HKLM,\"SOFTWARE\\VELMORA\\OEM" + std::string(flavour::kSuffix) + "\",\"\",";

const std::vector<std::string> kPlatforms = {"95", "98", "Me", "NT3", "NT4", "2000", "XP", "Vista", "10"};

TEST_P(RegistryStep, SubkeysGoBeforeTheirKeysSoBothPlainDeletionsSucceed) {
    MakeTree();
    Reg().DeleteTree("HKLM\\SOFTWARE\\V\\Sub\\Leaf");
    // Listed parent first: the step sorts and reverses, so the subkey goes first.
    Run({"HKLM,\"SOFTWARE\\V\",\"\",0", "HKLM,\"SOFTWARE\\V\\Sub\",\"\",0"});
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\V\\Sub"));
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\V"));
    EXPECT_TRUE(Reg().Exists("HKLM\\SOFTWARE"));
    EXPECT_EQ("HKLM,\"SOFTWARE\\V\\Sub\",\"\",0|HKLM,\"SOFTWARE\\V\",\"\",0", Join(setup_->Plan().RegistryKeys));
}

struct KeyCase {
    const char* name;
    const char* item;
    bool keyGoes;  // HKLM\SOFTWARE\V, which has subkeys
};

// Deltree beginning with "1" takes the tree; without it a key with subkeys stays on
// every platform (on 9x the plain platform deletion would have taken the tree).
const KeyCase kKeyCases[] = {
    {"DeltreeOne", "HKLM,\"SOFTWARE\\V\",\"\",1", true},
    {"DeltreeOneWithMore", "HKLM,SOFTWARE\\V,,1,extra", true},
    {"DeltreeQuoted", "HKLM,\"SOFTWARE\\V\",\"\",\"1\"", true},
    {"DeltreeZero", "HKLM,\"SOFTWARE\\V\",\"\",0", false},
    {"DeltreeEmpty", "HKLM,\"SOFTWARE\\V\",\"\",", false},
    {"DeltreeMissing", "HKLM,\"SOFTWARE\\V\",\"\"", false},
    {"DeltreeOther", "HKLM,\"SOFTWARE\\V\",\"\",yes", false},
};

TEST_P(RegistryStep, ATreeGoesOnlyWithDeltree) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        Use(GetParam());
        MakeTree();
        Run({c.item});
        EXPECT_EQ(!c.keyGoes, Reg().Exists("HKLM\\SOFTWARE\\V"));
        EXPECT_EQ(!c.keyGoes, Reg().Exists("HKLM\\SOFTWARE\\V\\Sub\\Leaf"));
    }
}

TEST_P(RegistryStep, AKeyWithoutSubkeysGoesWithoutDeltree) {
    MakeTree();
    Run({"HKLM,\"SOFTWARE\\V\\Sub\\Leaf\",\"\",0"});
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\V\\Sub\\Leaf"));
    EXPECT_TRUE(Reg().Exists("HKLM\\SOFTWARE\\V\\Sub"));
}

TEST_P(RegistryStep, TheMakersKeyStaysWhileAnotherProductsKeyIsUnderIt) {
    // What the family-wide removal queues when no printer of the family stays.
    Reg().CreateKey(std::string("HKLM\\") + flavour::kOemPathsKey);
    Reg().CreateKey("HKLM\\SOFTWARE\\VELMORA\\Filters\\F1");
    Reg().CreateKey("HKLM\\SOFTWARE\\VELMORA\\Scanner");
    Run({kOemItem + "1", "HKLM,\"SOFTWARE\\VELMORA\\VSR32_" + std::string(flavour::kSuffix) + "\",\"\",1",
         "HKLM,\"SOFTWARE\\VELMORA\\Filters\",\"\",1", "HKLM,\"SOFTWARE\\VELMORA\",\"\",0"});
    EXPECT_EQ(std::vector<std::string>{"Scanner"}, Reg().Subkeys("HKLM\\SOFTWARE\\VELMORA"));

    Use(GetParam());
    Reg().CreateKey(std::string("HKLM\\") + flavour::kOemPathsKey);
    Run({kOemItem + "1", "HKLM,\"SOFTWARE\\VELMORA\",\"\",0"});
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\VELMORA"));
}

TEST_P(RegistryStep, AValueNameDeletesTheValueAndKeepsTheKey) {
    Reg().SetString("HKCU\\Software\\V\\Settings", "Window", "0 0 640 480");
    Reg().SetString("HKCU\\Software\\V\\Settings", "Other", "x");
    Run({"HKCU,\"Software\\V\\Settings\",\"Window\""});
    EXPECT_TRUE(Reg().Exists("HKCU\\Software\\V\\Settings"));
    EXPECT_FALSE(Reg().HasValue("HKCU\\Software\\V\\Settings", "Window"));
    EXPECT_TRUE(Reg().HasValue("HKCU\\Software\\V\\Settings", "Other"));
}

TEST_P(RegistryStep, EachRootNameReachesItsRoot) {
    Reg().CreateKey("HKLM\\SOFTWARE\\Vl");
    Reg().CreateKey("HKCR\\Vel.Document");
    Reg().CreateKey("HKCU\\Software\\Vc");
    Reg().CreateKey("HKU\\.DEFAULT\\Software\\Vu");
    Run({"hklm,SOFTWARE\\Vl,,0", "HkCr,Vel.Document,,0", "HKCU,Software\\Vc,,0", "hku,.DEFAULT\\Software\\Vu,,0"});
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\Vl"));
    EXPECT_FALSE(Reg().Exists("HKCR\\Vel.Document"));
    EXPECT_FALSE(Reg().Exists("HKCU\\Software\\Vc"));
    EXPECT_FALSE(Reg().Exists("HKU\\.DEFAULT\\Software\\Vu"));
}

// Items that must change nothing at all: other roots, fewer than three fields, a Sub
// Key that names the root itself (a tree deletion of it would empty the hive).
TEST_P(RegistryStep, ItemsPassedOverChangeNothing) {
    MakeTree();
    Reg().SetString("HKCU\\Software\\V", "Window", "1");
    Reg().SetString("HKCU", "RootValue", "1");
    const nlohmann::json before = vsim::Current().ToJson();
    Run({"HKEY_LOCAL_MACHINE,\"SOFTWARE\\V\",\"\",1", "HKLM,\"SOFTWARE\\V\"", "HKLM", "HKXX,SOFTWARE\\V,,1",
         "HKLM,\"\",\"\",1", "HKLM,,,1", "HKCU,\"\",\"\",1", "HKCU,\\,\"\",1", "HKCU,\"\\\\\",,1",
         "HKCU,\"\",\"RootValue\"", "HKCU,,RootValue", "HKU,,,1", "HKCR,\"\",\"\",1",
         "HKLM,\"SOFTWARE\\V\" ,\"\",1", " HKLM,\"SOFTWARE\\V\",\"\",1"});
    EXPECT_EQ(std::vector<std::string>{}, vsim::DiffJson(before, vsim::Current().ToJson()));
}

TEST_P(RegistryStep, AnItemLongerThanTheWorkTextIsNotCut) {
    // Cut to 255 characters, the item would name the key "SOFTWARE\V".
    std::string item = "HKLM,SOFTWARE\\V,,1," + std::string(240, '0');
    ASSERT_EQ(259u, item.size());
    MakeTree();
    Run({item});
    EXPECT_TRUE(Reg().Exists("HKLM\\SOFTWARE\\V\\Sub\\Leaf"));
}

TEST_P(RegistryStep, TheSameKeyQueuedTwiceIsOneItem) {
    const std::string key = "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
                            "Version-3\\Velmora Laser 5\",\"\",0";
    Reg().CreateKey("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\"
                    "Velmora Laser 5");
    // The driver step records the drivers it deleted; their keys are the family's own.
    setup_->ctx.Outcome().Removed(ItemKind::Driver, "Velmora Laser 5 (Windows NT x86)");
    Run({key, key, "hklm,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
                   "Version-3\\Velmora Laser 5\",\"\",0"});
    EXPECT_EQ(key, Join(setup_->Plan().RegistryKeys));
    EXPECT_FALSE(Reg().Exists("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
                              "Version-3\\Velmora Laser 5"));
}

TEST_P(RegistryStep, TheProgramGroupsKeyGoesFirstWhenEmpty) {
    // Deleted before the items, it no longer keeps its parent.
    Reg().CreateKey(std::string("HKLM\\") + flavour::kProgramGroupsKey);
    Run({kOemItem + "0"});
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\VELMORA\\OEM" + std::string(flavour::kSuffix)));
    EXPECT_TRUE(Reg().Exists("HKLM\\SOFTWARE\\VELMORA"));

    Use(GetParam());
    Reg().CreateKey(std::string("HKLM\\") + flavour::kProgramGroupsKey + "\\Velmora Tools");
    Run({});
    EXPECT_TRUE(Reg().Exists(std::string("HKLM\\") + flavour::kProgramGroupsKey + "\\Velmora Tools"));
}

TEST_P(RegistryStep, ThePrinterTracesQueuedOnWindows9xGoKeyAfterSubkey) {
    const std::string printer = "HKLM\\System\\CurrentControlSet\\control\\Print\\Printers\\Velmora Laser";
    Reg().SetString(printer + "\\PrinterDriverData", "UniqueID", "{1}");
    // The printer of the inventory that the printer step deleted.
    InstalledPrinter record;
    std::strcpy(record.szPrinterName, "Velmora Laser");
    record.bRemoved = TRUE;
    setup_->database.printers.push_back(record);
    // As printer deletion appends them: subkey first, then the printer's key.
    Run({"HKLM,\"System\\CurrentControlSet\\control\\Print\\Printers\\Velmora Laser\\PrinterDriverData\",\"\"",
         "HKLM,\"System\\CurrentControlSet\\control\\Print\\Printers\\Velmora Laser\",\"\""});
    EXPECT_FALSE(Reg().Exists(printer));
    EXPECT_TRUE(Reg().Exists("HKLM\\System\\CurrentControlSet\\control\\Print\\Printers"));
}

INSTANTIATE_TEST_SUITE_P(Platforms, RegistryStep, ::testing::ValuesIn(kPlatforms));

TEST(RegistryStepTable, TheThreeStepsOfTheFamilyAreBound) {
    const RemovalSteps& steps = DefaultRemovalSteps();
    EXPECT_EQ(&RemoveRegistryEntries, steps.RemoveRegistryEntries);
    EXPECT_NE(nullptr, steps.RemoveIniEntries);
    EXPECT_NE(nullptr, steps.RemoveLoadRunEntries);
}

// --- Win32s: HKEY_CLASSES_ROOT is the one root ---

TEST(RegistryStepWin32s, ClassesItemsGoAndTheOtherRootsAreNotThere) {
    fixtures::UseMachine("Win32s");
    fixtures::RemovalSetup setup;
    vsim::RegistryState& reg = vsim::Current().registry;
    reg.CreateKey("HKCR\\Vel.Document\\shell\\open");
    reg.CreateKey("HKCR\\Vel.Other");
    reg.CreateKey("HKCR\\Vel.Third");
    setup.Plan().RegistryKeys.PushBack("HKCR,Vel.Document,,1");
    setup.Plan().RegistryKeys.PushBack("HKCR,Vel.Other,,0");
    setup.Plan().RegistryKeys.PushBack("HKLM,SOFTWARE\\Classes\\Vel.Third,,1");
    RemoveRegistryEntries(setup.ctx);
    EXPECT_FALSE(reg.Exists("HKCR\\Vel.Document"));
    EXPECT_FALSE(reg.Exists("HKCR\\Vel.Other"));
    EXPECT_TRUE(reg.Exists("HKCR\\Vel.Third"));
}

// --- DeleteKeyTree on its own ---

class KeyTree : public ::testing::Test {
protected:
    void SetUp() override { fixtures::UseMachine("10"); }
    vsim::RegistryState& Reg() { return vsim::Current().registry; }
};

TEST_F(KeyTree, DeletesEveryLevelAndSaysSo) {
    for (const char* sub : {"A\\A1\\A11", "A\\A2", "B", "C\\C1"}) Reg().CreateKey(std::string("HKCU\\Software\\V\\") + sub);
    Reg().SetString("HKCU\\Software\\V\\A\\A2", "x", "1");
    EXPECT_TRUE(DeleteKeyTree(HKEY_CURRENT_USER, "Software\\V"));
    EXPECT_FALSE(Reg().Exists("HKCU\\Software\\V"));
    EXPECT_TRUE(Reg().Exists("HKCU\\Software"));
    // A trailing backslash names the same key.
    Reg().CreateKey("HKCU\\Software\\W\\X");
    EXPECT_TRUE(DeleteKeyTree(HKEY_CURRENT_USER, "Software\\W\\"));
    EXPECT_FALSE(Reg().Exists("HKCU\\Software\\W"));
}

TEST_F(KeyTree, AMissingKeyIsFalse) { EXPECT_FALSE(DeleteKeyTree(HKEY_CURRENT_USER, "Software\\NoSuchKey")); }

TEST_F(KeyTree, NeverARoot) {
    Reg().CreateKey("HKCU\\Software\\V");
    const nlohmann::json before = vsim::Current().ToJson();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS, HKEY_CLASSES_ROOT}) {
        EXPECT_FALSE(DeleteKeyTree(root, ""));
        EXPECT_FALSE(DeleteKeyTree(root, nullptr));
        EXPECT_FALSE(DeleteKeyTree(root, "\\"));
        EXPECT_FALSE(DeleteKeyWithoutSubkeys(root, ""));
    }
    EXPECT_EQ(std::vector<std::string>{}, vsim::DiffJson(before, vsim::Current().ToJson()));
}

TEST_F(KeyTree, ASubkeyWhosePathDoesNotFitStaysWithItsParents) {
    const std::string longName(250, 'L');
    Reg().CreateKey("HKCU\\Software\\V\\" + longName + "\\Deeper");
    Reg().CreateKey("HKCU\\Software\\V\\A\\A1");
    Reg().CreateKey("HKCU\\Software\\V\\Z");
    EXPECT_FALSE(DeleteKeyTree(HKEY_CURRENT_USER, "Software\\V"));
    EXPECT_EQ(std::vector<std::string>{longName}, Reg().Subkeys("HKCU\\Software\\V"));
    EXPECT_TRUE(Reg().Exists("HKCU\\Software\\V\\" + longName + "\\Deeper"));
}

TEST_F(KeyTree, AMachineClassGoesThroughTheMergedClassesView) {
    // From Windows 2000 on HKEY_CLASSES_ROOT is a merged view; a class the user has no
    // key of is the machine's.
    Reg().CreateKey("HKLM\\SOFTWARE\\Classes\\Vel.Document\\shell\\print");
    Reg().CreateKey("HKLM\\SOFTWARE\\Classes\\Vel.Document\\DefaultIcon");
    EXPECT_TRUE(DeleteKeyTree(HKEY_CLASSES_ROOT, "Vel.Document"));
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\Classes\\Vel.Document"));
}

TEST(KeyTree9x, ATreeGoesOnWindows9xWhereTheKeyWouldTakeItsSubkeys) {
    fixtures::UseMachine("98");
    vsim::RegistryState& reg = vsim::Current().registry;
    reg.CreateKey("HKLM\\SOFTWARE\\V\\A\\A1");
    EXPECT_FALSE(DeleteKeyWithoutSubkeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\V"));
    EXPECT_TRUE(reg.Exists("HKLM\\SOFTWARE\\V\\A\\A1"));
    EXPECT_TRUE(DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\V"));
    EXPECT_FALSE(reg.Exists("HKLM\\SOFTWARE\\V"));
}

}  // namespace

namespace {

// A script that names Windows' own keys beside the family's: Windows' keys stay, each
// recorded as part of Windows, and the family's go.
TEST_P(RegistryStep, WindowsOwnKeysStayWhateverTheItemSays) {
    Reg().CreateKey("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    Reg().CreateKey("HKLM\\SOFTWARE\\VELMORA\\LarkSE");
    Reg().CreateKey("HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler");
    Reg().CreateKey("HKCR\\.txt");
    Run({"HKLM,SOFTWARE,\"\",1", "HKLM,SOFTWARE\\,\"\",1", "HKLM,SOFTWARE\\Microsoft,,1",
         "HKLM,SYSTEM\\CurrentControlSet\\Services\\Spooler,,1", "HKCR,.txt,,1", "HKLM,SOFTWARE\\VELMORA\\LarkSE,,1"});
    EXPECT_TRUE(Reg().Exists("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_TRUE(Reg().Exists("HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler"));
    EXPECT_TRUE(Reg().Exists("HKCR\\.txt"));
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\VELMORA\\LarkSE"));
    const CRemovalOutcome& outcome = setup_->ctx.Outcome();
    for (const char* key : {"HKLM\\SOFTWARE", "HKLM\\SOFTWARE\\", "HKLM\\SOFTWARE\\Microsoft",
                            "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler", "HKCR\\.txt"}) {
        const OutcomeEntry* e = outcome.Find(ItemKind::RegistryKey, key);
        ASSERT_NE(nullptr, e) << key;
        EXPECT_EQ(KeptReason::PartOfWindows, e->reason) << key;
    }
    // A refusal is the script's fault, not a removal that failed.
    EXPECT_TRUE(outcome.Complete());
    EXPECT_EQ(5u, outcome.RefusedAsWindows().size());
}

}  // namespace

namespace {

// A tree that holds what a staying printer keeps stays whole, and the record names the
// kept item; a tree beside it goes. A key deletion that would take a kept value stays too.
TEST_P(RegistryStep, AKeyThatHoldsAKeptItemStays) {
    Reg().CreateKey("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options");
    Reg().CreateKey("HKLM\\SOFTWARE\\VELMORA\\Ostrel");
    Reg().SetString("HKCU\\Software\\VELMORA\\LarkSE", "Settings", "A4");
    const std::string kept = "HKLM,SOFTWARE\\VELMORA\\LarkSE,\"\",1";
    setup_->database.keep.RegistryKeys.PushBack(kept);
    setup_->database.keep.RegistryKeys.PushBack("HKCU,Software\\VELMORA\\LarkSE,\"Settings\"");
    Run({"HKLM,SOFTWARE\\VELMORA,\"\",1", "HKLM,SOFTWARE\\VELMORA\\Ostrel,\"\",1",
         "HKCU,Software\\VELMORA\\LarkSE,\"\",0"});
    EXPECT_TRUE(Reg().Exists("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options"));
    EXPECT_FALSE(Reg().Exists("HKLM\\SOFTWARE\\VELMORA\\Ostrel"));
    EXPECT_TRUE(Reg().HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Settings"));
    const OutcomeEntry* e = setup_->ctx.Outcome().Find(ItemKind::RegistryKey, "HKLM\\SOFTWARE\\VELMORA");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(KeptReason::HoldsOthers, e->reason);
    EXPECT_EQ(kept, e->detail);
    EXPECT_TRUE(setup_->ctx.Outcome().Complete());
}

}  // namespace
