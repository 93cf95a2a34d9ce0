#include "sim/checker.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/switches.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "printers/inventory.h"
#include "scripts/check.h"
#include "sim/simulator.h"

namespace vuinstcheck {

const char kUsage[] =
    "usage: vuinst-check [--format text|json|sarif] [--machine FILE] SCRIPT...\n"
    "  Reads uninstall scripts as the program does and reports each finding as\n"
    "  FILE:LINE: warning: text [rule], then what a removal would act on.\n"
    "  --format   text (default), json or sarif (SARIF 2.1.0)\n"
    "  --machine  a machine description as vuinst-sim reads it: plans for its printers,\n"
    "             hooks looked up on it\n"
    "  Exit code: 0 clean, 1 findings, 2 a script that cannot be read.\n";

namespace {

// Where the scripts lie on the simulated machine, one folder each (they may share a name).
std::string MachinePath(size_t index, const std::string& fileName) {
    return "C:\\VUINST-CHECK\\" + std::to_string(index + 1) + "\\" + fileName;
}

// The name a report gives a script: as the user wrote it, made relative to the current
// directory when it was absolute and lies below it.
std::string ReportName(const std::string& arg) {
    namespace fs = std::filesystem;
    fs::path path(arg);
    if (!path.is_absolute()) return path.lexically_normal().generic_string();
    std::error_code ec;
    fs::path relative = path.lexically_relative(fs::current_path(ec));
    if (!ec && !relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return path.generic_string();
}

}  // namespace

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string format = "text", machineFile;
    std::vector<std::string> scripts;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if ((a == "--format" || a == "--machine") && i + 1 < args.size()) {
            (a == "--format" ? format : machineFile) = args[++i];
        } else if (a.rfind("--format=", 0) == 0) {
            format = a.substr(9);
        } else if (a.rfind("--machine=", 0) == 0) {
            machineFile = a.substr(10);
        } else if (a == "--") {
            scripts.insert(scripts.end(), args.begin() + long(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "vuinst-check: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            scripts.push_back(a);
        }
    }
    if (format != "text" && format != "json" && format != "sarif") {
        err << "vuinst-check: unknown format \"" << format << "\" (text, json or sarif)\n";
        return 2;
    }
    if (scripts.empty()) {
        err << "vuinst-check: no script given\n" << kUsage;
        return 2;
    }

    std::unique_ptr<vsim::Machine> machine;
    try {
        if (machineFile.empty()) {
            machine = vsim::Machine::Fresh();
        } else {
            std::string dir = std::filesystem::path(machineFile).parent_path().string();
            machine = vuinstsim::ParseMachine(vuinstsim::ReadFile(machineFile), machineFile, dir.empty() ? "." : dir);
        }
    } catch (const std::exception& e) {
        err << "vuinst-check: " << e.what() << "\n";
        return 2;
    }

    CheckInput input;
    for (size_t i = 0; i < scripts.size(); ++i) {
        namespace fs = std::filesystem;
        const fs::path path(scripts[i]);
        const std::string target = MachinePath(i, path.filename().string().empty() ? "script" : path.filename().string());
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            machine->files.MakeDir(target);
        } else if (fs::exists(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (in) machine->files.PutFile(target, text.str());
        }
        input.scripts.push_back({target, ReportName(scripts[i])});
    }

    vsim::Install(std::move(machine));
    vsim::Machine& m = vsim::Current();
    if (!machineFile.empty()) {
        input.bMachine = true;
        COSVersion os;
        BuildListOfInstalledPrinters(input.printers, os, CSwitchList());
        input.folders.windows = m.system.windowsDir;
    }

    const CheckReport report = CheckScripts(input);
    if (format == "json")
        out << FormatCheckJson(report);
    else if (format == "sarif")
        out << FormatCheckSarif(report);
    else
        out << FormatCheckText(report);
    for (const std::string& why : report.unreadable) err << "vuinst-check: " << why << "\n";
    return CheckExitCode(report);
}

}  // namespace vuinstcheck
