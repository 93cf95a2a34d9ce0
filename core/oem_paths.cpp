#include "core/oem_paths.h"

#include <cstring>

#include "core/flavour.h"
#include "core/handles.h"
#include "core/text.h"
#include "platform/win.h"

std::vector<std::string> ReadOemPaths() {
    std::vector<std::string> directories;
    CRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, flavour::kOemPathsKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return directories;
    for (DWORD index = 0;; ++index) {
        char name[TEXT_FIELD];
        // One byte beyond the data, for the end of a text stored without one.
        char data[TEXT_FIELD + 1];
        DWORD nameSize = sizeof name, dataSize = TEXT_FIELD, type = 0;
        LONG result = RegEnumValueA(key.Get(), index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                    &dataSize);
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) break;
        if (type != REG_SZ || dataSize > TEXT_FIELD) continue;
        data[dataSize] = '\0';
        // A text without its own end that fills the field is one character too long.
        size_t length = std::strlen(data);
        if (length == 0 || length > TEXT_MAX) continue;
        directories.emplace_back(data, length);
    }
    return directories;
}
