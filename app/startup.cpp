#include "app/startup.h"

int RunProgram(HINSTANCE instance, LPCSTR arguments) {
    (void)instance;
    (void)arguments;
    return 0;
}
