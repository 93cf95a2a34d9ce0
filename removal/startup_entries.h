// The start-up-entry step: programs that the plan's DeleteLoadRun items name are no
// longer started at log-on.
#pragma once

#include <string>
#include <vector>

class RemovalContext;

// For each item Display,File Name (both required; enclosing double quotes removed)
// removes the start-up entry with RemoveStartupEntry.
void RemoveLoadRunEntries(RemovalContext& ctx);

// On Win32s removes the word command from the "Load" entry of WIN.INI's "windows"
// section (the entry is written back in lower case); elsewhere deletes the value
// valueName of the Run key (text 51) under HKEY_LOCAL_MACHINE when its data starts the
// program command (CommandNamesProgram); a value of that name that starts another
// program stays, recorded as another's. True when something was changed.
bool RemoveStartupEntry(RemovalContext& ctx, const char* valueName, const char* command);

// Whether a command line names the program file: its file name (the directory of
// program aside) stands in command as a whole path part, before its end, a quote or a
// blank (arguments); a program given without extension may have any. "C:\X\larkstat.exe
// /s" names "larkstat.exe" and "LARKSTAT"; "cstatus.exe" names neither.
bool CommandNamesProgram(const char* command, const char* program);

// The program files of the plan's DeleteLoadRun items (their File Name fields,
// quotes removed), in list order: what the family starts at log-on.
std::vector<std::string> StartupPrograms(const RemovalContext& ctx);

// Whether a shortcut's target path is one of those programs: its last component is
// the program's file name (a program given without extension matches any).
bool TargetIsStartupProgram(const std::string& target, const std::vector<std::string>& programs);
