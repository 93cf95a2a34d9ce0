#include "core/globals.h"

int g_ModelVariant = 0;

void ResetGlobals() { g_ModelVariant = 0; }
