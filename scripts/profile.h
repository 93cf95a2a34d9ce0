// CComponentProfile: one starter entry of an uninstall script with everything it
// names, in twelve lists. The removal plan and its candidate and keep sets are
// profiles too.
#pragma once

#include <string>

#include "platform/win.h"
#include "core/text.h"

// The twelve lists, in their fixed order.
enum ProfileList {
    LIST_DELETE_INI,
    LIST_DELETE_LOAD_RUN,
    LIST_UNSELF_REGISTER,
    LIST_PRINT_PROCESSORS,
    LIST_MONITORS,
    LIST_SERVICES,
    LIST_HOOKS,
    LIST_FILES,
    LIST_DRIVERS,
    LIST_SHORTCUTS,
    LIST_OEM_PATHS,
    LIST_REGISTRY_KEYS,
    LIST_COUNT
};

class CComponentProfile {
public:
    CHAR szName[260];
    BOOL bManufacturer;
    BOOL bCatchAll;
    BOOL bIgnore;
    // First part of the names of the entry's component sections.
    CHAR szStem[260];
    // Full path of the script the entry came from.
    CHAR szScriptPath[260];
    CTextList DeleteIni;
    CTextList DeleteLoadRun;
    CTextList UnSelfRegister;
    CTextList PrintProcessors;
    CTextList Monitors;
    CTextList Services;
    CTextList Hooks;
    CTextList Files;
    CTextList Drivers;
    CTextList Shortcuts;
    CTextList OemPaths;
    CTextList RegistryKeys;

    CComponentProfile() { Clear(); }

    // Empties the texts and lists and sets the flags to 0.
    void Clear();

    CTextList& List(int which);
    const CTextList& List(int which) const;
    // The list's name as scripts spell it in component section names ("Files").
    static const char* ListName(int which);

    // Union of each list with other's list of the same name; name, flags and texts
    // of this profile stay.
    void UnionProfile(const CComponentProfile& other);
    // Difference of each list with other's list of the same name, items compared by
    // what they name (ItemKey); the items that stay keep their own text.
    void SubtractProfile(const CComponentProfile& other);
    // What an item of a list names, as protection compares it (case folded): a file by
    // its name and extension (directory, "=" and what follows left out); a shortcut,
    // load/run entry or registry item by its fields unquoted and trimmed (a registry
    // item by root, key and value, whatever its deltree flag); any other by its text.
    static std::string ItemKey(int which, const char* item);
    // Appends the RegistryKeys item ROOT,"subkey","value",1|0 and returns true; appends
    // nothing and returns false for another root, an empty subkey, or an item too long
    // for a text field.
    bool AddRegistryLine(HKEY root, const char* subkey, const char* valueName, bool deltree);
};

// Union of target with each profile of others in turn, done as one append and one
// sort per list. Gives the same lists as calling UnionProfile for each in order.
void UnionProfiles(CComponentProfile& target, const CComponentProfile* const* others, size_t count);
