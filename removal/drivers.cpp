#include "removal/drivers.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/handles.h"
#include "core/models.h"
#include "core/print_keys.h"
#include "core/text.h"
#include "platform/win.h"
#include "core/oem_paths.h"

namespace {

// The two SetupAPI functions, reached through the library so that a system without
// SetupAPI (Win32s, Windows 95, NT 3) loads the program and simply keeps its INF files.
typedef BOOL(WINAPI* InfFileListFunction)(PCSTR directory, DWORD style, PSTR buffer, DWORD bufferSize,
                                          PDWORD requiredSize);
typedef BOOL(WINAPI* UninstallOemInfFunction)(PCSTR infFileName, DWORD flags, PVOID reserved);

constexpr char kSetupApi[] = "setupapi.dll";
// Style of the INF files searched (Windows 95 and NT 4 style and later).
constexpr DWORD kInfStyleWin4 = 2;
// Uninstall even when a device still uses the file.
constexpr DWORD kUninstallForce = 1;
// Bytes first offered for the list of INF file names.
constexpr DWORD kInfListBuffer = 16384;
// Characters read from an INF file's "Strings" entry.
constexpr DWORD kEntryBuffer = 1024;
// Where a driver of an NT environment was taken when no environment is known.
const char* const kDefaultNtEnvironment = print_keys::kEnvironmentNtX86;

template <class Function>
Function LibraryFunction(const CModule& library, const char* name) {
    FARPROC proc = GetProcAddress(library.Get(), name);
    // Through the generic function type, which every function pointer converts to and from.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

// The drivers that printers not being removed use, each with one printer that uses
// it: the printers of the inventory that stay (not chosen, or chosen but still
// installed after the printer step) and the foreign ones, and every printer the spooler
// still lists, whether the inventory holds it or not. A name protects the driver of
// that name in every environment: a printer's own environment holds one, and the
// others hold the same driver for the clients the printer is shared with.
class CDriverUsers {
public:
    explicit CDriverUsers(const InstalledPrinterList& printers) {
        for (const InstalledPrinter& printer : printers)
            if ((printer.bKeep || printer.bForeign) && !printer.bRemoved)
                Add(printer.szDriverName, printer.szPrinterName);
        AddSpoolerPrinters();
    }
    // A printer that uses the driver, or null when none does.
    const std::string* UserOf(const char* driver) const {
        auto hit = m_users.find(FoldCase(driver));
        return hit == m_users.end() ? nullptr : &hit->second.second;
    }
    void AddNamesTo(CTextList& names) const {
        for (const auto& user : m_users) names.PushBack(user.second.first);
    }

private:
    void Add(const char* driver, const char* printer) {
        if (IsEmptyText(driver)) return;
        m_users.emplace(FoldCase(driver), std::make_pair(std::string(driver), std::string(printer ? printer : "")));
    }
    void AddSpoolerPrinters() {
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0, returned = 0;
        EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &returned);
        if (needed == 0) return;
        CHeapBuffer buffer;
        if (!buffer.Allocate(needed) ||
            !EnumPrintersA(flags, nullptr, 2, buffer.Data(), buffer.Size(), &needed, &returned))
            return;
        const PRINTER_INFO_2A* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.Data());
        for (DWORD i = 0; i < returned; ++i) Add(info[i].pDriverName, info[i].pPrinterName);
    }

    // By the driver's name folded: the name as a printer gave it, and that printer.
    std::map<std::string, std::pair<std::string, std::string>> m_users;
};

// Adds the names of the drivers installed in the environments the driver step works
// on. false, with the spooler's answer, when one environment could not be read: what
// stays installed is then unknown.
bool AddInstalledDrivers(CTextList& names, DWORD& error) {
    for (const char* environment : print_keys::kRemovalEnvironments) {
        std::string env = environment ? environment : "";
        LPSTR pEnv = environment ? &env[0] : nullptr;
        DWORD needed = 0, returned = 0;
        SetLastError(ERROR_SUCCESS);
        BOOL listed = EnumPrinterDriversA(nullptr, pEnv, 2, nullptr, 0, &needed, &returned);
        if (needed == 0) {
            DWORD answer = GetLastError();
            // Nothing installed there, or no such environment on this system.
            if (listed || answer == ERROR_SUCCESS || answer == ERROR_INVALID_ENVIRONMENT) continue;
            error = answer;
            return false;
        }
        CHeapBuffer buffer;
        if (!buffer.Allocate(needed) ||
            !EnumPrinterDriversA(nullptr, pEnv, 2, buffer.Data(), buffer.Size(), &needed, &returned)) {
            error = GetLastError() ? GetLastError() : ERROR_CAN_NOT_COMPLETE;
            return false;
        }
        const DRIVER_INFO_2A* drivers = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.Data());
        for (DWORD i = 0; i < returned; ++i)
            if (!IsEmptyText(drivers[i].pName)) names.PushBack(drivers[i].pName);
    }
    return true;
}

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// How an INF's printer-name entry names a driver, from worst to best: not at all (the
// name missing, or only inside a longer name: "Office Laser 50" is another driver than
// "Office Laser 5"), as a whole name among other words ("Office Laser 5 PCL"), or as
// the entry itself.
enum class Naming { None, WholeName, Exactly };

Naming HowEntryNames(const char* entry, const char* driver, bool matchCase) {
    if (IsEmptyText(entry) || IsEmptyText(driver)) return Naming::None;
    const std::string text = matchCase ? std::string(entry) : FoldCase(entry);
    const std::string name = matchCase ? std::string(driver) : FoldCase(driver);
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first != std::string::npos && text.compare(first, last - first + 1, name) == 0) return Naming::Exactly;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const size_t after = at + name.size();
        if ((at == 0 || !IsWordByte(text[at - 1])) && (after == text.size() || !IsWordByte(text[after])))
            return Naming::WholeName;
    }
    return Naming::None;
}

// Whether a printer of exactly this name exists (opens).
bool PrinterOpens(const char* name) {
    CPrinterHandle printer;
    return OpenPrinterA(const_cast<LPSTR>(name), printer.Receive(), nullptr) != FALSE;
}

// Queues the registry keys a removed driver may leave behind. environment is the one
// the driver was enumerated in: on 64-bit Windows the local default is "Windows x64",
// and naming "Windows NT x86" there would take the keys of the x86 driver of that name,
// which the next call may find still installed.
void QueueDriverKeys(CComponentProfile& plan, const COSVersion& os, const char* environment, const char* driver) {
    if (os.IsWin9x()) {
        std::string path = print_keys::kWin40DriversKey;
        plan.AddRegistryLine(HKEY_LOCAL_MACHINE, (path + driver).c_str(), "", false);
        return;
    }
    if (!os.IsNT()) return;
    std::string base = print_keys::kNtEnvironmentsKey;
    base += IsEmptyText(environment) ? kDefaultNtEnvironment : environment;
    base += "\\Drivers\\";
    // A path too long for its field is refused by AddRegistryLine, never cut.
    for (int version = 0; version <= 3; ++version)
        plan.AddRegistryLine(HKEY_LOCAL_MACHINE, (base + "Version-" + std::to_string(version) + "\\" + driver).c_str(),
                             "", false);
}

// Force-uninstalls the OEM INF file of a removed driver, when there is one that names
// no driver that stays installed (in any environment, the removed driver's own name
// included: its other environments' drivers still need the file) and none that a
// staying printer uses.
void UninstallOemInf(RemovalContext& ctx, const char* driver, const CDriverUsers& users) {
    CTextList staying;
    users.AddNamesTo(staying);
    DWORD error = ERROR_SUCCESS;
    const bool known = AddInstalledDrivers(staying, error);
    staying.Sort();
    staying.Unique();
    char inf[TEXT_FIELD];
    FindOemInfForDriver(inf, sizeof inf, driver, staying, ctx.Request().ModelVariant());
    if (IsEmptyText(inf)) return;
    CModule setupapi(LoadLibraryA(kSetupApi));
    if (!setupapi) return;
    UninstallOemInfFunction uninstall = LibraryFunction<UninstallOemInfFunction>(setupapi, "SetupUninstallOEMInfA");
    if (!uninstall) return;
    if (!known) {
        // Whether another driver still needs the file cannot be told: it stays.
        ctx.Outcome().Failed(ItemKind::OemInf, inf, error);
        return;
    }
    char full[TEXT_FIELD];
    LPSTR filePart = nullptr;
    DWORD length = GetFullPathNameA(inf, sizeof full, full, &filePart);
    if (length == 0 || length >= sizeof full || IsEmptyText(filePart)) return;
    SetLastError(ERROR_SUCCESS);
    if (uninstall(filePart, kUninstallForce, nullptr))
        ctx.Outcome().Removed(ItemKind::OemInf, filePart);
    else
        ctx.Outcome().Failed(ItemKind::OemInf, filePart, GetLastError());
}

// How a driver is named in the record: with its environment when one was asked for.
std::string DriverItemName(const char* name, const char* environment) {
    std::string item = name;
    if (!IsEmptyText(environment)) item += std::string(" (") + environment + ")";
    return item;
}

}  // namespace

void RemoveDrivers(RemovalContext& ctx, const char* environment) {
    CUninstallDatabase& db = ctx.Database();
    LPSTR env = IsEmptyText(environment) ? nullptr : const_cast<LPSTR>(environment);

    DWORD needed = 0, returned = 0;
    EnumPrinterDriversA(nullptr, env, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return;
    CHeapBuffer buffer;
    if (!buffer.Allocate(needed)) return;
    if (!EnumPrinterDriversA(nullptr, env, 2, buffer.Data(), buffer.Size(), &needed, &returned)) return;
    const DRIVER_INFO_2A* drivers = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.Data());

    CTextList candidates = db.DriversToRemove();
    const std::vector<DriverInUse> heldByForeign = db.DriversForeignPrintersKeep();
    const CDriverUsers users(db.printers);
    for (DWORD i = 0; i < returned; ++i) {
        const char* name = drivers[i].pName;
        if (IsEmptyText(name)) continue;
        // The family's driver stays for a printer without the family's marker; the run
        // says which one holds it.
        bool held = false;
        for (const DriverInUse& use : heldByForeign) {
            if (!EqualsNoCase(use.driver.c_str(), name)) continue;
            ctx.Outcome().Kept(ItemKind::Driver, DriverItemName(name, drivers[i].pEnvironment), KeptReason::InUse,
                               ERROR_SUCCESS, use.printer);
            held = true;
        }
        if (held) continue;
        if (!db.bKeepGuise && std::strstr(name, "(PSCRIPT)") && !PrinterOpens(name)) candidates.PushBack(name);
        candidates.Sort();
        candidates.Unique();
        if (!candidates.Contains(name)) continue;
        // Whatever made it a candidate, a driver that a printer not being removed uses
        // stays, in this environment as in the others.
        if (const std::string* user = users.UserOf(name)) {
            ctx.Outcome().Kept(ItemKind::Driver, DriverItemName(name, drivers[i].pEnvironment), KeptReason::InUse,
                               ERROR_SUCCESS, *user);
            continue;
        }

        SetLastError(ERROR_SUCCESS);
        if (!DeletePrinterDriverA(nullptr, env, const_cast<LPSTR>(name))) {
            // In use (a printer outside the family, one pending deletion), or refused for
            // another reason: the driver may still serve a printer, so everything it
            // needs stays. Only a driver the spooler does not know is gone anyway.
            DWORD error = GetLastError();
            if (error != ERROR_UNKNOWN_PRINTER_DRIVER) {
                ctx.Outcome().Kept(ItemKind::Driver, DriverItemName(name, drivers[i].pEnvironment),
                                   KeptReason::RefusedBySpooler, error);
                continue;
            }
        } else {
            ctx.Outcome().Removed(ItemKind::Driver, DriverItemName(name, drivers[i].pEnvironment));
        }
        const char* keyEnvironment = env ? env : drivers[i].pEnvironment;
        QueueDriverKeys(ctx.Plan(), ctx.Os(), keyEnvironment, name);
        UninstallOemInf(ctx, name, users);
    }
}

void AddOemDirectories(RemovalContext& ctx) {
    CTextList& paths = ctx.Plan().OemPaths;
    for (const std::string& directory : ReadOemPaths()) paths.PushBack(directory);
    paths.Unique();
    paths.Sort();
}

void FindOemInfForDriver(char* result, size_t resultSize, const char* driverName, const CTextList& stayingDrivers,
                         int nModelVariant) {
    if (!result || resultSize == 0) return;
    result[0] = '\0';
    // An empty name is part of every entry.
    if (IsEmptyText(driverName)) return;
    CModule setupapi(LoadLibraryA(kSetupApi));
    if (!setupapi) return;
    InfFileListFunction listInfFiles = LibraryFunction<InfFileListFunction>(setupapi, "SetupGetInfFileListA");
    if (!listInfFiles) return;

    char windows[TEXT_FIELD];
    UINT windowsLength = GetWindowsDirectoryA(windows, sizeof windows);
    if (windowsLength == 0 || windowsLength >= sizeof windows) return;
    std::string infDirectory = windows;
    if (infDirectory.back() != '\\') infDirectory += '\\';
    infDirectory += "INF";

    // The directory is named although it is the default one: the files are read from
    // there, and Wine lists nothing without it. The list is read into a buffer offered
    // at once and made bigger when the answer asks for more (Wine reports no size to
    // a call without a buffer). Two zero bytes follow the buffer, so the list ends
    // even if the answer does not.
    std::vector<char> names(kInfListBuffer + 2, '\0');
    DWORD size = 0;
    BOOL listed = listInfFiles(infDirectory.c_str(), kInfStyleWin4, names.data(), kInfListBuffer, &size);
    if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER && size > kInfListBuffer) {
        names.assign(size_t(size) + 2, '\0');
        listed = listInfFiles(infDirectory.c_str(), kInfStyleWin4, names.data(), size, &size);
    }
    if (!listed) return;
    infDirectory += '\\';

    const char* key = ModelOfVariant(nModelVariant).pszInfNameKey;
    std::vector<char> entry(kEntryBuffer, '\0');
    // The file that names the driver best; of equally good ones the first listed.
    Naming found = Naming::None;
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
        if (!StartsWithNoCase(name, "OEM")) continue;
        std::string path = infDirectory + name;
        if (path.size() > TEXT_MAX) continue;
        entry[0] = '\0';
        GetPrivateProfileStringA("Strings", key, "", entry.data(), kEntryBuffer, path.c_str());
        const Naming naming = HowEntryNames(entry.data(), driverName, true);
        if (naming <= found) continue;
        bool namesStayingDriver = false;
        for (const std::string& staying : stayingDrivers)
            if (HowEntryNames(entry.data(), staying.c_str(), false) != Naming::None) namesStayingDriver = true;
        if (namesStayingDriver) continue;
        if (std::strlen(name) >= resultSize) continue;
        CopyText(result, name, resultSize);
        found = naming;
        if (found == Naming::Exactly) return;
    }
}
