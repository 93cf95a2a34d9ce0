// The program's /CHECK:SCRIPT[,SCRIPT...] mode: checks uninstall scripts as vuinst-check
// does (scripts/check.h), without a window, and writes the text report to /LOG:path,
// or else next to the first script, as its name with ".check.txt" appended.
#pragma once

#include "core/switches.h"

// Whether the switches ask for a script check.
bool IsScriptCheckMode(const CSwitchList& switches);
// Runs the check; returns the exit code: 0 clean, 1 findings, 2 a script that cannot be
// read or a report that cannot be written.
int RunScriptCheck(const CSwitchList& switches);
