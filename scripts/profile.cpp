#include "scripts/profile.h"

#include <string>

namespace {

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

}  // namespace

void CComponentProfile::Clear() {
    ClearText(szName);
    ClearText(szStem);
    ClearText(szScriptPath);
    bManufacturer = FALSE;
    bCatchAll = FALSE;
    bIgnore = FALSE;
    for (int i = 0; i < LIST_COUNT; ++i) List(i).Clear();
}

CTextList& CComponentProfile::List(int which) { return this->*kLists[which]; }

const CTextList& CComponentProfile::List(int which) const { return this->*kLists[which]; }

const char* CComponentProfile::ListName(int which) {
    return which >= 0 && which < LIST_COUNT ? kListNames[which] : "";
}

void CComponentProfile::UnionProfile(const CComponentProfile& other) {
    for (int i = 0; i < LIST_COUNT; ++i) List(i).Union(other.List(i));
}

void CComponentProfile::SubtractProfile(const CComponentProfile& other) {
    for (int i = 0; i < LIST_COUNT; ++i) List(i).Difference(other.List(i));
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
    if (count == 0) return;
    for (int i = 0; i < LIST_COUNT; ++i) {
        CTextList& list = target.List(i);
        for (size_t k = 0; k < count; ++k)
            if (others[k] != nullptr && others[k] != &target) list.Append(others[k]->List(i));
        list.Sort();
        list.Unique();
    }
}
