#include "removal/drivers.h"

#include <cstring>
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

// The driver names of the printers that stay: those not chosen for removal (or that
// the printer step could not delete) and the foreign ones.
CTextList StayingDrivers(const InstalledPrinterList& printers) {
    CTextList names;
    for (const InstalledPrinter& printer : printers)
        if ((printer.bKeep || printer.bForeign) && !IsEmptyText(printer.szDriverName))
            names.PushBack(printer.szDriverName);
    names.Sort();
    names.Unique();
    return names;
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

// Force-uninstalls the OEM INF file of a removed driver, when there is one that no
// staying printer's driver shares.
void UninstallOemInf(RemovalContext& ctx, const char* driver, const CTextList& stayingDrivers) {
    char inf[TEXT_FIELD];
    FindOemInfForDriver(inf, sizeof inf, driver, stayingDrivers, ctx.Request().ModelVariant());
    if (IsEmptyText(inf)) return;
    CModule setupapi(LoadLibraryA(kSetupApi));
    if (!setupapi) return;
    UninstallOemInfFunction uninstall = LibraryFunction<UninstallOemInfFunction>(setupapi, "SetupUninstallOEMInfA");
    if (!uninstall) return;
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
    const CTextList staying = StayingDrivers(db.printers);
    const std::vector<DriverInUse> heldByForeign = db.DriversForeignPrintersKeep();
    for (DWORD i = 0; i < returned; ++i) {
        const char* name = drivers[i].pName;
        if (IsEmptyText(name)) continue;
        // The family's driver stays for a printer without the family's marker; the run
        // says which one holds it.
        bool held = false;
        for (const DriverInUse& use : heldByForeign) {
            if (!EqualsNoCase(use.driver.c_str(), name)) continue;
            ctx.Outcome().Kept(ItemKind::Driver, DriverItemName(name, drivers[i].pEnvironment), KeptReason::InUse,
                               ERROR_SUCCESS, "used by printer " + use.printer);
            held = true;
        }
        if (held) continue;
        if (!db.bKeepGuise && std::strstr(name, "(PSCRIPT)") && !PrinterOpens(name)) candidates.PushBack(name);
        candidates.Sort();
        candidates.Unique();
        if (!candidates.Contains(name)) continue;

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
        UninstallOemInf(ctx, name, staying);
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
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
        if (!StartsWithNoCase(name, "OEM")) continue;
        std::string path = infDirectory + name;
        if (path.size() > TEXT_MAX) continue;
        entry[0] = '\0';
        GetPrivateProfileStringA("Strings", key, "", entry.data(), kEntryBuffer, path.c_str());
        if (entry[0] == '\0' || !std::strstr(entry.data(), driverName)) continue;
        bool namesStayingDriver = false;
        for (const std::string& staying : stayingDrivers)
            if (!staying.empty() && ContainsNoCase(entry.data(), staying.c_str())) namesStayingDriver = true;
        if (namesStayingDriver) continue;
        if (std::strlen(name) >= resultSize) continue;
        CopyText(result, name, resultSize);
        return;
    }
}
