// Start-up of the program: the command line decides the mode, the mode decides the run.
#pragma once

#include "platform/win.h"

// Runs the program for one command line (without the program path) and returns the
// process exit code.
int RunProgram(HINSTANCE instance, LPCSTR arguments);
