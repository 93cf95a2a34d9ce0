#include "app/startup.h"

#include <cstring>

int g_ModelVariant = 0;

int ModelVariantFromArguments(LPCSTR arguments) {
    if (!arguments) return 0;
    if (std::strstr(arguments, "/RL")) return 1;
    if (std::strstr(arguments, "/A3")) return 2;
    if (std::strstr(arguments, "/A4")) return 3;
    return 0;
}

bool IsRestartSpoolerMode(LPCSTR arguments) {
    static const char kMode[] = "RestartSpooler";
    if (!arguments || std::strlen(arguments) != sizeof kMode - 1) return false;
    for (size_t i = 0; kMode[i]; ++i) {
        char c = arguments[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        char k = kMode[i];
        if (k >= 'A' && k <= 'Z') k = char(k - 'A' + 'a');
        if (c != k) return false;
    }
    return true;
}

int RunProgram(HINSTANCE, LPCSTR arguments) {
    g_ModelVariant = ModelVariantFromArguments(arguments);
    return 0;
}
