// Runs for deployment tools: the silent removal ("/S") and the detection ("/DETECT"),
// their run log ("/LOG:path") and the exit codes those tools read.
#pragma once

#include <string>

#include "core/switches.h"
#include "platform/win.h"

class CRemovalOutcome;
enum class UnattendedEnd;

// Exit codes of the silent and detection runs. 0, 3010 and 1641 are what Intune and
// Configuration Manager take for success (1641 and 3010 with a restart), 1618 for
// "try again later"; every other code is a failure, each with its own cause.
namespace exit_code {
constexpr int kSuccess = 0;
// Detection only: something of the family is installed.
constexpr int kFound = 1;
constexpr int kRestartNeeded = 3010;
constexpr int kRestartStarted = 1641;
constexpr int kAnotherInstance = 1618;
constexpr int kBadCommandLine = 87;
constexpr int kNotAdministrator = 5;
constexpr int kNoScript = 2;
constexpr int kSpoolerSilent = 1722;
constexpr int kNoPrinterMatched = 1168;
constexpr int kIncomplete = 1603;
}  // namespace exit_code

struct UnattendedOptions {
    bool silent = false;
    bool detect = false;
    bool forceRestart = false;
    // The log's path: as given with /LOG (quotes removed, a path cut at its commas
    // joined again), else the default one.
    std::string logPath;
    // Why the command line is refused; empty when it is not.
    std::string problem;
};

// The path /LOG names (the last one given): its values joined again at the commas that
// cut them, quotes removed; empty without the switch (given then false).
std::string LogSwitchPath(const CSwitchList& switches, bool* given = nullptr);

// Whether the command line asks for a run without a user.
bool IsUnattendedCommandLine(const CSwitchList& switches);
// Reads and checks the switches of a run without a user: an unknown switch, a filter
// without a value, an empty value of a filter or an empty /LOG are refused.
// defaultLog is the log used without /LOG.
UnattendedOptions ReadUnattendedOptions(const CSwitchList& switches, const std::string& defaultLog);

// What the silent run returns, from how it ended and what its removal did.
// restartStarted: a restart was asked for (/FORCERESTART) and Windows began it.
int SilentExitCode(UnattendedEnd end, UINT loadingFailure, const CRemovalOutcome& outcome, bool restartStarted);

// The default log: "Logs\<program>.log" in the Windows directory.
std::string DefaultLogPath();

// Runs the silent removal or the detection for the command line; the process exit
// code.
int RunUnattended(HINSTANCE instance, const CSwitchList& switches);
