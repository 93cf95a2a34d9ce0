// The one process-wide value of the program: the printer-model variant the command line
// chose, which the script reader, the inventory and the selection page read before any
// removal request exists. Everything else lives in the object it belongs to. It starts
// at 0 with the process; tests start from ResetGlobals().
#pragma once

// Printer-model variant chosen on the command line: 0 none, 1 "/RL", 2 "/A3", 3 "/A4".
extern int g_ModelVariant;

// The value above back to 0, as at process start.
void ResetGlobals();
