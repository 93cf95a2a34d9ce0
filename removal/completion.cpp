#include "removal/completion.h"

#include <string>

#include "core/handles.h"
#include "resources/resource.h"
#include "ui/winutil.h"

namespace {

// The program's message box on the removal page, by text id or ready text.
template <class Text>
int ShowMessage(RemovalContext& ctx, const Text& text, UINT uType) {
    return ::ShowMessage(ctx.Page(), ctx.Text(), text, uType);
}

// The text with each "%s" replaced by the next value. A text may come from an INI
// file, so it is never used as a format.
std::string Fill(const char* text, std::initializer_list<std::string> values) {
    std::string out = text ? text : "";
    size_t from = 0;
    for (const std::string& value : values) {
        size_t at = out.find("%s", from);
        if (at == std::string::npos) break;
        out.replace(at, 2, value);
        from = at + value.size();
    }
    return out;
}

std::string Reason(const OutcomeEntry& entry, CStringLoader& text) {
    const std::string error = std::to_string(entry.dwError);
    if (entry.fate == ItemFate::Failed) return Fill(text.Get(IDS_REASON_FAILED), {error});
    switch (entry.reason) {
    case KeptReason::InUse: {
        // With what uses it, when the step knew (the printer that uses a driver).
        const std::string inUse = text.Get(IDS_REASON_IN_USE);
        if (entry.detail.empty()) return inUse;
        return Fill(text.Get(IDS_KIND_WITH_NAME), {inUse, entry.detail});
    }
    case KeptReason::RefusedBySpooler:
        return Fill(text.Get(IDS_REASON_REFUSED), {error});
    case KeptReason::PendingDeletion:
        return text.Get(IDS_REASON_PENDING);
    case KeptReason::NameNotInCodePage:
        return text.Get(IDS_REASON_NOT_IN_CODE_PAGE);
    default:
        return std::string();
    }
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

std::string IncompleteMessage(const CRemovalOutcome& outcome, CStringLoader& text) {
    if (outcome.Complete()) return std::string();
    std::string message = text.Get(IDS_INCOMPLETE);
    message += "\n";
    for (int k = 0; k < kItemKindCount; ++k) {
        const std::vector<const OutcomeEntry*> stayed = outcome.StayedOf(static_cast<ItemKind>(k));
        if (stayed.empty()) continue;
        // The kind's line: its name and how many stayed. The name is copied before the
        // next lookup: the loader's buffers rotate.
        const std::string kind = text.Get(IDS_KIND_FIRST + UINT(k));
        message += "\n" + Fill(text.Get(IDS_STAYED_KIND), {kind, std::to_string(stayed.size())});
        for (size_t i = 0; i < stayed.size() && i < kNamesPerKind; ++i) {
            const std::string reason = Reason(*stayed[i], text);
            message += "\n    " + (reason.empty() ? stayed[i]->name
                                                : Fill(text.Get(IDS_NAME_WITH_REASON), {stayed[i]->name, reason}));
        }
        if (stayed.size() > kNamesPerKind)
            message += "\n" + Fill(text.Get(IDS_STAYED_MORE), {std::to_string(stayed.size() - kNamesPerKind)});
    }
    return message;
}

std::string RefusedAsWindowsNote(const CRemovalOutcome& outcome, CStringLoader& text) {
    const std::vector<const OutcomeEntry*> refused = outcome.RefusedAsWindows();
    if (refused.empty()) return std::string();
    std::string note = text.Get(IDS_REFUSED_AS_WINDOWS);
    for (const OutcomeEntry* e : refused) {
        const std::string kind = text.Get(IDS_KIND_FIRST + UINT(e->kind));
        note += "\n    " + Fill(text.Get(IDS_KIND_WITH_NAME), {kind, e->name});
    }
    return note;
}

void CompleteRemoval(RemovalContext& ctx) {
    const CUninstallDatabase& db = ctx.Database();
    const CRemovalOutcome& outcome = ctx.Outcome();
    const std::string incomplete = IncompleteMessage(outcome, ctx.Text());
    if (!incomplete.empty()) ShowMessage(ctx, incomplete, MB_SETFOREGROUND | MB_ICONWARNING);
    if (!outcome.SpoolerRunning())
        ShowMessage(ctx, Fill(ctx.Text().Get(IDS_SPOOLER_NOT_STARTED), {std::to_string(outcome.SpoolerError())}),
                 MB_SETFOREGROUND | MB_ICONWARNING);
    const std::string refused = RefusedAsWindowsNote(outcome, ctx.Text());
    if (db.bWin9x && outcome.RestartNeeded() && !db.bUninstallScanner && !db.bUninstallFax) {
        if (!refused.empty()) ShowMessage(ctx, refused, MB_SETFOREGROUND | MB_ICONINFORMATION);
        if (ShowMessage(ctx, IDS_RESTART_QUESTION, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO) == IDYES &&
            !Restart(ctx.Os()))
            ShowMessage(ctx, IDS_RESTART_BY_HAND, MB_SETFOREGROUND);
        return;
    }
    // Only a removal that took everything is complete; with both companion uninstalls
    // to follow, they have the last word. What the scripts named of Windows is said
    // beside it: it stayed, as it should.
    if (incomplete.empty() && !(db.bUninstallScanner && db.bUninstallFax)) {
        if (refused.empty())
            ShowMessage(ctx, IDS_DONE, MB_SETFOREGROUND);
        else
            ShowMessage(ctx, std::string(ctx.Text().Get(IDS_DONE)) + "\n\n" + refused, MB_SETFOREGROUND);
    } else if (!refused.empty()) {
        ShowMessage(ctx, refused, MB_SETFOREGROUND | MB_ICONINFORMATION);
    }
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
