// vuinst-sim: its descriptions and their errors (file, line, exit status 2, nothing
// applied), the removal plan of the demo machine, and whole runs of the demo machine
// with a user description and with answers typed at the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "platform/sim/files_state.h"
#include "platform/sim/machine.h"
#include "sim/simulator.h"

namespace {

using vuinstsim::InputError;

// Binary mode keeps the bytes as given, so "\r\n" in a script survives and the line numbers the
// tests expect are those of the text. The stream is a temporary that closes at the end of its
// statement, so the file is complete before the path is returned. A second call with the same name
// overwrites the first file, so each test uses names of its own.
std::string WriteTemp(const std::string& name, const std::string& text) {
    std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The two streams are kept apart so that a test can demand an empty transcript and still look for
// the message among the errors.
struct RunResult {
    int rc = 0;
    std::string out, err;
};

// Runs the program's Main inside the test process, so after it returns vsim::Current() is still
// the machine the run worked on, and some tests look there. The typed text stands in for standard
// input, and interactive tells Main whether to treat that as a terminal; without it, a run that
// would have to ask for a selection is refused.
RunResult RunSim(const std::vector<std::string>& args, const std::string& typed = "", bool interactive = false) {
    std::istringstream in(typed);
    std::ostringstream out, err;
    RunResult r;
    r.rc = vuinstsim::Main(args, in, out, err, interactive);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The position an InputError names, or "" when the text is accepted.
template <class Fn>
std::string ErrorOf(Fn parse) {
    // Only InputError becomes a string. Any other exception leaves the function and fails the
    // test, so a parser that throws the wrong type is noticed.
    try {
        parse();
    } catch (const InputError& e) {
        // Gives, for example, "u.json:3: malformed JSON", with whatever detail the message adds
        // after it.
        return e.file + ":" + std::to_string(e.line) + ": " + e.message;
    }
    // An empty string begins with none of the expected texts, so a bad description that is
    // accepted fails its case.
    return "";
}

// Dialog commands may be written with or without the "ID" prefix and in either case: "No" gives 7,
// "IDYES" gives 6 and "cancel" gives 2.
TEST(SimulatorUser, ReadsSelectionAnswersAndDefault) {
    auto u = vuinstsim::ParseUser(R"({"select": ["A", "b c"],
        "messageBoxes": [{"id": 200, "answer": "No"}, {"text": "Really?", "answer": "IDYES", "times": 1}],
        "defaultAnswer": "cancel"})",
                                  "u.json");
    // A list of names sets hasSelection but not selectAll; the names keep their order and their
    // inner spaces.
    EXPECT_TRUE(u.hasSelection);
    EXPECT_FALSE(u.selectAll);
    EXPECT_EQ(u.printers, (std::vector<std::string>{"A", "b c"}));
    ASSERT_EQ(u.answers.size(), 2u);
    EXPECT_EQ(u.answers[0].textId, 200u);
    EXPECT_EQ(u.answers[0].answer, 7);  // IDNO
    EXPECT_EQ(u.answers[1].text, "Really?");
    EXPECT_EQ(u.answers[1].answer, 6);  // IDYES
    EXPECT_EQ(u.answers[1].times, 1);
    EXPECT_EQ(u.defaultAnswer, 2);  // IDCANCEL
    // The word for every printer is matched without regard to case, and it sets selectAll instead
    // of filling the list.
    EXPECT_TRUE(vuinstsim::ParseUser(R"({"select": "ALL"})", "u.json").selectAll);
    // An empty object is a valid description. It has to be told apart from one that selects
    // something, which is what hasSelection is for.
    EXPECT_FALSE(vuinstsim::ParseUser("{}", "u.json").hasSelection);
}

// Each bad text has its mistake on a known line, so both the message and the line count are
// tested.
TEST(SimulatorUser, BadDescriptionsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;  // the start of "file:line: message"
    };
    const Case cases[] = {
        {"{\n  \"select\": [\"A\",\n  ]\n}", "u.json:3: malformed JSON"},
        {"{\n\n  \"selct\": \"all\"\n}", "u.json:3: unknown key \"selct\""},
        {"{\n  \"select\": 3\n}", "u.json:2: \"select\" is \"all\" or a list"},
        {"{\n  \"messageBoxes\": [\n    {\"text\": \"Go?\", \"answer\": \"Maybe\"}\n  ]\n}",
         "u.json:3: unknown dialog command \"IDMAYBE\""},
        {"{\n  \"messageBoxes\": [{\"answer\": \"IDOK\"}]\n}", "u.json:2: a message-box answer needs"},
        {"[1, 2]", "u.json:1: a user description is a JSON object"},
    };
    for (const auto& c : cases) {
        std::string e = ErrorOf([&] { vuinstsim::ParseUser(c.text, "u.json"); });
        // rfind with position 0 can only match at the very start, so this is a prefix test. The
        // expected text may therefore stop before details such as the JSON library's own wording.
        EXPECT_EQ(e.rfind(c.expected, 0), 0u) << c.text << "\n -> " << e;
    }
}

// Covers the keys that a machine description of the simulator adds: scripts, printerData and
// defaultPrinter. Each must end up in the simulated files, printer data or registry, where the
// program under test would read it.
TEST(SimulatorMachine, AddsScriptsPrinterDataAndDefaultPrinter) {
    std::string dir = testing::TempDir();
    // This file lies in the directory passed to ParseMachine, and the "scripts" entry below names
    // it without a path, so it is found relative to that directory.
    WriteTemp("sim_family.unv", "[UnPrinterDrivers]\r\n\"D\",S\r\n");
    // Both forms of a script are used: a plain string names a file on the host whose content is
    // copied in, while an object with "text" carries the content itself.
    auto m = vuinstsim::ParseMachine(R"({
        "spooler": {"environments": {"Windows x64": {"drivers": {"D": {"version": 3,
            "driverPath": "C:\\windows\\system32\\spool\\drivers\\x64\\3\\D.DLL"}}}},
                    "printers": {"P": {"driver": "D", "port": "LPT1:"}}},
        "scripts": {"C:\\Tools\\Vunz__0N.unv": "sim_family.unv",
                    "C:\\windows\\system32\\Vunz__0N.unv": {"text": "[UnPrinterMfgs]\r\nD\r\n"}},
        "printerData": {"P": {"VelmoraDriver0N": "1", "ModelName": 15}},
        "defaultPrinter": "P"})",
                                     "m.json", dir);
    EXPECT_EQ(m->files.Read("C:\\Tools\\Vunz__0N.unv"), "[UnPrinterDrivers]\r\n\"D\",S\r\n");
    EXPECT_EQ(m->files.Read("C:\\windows\\system32\\Vunz__0N.unv"), "[UnPrinterMfgs]\r\nD\r\n");
    vsim::PrinterDataValue value;
    ASSERT_TRUE(vsim::GetPrinterData(*m, "P", "ModelName", &value));
    // The type follows from the JSON value: the number 15 becomes a REG_DWORD, while the string
    // "1" is stored as text.
    EXPECT_EQ(value.type, 4u);  // REG_DWORD
    // 15 is 0x0f, stored as four bytes with the lowest first. The explicit length is needed
    // because a string built from the literal alone would end at the first zero byte.
    EXPECT_EQ(value.bytes, std::string("\x0f\0\0\0", 4));
    ASSERT_TRUE(vsim::GetPrinterData(*m, "P", "VelmoraDriver0N", &value));
    // Text is stored with its terminating zero, so "1" takes two bytes.
    EXPECT_EQ(value.bytes, std::string("1\0", 2));
    // The default printer is kept the way Windows keeps it, as "name,driver,port" in the user's
    // Device value. The port comes from the printer's own entry, here LPT1:.
    EXPECT_EQ(m->registry.GetString("HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device"),
              "P,winspool,LPT1:");
}

// Besides syntax, these cases cover mistakes that only show when the parts are put together, such
// as printer data for a printer the spooler lacks.
TEST(SimulatorMachine, BadDescriptionsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\n  \"system\": {\"preset\": \"10\"},\n  \"files\": {\"C:\\\\a\": \"x\",}\n}", "m.json:3: malformed JSON"},
        {"{\n  \"scripts\": {\n    \"C:\\\\Tools\\\\Vunz__0N.unv\": \"no_such_script.unv\"\n  }\n}",
         "m.json:3: cannot read the file"},
        {"{\n  \"printerData\": {\n    \"Nobody\": {\"ModelName\": 15}\n  }\n}",
         "m.json:3: printer data for \"Nobody\", which the spooler does not have"},
        {"{\n  \"system\": {\"preset\": \"10\"},\n\n  \"registry\": {\"HKEY_NOWHERE\": {}}\n}",
         "m.json:4: in \"registry\": registry: unknown root HKEY_NOWHERE"},
        {"{\n  \"defaultPrinter\": \"Ghost\"\n}", "m.json:2: default printer \"Ghost\""},
    };
    for (const auto& c : cases) {
        std::string e = ErrorOf([&] { vuinstsim::ParseMachine(c.text, "m.json", testing::TempDir()); });
        EXPECT_EQ(e.rfind(c.expected, 0), 0u) << c.text << "\n -> " << e;
    }
}

TEST(SimulatorMachine, DemoMachineIsValid) {
    auto m = vuinstsim::ParseMachine(vuinstsim::DemoMachineText(), "demo", "");
    const std::string script = std::string("C:\\windows\\system32\\spool\\drivers\\x64\\3\\") + flavour::kScriptName;
    EXPECT_FALSE(m->files.Read(script).empty());
    EXPECT_GE(vuinstsim::PrinterNames(*m).size(), 5u);
    // Drivers in three environments.
    for (const char* env : {"Windows x64", "Windows NT x86", "Windows 4.0"})
        EXPECT_NE(m->spooler.FindDriver(env, "VELMORA Quillon LarkSE"), nullptr) << env;
}

// Exit status 2 stands for bad input. Every case must also leave the transcript empty and write no
// machine file, which shows that the input is checked before the run begins.
TEST(SimulatorCommandLine, BadInputExitsWithTwoAndChangesNothing) {
    std::string machine = WriteTemp("sim_bad_machine.json", "{\n  \"files\": [\n}\n");
    std::string user = WriteTemp("sim_ghost_user.json", "{\n  \"select\": [\n    \"Ghost Printer\"\n  ]\n}\n");
    std::string out = testing::TempDir() + "/sim_never_written.json";
    // A file left by an earlier run would make the check that nothing was written fail.
    std::remove(out.c_str());
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // The ghost printer is checked against the demo machine, since no --machine is given. The last
    // case has neither a user description nor a terminal, so there is nobody to ask for the
    // selection.
    const Case cases[] = {
        {{"--machine", machine}, machine + ":3: malformed JSON"},
        {{"--user", user, "--out", out}, user + ":3: unknown printer \"Ghost Printer\""},
        {{"--machine", testing::TempDir() + "/sim_missing.json"}, "sim_missing.json: cannot read the file"},
        {{"--frobnicate"}, "command line: unknown option --frobnicate"},
        {{"--out", out}, "standard input: not a terminal"},
    };
    for (const auto& c : cases) {
        RunResult r = RunSim(c.args);
        EXPECT_EQ(r.rc, 2) << c.expected;
        // Searched anywhere in the text, not only at the start, because the missing-file case
        // expects just the file name without the directory in front of it.
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.expected;
        EXPECT_FALSE(std::ifstream(out).good()) << c.expected;
    }
}

// One printer alone and then all of them: comparing the two plans shows that drivers and files
// shared with a printer that stays are held back.
TEST(SimulatorPlan, DemoPlanForASelection) {
    std::string user = WriteTemp("sim_plan_user.json", R"({"select": ["Ostrel Reception"]})");
    RunResult r = RunSim({"--plan", "--user", user});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The LarkSE printers stay, so only what Ostrel alone needs goes.
    EXPECT_NE(r.out.find("Printers removed (1)\n  Ostrel Reception\n"), std::string::npos) << r.out;
    // LARKDRV.DLL belongs to the LarkSE printers. With only Ostrel Reception selected it must not
    // appear anywhere in the plan, while the second plan below must list it.
    EXPECT_NE(r.out.find("Drivers (1)\n  VELMORA Ostrel 500\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("LARKDRV.DLL"), std::string::npos) << r.out;
    // Counts how many category headings the text has. The newline put before each name demands
    // that it begins a line, so a name inside other text does not count, and the comparison adds 1
    // or 0.
    size_t categories = 0;
    for (const char* name : {"DeleteIni (", "DeleteLoadRun (", "UnSelfRegister (", "PrintProcessors (", "Monitors (",
                             "Services (", "Hooks (", "Files (", "Drivers (", "Shortcuts (", "OemPaths (",
                             "RegistryKeys ("})
        categories += r.out.find(std::string("\n") + name) != std::string::npos;
    EXPECT_EQ(categories, 12u);

    // With no user description the plan takes all three printers, and it needs no terminal to do
    // so.
    RunResult all = RunSim({"--plan", "--json"});
    ASSERT_EQ(all.rc, 0) << all.err;
    auto j = nlohmann::json::parse(all.out);
    EXPECT_EQ(j["plan"].size(), 12u);
    EXPECT_EQ(j["printers"]["removed"].size(), 3u);
    auto files = j["plan"]["Files"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(files.begin(), files.end(), "LARKDRV.DLL"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), "shared_rt.dll"), files.end());  // protected by Unx_Ignore
    auto drivers = j["plan"]["Drivers"].get<std::vector<std::string>>();
    // One driver more than in the plan for Ostrel Reception alone, because no LarkSE printer is
    // left to keep its driver.
    EXPECT_EQ(drivers.size(), 2u);
}

}  // namespace

namespace {

// The whole program on the demo machine, from the loading dialog to the exit code.
TEST(SimulatorRun, DemoMachineWithUserDescription) {
    std::string user = WriteTemp("sim_demo_user.json", vuinstsim::DemoUserText());
    std::string out = testing::TempDir() + "/sim_demo_after.json";
    RunResult r = RunSim({"--user", user, "--out", out});
    // 1 is the exit code of the simulated program itself, passed on by Main, as the last
    // transcript line confirms. It does not mean failure here; bad input gives 2.
    ASSERT_EQ(r.rc, 1) << r.out << r.err;
    const std::string& t = r.out;
    // The transcript in its order: loading, selection, rows as they advance, the boxes.
    std::vector<std::string> order = {
        "loading dialog (#115) opened", "service Spooler: stopped", "service Spooler: running",
        "loading dialog (#115) closed", "selection page: 3 printer(s) offered",
        "selected: LarkSE Design Studio, LarkSE Front Office, Ostrel Reception; the user presses Uninstall",
        "removal: 正在构建卸载配置文件 ... done", "removal: 删除打印机 ... in progress",
        "message box \"打印机卸载\": 已删除默认打印机。", "removal: 删除打印机 ... done",
        "removal: 删除服务 ... in progress", "service VelmoraStatus: deleted", "removal: 删除服务 ... done",
        "removal: 删除文件 ... done", "message box \"打印机卸载\": 打印机卸载已完成！",
        "the program ended with exit code 1 after"};
    // Each search starts behind the previous match, so the lines must come in this order, though
    // others may stand between them. That is also why "in progress" and "done" of the same row can
    // both be checked.
    size_t at = 0;
    for (const auto& line : order) {
        size_t found = t.find(line, at);
        // Must stop the test: going on with npos would make the next starting position
        // meaningless.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << t;
        at = found + line.size();
    }
    // The foreign printers stay, and one of them becomes the default.
    EXPECT_NE(t.find("新的默认打印机是 Warehouse Labels"), std::string::npos);
    // The machine's changes: removed, changed, scheduled.
    for (const char* line :
         {"\nremoved (", "  spooler.printers.Ostrel Reception\n", "  spooler.monitors.VELMORA Port Monitor\n",
          "  services.VelmoraStatus\n", "  spooler.environments.Windows NT x86.drivers.VELMORA Quillon LarkSE\n",
          "  spooler.environments.Windows 4.0.drivers.VELMORA Quillon LarkSE\n", "  registry.HKEY_LOCAL_MACHINE.SOFTWARE.VELMORA\n",
          "\nchanged (", "  files.C:\\windows\\velmora.ini: ",
          "\nscheduled for the next start (3)\n",
          "  PendingFileRenameOperations: delete C:\\windows\\system32\\vlstatus.exe\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    // None of these may occur anywhere in the output, neither among the removal steps nor in the
    // list of changes.
    for (const char* stays : {"spooler.printers.Contoso Inkjet", "shared_rt.dll", "windows.classes"})
        EXPECT_EQ(t.find(stays), std::string::npos) << stays;
    // The machine written afterwards is the machine the run left.
    auto after = vsim::Machine::Load(out);
    // Read back from the file that --out wrote, so this checks the saved machine and not the one
    // in memory.
    EXPECT_EQ(after->spooler.FindPrinter("Ostrel Reception"), nullptr);
    EXPECT_NE(after->spooler.FindPrinter("Contoso Inkjet"), nullptr);
    // The same three operations that the transcript counts under "scheduled for the next start".
    EXPECT_EQ(vsim::PendingFileOperations(*after).size(), 3u);
}

TEST(SimulatorRun, TerminalAnswersTheSelectionAndTheBoxes) {
    // Printer 3 by number and one by name; the default-printer box by its button name,
    // the completion by Enter.
    RunResult r = RunSim({"--no-diff"}, "3, larkse front office\nok\n\n", true);
    ASSERT_EQ(r.rc, 1) << r.out << r.err;
    const std::string& t = r.out;
    EXPECT_NE(t.find("Printers to remove (numbers or names"), std::string::npos) << t;
    // The answer named printer 3 first, but the selection is reported in the order of the page.
    // The name was typed in lower case and still matched.
    EXPECT_NE(t.find("selected: LarkSE Front Office, Ostrel Reception; the user presses Uninstall"), std::string::npos)
        << t;
    EXPECT_NE(t.find("  | 已删除默认打印机。"), std::string::npos) << t;
    EXPECT_NE(t.find("[1] OK"), std::string::npos) << t;
    EXPECT_NE(t.find("-> IDOK (at the terminal)"), std::string::npos) << t;
    // The Design Studio printer stays, so its driver does.
    EXPECT_EQ(vsim::Current().spooler.FindPrinter("Ostrel Reception"), nullptr);
    // The run happened in this process, so the machine it changed can be inspected directly.
    EXPECT_NE(vsim::Current().spooler.FindPrinter("LarkSE Design Studio"), nullptr);
    EXPECT_NE(vsim::Current().spooler.FindDriver("Windows x64", "VELMORA Quillon LarkSE"), nullptr);
}

TEST(SimulatorRun, AnEmptySelectionAtTheTerminalExitsWithoutRemoving) {
    RunResult r = RunSim({}, "\n", true);
    // The exit code is the same as after a finished removal, so only the transcript tells the two
    // apart.
    EXPECT_EQ(r.rc, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("the user selects nothing and presses Exit"), std::string::npos) << r.out;
    // The list of changes is still printed, with a count of zero for what was removed.
    EXPECT_NE(r.out.find("removed (0)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("removal: "), std::string::npos) << r.out;
}

TEST(SimulatorRun, AMachineOfAnyVersionAndTheMachineARunLeftReadBackAsTheyAre) {
    // Exit pressed changes nothing, on every version; the machine a run leaves runs
    // again, and the transcript names this build's program.
    const std::string user = WriteTemp("sim_nobody.json", "{\"select\": [], \"messageBoxes\": []}\n");
    const std::string program = std::string(flavour::kProgramName) + ".exe";
    for (const char* version : {"98", "NT4", "XP", "10"}) {
        SCOPED_TRACE(version);
        const std::string machine =
            WriteTemp("sim_version.json", std::string("{\"system\": {\"preset\": \"") + version + "\"}}\n");
        const std::string out = testing::TempDir() + "/sim_version_after.json";
        RunResult first = RunSim({"--machine", machine, "--user", user, "--out", out});
        EXPECT_NE(first.out.find("\\" + program + " on"), std::string::npos) << first.out;
        EXPECT_NE(first.out.find("removed (0)\nchanged (0)\nadded (0)\n"), std::string::npos) << first.out;
        RunResult second = RunSim({"--machine", out, "--user", user});
        EXPECT_EQ(first.rc, second.rc) << second.out;
        EXPECT_NE(second.out.find("the user selects nothing and presses Exit"), std::string::npos) << second.out;
        EXPECT_NE(second.out.find("removed (0)\nchanged (0)\nadded (0)\n"), std::string::npos) << second.out;
    }
}

}  // namespace

namespace {

// Unlike the unknown printer above, this one exists on the machine, so the mistake only shows once
// the selection page has its list. The transcript may already hold text by then, which is why it
// is not required to be empty.
TEST(SimulatorRun, APrinterTheSelectionPageDoesNotOfferStopsTheRunBeforeTheRemoval) {
    // On the machine, but another maker's: the page does not list it.
    std::string user = WriteTemp("sim_foreign_user.json", "{\n  \"select\": [\n    \"Contoso Inkjet\"\n  ]\n}\n");
    std::string out = testing::TempDir() + "/sim_foreign_after.json";
    // Clears what an earlier run may have left, so the check below speaks for this run.
    std::remove(out.c_str());
    RunResult r = RunSim({"--user", user, "--out", out});
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_NE(r.err.find(user + ":3: printer \"Contoso Inkjet\" is not offered on the selection page"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("removal: "), std::string::npos) << r.out;
    EXPECT_FALSE(std::ifstream(out).good());
    // A printer that the page does offer is still there, so the removal did not begin with a part
    // of the selection.
    EXPECT_NE(vsim::Current().spooler.FindPrinter("Ostrel Reception"), nullptr);
}

}  // namespace

namespace {

// The demo machine with two more printers on the LarkSE driver that the family's
// installer did not mark (one without any marker, one with the other build's), and
// every listed printer chosen: the two stay on the driver and keep what the family
// installed for it (the driver in every environment, the monitor, the print processor
// they print through, the service, the LarkSE keys and settings, the shortcuts, the
// script); Ostrel's own parts go; the end message names the driver in use.
TEST(SimulatorRun, PrintersWithoutTheMarkerKeepTheFamilysDriverAndParts) {
    nlohmann::json machine = nlohmann::json::parse(vuinstsim::DemoMachineText());
    const std::string other = std::string("VelmoraDriver") + (std::string(flavour::kSuffix) == "0N" ? "0M" : "0N");
    for (const char* name : {"Visitor", "Lobby"})
        machine["spooler"]["printers"][name] = {
            {"driver", "VELMORA Quillon LarkSE"}, {"port", "FILE:"}, {"printProcessor", "VelmoraPrint"}};
    machine["printerData"]["Lobby"] = {{other, "1"}};
    std::string machineFile = WriteTemp("sim_unmarked_machine.json", machine.dump(2));
    std::string user = WriteTemp("sim_unmarked_user.json", R"({"select": "all", "messageBoxes": []})");
    std::string out = testing::TempDir() + "/sim_unmarked_after.json";
    RunResult r = RunSim({"--machine", machineFile, "--user", user, "--out", out});
    ASSERT_EQ(r.rc, 1) << r.out << r.err;
    const std::string& t = r.out;
    EXPECT_NE(t.find("selection page: 3 printer(s) offered"), std::string::npos) << t;
    EXPECT_NE(t.find("打印机卸载未完成。"), std::string::npos) << t;
    EXPECT_NE(t.find("VELMORA Quillon LarkSE (Windows x64)（仍在使用中："), std::string::npos) << t;
    EXPECT_EQ(t.find("打印机卸载已完成！"), std::string::npos) << t;

    auto after = vsim::Machine::Load(out);
    for (const char* gone : {"LarkSE Front Office", "LarkSE Design Studio", "Ostrel Reception"})
        EXPECT_EQ(after->spooler.FindPrinter(gone), nullptr) << gone;
    for (const char* name : {"Visitor", "Lobby"}) {
        const vsim::Printer* p = after->spooler.FindPrinter(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->printProcessor, "VelmoraPrint") << name;
    }
    for (const char* env : {"Windows x64", "Windows NT x86", "Windows 4.0"})
        EXPECT_NE(after->spooler.FindDriver(env, "VELMORA Quillon LarkSE"), nullptr) << env;
    EXPECT_EQ(after->spooler.FindDriver("Windows x64", "VELMORA Ostrel 500"), nullptr);
    EXPECT_EQ(after->spooler.monitors.count("VELMORA Port Monitor"), 1u);
    EXPECT_NE(after->spooler.FindEnvironment("Windows x64")->printProcessors.count("VelmoraPrint"), 0u);
    EXPECT_TRUE(after->services.IsRunning("VelmoraStatus"));
    EXPECT_TRUE(after->registry.Exists("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options"));
    EXPECT_FALSE(after->registry.Exists("HKLM\\SOFTWARE\\VELMORA\\Ostrel"));
    EXPECT_TRUE(after->registry.HasValue("HKCU\\Software\\VELMORA\\LarkSE", "Settings"));
    const std::string script = machine["scripts"].begin().key();
    for (const std::string& file : {script, std::string("C:\\windows\\system32\\vlstatus.exe"),
                                    std::string("C:\\windows\\system32\\spool\\prtprocs\\x64\\vlproc.dll"),
                                    std::string("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Status Monitor.lnk")})
        EXPECT_TRUE(after->files.Exists(file)) << file;
    EXPECT_TRUE(vsim::PendingFileOperations(*after).empty());
}

// A whole run of the program on a machine description of the test fixtures, with a
// user who chooses the printer named; the machine the run left. The descriptions are
// written in the 64-bit program's names (script file, family marker): a build of the
// other flavour runs them with its own, and every script file is named by its full path.
std::unique_ptr<vsim::Machine> RunDescription(const std::string& description, const std::string& chosen,
                                              RunResult& r) {
    const std::string dir = std::string(VUINST_FIXTURES) + "/machines/";
    std::ifstream in(dir + description + ".json", std::ios::binary);
    nlohmann::json j = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    nlohmann::json scripts = nlohmann::json::object();
    for (auto& [path, file] : j["scripts"].items())
        scripts[path.substr(0, path.find_last_of('\\') + 1) + flavour::kScriptName] = dir + file.get<std::string>();
    j["scripts"] = scripts;
    for (auto& [printer, values] : j["printerData"].items()) {
        if (!values.contains("VelmoraDriver0N")) continue;
        values[flavour::kFamilyMarker] = values["VelmoraDriver0N"];
        if (std::string(flavour::kFamilyMarker) != "VelmoraDriver0N") values.erase("VelmoraDriver0N");
    }
    const std::string machine = WriteTemp("sim_" + description + ".json", j.dump(2));
    const std::string user = WriteTemp("sim_" + description + "_user.json", "{\"select\": [\"" + chosen + "\"]}\n");
    const std::string out = testing::TempDir() + "/sim_" + description + "_after.json";
    std::remove(out.c_str());
    r = RunSim({"--machine", machine, "--user", user, "--out", out});
    EXPECT_EQ(r.rc, 1) << r.out << r.err;
    return vsim::Machine::Load(out);
}

// "Office Laser 5" goes with its printer; "Office Laser 50" stays installed without
// one. Each driver's INF file names it, and the staying one's name holds the removed
// one's: only the removed driver's own file is uninstalled.
TEST(SimulatorRun, TheInfOfADriverThatStaysInstalledStays) {
    RunResult r;
    auto after = RunDescription("office_laser_50", "Office Front", r);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->spooler.FindPrinter("Office Front"), nullptr);
    EXPECT_EQ(after->spooler.FindDriver("Windows x64", "Office Laser 5"), nullptr);
    EXPECT_NE(after->spooler.FindDriver("Windows x64", "Office Laser 50"), nullptr);
    EXPECT_TRUE(after->files.Exists("C:\\windows\\inf\\oem1.inf"));
    EXPECT_FALSE(after->files.Exists("C:\\windows\\inf\\oem2.inf"));
    EXPECT_TRUE(after->files.Exists("C:\\windows\\system32\\spool\\drivers\\x64\\3\\OL50.DLL"));
    ASSERT_EQ(after->system.setupapi.calls.size(), 1u);
    EXPECT_EQ(after->system.setupapi.calls[0].infName, "oem2.inf");
    EXPECT_NE(r.out.find("message box \"打印机卸载\": 打印机卸载已完成！"), std::string::npos) << r.out;
}

// The script takes the aliasing tool along, so a driver named "(PSCRIPT)" with no
// printer of that name goes, in both environments; the one that another maker's shared
// printer uses stays in both, and the end message names it with that printer.
TEST(SimulatorRun, ADriverAnotherMakersSharedPrinterServesStaysInEveryEnvironment) {
    RunResult r;
    auto after = RunDescription("foreign_pscript_share", "Lark Upstairs", r);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->spooler.FindPrinter("Lark Upstairs"), nullptr);
    EXPECT_NE(after->spooler.FindPrinter("Warehouse Share"), nullptr);
    for (const char* env : {"Windows x64", "Windows NT x86"}) {
        SCOPED_TRACE(env);
        EXPECT_NE(after->spooler.FindDriver(env, "Acme Laser (PSCRIPT)"), nullptr);
        EXPECT_TRUE(after->registry.Exists(vsim::DriverKeyPath(*after, env, "Acme Laser (PSCRIPT)", 3)));
        EXPECT_EQ(after->spooler.FindDriver(env, "Guise Laser (PSCRIPT)"), nullptr);
        EXPECT_FALSE(after->registry.Exists(vsim::DriverKeyPath(*after, env, "Guise Laser (PSCRIPT)", 3)));
        EXPECT_NE(r.out.find(std::string("Acme Laser (PSCRIPT) (") + env + ")（仍在使用中：Warehouse Share）"),
                  std::string::npos)
            << r.out;
    }
    EXPECT_EQ(after->spooler.FindDriver("Windows x64", "VELMORA Quillon LarkSE"), nullptr);
    EXPECT_NE(r.out.find("message box \"打印机卸载\": 打印机卸载未完成。"), std::string::npos) << r.out;
}

}  // namespace
