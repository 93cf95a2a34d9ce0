#include "removal/print_processors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/handles.h"
#include "core/print_keys.h"
#include "core/text.h"
#include "core/windows_parts.h"

namespace {

using print_keys::kEnvironmentsKey;
const char* const kWin9xProcessorsKey = print_keys::kWin40PrintProcessorsKey;
// Where a processor of an NT environment is kept when no environment is known.
const char* const kNtDefaultEnvironment = print_keys::kEnvironmentNtX86;
// The key paths are built in work texts of this many bytes.
const size_t kKeyPathField = 255;

// The spooler takes its texts as writable; a copy for each call, null for none.
char* Writable(std::string& copy, const char* text) {
    if (!text) return nullptr;
    copy = text;
    return &copy[0];
}

// A key name the path may end in: not empty, no backslash (which would name another key).
bool IsKeyName(const char* name) { return name && *name && !std::strchr(name, '\\'); }

// The processor's key may go when the spooler removed the processor or does not know it;
// not after any other answer, such as ERROR_CAN_NOT_COMPLETE for a processor in use.
bool ProcessorKeyMayGo(BOOL deleted, DWORD error) { return deleted || error == ERROR_UNKNOWN_PRINTPROCESSOR; }

// The processor's registry key for the platform; false when the platform keeps none or
// the path would not fit.
bool ProcessorKeyPath(const COSVersion& os, const char* environment, const char* name, char* path, size_t size) {
    if (!IsKeyName(name)) return false;
    int n = 0;
    if (os.IsWin9x()) {
        n = std::snprintf(path, size, "%s%s", kWin9xProcessorsKey, name);
    } else if (os.IsNT()) {
        const char* env = IsEmptyText(environment) ? kNtDefaultEnvironment : environment;
        if (!IsKeyName(env)) return false;
        n = std::snprintf(path, size, "%s%s\\Print Processors\\%s", kEnvironmentsKey, env, name);
    } else {
        return false;  // Win32s keeps no processor keys
    }
    return n > 0 && size_t(n) < size;
}

// Reads the printer's level-2 settings, replaces the fields given (null: unchanged) and
// writes them back in one call.
bool ChangePrinterSettings(const char* printerName, const char* processor, const char* datatype) {
    std::string nameCopy;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinterHandle printer;
    if (!OpenPrinterA(Writable(nameCopy, printerName), printer.Receive(), &defaults)) return false;
    DWORD needed = 0;
    if (GetPrinterA(printer.Get(), 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed < sizeof(PRINTER_INFO_2A))
        return false;
    CHeapBuffer buffer(needed);
    if (!buffer.Data() || !GetPrinterA(printer.Get(), 2, buffer.Data(), buffer.Size(), &needed)) return false;
    PRINTER_INFO_2A* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.Data());
    std::string processorCopy, datatypeCopy;
    if (processor) info->pPrintProcessor = Writable(processorCopy, processor);
    if (datatype) info->pDatatype = Writable(datatypeCopy, datatype);
    return SetPrinterA(printer.Get(), 2, buffer.Data(), 0) != FALSE;
}

}  // namespace

bool SetPrinterPrintProcessor(const char* printerName, const char* processor) {
    return ChangePrinterSettings(printerName, processor, nullptr);
}

bool SetPrinterDatatype(const char* printerName, const char* datatype) {
    return ChangePrinterSettings(printerName, nullptr, datatype);
}

bool SetPrinterPrintProcessorAndDatatype(const char* printerName, const char* processor, const char* datatype) {
    return ChangePrinterSettings(printerName, processor, datatype);
}

bool RetargetPrinters(const char* /*server*/, const char* /*environment*/, const char* processor,
                      CRemovalOutcome* outcome) {
    DWORD needed = 0, returned = 0;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned)) {
        // A spooler that does not answer reports 0 bytes too: only an answer that asks
        // for a buffer goes on.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
    } else if (needed == 0) {
        return true;
    }
    CHeapBuffer buffer(needed);
    if (!buffer.Data() || !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.Data(), buffer.Size(), &needed,
                                         &returned))
        return false;
    const PRINTER_INFO_2A* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.Data());
    bool allSwitched = true;
    for (DWORD i = 0; i < returned; ++i) {
        if (!printers[i].pPrinterName || !EqualsNoCase(printers[i].pPrintProcessor, processor)) continue;
        if (!SetPrinterPrintProcessorAndDatatype(printers[i].pPrinterName, "WinPrint", "RAW"))
            allSwitched = false;
        else if (outcome)
            outcome->Changed(ItemKind::Printer, printers[i].pPrinterName, std::string("WinPrint instead of ") + processor);
    }
    return allSwitched;
}

namespace {

// The names of the print processors the spooler lists for an environment; false when
// it does not answer with a list.
bool ListProcessors(const char* server, const char* environment, CTextList& names) {
    std::string serverCopy, environmentCopy;
    DWORD needed = 0, returned = 0;
    EnumPrintProcessorsA(Writable(serverCopy, server), Writable(environmentCopy, environment), 1, nullptr, 0,
                         &needed, &returned);
    if (needed == 0) return false;
    CHeapBuffer buffer(needed);
    if (!buffer.Data()) return false;
    std::memset(buffer.Data(), 0, buffer.Size());
    if (!EnumPrintProcessorsA(Writable(serverCopy, server), Writable(environmentCopy, environment), 1,
                              buffer.Data(), buffer.Size(), &needed, &returned))
        return false;
    const PRINTPROCESSOR_INFO_1A* processors = reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(buffer.Data());
    for (DWORD i = 0; i < returned; ++i)
        if (!IsEmptyText(processors[i].pName)) names.PushBack(processors[i].pName);
    return true;
}

// The library named by the "Driver" value (a REG_SZ within its length) of a processor's
// key, added to what the file step keeps.
void KeepLibraryOfKey(RemovalContext& context, const std::string& keyPath) {
    CRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return;
    char dll[MAX_PATH];
    DWORD type = 0, size = sizeof dll;
    if (RegQueryValueExA(key.Get(), "Driver", nullptr, &type, reinterpret_cast<BYTE*>(dll), &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0 || size > sizeof dll)
        return;
    dll[size - 1] = '\0';
    if (!IsEmptyText(dll) && !context.UsedDriverFiles().Contains(dll)) context.UsedDriverFiles().PushBack(dll);
}

// A processor the spooler keeps still serves its printers: the file step must not delete
// its library. Its key may be under any environment (the local default has no name
// here), so every environment's key of that processor name is read.
void KeepProcessorLibrary(RemovalContext& context, const char* name) {
    if (!IsKeyName(name)) return;
    if (!context.Os().IsNT()) {
        KeepLibraryOfKey(context, std::string(kWin9xProcessorsKey) + name);
        return;
    }
    CRegKey environments;
    std::string root(kEnvironmentsKey, std::strlen(kEnvironmentsKey) - 1);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, root.c_str(), 0, KEY_READ, environments.Receive()) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char environment[kKeyPathField];
        DWORD length = sizeof environment;
        if (RegEnumKeyExA(environments.Get(), index, environment, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const std::string path = std::string(kEnvironmentsKey) + environment + "\\Print Processors\\" + name;
        if (path.size() < kKeyPathField) KeepLibraryOfKey(context, path);
    }
}

}  // namespace

void RemovePrintProcessors(RemovalContext& context, const char* server, const char* environment) {
    CTextList installed;
    if (!ListProcessors(server, environment, installed)) return;
    for (const std::string& name : installed) {
        if (!context.Plan().PrintProcessors.Contains(name.c_str())) continue;
        // Windows' own processor, the one printers are switched to: it stays, and no
        // printer is switched away from it.
        if (IsWindowsPrintProcessor(name.c_str())) {
            context.Outcome().Kept(ItemKind::PrintProcessor, name, KeptReason::PartOfWindows);
            continue;
        }
        // A printer that stays on the processor keeps it.
        if (!RetargetPrinters(server, environment, name.c_str(), &context.Outcome())) {
            KeepProcessorLibrary(context, name.c_str());
            context.Outcome().Kept(ItemKind::PrintProcessor, name, KeptReason::InUse);
            continue;
        }
        std::string serverCopy, environmentCopy, nameCopy;
        SetLastError(ERROR_SUCCESS);
        BOOL deleted = DeletePrintProcessorA(Writable(serverCopy, server), Writable(environmentCopy, environment),
                                             Writable(nameCopy, name.c_str()));
        DWORD error = deleted ? ERROR_SUCCESS : GetLastError();
        if (!ProcessorKeyMayGo(deleted, error)) {
            KeepProcessorLibrary(context, name.c_str());
            context.Outcome().Kept(ItemKind::PrintProcessor, name, KeptReason::RefusedBySpooler, error);
            continue;
        }
        if (deleted) context.Outcome().Removed(ItemKind::PrintProcessor, name);
        // The local default is the machine's own environment, which on 64-bit Windows is
        // not the one whose key the NT path names: that key goes only when the spooler
        // does not list the processor there either.
        if (context.Os().IsNT() && IsEmptyText(environment)) {
            CTextList inKeyEnvironment;
            if (!ListProcessors(server, kNtDefaultEnvironment, inKeyEnvironment) ||
                inKeyEnvironment.Contains(name.c_str()))
                continue;
        }
        char keyPath[kKeyPathField];
        if (ProcessorKeyPath(context.Os(), environment, name.c_str(), keyPath, sizeof keyPath))
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath);
    }
}
