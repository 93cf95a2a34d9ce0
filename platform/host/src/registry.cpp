// Registry operations over the simulated machine's registry.
//
// Behaviour follows Windows:
// - A handle holds its key object. Deleting a key marks it deleted; every other handle
//   to it then fails with ERROR_KEY_DELETED, and closing such a handle succeeds.
// - Handle rights are checked on NT: KEY_QUERY_VALUE to read and enumerate values,
//   KEY_SET_VALUE to set and delete them, KEY_ENUMERATE_SUB_KEYS to enumerate subkeys.
//   Creating a subkey is checked against the key's security, not the handle's rights, so
//   a KEY_READ handle may create (documented for RegCreateKeyEx); keys have no security
//   here, so creation always passes. Windows 9x checks no rights at all.
// - RegDeleteKeyA deletes only a key without subkeys on NT and the whole tree on 9x and
//   Win32s. Roots and the keys directly under HKEY_LOCAL_MACHINE and HKEY_USERS (hive
//   roots) cannot be deleted.
// - On a 64-bit machine HKLM\SOFTWARE has a 32-bit view in HKLM\SOFTWARE\WOW6432Node:
//   KEY_WOW64_32KEY selects it, KEY_WOW64_64KEY the native one, and without either a
//   32-bit process (system.wow64) gets the 32-bit view. On a 32-bit machine the flags
//   change nothing. The whole of SOFTWARE is redirected (no shared subkeys).
// - Strings are bytes as written: RegSetValueExA stores cbData bytes. A string value
//   stored without its terminating zero reads back with the stored size; when the
//   caller's buffer has room, NT's ANSI conversion puts a zero after the data without
//   counting it, and so does this one (never beyond the buffer).
// - The roots follow the platform. Win32s has only HKEY_CLASSES_ROOT: the other roots
//   fail with ERROR_BADKEY. On Windows 2000 and later HKEY_CLASSES_ROOT is the merged
//   view of HKCU\Software\Classes and HKLM\SOFTWARE\Classes: a key is found in either;
//   its values are the user's key's when the user has that key, the machine's otherwise
//   (reads and writes alike); its subkeys are those of both; a new key is created under
//   the machine's classes; a deletion takes the user's key when there is one. On 9x and
//   NT 4 HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes alone.
// Left out: NT's counting of a terminator that lies just past cbData (it reads beyond
// the caller's data), key-name length limits, volatile keys, classes, last-write times.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "platform/win.h"
#include "common.h"

using vhost::M;

namespace {

using vsim::RegKey;
using vsim::RegValue;

// ---- the machine's platform ----

bool IsNtPlatform() { return M().system.IsNT(); }
bool HasMergedClasses() { return M().system.NtAtLeast(5); }
bool Is64BitMachine() { return M().system.is64Bit; }
bool RunsAsWow64() { return M().system.wow64; }

// ---- keys and handles ----

// Where a walk stands: the key, and what the 32-bit view needs to know about it.
struct Place {
    std::shared_ptr<RegKey> key;
    bool hklmRoot = false;        // HKEY_LOCAL_MACHINE itself
    bool nativeSoftware = false;  // HKLM\SOFTWARE of the native view
    // In the merged view of HKEY_CLASSES_ROOT: the user's and the machine's key of this
    // path below the classes keys (either may be missing), and the path itself; `key`
    // is the user's when there is one.
    bool merged = false;
    std::shared_ptr<RegKey> user, machine;
    std::vector<std::string> path;
};

struct KeyObject : vsim::HandleObject {
    Place place;
    REGSAM access = 0;
};

struct Opened {
    Place place;
    REGSAM access = 0;
    bool predefined = false;
};

std::shared_ptr<RegKey> ClassesRoot(vsim::RegistryState& r) {
    r.RootKey(vsim::RegRoot::ClassesRoot);  // creates it when missing
    return r.localMachine->SharedSubkey("SOFTWARE")->SharedSubkey("Classes");
}

// The user's classes key, null when the user has none.
std::shared_ptr<RegKey> UserClasses(vsim::RegistryState& r) {
    auto software = r.currentUser->SharedSubkey("Software");
    return software ? software->SharedSubkey("Classes") : nullptr;
}

Place MergedClassesRoot(vsim::RegistryState& r) {
    Place p;
    p.merged = true;
    p.machine = ClassesRoot(r);
    p.user = UserClasses(r);
    p.key = p.user ? p.user : p.machine;
    return p;
}

// The key behind a handle: 0, or ERROR_INVALID_HANDLE.
LONG Resolve(HKEY hKey, Opened* out) {
    auto& reg = M().registry;
    out->predefined = true;
    out->access = KEY_ALL_ACCESS;
    const bool predefinedRoot = hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_USERS;
    if (predefinedRoot && M().system.IsWin32s()) return ERROR_BADKEY;
    if (hKey == HKEY_LOCAL_MACHINE) {
        out->place.key = reg.localMachine;
        out->place.hklmRoot = true;
    } else if (hKey == HKEY_CURRENT_USER) {
        out->place.key = reg.currentUser;
    } else if (hKey == HKEY_USERS) {
        out->place.key = reg.users;
    } else if (hKey == HKEY_CLASSES_ROOT) {
        if (HasMergedClasses())
            out->place = MergedClassesRoot(reg);
        else
            out->place.key = ClassesRoot(reg);
    } else {
        auto* obj = M().handles.Get<KeyObject>(reinterpret_cast<uintptr_t>(hKey));
        if (!obj) return ERROR_INVALID_HANDLE;
        out->predefined = false;
        out->place = obj->place;
        out->access = obj->access;
    }
    return ERROR_SUCCESS;
}

// Resolves the handle and checks that its key still exists and that the handle has the
// rights asked for.
LONG ResolveFor(HKEY hKey, REGSAM rights, Opened* out) {
    LONG rc = Resolve(hKey, out);
    if (rc != ERROR_SUCCESS) return rc;
    if (out->place.key->deleted) return ERROR_KEY_DELETED;
    if (IsNtPlatform() && (out->access & rights) != rights) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

REGSAM Granted(REGSAM sam) {
    REGSAM g = sam & ~(REGSAM)(KEY_WOW64_32KEY | KEY_WOW64_64KEY | MAXIMUM_ALLOWED | GENERIC_READ |
                               GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (sam & (MAXIMUM_ALLOWED | GENERIC_ALL)) g |= KEY_ALL_ACCESS;
    if (sam & GENERIC_READ) g |= KEY_READ;
    if (sam & GENERIC_WRITE) g |= KEY_WRITE;
    if (sam & GENERIC_EXECUTE) g |= KEY_EXECUTE;
    return g;
}

bool Use32BitView(REGSAM sam) {
    if (!Is64BitMachine()) return false;
    if (sam & KEY_WOW64_32KEY) return true;
    if (sam & KEY_WOW64_64KEY) return false;
    return RunsAsWow64();
}

// Splits a subkey path. Empty names (doubled or trailing backslashes) are passed over,
// a leading backslash is ERROR_BAD_PATHNAME.
LONG ParseSubKey(LPCSTR lpSubKey, std::vector<std::string>* names) {
    if (!lpSubKey || !*lpSubKey) return ERROR_SUCCESS;
    if (lpSubKey[0] == '\\') return ERROR_BAD_PATHNAME;
    for (auto& n : vsim::Split(lpSubKey, '\\'))
        if (!n.empty()) names->push_back(n);
    return ERROR_SUCCESS;
}

// Follows names through the merged classes view. A missing key is created under the
// machine's classes, with the machine's keys of the path before it.
LONG WalkMerged(const Place& from, const std::vector<std::string>& names, bool create, Place* out, bool* created) {
    Place cur = from;
    bool lastCreated = false;
    for (const auto& name : names) {
        auto user = cur.user ? cur.user->SharedSubkey(name) : nullptr;
        auto machine = cur.machine ? cur.machine->SharedSubkey(name) : nullptr;
        lastCreated = false;
        if (!user && !machine) {
            if (!create) return ERROR_FILE_NOT_FOUND;
            if (!cur.machine) {
                cur.machine = ClassesRoot(M().registry);
                for (const auto& n : cur.path) {
                    cur.machine->MakeSubkey(n);
                    cur.machine = cur.machine->SharedSubkey(n);
                }
            }
            cur.machine->MakeSubkey(name);
            machine = cur.machine->SharedSubkey(name);
            lastCreated = true;
        }
        cur.user = user;
        cur.machine = machine;
        cur.key = user ? user : machine;
        cur.path.push_back(name);
    }
    *out = cur;
    if (created) *created = lastCreated;
    return ERROR_SUCCESS;
}

// Follows names from a place, in the given view, creating missing keys when asked.
LONG Walk(const Place& from, const std::vector<std::string>& names, bool view32, bool create, Place* out,
          bool* created) {
    if (from.merged) return WalkMerged(from, names, create, out, created);
    Place cur = from;
    bool lastCreated = false;
    auto step = [&](const std::string& name) {
        auto next = cur.key->SharedSubkey(name);
        lastCreated = false;
        if (!next) {
            if (!create) return false;
            cur.key->MakeSubkey(name);
            next = cur.key->SharedSubkey(name);
            lastCreated = true;
        }
        cur.nativeSoftware = cur.hklmRoot && vsim::EqualsCi(name, "SOFTWARE");
        cur.hklmRoot = false;
        cur.key = next;
        return true;
    };
    for (const auto& name : names) {
        if (view32 && cur.nativeSoftware) {
            if (!step("WOW6432Node")) return ERROR_FILE_NOT_FOUND;
            cur.nativeSoftware = false;
            // HKLM\SOFTWARE\WOW6432Node named in the 32-bit view is that view itself.
            if (vsim::EqualsCi(name, "WOW6432Node")) continue;
        }
        if (!step(name)) return ERROR_FILE_NOT_FOUND;
    }
    if (view32 && cur.nativeSoftware && !names.empty()) {
        if (!step("WOW6432Node")) return ERROR_FILE_NOT_FOUND;
        cur.nativeSoftware = false;
    }
    *out = cur;
    if (created) *created = lastCreated;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const Place& place, REGSAM access) {
    auto obj = std::make_unique<KeyObject>();
    obj->place = place;
    obj->access = access;
    return reinterpret_cast<HKEY>(M().handles.Add(std::move(obj)));
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies value data by the size protocol: the size always, the data when it fits.
LONG CopyData(const RegValue& v, LPBYTE lpData, LPDWORD lpcbData) {
    DWORD size = DWORD(v.data.size());
    if (!lpData) {
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(lpData, v.data.data(), size);
    if (IsNtPlatform() && IsStringType(v.type) && *lpcbData > size && (size == 0 || v.data.back() != 0))
        lpData[size] = 0;
    *lpcbData = size;
    return ERROR_SUCCESS;
}

bool Contains(const RegKey& tree, const RegKey* key, RegKey** parent) {
    for (auto& kv : tree.subkeys) {
        if (kv.second.get() == key) {
            *parent = const_cast<RegKey*>(&tree);
            return true;
        }
        if (Contains(*kv.second, key, parent)) return true;
    }
    return false;
}

// The key that holds key, searched from every root; null for a root.
RegKey* ParentOf(const RegKey* key) {
    auto& reg = M().registry;
    RegKey* parent = nullptr;
    for (RegKey* root : {reg.localMachine.get(), reg.currentUser.get(), reg.users.get()})
        if (Contains(*root, key, &parent)) return parent;
    return nullptr;
}

// The names of a place's subkeys in enumeration order; in the merged view those of the
// user's and the machine's key together, each name once (the user's spelling).
std::vector<std::string> SubkeyNames(const Place& place) {
    std::map<std::string, std::string, vsim::RegNameLess> names;
    for (const RegKey* key : {place.merged ? place.user.get() : place.key.get(), place.merged ? place.machine.get() : nullptr})
        if (key)
            for (const auto& kv : key->subkeys) names.emplace(kv.second->name, kv.second->name);
    std::vector<std::string> out;
    for (const auto& kv : names) out.push_back(kv.second);
    return out;
}

LONG EnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    Opened h;
    LONG rc = ResolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, &h);
    if (rc != ERROR_SUCCESS) return rc;
    if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
    const std::vector<std::string> subkeys = SubkeyNames(h.place);
    if (dwIndex >= subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& name = subkeys[dwIndex];
    if (*lpcchName <= name.size()) return ERROR_MORE_DATA;
    if (lpClass && lpcchClass && *lpcchClass == 0) return ERROR_MORE_DATA;
    vsim::CopyOut(name, lpName, *lpcchName);
    *lpcchName = DWORD(name.size());
    if (lpClass && lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

}  // namespace

namespace {

// Opens (or, with create, makes) the subkey and hands out a handle with the rights asked for.
LONG OpenSubKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, bool create, PHKEY phkResult, bool* created) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Opened h;
    LONG rc = ResolveFor(hKey, 0, &h);
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<std::string> names;
    if ((rc = ParseSubKey(lpSubKey, &names)) != ERROR_SUCCESS) return rc;
    Place target;
    if ((rc = Walk(h.place, names, Use32BitView(samDesired), create, &target, created)) != ERROR_SUCCESS) return rc;
    *phkResult = NewHandle(target, Granted(samDesired));
    return ERROR_SUCCESS;
}

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    return OpenSubKey(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    // Without a subkey the handle passed in is the result, as documented.
    if (!lpSubKey || !*lpSubKey) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
    bool created = false;
    LONG rc = OpenSubKey(hKey, lpSubKey, samDesired, true, phkResult, &created);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    Opened h;
    if ((!lpSubKey || !*lpSubKey) && Resolve(hKey, &h) == ERROR_SUCCESS && h.predefined) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                           nullptr);
}

LONG WINAPI RegCloseKey(HKEY hKey) {
    Opened h;
    LONG rc = Resolve(hKey, &h);
    if (rc != ERROR_SUCCESS) return rc;
    if (!h.predefined) M().handles.Close(reinterpret_cast<uintptr_t>(hKey));
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) {
    Opened h;
    LONG rc = ResolveFor(hKey, KEY_QUERY_VALUE, &h);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    const RegValue* v = h.place.key->FindValue(lpValueName ? lpValueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    return CopyData(*v, lpData, lpcbData);
}

LONG WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    HKEY key = hKey;
    if (lpSubKey && *lpSubKey) {
        LONG rc = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key);
        if (rc != ERROR_SUCCESS) return rc;
    }
    DWORD size = lpcbData ? DWORD(*lpcbData) : 0;
    LONG rc = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(lpData),
                               lpcbData ? &size : nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) {
        // Every key has a default value to this function: a missing one reads as "".
        rc = ERROR_SUCCESS;
        if (lpData && size < 1) rc = ERROR_MORE_DATA;
        else if (lpData) lpData[0] = 0;
        size = 1;
    }
    if (lpcbData && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *lpcbData = LONG(size);
    if (key != hKey) RegCloseKey(key);
    return rc;
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
    Opened h;
    LONG rc = ResolveFor(hKey, KEY_SET_VALUE, &h);
    if (rc != ERROR_SUCCESS) return rc;
    if (!lpData && cbData) return ERROR_NOACCESS;
    std::string data = cbData ? std::string(reinterpret_cast<const char*>(lpData), cbData) : std::string();
    h.place.key->SetValue(lpValueName ? lpValueName : "", dwType, data);
    return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
    if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
    HKEY key = hKey;
    if (lpSubKey && *lpSubKey) {
        LONG rc = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                                  nullptr);
        if (rc != ERROR_SUCCESS) return rc;
    }
    // The size comes from the text itself; cbData is ignored, as documented.
    LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData),
                             DWORD(std::strlen(lpData) + 1));
    if (key != hKey) RegCloseKey(key);
    return rc;
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                          LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
}

LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    DWORD size = cchName;
    return EnumKey(hKey, dwIndex, lpName, &size, nullptr, nullptr, nullptr, nullptr);
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                          LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    Opened h;
    LONG rc = ResolveFor(hKey, KEY_QUERY_VALUE, &h);
    if (rc != ERROR_SUCCESS) return rc;
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    const auto& values = h.place.key->values;
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = values[dwIndex];
    DWORD size = DWORD(v.data.size());
    // A name or data that does not fit: nothing is written but the size of the data.
    if (*lpcchValueName <= v.name.size() || (lpData && *lpcbData < size)) {
        if (lpcbData) *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    vsim::CopyOut(v.name, lpValueName, *lpcchValueName);
    *lpcchValueName = DWORD(v.name.size());
    if (lpType) *lpType = v.type;
    return CopyData(v, lpData, lpcbData);
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    Opened h;
    LONG rc = ResolveFor(hKey, 0, &h);
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<std::string> names;
    if ((rc = ParseSubKey(lpSubKey, &names)) != ERROR_SUCCESS) return rc;
    Place target;
    if ((rc = Walk(h.place, names, Use32BitView(0), false, &target, nullptr)) != ERROR_SUCCESS) return rc;
    if (h.predefined && names.empty()) return ERROR_ACCESS_DENIED;
    RegKey* key = target.key.get();
    RegKey* parent = ParentOf(key);
    auto& reg = M().registry;
    bool hiveRoot = parent == reg.localMachine.get() || parent == reg.users.get();
    if (!parent || hiveRoot) return ERROR_ACCESS_DENIED;
    if (IsNtPlatform() && !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    vsim::MarkDeleted(*key);
    parent->subkeys.erase(key->name);
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    Opened h;
    LONG rc = ResolveFor(hKey, KEY_SET_VALUE, &h);
    if (rc != ERROR_SUCCESS) return rc;
    return h.place.key->EraseValue(lpValueName ? lpValueName : "") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                             LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                             LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime) {
    Opened h;
    LONG rc = ResolveFor(hKey, KEY_QUERY_VALUE, &h);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    if (lpClass && *lpcchClass == 0) return ERROR_MORE_DATA;
    const RegKey& key = *h.place.key;
    const std::vector<std::string> subkeys = SubkeyNames(h.place);
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& name : subkeys) maxSub = std::max(maxSub, DWORD(name.size()));
    for (auto& v : key.values) {
        maxName = std::max(maxName, DWORD(v.name.size()));
        maxData = std::max(maxData, DWORD(v.data.size()));
    }
    if (lpClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = DWORD(subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = DWORD(key.values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}
