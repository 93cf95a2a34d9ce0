// The start-up-entry step: the Run key's value by its name on every platform but
// Win32s, the items passed over (a value name that would be the key's default value,
// a Run key path that the text lookup does not give), and on Win32s the word removed
// from WIN.INI's "load=" line, left alone when the line may be longer than was read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/startup_entries.h"
#include "resources/resource.h"
#include "support/sim_fixtures.h"

namespace {

constexpr char kRunKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunValues : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        fixtures::UseMachine(GetParam());
        setup_ = std::make_unique<fixtures::RemovalSetup>();
        Reg().SetString(kRunKey, "Tool Starter", "\"C:\\Program Files\\Velmora\\vtool.exe\" /min");
        Reg().SetString(kRunKey, "Other", "other.exe");
        Reg().SetString(kRunKey, "", "default");
    }
    vsim::RegistryState& Reg() { return vsim::Current().registry; }
    void Run(const std::vector<std::string>& items) {
        for (const std::string& item : items) ASSERT_TRUE(setup_->Plan().DeleteLoadRun.PushBack(item)) << item;
        RemoveLoadRunEntries(setup_->ctx);
    }
    std::unique_ptr<fixtures::RemovalSetup> setup_;
};

TEST_P(RunValues, TheValueGoesWhenItStartsTheItemsProgram) {
    Run({"Tool Starter,VTOOL"});
    EXPECT_EQ((std::vector<std::string>{"Other", ""}), Reg().ValueNames(kRunKey));
    ASSERT_NE(nullptr, setup_->ctx.Outcome().Find(ItemKind::StartupEntry, "Tool Starter"));
}

// A value of that name that starts another program is that program's: it stays, and the
// record says it was another's.
TEST_P(RunValues, AnotherProgramsValueOfThatNameStays) {
    Reg().SetString(kRunKey, "Status Monitor", "C:\\Program Files\\Contoso\\cstatus.exe");
    Run({"\"Status Monitor\",\"larkstat.exe\""});
    EXPECT_EQ("C:\\Program Files\\Contoso\\cstatus.exe", Reg().GetString(kRunKey, "Status Monitor"));
    const OutcomeEntry* e = setup_->ctx.Outcome().Find(ItemKind::StartupEntry, "Status Monitor");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(KeptReason::HoldsOthers, e->reason);
    EXPECT_TRUE(setup_->ctx.Outcome().Complete());
}

TEST(StartupCommands, ACommandNamesItsProgramFileWhole) {
    const struct {
        const char* command;
        const char* program;
        bool names;
    } cases[] = {
        {"larkstat.exe", "larkstat.exe", true},
        {"C:\\Program Files\\VELMORA\\LARKSTAT.EXE /s", "larkstat.exe", true},
        {"\"C:\\Program Files\\VELMORA\\larkstat.exe\" /s", "C:\\Other\\larkstat.exe", true},
        {"C:\\X\\larkstat.exe", "LARKSTAT", true},
        {"rundll32.exe C:\\X\\larkstat.dll,Start", "larkstat", false},
        {"C:\\X\\cstatus.exe", "larkstat.exe", false},
        {"C:\\X\\mylarkstat.exe", "larkstat.exe", false},
        {"C:\\X\\larkstat.exe.old", "larkstat.exe", false},
        {"C:\\larkstat.exe\\other.exe", "larkstat.exe", false},
        {"", "larkstat.exe", false},
        {"larkstat.exe", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.names, CommandNamesProgram(c.command, c.program)) << c.command << " / " << c.program;
}

TEST_P(RunValues, QuotesAroundBothFieldsAreRemoved) {
    Run({"\"Tool Starter\",\"VTOOL\""});
    EXPECT_FALSE(Reg().HasValue(kRunKey, "Tool Starter"));
}

TEST_P(RunValues, ItemsPassedOver) {
    // One field, an empty field, and fields that are only quotes: the last would
    // otherwise name the key's default value.
    Run({"Tool Starter", "Tool Starter,", ",VTOOL", "\"\",VTOOL", "\"\",\"\"", "Tool Starte,VTOOL"});
    EXPECT_EQ((std::vector<std::string>{"Tool Starter", "Other", ""}), Reg().ValueNames(kRunKey));
}

TEST_P(RunValues, RemoveStartupEntrySaysWhetherAValueWent) {
    EXPECT_TRUE(RemoveStartupEntry(setup_->ctx, "Tool Starter", "VTOOL"));
    EXPECT_FALSE(RemoveStartupEntry(setup_->ctx, "Tool Starter", "VTOOL"));
    EXPECT_FALSE(RemoveStartupEntry(setup_->ctx, "", "VTOOL"));
    EXPECT_TRUE(Reg().HasValue(kRunKey, ""));
}

TEST_P(RunValues, WithoutTheRunKeysPathNothingIsDeleted) {
    // Text 51 redirected into an INI file that does not hold it reads as empty; opened
    // with an empty path, the key would be HKEY_LOCAL_MACHINE itself.
    vsim::Ui().stringOverrides[IDS_RUN_KEY] = "@nosuch.ini@Keys@Run";
    Reg().SetString("HKLM", "Tool Starter", "x");
    EXPECT_FALSE(RemoveStartupEntry(setup_->ctx, "Tool Starter", "VTOOL"));
    EXPECT_TRUE(Reg().HasValue("HKLM", "Tool Starter"));
    EXPECT_TRUE(Reg().HasValue(kRunKey, "Tool Starter"));
}

TEST_P(RunValues, TheRunKeysPathComesFromTheTextLookup) {
    vsim::Ui().stringOverrides[IDS_RUN_KEY] = "SOFTWARE\\Velmora\\Run";
    Reg().SetString("HKLM\\SOFTWARE\\Velmora\\Run", "Tool Starter", "vtool.exe");
    EXPECT_TRUE(RemoveStartupEntry(setup_->ctx, "Tool Starter", "VTOOL"));
    EXPECT_FALSE(Reg().HasValue("HKLM\\SOFTWARE\\Velmora\\Run", "Tool Starter"));
    EXPECT_TRUE(Reg().HasValue(kRunKey, "Tool Starter"));
}

TEST_P(RunValues, WinIniIsNotTouched) {
    const std::string before = vsim::Current().files.Read(vsim::FsWindowsDirectory(vsim::Current()) + "\\win.ini");
    Run({"Tool Starter,VTOOL"});
    EXPECT_EQ(before, vsim::Current().files.Read(vsim::FsWindowsDirectory(vsim::Current()) + "\\win.ini"));
}

INSTANTIATE_TEST_SUITE_P(Platforms, RunValues,
                         ::testing::Values("95", "98", "Me", "NT3", "NT4", "2000", "XP", "Vista", "10"));

// --- Win32s: the words of WIN.INI's load= line ---

struct LoadCase {
    const char* name;
    std::string before;  // the load= value
    const char* command;
    std::string after;   // the value afterwards
    bool changed;
};

const LoadCase kLoadCases[] = {
    // Lower case throughout; the blank before the removed word stays.
    {"LastWord", "QUICKSTART vtool", "VTOOL", "quickstart ", true},
    {"FirstWordAndItsBlank", "vtool quickstart", "VTool", "quickstart", true},
    {"MiddleWord", "a vtool b", "vtool", "a b", true},
    {"OnlyWord", "VTOOL", "vtool", "", true},
    {"NotAfterABlank", "myvtool", "VTOOL", "myvtool", false},
    {"NotBeforeABlank", "vtoolx quickstart", "VTOOL", "vtoolx quickstart", false},
    {"TheWholeWordAfterAPartOne", "myvtool vtool", "VTOOL", "myvtool ", true},
    {"Missing", "quickstart", "VTOOL", "quickstart", false},
    {"EmptyLine", "", "VTOOL", "", false},
    {"LongestLineRead", std::string(248, 'p') + " vtool", "VTOOL", std::string(248, 'p') + " ", true},
    // A line that fills what is read may go on beyond it: it is not written back.
    {"FillsTheBuffer", std::string(249, 'p') + " vtool", "VTOOL", std::string(249, 'p') + " vtool", false},
    {"LongerThanTheBuffer", "vtool " + std::string(300, 'p'), "VTOOL", "vtool " + std::string(300, 'p'), false},
};

class LoadLine : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override {
        fixtures::UseMachine("Win32s");
        setup_ = std::make_unique<fixtures::RemovalSetup>();
    }
    std::unique_ptr<fixtures::RemovalSetup> setup_;
};

TEST_P(LoadLine, TheWordGoesFromTheLine) {
    const LoadCase& c = GetParam();
    vsim::Current().files.PutFile("C:\\windows\\win.ini",
                                  "[windows]\r\nload=" + c.before + "\r\nrun=vtool\r\n[Vel]\r\nload=vtool\r\n");
    EXPECT_EQ(c.changed, RemoveStartupEntry(setup_->ctx, "Tool Starter", c.command));
    EXPECT_EQ("[windows]\r\nload=" + c.after + "\r\nrun=vtool\r\n[Vel]\r\nload=vtool\r\n",
              vsim::Current().files.Read("C:\\windows\\win.ini"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadLine, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

TEST(LoadLineStep, TheStepRemovesEachItemsWordAndNoRunValue) {
    fixtures::UseMachine("Win32s");
    fixtures::RemovalSetup setup;
    vsim::Current().files.PutFile("C:\\windows\\win.ini", "[windows]\r\nload=vtool quickstart vmon\r\n");
    setup.Plan().DeleteLoadRun.PushBack("\"Tool Starter\",\"VTOOL\"");
    setup.Plan().DeleteLoadRun.PushBack("Monitor,vmon");
    setup.Plan().DeleteLoadRun.PushBack("\"\",quickstart");
    RemoveLoadRunEntries(setup.ctx);
    // "" is present before the quotes go; the display name is not used on Win32s.
    EXPECT_EQ("[windows]\r\nload=\r\n", vsim::Current().files.Read("C:\\windows\\win.ini"));
}

}  // namespace
