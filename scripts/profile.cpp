/*
 * Holds the list arithmetic behind the removal plan. Two tables indexed by the list number let one
 * loop treat the twelve member lists alike. Profiles are merged by list union, and what must stay
 * is then subtracted from the candidates. Subtraction compares items by the key ItemKey derives,
 * so differently written items that name the same thing still cancel out.
 */
#include "scripts/profile.h"

#include <string>
#include <unordered_set>

namespace {

// Indexed by ProfileList, so the order must match the enum exactly, as must that of kListNames; a
// swapped pair would send a section's items to the wrong list.
CTextList CComponentProfile::*const kLists[LIST_COUNT] = {
    &CComponentProfile::DeleteIni,  &CComponentProfile::DeleteLoadRun,   &CComponentProfile::UnSelfRegister,
    &CComponentProfile::PrintProcessors, &CComponentProfile::Monitors,   &CComponentProfile::Services,
    &CComponentProfile::Hooks,      &CComponentProfile::Files,           &CComponentProfile::Drivers,
    &CComponentProfile::Shortcuts,  &CComponentProfile::OemPaths,        &CComponentProfile::RegistryKeys,
};

const char* const kListNames[LIST_COUNT] = {
    "DeleteIni", "DeleteLoadRun", "UnSelfRegister", "PrintProcessors", "Monitors", "Services",
    "Hooks",     "Files",         "Drivers",        "Shortcuts",       "OemPaths", "RegistryKeys",
};

const char* RootText(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) return "HKLM";
    if (root == HKEY_CLASSES_ROOT) return "HKCR";
    if (root == HKEY_CURRENT_USER) return "HKCU";
    if (root == HKEY_USERS) return "HKU";
    return nullptr;
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A field as the removal steps read it: blanks around it and its quotes taken off.
std::string Unquoted(const std::string& field) {
    // Trimming comes first so that the quotes are outermost, and again for blanks inside them: ` "
    // Foo " ` gives `Foo`. A field of nothing but quotes becomes empty and so equals a blank one.
    std::string text = Trimmed(field);
    size_t first = text.find_first_not_of('"');
    if (first == std::string::npos) return std::string();
    return Trimmed(text.substr(first, text.find_last_not_of('"') - first + 1));
}

}  // namespace

// The constructor relies on this for the first values of flags and texts, so a new plain field
// must be reset here too.
void CComponentProfile::Clear() {
    ClearText(szName);
    ClearText(szStem);
    ClearText(szScriptPath);
    bManufacturer = FALSE;
    bCatchAll = FALSE;
    bIgnore = FALSE;
    for (int i = 0; i < LIST_COUNT; ++i) List(i).Clear();
}

// The index is not checked, unlike in ListName: it must be from 0 to LIST_COUNT - 1.
CTextList& CComponentProfile::List(int which) { return this->*kLists[which]; }

const CTextList& CComponentProfile::List(int which) const { return this->*kLists[which]; }

const char* CComponentProfile::ListName(int which) {
    return which >= 0 && which < LIST_COUNT ? kListNames[which] : "";
}

void CComponentProfile::UnionProfile(const CComponentProfile& other) {
    for (int i = 0; i < LIST_COUNT; ++i) List(i).Union(other.List(i));
}

std::string CComponentProfile::ItemKey(int which, const char* item) {
    std::string text = item ? item : "";
    switch (which) {
    case LIST_FILES: {
        // A file is removed by name wherever it is found, so that is what it names.
        text = text.substr(0, text.find('='));
        // With the part from "=" on already gone, a separator there cannot be mistaken for a
        // directory. `C:\Sys\Foo.dll=2` leaves `Foo.dll`; the colon covers `C:Foo.dll`.
        size_t cut = text.find_last_of("\\/:");
        if (cut != std::string::npos) text.erase(0, cut + 1);
        return FoldCase(Trimmed(text).c_str());
    }
    case LIST_SHORTCUTS:
    case LIST_DELETE_LOAD_RUN:
    case LIST_REGISTRY_KEYS: {
        std::string key;
        size_t start = 0;
        for (int field = 0;; ++field) {
            size_t comma = text.find(',', start);
            std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // The fourth registry field only says how the key goes, not which.
            if (which == LIST_REGISTRY_KEYS && field == 3) break;
            // `HKLM, "Soft\X","",1` becomes `HKLM,Soft\X,` before folding, and the same item
            // ending in 0 gives the same key.
            if (field > 0) key += ',';
            key += Unquoted(part);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return FoldCase(key.c_str());
    }
    default:
        return FoldCase(text.c_str());
    }
}

void CComponentProfile::SubtractProfile(const CComponentProfile& other) {
    for (int i = 0; i < LIST_COUNT; ++i) {
        CTextList& list = List(i);
        const CTextList& drop = other.List(i);
        if (list.IsEmpty() || drop.IsEmpty()) continue;
        if (this == &other) {
            list.Clear();
            continue;
        }
        // Hashing the keys to drop once spares comparing every pair of items.
        std::unordered_set<std::string> named;
        named.reserve(drop.Count());
        for (const std::string& item : drop) named.insert(ItemKey(i, item.c_str()));
        CTextList rest;
        for (const std::string& item : list)
            if (named.count(ItemKey(i, item.c_str())) == 0) rest.PushBack(item);
        // Equal counts mean nothing was dropped, so the list can stay as it is.
        if (rest.Count() != list.Count()) list.Assign(rest);
    }
}

bool CComponentProfile::AddRegistryLine(HKEY root, const char* subkey, const char* valueName, bool deltree) {
    const char* rootText = RootText(root);
    if (rootText == nullptr || IsEmptyText(subkey)) return false;
    std::string item = rootText;
    item += ",\"";
    item += subkey;
    item += "\",\"";
    if (valueName) item += valueName;
    item += "\",";
    item += deltree ? "1" : "0";
    return RegistryKeys.PushBack(item);
}

void UnionProfiles(CComponentProfile& target, const CComponentProfile* const* others, size_t count) {
    // With no sources the target is left untouched, not even sorted.
    if (count == 0) return;
    for (int i = 0; i < LIST_COUNT; ++i) {
        CTextList& list = target.List(i);
        for (size_t k = 0; k < count; ++k)
            if (others[k] != nullptr && others[k] != &target) list.Append(others[k]->List(i));
        list.Sort();
        list.Unique();
    }
}
