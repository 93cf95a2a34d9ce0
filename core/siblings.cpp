// Closing the family's sibling programs before their files are removed.
#include "core/siblings.h"

#include "core/flavour.h"
#include "platform/win.h"

bool CloseSpoolProcessWindow() {
    HWND window = FindWindowA("SpoolProcessClass", nullptr);
    if (!window) return false;
    SendMessageA(window, WM_CLOSE, 0, 0);
    Sleep(1000);
    return true;
}

bool CloseSiblingPrograms() {
    struct Sibling {
        const char* windowClass;
        LPARAM closeParam;
    };
    const Sibling siblings[] = {
        {"SdStatusWindowClass_", 0},   {flavour::kStatusClass, 0}, {"VLMInstallClass__", 0},
        {flavour::kBridgeClass, 0},    {flavour::kSpool320Class, 0}, {flavour::kMsgPopClass, 0},
        {flavour::kGuiseDlgClass, 0},  {flavour::kPsdClass, 1},    {flavour::kPsmcClass, 0},
    };
    for (const auto& sibling : siblings) {
        HWND window = FindWindowA(sibling.windowClass, nullptr);
        if (window) SendMessageA(window, WM_CLOSE, 0, sibling.closeParam);
    }
    UINT message = RegisterWindowMessageA(flavour::kCloseMessage);
    PostMessageA(HWND_BROADCAST, message, 0, 0);
    return true;
}
