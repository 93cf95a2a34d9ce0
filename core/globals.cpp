#include "core/globals.h"

int g_ModelVariant = 0;
int nListedPrinters = 0;
int g_bRemovalStepInProgress = 0;
int g_bGuiseWait = 0;
int g_bRemovalStoppedSpooler = 0;

void ResetGlobals() {
    g_ModelVariant = 0;
    nListedPrinters = 0;
    g_bRemovalStepInProgress = 0;
    g_bGuiseWait = 0;
    g_bRemovalStoppedSpooler = 0;
}
