// Runs without a user on the simulated machine, from the entry point to the exit code:
// the silent removal with each way it can end, the detection before and after, and the
// run log in both of its forms, read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/unattended_run.h"
#include "core/flavour.h"
#include "core/globals.h"
#include "core/run_log.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace {

// Runs the whole program in-process through RunProgram on a simulated machine and judges it by the
// exit code, the spooler and the log it leaves there. A test adds printers and obstacles to a
// fresh machine, calls Run, which lays out the script and the command line, and then reads the log
// back from the simulated files. The machine is reached through vsim::Current(), so a call to
// Start in mid-test drops the machine so far and begins an independent scenario. The RunLog tests
// at the end call the record formatting and the option reader directly, without a run.
constexpr char kLark[] = "VELMORA Quillon LarkSE";
HWND H(uintptr_t h) { return reinterpret_cast<HWND>(h); }

class Unattended : public ::testing::Test {
public:
    void SetUp() override { Start("10"); }

    // Loads the script text anew as well, so an edit by ScriptNopick in one table case does not
    // leak into the next. Printers, files and windows have to be added after this call, since they
    // live in the machine it replaces.
    void Start(const std::string& version) {
        ResetGlobals();
        fixtures::UseMachine(version);
        vsim::Ui().user.readingTime = 0;
        script_ = ScriptFixture("example.unv");
        // Whatever the run does, no window of it may become visible.
        shown_ = false;
        // Inside the callback shown_ is set but not cleared, so a dialog that is visible for a
        // moment still counts after the run has ended. Start clears it for the next scenario.
        vsim::Ui().Then([this] {
            for (const char* dialog : {"IDD_MAIN_NOBMP", "#115"}) {
                uintptr_t h = vsim::FindDialog(dialog);
                if (h && IsWindowVisible(H(h))) shown_ = true;
            }
            return false;
        });
    }
    vsim::Machine& M() { return vsim::Current(); }
    // The default driver name starts with the word the tests give to /MFG: VELMORA selects this
    // printer, VELMORRA does not and ends the run with 1168.
    void Family(const std::string& name, const std::string& driver = kLark) {
        fixtures::AddTestPrinter(M(), name, driver);
        vsim::SetPrinterDataDword(M(), name, "ModelName", 15);
    }
    bool HasPrinter(const std::string& name) { return M().spooler.FindPrinter(name) != nullptr; }
    // Puts the line right below the section header, so it belongs to that section whatever
    // follows. With the header at offset 40 and its newline at 58, the text goes in at 59. This
    // changes the copy in script_ alone; the machine sees it when Run writes the file, so call it
    // before Run.
    void ScriptNopick() {
        size_t at = script_.find("[CommandlineParam]");
        script_.insert(script_.find('\n', at) + 1, "NOPICK=1\n");
    }

    // The program gets its arguments twice, as the machine's full command line with the quoted
    // program path and as the bare argument string of the entry point, and both must agree.
    // Passing false for withScript leaves out the writing but deletes nothing, so a script from an
    // earlier Run on the same machine would still be there.
    int Run(const std::string& arguments, bool withScript = true) {
        std::string dir = M().system.ProgramDir();
        if (withScript) M().files.PutFile(dir + flavour::kScriptName, script_);
        M().system.commandLine = "\"" + dir + "VUINST0N.exe\" " + arguments;
        return RunProgram(GetModuleHandleA(nullptr), arguments.c_str());
    }
    // A missing file reads as empty text, so a search in a log that was not written fails as an
    // ordinary expectation.
    std::string LogText(const std::string& path) {
        const vsim::FsEntry* e = M().files.Find(path);
        return e ? e->content : std::string();
    }
    // Takes CRLF and LF alike and drops empty lines: "a\r\n\r\nb" gives "a" and "b". Without that
    // the JSON parser would be handed empty lines.
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    // The JSON Lines log, each line parsed.
    std::vector<nlohmann::json> Json(const std::string& path) {
        std::vector<nlohmann::json> records;
        // parse throws on malformed text, so one broken log line fails the test instead of being
        // skipped.
        for (const std::string& line : Lines(LogText(path))) records.push_back(nlohmann::json::parse(line));
        return records;
    }
    // One of the family's files, held open by another program: it goes at the next start.
    void HeldFile() {
        const std::string path = M().system.systemDir + "\\lark_ui.dll";
        M().files.PutFile(path, "MZ");
        M().files.SetInUse(path, "open");
    }
    std::string DefaultLog() { return M().system.windowsDir + "\\Logs\\" + flavour::kProgramName + ".log"; }

    std::string script_;
    bool shown_ = false;
};

// Also the key under which the detection test removes the log from the machine's JSON, so the
// switch and that erase must go on sharing this constant.
const char kJsonLog[] = "C:\\run.jsonl";

}  // namespace

TEST_F(Unattended, EachEndOfASilentRunHasItsExitCode) {
    struct Case {
        const char* what;
        // Runs after the printer "Office" has been added and before the program starts, so it may
        // look that printer up.
        std::function<void(Unattended&)> setup;
        std::string arguments;
        // These are Windows' system error codes, as software deployment tools expect them: 3010 is
        // success with a restart still needed, 1603 a failed removal, 87 a bad parameter.
        int code;
        bool printerGone;
        const char* summary;  // the start of the summary's text
    };
    const std::string run = std::string("/S /MFG:VELMORA /NOPICK /LOG:") + kJsonLog;
    const Case cases[] = {
        {"everything goes", [](Unattended&) {}, run, 0, true, "removal done"},
        {"a file in use goes at the next start",
         [](Unattended& t) { t.HeldFile(); },
         run, 3010, true, "removal done"},
        {"a printer the spooler keeps",
         [](Unattended& t) {
             vsim::AddPrintingJob(t.M(), "Office", "long", 0);
             t.M().spooler.FindPrinter("Office")->status |= PRINTER_STATUS_PAUSED;
         },
         run, 1603, false, "removal done"},
        {"not an administrator", [](Unattended& t) { t.M().system.token = vsim::TokenPreset("user"); }, run, 5, false,
         "not run as an administrator"},
        {"no choice: neither the filter with NOPICK nor the script's", [](Unattended&) {},
         std::string("/S /MFG:VELMORA /LOG:") + kJsonLog, 87, false, "a silent run needs"},
        {"the script chooses", [](Unattended& t) { t.ScriptNopick(); }, std::string("/S /LOG:") + kJsonLog, 0, true,
         "removal done"},
        {"a filter that matches no printer", [](Unattended&) {}, std::string("/S /MFG:VELMORRA /NOPICK /LOG:") + kJsonLog,
         1168, false, "the filter matches no printer"},
        {"an empty filter", [](Unattended&) {}, std::string("/S /MFG: /NOPICK /LOG:") + kJsonLog, 87, false,
         "bad command line: empty filter"},
        {"an unknown switch", [](Unattended&) {}, run + " /NOPIK", 87, false, "bad command line: unknown switch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start("10");
        Family("Office");
        c.setup(*this);
        EXPECT_EQ(c.code, Run(c.arguments));
        EXPECT_EQ(!c.printerGone, HasPrinter("Office"));
        EXPECT_TRUE(vsim::Ui().messageBoxes.empty()) << "no message box waits";
        EXPECT_FALSE(shown_) << "no window shows";
        const std::vector<nlohmann::json> log = Json(kJsonLog);
        // Stops here because front and back of an empty log are undefined, and a single record
        // would be taken for both the opening and the closing one. Refused runs are held to the
        // same two records as completed ones.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ("run", log.front()["kind"]);
        EXPECT_EQ("summary", log.back()["kind"]);
        EXPECT_EQ(c.code, log.back()["exitCode"]);
        // Position 0 means the summary begins with the expected text; what follows, such as the
        // name of the bad switch, is left open.
        EXPECT_EQ(0u, log.back()["name"].get<std::string>().find(c.summary)) << log.back()["name"];
    }
}

TEST_F(Unattended, WithoutAScriptOrWithAnotherInstanceNothingIsTouched) {
    Family("Office");
    // A missing script is an error as long as a printer of the family exists; on the empty machine
    // below the same command line gives 0.
    EXPECT_EQ(2, Run("/S /MFG:VELMORA /NOPICK", false));
    EXPECT_TRUE(HasPrinter("Office"));
    EXPECT_NE(std::string::npos, LogText(DefaultLog()).find("no uninstall script")) << "the default log";
    // Without the family's printers either, the removal is already done.
    Start("10");
    EXPECT_EQ(0, Run("/S /MFG:VELMORA /NOPICK", false));

    Start("10");
    Family("Office");
    RegisterMainWindowClass();
    // A window of the program's main class stands for the other instance. The class has to be
    // registered first, or the creation fails and the run would find nobody.
    ASSERT_TRUE(CreateWindowExA(0, kMainWindowClass, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1618, Run("/S /MFG:VELMORA /NOPICK"));
    EXPECT_TRUE(HasPrinter("Office"));
}

TEST_F(Unattended, ALogThatCannotBeWrittenRefusesTheRunAndSaysSoInTheDefaultLog) {
    Family("Office");
    // A log path that cannot be opened is refused like a bad parameter before the removal starts,
    // so the printer stays. The default log has to name the path, as the requested log cannot
    // report anything.
    EXPECT_EQ(87, Run("/S /MFG:VELMORA /NOPICK /LOG:Q:\\nowhere\\run.log"));
    EXPECT_TRUE(HasPrinter("Office"));
    EXPECT_NE(std::string::npos, LogText(DefaultLog()).find("Q:\\nowhere\\run.log")) << LogText(DefaultLog());
}

TEST_F(Unattended, ForcedRestartAfterAScheduledDeletion) {
    Family("Office");
    HeldFile();
    // It takes both the pending deletion and the switch to get 1641; the same held file without
    // /FORCERESTART ends in 3010.
    EXPECT_EQ(1641, Run("/S /MFG:VELMORA /NOPICK /FORCERESTART"));
    EXPECT_EQ(1u, M().system.restartRequests.size());
}

TEST_F(Unattended, DetectionSeesTheFamilyUntilItIsGoneAndChangesNothing) {
    Family("Office");
    // Run would write this file itself. Writing it before the snapshot keeps it from showing up as
    // a change made by the detection.
    M().files.PutFile(M().system.ProgramDir() + flavour::kScriptName, script_);
    nlohmann::json before = M().ToJson();
    EXPECT_EQ(1, Run(std::string("/DETECT /LOG:") + kJsonLog));
    nlohmann::json after = M().ToJson();
    // Takes out what differs for reasons other than the detection's work, such as the command line
    // that Run sets and the log that was asked for, so that the rest can be compared as a whole.
    for (nlohmann::json* j : {&before, &after}) {
        (*j)["system"].erase("tickCount");
        (*j)["system"].erase("commandLine");
        (*j)["files"].erase(kJsonLog);
        (*j)["files"].erase("currentDirectory");
    }
    EXPECT_TRUE(before == after) << "the detection changes nothing but its log";
    std::vector<std::string> found;
    for (const nlohmann::json& r : Json(kJsonLog))
        if (r["action"] == "found") found.push_back(r["kind"].get<std::string>() + " " + r["name"].get<std::string>());
    EXPECT_NE(found.end(), std::find(found.begin(), found.end(), "printer Office"));
    EXPECT_NE(found.end(), std::find(found.begin(), found.end(), std::string("driver ") + kLark));

    // A filter that names another maker's drivers sees nothing of this family's.
    EXPECT_EQ(0, Run("/DETECT /MFG:Contoso"));

    // Stops on failure, because the detection below proves something only after a removal that
    // worked.
    ASSERT_EQ(0, Run("/S /MFG:VELMORA /NOPICK"));
    // Right after the removal, while the spooler is still starting.
    EXPECT_EQ(0, Run("/DETECT"));
}

TEST_F(Unattended, DetectionWithoutAScriptLooksForTheFamilysMarkedPrinters) {
    // A complete removal takes the scripts with it; what is left is found by the marker.
    Family("Office");
    EXPECT_EQ(1, Run("/DETECT", false));
    Start("10");
    EXPECT_EQ(0, Run("/DETECT", false));
    EXPECT_NE(std::string::npos, LogText(DefaultLog()).find("nothing of the family is installed"));
}

TEST(RunLog, CmTraceAndJsonLinesReadBack) {
    // The third member of SYSTEMTIME is the weekday, so the 3 must not turn up in the output; the
    // day is 30. The small values check the padding: 5 becomes 05 and 42 milliseconds become 042.
    SYSTEMTIME t = {2026, 12, 3, 30, 22, 5, 9, 42};
    LogRecord r;
    r.type = LogType::Error;
    r.kind = "file";
    // Holds the format's own end marker, a line break and quotes. The first bracket of the marker
    // turns into a parenthesis and CR LF into one space.
    r.name = "C:\\a ]LOG]!> b\r\n\"c\".dll";
    r.action = "failed";
    r.error = 0;
    const std::string line = CmTraceLine(r, t, "VUINST0N", 77);
    // The dot does not match a line break, so a record spread over two lines fails here. The first
    // group is greedy and would run past a forged end marker, which is why its text is compared as
    // well.
    static const std::regex kCmTrace(
        R"re(<!\[LOG\[(.*)\]LOG\]!><time="(\d\d):(\d\d):(\d\d)\.(\d\d\d)\+000" date="(\d\d)-(\d\d)-(\d{4})" )re"
        R"re(component="VUINST0N" context="" type="([123])" thread="(\d+)" file="">)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kCmTrace)) << line;
    EXPECT_EQ("file C:\\a )LOG]!> b \"c\".dll: failed", m[1].str()) << "one line, the end marker not forged";
    EXPECT_EQ("22", m[2].str());
    EXPECT_EQ("09", m[4].str());
    EXPECT_EQ("042", m[5].str());
    EXPECT_EQ("12", m[6].str());
    EXPECT_EQ("30", m[7].str());
    EXPECT_EQ("2026", m[8].str());
    EXPECT_EQ("3", m[9].str());
    EXPECT_EQ("77", m[10].str());

    // 0x01 may not stand raw in a JSON string and 0xFF is not valid UTF-8 anywhere. The second
    // comes back as the three bytes of U+FFFD, so the line stays parseable.
    r.name = std::string("C:\\\x01\xFF.dll");
    const nlohmann::json j = nlohmann::json::parse(JsonLine(r, t));
    EXPECT_EQ("2026-12-30T22:05:09.042Z", j["time"]);
    EXPECT_EQ("error", j["type"]);
    EXPECT_EQ("C:\\\x01\xEF\xBF\xBD.dll", j["name"]) << "control characters escaped, invalid bytes replaced";
}

TEST(RunLog, ErrorsAreWrittenWithTheirText) {
    fixtures::UseMachine("10");
    LogRecord r;
    r.kind = "driver";
    r.name = "X";
    r.action = "kept";
    r.error = 3001;
    EXPECT_EQ("driver X: kept, error 3001: The specified printer driver is currently in use.", RecordText(r));
    r.error = 4242;
    EXPECT_EQ("driver X: kept, error 4242", RecordText(r)) << "a code without a text";
}

TEST(RunLog, OptionsOfTheCommandLine) {
    struct Case {
        const char* line;
        const char* problem;  // the start of the refusal; "" none
        const char* log;
    };
    // A bare /MFG is accepted while /PRN: with nothing after the colon is refused, and one empty
    // entry spoils a whole list. A comma inside a quoted log path does not split it. Dashes and
    // lower case work like slashes and capitals.
    const Case cases[] = {
        {"x.exe /S /MFG:VELMORA /NOPICK", "", "D.log"},
        {"x.exe /S /PRN:\"VELMORA Ostrel 500\" /NOPICK /LOG:\"C:\\Logs\\a,b.log\"", "", "C:\\Logs\\a,b.log"},
        {"x.exe /S /MFG /NOPICK", "", "D.log"},
        {"x.exe /S /PRN: /NOPICK", "empty filter /PRN", "D.log"},
        {"x.exe /S /MFG:VELMORA,\"\" /NOPICK", "empty filter", "D.log"},
        {"x.exe /S /LOG:", "/LOG without a path", "D.log"},
        {"x.exe /S /UNGUISE /NOPICK /RL /FORCERESTART", "", "D.log"},
        {"x.exe -s -nopick -mfg:V", "", "D.log"},
        {"x.exe /S /NOPICKK", "unknown switch", "D.log"},
    };
    for (const Case& c : cases) {
        const UnattendedOptions o = ReadUnattendedOptions(CSwitchList(c.line), "D.log");
        EXPECT_EQ(0u, o.problem.find(c.problem)) << c.line << ": " << o.problem;
        // Searching for an empty string succeeds at position 0 in any text, so the check above
        // cannot notice an unwanted refusal; this one does.
        if (!*c.problem) EXPECT_TRUE(o.problem.empty()) << c.line;
        EXPECT_EQ(c.log, o.logPath) << c.line;
    }
}
