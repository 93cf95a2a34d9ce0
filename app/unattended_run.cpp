#include "app/unattended_run.h"

#include <cstring>
#include <vector>

#include "app/main_dlg.h"
#include "app/startup.h"
#include "core/flavour.h"
#include "core/globals.h"
#include "core/print_keys.h"
#include "core/run_log.h"
#include "core/spooler.h"
#include "core/text.h"
#include "core/windows_parts.h"
#include "printers/inventory.h"
#include "removal/completion.h"
#include "removal/outcome.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "ui/unattended.h"

namespace {

// Every switch the program reads; the model variants are switches too.
const char* const kKnownSwitches[] = {"S",      "LOG", "DETECT", "FORCERESTART", "NOPICK", "MFG",
                                      "PRN",    "UNGUISE", "RL", "A3",           "A4",     "CHECK"};

std::string WithoutQuotes(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '"') out += c;
    return out;
}

LogRecord Record(LogType type, const std::string& kind, const std::string& name, const std::string& action,
                 const std::string& reason = std::string()) {
    LogRecord r;
    r.type = type;
    r.kind = kind;
    r.name = name;
    r.action = action;
    r.reason = reason;
    return r;
}

const char* FateAction(ItemFate fate) {
    switch (fate) {
    case ItemFate::Removed: return "removed";
    case ItemFate::Scheduled: return "scheduled";
    case ItemFate::Changed: return "changed";
    case ItemFate::Kept: return "kept";
    case ItemFate::Failed: return "failed";
    }
    return "";
}

// One line per entry of the record: what stayed against the plan is an error, what
// stayed as the script's fault (Windows' own) a warning.
void WriteOutcome(CRunLog& log, const CRemovalOutcome& outcome) {
    for (const OutcomeEntry& e : outcome.Entries()) {
        LogType type = LogType::Information;
        if (CRemovalOutcome::Stayed(e))
            type = LogType::Error;
        else if (e.fate == ItemFate::Kept && e.reason == KeptReason::PartOfWindows)
            type = LogType::Warning;
        std::string reason = KeptReasonName(e.reason);
        if (!e.detail.empty()) reason += (reason.empty() ? "" : ": ") + e.detail;
        LogRecord r = Record(type, ItemKindName(e.kind), e.name, FateAction(e.fate), reason);
        r.error = e.dwError;
        log.Write(r);
    }
    if (!outcome.SpoolerRunning()) {
        LogRecord r = Record(LogType::Error, "spooler", "Spooler", "not started again");
        r.error = outcome.SpoolerError();
        log.Write(r);
    }
}

const char* EndText(UnattendedEnd end, UINT loadingFailure) {
    switch (end) {
    case UnattendedEnd::LoadingFailed:
        return loadingFailure == IDS_NO_ADMIN ? "not run as an administrator" : "the print spooler does not answer";
    case UnattendedEnd::NoScript: return "no uninstall script was found";
    case UnattendedEnd::NoChoice: return "a silent run needs a filter with /NOPICK, or a script with NOPICK";
    case UnattendedEnd::NoPrinterMatched: return "the filter matches no printer of the family";
    case UnattendedEnd::NoPrinterInstalled: return "no printer of the family is installed";
    case UnattendedEnd::Removed: return "removal done";
    }
    return "";
}

void WriteSummary(CRunLog& log, const std::string& text, int code) {
    LogType type = code == exit_code::kSuccess || code == exit_code::kRestartNeeded ||
                           code == exit_code::kRestartStarted
                       ? LogType::Information
                       : LogType::Error;
    LogRecord r = Record(type, "summary", text, code == exit_code::kSuccess ? "success" : "exit");
    r.exitCode = code;
    log.Write(r);
}

// ---- detection ---------------------------------------------------------------------

// Whether a driver name passes the command line's filter (every name does without one).
bool FilterNames(const CSwitchList& switches, const char* driver) {
    InstalledPrinter probe;
    CopyText(probe.szDriverName, driver, sizeof probe.szDriverName);
    ApplyPrinterFilter(probe, switches);
    return probe.bOffered != FALSE;
}

bool HasFilter(const CSwitchList& switches) {
    return switches.HasSwitch("MFG") || switches.HasSwitch("PRN") || switches.HasSwitch("UNGUISE");
}

// The names one enumeration call lists (the name is the first field of each level-1
// record of these calls).
template <class Info, class Enumerate>
std::vector<std::string> Enumerated(Enumerate enumerate) {
    std::vector<std::string> names;
    DWORD needed = 0, returned = 0;
    enumerate(nullptr, 0, &needed, &returned);
    if (needed == 0) return names;
    CHeapBuffer buffer;
    if (!buffer.Allocate(needed) || !enumerate(buffer.Data(), buffer.Size(), &needed, &returned)) return names;
    const Info* items = reinterpret_cast<const Info*>(buffer.Data());
    for (DWORD i = 0; i < returned; ++i)
        if (!IsEmptyText(items[i].pName)) names.push_back(items[i].pName);
    return names;
}

int RunDetection(const CSwitchList& switches, CRunLog& log) {
    CUninstallDatabase db;
    CTextList scripts;
    FindScripts(scripts);
    for (const std::string& path : scripts) db.LoadScript(path.c_str());
    // A complete removal takes the scripts too: without one, the printers that carry
    // the family's marker are what is left to find.
    if (db.profiles.empty()) log.Write(Record(LogType::Information, "script", flavour::kScriptName, "not found"));
    db.PrepareCandidates(switches);
    // A detection that follows a removal may find the spooler still starting.
    const DWORD began = GetTickCount();
    while (!SpoolerAnswers() && GetTickCount() - began < kServiceStartWaitMs) Sleep(100);
    bool spoolerSilent = false;
    BuildListOfInstalledPrinters(db.printers, db.osVersion, switches, &spoolerSilent);
    if (spoolerSilent) {
        WriteSummary(log, "the print spooler does not answer", exit_code::kSpoolerSilent);
        return exit_code::kSpoolerSilent;
    }
    int found = 0;
    auto report = [&](const char* kind, const std::string& name) {
        log.Write(Record(LogType::Information, kind, name, "found"));
        ++found;
    };
    for (const InstalledPrinter& p : db.printers)
        if (IsListedForSelection(db, p, g_ModelVariant)) report("printer", p.szPrinterName);

    CTextList drivers = db.candidates.Drivers;
    for (const InstalledPrinter& p : db.printers)
        if (p.bFamilyDriver) drivers.PushBack(p.szDriverName);
    drivers.Sort();
    drivers.Unique();
    const bool filtered = HasFilter(switches);
    for (const char* environment : print_keys::kRemovalEnvironments) {
        LPSTR env = const_cast<LPSTR>(environment);
        for (const std::string& name : Enumerated<DRIVER_INFO_1A>([env](LPBYTE b, DWORD n, LPDWORD need, LPDWORD ret) {
                 return EnumPrinterDriversA(nullptr, env, 1, b, n, need, ret);
             }))
            if (drivers.Contains(name.c_str()) && FilterNames(switches, name.c_str()) &&
                !switches.HasSwitch("UNGUISE"))
                report("driver", environment ? name + " (" + environment + ")" : name);
    }
    // The family-wide parts belong to no driver a filter could name.
    if (!filtered) {
        for (const std::string& name : Enumerated<MONITOR_INFO_1A>([](LPBYTE b, DWORD n, LPDWORD need, LPDWORD ret) {
                 return EnumMonitorsA(nullptr, 1, b, n, need, ret);
             }))
            if (db.candidates.Monitors.Contains(name.c_str()) && !IsWindowsPortMonitor(name.c_str()))
                report("monitor", name);
        for (const char* environment : print_keys::kRemovalEnvironments) {
            LPSTR env = const_cast<LPSTR>(environment);
            for (const std::string& name :
                 Enumerated<PRINTPROCESSOR_INFO_1A>([env](LPBYTE b, DWORD n, LPDWORD need, LPDWORD ret) {
                     return EnumPrintProcessorsA(nullptr, env, 1, b, n, need, ret);
                 }))
                if (db.candidates.PrintProcessors.Contains(name.c_str()) && !IsWindowsPrintProcessor(name.c_str()))
                    report("print processor", environment ? name + " (" + environment + ")" : name);
        }
        CServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (manager)
            for (const std::string& name : db.candidates.Services) {
                if (IsWindowsService(name.c_str())) continue;
                CServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
                if (service) report("service", name);
            }
    }
    const int code = found ? exit_code::kFound : exit_code::kSuccess;
    WriteSummary(log, found ? std::to_string(found) + " parts of the family are installed"
                            : "nothing of the family is installed",
                 code);
    return code;
}

// Opens the log, with the folders above it made first when missing (Windows before
// Vista has no Logs folder, a client without Configuration Manager no CCM\Logs).
bool OpenLog(CRunLog& log, const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    return log.Open(path, flavour::kProgramName);
}

}  // namespace

std::string LogSwitchPath(const CSwitchList& switches, bool* given) {
    std::string path;
    if (given) *given = false;
    for (const std::vector<std::string>& s : switches.Switches()) {
        if (!EqualsNoCase(s[0].c_str(), "LOG")) continue;
        if (given) *given = true;
        // Values are cut at commas; a path keeps them.
        path.clear();
        for (size_t i = 1; i < s.size(); ++i) path += (i > 1 ? "," : "") + s[i];
    }
    return WithoutQuotes(path);
}

bool IsUnattendedCommandLine(const CSwitchList& switches) {
    return switches.HasSwitch("S") || switches.HasSwitch("DETECT");
}

UnattendedOptions ReadUnattendedOptions(const CSwitchList& switches, const std::string& defaultLog) {
    UnattendedOptions options;
    options.silent = switches.HasSwitch("S");
    options.detect = switches.HasSwitch("DETECT");
    options.forceRestart = switches.HasSwitch("FORCERESTART");
    options.logPath = defaultLog;
    // The log first: a refusal is written to the log that was asked for.
    bool logGiven = false;
    const std::string logPath = LogSwitchPath(switches, &logGiven);
    if (logGiven && logPath.empty()) {
        options.problem = "/LOG without a path";
        return options;
    }
    if (logGiven) options.logPath = logPath;
    for (const std::vector<std::string>& s : switches.Switches()) {
        const char* name = s[0].c_str();
        bool known = false;
        for (const char* k : kKnownSwitches) known = known || EqualsNoCase(name, k);
        if (!known) {
            options.problem = "unknown switch /" + s[0];
            return options;
        }
    }
    // An empty value would be read as "every driver": in a deployment it is an empty
    // variable, not a choice.
    if (const char* name = FilterSwitchWithEmptyValue(switches)) options.problem = std::string("empty filter /") + name;
    return options;
}

int SilentExitCode(UnattendedEnd end, UINT loadingFailure, const CRemovalOutcome& outcome, bool restartStarted) {
    switch (end) {
    case UnattendedEnd::LoadingFailed:
        return loadingFailure == IDS_NO_ADMIN ? exit_code::kNotAdministrator : exit_code::kSpoolerSilent;
    case UnattendedEnd::NoScript: return exit_code::kNoScript;
    case UnattendedEnd::NoChoice: return exit_code::kBadCommandLine;
    case UnattendedEnd::NoPrinterMatched: return exit_code::kNoPrinterMatched;
    case UnattendedEnd::NoPrinterInstalled: return exit_code::kSuccess;
    case UnattendedEnd::Removed: break;
    }
    if (!outcome.Complete() || !outcome.SpoolerRunning()) return exit_code::kIncomplete;
    if (outcome.RestartNeeded()) return restartStarted ? exit_code::kRestartStarted : exit_code::kRestartNeeded;
    return exit_code::kSuccess;
}

std::string DefaultLogPath() {
    char windows[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string dir = windows;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir + "\\Logs\\" + flavour::kProgramName + ".log";
}

int RunUnattended(HINSTANCE instance, const CSwitchList& switches) {
    const std::string defaultLog = DefaultLogPath();
    const UnattendedOptions options = ReadUnattendedOptions(switches, defaultLog);
    CRunLog log;
    if (!OpenLog(log, options.logPath)) {
        // Said where it can still be read.
        if (options.logPath != defaultLog && OpenLog(log, defaultLog)) {
            LogRecord r = Record(LogType::Error, "log", options.logPath, "cannot be written");
            r.error = GetLastError();
            log.Write(r);
            WriteSummary(log, "bad command line", exit_code::kBadCommandLine);
        }
        return exit_code::kBadCommandLine;
    }
    log.Write(Record(LogType::Information, "run", GetCommandLineA(), options.detect ? "detection" : "silent removal"));
    if (!options.problem.empty()) {
        WriteSummary(log, "bad command line: " + options.problem, exit_code::kBadCommandLine);
        return exit_code::kBadCommandLine;
    }
    if (FindWindowA(kMainWindowClass, nullptr)) {
        WriteSummary(log, "another instance of the program runs", exit_code::kAnotherInstance);
        return exit_code::kAnotherInstance;
    }
    if (options.detect) return RunDetection(switches, log);

    BeginUnattended(&log);
    InitCommonControls();
    RegisterMainWindowClass();
    CMainDlg application;
    if (application.DoModal(instance) == -1) {
        WriteSummary(log, "the program's window could not be created", exit_code::kIncomplete);
        return exit_code::kIncomplete;
    }
    const UnattendedEnd end = application.EndOfUnattendedRun();
    const CRemovalOutcome& outcome = application.RemovePage().Outcome();
    if (end == UnattendedEnd::Removed) WriteOutcome(log, outcome);
    bool restartStarted = false;
    if (end == UnattendedEnd::Removed && options.forceRestart && outcome.Complete() && outcome.RestartNeeded()) {
        restartStarted = application.Database().bWin9x ? ExitWindowsEx(EWX_REBOOT, 0) != FALSE : RebootWithPrivilege();
        log.Write(Record(restartStarted ? LogType::Information : LogType::Error, "restart", "Windows",
                         restartStarted ? "started" : "refused"));
    }
    const int code = SilentExitCode(end, application.Loading().Failure(), outcome, restartStarted);
    WriteSummary(log, EndText(end, application.Loading().Failure()), code);
    return code;
}
