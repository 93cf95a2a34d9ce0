// The process-wide values of the program, in one place. Each starts at 0 with the
// process and the program never resets them; tests start from ResetGlobals().
#pragma once

// Printer-model variant chosen on the command line: 0 none, 1 "/RL", 2 "/A3", 3 "/A4".
extern int g_ModelVariant;

// The loading sequence's values: a repeated sequence finds the waits already served.
// 1 while a tick runs: a tick that arrives meanwhile (from a message box's own loop)
// returns at once.
extern int g_nLoadingTickGuard;
// Ticks waited after the spooler stop request and after the start request.
extern int g_nStopWaitCount;
extern int g_nStartWaitCount;
// Printer inventories taken; only the first failure repeats the sequence.
extern int g_nInventoryAttempts;

// Every value above back to 0, as at process start.
void ResetGlobals();
