// The record of what a removal did: one entry per item a step acted on, with what
// became of it. The completion message, the restart decision and everything else the
// program reports are read from it, so the program never says more than it did.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

enum class ItemKind {
    Printer,
    JobQueue,
    Driver,
    OemInf,
    Monitor,
    PrintProcessor,
    Service,
    Hook,
    RegistryKey,
    RegistryValue,
    IniLine,
    StartupEntry,
    Shortcut,
    ProgramGroup,
    File,
    Spooler,
};
constexpr int kItemKindCount = static_cast<int>(ItemKind::Spooler) + 1;

enum class ItemFate {
    Removed,
    // Goes at the next start of Windows.
    Scheduled,
    // Still there, but changed so that another item could go (a printer switched to
    // WinPrint so that the family's print processor can go).
    Changed,
    // Still there, for the reason given.
    Kept,
    // Still there: the platform refused, with the Windows error.
    Failed,
};

enum class KeptReason {
    None,
    // Used by a printer or driver that stays.
    InUse,
    // A kept item names it, or it still holds what others installed.
    HoldsOthers,
    // The spooler refused to delete it (the error says why).
    RefusedBySpooler,
    // Deleted, but it prints a document: it goes when that job has gone.
    PendingDeletion,
    // Windows' own: the script should not have named it. A fault of the script, not a
    // removal that failed.
    PartOfWindows,
    // Its name holds a character the ANSI code page lacks, so the program cannot
    // open it by name: a printer that stays.
    NameNotInCodePage,
};

struct OutcomeEntry {
    ItemKind kind = ItemKind::File;
    std::string name;
    ItemFate fate = ItemFate::Removed;
    KeptReason reason = KeptReason::None;
    DWORD dwError = ERROR_SUCCESS;
    // What it was changed to, or what holds it ("used by printer X").
    std::string detail;
};

class CRemovalOutcome {
public:
    void Removed(ItemKind kind, const std::string& name);
    void Scheduled(ItemKind kind, const std::string& name);
    void Changed(ItemKind kind, const std::string& name, const std::string& detail);
    void Kept(ItemKind kind, const std::string& name, KeptReason reason, DWORD dwError = ERROR_SUCCESS,
              const std::string& detail = std::string());
    void Failed(ItemKind kind, const std::string& name, DWORD dwError);
    // The spooler could not be started again at the end of the removal.
    void SpoolerNotStarted(DWORD dwError);
    // Something of the removal takes effect only after a restart, though no single
    // item is scheduled (the spooler of Windows 9x holds the family's files).
    void NeedRestart() { m_bRestart = true; }
    void Clear();

    const std::vector<OutcomeEntry>& Entries() const { return m_entries; }
    // The entry of an item (kind and name, any case), or null.
    const OutcomeEntry* Find(ItemKind kind, const std::string& name) const;
    // Whether an item planned for removal is still there: failed, or kept for any
    // reason but holding what others installed or being part of Windows.
    static bool Stayed(const OutcomeEntry& entry);
    // Everything the steps acted on went (or goes at the next start).
    bool Complete() const;
    bool RestartNeeded() const;
    bool SpoolerRunning() const { return !m_bSpoolerNotStarted; }
    DWORD SpoolerError() const { return m_dwSpoolerError; }
    // The entries that stayed, of one kind, in the order recorded.
    std::vector<const OutcomeEntry*> StayedOf(ItemKind kind) const;
    // The items refused as Windows' own, in the order recorded.
    std::vector<const OutcomeEntry*> RefusedAsWindows() const;

private:
    void Record(OutcomeEntry entry);

    std::vector<OutcomeEntry> m_entries;
    bool m_bRestart = false;
    bool m_bSpoolerNotStarted = false;
    DWORD m_dwSpoolerError = ERROR_SUCCESS;
};

// The kind's name for logs and transcripts ("printer", "driver", ...).
const char* ItemKindName(ItemKind kind);
const char* ItemFateName(ItemFate fate);
// The reason's name for logs ("in use", "part of Windows", ...); "" for none.
const char* KeptReasonName(KeptReason reason);
