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
#include "scripts/registry_item.h"

namespace {

// Subkey names as RegEnumKeyA returns them (a key name has at most 255 characters).
constexpr DWORD kNameBuffer = TEXT_FIELD + 1;

// Opens subKey of root into key; false when it does not open or would be the root.
bool OpenBelowRoot(HKEY root, const char* subKey, CRegKey& key) {
    if (SubKeyNamesRoot(subKey)) return false;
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
