// The registry step. Items read Base Key,Sub Key,Value Name[,Deltree], each field in
// optional double quotes: with a value name the value goes, with an empty one the key
// (its whole tree when Deltree begins with "1", else only a key without subkeys).
#include "removal/registry.h"

#include <cstring>
#include <string>

#include "core/flavour.h"
#include "core/handles.h"
#include "core/text.h"
#include "core/windows_parts.h"
#include "removal/context.h"

namespace {

// Longest item the step works on; a longer one is passed over, never cut.
constexpr size_t kItemMax = 255;
// Subkey names as RegEnumKeyA returns them (a key name has at most 255 characters).
constexpr DWORD kNameBuffer = TEXT_FIELD + 1;

// Whether a subkey path names the root it is given with: RegOpenKeyA hands back the
// root itself for it, and deleting below that would take the whole hive.
bool NamesRoot(const char* subKey) {
    if (subKey == nullptr) return true;
    for (const char* p = subKey; *p; ++p)
        if (*p != '\\') return false;
    return true;
}

HKEY RootByName(const char* name) {
    if (EqualsNoCase(name, "HKLM")) return HKEY_LOCAL_MACHINE;
    if (EqualsNoCase(name, "HKCR")) return HKEY_CLASSES_ROOT;
    if (EqualsNoCase(name, "HKCU")) return HKEY_CURRENT_USER;
    if (EqualsNoCase(name, "HKU")) return HKEY_USERS;
    return nullptr;
}

// Opens subKey of root into key; false when it does not open or would be the root.
bool OpenBelowRoot(HKEY root, const char* subKey, CRegKey& key) {
    if (NamesRoot(subKey)) return false;
    if (RegOpenKeyA(root, subKey, key.Receive()) != ERROR_SUCCESS) return false;
    if (key.Get() == root) {
        // A root is never put in an owner (closing it is not ours to do).
        key.Release();
        return false;
    }
    return key.IsValid();
}

// Whether the key has a subkey (it cannot be opened: it has none to keep).
bool HasSubkey(HKEY root, const char* subKey) {
    CRegKey key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS || !key) return false;
    char name[kNameBuffer];
    return RegEnumKeyA(key.Get(), 0, name, kNameBuffer) != ERROR_NO_MORE_ITEMS;
}

bool KeyExists(HKEY root, const char* subKey) {
    CRegKey key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS || !key) return false;
    // The root itself is handed back for an empty path; it is no key of the item's.
    if (key.Get() == root) {
        key.Release();
        return false;
    }
    return true;
}

// One item read: its root's name as written, the key path, the value name (empty for
// the key itself) and whether the key goes with its whole tree.
struct RegistryItem {
    std::string rootName;
    HKEY root = nullptr;
    std::string subKey;
    std::string valueName;
    bool tree = false;
};

// Reads an item; false for one that names no key of a known root.
bool ParseRegistryItem(const char* item, RegistryItem& out) {
    if (std::strlen(item) > kItemMax) return false;
    char text[kItemMax + 1];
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
    if (out.root == nullptr || NamesRoot(subKey)) return false;
    out.subKey = subKey;
    out.valueName = valueName;
    out.tree = deltree != nullptr && deltree[0] == '1';
    return true;
}

// The path's components joined by single backslashes, in folded case.
std::string KeyPathKey(const std::string& path) {
    std::string out;
    for (char c : FoldCase(path.c_str())) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// The first item the printers that stay keep that names this key or a key or value
// inside it; null when there is none. Deleting the key would take that item with it.
const std::string* KeptItemWithin(const CTextList& kept, HKEY root, const std::string& subKey) {
    const std::string key = KeyPathKey(subKey);
    for (const std::string& text : kept) {
        RegistryItem item;
        if (!ParseRegistryItem(text.c_str(), item) || item.root != root) continue;
        const std::string other = KeyPathKey(item.subKey);
        if (other == key || (other.size() > key.size() && other.compare(0, key.size(), key) == 0 &&
                             other[key.size()] == '\\'))
            return &text;
    }
    return nullptr;
}

void RemoveRegistryItem(RemovalContext& ctx, const FamilyPartNames& family, const char* itemText) {
    RegistryItem item;
    if (!ParseRegistryItem(itemText, item)) return;
    const char* text = item.rootName.c_str();
    const char* subKey = item.subKey.c_str();
    const char* valueName = item.valueName.c_str();
    HKEY root = item.root;
    const std::string keyName = std::string(text) + "\\" + subKey;
    CRemovalOutcome& outcome = ctx.Outcome();
    if (*valueName == 0) {
        if (!KeyExists(root, subKey)) return;
        // A packager's slip must not take Windows apart: its own keys stay, whatever
        // the item asks.
        if (IsWindowsRegistryKey(text, subKey, family)) {
            outcome.Kept(ItemKind::RegistryKey, keyName, KeptReason::PartOfWindows);
            return;
        }
        // What a printer that stays keeps inside the key goes not with it: the key stays.
        if (const std::string* holder = KeptItemWithin(ctx.Database().keep.RegistryKeys, root, subKey)) {
            outcome.Kept(ItemKind::RegistryKey, keyName, KeptReason::HoldsOthers, ERROR_SUCCESS, *holder);
            return;
        }
        const bool tree = item.tree;
        if (tree ? DeleteKeyTree(root, subKey) : DeleteKeyWithoutSubkeys(root, subKey))
            outcome.Removed(ItemKind::RegistryKey, keyName);
        else if (!tree && HasSubkey(root, subKey))
            // Only the key itself was asked for: what others keep below it stays with it.
            outcome.Kept(ItemKind::RegistryKey, keyName, KeptReason::HoldsOthers);
        else
            outcome.Failed(ItemKind::RegistryKey, keyName, GetLastError());
        return;
    }
    CRegKey key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS || !key) return;
    LONG result = RegDeleteValueA(key.Get(), valueName);
    const std::string name = keyName + "," + valueName;
    if (result == ERROR_SUCCESS)
        outcome.Removed(ItemKind::RegistryValue, name);
    else if (result != ERROR_FILE_NOT_FOUND)
        outcome.Failed(ItemKind::RegistryValue, name, DWORD(result));
}

}  // namespace

bool DeleteKeyTree(HKEY root, const char* subKey) {
    CRegKey key;
    if (!OpenBelowRoot(root, subKey, key)) return false;
    std::string base = subKey;
    while (!base.empty() && base.back() == '\\') base.pop_back();

    char name[kNameBuffer];
    DWORD index = 0;
    for (;;) {
        LONG rc = RegEnumKeyA(key.Get(), index, name, kNameBuffer);
        if (rc == ERROR_NO_MORE_ITEMS) {
            // The handle stays open meanwhile; the deletion does not need it closed.
            return RegDeleteKeyA(root, subKey) == ERROR_SUCCESS;
        }
        if (rc != ERROR_SUCCESS) return false;
        name[kNameBuffer - 1] = 0;
        // A path that does not fit is passed over (with it this key stays), never cut
        // to a path that would name another key.
        std::string child = base + "\\" + name;
        if (name[0] != 0 && child.size() <= TEXT_MAX && DeleteKeyTree(root, child.c_str()))
            continue;  // the next subkey has moved to this index
        ++index;
    }
}

bool DeleteKeyWithoutSubkeys(HKEY root, const char* subKey) {
    CRegKey key;
    if (!OpenBelowRoot(root, subKey, key)) return false;
    char name[kNameBuffer];
    // Any other answer (a subkey, one too long for the buffer, an error) leaves the key.
    if (RegEnumKeyA(key.Get(), 0, name, kNameBuffer) != ERROR_NO_MORE_ITEMS) return false;
    return RegDeleteKeyA(root, subKey) == ERROR_SUCCESS;
}

void RemoveRegistryEntries(RemovalContext& ctx) {
    DeleteKeyWithoutSubkeys(HKEY_LOCAL_MACHINE, flavour::kProgramGroupsKey);

    CTextList& items = ctx.Plan().RegistryKeys;
    items.Sort();
    items.Unique();
    if (items.Count() >= 2) {
        CTextList reversed;
        for (auto it = items.rbegin(); it != items.rend(); ++it) reversed.PushBack(*it);
        items.Assign(reversed);
    }
    // The family's own parts, whose keys below the control sets may go: what the scripts
    // name, the drivers the driver step met and the printers of the inventory.
    const CUninstallDatabase& db = ctx.Database();
    CTextList drivers, printers;
    drivers.Append(db.candidates.Drivers);
    drivers.Append(ctx.Plan().Drivers);
    for (const OutcomeEntry& e : ctx.Outcome().Entries())
        if (e.kind == ItemKind::Driver) drivers.PushBack(e.name.substr(0, e.name.find(" (")));
    for (const InstalledPrinter& p : db.printers) {
        if (p.bForeign) continue;
        printers.PushBack(p.szPrinterName);
        drivers.PushBack(p.szDriverName);
    }
    FamilyPartNames family;
    family.drivers = &drivers;
    family.monitors = &db.candidates.Monitors;
    family.printProcessors = &db.candidates.PrintProcessors;
    family.printers = &printers;
    family.services = &db.candidates.Services;
    for (const std::string& item : items) RemoveRegistryItem(ctx, family, item.c_str());
}
