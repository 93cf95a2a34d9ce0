// Start-up of the program: the command line decides the mode, the mode decides the run.
#pragma once

#include "core/globals.h"
#include "platform/win.h"

// Window class of the main window, by which a second start finds the first.
constexpr const char kMainWindowClass[] = "VLMUninstallWindowClass__";

// The model variant an argument string selects (exact characters, anywhere in it).
int ModelVariantFromArguments(LPCSTR arguments);
// Whether the argument string asks for the spooler-restart mode.
bool IsRestartSpoolerMode(LPCSTR arguments);
// Restarts the print spooler and removes the pending RunOnce entry.
void RunRestartSpoolerMode();

// Registers the main window's class, by which a second start finds the first.
void RegisterMainWindowClass();

// Runs the program for one argument string (the command line without the program
// path) and returns the process exit code.
int RunProgram(HINSTANCE instance, LPCSTR arguments);

// The normal mode's main window, run as a modal dialog; returns its result, or -1 when
// it cannot be created.
INT_PTR RunMainWindow(HINSTANCE instance);
