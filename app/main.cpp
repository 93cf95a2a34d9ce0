// Entry point of the uninstall program.
#include "platform/win.h"

#include "app/startup.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    return RunProgram(hInstance, lpCmdLine);
}
