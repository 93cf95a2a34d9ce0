// The registry: the roots with their keys and typed values, and the 32-bit view.
//
// Layout, as on Windows:
// - HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_USERS are trees of their own.
// - HKEY_CLASSES_ROOT is not stored: it is HKEY_LOCAL_MACHINE\SOFTWARE\Classes (what
//   Windows 9x does, and what NT shows when the user has no classes of his own, which
//   is the case on every machine simulated here).
// - The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE on a 64-bit machine is the subtree
//   HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node, where Windows keeps it too.
// Builder paths begin with a root name, long or short ("HKEY_LOCAL_MACHINE" or "HKLM",
// "HKCU", "HKCR", "HKU"), then key names separated by backslashes; they address the
// native view. The value name "" is a key's default value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

// The order in which the NT registry keeps (and enumerates) subkeys: names compared
// after upper-casing.
struct RegNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct RegValue {
    std::string name;  // case as first set
    uint32_t type = 1;
    std::string data;  // the bytes as written, terminators included
};

struct RegKey {
    std::string name;  // case as first created
    std::vector<RegValue> values;  // in creation order
    std::map<std::string, std::shared_ptr<RegKey>, RegNameLess> subkeys;
    // Set when the key is deleted; open handles keep the object and fail with
    // ERROR_KEY_DELETED from then on.
    bool deleted = false;

    RegValue* FindValue(const std::string& valueName);
    const RegValue* FindValue(const std::string& valueName) const;
    RegKey* FindSubkey(const std::string& keyName) const;
    // The subkey, created when missing.
    RegKey* MakeSubkey(const std::string& keyName);
    std::shared_ptr<RegKey> SharedSubkey(const std::string& keyName) const;
    void SetValue(const std::string& valueName, uint32_t type, const std::string& data);
    bool EraseValue(const std::string& valueName);
};

// Marks a key and everything below it deleted.
void MarkDeleted(RegKey& key);

enum class RegRoot { LocalMachine, CurrentUser, Users, ClassesRoot };

struct RegistryState {
    std::shared_ptr<RegKey> localMachine = std::make_shared<RegKey>();
    std::shared_ptr<RegKey> currentUser = std::make_shared<RegKey>();
    std::shared_ptr<RegKey> users = std::make_shared<RegKey>();

    RegistryState();
    // Copies are deep: a copy shares no key with the original.
    RegistryState(const RegistryState& other);
    RegistryState& operator=(const RegistryState& other);
    // Keys of a replaced or destroyed registry count as deleted for handles still open.
    ~RegistryState();

    // The stored key a root stands for (HKEY_CLASSES_ROOT: HKLM\SOFTWARE\Classes,
    // created when missing).
    RegKey* RootKey(RegRoot root);

    // Builder and inspection helpers (native view).
    bool Exists(const std::string& keyPath) const;
    void CreateKey(const std::string& keyPath);  // with missing parents
    void SetString(const std::string& keyPath, const std::string& name, const std::string& value,
                   uint32_t type = 1 /*REG_SZ*/);  // stored with its terminating zero
    void SetDword(const std::string& keyPath, const std::string& name, uint32_t value);
    void SetRaw(const std::string& keyPath, const std::string& name, uint32_t type, const std::string& bytes);
    bool GetRaw(const std::string& keyPath, const std::string& name, uint32_t* type, std::string* bytes) const;
    // The text up to its first zero; "" when missing.
    std::string GetString(const std::string& keyPath, const std::string& name) const;
    bool HasValue(const std::string& keyPath, const std::string& name) const;
    // Deletes the key with everything below it; false when it does not exist.
    bool DeleteTree(const std::string& keyPath);
    bool DeleteValue(const std::string& keyPath, const std::string& name);
    // Names in enumeration order (subkeys sorted, values in creation order); empty
    // when the key does not exist.
    std::vector<std::string> Subkeys(const std::string& keyPath) const;
    std::vector<std::string> ValueNames(const std::string& keyPath) const;

    // The key at a builder path, or null. Throws std::invalid_argument for a path
    // that does not begin with a root name.
    RegKey* Find(const std::string& keyPath) const;
    RegKey* Make(const std::string& keyPath);
};

// JSON form, keyed by names so that machine diffs read as key paths:
//   {"HKEY_LOCAL_MACHINE": {"SOFTWARE": {"VELMORA": {"@values": {
//       "Name": "text", "Count": 5, "Blob": {"binary": "0a0b"},
//       "List": {"multi_sz": ["a", "b"]}, "Path": {"expand_sz": "%windir%"},
//       "Big": {"qword": 7}, "Odd": {"type": 1, "hex": "616263"}}}}}}
// A plain text is a REG_SZ with one terminating zero, a plain number a 4-byte REG_DWORD
// ({"dword": n} is read too). Data that no short form reproduces byte for byte (a text
// without terminator or with embedded zeros, bytes that are not UTF-8, a DWORD of
// another length, other types) uses the {"type", "hex"} form. Names are their bytes;
// a name that is not UTF-8 or begins with "@" is written "@hex:" + the hex of its bytes.
// "@order" lists the value names when their creation order is not the sorted one.
// HKEY_CLASSES_ROOT is read as a short way to write HKLM\SOFTWARE\Classes.
// Reading merges into the present registry, so a fixture names only what it adds;
// null in place of a root, key or value deletes it. to_json writes "@complete": true,
// and such a description replaces the registry instead, so saved machines load exactly.
void to_json(nlohmann::json& j, const RegistryState& s);
void from_json(const nlohmann::json& j, RegistryState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, RegistryState& s);

}  // namespace vsim
