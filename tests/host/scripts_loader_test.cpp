// Reading uninstall scripts into the uninstall database.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "platform/sim/machine.h"
#include "support/fixtures.h"
#include "scripts/database.h"
#include "scripts/loader.h"

namespace {

// Name, kind, stem and every non-empty list, one line.
std::string Describe(const CComponentProfile& p) {
    // A flag word or list appears only when it is set or filled, so the expected strings below
    // also prove that whatever they don't mention is off or empty.
    std::string out = std::string(p.szName) + (p.bManufacturer ? " mfg" : "") + (p.bCatchAll ? " catchall" : "") +
                      (p.bIgnore ? " ignore" : "") + " stem=" + p.szStem;
    // Lists are printed in index order, not in the order of the script's sections. The test case
    // that fills every list shows that order, from DeleteIni to RegistryKeys.
    for (int i = 0; i < LIST_COUNT; ++i)
        if (p.List(i).Count() > 0) out += std::string(" ") + CComponentProfile::ListName(i) + "=" + Join(p.List(i));
    return out;
}

// Keeps the order of db.profiles, so a comparison with the result checks the sorting and merging
// of profiles as well as their content.
std::vector<std::string> DescribeAll(const CUninstallDatabase& db) {
    std::vector<std::string> out;
    for (const CComponentProfile& p : db.profiles) out.push_back(Describe(p));
    return out;
}

// The settings that scripts change, one line.
std::string Settings(const CUninstallDatabase& db) {
    // Each product code is printed after a colon, even when it is empty. "fax=0:" therefore means
    // both that the fax removal is off and that no code remained.
    std::ostringstream out;
    out << "offer=" << db.bOfferSelection << " oem=" << db.bRemoveOemInf << " line=" << db.nOemInfMatchLine
        << " text=" << db.szOemInfMatchText << " fax=" << db.bUninstallFax << ":" << db.szFaxProductCode
        << " scanner=" << db.bUninstallScanner << ":" << db.szScannerProductCode;
    return out.str();
}

// The state of a database that has taken no script: the selection is offered until a script with
// NOPICK=1 is accepted, and every other setting is off or empty.
const char kInitialSettings[] = "offer=1 oem=0 line=0 text= fax=0: scanner=0:";

// Gives each test a fresh simulated machine and the plain model. The model variant is a global
// that LoadScript depends on, so it is saved and restored to keep one test from changing the next.
class ScriptsLoader : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        savedVariant = g_ModelVariant;
        g_ModelVariant = 0;
    }
    void TearDown() override { g_ModelVariant = savedVariant; }

    // Puts a script into the machine and returns its path.
    std::string Put(const std::string& path, const std::string& text) {
        // Writes into whichever machine is current, so a test that installs another machine has to
        // put its scripts there after the installation.
        vsim::Current().files.PutFile(path, text);
        return path;
    }

    int savedVariant = 0;
};

}  // namespace

TEST_F(ScriptsLoader, WorkedExampleGivesThreeProfiles) {
    std::string path = Put("C:\\Drivers\\Vunz__0N.unv", ScriptFixture("example.unv"));
    CUninstallDatabase db;
    ASSERT_TRUE(db.LoadScript(path.c_str()));
    // The profiles come out by name, not by starter section: the ignore entry "Shared Runtime"
    // precedes "VELMORA", and the longer "VELMORA Quillon LarkSE" follows it. The manufacturer
    // profile has no Drivers list, while the other two list their own names there.
    EXPECT_EQ(DescribeAll(db),
              (std::vector<std::string>{
                  "Shared Runtime ignore stem=KEEP Files=shared_rt.dll Drivers=Shared Runtime",
                  "VELMORA mfg stem=VMFG Monitors=VELMORA Port Monitor",
                  "VELMORA Quillon LarkSE stem=LARK Files=lark_res.dll|lark_ui.dll Drivers=VELMORA Quillon LarkSE "
                  "Shortcuts=VELMORA Printer|VELMORA Printer,\"Uninstall\" "
                  "RegistryKeys=HKCU,Software\\VELMORA\\LarkSE,\"Settings\"|HKLM,SOFTWARE\\VELMORA\\LarkSE,\"\",1",
              }));
    // Each profile remembers the script it came from. The family-wide removal later takes script
    // file names from this field.
    for (const CComponentProfile& p : db.profiles) EXPECT_STREQ(p.szScriptPath, path.c_str());
    EXPECT_EQ(Settings(db), "offer=1 oem=1 line=2 text=VELMORA printer fax=0: scanner=0:");
}

TEST_F(ScriptsLoader, LarkModelReadsNoPlainDriverSection) {
    // The example's driver entry alone, with the lines of its driver: rejected for
    // the model "/RL", whose driver section it lacks, and accepted without a model.
    std::string driversOnly = Put("C:\\Drivers\\only.unv", "[UnPrinterDrivers]\n\"VELMORA Quillon LarkSE\",LARK,1\n"
                                                          "[CommandlineParam]\nNOPICK=1\n[LARK.Files]\nlark_ui.dll\n");
    // The variant has to be set before LoadScript, because it decides which driver section is
    // read.
    g_ModelVariant = 1;
    CUninstallDatabase db;
    EXPECT_FALSE(db.LoadScript(driversOnly.c_str()));
    EXPECT_TRUE(db.profiles.empty());
    // The rejected script contains NOPICK=1. If its settings were applied before the entries were
    // checked, this line would show offer=0.
    EXPECT_EQ(Settings(db), kInitialSettings);

    // The whole example keeps its manufacturer and ignore entries for this model, so
    // it is read, without the driver entry.
    std::string example = Put("C:\\Drivers\\Vunz__0N.unv", ScriptFixture("example.unv"));
    // Uses the same database that has just refused a script, so a refusal must not stop a later
    // load from succeeding.
    ASSERT_TRUE(db.LoadScript(example.c_str()));
    EXPECT_EQ(DescribeAll(db), (std::vector<std::string>{
                                   "Shared Runtime ignore stem=KEEP Files=shared_rt.dll Drivers=Shared Runtime",
                                   "VELMORA mfg stem=VMFG Monitors=VELMORA Port Monitor",
                               }));

    g_ModelVariant = 0;
    CUninstallDatabase plain;
    EXPECT_TRUE(plain.LoadScript(driversOnly.c_str()));
    EXPECT_EQ(DescribeAll(plain),
              (std::vector<std::string>{"VELMORA Quillon LarkSE stem=LARK Files=lark_ui.dll Drivers=VELMORA Quillon LarkSE"}));
    // The very same file now turns the selection off, which shows that NOPICK was readable all
    // along and was held back only by the rejection.
    EXPECT_EQ(Settings(plain), "offer=0 oem=0 line=0 text= fax=0: scanner=0:");
}

TEST_F(ScriptsLoader, EntryAndSectionRules) {
    // With its terminator each name takes 61 bytes, so four need 244 and five would need 305. The
    // fifth is expected to be dropped whole, not cut short.
    const std::string line60a(60, 'a'), line60b(60, 'b'), line60c(60, 'c'), line60d(60, 'd'), line60e(60, 'e');
    // One script and the profiles it must give. The cases cover how a starter line splits into
    // name and stem, which sections a variant reads, and how component items are cleaned, sorted
    // and limited.
    struct Case {
        const char* name;
        int variant;
        // The stem is joined to the section name exactly as written: "DRV, STEM" keeps its blank
        // and so reads "[ STEM.Files]", while an entry without a stem reads "[.Files]". For
        // component lines, "x.dll = y ; z" becomes "x.dll=y", and b.dll, A.dll, B.DLL, a.dll
        // reduce to A.dll|b.dll, where the first spelling remains.
        std::string script;
        // Because empty stands for rejection, a case cannot describe a script that is accepted
        // without giving a profile.
        std::vector<std::string> expected;  // empty: rejected
    } cases[] = {
        {"only ignore entries are accepted", 0, "[Unx_Ignore]\nKeep,K\n[K.Files]\nk.dll\n",
         {"Keep ignore stem=K Files=k.dll Drivers=Keep"}},
        {"catch-all entries", 0, "[Unz_CatchAll]\nAll,A\n[A.Hooks]\nh.dll,Fn\n",
         {"All catchall stem=A Hooks=h.dll,Fn Drivers=All"}},
        {"no starter entries", 0, "[CommandlineParam]\nNOPICK=1\n[X.Files]\nx\n", {}},
        {"empty starter section", 0, "[UnPrinterDrivers]\n; none\n", {}},
        {"driver line: = and what follows are ignored", 0, "[UnPrinterDrivers]\nName,STEM,1=whatever\n[STEM.Files]\nf\n",
         {"Name stem=STEM Files=f Drivers=Name"}},
        {"manufacturer line is used whole", 0, "[UnPrinterMfgs]\nVELMORA=VMFG\n[.Files]\nnostem.dll\n",
         {"VELMORA=VMFG mfg stem= Files=nostem.dll"}},
        {"blank after the comma is part of the stem", 0,
         "[UnPrinterDrivers]\nDRV, STEM\n[STEM.Files]\nno.dll\n[ STEM.Files]\nyes.dll\n",
         {"DRV stem= STEM Files=yes.dll Drivers=DRV"}},
        {"third field and beyond are ignored", 0, "[UnPrinterDrivers]\n\"Q\",S,1,2,3\n[S.Files]\nf\n",
         {"Q stem=S Files=f Drivers=Q"}},
        {"only four 60-character driver lines fit", 0,
         "[UnPrinterDrivers]\n" + line60a + "\n" + line60b + "\n" + line60c + "\n" + line60d + "\n" + line60e + "\n",
         {line60a + " stem= Drivers=" + line60a, line60b + " stem= Drivers=" + line60b,
          line60c + " stem= Drivers=" + line60c, line60d + " stem= Drivers=" + line60d}},
        {"an entry that fills the buffer alone is dropped", 0,
         "[UnPrinterDrivers]\n" + std::string(TEXT_MAX, 'x') + "\n[Unx_Ignore]\nK\n", {"K ignore stem= Drivers=K"}},
        {"component items sorted, case duplicates collapse", 0,
         "[UnPrinterDrivers]\nD,S\n[S.Files]\nb.dll\nA.dll\nB.DLL\na.dll\n[S.RegistryKeys]\nHKLM,*X*\n",
         {"D stem=S Files=A.dll|b.dll Drivers=D RegistryKeys=HKLM,*X*"}},
        {"component items keep the text of the entry", 0,
         "[UnPrinterDrivers]\nD,S\n[S.Files]\nC:\\WINDOWS\\system32\\lark_ui.dll\nx.dll = y ; z\n[S.DeleteIni]\nw.ini,s,e,more\n",
         {"D stem=S DeleteIni=w.ini,s,e,more Files=C:\\WINDOWS\\system32\\lark_ui.dll|x.dll=y Drivers=D"}},
        {"every list name", 0,
         "[UnPrinterDrivers]\nD,S\n[S.DeleteIni]\n1\n[S.DeleteLoadRun]\n2\n[S.UnSelfRegister]\n3\n[S.PrintProcessors]\n4\n"
         "[S.Monitors]\n5\n[S.Services]\n6\n[S.Hooks]\n7\n[S.Files]\n8\n[S.Drivers]\nnot read\n[S.Shortcuts]\n9\n"
         "[S.OemPaths]\nnot read\n[S.RegistryKeys]\n10\n",
         {"D stem=S DeleteIni=1 DeleteLoadRun=2 UnSelfRegister=3 PrintProcessors=4 Monitors=5 Services=6 Hooks=7 "
          "Files=8 Drivers=D Shortcuts=9 RegistryKeys=10"}},
        {"over-long joined item is dropped", 0,
         "[UnPrinterDrivers]\nD,S\n[S.Files]\n" + std::string(200, 'k') + "=" + std::string(100, 'v') + "\nok.dll\n",
         {"D stem=S Files=ok.dll Drivers=D"}},
        {"a name in drivers and ignore stays a driver", 0, "[UnPrinterDrivers]\nBoth,D\n[Unx_Ignore]\nBOTH,I\n",
         {"Both stem=D Drivers=Both"}},
        {"manufacturer entries come before drivers", 0, "[UnPrinterDrivers]\nSame,D\n[UnPrinterMfgs]\nsame,M\n",
         {"same mfg stem=M"}},
        {"variant 2 reads its own section only", 2,
         "[UnPrinterDrivers]\nPlain,P\n[UnWrenDriver]\nWren,W\n[UnLarkPDriver]\nLark,L\n", {"Wren stem=W Drivers=Wren"}},
        {"variant 3", 3, "[UnPrinterDrivers]\nPlain,P\n[UnFinchDriver]\nFinch,F\n", {"Finch stem=F Drivers=Finch"}},
        {"variant 2 without its section", 2, "[UnPrinterDrivers]\nPlain,P\n", {}},
        {"unknown variant reads the plain section", 7, "[UnPrinterDrivers]\nPlain,P\n", {"Plain stem=P Drivers=Plain"}},
        {"the first of two same-named sections", 0, "[UnPrinterDrivers]\nA\n[unprinterdrivers]\nB\n",
         {"A stem= Drivers=A"}},
    };
    // The name of the case is added to both checks, since the table shares one pair of source
    // lines and a failure would otherwise not tell which script caused it.
    for (const Case& c : cases) {
        // Every case uses the same path, so a fresh machine makes sure that the script read is the
        // one just written.
        vsim::Install(vsim::Machine::Fresh());
        g_ModelVariant = c.variant;
        std::string path = Put("C:\\S\\Vunz__0N.unv", c.script);
        CUninstallDatabase db;
        EXPECT_EQ(db.LoadScript(path.c_str()), !c.expected.empty()) << c.name;
        EXPECT_EQ(DescribeAll(db), c.expected) << c.name;
    }
}

TEST_F(ScriptsLoader, ComponentBufferDropsWhatDoesNotFit) {
    // 40 items of 99 characters plus 1: 4000 bytes fit, the 41st (4100) does not.
    std::string script = "[UnPrinterDrivers]\nD,S\n[S.Files]\n";
    // Writes five items more than fit, so the test notices both a limit that is too low and one
    // that is too high.
    for (int i = 0; i < 45; ++i) {
        char prefix[8];
        // The two-digit number makes each item exactly 99 characters long and makes sorted order
        // equal to written order. Without the leading zero, "10" would sort before "2" and the
        // index check below would mean nothing.
        std::snprintf(prefix, sizeof(prefix), "%02d", i);
        script += prefix + std::string(97, 'f') + "\n";
    }
    std::string path = Put("C:\\S\\Vunz__0N.unv", script);
    CUninstallDatabase db;
    ASSERT_TRUE(db.LoadScript(path.c_str()));
    ASSERT_EQ(db.profiles.size(), 1u);
    const CTextList& files = db.profiles[0].Files;
    ASSERT_EQ(files.Count(), 40u);
    // Counting starts at 0, so the fortieth item carries the number 39. This proves that the items
    // dropped are those at the end of the section.
    EXPECT_EQ(std::string(files[39]).substr(0, 2), "39");
}

TEST_F(ScriptsLoader, RejectedScriptsLeaveTheDatabaseAsItWas) {
    std::string good = Put("C:\\S\\a.unv", ScriptFixture("example.unv"));
    std::string noStarter = Put("C:\\S\\b.unv", "[CommandlineParam]\nNOPICK=1\nRemoveOEMInf=1\n[UnFaxDriver]\nUninstallFax=1\n");
    std::string empty = Put("C:\\S\\c.unv", "");
    CUninstallDatabase db;
    ASSERT_TRUE(db.LoadScript(good.c_str()));
    // The snapshots are taken after one successful load, so the comparisons below start from a
    // filled database and would also notice a refusal that clears it.
    std::vector<std::string> profiles = DescribeAll(db);
    std::string settings = Settings(db);
    // The prefix and the extension add seven characters to TEXT_FIELD, so the path is too long
    // whatever value that constant has.
    const std::string tooLong = "C:\\" + std::string(TEXT_FIELD, 'p') + ".unv";
    // Covers a script without entries, an empty script, a missing file, an empty path and an
    // over-long path. All run against one database, so damage from one would still be visible in
    // the following rounds.
    for (const std::string& path : {noStarter, empty, std::string("C:\\S\\missing.unv"), std::string(""), tooLong}) {
        EXPECT_FALSE(db.LoadScript(path.c_str())) << path;
        EXPECT_EQ(DescribeAll(db), profiles) << path;
        EXPECT_EQ(Settings(db), settings) << path;
    }
    // Stands apart from the loop because a std::string cannot be made from a null pointer.
    EXPECT_FALSE(db.LoadScript(nullptr));
}

TEST_F(ScriptsLoader, SeveralScriptsCombine) {
    std::string a = Put("C:\\A\\Vunz__0N.unv", ScriptFixture("two_a.unv"));
    std::string b = Put("C:\\B\\Vunz__0N.unv", ScriptFixture("two_b.unv"));
    CUninstallDatabase db;
    // The settings are checked between the two loads, since the second script changes the fax part
    // and the first state could not be seen afterwards.
    ASSERT_TRUE(db.LoadScript(a.c_str()));
    // The profile service unquotes the value and keeps the ";".
    EXPECT_EQ(Settings(db), "offer=0 oem=1 line=3 text=a match ; kept fax=1:{FAX-VISTA} scanner=0:");
    ASSERT_TRUE(db.LoadScript(b.c_str()));
    // The earlier script's profile wins whole; nothing of the later one is merged.
    EXPECT_EQ(DescribeAll(db), (std::vector<std::string>{
                                   "VELMORA Quillon LarkSE stem=LARKA Files=from_a.dll Drivers=VELMORA Quillon LarkSE",
                                   "VELMORA Wren stem=WREN Files=wren.dll Drivers=VELMORA Wren",
                               }));
    // The paths show which script each profile came from: the shared name stays with the first
    // script, and only the new name is taken from the second.
    EXPECT_STREQ(db.profiles[0].szScriptPath, a.c_str());
    EXPECT_STREQ(db.profiles[1].szScriptPath, b.c_str());
    // NOPICK and RemoveOEMInf cannot be undone; the later fax section has no code.
    EXPECT_EQ(Settings(db), "offer=0 oem=1 line=3 text=a match ; kept fax=0: scanner=0:");
}

TEST_F(ScriptsLoader, CompanionSettings) {
    struct Case {
        const char* name;
        unsigned major;
        std::vector<std::string> scripts;
        std::string expected;
    } cases[] = {
        {"XP key on version 5", 5,
         {"[Unx_Ignore]\nK\n[UnScannerDriver]\nUninstallScanner=1\nProductGUID_XP=\"{S-XP}\"\nProductGUID_VISTA={S-V}\n"},
         "offer=1 oem=0 line=0 text= fax=0: scanner=1:{S-XP}"},
        {"Vista key on version 6", 6,
         {"[Unx_Ignore]\nK\n[UnScannerDriver]\nUninstallScanner=1\nProductGUID_XP={S-XP}\nProductGUID_VISTA={S-V}\n"},
         "offer=1 oem=0 line=0 text= fax=0: scanner=1:{S-V}"},
        {"enabled without a code is off", 10, {"[Unx_Ignore]\nK\n[UnFaxDriver]\nUninstallFax=1\n"},
         "offer=1 oem=0 line=0 text= fax=0: scanner=0:"},
        {"a later section gives the code", 10,
         {"[Unx_Ignore]\nK\n[UnFaxDriver]\nUninstallFax=1\nProductGUID_VISTA={F1}\n",
          "[Unx_Ignore]\nK\n[UnFaxDriver]\nProductGUID_VISTA={F2}\n"},
         "offer=1 oem=0 line=0 text= fax=1:{F2} scanner=0:"},
        {"code without enabling does nothing", 10, {"[Unx_Ignore]\nK\n[UnFaxDriver]\nProductGUID_VISTA={F}\n"},
         "offer=1 oem=0 line=0 text= fax=0: scanner=0:"},
        {"OEM match from the last script that enables it", 10,
         {"[Unx_Ignore]\nK\n[CommandlineParam]\nRemoveOEMInf=1\nOEMInfMatchLineNumber=2\nOEMInfMatchLineString=one\n",
          "[Unx_Ignore]\nK\n[CommandlineParam]\nRemoveOEMInf=2\nOEMInfMatchLineString=two\n"},
         "offer=1 oem=1 line=0 text=two fax=0: scanner=0:"},
    };
    for (const Case& c : cases) {
        vsim::Install(vsim::Machine::Fresh());
        // Has to follow Install, which would bring back the default version, and precede
        // LoadScript, which chooses between the XP and the Vista product code by it.
        vsim::Current().system.version.dwMajorVersion = c.major;
        CUninstallDatabase db;
        int n = 0;
        for (const std::string& script : c.scripts) {
            // The counter gives each script its own directory, C:\S0, C:\S1 and so on, because the
            // file name is the same for all.
            std::string path = Put("C:\\S" + std::to_string(n++) + "\\Vunz__0N.unv", script);
            EXPECT_TRUE(db.LoadScript(path.c_str())) << c.name;
        }
        // Only the state after the last script is compared. RemoveOEMInf=2 shows as oem=1, so any
        // such non-zero number is stored as a plain yes.
        EXPECT_EQ(Settings(db), c.expected) << c.name;
    }
}

TEST_F(ScriptsLoader, FindProfileAndManufacturer) {
    std::string path = Put("C:\\S\\Vunz__0N.unv",
                           "[UnPrinterMfgs]\nVELMORA,V1\n\"velmora Extra\",V2\nOTHER Co,O\n"
                           "[UnPrinterDrivers]\nVELMORA Lark,L\n[V1.Files]\nv1\n[V2.Files]\nv2\n[O.Files]\no\n");
    CUninstallDatabase db;
    ASSERT_TRUE(db.LoadScript(path.c_str()));
    CComponentProfile found;
    // The lookup ignores case and returns the profile with the spelling of the script, not that of
    // the caller.
    EXPECT_TRUE(db.FindProfile("velmora lark", found));
    EXPECT_STREQ(found.szName, "VELMORA Lark");
    // FindProfile compares the whole name. "VELMORA" therefore finds the profile with v1, although
    // "velmora Extra" begins with the same word.
    ASSERT_TRUE(db.FindProfile("VELMORA", found));
    EXPECT_TRUE(found.bManufacturer);
    EXPECT_EQ(Join(found.Files), "v1");

    // The manufacturer is found by the first word of the driver name, which has to be the
    // beginning of a manufacturer's name. "OTHER" finds "OTHER Co", but "VELMORAX" is longer than
    // the matching part of either VELMORA name. An empty driver name must be refused expressly, as
    // every name begins with nothing.
    struct Case {
        const char* driver;
        const char* expected;  // null: no match
    } cases[] = {
        // Both manufacturers begin with the word; the last in list order remains.
        {"VELMORA Quillon", "velmora Extra"},
        {"velmora", "velmora Extra"},
        {"VELMORAX Laser", nullptr},
        {"OTHER", "OTHER Co"},
        // A driver profile named by the word is not a manufacturer profile.
        {"Lark Printer", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // Puts a wrong name into the output first, so the check below proves that a failed search
        // empties it instead of leaving the previous profile in place.
        CopyText(found.szName, "stale");
        EXPECT_EQ(db.FindManufacturerProfile(c.driver, found), c.expected != nullptr) << c.driver;
        EXPECT_STREQ(found.szName, c.expected ? c.expected : "") << c.driver;
    }
    EXPECT_FALSE(db.FindProfile("missing", found));
    EXPECT_STREQ(found.szName, "");
}
