// The script checker: the reader's observer, a broken script per rule with the lines of
// its findings, the demo script, the plans, the reports and vuinst-check's exit codes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "core/switches.h"
#include "platform/sim/machine.h"
#include "scripts/check.h"
#include "scripts/inifile.h"
#include "sim/checker.h"
#include "sim/simulator.h"
#include "app/startup.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace {

using Found = std::pair<int, std::string>;

// What the reader's observer was told, one text per event.
class Events : public IIniObserver {
public:
    // Each event is flattened to a short text such as "entry 0@3=", so a whole parse can be
    // compared with one list, order included.
    std::vector<std::string> seen;
    void OnSection(size_t index, int line) override {
        seen.push_back("section " + std::to_string(index) + "@" + std::to_string(line));
    }
    // The index is that of the section the entry belongs to, not of the entry: two entries of the
    // first section both report 0. The trailing "=" tells "k=v" from a bare key.
    void OnEntry(size_t index, int line, bool hasEquals) override {
        seen.push_back("entry " + std::to_string(index) + "@" + std::to_string(line) + (hasEquals ? "=" : ""));
    }
    void OnDropped(int line, IniDropped why) override {
        // Indexed by the numeric value of IniDropped, so the texts have to follow the order of
        // that enum and cover it fully. A new value without a text here would read past the array.
        static const char* const names[] = {"too-long", "header-too-long", "unclosed", "indented", "outside", "nul"};
        seen.push_back(std::string("dropped ") + names[int(why)] + "@" + std::to_string(line));
    }
};

// Every section with its entries, to compare two parses.
std::vector<std::string> Dump(const CIniFile& ini) {
    // Flattens names, keys and values in file order, so a difference in order between two parses
    // shows up too.
    std::vector<std::string> out;
    for (const IniSection& s : ini.Sections()) {
        out.push_back("[" + s.name.str() + "]");
        for (const IniEntry& e : s.entries) out.push_back(e.key.str() + "=" + e.value.str());
    }
    return out;
}

TEST(IniObserver, TellsEveryLineWithItsNumberAndLeavesTheParseAsItIs) {
    // CR LF, LF and CR alone, an empty line and a run of line ends all count as lines.
    const std::string text = std::string("early\r\n[A]\nk=v\r\rkey only\n  indented\n  ; indented note\n[unclosed\r\n") +
                             "; note\n[" + std::string(300, 'n') + "]\nlost=1\n[B]\nv=" + std::string(300, 'x') +
                             "\n\tt=1\n";
    // The same text is read twice, with and without an observer; the dumps have to agree because
    // observing must not alter what the reader keeps.
    Events events;
    CIniFile observed, plain;
    ASSERT_TRUE(observed.LoadText(text.data(), text.size(), &events));
    ASSERT_TRUE(plain.LoadText(text.data(), text.size()));
    EXPECT_EQ(Dump(observed), Dump(plain));
    EXPECT_THAT(events.seen, ::testing::ElementsAre("dropped outside@1", "section 0@2", "entry 0@3=", "entry 0@5",
                                                    "dropped indented@6", "dropped unclosed@8",
                                                    "dropped header-too-long@10", "section 1@10", "entry 1@11=",
                                                    "section 2@12", "dropped too-long@13", "entry 2@14="));
}

TEST(IniObserver, TextAfterANulByteIsToldOnce) {
    // The length is given because the constructor would otherwise stop at the zero byte. It counts
    // 8 bytes for the first two lines, 1 for the zero and 8 for the rest.
    const std::string text("[A]\nk=v\n\0[B]\nx=1\n", 17);
    Events events;
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText(text.data(), text.size(), &events));
    // What follows the zero byte is neither parsed nor reported line by line: one event stands for
    // it, and section B does not appear.
    EXPECT_THAT(events.seen, ::testing::ElementsAre("section 0@1", "entry 0@2=", "dropped nul@3"));
}

class ScriptCheck : public ::testing::Test {
protected:
    // Each test starts on a new simulated machine. g_ModelVariant is a global that outlives a
    // test, so it is set to 0 for a known state and its former value is kept for TearDown.
    void SetUp() override {
        fixtures::UseMachine("10");
        savedVariant = g_ModelVariant;
        g_ModelVariant = 0;
    }
    void TearDown() override { g_ModelVariant = savedVariant; }

    // Puts scripts on the machine and checks them; bMachine as the caller sets it.
    CheckReport Check(const std::vector<std::string>& texts, CheckInput input = {}) {
        for (size_t i = 0; i < texts.size(); ++i) {
            // The scripts share one file name, so each gets a numbered folder to keep them from
            // overwriting one another. Findings show the second name, "s0.unv" for the first
            // script. The input is a copy, so the caller's list does not grow.
            std::string path = "C:\\check\\" + std::to_string(i) + "\\Vunz__0N.unv";
            vsim::Current().files.PutFile(path, texts[i]);
            input.scripts.push_back({path, "s" + std::to_string(i) + ".unv"});
        }
        return CheckScripts(input);
    }

    // Reduces findings to line and rule in report order. Comparisons with it therefore check the
    // order too, but not the file or the message.
    static std::vector<Found> Lines(const CheckReport& report) {
        std::vector<Found> out;
        for (const CheckFinding& f : report.findings) out.emplace_back(f.line, f.rule);
        return out;
    }

    int savedVariant = 0;
};

// A script made to break one rule. The expected list holds each finding the script causes, also
// those of other rules: a blank before a stem leaves its entry without sections and its section
// without an entry, so two rules report.
struct BrokenScript {
    const char* rule;
    std::string text;
    std::vector<Found> expected;
};

// One script per rule (some rules twice, for their kinds), with every finding expected.
const std::vector<BrokenScript> kBroken = {
    {"line-too-long",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files]\nlark.dll\n" + std::string(300, 'x') + ".dll\n",
     {{5, "line-too-long"}}},
    {"header-unclosed",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files\nlark.dll\n",
     // The entry after the broken header becomes a driver entry without a stem.
     {{2, "section-missing"}, {3, "header-unclosed"}, {4, "section-missing"}}},
    {"outside-section",
     "lark.dll\r[UnPrinterDrivers]\r\n\"VELMORA Lark\",LARK\n[LARK.Files]\r\nlark.dll\r\n",
     {{1, "outside-section"}}},
    {"indented-line",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files]\n old.dll\n  ; a note\nlark.dll\n",
     {{4, "indented-line"}}},
    {"key-without-value",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[CommandlineParam]\nNOPICK\n[LARK.Files]\nlark.dll\n",
     {{4, "key-without-value"}}},
    {"duplicate-section",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files]\nlark.dll\n[lark.files]\nlark2.dll\n",
     {{5, "duplicate-section"}}},
    {"duplicate-key",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[CommandlineParam]\nNOPICK=0\nnopick=1\n[LARK.Files]\nlark.dll\n",
     {{5, "duplicate-key"}}},
    {"duplicate-key",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\nVELMORA Lark,OTHER\n[LARK.Files]\nlark.dll\n[OTHER.Files]\no.dll\n",
     {{3, "duplicate-key"}}},
    {"entry-dropped",
     // Four entries of 60 characters fill 244 of the 259 bytes; the fifth is dropped.
     "[UnPrinterDrivers]\n" + std::string("VELMORA Lark A") + std::string(41, 'a') + ",LARK\n" + "VELMORA Lark B" +
         std::string(41, 'b') + ",LARK\n" + "VELMORA Lark C" + std::string(41, 'c') + ",LARK\n" + "VELMORA Lark D" +
         std::string(41, 'd') + ",LARK\n" + "VELMORA Lark E" + std::string(41, 'e') + ",LARK\n" +
         "[LARK.Files]\nlark.dll\n",
     {{6, "entry-dropped"}}},
    {"section-unused",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files]\nlark.dll\n[OSTREL.Files]\nostrel.dll\n"
     "[UnPrinterDriver]\nVELMORA Ostrel,OSTREL\n",
     {{5, "section-unused"}, {7, "section-unused"}}},
    {"section-missing",
     "[UnPrinterDrivers]\n\"VELMORA Lark\", LARK\n[LARK.Files]\nlark.dll\n",
     {{2, "section-missing"}, {3, "section-unused"}}},
    {"script-rejected",
     "[UnLarkPDriver]\n\"VELMORA Lark\",LARK\n[LARK.Files]\nlark.dll\n",
     {{1, "script-rejected"}}},
    {"registry-ignored",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.RegistryKeys]\nHKLM,SOFTWARE\\VELMORA\\Lark\n"
     "HKEY_LOCAL_MACHINE,SOFTWARE\\VELMORA\\Lark,\"\"\nHKLM,SOFTWARE\\VELMORA\\Lark,\"Ok\"\n",
     {{4, "registry-ignored"}, {5, "registry-ignored"}}},
    {"registry-empty-subkey",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.RegistryKeys]\nHKLM,\"\",\"\",1\nHKCU,\\\\,\"\",1\n",
     {{4, "registry-empty-subkey"}, {5, "registry-empty-subkey"}}},
    {"registry-windows-key",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.RegistryKeys]\nHKLM,SOFTWARE,\"\",1\nHKCR,.txt,\"\",1\n"
     "HKLM,SOFTWARE\\Microsoft\\Windows,\"\",1\nHKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run,\"Lark\"\n"
     "HKLM,SOFTWARE\\VELMORA\\Lark,\"\",1\n",
     {{4, "registry-windows-key"}, {5, "registry-windows-key"}, {6, "registry-windows-key"}}},
    {"windows-component",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files]\nkernel32.dll\nlark.dll\n[LARK.Services]\nSpooler\n"
     "LarkSvc\n[LARK.Monitors]\nLocal Port\n[LARK.PrintProcessors]\nwinprint\n",
     {{4, "windows-component"}, {7, "windows-component"}, {10, "windows-component"}, {12, "windows-component"}}},
    {"system-folder",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files]\nC:\\\nC:\\Windows\\System32\nlark.dll\n",
     {{4, "system-folder"}, {5, "system-folder"}}},
    {"file-directory-ignored",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Files]\nC:\\WINDOWS\\system32\\lark_ui.dll\nlark.dll=1\n",
     {{4, "file-directory-ignored"}}},
    {"ini-never-matches",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.DeleteIni]\nvelmora.ini,Printers\nvelmora.ini,Printers,;Lark\n"
     "velmora.ini,,Lark\nvelmora.ini,Printers,Lark\n",
     // The ";" cuts line 5 to "velmora.ini,Printers," (no entry).
     {{4, "ini-never-matches"}, {5, "ini-never-matches"}, {6, "ini-never-matches"}}},
    {"ini-matches-longer",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.DeleteIni]\nvelmora.ini,Printers,Office Laser 5\n"
     "velmora.ini,Printers,Office Laser 50\nvelmora.ini,Other,Office Laser 500\nvelmora.ini,Printers,Lark\t\n",
     {{4, "ini-matches-longer"}, {7, "ini-matches-longer"}}},
    {"startup-name-only",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.DeleteLoadRun]\n\"Lark Status\"\n\"Lark Tray\",\"\"\n"
     "\"Lark Ok\",\"larkok.exe\"\n",
     {{4, "startup-name-only"}, {5, "startup-name-only"}}},
    {"hook-incomplete",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.Hooks]\nlarkhook.dll\nlarkhook.dll,\nlarkhook.dll,Undo\n",
     {{4, "hook-incomplete"}, {5, "hook-incomplete"}}},
    {"shared-item",
     "[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n\"VELMORA Ostrel\",OSTREL\n[LARK.Files]\nshared.dll\nlark.dll\n"
     "[OSTREL.Files]\nC:\\x\\SHARED.DLL\n",
     {{8, "file-directory-ignored"}, {8, "shared-item"}}},
    {"contains-other",
     "[UnPrinterMfgs]\n\"VELMORA\",VMFG\n[UnPrinterDrivers]\n\"VELMORA Lark\",LARK\n[LARK.RegistryKeys]\n"
     "HKLM,SOFTWARE\\VELMORA\\Lark,\"\",1\n[VMFG.RegistryKeys]\nHKLM,\"SOFTWARE\\VELMORA\",\"\",1\n"
     "HKCU,SOFTWARE\\VELMORA,\"\",1\n[LARK.Shortcuts]\nVELMORA Printer,\"Lark Manual\"\n[VMFG.Shortcuts]\n"
     "\"VELMORA Printer\"\n",
     {{8, "contains-other"}, {13, "contains-other"}}},
};

TEST_F(ScriptCheck, EachBrokenScriptGivesItsFindingsOnTheirLines) {
    for (const BrokenScript& c : kBroken) {
        fixtures::UseMachine("10");
        CheckReport report = Check({c.text});
        // Compares the complete list, so a finding too many fails as surely as a missing one. When
        // a rule is added, scripts here that happen to break it need their lists extended.
        EXPECT_EQ(Lines(report), c.expected) << c.rule << "\n" << FormatCheckText(report);
        // A warning is enough for exit code 1, the same for each rule of the table.
        EXPECT_EQ(CheckExitCode(report), 1) << c.rule;
        bool ruleKnown = false;
        // Guards the table against a rule id that the checker does not know, such as a misspelt
        // one; the findings comparison uses the separate ids of the expected list.
        for (const CheckRule& r : CheckRules()) ruleKnown |= std::string(r.id) == c.rule;
        EXPECT_TRUE(ruleKnown) << c.rule;
    }
}

// The reverse of the test before it: it starts from the checker's rules and demands a script for
// each, so a new rule without an example fails.
TEST_F(ScriptCheck, EveryRuleHasABrokenScriptAndItsTexts) {
    for (const CheckRule& r : CheckRules()) {
        EXPECT_FALSE(std::string(r.shortText).empty() || std::string(r.fullText).empty() || std::string(r.help).empty())
            << r.id;
        // The rules that need a machine are checked below.
        const std::string id = r.id;
        // These three depend on installed printers or on files of a machine, which the plain
        // scripts of the table do not set up.
        if (id == "hook-missing" || id == "driver-no-model" || id == "uniqueid-passed-over") continue;
        bool covered = false;
        // One side is made a std::string so that the ids are compared by content; two plain
        // character pointers would be compared by address.
        for (const BrokenScript& c : kBroken) covered |= c.rule == std::string(r.id);
        EXPECT_TRUE(covered) << r.id;
    }
}

TEST_F(ScriptCheck, TheProjectsFixtureScriptsAreCleanButOne) {
    for (const char* name : {"example.unv", "family.unv", "two_a.unv", "two_b.unv"}) {
        fixtures::UseMachine("10");
        // Binary mode hands over the file's own line ends, which the reader counts itself.
        std::ifstream in(std::string(VUINST_FIXTURES) + "/scripts/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        CheckReport report = Check({text.str()});
        EXPECT_TRUE(report.findings.empty()) << name << "\n" << FormatCheckText(report);
        EXPECT_EQ(CheckExitCode(report), 0) << name;
    }
}

TEST_F(ScriptCheck, TheDemoScriptsMakersKeyContainsTheDriversKeys) {
    std::ifstream in(std::string(VUINST_FIXTURES) + "/../../sim/demo/Vunz__0N.unv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CheckInput input;
    vsim::Current().files.PutFile("C:\\demo\\Vunz__0N.unv", text.str());
    // The first name is where the script lies on the simulated machine, the second the one
    // findings are reported under, so the expected text below does not depend on the machine path.
    input.scripts.push_back({"C:\\demo\\Vunz__0N.unv", "sim/demo/Vunz__0N.unv"});
    const std::string report = FormatCheckText(CheckScripts(input));
    // Cuts the plans off, as this test is about the findings. The search hits the second of two
    // line feeds, so the one that ends "2 findings" stays in the text.
    const std::string findings = report.substr(0, report.find("\nplan:"));
    // One registry entry gives two findings on the same line, since the maker's key contains the
    // keys of two different drivers; each message names its own.
    EXPECT_EQ(findings,
              "sim/demo/Vunz__0N.unv:55: warning: HKLM\\SOFTWARE\\VELMORA contains "
              "\"HKLM,SOFTWARE\\VELMORA\\Ostrel,\"\",1\" of \"VELMORA Ostrel 500\": the key stays while a printer of "
              "that profile stays [contains-other]\n"
              "sim/demo/Vunz__0N.unv:55: warning: HKLM\\SOFTWARE\\VELMORA contains "
              "\"HKLM,SOFTWARE\\VELMORA\\LarkSE,\"\",1\" of \"VELMORA Quillon LarkSE\": the key stays while a printer "
              "of that profile stays [contains-other]\n"
              "2 findings\n");
}

TEST_F(ScriptCheck, ItemsOfAnotherScriptCountForSharingAndTheirOwnFileIsNamed) {
    CheckReport report = Check({"[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Files]\nshared.dll\n",
                                "[UnPrinterDrivers]\nVELMORA Ostrel,OSTREL\n[OSTREL.Files]\nshared.dll\n"});
    // The shared file is reported once, at its second occurrence. The finding belongs to the
    // script read later, and the message points back to the earlier place.
    ASSERT_EQ(report.findings.size(), 1u) << FormatCheckText(report);
    EXPECT_EQ(report.findings[0].file, "s1.unv");
    EXPECT_EQ(report.findings[0].line, 4);
    EXPECT_THAT(report.findings[0].message, ::testing::HasSubstr("s0.unv:4"));
}

TEST_F(ScriptCheck, PlansWithoutAMachineTakeOnePrinterPerDriver) {
    CheckReport report = Check({"[UnPrinterDrivers]\nVELMORA Lark,LARK\nVELMORA Ostrel,OSTREL\n"
                                "[LARK.Files]\nlark.dll\nshared.dll\n[LARK.RegistryKeys]\nHKLM,SOFTWARE\\Lark,\"\",1\n"
                                "[OSTREL.Files]\nostrel.dll\nshared.dll\n"});
    // One plan for removing everything, then one for each driver alone: 1 + 2 for the two drivers
    // of this script.
    ASSERT_EQ(report.plans.size(), 3u);
    const CheckPlan& all = report.plans[0];
    EXPECT_EQ(all.title, "all printers go (2)");
    // The file named by both drivers appears once, and the script's own file comes last because
    // nothing that needs it remains.
    EXPECT_EQ(Join(all.actions.Files), "lark.dll|ostrel.dll|shared.dll|Vunz__0N.unv");
    EXPECT_EQ(Join(all.actions.Drivers), "VELMORA Lark|VELMORA Ostrel");
    EXPECT_TRUE(all.actions.RegistryKeys.Contains("HKLM,SOFTWARE\\Lark,\"\",1"));
    // One driver alone: the other printer stays, so the family-wide lists stay out and
    // its registry key is the only thing besides its driver.
    EXPECT_EQ(report.plans[1].title, "only \"VELMORA Lark\" goes");
    // With the other printer staying, no file goes, not even lark.dll, which no other driver
    // names.
    EXPECT_EQ(Join(report.plans[1].actions.Files), "");
    EXPECT_EQ(Join(report.plans[1].actions.Drivers), "VELMORA Lark");
    EXPECT_EQ(Join(report.plans[1].actions.RegistryKeys), "HKLM,SOFTWARE\\Lark,\"\",1");
    EXPECT_EQ(report.plans[2].title, "only \"VELMORA Ostrel\" goes");
    // This driver has no registry section, and the key of the other one must not leak into its
    // plan.
    EXPECT_EQ(Join(report.plans[2].actions.RegistryKeys), "");
}

TEST_F(ScriptCheck, OnAMachineHooksAreLookedUpAndUnlistedDriversFound) {
    vsim::Machine& m = vsim::Current();
    // Three printers for three outcomes: one whose driver the script lists, one of the family that
    // the script does not list, and one that is foreign and ignored.
    fixtures::AddTestPrinter(m, "Office", "VELMORA Lark");
    fixtures::AddTestPrinter(m, "Lab", "Other Maker 1");
    fixtures::AddTestPrinter(m, "Desk", "Foreign Printer", "foreign");
    const std::string driverDir = "C:\\windows\\system32\\spool\\drivers\\x64\\";
    m.files.PutFile(driverDir + "larkhook.dll", "MZ");
    m.system.AddExport("larkhook.dll", "Undo");
    CheckInput input;
    // Turns on the rules that consult the machine. The printer list has to be filled before the
    // check, since Check passes this input on as it is.
    input.bMachine = true;
    COSVersion os;
    BuildListOfInstalledPrinters(input.printers, os, CSwitchList());
    CheckReport report = Check({"[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Hooks]\nlarkhook.dll,Undo\n"
                                "larkhook.dll,Redo\nmissing.dll,Undo\n"},
                               input);
    EXPECT_EQ(Lines(report), (std::vector<Found>{{1, "driver-no-model"}, {5, "hook-missing"}, {6, "hook-missing"}}))
        << FormatCheckText(report);
    EXPECT_THAT(report.findings[0].message, ::testing::HasSubstr("\"Other Maker 1\""));
    // The machine's printers make the plan: both family printers go.
    ASSERT_FALSE(report.plans.empty());
    // The count is 2 although three printers are installed: the foreign one is not part of the
    // plan, while the one with the unlisted driver is.
    EXPECT_EQ(report.plans[0].title, "all printers go (2)");
}

TEST_F(ScriptCheck, OnAMachineClassKeysThePrinterStepPassesOverAreFound) {
    vsim::Machine& m = vsim::Current();
    // Each id but the first is passed over for its own reason: a name that belongs to Windows, a
    // key with subkeys two levels deep, an id shared by two printers, and an id containing a
    // backslash.
    const struct {
        const char* printer;
        std::string uniqueId;
    } printers[] = {
        {"Good", "VelmoraGood"},  {"Windows", ".txt"},    {"Deep", "VelmoraDeep"},
        {"Lab", "VelmoraShared"}, {"Reception", "VelmoraShared"}, {"Nested", "Velmora\\Nested"},
    };
    for (const auto& p : printers) {
        fixtures::AddTestPrinter(m, p.printer, "VELMORA Lark");
        vsim::SetPrinterDataString(m, p.printer, "UniqueID", p.uniqueId);
    }
    // A printer without a UniqueID: there is no key to pass over, so it must give no finding.
    fixtures::AddTestPrinter(m, "None", "VELMORA Lark");
    // A single level below the class key is accepted, as "Good" shows; the second level under the
    // other key is what makes "Deep" a finding.
    m.registry.CreateKey("HKCR\\VelmoraGood\\One");
    m.registry.CreateKey("HKCR\\VelmoraDeep\\One\\Two");
    CheckInput input;
    input.bMachine = true;
    COSVersion os;
    BuildListOfInstalledPrinters(input.printers, os, CSwitchList());
    CheckReport report = Check({"[UnPrinterMfgs]\nVELMORA,VMFG\n[UnPrinterDrivers]\nVELMORA Lark,LARK\n"
                                "[LARK.Files]\nlark.dll\n[VMFG.Files]\nvmfg.dll\n"},
                               input);
    std::vector<std::string> messages;
    for (const CheckFinding& f : report.findings) {
        EXPECT_EQ(f.line, 4) << f.message;  // the driver's own entry
        EXPECT_EQ(f.rule, "uniqueid-passed-over");
        // Keeps the message up to its first colon, which is the printer's name; the reason after
        // it is not compared.
        messages.push_back(f.message.substr(0, f.message.find(':')));
    }
    // Both printers that share an id are reported, which makes five findings for seven printers.
    // Their order is left open.
    EXPECT_THAT(messages, ::testing::UnorderedElementsAre("printer \"Windows\"", "printer \"Deep\"",
                                                          "printer \"Lab\"", "printer \"Reception\"",
                                                          "printer \"Nested\""))
        << FormatCheckText(report);
}

TEST_F(ScriptCheck, JsonAndSarifCarryTheFindings) {
    CheckReport report = Check({"[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Files]\nC:\\x\\lark.dll\n"});
    // The name is replaced after the check to put a blank in it, so that the two formats can be
    // compared: SARIF needs it escaped as a URI.
    report.findings[0].file = "dir with blank/Vunz__0N.unv";
    const nlohmann::json json = nlohmann::json::parse(FormatCheckJson(report));
    ASSERT_EQ(json["findings"].size(), 1u);
    EXPECT_EQ(json["findings"][0]["line"], 4);
    EXPECT_EQ(json["findings"][0]["rule"], "file-directory-ignored");
    EXPECT_EQ(json["plans"][0]["lists"]["Drivers"][0], "VELMORA Lark");

    const nlohmann::json sarif = nlohmann::json::parse(FormatCheckSarif(report));
    EXPECT_EQ(sarif["version"], "2.1.0");
    const nlohmann::json& run = sarif["runs"][0];
    // The log lists the complete set of rules, not just those that were broken, and a result
    // refers to its rule by position. The index is followed below to show that it leads to the
    // right id.
    EXPECT_EQ(run["tool"]["driver"]["rules"].size(), CheckRules().size());
    const nlohmann::json& result = run["results"][0];
    EXPECT_EQ(run["tool"]["driver"]["rules"][result["ruleIndex"].get<size_t>()]["id"], "file-directory-ignored");
    EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "dir%20with%20blank/Vunz__0N.unv");
    EXPECT_EQ(result["locations"][0]["physicalLocation"]["region"]["startLine"], 4);

    // Absolute names become file URIs.
    const struct {
        const char* name;
        const char* uri;
    } names[] = {{"/srv/scripts/a b.unv", "file:///srv/scripts/a%20b.unv"},
                 {"C:\\Vendor\\Vunz__0N.unv", "file:///C:/Vendor/Vunz__0N.unv"},
                 {"sub\\x:y.unv", "sub/x%3Ay.unv"}};
    // A rooted path and a drive path both become file URIs with forward slashes. In the relative
    // name the colon is escaped as %3A, while the colon after a drive letter stays.
    for (const auto& n : names) {
        report.findings[0].file = n.name;
        const nlohmann::json log = nlohmann::json::parse(FormatCheckSarif(report));
        EXPECT_EQ(log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], n.uri);
    }
}

// vuinst-check itself, on files of this computer.
class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side from sharing, and
        // deleting, one folder.
        dir = std::filesystem::temp_directory_path() / ("vuinst-check-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    int Run(const std::vector<std::string>& args) {
        // Both streams are emptied first; otherwise text of an earlier run could satisfy a later
        // search for a message.
        out.str("");
        err.str("");
        // Calls the command's entry inside the test process, with streams in place of the console,
        // and returns what would be its exit code.
        return vuinstcheck::Main(args, out, err);
    }

    std::filesystem::path dir;
    std::ostringstream out, err;
};

TEST_F(CheckCommand, ExitCodesTellCleanFindingsAndUnreadableInput) {
    const std::string clean = Write("clean.unv", "[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Files]\nlark.dll\n");
    const std::string broken = Write("broken.unv", "[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Files\n");
    // The length of 21 is the 18 characters of the header and three control bytes. It has to be
    // given, as the text would otherwise end at the zero byte and look like an ordinary script.
    const std::string binary = Write("binary.unv", std::string("[UnPrinterDrivers]\0\x01\x02", 21));
    EXPECT_EQ(Run({clean}), 0) << out.str() << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("0 findings"));
    // One script with findings among several is enough for exit code 1.
    EXPECT_EQ(Run({"--format", "json", clean, broken}), 1);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\"rule\": \"header-unclosed\""));

    const struct {
        std::string path, why;
    } unreadable[] = {
        {(dir / "missing.unv").string(), "no such file"},
        {dir.string(), "is a directory"},
        {binary, "is a binary file"},
    };
    for (const auto& c : unreadable) {
        // The good script beside the unreadable one does not soften the result: 2 outranks both 0
        // and 1.
        EXPECT_EQ(Run({clean, c.path}), 2) << c.path;
        // The message shows the path in normalised form with forward slashes, so the expected text
        // is put through the same steps.
        EXPECT_THAT(err.str(), ::testing::HasSubstr(std::filesystem::path(c.path).lexically_normal().generic_string() +
                                                    ": " + c.why));
    }
    // A wrong format and a call without scripts are mistakes in the command line and share code 2
    // with unreadable input.
    EXPECT_EQ(Run({"--format", "xml", clean}), 2);
    EXPECT_EQ(Run({}), 2);
}

TEST_F(CheckCommand, MachineOptionReadsTheDescriptionAsTheSimulatorDoes) {
    const std::string script = Write("Vunz__0N.unv", "[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Hooks]\nh.dll,Undo\n");
    // The smallest description needed here: a system version and no files, so the hook's library
    // cannot be found.
    const std::string machine = Write("m.json", "{\"system\": {\"version\": \"10\"}}");
    EXPECT_EQ(Run({"--machine", machine, script}), 1) << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("[hook-missing]"));
    // Without a machine the hook's library is not looked for.
    EXPECT_EQ(Run({script}), 0) << out.str();
    // The demo machine (in this build's names): its three printers of the family make the plan.
    const std::string demo = Write("demo.json", vuinstsim::DemoMachineText());
    // The exit code is 1 because the demo script has findings of its own; the plan is what shows
    // that the printers of the description were read.
    EXPECT_EQ(Run({"--machine", demo, std::string(VUINST_FIXTURES) + "/../../sim/demo/Vunz__0N.unv"}), 1) << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nplan: all printers go (3)\n"));
    // An array and an object are left open, so this is not valid JSON. The failure has to name the
    // description file and not the script.
    const std::string bad = Write("bad.json", "{\n  \"system\": [1,\n");
    EXPECT_EQ(Run({"--machine", bad, script}), 2);
    EXPECT_THAT(err.str(), ::testing::HasSubstr("bad.json"));
}

}  // namespace

namespace {

// The program's own /CHECK: mode writes the same report beside the script.
TEST_F(ScriptCheck, TheProgramsCheckSwitchWritesTheReportBesideTheScript) {
    vsim::Machine& m = vsim::Current();
    const std::string script = "C:\\Vendor\\Vunz__0N.unv";
    m.files.PutFile(script, "[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Files\n");
    // The program reads its switches from its own command line.
    auto run = [&](const std::string& arguments) {
        // The switches are read from the machine's command line, which begins with the quoted
        // program path as on Windows, so setting it is what makes a run see them. The same
        // arguments also go to RunProgram.
        m.system.commandLine = "\"" + m.system.modulePath + "\" " + arguments;
        return RunProgram(reinterpret_cast<HINSTANCE>(0x400000), arguments.c_str());
    };
    EXPECT_EQ(run("/CHECK:\"" + script + "\""), 1);
    // The report's name is the script's full name with ".check.txt" added, so it lies in the same
    // folder and the script itself is not overwritten.
    ASSERT_TRUE(m.files.Exists(script + ".check.txt"));
    const std::string report = m.files.Read(script + ".check.txt");
    // This report has CR LF line ends, unlike the text of the checker itself. The cut is made
    // before the blank line, so the last line compared has no line end.
    EXPECT_EQ(report.substr(0, report.find("\r\n\r\nplan:")),
              "Vunz__0N.unv:2: warning: entry \"VELMORA Lark\" names the stem \"LARK\", but no section [LARK.Files] or "
              "the like exists [section-missing]\r\n"
              "Vunz__0N.unv:3: warning: a header without \"]\" is ignored; the lines after it stay in the section "
              "before [header-unclosed]\r\n"
              "2 findings");
    // No window was made: the check is all the run does.
    EXPECT_TRUE(m.windows.windows.empty());

    m.files.PutFile("C:\\Vendor\\clean.unv", "[UnPrinterDrivers]\nVELMORA Lark,LARK\n[LARK.Files]\nlark.dll\n");
    // The path may be given without quotes when it contains no blank; a script without findings
    // gives 0.
    EXPECT_EQ(run("/CHECK:C:\\Vendor\\clean.unv"), 0);
    // A missing script gives 2, and the reason is still written to the report beside the place
    // where it would lie.
    EXPECT_EQ(run("/CHECK:C:\\Vendor\\none.unv"), 2);
    EXPECT_THAT(m.files.Read("C:\\Vendor\\none.unv.check.txt"), ::testing::HasSubstr("none.unv: no such file"));
    // With /LOG the report goes there, naming the script by its path.
    m.files.MakeDir("C:\\Logs");
    // The comma in the log's name shows that a quoted value is taken whole and not split there.
    EXPECT_EQ(run("/CHECK:" + script + " /LOG:\"C:\\Logs\\check,1.txt\""), 1);
    // Away from its script a bare file name would not say which one was meant, so the finding
    // starts with the full path here; the report beside the script has just "Vunz__0N.unv".
    EXPECT_THAT(m.files.Read("C:\\Logs\\check,1.txt"),
                ::testing::HasSubstr(script + ":3: warning: a header without"));
}

}  // namespace
