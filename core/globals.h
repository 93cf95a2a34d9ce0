// The process-wide values of the program, in one place. Each starts at 0 with the
// process and the program never resets them; tests start from ResetGlobals().
#pragma once

// Printer-model variant chosen on the command line: 0 none, 1 "/RL", 2 "/A3", 3 "/A4".
extern int g_ModelVariant;

// Printers the selection page has listed; read by the removal.
extern int nListedPrinters;

// The removal's values. 1 while a removal step runs: a tick of the removal timer that
// arrives meanwhile (from a message box's own loop) returns at once.
extern int g_bRemovalStepInProgress;
// 1 while the removal waits for the aliasing tool's own uninstall.
extern int g_bGuiseWait;
// 1 from the removal's spooler stop until its spooler start: a program that ends in
// between starts the spooler again first.
extern int g_bRemovalStoppedSpooler;

// Every value above back to 0, as at process start.
void ResetGlobals();
