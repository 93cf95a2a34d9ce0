// The inventory of installed printers: every local printer and printer connection with
// what the rest of the program needs to decide whether it belongs to the family.
#include "printers/inventory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/class_key.h"
#include "core/flavour.h"
#include "core/handles.h"
#include "core/models.h"
#include "core/print_keys.h"
#include "core/switches.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/win.h"
#include "scripts/database.h"

namespace {

typedef InventoryFailure FailureRecord;

// Sizes of the work texts the inventory reads into. A printer's data may name another
// printer (an alias's), and the default printer's entry is its name, its driver or
// processor and its port: both hold the longest printer name.
constexpr DWORD kDataBuffer = kPrinterNameField;
constexpr DWORD kProfileBuffer = 2 * kPrinterNameField;
constexpr DWORD kComputerNameBuffer = 16;
constexpr unsigned kSwitchValuesBuffer = 256;

// Reads a text value of the printer's data into buffer (kDataBuffer bytes); the text
// ends at the value's end even when the value carries no zero byte of its own.
bool ReadPrinterDataText(HANDLE hPrinter, const char* valueName, char* buffer, std::string* text) {
    DWORD type = 0, needed = 0;
    DWORD result = GetPrinterDataA(hPrinter, const_cast<LPSTR>(valueName), &type, reinterpret_cast<LPBYTE>(buffer),
                                   kDataBuffer, &needed);
    if (result != ERROR_SUCCESS) return false;
    if (text) {
        DWORD length = needed < kDataBuffer ? needed : kDataBuffer;
        text->assign(buffer, strnlen(buffer, length));
    }
    return true;
}

// Whether the printer's data holds the value. Only its presence counts, so a value
// longer than the buffer (ERROR_MORE_DATA) is there all the same.
bool HasPrinterData(HANDLE hPrinter, const char* valueName, char* buffer) {
    DWORD type = 0, needed = 0;
    DWORD result = GetPrinterDataA(hPrinter, const_cast<LPSTR>(valueName), &type, reinterpret_cast<LPBYTE>(buffer),
                                   kDataBuffer, &needed);
    return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

// Compares every value of one switch with the driver name; true when one matches.
template <class Compare>
bool AnySwitchValueMatches(const CSwitchList& switches, const char* name, const char* driver, Compare compare) {
    char values[kSwitchValuesBuffer] = {};
    unsigned length = kSwitchValuesBuffer;
    if (!switches.GetSwitchValues(name, values, &length) || length == 0) return false;
    bool match = false;
    // The values are a multi-string: the first is compared even when empty, an empty
    // one after it ends them. The next value is found before the quotes go, since
    // taking them off moves the text within its place.
    for (char* value = values; value;) {
        char* next = SplitAt(value, '\0');
        StripChar(value, '"');
        if (compare(driver, value)) match = true;
        value = next;
    }
    return match;
}

// Where the inventory's failure is reported: the debugger output, as the user is told
// nothing and the next attempt (or the wizard) carries on.
void ReportFailure(const FailureRecord& failure) {
    char text[1024];
    std::snprintf(text, sizeof text, "%s \n%s%s \n%s%i \n%s%s \n%s: %i \n%s: %i",
                  "CLoadingDlg::BuildListOfInstalledPrinters failed", "Function: ", failure.pszFunction,
                  "Last Error Code: ", int(failure.dwLastError), "Desc: ", failure.pszDescription, failure.pszLabel1,
                  int(failure.nValue1), failure.pszLabel2 ? failure.pszLabel2 : "(null)", failure.nValue2);
    OutputDebugStringA(text);
}

// The ANSI form of a wide name, as the ANSI calls give it; false when that form does not
// give the wide name back (a character the code page lacks became "?" or a look-alike),
// so that the name does not open the printer.
bool AnsiFormLosesCharacters(LPCWSTR wide, std::string* ansi) {
    if (!wide || !*wide) return false;
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    std::string text(size_t(bytes), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], bytes, nullptr, nullptr) != bytes) return false;
    int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    bool same = false;
    if (units > 0) {
        std::vector<WCHAR> back(size_t(units), 0);
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, back.data(), units);
        size_t n = 0;
        while (wide[n] && n < back.size() && back[n] == wide[n]) ++n;
        same = !wide[n] && n < back.size() && back[n] == 0;
    }
    text.resize(size_t(bytes) - 1);
    *ansi = text;
    return !same;
}

// Appends the printers whose names the ANSI code page cannot hold. The ANSI
// enumeration lists them by a name that opens nothing, so the loop above passes them
// over; held against the wide enumeration, they are found. Such a printer cannot be
// removed by this program, so it stays and keeps what its driver uses; its driver's
// name is taken as the ANSI calls would give it.
void AppendPrintersOutsideCodePage(InstalledPrinterList& list, const CSwitchList& switches) {
    if (GetACP() == CP_UTF8) return;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, returned = 0;
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return;
    CHeapBuffer buffer;
    if (!buffer.Allocate(needed) || !EnumPrintersW(flags, nullptr, 2, buffer.Data(), buffer.Size(), &needed, &returned))
        return;
    const auto* infos = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.Data());
    for (DWORD i = 0; i < returned; ++i) {
        std::string name, driver, server;
        if (!AnsiFormLosesCharacters(infos[i].pPrinterName, &name)) continue;
        AnsiFormLosesCharacters(infos[i].pDriverName, &driver);
        AnsiFormLosesCharacters(infos[i].pServerName, &server);
        InstalledPrinter record;
        CopyText(record.szPrinterName, name.c_str(), sizeof record.szPrinterName);
        CopyText(record.szDriverName, driver.c_str(), sizeof record.szDriverName);
        CopyText(record.szServerName, server.c_str(), sizeof record.szServerName);
        record.bDefault = (infos[i].Attributes & PRINTER_ATTRIBUTE_DEFAULT) ? TRUE : FALSE;
        record.bNameNotInCodePage = TRUE;
        record.bKeep = TRUE;
        ApplyPrinterFilter(record, switches);
        list.push_back(record);
    }
}

}  // namespace

void ApplyPrinterFilter(InstalledPrinter& printer, const CSwitchList& switches) {
    bool match = true;
    if (switches.HasSwitch("MFG") || switches.HasSwitch("PRN")) match = false;
    if (AnySwitchValueMatches(switches, "MFG", printer.szDriverName, StartsWithNoCase)) match = true;
    if (AnySwitchValueMatches(switches, "PRN", printer.szDriverName, EqualsNoCase)) match = true;
    if (switches.HasSwitch("UNGUISE")) match = !IsEmptyText(printer.szAliasOf);
    if (!match) {
        printer.bOffered = FALSE;
        printer.bKeep = TRUE;
    }
}

const char* FilterSwitchWithEmptyValue(const CSwitchList& switches) {
    for (const std::vector<std::string>& entry : switches.Switches()) {
        if (entry.empty()) continue;
        const char* name = EqualsNoCase(entry[0].c_str(), "MFG")   ? "MFG"
                           : EqualsNoCase(entry[0].c_str(), "PRN") ? "PRN"
                                                                   : nullptr;
        if (!name) continue;
        // Every value counts, also one after an empty one that the filter itself never
        // reaches: the value was meant to say something. The quotes come off as the
        // filter takes them off.
        for (size_t i = 1; i < entry.size(); ++i)
            if (entry[i].find_first_not_of('"') == std::string::npos) return name;
    }
    return nullptr;
}

UINT BuildListOfInstalledPrinters(InstalledPrinterList& list, const COSVersion& osVersion,
                                  const CSwitchList& switches, bool* pSpoolerSilent) {
    list.clear();
    if (pSpoolerSilent) *pSpoolerSilent = false;

    const bool bWin32s = osVersion.IsWin32s();
    DWORD level = osVersion.IsNT() ? 4 : osVersion.IsWin9x() ? 5 : 2;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;

    DWORD cbNeeded = 0, cReturned = 0;
    // A call that succeeds with nothing to report leaves the last error alone, so an
    // error of an earlier call must not be taken for the spooler's.
    SetLastError(ERROR_SUCCESS);
    EnumPrintersA(flags, nullptr, level, nullptr, 0, &cbNeeded, &cReturned);
    if (cbNeeded == 0) {
        if (GetLastError() == RPC_S_SERVER_UNAVAILABLE && pSpoolerSilent) *pSpoolerSilent = true;
        return 0;
    }

    UINT nCount = 0;
    CHeapBuffer enumeration;
    CHeapBuffer level2;
    try {
        if (!enumeration.Allocate(cbNeeded))
            throw FailureRecord{GetLastError(), "_alloca", "FAILED to ALLOCA!!!", "Bytes needed", INT_PTR(cbNeeded),
                                nullptr, 0};
        if (!EnumPrintersA(flags, nullptr, level, enumeration.Data(), enumeration.Size(), &cbNeeded, &cReturned))
            throw FailureRecord{GetLastError(), "EnumPrinters", "failed to enum printers", "Bytes needed",
                                INT_PTR(cbNeeded), "bytes returned", int(cReturned)};

        char szDefault[kProfileBuffer] = "";
        GetProfileStringA("windows", "device", "", szDefault, kProfileBuffer);
        SplitAt(szDefault, ',');

        char szComputer[kComputerNameBuffer] = "";
        if (!bWin32s) {
            DWORD size = kComputerNameBuffer;
            if (!GetComputerNameA(szComputer, &size)) szComputer[0] = '\0';
        }

        char data[kDataBuffer];
        for (DWORD i = 0; i < cReturned; ++i) {
            LPSTR pszName = level == 4   ? reinterpret_cast<PRINTER_INFO_4A*>(enumeration.Data())[i].pPrinterName
                            : level == 5 ? reinterpret_cast<PRINTER_INFO_5A*>(enumeration.Data())[i].pPrinterName
                                         : reinterpret_cast<PRINTER_INFO_2A*>(enumeration.Data())[i].pPrinterName;
            PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_READ};
            CPrinterHandle printer;
            if (!OpenPrinterA(pszName, printer.Receive(), &defaults)) continue;

            InstalledPrinter record;
            if (HasPrinterData(printer.Get(), flavour::kFamilyMarker, data) || bWin32s)
                record.bFamilyDriver = TRUE;
            std::string alias;
            if (ReadPrinterDataText(printer.Get(), kAliasValueName, data, &alias))
                CopyText(record.szAliasOf, alias.c_str(), sizeof record.szAliasOf);

            // The buffer of an earlier printer is offered first and kept when it is big
            // enough; a failed allocation leaves none, and the second call then fails.
            DWORD cbLevel2 = 0;
            GetPrinterA(printer.Get(), 2, level2.Data(), level2.Size(), &cbLevel2);
            if (cbLevel2 == 0 && !level2.Data()) {
                ++nCount;
                continue;
            }
            if (cbLevel2 > level2.Size()) level2.Allocate(cbLevel2);
            if (!GetPrinterA(printer.Get(), 2, level2.Data(), level2.Size(), &cbLevel2))
                throw FailureRecord{GetLastError(), "GetPrinter", "unable to GetPrinter level 2 data", "hPrinter",
                                    reinterpret_cast<INT_PTR>(printer.Get()), "Buffer", int(cbLevel2)};
            const PRINTER_INFO_2A* info = reinterpret_cast<const PRINTER_INFO_2A*>(level2.Data());
            const char* pszPrinterName = info->pPrinterName ? info->pPrinterName : "";

            if ((info->Attributes & PRINTER_ATTRIBUTE_DEFAULT) || std::strcmp(pszPrinterName, szDefault) == 0)
                record.bDefault = TRUE;
            CopyText(record.szPrinterName, pszPrinterName, sizeof record.szPrinterName);
            CopyText(record.szDriverName, info->pDriverName, sizeof record.szDriverName);
            if (!bWin32s && info->pServerName && *info->pServerName) {
                // The spooler reports a server as "\\NAME"; the computer name has no
                // backslashes.
                const char* server = info->pServerName;
                while (*server == '\\') ++server;
                if (!EqualsNoCase(server, szComputer))
                    CopyText(record.szServerName, info->pServerName, sizeof record.szServerName);
            }

            if (record.bFamilyDriver || !IsEmptyText(record.szAliasOf))
                record.bKeep = TRUE;
            else
                record.bForeign = TRUE;
            ApplyPrinterFilter(record, switches);
            list.push_back(record);
            ++nCount;
        }
        if (osVersion.IsNT()) AppendPrintersOutsideCodePage(list, switches);
    } catch (const FailureRecord& failure) {
        ReportFailure(failure);
        return 0;
    }
    return nCount;
}

bool IsPrinterOfSelectedModel(const char* pszPrinterName, int nModelVariant) {
    DWORD expected = ModelOfVariant(nModelVariant).dwModelCode;
    CRegKey key;
    if (!OpenPrinterDataKey(pszPrinterName, key)) return false;
    DWORD model = 0, type = 0, size = sizeof model;
    return RegQueryValueExA(key.Get(), kModelCodeValue, nullptr, &type, reinterpret_cast<LPBYTE>(&model), &size) ==
               ERROR_SUCCESS &&
           model == expected;
}

bool IsPrinterConnection(const InstalledPrinter& printer) {
    // A connection to the local computer is recorded without a server; its name still
    // begins with the server's.
    return !IsEmptyText(printer.szServerName) ||
           (printer.szPrinterName[0] == '\\' && printer.szPrinterName[1] == '\\');
}

bool IsDriverOfFamily(const CUninstallDatabase& database, const char* pszDriverName) {
    if (!pszDriverName || IsEmptyText(pszDriverName)) return false;
    const std::string firstWord = FirstWord(pszDriverName);
    for (const CComponentProfile& profile : database.profiles) {
        if (profile.bIgnore || profile.bCatchAll) continue;
        if (profile.bManufacturer ? EqualsNoCase(FirstWord(profile.szName).c_str(), firstWord.c_str())
                                  : EqualsNoCase(profile.szName, pszDriverName))
            return true;
    }
    return false;
}

bool IsListedForSelection(const CUninstallDatabase& database, const InstalledPrinter& printer, int nModelVariant) {
    if (printer.bNameNotInCodePage) return false;
    if (printer.bForeign || printer.bRemoved || !printer.bOffered) return false;
    if (IsPrinterConnection(printer)) return IsDriverOfFamily(database, printer.szDriverName);
    return IsPrinterOfSelectedModel(printer.szPrinterName, nModelVariant);
}

bool IsFamilyPrinterNotInCodePage(const CUninstallDatabase& database, const InstalledPrinter& printer) {
    return printer.bNameNotInCodePage && !printer.bRemoved && printer.bOffered &&
           IsDriverOfFamily(database, printer.szDriverName);
}

RemovalRequest RequestForAllListed(const CUninstallDatabase& database, int nModelVariant) {
    const InstalledPrinterList& printers = database.printers;
    std::vector<size_t> chosen;
    for (size_t i = 0; i < printers.size(); ++i)
        if (IsListedForSelection(database, printers[i], nModelVariant)) chosen.push_back(i);
    const int listed = static_cast<int>(chosen.size());
    return RemovalRequest(std::move(chosen), listed, nModelVariant);
}
