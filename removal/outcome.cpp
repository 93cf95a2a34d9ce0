#include "removal/outcome.h"

#include "core/text.h"

namespace {

bool Went(ItemFate fate) { return fate == ItemFate::Removed || fate == ItemFate::Scheduled; }

}  // namespace

void CRemovalOutcome::Record(OutcomeEntry entry) {
    // One entry per item. A step that meets an item again (the same monitor in the next
    // environment) keeps the first answer, unless the item went only now.
    for (OutcomeEntry& known : m_entries) {
        if (known.kind != entry.kind || !EqualsNoCase(known.name.c_str(), entry.name.c_str())) continue;
        if (!Went(known.fate) && Went(entry.fate)) known = std::move(entry);
        return;
    }
    m_entries.push_back(std::move(entry));
}

void CRemovalOutcome::Removed(ItemKind kind, const std::string& name) {
    Record({kind, name, ItemFate::Removed, KeptReason::None, ERROR_SUCCESS, std::string()});
}

void CRemovalOutcome::Scheduled(ItemKind kind, const std::string& name) {
    Record({kind, name, ItemFate::Scheduled, KeptReason::None, ERROR_SUCCESS, std::string()});
}

void CRemovalOutcome::Changed(ItemKind kind, const std::string& name, const std::string& detail) {
    Record({kind, name, ItemFate::Changed, KeptReason::None, ERROR_SUCCESS, detail});
}

void CRemovalOutcome::Kept(ItemKind kind, const std::string& name, KeptReason reason, DWORD dwError,
                           const std::string& detail) {
    Record({kind, name, ItemFate::Kept, reason, dwError, detail});
}

void CRemovalOutcome::Failed(ItemKind kind, const std::string& name, DWORD dwError) {
    Record({kind, name, ItemFate::Failed, KeptReason::None, dwError, std::string()});
}

void CRemovalOutcome::SpoolerNotStarted(DWORD dwError) {
    m_bSpoolerNotStarted = true;
    m_dwSpoolerError = dwError;
}

void CRemovalOutcome::Clear() {
    m_entries.clear();
    m_bRestart = false;
    m_bSpoolerNotStarted = false;
    m_dwSpoolerError = ERROR_SUCCESS;
}

const OutcomeEntry* CRemovalOutcome::Find(ItemKind kind, const std::string& name) const {
    for (const OutcomeEntry& e : m_entries)
        if (e.kind == kind && EqualsNoCase(e.name.c_str(), name.c_str())) return &e;
    return nullptr;
}

bool CRemovalOutcome::Stayed(const OutcomeEntry& entry) {
    if (entry.fate == ItemFate::Failed) return true;
    return entry.fate == ItemFate::Kept && entry.reason != KeptReason::HoldsOthers &&
           entry.reason != KeptReason::PartOfWindows;
}

std::vector<const OutcomeEntry*> CRemovalOutcome::RefusedAsWindows() const {
    std::vector<const OutcomeEntry*> out;
    for (const OutcomeEntry& e : m_entries)
        if (e.fate == ItemFate::Kept && e.reason == KeptReason::PartOfWindows) out.push_back(&e);
    return out;
}

bool CRemovalOutcome::Complete() const {
    for (const OutcomeEntry& e : m_entries)
        if (Stayed(e)) return false;
    return true;
}

bool CRemovalOutcome::RestartNeeded() const {
    if (m_bRestart) return true;
    // A shortcut that goes at the next start holds nothing up meanwhile.
    for (const OutcomeEntry& e : m_entries)
        if (e.fate == ItemFate::Scheduled && e.kind != ItemKind::Shortcut) return true;
    return false;
}

std::vector<const OutcomeEntry*> CRemovalOutcome::StayedOf(ItemKind kind) const {
    std::vector<const OutcomeEntry*> out;
    for (const OutcomeEntry& e : m_entries)
        if (e.kind == kind && Stayed(e)) out.push_back(&e);
    return out;
}

const char* ItemKindName(ItemKind kind) {
    static const char* const kNames[kItemKindCount] = {
        "printer",      "job queue",   "driver",        "OEM INF",  "monitor", "print processor",
        "service",      "hook",        "registry key",  "registry value", "INI line", "start-up entry",
        "shortcut",     "program group", "file",        "spooler",
    };
    int i = static_cast<int>(kind);
    return i >= 0 && i < kItemKindCount ? kNames[i] : "item";
}

const char* ItemFateName(ItemFate fate) {
    switch (fate) {
    case ItemFate::Removed: return "removed";
    case ItemFate::Scheduled: return "scheduled for the next start";
    case ItemFate::Changed: return "changed";
    case ItemFate::Kept: return "kept";
    case ItemFate::Failed: return "failed";
    }
    return "";
}

const char* KeptReasonName(KeptReason reason) {
    switch (reason) {
    case KeptReason::None: return "";
    case KeptReason::InUse: return "in use";
    case KeptReason::HoldsOthers: return "holds what others use";
    case KeptReason::RefusedBySpooler: return "refused by the spooler";
    case KeptReason::PendingDeletion: return "pending deletion";
    case KeptReason::PartOfWindows: return "part of Windows";
    case KeptReason::NameNotInCodePage: return "name not in the code page";
    }
    return "";
}
