// The INI step: which line of a section an entry names (only at the beginning of a line,
// never a comment, never across sections), the whole line removed with its line end, the
// file of the Windows directory, the items passed over, WIN.INI's write cache on 9x, and
// on NT the WIN.INI sections that the system keeps in the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/ini_entries.h"
#include "support/sim_fixtures.h"

namespace {

constexpr char kIni[] = "C:\\windows\\vel.ini";

struct LineCase {
    const char* name;
    const char* before;
    const char* section;
    const char* text;
    const char* after;  // the file afterwards; equal to before when nothing is found
};

const LineCase kLineCases[] = {
    {"CommentLineIsPassedOver", "[devices]\r\n;VLaser=x\r\nVLaser=winspool,LPT1:\r\nOther=1\r\n", "Devices", "VLaser",
     "[devices]\r\n;VLaser=x\r\nOther=1\r\n"},
    {"CommentAfterBlanks", "[Devices]\r\n  ;VLaser=x\r\n", "Devices", "VLaser", "[Devices]\r\n  ;VLaser=x\r\n"},
    {"TextStartingAComment", "[Devices]\r\n;VLaser=x\r\n", "Devices", ";VLaser", "[Devices]\r\n;VLaser=x\r\n"},
    {"InsideALineIsNoOccurrence", "[Devices]\r\nVLaser=winspool\r\nNext=1\r\n", "Devices", "Laser",
     "[Devices]\r\nVLaser=winspool\r\nNext=1\r\n"},
    {"InAValueIsNoOccurrence", "[Devices]\r\nA=VLaser\r\nB=2\r\n", "Devices", "VLaser", "[Devices]\r\nA=VLaser\r\nB=2\r\n"},
    {"BlanksAndTabsBeforeGoWithTheLine", "[Devices]\r\nA=1\r\n \t VLaser=1\r\nB=2\r\n", "Devices", "VLaser",
     "[Devices]\r\nA=1\r\nB=2\r\n"},
    {"OnlyTheFirstOfTwo", "[Devices]\r\nVLaser=1\r\nVLaser=2\r\n", "Devices", "VLaser", "[Devices]\r\nVLaser=2\r\n"},
    {"CaseIsIgnored", "[DEVICES]\r\nvlaser=1\r\nB=2\r\n", "Devices", "VLaser", "[DEVICES]\r\nB=2\r\n"},
    {"LineFeedsOnly", "[Devices]\nVLaser=1\nB=2\n", "Devices", "VLaser", "[Devices]\nB=2\n"},
    {"CarriageReturnsOnly", "[Devices]\rVLaser=1\rB=2\r", "Devices", "VLaser", "[Devices]\rB=2\r"},
    {"LastLineWithoutLineEnd", "[Devices]\r\nA=1\r\nVLaser=1", "Devices", "VLaser", "[Devices]\r\nA=1\r\n"},
    {"OnlyTheSectionNamed", "[Ports]\r\nVLaser=1\r\n[Devices]\r\nA=1\r\n", "Devices", "VLaser",
     "[Ports]\r\nVLaser=1\r\n[Devices]\r\nA=1\r\n"},
    {"ALaterSectionOfTheSameName", "[Devices]\r\nA=1\r\n[Ports]\r\nVLaser=1\r\n[devices]\r\nVLaser=2\r\nB=2\r\n",
     "Devices", "VLaser", "[Devices]\r\nA=1\r\n[Ports]\r\nVLaser=1\r\n[devices]\r\nB=2\r\n"},
    {"TheBodyEndsAtTheNextHeader", "[Devices]\r\nA=1\r\n  [Next]\r\nVLaser=1\r\n", "Devices", "VLaser",
     "[Devices]\r\nA=1\r\n  [Next]\r\nVLaser=1\r\n"},
    {"AHeaderAfterBlanks", " [Devices]\r\nVLaser=1\r\n", "Devices", "VLaser", " [Devices]\r\n"},
    {"AHeaderInsideALineIsNone", "[Other]\r\nPath=[Devices]\r\nVLaser=1\r\n", "Devices", "VLaser",
     "[Other]\r\nPath=[Devices]\r\nVLaser=1\r\n"},
    {"TheHeaderLineIsNotTheBody", "[Devices] VLaser=1\r\nA=1\r\n", "Devices", "VLaser", "[Devices] VLaser=1\r\nA=1\r\n"},
    {"ALongerSectionNameIsAnother", "[DevicesX]\r\nVLaser=1\r\n", "Devices", "VLaser", "[DevicesX]\r\nVLaser=1\r\n"},
    {"BeforeAnySection", "VLaser=1\r\n[Devices]\r\nA=1\r\n", "Devices", "VLaser", "VLaser=1\r\n[Devices]\r\nA=1\r\n"},
    {"TheWholeEntryAsText", "[Devices]\r\nVLaser 2=x\r\nVLaser=y\r\n", "Devices", "VLaser=",
     "[Devices]\r\nVLaser 2=x\r\n"},
    {"ALongSectionAndText",
     "[A Section Name Of Thirty Two Chars]\r\nAn entry whose text is longer than sixty-three characters, all of it=1\r\n",
     "A Section Name Of Thirty Two Chars", "An entry whose text is longer than sixty-three characters, all of it",
     "[A Section Name Of Thirty Two Chars]\r\n"},
    {"EmptyText", "[Devices]\r\nA=1\r\n", "Devices", "", "[Devices]\r\nA=1\r\n"},
    // The text names an entry whole: a longer name is another printer's.
    {"ALongerNameIsAnotherEntry", "[Devices]\r\nOffice Laser 50=winspool,Ne01:\r\nOffice Laser 5=winspool,Ne00:\r\n",
     "Devices", "Office Laser 5", "[Devices]\r\nOffice Laser 50=winspool,Ne01:\r\n"},
    {"OnlyALongerName", "[Devices]\r\nOffice Laser 50=winspool\r\n", "Devices", "Office Laser 5",
     "[Devices]\r\nOffice Laser 50=winspool\r\n"},
    {"EndsAtAComma", "[Ports]\r\nVLM1:,9600\r\n", "Ports", "VLM1:", "[Ports]\r\n"},
    {"EndsAtTheLineEnd", "[Programs]\r\nvtool\r\nvtools\r\n", "Programs", "vtool", "[Programs]\r\nvtools\r\n"},
    {"EmptySection", "[]\r\nA=1\r\n", "", "A", "[]\r\nA=1\r\n"},
};

class IniLines : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override { fixtures::UseMachine("98"); }
    vsim::FileSystemState& Files() { return vsim::Current().files; }
};

TEST_P(IniLines, FindAndDeleteAgreeOnTheLine) {
    const LineCase& c = GetParam();
    Files().PutFile(kIni, c.before);
    const bool changes = std::string(c.before) != c.after;
    EXPECT_EQ(changes, FindIniText(kIni, c.section, c.text));
    EXPECT_EQ(c.before, Files().Read(kIni));
    EXPECT_EQ(changes, DeleteIniText(kIni, c.section, c.text));
    EXPECT_EQ(c.after, Files().Read(kIni));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniLines, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(IniFiles, AFileThatCannotBeOpenedOrIsEmptyHoldsNothing) {
    fixtures::UseMachine("XP");
    vsim::FileSystemState& files = vsim::Current().files;
    EXPECT_FALSE(FindIniText("C:\\windows\\missing.ini", "Devices", "VLaser"));
    EXPECT_FALSE(DeleteIniText("C:\\windows\\missing.ini", "Devices", "VLaser"));
    EXPECT_FALSE(files.Exists("C:\\windows\\missing.ini"));
    files.PutFile(kIni, "");
    EXPECT_FALSE(FindIniText(kIni, "Devices", "VLaser"));
    const std::string content = "[Devices]\r\nVLaser=1\r\n";
    files.PutFile(kIni, content);
    files.SetInUse(kIni, "open");
    EXPECT_FALSE(DeleteIniText(kIni, "Devices", "VLaser"));
    files.SetInUse(kIni, "");
    files.PutFile(kIni, content, vsim::kAttrReadOnly);
    EXPECT_FALSE(DeleteIniText(kIni, "Devices", "VLaser"));
    EXPECT_EQ(content, files.Read(kIni));
}

// --- the step ---

class IniStep : public ::testing::Test {
protected:
    void Use(const std::string& version) {
        fixtures::UseMachine(version);
        setup_ = std::make_unique<fixtures::RemovalSetup>();
    }
    vsim::FileSystemState& Files() { return vsim::Current().files; }
    vsim::RegistryState& Reg() { return vsim::Current().registry; }
    void Run(const std::vector<std::string>& items) {
        for (const std::string& item : items) ASSERT_TRUE(setup_->Plan().DeleteIni.PushBack(item)) << item;
        RemoveIniEntries(setup_->ctx);
    }
    std::unique_ptr<fixtures::RemovalSetup> setup_;
};

TEST_F(IniStep, TheFileOfThatNameInTheWindowsDirectory) {
    Use("XP");
    const std::string content = "[Vel]\r\nTool=1\r\nKeep=1\r\n";
    Files().PutFile(kIni, content);
    Files().PutFile("C:\\Other\\vel.ini", content);
    Files().PutFile("C:\\windows\\system32\\vel.ini", content);
    Run({"C:\\Other\\vel.ini,Vel,Tool"});
    EXPECT_EQ("[Vel]\r\nKeep=1\r\n", Files().Read(kIni));
    EXPECT_EQ(content, Files().Read("C:\\Other\\vel.ini"));
    EXPECT_EQ(content, Files().Read("C:\\windows\\system32\\vel.ini"));
}

TEST_F(IniStep, ItemsPassedOverOrUsedAsWritten) {
    Use("98");
    const std::string content = "[Vel]\r\nTool=1\r\nKeep=1\r\n[ Vel]\r\nSpaced=1\r\n";
    Files().PutFile(kIni, content);
    // Missing or empty fields; fields are not trimmed and not unquoted; a name without
    // a file part; a directory only.
    Run({"vel.ini,Vel", "vel.ini", ",Vel,Tool", "vel.ini,,Tool", "vel.ini,Vel,", "vel.ini,Vel, Tool",
         "vel.ini,\"Vel\",Tool", "\"vel.ini\",Vel,Tool", "C:\\windows\\,Vel,Tool", "..,Vel,Tool"});
    EXPECT_EQ(content, Files().Read(kIni));
    // A fourth field and what follows are not part of the text.
    Run({"vel.ini,Vel,Tool,extra,more", "vel.ini, Vel,Spaced"});
    EXPECT_EQ("[Vel]\r\nKeep=1\r\n[ Vel]\r\n", Files().Read(kIni));
}

TEST_F(IniStep, AnUnknownWindowsDirectoryIsNotTheCurrentOne) {
    Use("XP");
    vsim::Current().system.windowsDir = "";
    const std::string content = "[Vel]\r\nTool=1\r\n";
    Files().PutFile("C:\\windows\\system32\\vel.ini", content);  // the current directory
    Files().PutFile("C:\\vel.ini", content);
    Run({"vel.ini,Vel,Tool"});
    EXPECT_EQ(content, Files().Read("C:\\windows\\system32\\vel.ini"));
    EXPECT_EQ(content, Files().Read("C:\\vel.ini"));
}

TEST_F(IniStep, OnWindows9xTheCachedWinIniIsWrittenBeforeTheLineGoes) {
    for (const char* version : {"95", "98", "Me", "Win32s"}) {
        SCOPED_TRACE(version);
        Use(version);
        Files().PutFile("C:\\windows\\win.ini", "[windows]\r\nload=\r\n[Devices]\r\nVLaser=winspool,LPT1:\r\n");
        // A write the system still holds in memory.
        ASSERT_TRUE(WriteProfileStringA("windows", "device", "Other,winspool,LPT2:"));
        Run({"win.ini,Devices,VLaser"});
        EXPECT_EQ("[windows]\r\nload=\r\ndevice=Other,winspool,LPT2:\r\n[Devices]\r\n",
                  Files().Read("C:\\windows\\win.ini"));
        char value[64];
        GetProfileStringA("Devices", "VLaser", "gone", value, sizeof value);
        EXPECT_STREQ("gone", value);
    }
}

// On NT the system keeps WIN.INI's windows, Devices and PrinterPorts sections in the
// user's registry: the entry goes there, where the system reads it, by the same rule.
TEST_F(IniStep, OnNtTheWinIniSectionsInTheRegistryLoseTheEntry) {
    for (const char* version : {"NT3", "NT4", "2000", "XP", "10"}) {
        SCOPED_TRACE(version);
        Use(version);
        const std::string key = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\";
        Reg().SetString(key + "Devices", "Other VLaser", "winspool,Ne01:");
        Reg().SetString(key + "Devices", "VLaser 50", "winspool,Ne02:");
        Reg().SetString(key + "Devices", "VLaser 5", "winspool,Ne00:");
        Reg().SetString(key + "PrinterPorts", "VLaser 5", "winspool,Ne00:,15,45");
        Reg().SetString(key + "Windows", "Load", "vtool");
        const std::string file = "[Devices]\r\nVLaser 5=winspool,LPT1:\r\n[Extensions]\r\nvel=vel.exe ^.vel\r\n";
        const std::string winIni = vsim::FsWindowsDirectory(vsim::Current()) + "\\win.ini";
        Files().PutFile(winIni, file);
        Run({"win.ini,devices,VLaser 5", "WIN.INI,PrinterPorts,vlaser 5=", "win.ini,windows,Load=vtoolx",
             "win.ini,Extensions,vel="});
        EXPECT_EQ((std::vector<std::string>{"Other VLaser", "VLaser 50"}), Reg().ValueNames(key + "Devices"));
        EXPECT_EQ(std::vector<std::string>{}, Reg().ValueNames(key + "PrinterPorts"));
        EXPECT_EQ("vtool", Reg().GetString(key + "Windows", "Load"));
        // The other sections are in the file; its stale copy of a mapped one is not read.
        EXPECT_EQ("[Devices]\r\nVLaser 5=winspool,LPT1:\r\n[Extensions]\r\n", Files().Read(winIni));
    }
}

TEST_F(IniStep, OnNtOtherFilesKeepEverySectionInTheFile) {
    Use("10");
    Files().PutFile("C:\\windows\\system.ini", "[Devices]\r\nVLaser=1\r\n");
    Run({"system.ini,Devices,VLaser"});
    EXPECT_EQ("[Devices]\r\n", Files().Read("C:\\windows\\system.ini"));
}

}  // namespace
