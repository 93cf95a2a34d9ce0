// The printer step of the removal and the choice of a new default printer.
#include "removal/printers.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/class_key.h"
#include "core/handles.h"
#include "core/print_keys.h"
#include "core/text.h"
#include "core/windows_parts.h"
#include "printers/inventory.h"
#include "platform/win.h"
#include "resources/resource.h"
#include "ui/winutil.h"

namespace {

// Size of a subkey name read from a class key.
constexpr DWORD kSubkeyBuffer = 256;

// The maker's key under the current user; each printer of the family may have one
// below it, and the program keeps its own settings there too.
const char kMakerKey[] = "SOFTWARE\\VELMORA";

// The user's keys that hold a value named like each printer (Windows NT).
const char* const kUserPrinterValueKeys[] = {
    "Printers\\DevModes2",
    "Printers\\Settings",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts",
};

// What became of a chosen printer.
enum class Result {
    Gone,       // deleted, or the spooler does not know it
    Refused,    // still installed: it could not be opened or deleted
    Pending,    // still installed until a job it prints has gone
};


// Deletes the class key with its direct subkeys. The subkey loop always takes the first
// one left and ends when none is left or one cannot be deleted (on Windows NT one that
// has subkeys of its own), so it cannot go round for ever.
void RemoveClassKey(const std::string& name) {
    {
        CRegKey key;
        if (RegOpenKeyA(HKEY_CLASSES_ROOT, name.c_str(), key.Receive()) == ERROR_SUCCESS) {
            char subkey[kSubkeyBuffer];
            while (RegEnumKeyA(key.Get(), 0, subkey, kSubkeyBuffer) == ERROR_SUCCESS &&
                   RegDeleteKeyA(key.Get(), subkey) == ERROR_SUCCESS) {
            }
        }
    }
    RegDeleteKeyA(HKEY_CLASSES_ROOT, name.c_str());
}

// The class key name another installed printer of the inventory names, read now.
bool OtherPrinterNamesClassKey(RemovalContext& ctx, const char* printerName, const std::string& name) {
    for (const InstalledPrinter& other : ctx.Database().printers) {
        if (other.bRemoved || EqualsNoCase(other.szPrinterName, printerName)) continue;
        CPrinterHandle handle;
        if (!OpenPrinterA(const_cast<LPSTR>(other.szPrinterName), handle.Receive(), nullptr) || !handle) continue;
        if (EqualsNoCase(ReadClassKeyName(ctx.Os(), handle.Get(), other.szPrinterName).c_str(), name.c_str()))
            return true;
    }
    return false;
}

// Whether the class key a printer's "UniqueID" names may go with the printer: not a
// class of Windows' own (an extension, "*", CLSID and the like), not one that another
// installed printer names too, and flat. What stays is recorded.
bool ClassKeyMayGo(RemovalContext& ctx, const char* printerName, const std::string& name) {
    const std::string item = "HKCR\\" + name;
    if (IsWindowsRegistryKey("HKCR", name.c_str(), FamilyPartNames())) {
        ctx.Outcome().Kept(ItemKind::RegistryKey, item, KeptReason::PartOfWindows);
        return false;
    }
    if (OtherPrinterNamesClassKey(ctx, printerName, name) || HasDeepSubkey(name)) {
        ctx.Outcome().Kept(ItemKind::RegistryKey, item, KeptReason::HoldsOthers);
        return false;
    }
    return true;
}

// Whether the key has no subkey (a key that cannot be opened has none to lose).
bool HasNoSubkey(HKEY root, const char* path) {
    CRegKey key;
    if (RegOpenKeyA(root, path, key.Receive()) != ERROR_SUCCESS) return false;
    char subkey[kSubkeyBuffer];
    return RegEnumKeyA(key.Get(), 0, subkey, kSubkeyBuffer) == ERROR_NO_MORE_ITEMS;
}

// The traces of a local printer that is gone: its values in the user's printer keys
// (NT), the two registry items for the registry step (9x, also noted in queued), and
// its key under the maker's key of the current user. The maker's key goes only when
// nothing is left under it: on Windows 9x a key deletion takes the whole tree, with the
// keys of the printers that stay and the program's own settings.
void RemoveTraces(RemovalContext& ctx, const char* printerName, CTextList& queued) {
    if (ctx.Os().IsNT()) {
        for (const char* path : kUserPrinterValueKeys) {
            CRegKey key;
            if (RegOpenKeyA(HKEY_CURRENT_USER, path, key.Receive()) == ERROR_SUCCESS)
                RegDeleteValueA(key.Get(), printerName);
        }
    }
    if (ctx.Os().IsWin9x()) {
        const std::string prefix = std::string("HKLM,\"") + print_keys::kPrintersKey + printerName;
        const std::string items[] = {prefix + "\\" + print_keys::kPrinterDataKey + "\",\"\"", prefix + "\",\"\""};
        // An item too long for a text field is refused whole, never cut.
        for (const std::string& item : items)
            if (ctx.Plan().RegistryKeys.PushBack(item)) queued.PushBack(item);
    }
    const std::string own = std::string(kMakerKey) + "\\" + printerName;
    RegDeleteKeyA(HKEY_CURRENT_USER, own.c_str());
    if (HasNoSubkey(HKEY_CURRENT_USER, kMakerKey)) RegDeleteKeyA(HKEY_CURRENT_USER, kMakerKey);
}

// The number of jobs in the printer's queue (0 when it cannot be read).
DWORD CountJobs(HANDLE hPrinter) {
    DWORD needed = 0, returned = 0;
    EnumJobsA(hPrinter, 0, 100, 1, nullptr, 0, &needed, &returned);
    if (needed == 0) return 0;
    CHeapBuffer buffer(needed);
    if (!buffer.Data() || !EnumJobsA(hPrinter, 0, 100, 1, buffer.Data(), needed, &needed, &returned)) return 0;
    return returned;
}

// Cancels and deletes the first 100 jobs one by one, then purges the whole queue, so
// that no job is left to hold the printer pending deletion. A queue that held jobs is
// recorded: removed when none is left, else kept (a job being printed finishes first).
void PurgeJobs(RemovalContext& ctx, HANDLE hPrinter, const char* printerName) {
    DWORD needed = 0, returned = 0;
    EnumJobsA(hPrinter, 0, 100, 1, nullptr, 0, &needed, &returned);
    const bool hadJobs = needed > 0;
    if (needed > 0) {
        CHeapBuffer buffer(needed);
        if (buffer.Data() && EnumJobsA(hPrinter, 0, 100, 1, buffer.Data(), needed, &needed, &returned)) {
            const auto* jobs = reinterpret_cast<const JOB_INFO_1A*>(buffer.Data());
            for (DWORD i = 0; i < returned; ++i) {
                SetJobA(hPrinter, jobs[i].JobId, 0, nullptr, JOB_CONTROL_CANCEL);
                SetJobA(hPrinter, jobs[i].JobId, 0, nullptr, JOB_CONTROL_DELETE);
            }
        }
    }
    BOOL purged = SetPrinterA(hPrinter, 0, nullptr, PRINTER_CONTROL_PURGE);
    DWORD error = purged ? ERROR_SUCCESS : GetLastError();
    if (!hadJobs) return;
    if (CountJobs(hPrinter) == 0)
        ctx.Outcome().Removed(ItemKind::JobQueue, printerName);
    else if (!purged)
        ctx.Outcome().Failed(ItemKind::JobQueue, printerName, error);
    else
        ctx.Outcome().Kept(ItemKind::JobQueue, printerName, KeptReason::PendingDeletion);
}

// Whether the spooler no longer knows the printer. A printer that still opens after a
// successful deletion is pending deletion; an answer other than "no such printer"
// leaves the question open, and the printer is then taken to be there.
bool IsGone(const char* printerName) {
    CPrinterHandle probe;
    if (OpenPrinterA(const_cast<LPSTR>(printerName), probe.Receive(), nullptr)) return false;
    return GetLastError() == ERROR_INVALID_PRINTER_NAME;
}

Result RemoveConnection(const char* printerName, DWORD& error) {
    if (DeletePrinterConnectionA(const_cast<LPSTR>(printerName))) return Result::Gone;
    error = GetLastError();
    // A refused deletion leaves the connection, unless the spooler knows no printer of
    // that name at all any more.
    return IsGone(printerName) ? Result::Gone : Result::Refused;
}

Result RemoveLocalPrinter(RemovalContext& ctx, const char* printerName, CTextList& queued, DWORD& error) {
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinterHandle printer;
    if (!OpenPrinterA(const_cast<LPSTR>(printerName), printer.Receive(), &defaults)) {
        error = GetLastError();
        if (error != ERROR_INVALID_PRINTER_NAME) return Result::Refused;
        // Not known to the spooler: only the traces beside it are left.
        RemoveTraces(ctx, printerName, queued);
        return Result::Gone;
    }
    if (!printer) return Result::Refused;

    PurgeJobs(ctx, printer.Get(), printerName);
    // The printer's data goes with the printer: the class key's name is read first, and
    // whether it may go is decided while every printer is still there.
    std::string classKey = ReadClassKeyName(ctx.Os(), printer.Get(), printerName);
    if (!classKey.empty() && !ClassKeyMayGo(ctx, printerName, classKey)) classKey.clear();
    if (!DeletePrinter(printer.Get())) {
        error = GetLastError();
        return Result::Refused;
    }
    printer.Reset();
    if (!IsGone(printerName)) return Result::Pending;

    if (!classKey.empty()) RemoveClassKey(classKey);
    RemoveTraces(ctx, printerName, queued);
    return Result::Gone;
}

// Text id's text with its first "%s" replaced by value. The text may come from an INI
// file, so it is never used as a format.
std::string FillIn(const char* text, const char* value) {
    std::string out = text ? text : "";
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// The file name of a path without directory and extension ("C:\x\VLASER.DLL": "VLASER").
std::string BaseName(const char* path) {
    std::string name = path ? path : "";
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// The base name of the printer's driver file (Win32s' second field of the entry).
std::string DriverBaseName(const char* printerName) {
    CPrinterHandle printer;
    if (!OpenPrinterA(const_cast<LPSTR>(printerName), printer.Receive(), nullptr) || !printer) return "";
    DWORD needed = 0;
    GetPrinterDriverA(printer.Get(), nullptr, 2, nullptr, 0, &needed);
    if (needed == 0) return "";
    CHeapBuffer buffer(needed);
    if (!buffer.Data() || !GetPrinterDriverA(printer.Get(), nullptr, 2, buffer.Data(), needed, &needed)) return "";
    return BaseName(reinterpret_cast<const DRIVER_INFO_2A*>(buffer.Data())->pDriverPath);
}

// The name of the first printer the spooler lists, local printers and connections.
std::string FirstPrinterName() {
    DWORD needed = 0, returned = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return "";
    CHeapBuffer buffer(needed);
    if (!buffer.Data() ||
        !EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.Data(), needed, &needed,
                       &returned) ||
        returned == 0)
        return "";
    const char* first = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.Data())->pPrinterName;
    return first ? first : "";
}

void AnnounceDefaultPrinter(const COSVersion& os) {
    DWORD_PTR result = 0;
    if (os.IsWin32s())
        SendMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
    else if (os.IsWin9x())
        SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"), SMTO_NORMAL,
                            1000, &result);
    else
        SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_NORMAL, 1000, &result);
}

}  // namespace

bool MakeDefaultPrinter(const COSVersion& os, char* name) {
    std::string printerName = name ? name : "";
    if (printerName.empty()) {
        printerName = FirstPrinterName();
        if (name && printerName.size() <= TEXT_MAX) CopyText(name, printerName.c_str());
    }
    if (printerName.empty()) return false;

    // Using the printer is all it takes: a connection's queue is the server's, and
    // managing it would need rights there (and would rewrite the shared queue).
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    CPrinterHandle printer;
    if (!OpenPrinterA(&printerName[0], printer.Receive(), &defaults) || !printer) return false;

    bool stored = false;
    DWORD needed = 0;
    GetPrinterA(printer.Get(), 2, nullptr, 0, &needed);
    CHeapBuffer buffer;
    if (needed > 0 && buffer.Allocate(needed) && GetPrinterA(printer.Get(), 2, buffer.Data(), needed, &needed)) {
        auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.Data());
        if (os.IsWin9x()) {
            // The default attribute is Windows 9x's own setting of the default printer.
            info->Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
            stored = SetPrinterA(printer.Get(), 2, buffer.Data(), 0) != FALSE;
        } else {
            std::string second;
            if (os.IsWin32s())
                second = DriverBaseName(printerName.c_str());
            else if (os.IsNT())
                second = "winspool";
            else
                second = info->pPrintProcessor ? info->pPrintProcessor : "";
            if (!second.empty()) {
                std::string entry = printerName + "," + second + "," + (info->pPortName ? info->pPortName : "");
                stored = WriteProfileStringA("windows", "device", entry.c_str()) != FALSE;
            }
        }
    }
    AnnounceDefaultPrinter(os);
    return stored;
}

void RemoveSelectedPrinters(RemovalContext& ctx) {
    InstalledPrinterList& printers = ctx.Database().printers;
    std::string newDefault;
    bool defaultDeleted = false;
    // Registry items this step queued: they stay queued when the plan is computed again.
    CTextList queued;
    std::vector<size_t> chosen;

    for (size_t i = 0; i < printers.size(); ++i) {
        InstalledPrinter& printer = printers[i];
        // Not one the program can open: it stays, and the record says why.
        if (IsFamilyPrinterNotInCodePage(ctx.Database(), printer))
            ctx.Outcome().Kept(ItemKind::Printer, printer.szPrinterName, KeptReason::NameNotInCodePage);
        if (printer.bKeep || printer.bForeign || printer.bRemoved) {
            // A printer deleted earlier is no default to offer, nor one that does not
            // open by its name.
            if (!printer.bRemoved && !printer.bNameNotInCodePage) newDefault = printer.szPrinterName;
            continue;
        }
        chosen.push_back(i);
        DWORD error = ERROR_SUCCESS;
        Result result = !IsEmptyText(printer.szServerName)
                            ? RemoveConnection(printer.szPrinterName, error)
                            : RemoveLocalPrinter(ctx, printer.szPrinterName, queued, error);
        if (result == Result::Gone) {
            printer.bRemoved = TRUE;
            if (printer.bDefault) defaultDeleted = true;
            ctx.Outcome().Removed(ItemKind::Printer, printer.szPrinterName);
        } else if (result == Result::Refused) {
            // Still installed and in working order: it may take the default.
            newDefault = printer.szPrinterName;
            ctx.Outcome().Failed(ItemKind::Printer, printer.szPrinterName, error);
        } else {
            ctx.Outcome().Kept(ItemKind::Printer, printer.szPrinterName, KeptReason::PendingDeletion);
        }
    }

    // A chosen printer that is still installed stays: the request no longer chooses it,
    // the plan is computed again for what stays, and keeps the items queued above for
    // the printers that went.
    bool anyStays = false;
    for (size_t i : chosen) {
        if (printers[i].bRemoved) continue;
        ctx.KeepPrinter(i);
        anyStays = true;
    }
    if (anyStays) {
        ctx.BuildPlan();
        ctx.Plan().RegistryKeys.Append(queued);
    }

    if (!defaultDeleted) return;
    if (newDefault.empty()) {
        ShowMessage(ctx.Page(), ctx.Text(), IDS_DEFAULT_GONE_NONE_LEFT, MB_OK);
        return;
    }
    char name[kPrinterNameField] = {};
    CopyText(name, newDefault.c_str(), sizeof name);
    // Only a default that was stored is announced to the user.
    if (!MakeDefaultPrinter(ctx.Os(), name)) return;
    for (InstalledPrinter& printer : printers)
        printer.bDefault = EqualsNoCase(printer.szPrinterName, name) ? TRUE : FALSE;
    ShowMessage(ctx.Page(), ctx.Text(), FillIn(ctx.Text().Get(IDS_DEFAULT_GONE_NEW), name), MB_OK);
}
