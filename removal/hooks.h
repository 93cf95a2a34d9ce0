// Uninstall hooks: functions exported by libraries that the scripts name, each called
// once with the removal page's window, the program's instance, the program's directory
// and 0.
#pragma once

#include "platform/win.h"
#include "removal/context.h"

// Calls the plan's hook functions in list order. An item "file,export" names a library
// by its file name (a directory part is ignored), looked for in the printer-driver
// directory, else in the program's directory; the library's directory is the current
// directory during the call, the program's directory again after it. Items without both
// fields, longer than the work text, or whose library is in neither directory, are
// passed over, and so is every item when the program's directory could not be
// resolved; a library that loads costs a wait of one second, export or not.
void RunHooks(RemovalContext& context);

// Calls a hook export with the four arguments of the platform's callback convention.
// An export may take other arguments or another convention: in the 32-bit build the
// stack pointer is restored after the call whatever the function removed. directory is
// the caller's writable copy, which the function may change.
void CallHookFunction(FARPROC function, HWND window, HINSTANCE instance, char* directory, int value);
