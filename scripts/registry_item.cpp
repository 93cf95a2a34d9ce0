#include "scripts/registry_item.h"

#include <cstring>

HKEY RootByName(const char* name) {
    if (EqualsNoCase(name, "HKLM")) return HKEY_LOCAL_MACHINE;
    if (EqualsNoCase(name, "HKCR")) return HKEY_CLASSES_ROOT;
    if (EqualsNoCase(name, "HKCU")) return HKEY_CURRENT_USER;
    if (EqualsNoCase(name, "HKU")) return HKEY_USERS;
    return nullptr;
}

bool SubKeyNamesRoot(const char* subKey) {
    if (subKey == nullptr) return true;
    for (const char* p = subKey; *p; ++p)
        if (*p != '\\') return false;
    return true;
}

bool ParseRegistryItem(const char* item, RegistryItem& out) {
    if (std::strlen(item) > kRegistryItemMax) return false;
    char text[kRegistryItemMax + 1];
    CopyText(text, item, sizeof text);
    char* subKey = SplitAt(text, ',');
    char* valueName = SplitAt(subKey, ',');
    if (subKey == nullptr || valueName == nullptr) return false;
    char* deltree = SplitAt(valueName, ',');
    StripChar(text, '"');
    StripChar(subKey, '"');
    StripChar(valueName, '"');
    if (deltree != nullptr) StripChar(deltree, '"');
    out.rootName = text;
    out.root = RootByName(text);
    if (out.root == nullptr || SubKeyNamesRoot(subKey)) return false;
    out.subKey = subKey;
    out.valueName = valueName;
    out.tree = deltree != nullptr && deltree[0] == '1';
    return true;
}

std::string KeyPathKey(const std::string& path) {
    std::string out;
    for (char c : FoldCase(path.c_str())) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

const std::string* KeptItemWithin(const CTextList& items, HKEY root, const std::string& subKey) {
    const std::string key = KeyPathKey(subKey);
    for (const std::string& text : items) {
        RegistryItem item;
        if (!ParseRegistryItem(text.c_str(), item) || item.root != root) continue;
        const std::string other = KeyPathKey(item.subKey);
        if (other == key || (other.size() > key.size() && other.compare(0, key.size(), key) == 0 &&
                             other[key.size()] == '\\'))
            return &text;
    }
    return nullptr;
}
