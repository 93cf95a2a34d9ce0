/*
 * Turns a JSON description of a Windows machine and, optionally, of a user's answers into a
 * simulated run of the uninstall program, then reports what happened. Main parses the options and
 * both descriptions before installing the machine, so a malformed input ends with exit code 2 and
 * nothing run. The machine then goes to vsim::Install and is reached through vsim::Current. With
 * --plan, ShowPlan uses the program's own script and printer code and prints what would go;
 * otherwise a Session hooks into the simulated UI, WinMain runs, and PrintChanges compares the
 * machine with a copy taken before.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/startup.h"
#include "core/flavour.h"
#include "core/globals.h"
#include "core/switches.h"
#include "core/version.h"
#include "platform/sim/files_state.h"
#include "platform/sim/spooler_state.h"
#include "platform/win.h"
#include "printers/inventory.h"
#include "removal/remove_dlg.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "scripts/profile.h"

// Declared at global scope, ahead of the namespace, because Main calls the program's entry point
// as an ordinary function; inside vuinstsim the declaration would name a different function.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

namespace vuinstsim {

using nlohmann::json;

// The what() text is "file:line: message", and the line part is dropped when the line is 0 or
// less, so 0 serves throughout as "position unknown". The parts are also kept apart: Main looks at
// file to decide whether to print the usage text.
InputError::InputError(const std::string& f, int l, const std::string& m)
    : std::runtime_error(f + (l > 0 ? ":" + std::to_string(l) : std::string()) + ": " + m), file(f), line(l),
      message(m) {}

int LineOf(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

int LineOfString(const std::string& text, const std::string& value) {
    std::string quoted = json(value).dump();
    size_t at = text.find(quoted);
    return at == std::string::npos ? 0 : LineOf(text, at);
}

// When another file names this one, the error is placed at the line that names it, since that is
// where the user has to correct the path; otherwise the error is about the path itself.
std::string ReadFile(const std::string& path, const std::string& mentionedIn, int line) {
    // Binary mode keeps the bytes as they are, including the carriage returns of scripts that are
    // copied onto the simulated machine.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (mentionedIn.empty()) throw InputError(path, 0, "cannot read the file");
        throw InputError(mentionedIn, line, "cannot read the file " + path);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

json ParseJson(const std::string& text, const std::string& file) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // The library's message ends with what it expected; the position is ours.
        std::string what = e.what();
        size_t colon = what.find(": ", what.find("parse error"));
        std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
        // The library's byte position counts from 1 and LineOf wants an offset from 0, hence the
        // subtraction; a position of 0 must not be decremented, as it would wrap to a huge
        // unsigned value.
        throw InputError(file, LineOf(text, e.byte ? e.byte - 1 : 0), "malformed JSON: " + reason);
    }
}

// Accepts a button by name in any case, with or without the ID prefix: "yes" becomes "YES" and
// then "IDYES", while "idno" becomes "IDNO" and is left so. Anything that is not a string goes to
// CommandFromJson unchanged. Callers have to catch what that function throws and add the position.
int32_t AnswerFromJson(const json& j) {
    if (j.is_string()) {
        std::string name = j.get<std::string>();
        std::string upper;
        for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.compare(0, 2, "ID") != 0) upper = "ID" + upper;  // "Yes" is IDYES
        return vsim::CommandFromJson(json(upper));
    }
    return vsim::CommandFromJson(j);
}

// The line of a key "name" in a text, or 0.
int LineOfKey(const std::string& text, const std::string& key) { return LineOfString(text, key); }

// The cast to unsigned char is required: tolower is undefined for a negative char other than EOF,
// and bytes of UTF-8 names above 127 are negative where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

}  // namespace

// Reads the user description key by key and refuses keys it does not know, so a misspelt "selct"
// is an error and does not silently leave the selection unset. The library's objects iterate in
// key order, so with several mistakes the one reported first need not be the first in the file.
UserDescription ParseUser(const std::string& text, const std::string& file) {
    json j = ParseJson(text, file);
    UserDescription u;
    if (!j.is_object()) throw InputError(file, 1, "a user description is a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        int line = LineOfKey(text, key);
        if (key == "select") {
            // Set for an empty list too. "select": [] means a user who picks nothing and leaves,
            // whereas a missing "select" makes the session ask at the terminal and makes ShowPlan
            // take every listed printer.
            u.hasSelection = true;
            if (v.is_string() && Lower(v.get<std::string>()) == "all") {
                u.selectAll = true;
            } else if (v.is_array()) {
                for (const auto& p : v) {
                    if (!p.is_string()) throw InputError(file, line, "\"select\" lists printer names (texts)");
                    u.printers.push_back(p.get<std::string>());
                }
            } else {
                throw InputError(file, line, "\"select\" is \"all\" or a list of printer names");
            }
        } else if (key == "messageBoxes") {
            if (!v.is_array()) throw InputError(file, line, "\"messageBoxes\" is a list of answers");
            for (const auto& x : v) {
                int at = line;
                if (x.is_object() && x.contains("text") && x.at("text").is_string())
                    at = std::max(at, LineOfString(text, x.at("text").get<std::string>()));
                if (!x.is_object() || !x.contains("answer"))
                    throw InputError(file, at, "each message-box answer is {\"id\" or \"text\", \"answer\"}");
                vsim::MessageBoxAnswer a;
                // A wrong type, such as a text for "id", and an unknown button name both surface
                // as exceptions without a position; they are rethrown here with file and line.
                try {
                    if (x.contains("id")) a.textId = x.at("id").get<unsigned>();
                    if (x.contains("text")) a.text = x.at("text").get<std::string>();
                    a.answer = AnswerFromJson(x.at("answer"));
                    a.times = x.value("times", -1);
                } catch (const std::exception& e) {
                    throw InputError(file, at, e.what());
                }
                // An id of 0 counts as no id, so such an entry still needs a non-empty text.
                if (!a.textId && a.text.empty()) throw InputError(file, at, "a message-box answer needs an \"id\" or a \"text\"");
                u.answers.push_back(a);
            }
        } else if (key == "defaultAnswer") {
            try {
                u.defaultAnswer = AnswerFromJson(v);
            } catch (const std::exception& e) {
                throw InputError(file, line, e.what());
            }
            u.hasDefaultAnswer = true;
        } else if (key == "comment" || key.compare(0, 1, "_") == 0) {
            // Notes for the reader.
        } else {
            throw InputError(file, line, "unknown key \"" + key + "\" (select, messageBoxes, defaultAnswer)");
        }
    }
    return u;
}

// Builds the machine in stages. Four keys are taken out of the description first, the rest goes to
// Machine::FromJson, and then the program, the scripts, the printer data and the default printer
// are applied to the finished machine. The last two look their printers up in the spooler, so they
// cannot come before FromJson. A relative script name is resolved against baseDir. All failures
// leave as InputError, and the caller owns the result.
std::unique_ptr<vsim::Machine> ParseMachine(const std::string& text, const std::string& file,
                                            const std::string& baseDir) {
    json j = ParseJson(text, file);
    if (!j.is_object()) throw InputError(file, 1, "a machine description is a JSON object");
    json printerData = j.value("printerData", json::object());
    json scripts = j.value("scripts", json::object());
    json defaultPrinter = j.value("defaultPrinter", json());
    // The values were copied out above, so erasing the keys loses nothing; it keeps FromJson from
    // being handed sections that this function applies itself.
    j.erase("printerData");
    j.erase("scripts");
    j.erase("defaultPrinter");
    j.erase("comment");

    // Remembered from the description because the finished machine has a modulePath either way and
    // no longer shows whether the description asked for it.
    const bool namesProgram = j.contains("system") && j.at("system").is_object() && j.at("system").contains("modulePath");
    std::unique_ptr<vsim::Machine> m;
    try {
        m = vsim::Machine::FromJson(j);
    } catch (const std::exception& whole) {
        // The simulation names no position: find the section that fails on its own.
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Builds a machine from this one section. The preset is carried along so that the
            // section is tried on the same base system; when the section is "system" itself, the
            // assignment below replaces that stub with the full one.
            try {
                json one = json::object();
                if (j.contains("system") && j.at("system").contains("preset")) one["system"]["preset"] = j["system"]["preset"];
                one[it.key()] = it.value();
                vsim::Machine::FromJson(one);
            } catch (const std::exception& e) {
                throw InputError(file, LineOfKey(text, it.key()), "in \"" + it.key() + "\": " + e.what());
            }
        }
        // Reached when each section is accepted alone and the failure comes from their
        // combination, so there is no single line to name.
        throw InputError(file, 0, whole.what());
    }

    // The program is this build's (VUINST0M.exe for the 32-bit one) unless the
    // description places another.
    const std::string own = m->system.ProgramDir() + flavour::kProgramName + ".exe";
    if (!namesProgram && !vsim::EqualsCi(own, m->system.modulePath)) {
        // The old image has to go while modulePath still names it; after the assignment below its
        // path would be lost and two program files would remain on the machine.
        m->files.Remove(m->system.modulePath);
        m->system.modulePath = own;
        m->files.PutFile(own, "MZ", vsim::kAttrArchive);
        m->files.SetInUse(own, "image");
    }

    // Scripts: a file beside the description, or the text itself.
    int scriptsLine = LineOfKey(text, "scripts");
    if (!scripts.is_object()) throw InputError(file, scriptsLine, "\"scripts\" maps machine paths to files");
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        // Taking the larger line keeps the report inside the section: a path that also occurs
        // earlier in the file, or one that is not found and gives 0, falls back to the line of
        // "scripts".
        int line = std::max(scriptsLine, LineOfKey(text, it.key()));
        std::string content;
        if (it.value().is_string()) {
            std::string local = it.value().get<std::string>();
            // "setup.inf" with baseDir "machines" is read from "machines/setup.inf", while
            // "/tmp/setup.inf" is taken as it is. An empty baseDir, as for the demo machine,
            // leaves the name relative to the working directory. The emptiness test comes first so
            // that local[0] is a real character.
            if (!local.empty() && local[0] != '/' && !baseDir.empty()) local = baseDir + "/" + local;
            content = ReadFile(local, file, std::max(line, LineOfString(text, it.value().get<std::string>())));
        } else if (it.value().is_object() && it.value().contains("text") && it.value().at("text").is_string()) {
            content = it.value().at("text").get<std::string>();
        } else {
            throw InputError(file, line, "script " + it.key() + ": a file name or {\"text\": ...}");
        }
        m->files.PutFile(it.key(), content);
    }

    int dataLine = LineOfKey(text, "printerData");
    if (!printerData.is_object()) throw InputError(file, dataLine, "\"printerData\" maps printers to values");
    for (auto it = printerData.begin(); it != printerData.end(); ++it) {
        // The line is searched for only when there is an error to place: a search
        // per printer would read the whole description once for each.
        auto line = [&] { return std::max(dataLine, LineOfKey(text, it.key())); };
        // The pointer serves as an existence test; the values are written through the machine by
        // printer name.
        const vsim::Printer* p = m->spooler.FindPrinter(it.key());
        if (!p) throw InputError(file, line(), "printer data for \"" + it.key() + "\", which the spooler does not have");
        if (!it.value().is_object()) throw InputError(file, line(), "printer data of \"" + it.key() + "\" is an object");
        // A text is stored as a string value and an integer as a 32-bit one. Fractions, booleans,
        // null and nested values are refused, because neither setter takes them.
        for (auto v = it.value().begin(); v != it.value().end(); ++v) {
            if (v.value().is_string())
                vsim::SetPrinterDataString(*m, it.key(), v.key(), v.value().get<std::string>());
            else if (v.value().is_number_integer())
                vsim::SetPrinterDataDword(*m, it.key(), v.key(), v.value().get<uint32_t>());
            else
                throw InputError(file, std::max(line(), LineOfKey(text, v.key())),
                                 "printer data " + v.key() + ": a text or a number");
        }
    }

    // An absent key and an explicit null both arrive as null and leave the machine's default
    // printer as FromJson made it.
    if (!defaultPrinter.is_null()) {
        int line = LineOfKey(text, "defaultPrinter");
        if (!defaultPrinter.is_string()) throw InputError(file, line, "\"defaultPrinter\" is a printer name");
        std::string name = defaultPrinter.get<std::string>();
        const vsim::Printer* p = m->spooler.FindPrinter(name);
        if (!p) throw InputError(file, line, "default printer \"" + name + "\", which the spooler does not have");
        // The device text has the form "name,winspool,port", for example "Office,winspool,LPT1:";
        // a printer without a port gets "Ne00:" so that the third field is not empty.
        std::string device = p->FullName() + ",winspool," + (p->port.empty() ? "Ne00:" : p->port);
        if (m->system.IsNT()) {
            m->registry.SetString("HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device", device);
        } else {
            // Outside the NT family the default printer is kept in WIN.INI. The new section goes
            // in front of whatever the file holds, and the existing content follows unchanged.
            std::string ini = m->system.windowsDir + "\\WIN.INI";
            std::string content = m->files.Read(ini);
            m->files.PutFile(ini, "[windows]\r\ndevice=" + device + "\r\n" + content);
        }
    }
    return m;
}

// A const at namespace scope has internal linkage by default, so the explicit extern is needed
// both here and where these texts are defined, and the definitions must sit in this same
// namespace.
extern const char kDemoMachine[];
extern const char kDemoUser[];
extern const char kDemoScriptName[];
extern const char kDemoScript[];

// The text is built once, on first use, and returned by reference. It is the re-serialised
// description, so line numbers in errors about the demo machine refer to this output and not to
// the embedded original.
const std::string& DemoMachineText() {
    // The description names its script by the file beside it; compiled in, the text
    // stands in its place. The description is written in the 64-bit program's names
    // (the script's file name, the printers' family marker); a build of the other
    // flavour puts its own names there, so that its program finds the family too.
    static const std::string text = [] {
        json j = json::parse(kDemoMachine);
        json scripts = json::object();
        for (auto& [path, source] : j["scripts"].items()) {
            // The script keeps its directory and gets this build's file name: the part up to and
            // including the last backslash is kept. With no backslash, npos + 1 wraps to 0 and the
            // path is the bare name. Entries naming another source are copied as they stand.
            if (source == std::string(kDemoScriptName))
                scripts[path.substr(0, path.find_last_of('\\') + 1) + flavour::kScriptName] =
                    json{{"text", std::string(kDemoScript)}};
            else
                scripts[path] = source;
        }
        j["scripts"] = scripts;
        const std::string marker = flavour::kFamilyMarker;
        // The marker without its suffix is what both flavours share. If the marker were "FooX" and
        // the suffix "X", the stem would be "Foo", and a value called "FooM" would be renamed to
        // "FooX" below. The length test keeps longer names that merely begin with the stem, such
        // as "FooName", from being renamed.
        const std::string stem = marker.substr(0, marker.size() - std::strlen(flavour::kSuffix));
        for (auto& [printer, values] : j["printerData"].items()) {
            json own = json::object();
            for (auto& [name, value] : values.items())
                own[name.size() == marker.size() && name.compare(0, stem.size(), stem) == 0 ? marker : name] = value;
            // Assigned after the inner loop has ended, since replacing the object while items()
            // walks it would invalidate the iteration.
            values = own;
        }
        return j.dump(2);
    }();
    return text;
}

const std::string& DemoUserText() {
    static const std::string text = kDemoUser;
    return text;
}

std::vector<std::string> PrinterNames(const vsim::Machine& m) {
    std::vector<std::string> names;
    for (const auto& kv : m.spooler.printers) names.push_back(kv.second.FullName());
    return names;
}

// --- Command line ---

const char kUsage[] =
    "usage: vuinst-sim [--machine FILE] [--user FILE | --demo-user] [--out FILE] [--no-diff]\n"
    "                  [--plan [--json]] [--] [PROGRAM ARGUMENTS...]\n"
    "Runs the uninstall program from WinMain on a described machine (the demo machine without\n"
    "--machine), answering its dialogs from the user description or, without one, at the terminal.\n"
    "  --machine FILE  the machine description (JSON)\n"
    "  --user FILE     the user's answers: printers to select, message-box buttons (JSON)\n"
    "  --demo-user     the answers that come with the demo machine\n"
    "  --out FILE      writes the machine as the run left it\n"
    "  --no-diff       leaves out the machine's changes\n"
    "  --plan          shows the removal plan for the selection; removes nothing\n"
    "  --json          the plan as JSON\n";

// The simulator's options come first. A "--" or the first argument that does not begin with "--"
// ends them, and everything from there on belongs to the program. In "--plan /x --json" the --json
// is therefore a program argument, not an option.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    size_t i = 0;
    // Shares the index with the loop below and moves it onto the value, so the loop's own
    // increment then steps past both. The next argument is taken whatever it looks like.
    auto value = [&](const std::string& name) {
        if (i + 1 >= args.size()) throw InputError("command line", 0, name + " needs a value");
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--machine") o.machineFile = value(a);
        else if (a == "--user") o.userFile = value(a);
        else if (a == "--demo-user") o.demoUser = true;
        else if (a == "--out") o.outFile = value(a);
        else if (a == "--plan") o.plan = true;
        else if (a == "--json") o.json = true;
        else if (a == "--no-diff") o.noDiff = true;
        else if (a == "--") { ++i; break; }
        else if (a.compare(0, 2, "--") == 0) throw InputError("command line", 0, "unknown option " + a);
        else break;
    }
    // The pieces are joined with single spaces and no quotes are added, because WinMain receives
    // one command-line string and not a list.
    for (; i < args.size(); ++i) o.arguments += (o.arguments.empty() ? "" : " ") + args[i];
    // Combinations are checked after the loop so that the order in which the options were given
    // does not matter.
    if (o.json && !o.plan) throw InputError("command line", 0, "--json belongs to --plan");
    if (o.demoUser && !o.userFile.empty()) throw InputError("command line", 0, "--user and --demo-user exclude each other");
    return o;
}

namespace {

// --- The transcript and the user ---

std::string Seconds(uint64_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.3f s", static_cast<double>(ms) / 1000.0);
    return buf;
}

// Templates are known either by name or, when identified by a number, as "#" followed by that
// number, hence the two kinds of keys. An unlisted template is still reported, under its raw name.
std::string DialogLabel(const std::string& templateName) {
    static const std::map<std::string, std::string> labels = {
        {"IDD_MAIN_NOBMP", "main window"},     {"IDD_SELECT", "selection page"},
        {"IDD_REMOVE", "removal page"},        {"#" + std::to_string(IDD_LOADING), "loading dialog"},
        {"#" + std::to_string(IDD_ABOUT), "About box"}, {"#" + std::to_string(IDD_EXTRA_INFO), "extra-information dialog"}};
    auto it = labels.find(templateName);
    return it == labels.end() ? "dialog " + templateName : it->second + " (" + templateName + ")";
}

struct Button {
    int32_t id;
    const char* text;
};

// The low four bits of the MessageBox flags choose the button set and the rest carry icon and
// default button. MB_YESNO | MB_ICONQUESTION is 0x24, masked to 4, giving Yes and No. The order is
// the one Ask numbers for the user. An unknown set gives an empty list, which leaves the default
// as the one possible reply.
std::vector<Button> ButtonsOf(uint32_t flags) {
    switch (flags & 0xF) {
    case 0: return {{IDOK, "OK"}};
    case 1: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case 2: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case 3: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case 4: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case 5: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    case 6: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}};
    default: return {};
    }
}

// Indents the lines after the first; the caller has already written the start of the first one.
// "a\r\nb" becomes "a", a newline, the indent and "b".
std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out += indent;
    }
    return out;
}

// Watches the simulated UI and plays the user. Install must run after the machine is installed and
// before WinMain, and Finish after WinMain returns. In between, the simulation calls Pause and Ask
// through callbacks holding this object's address, so the session must stay alive and in place
// until Finish. It owns neither the user description nor the streams; a null description means the
// answers come from elsewhere.
class Session {
public:
    Session(const UserDescription* user, std::istream& in, std::ostream& out, bool interactive)
        : m_user(user), m_in(in), m_out(out), m_interactive(interactive) {}

    std::string failure;  // a selection the page does not offer
    // The name as the user description spells it, so that Main can find its line in that text.
    std::string failedName;

    void Install() {
        vsim::UiState& ui = vsim::Ui();
        // Taken before anything is reported, because the time on each transcript line is measured
        // from here.
        m_start = vsim::Current().system.tickCount;
        if (m_user) {
            ui.user.answers = m_user->answers;
            if (m_user->hasDefaultAnswer) ui.user.defaultAnswer = m_user->defaultAnswer;
        }
        if (m_interactive) ui.user.ask = [this](const vsim::MessageBoxRecord& r) { return Ask(r); };
        // One step that never ends: it reports what changed at every pause and acts
        // where the user has to.
        ObserveServices();
        // The ObserveServices call just above records the services' states without printing, as
        // none is known yet; later passes report differences from that baseline.
        ui.Then([this] { return Pause(); });
    }

    // What is left to report when the program has ended; the machine's user forgets
    // this session.
    void Finish() {
        // Catches what happened after the last pause, such as the main window closing on the way
        // out of WinMain.
        Observe();
        // Both the ask callback and the queued steps captured this; left in the UI state they
        // would point at a destroyed session once Main returns.
        vsim::Ui().user.ask = nullptr;
        vsim::Ui().user.steps.clear();
    }

    // Virtual time from the simulated tick count, so a run's stamps do not depend on how fast the
    // host is or how long someone thinks at the terminal.
    uint64_t Elapsed() const { return vsim::Current().system.tickCount - m_start; }

private:
    void Line(const std::string& text) { m_out << "[" << Seconds(Elapsed()) << "] " << text << "\n"; }

    // Observes before acting, so the transcript shows the windows opening before the user's reply
    // to them. Act returns true at most once, because it sets m_selected first; the step queued
    // here afterwards just watches.
    bool Pause() {
        Observe();
        if (!Act()) return false;
        // A step that acted is done; the watching goes on in a new one.
        vsim::Ui().Then([this] { return Pause(); });
        return true;
    }

    void Observe() {
        vsim::UiState& ui = vsim::Ui();
        const vsim::WindowsState& w = vsim::Current().windows;
        for (; m_boxes < ui.messageBoxes.size(); ++m_boxes) {
            const vsim::MessageBoxRecord& b = ui.messageBoxes[m_boxes];
            // Stops instead of skipping, so the boxes are reported in list order and m_boxes stays
            // the index of the first one not yet printed. Boxes behind an open one wait for a
            // later pass.
            if (!b.closed && b.answer == 0) break;  // still open
            std::string how = b.scripted ? "" : m_asked.count(m_boxes) ? " (at the terminal)" : " (default button)";
            // Stamped with the time the box opened, which can be earlier than the pause that
            // notices it.
            m_out << "[" << Seconds(b.opened - m_start) << "] ";
            m_out << ("message box \"" + b.caption + "\": " + Indented(b.text, "              ") + "\n" +
                 std::string(14, ' ') + "-> " + vsim::CommandName(b.answer) + how)
                  << "\n";
        }
        for (const auto& [h, d] : ui.dialogs) {
            // A window that no longer exists counts as closed even if its dialog was not marked as
            // ended.
            bool open = !d.ended && w.Find(h);
            if (!m_seen.count(h)) {
                // A dialog that opened and closed between two pauses is first seen closed; both
                // lines are then printed together so that it does not vanish from the transcript.
                m_seen[h] = open;
                Line(DialogLabel(d.templateName) + " opened");
                if (!open) Line(DialogLabel(d.templateName) + " closed");
            } else if (m_seen[h] && !open) {
                m_seen[h] = false;
                Line(DialogLabel(d.templateName) + " closed");
            }
        }
        ObserveServices();
        ObserveRemoval();
    }

    // The services as the program stops and starts them (the spooler while loading and
    // removing, the family's services when they go).
    void ObserveServices() {
        // Indexed by the Windows service state numbers, which run from 1 (stopped) to 7 (paused);
        // 4 reads "running". Slot 0 is a filler, and numbers from 8 up are printed as they are.
        static const char* const kStates[] = {"", "stopped", "start pending", "stop pending", "running",
                                              "continue pending", "pause pending", "paused"};
        const vsim::ServicesState& services = vsim::Current().services;
        for (const auto& [name, service] : services.services) {
            uint32_t state = services.StateOf(service);
            auto known = m_services.find(name);
            // A service seen for the first time is recorded silently; a line appears when a known
            // state changes.
            if (known != m_services.end() && known->second != state)
                Line("service " + name + ": " + (state < 8 ? kStates[state] : std::to_string(state)));
            m_services[name] = state;
        }
        // Finds services that were known but have left the machine. The iterator moves either by
        // ++ or by erase's return value, never both, as the erased one is no longer valid.
        for (auto it = m_services.begin(); it != m_services.end();) {
            if (services.services.count(it->first)) {
                ++it;
                continue;
            }
            Line("service " + it->first + ": deleted");
            it = m_services.erase(it);
        }
    }

    // Reads progress from the page itself: the last image drawn into a row's picture control tells
    // its state, and -1 stands for nothing drawn. Without the page nothing is touched. A row that
    // goes from blank to done between two pauses yields just the "done" line.
    void ObserveRemoval() {
        uintptr_t page = vsim::FindDialog("IDD_REMOVE");
        if (!page) return;
        for (int row = 0; row < kRemoveRowCount; ++row) {
            uintptr_t picture = vsim::FindControl(page, g_RemoveRows[row].nPictureId);
            const vsim::DrawRecord* image = picture ? vsim::Ui().LastImageIn(picture) : nullptr;
            int state = image ? image->image : -1;
            if (state == m_rows[row]) continue;
            m_rows[row] = state;
            std::string text = vsim::WindowText(vsim::FindControl(page, g_RemoveRows[row].nTextId));
            if (state == ROW_IMAGE_CURRENT) Line("removal: " + text + " ... in progress");
            else if (state == ROW_IMAGE_DONE) Line("removal: " + text + " ... done");
        }
    }

    // The selection page, once it waits for the user.
    bool Act() {
        // The selection is made once per run; without this test the step would click again at each
        // later pause while the page exists.
        if (m_selected) return false;
        uintptr_t main = vsim::FindDialog("IDD_MAIN_NOBMP");
        uintptr_t page = vsim::FindDialog("IDD_SELECT");
        // Returning false leaves the step waiting. The page can exist while it or the main window
        // does not yet accept input, and a click then would not act as a user's.
        if (!main || !page || !vsim::CanTakeInput(main) || !vsim::CanTakeInput(page)) return false;
        uintptr_t list = vsim::FindControl(page, IDC_LIST);
        auto lv = vsim::Ui().listViews.find(list);
        if (lv == vsim::Ui().listViews.end()) return false;
        // From here on each path returns true, so this marks the page as dealt with before a
        // terminal prompt or button press can follow.
        m_selected = true;
        std::vector<std::string> rows;
        for (size_t i = 0; i < lv->second.items.size(); ++i) rows.push_back(lv->second.Text(i, 0));
        Line("selection page: " + std::to_string(rows.size()) + " printer(s) offered");
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& lvs = lv->second;
            m_out << std::string(14, ' ') << (i + 1) << ". " << rows[i] << "  (driver " << lvs.Text(i, 1) << ", "
                  << lvs.Text(i, 2) << ", default " << lvs.Text(i, 3) << ")\n";
        }

        std::vector<int> chosen;
        bool all = false;
        if (m_user && m_user->hasSelection) {
            all = m_user->selectAll;
            for (const std::string& name : m_user->printers) {
                // Names match without regard to case, and the first matching row is taken. A name
                // missing from the page abandons the whole selection through Exit, so no part of
                // it is removed; Main later turns failure into exit code 2.
                auto at = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) { return SameName(r, name); });
                if (at == rows.end()) {
                    failure = "printer \"" + name + "\" is not offered on the selection page";
                    failedName = name;
                    Line(failure + "; the user leaves");
                    vsim::PressButton(main, IDC_EXIT);
                    return true;
                }
                chosen.push_back(static_cast<int>(at - rows.begin()));
            }
        } else {
            chosen = AskSelection(rows, all);
        }
        if (all)
            for (size_t i = 0; i < rows.size(); ++i) chosen.push_back(static_cast<int>(i));
        // Sorted first because unique drops only adjacent repeats. With three rows, "1, all" gives
        // 0, 0, 1, 2 and then 0, 1, 2, so no row is clicked twice.
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        // Choosing "all" on an empty page is still a choice and goes on to Uninstall; an empty
        // choice otherwise means leaving.
        if (chosen.empty() && !(all && rows.empty())) {
            Line("the user selects nothing and presses Exit");
            vsim::PressButton(main, IDC_EXIT);
            return true;
        }
        std::string names;
        for (size_t k = 0; k < chosen.size(); ++k) {
            // The first click passes false and the further ones true as the last argument, so that
            // they add to the selection begun by the first.
            vsim::ClickListItem(list, chosen[k], k > 0);
            names += (k ? ", " : "") + rows[chosen[k]];
        }
        Line("selected: " + (names.empty() ? std::string("(none listed)") : names) + "; the user presses Uninstall");
        if (!vsim::PressButton(main, IDC_UNINSTALL)) Line("the Uninstall button does not take the click");
        return true;
    }

    // Reads one line of comma-separated numbers, names or "all" and returns row positions counted
    // from 0; with "Office" in row 3, "1, office" gives 0 and 2. The word "all" is reported
    // through the reference and the caller expands it. Repeats are left for the caller to remove.
    std::vector<int> AskSelection(const std::vector<std::string>& rows, bool& all) {
        for (;;) {
            m_out << "Printers to remove (numbers or names, separated by commas; \"all\"; empty to exit): "
                  << std::flush;
            std::string answer;
            // The end of the input is treated as an empty line, which selects nothing and ends the
            // loop instead of prompting forever.
            if (!std::getline(m_in, answer)) answer.clear();
            std::vector<int> chosen;
            std::string bad;
            std::stringstream parts(answer);
            std::string part;
            while (std::getline(parts, part, ',')) {
                size_t b = part.find_first_not_of(" \t"), e = part.find_last_not_of(" \t\r");
                if (b == std::string::npos) continue;
                part = part.substr(b, e - b + 1);
                if (SameName(part, "all")) {
                    all = true;
                    continue;
                }
                char* end = nullptr;
                long n = std::strtol(part.c_str(), &end, 10);
                // A part is a row number when it is numeric to its end and within 1 to the row
                // count. Anything else is tried as a name, so a printer called "2024" can still be
                // typed when fewer rows are shown.
                if (end && *end == '\0' && n >= 1 && n <= static_cast<long>(rows.size())) {
                    chosen.push_back(static_cast<int>(n - 1));
                    continue;
                }
                auto at = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) { return SameName(r, part); });
                if (at == rows.end()) {
                    // One unknown part rejects the line: the positions gathered so far belong to
                    // this turn of the loop and are dropped, and the prompt is repeated.
                    bad = part;
                    break;
                }
                chosen.push_back(static_cast<int>(at - rows.begin()));
            }
            if (bad.empty()) return chosen;
            m_out << "No printer \"" << bad << "\" is offered.\n";
            if (!m_in) return {};
        }
    }

    // Called by the simulation when a message box needs a person. It returns the button's command
    // id, or 0 to leave the box to its default. At the end of the input it also returns 0, but
    // without a note in m_asked, since nobody replied at the terminal.
    int32_t Ask(const vsim::MessageBoxRecord& r) {
        std::vector<Button> buttons = ButtonsOf(r.flags);
        m_out << "\n  +- " << r.caption << "\n  | " << Indented(r.text, "  | ") << "\n  +-";
        for (size_t i = 0; i < buttons.size(); ++i) m_out << " [" << (i + 1) << "] " << buttons[i].text;
        m_out << "\n";
        for (;;) {
            m_out << "Button (number or name; empty for the default): " << std::flush;
            std::string answer;
            if (!std::getline(m_in, answer)) return 0;
            while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
            if (answer.empty()) {
                m_asked.insert(vsim::Ui().messageBoxes.size());
                return 0;
            }
            // A button can be given by its number, its label or its command name, in any case: for
            // a Yes/No box, "2" and "no" both return IDNO.
            for (size_t i = 0; i < buttons.size(); ++i)
                if (answer == std::to_string(i + 1) || SameName(answer, buttons[i].text) ||
                    SameName(answer, vsim::CommandName(buttons[i].id))) {
                    m_asked.insert(vsim::Ui().messageBoxes.size());
                    return buttons[i].id;
                }
            m_out << "That is not a button of this box.\n";
        }
    }

    const UserDescription* m_user;
    std::istream& m_in;
    std::ostream& m_out;
    bool m_interactive;
    uint64_t m_start = 0;
    // Dialog handle to whether it was open at the last pass. Closed ones stay in the map, so they
    // are not announced again.
    std::map<uintptr_t, bool> m_seen;
    size_t m_boxes = 0;
    std::set<size_t> m_asked;
    std::map<std::string, uint32_t> m_services;
    // -1 matches "no image drawn", so untouched rows print nothing. An initialiser list that is
    // too short fills the rest with 0, so raising kRemoveRowCount requires another -1 here.
    int m_rows[kRemoveRowCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool m_selected = false;
};

// --- The machine's changes ---

void PrintChanges(const vsim::Machine& before, const vsim::Machine& after, std::ostream& out) {
    std::vector<std::string> removed, added, changed;
    for (const std::string& line : vsim::Diff(before, after)) {
        // The pending operations are shown in their own words below.
        if (line.find(vsim::kPendingRenamesValue) != std::string::npos ||
            line.find("Session Manager.@values") != std::string::npos)
            continue;
        // The window manager's records and the working directory are the run's, not
        // the machine's.
        if (line.compare(2, 8, "windows.") == 0 || line.compare(2, 22, "files.currentDirectory") == 0) continue;
        // The first two characters of a difference are its mark: "- " for removed, "+ " for added,
        // and anything else counts as changed. Taking the text from position 2 relies on that
        // mark, and a shorter line would make compare or substr throw.
        if (line.compare(0, 2, "- ") == 0) removed.push_back(line.substr(2));
        else if (line.compare(0, 2, "+ ") == 0) added.push_back(line.substr(2));
        else changed.push_back(line.substr(2));
    }
    auto section = [&](const char* title, const std::vector<std::string>& lines) {
        out << title << " (" << lines.size() << ")\n";
        for (const auto& l : lines) out << "  " << l << "\n";
    };
    out << "\nWhat the run changed on the machine\n";
    section("removed", removed);
    section("changed", changed);
    section("added", added);

    std::vector<std::string> next;
    // Operations already pending before the run are left out, so the section lists what this run
    // scheduled. An empty newPath means the file is deleted at the next start, not renamed.
    for (const auto& op : vsim::PendingFileOperations(after)) {
        bool old = false;
        for (const auto& o : vsim::PendingFileOperations(before)) old = old || o == op;
        if (old) continue;
        next.push_back("PendingFileRenameOperations: " +
                       (op.newPath.empty() ? "delete " + op.path : "rename " + op.path + " to " + op.newPath));
    }
    // The files are compared as sets of lines. If the old text has "[rename]" and the new one adds
    // "NUL=C:\A.TMP" below it, the second line alone is listed. A repeated or moved old line is
    // not reported.
    for (const char* name : {"WININIT.INI", "qwininit.ini"}) {
        std::string path = after.system.windowsDir + "\\" + name;
        std::string now = after.files.Read(path), was = before.files.Read(path);
        if (now == was) continue;
        std::stringstream lines(now);
        std::string l;
        std::set<std::string> old;
        // The old lines keep their carriage return while the new ones lose it, which is why the
        // test below looks up both spellings.
        std::stringstream wl(was);
        while (std::getline(wl, l)) old.insert(l);
        while (std::getline(lines, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (!l.empty() && !old.count(l) && !old.count(l + "\r")) next.push_back(std::string(name) + ": " + l);
        }
    }
    section("scheduled for the next start", next);
}

// --- The plan ---

int ShowPlan(const Options& o, const UserDescription* user, const std::string& userFile, const std::string& userText,
             std::ostream& out, std::ostream& err) {
    // The order matters: the reset precedes the assignment to g_ModelVariant so that it cannot
    // undo it, the scripts are loaded before the candidates are prepared from them, and the
    // printer list is built before anyone asks which printers are listed.
    ResetGlobals();
    std::string commandLine = "\"" + vsim::Current().system.modulePath + "\"" + (o.arguments.empty() ? "" : " " + o.arguments);
    g_ModelVariant = ModelVariantFromArguments(o.arguments.c_str());
    CSwitchList switches(commandLine.c_str());
    CUninstallDatabase db;
    CTextList scripts;
    FindScripts(scripts);
    for (size_t i = 0; i < scripts.Count(); ++i) db.LoadScript(scripts[i]);
    db.PrepareCandidates(switches);
    COSVersion version;
    BuildListOfInstalledPrinters(db.printers, version, switches);

    std::vector<std::string> removed, kept;
    std::vector<size_t> chosenPositions;
    int listedCount = 0;
    // Collects positions in db.printers, not row numbers of the page; unlisted printers are
    // skipped but still take up a position. listedCount includes the listed printers that were not
    // chosen.
    for (size_t i = 0; i < db.printers.size(); ++i) {
        const InstalledPrinter& p = db.printers[i];
        if (!IsListedForSelection(db, p, g_ModelVariant)) continue;
        ++listedCount;
        // Without a user, or without a "select" key, the plan covers everything listed, because
        // there is no page on which to ask. With an empty list this is false and no name matches,
        // so nothing is chosen.
        bool chosen = !user || !user->hasSelection || user->selectAll;
        if (user && !user->selectAll)
            for (const auto& n : user->printers) chosen = chosen || SameName(n, p.szPrinterName);
        if (chosen) chosenPositions.push_back(i);
    }
    const RemovalRequest request(std::move(chosenPositions), listedCount, g_ModelVariant);
    if (user)
        for (const auto& n : user->printers) {
            // Main has already checked that the names exist on the machine; this catches a printer
            // that exists but that the program would not offer, and ends with code 2 before any
            // plan is printed.
            bool found = false;
            for (const auto& p : db.printers)
                found = found || (SameName(n, p.szPrinterName) && IsListedForSelection(db, p, g_ModelVariant));
            if (!found) {
                err << "vuinst-sim: " << InputError(userFile, LineOfString(userText, n),
                                                    "printer \"" + n + "\" is not offered for removal").what()
                    << "\n";
                return 2;
            }
        }
    // What the run would act on for that selection; the marks then show who goes.
    const CComponentProfile actions = db.ActionsFor(request);
    db.BuildPlan(request);
    // A foreign printer or one not offered is never removed, whatever its mark.
    for (const auto& p : db.printers)
        (!p.bKeep && !p.bForeign && p.bOffered ? removed : kept).push_back(p.szPrinterName);

    if (o.json) {
        json j;
        j["scripts"] = json::array();
        for (size_t i = 0; i < scripts.Count(); ++i) j["scripts"].push_back(scripts[i]);
        j["printers"] = {{"removed", removed}, {"kept", kept}};
        json plan = json::object();
        // The library's objects sort their keys, so the JSON plan comes out by list name, while
        // the text output below follows the numeric order of the lists.
        for (int l = 0; l < LIST_COUNT; ++l) {
            json items = json::array();
            const CTextList& list = actions.List(l);
            for (size_t i = 0; i < list.Count(); ++i) items.push_back(list[i]);
            plan[CComponentProfile::ListName(l)] = items;
        }
        j["plan"] = plan;
        out << j.dump(2) << "\n";
        return 0;
    }
    out << "Scripts read (" << scripts.Count() << ")\n";
    for (size_t i = 0; i < scripts.Count(); ++i) out << "  " << scripts[i] << "\n";
    out << "Printers removed (" << removed.size() << ")\n";
    for (const auto& n : removed) out << "  " << n << "\n";
    out << "Printers kept (" << kept.size() << ")\n";
    for (const auto& n : kept) out << "  " << n << "\n";
    out << "\nRemoval plan\n";
    for (int l = 0; l < LIST_COUNT; ++l) {
        const CTextList& list = actions.List(l);
        out << CComponentProfile::ListName(l) << " (" << list.Count() << ")\n";
        for (size_t i = 0; i < list.Count(); ++i) out << "  " << list[i] << "\n";
    }
    return 0;
}

// "machines/a.json" gives "machines" and a bare "a.json" gives ".", so scripts named in a
// description are found beside it.
std::string DirOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// Returns 2 when an input, the selection or the output file fails; otherwise the result is
// ShowPlan's or the program's own exit code. The host's files are touched by reading the
// descriptions and writing --out; what the program removes is on the simulated machine.
int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
         bool interactive) {
    Options o;
    std::unique_ptr<vsim::Machine> machine;
    UserDescription user;
    bool haveUser = false;
    std::string userFile, userText;
    try {
        o = ParseOptions(args);
        if (o.machineFile.empty())
            machine = ParseMachine(DemoMachineText(), "demo machine", "");
        else
            machine = ParseMachine(ReadFile(o.machineFile), o.machineFile, DirOf(o.machineFile));
        userFile = o.userFile;
        if (!o.userFile.empty()) userText = ReadFile(o.userFile);
        if (o.demoUser) {
            userText = DemoUserText();
            userFile = "demo user";
        }
        if (!userText.empty()) {
            user = ParseUser(userText, userFile);
            haveUser = true;
            // Checked before the program starts, so a mistyped printer is reported with its line
            // at once and not halfway through a run.
            std::vector<std::string> names = PrinterNames(*machine);
            for (const auto& n : user.printers)
                if (std::none_of(names.begin(), names.end(), [&](const std::string& x) { return SameName(x, n); }))
                    throw InputError(userFile, LineOfString(userText, n), "unknown printer \"" + n + "\"");
        }
        // Refused up front, since the session would otherwise have nobody to answer it. --plan is
        // exempt because it asks nothing.
        if (!o.plan && !haveUser && !interactive)
            throw InputError("standard input", 0,
                             "not a terminal, so nobody can answer the program's questions; give them with "
                             "--user FILE (or --demo-user for the demo machine)");
    } catch (const InputError& e) {
        err << "vuinst-sim: " << e.what() << "\n";
        if (e.file == "command line") err << kUsage;
        return 2;
    }

    // Ownership passes on here and the local pointer is empty afterwards; use vsim::Current from
    // now on.
    vsim::Install(std::move(machine));
    if (o.plan) {
        try {
            return ShowPlan(o, haveUser ? &user : nullptr, userFile, userText, out, err);
        } catch (const InputError& e) {
            err << "vuinst-sim: " << e.what() << "\n";
            return 2;
        }
    }

    vsim::Machine& m = vsim::Current();
    m.system.commandLine = "\"" + m.system.modulePath + "\"" + (o.arguments.empty() ? "" : " " + o.arguments);
    // A round trip through JSON gives an independent copy for the later comparison. It is taken
    // after the command line is set, so that this setup does not show up among the run's changes.
    auto before = vsim::Machine::FromJson(m.ToJson());
    out << "vuinst-sim: " << m.system.modulePath << (o.arguments.empty() ? "" : " " + o.arguments) << " on "
        << (o.machineFile.empty() ? std::string("the demo machine") : o.machineFile) << "\n";

    // The globals are reset before the session hooks in and the program starts, so the run begins
    // from their initial values.
    ResetGlobals();
    Session session(haveUser ? &user : nullptr, in, out, interactive);
    session.Install();
    // WinMain takes a writable LPSTR, so it gets its own copy, which has to live until the call
    // returns.
    std::string arguments = o.arguments;
    int rc = WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, arguments.data(), 1);
    session.Finish();
    out << "[" << Seconds(session.Elapsed()) << "] the program ended with exit code " << rc << " after "
        << Seconds(session.Elapsed()) << " of virtual time\n";
    if (rc == -1) out << "(the program's main window could not be created)\n";
    // A selection that failed on the page takes precedence over the program's exit code, since the
    // program itself merely saw the user press Exit. The InputError is built here for its
    // "file:line: message" text and is not thrown.
    if (!session.failure.empty()) {
        err << "vuinst-sim: " << InputError(userFile, LineOfString(userText, session.failedName), session.failure).what()
            << "; nothing was removed\n";
        return 2;
    }
    if (!o.noDiff) PrintChanges(*before, vsim::Current(), out);
    if (!o.outFile.empty()) {
        // The run is over and its changes are printed by now; a failure to write the file still
        // turns the result into 2, so that a script does not go on with a file that was not
        // written.
        try {
            vsim::Current().Save(o.outFile);
        } catch (const std::exception& e) {
            err << "vuinst-sim: " << e.what() << "\n";
            return 2;
        }
        out << "The machine after the run is in " << o.outFile << "\n";
    }
    return rc;
}

}  // namespace vuinstsim
