#include "core/class_key.h"

#include <cstring>

#include "core/handles.h"
#include "core/print_keys.h"
#include "core/text.h"

namespace {

// Size of a subkey name read from a class key.
constexpr DWORD kSubkeyBuffer = 256;

// A key path that fits a text field; empty when it does not (a path is never cut).
std::string FitPath(const std::string& path) { return path.size() <= TEXT_MAX ? path : std::string(); }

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

std::string ReadClassKeyName(const COSVersion& os, HANDLE hPrinter, const char* printerName) {
    char buffer[kClassKeyBuffer] = {};
    DWORD type = 0;
    DWORD size = kClassKeyBuffer;
    if (os.IsWin9x()) {
        // Windows 9x keeps the printer's key in the registry, its data in a subkey.
        std::string path =
            FitPath(std::string(print_keys::kPrintersKey) + printerName + "\\" + print_keys::kPrinterDataKey);
        if (path.empty()) return "";
        CRegKey key;
        if (RegOpenKeyA(HKEY_LOCAL_MACHINE, path.c_str(), key.Receive()) != ERROR_SUCCESS) return "";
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

