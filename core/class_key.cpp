#include "core/class_key.h"

#include <cstring>

#include "core/handles.h"
#include "core/print_keys.h"
#include "core/text.h"

namespace {

// Size of a subkey name read from a class key.
constexpr DWORD kSubkeyBuffer = 256;

}  // namespace

std::string ClassKeyName(DWORD type, const char* buffer, DWORD size) {
    if (type != REG_SZ || size > kClassKeyBuffer) return "";
    size_t length = strnlen(buffer, size);
    // A text that fills the buffer without its end is not one that was read whole.
    if (length == kClassKeyBuffer) return "";
    std::string name(buffer, length);
    if (name.empty() || name.find('\\') != std::string::npos) return "";
    return name;
}

bool OpenPrinterDataKey(const char* pszPrinterName, CRegKey& key) {
    if (!pszPrinterName || !*pszPrinterName) return false;
    // One key at a time: the ANSI registry calls of some systems (Wine's among them)
    // take a path of at most MAX_PATH characters, and the name alone may be 220 long.
    std::string printersKey = print_keys::kPrintersKey;
    printersKey.pop_back();
    CRegKey printers, printer;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, printersKey.c_str(), 0, KEY_READ, printers.Receive()) != ERROR_SUCCESS)
        return false;
    if (RegOpenKeyExA(printers.Get(), pszPrinterName, 0, KEY_READ, printer.Receive()) != ERROR_SUCCESS) return false;
    return RegOpenKeyExA(printer.Get(), print_keys::kPrinterDataKey, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

std::string ReadClassKeyName(const COSVersion& os, HANDLE hPrinter, const char* printerName) {
    char buffer[kClassKeyBuffer] = {};
    DWORD type = 0;
    DWORD size = kClassKeyBuffer;
    if (os.IsWin9x()) {
        // Windows 9x keeps the printer's key in the registry, its data in a subkey.
        CRegKey key;
        if (!OpenPrinterDataKey(printerName, key)) return "";
        if (RegQueryValueExA(key.Get(), kUniqueIdValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
            ERROR_SUCCESS)
            return "";
    } else {
        if (GetPrinterDataA(hPrinter, const_cast<LPSTR>(kUniqueIdValue), &type, reinterpret_cast<LPBYTE>(buffer),
                            kClassKeyBuffer, &size) != ERROR_SUCCESS)
            return "";
    }
    return ClassKeyName(type, buffer, size);
}

bool HasDeepSubkey(const std::string& name) {
    CRegKey key;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, name.c_str(), key.Receive()) != ERROR_SUCCESS) return false;
    char subkey[kSubkeyBuffer];
    for (DWORD index = 0; RegEnumKeyA(key.Get(), index, subkey, kSubkeyBuffer) == ERROR_SUCCESS; ++index) {
        CRegKey child;
        if (RegOpenKeyA(key.Get(), subkey, child.Receive()) != ERROR_SUCCESS) return true;
        char grandchild[kSubkeyBuffer];
        if (RegEnumKeyA(child.Get(), 0, grandchild, kSubkeyBuffer) != ERROR_NO_MORE_ITEMS) return true;
    }
    return false;
}

