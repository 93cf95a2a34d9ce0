// The script checker: reads uninstall scripts with the program's own reader and loader
// and tells their author, line by line, what the program would drop, pass over, refuse
// or take along, and what a removal would act on. The host's vuinst-check and the
// program's /CHECK: switch both report through here.
#pragma once

#include <string>
#include <vector>

#include "core/installed_printer.h"
#include "core/windows_parts.h"
#include "scripts/profile.h"

// One rule of the checker: a stable id, what it finds in a line and in full, and what
// to do about it.
struct CheckRule {
    const char* id;
    const char* shortText;
    const char* fullText;
    const char* help;
};

// Every rule, in the order the reports list them.
const std::vector<CheckRule>& CheckRules();

struct CheckFinding {
    // The script as the report names it (the name it was given by).
    std::string file;
    // 1-based; 1 where no single line applies.
    int line = 1;
    std::string rule;
    std::string message;
};

struct CheckScript {
    // Where the platform opens it.
    std::string path;
    // How the report names it: the path the user gave, relative where it was.
    std::string name;
};

// What a removal would act on for one choice of printers.
struct CheckPlan {
    // "all printers go", or "only DRIVER goes".
    std::string title;
    CComponentProfile actions;
};

struct CheckInput {
    std::vector<CheckScript> scripts;
    // The installed printers as the inventory found them on a given machine. Without one
    // (bMachine false) the check puts one printer of each driver the scripts name.
    bool bMachine = false;
    InstalledPrinterList printers;
    // The machine's system folders (drive roots are always refused); empty fields are
    // filled with Windows' defaults.
    SystemFolders folders;
};

struct CheckReport {
    // Scripts that could not be read, each with why ("FILE: is a directory").
    std::vector<std::string> unreadable;
    std::vector<CheckFinding> findings;
    std::vector<CheckPlan> plans;
};

// Why a script cannot be checked: "" when it can; otherwise "no such file", "is a
// directory", "is a binary file" (it holds a NUL byte) or "cannot be read".
std::string ScriptUnreadable(const char* path);

// Checks the scripts on the machine the platform reaches. The findings are sorted by
// file (in the order given), line and rule.
CheckReport CheckScripts(const CheckInput& input);

// 0 when clean, 1 with findings, 2 when a script could not be read.
int CheckExitCode(const CheckReport& report);

// The reports: text for people ("FILE:LINE: warning: text [rule]", the plans after
// them), JSON, and SARIF 2.1.0.
std::string FormatCheckText(const CheckReport& report);
std::string FormatCheckJson(const CheckReport& report);
std::string FormatCheckSarif(const CheckReport& report);
