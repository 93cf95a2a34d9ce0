#include "removal/completion.h"

#include "core/handles.h"
#include "resources/resource.h"

namespace {

int ShowMessage(RemovalContext& ctx, UINT nTextId, UINT uType) {
    // Both texts stay valid: two lookups use two of the loader's four buffers.
    const char* text = ctx.pText->Get(nTextId);
    const char* caption = ctx.pText->Get(IDS_CAPTION);
    return MessageBoxA(ctx.hwndPage, text, caption, uType);
}

// The restart as the version wants it: Windows 95, 98 and Me restart on request,
// the others need the shutdown privilege enabled first.
bool Restart(const COSVersion& os) {
    switch (os.GetVersion()) {
    case OSVER_WIN95:
    case OSVER_WIN98:
    case OSVER_WINME:
        return ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
    default:
        return RebootWithPrivilege();
    }
}

}  // namespace

void CompleteRemoval(RemovalContext& ctx) {
    const CUninstallDatabase& db = ctx.Database();
    if (db.bWin9x && db.bRestartNeeded && !db.bUninstallScanner && !db.bUninstallFax) {
        if (ShowMessage(ctx, IDS_RESTART_QUESTION, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO) == IDYES &&
            !Restart(ctx.Os()))
            ShowMessage(ctx, IDS_RESTART_BY_HAND, MB_SETFOREGROUND);
        return;
    }
    // With both companion uninstalls to follow, they have the last word.
    if (!(db.bUninstallScanner && db.bUninstallFax)) ShowMessage(ctx, IDS_DONE, MB_SETFOREGROUND);
}

bool RebootWithPrivilege() {
    CKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive())) return false;
    TOKEN_PRIVILEGES privileges = {};
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Success alone does not mean the privilege is enabled: an account without it
    // gets ERROR_NOT_ALL_ASSIGNED with a successful call.
    if (!AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) ||
        GetLastError() != ERROR_SUCCESS)
        return false;
    return ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
}
