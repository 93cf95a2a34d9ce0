#include "core/globals.h"

int g_ModelVariant = 0;
int g_nLoadingTickGuard = 0;
int g_nStopWaitCount = 0;
int g_nStartWaitCount = 0;
int g_nInventoryAttempts = 0;

void ResetGlobals() {
    g_ModelVariant = 0;
    g_nLoadingTickGuard = 0;
    g_nStopWaitCount = 0;
    g_nStartWaitCount = 0;
    g_nInventoryAttempts = 0;
}
