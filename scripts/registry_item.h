// A RegistryKeys item as the registry step reads it, and the one rule of containment
// that both the step and the script checker apply: deleting a key takes every item that
// names a key or a value inside it.
#pragma once

#include <string>

#include "core/text.h"
#include "platform/win.h"

// Longest item the registry step works on; a longer one is passed over, never cut.
constexpr size_t kRegistryItemMax = 255;

// One item read: its root's name as written, the key path, the value name (empty for
// the key itself) and whether the key goes with its whole tree.
struct RegistryItem {
    std::string rootName;
    HKEY root = nullptr;
    std::string subKey;
    std::string valueName;
    bool tree = false;
};

// The root of "HKLM", "HKCR", "HKCU" or "HKU" (any case); null for any other text.
HKEY RootByName(const char* name);
// Whether a subkey path names the root it is given with (empty, or only backslashes):
// RegOpenKeyA hands back the root itself for it.
bool SubKeyNamesRoot(const char* subKey);
// Reads an item (Base Key,Sub Key,Value Name[,Deltree], fields unquoted); false for one
// that names no key of a known root, has fewer than three fields or is too long.
bool ParseRegistryItem(const char* item, RegistryItem& out);
// The path's components joined by single backslashes, in folded case.
std::string KeyPathKey(const std::string& path);
// The first item of items that names this key of root, or a key or value inside it;
// null when there is none. Deleting the key would take that item with it.
const std::string* KeptItemWithin(const CTextList& items, HKEY root, const std::string& subKey);
