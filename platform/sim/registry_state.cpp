#include "registry_state.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "machine.h"
#include "text.h"

namespace vsim {

namespace {

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7,
                   kRegQword = 11;

const char* const kValuesKey = "@values";
const char* const kOrderKey = "@order";
const char* const kCompleteKey = "@complete";

std::shared_ptr<RegKey> NewRoot(const char* name) {
    auto k = std::make_shared<RegKey>();
    k->name = name;
    return k;
}

std::shared_ptr<RegKey> Clone(const RegKey& key) {
    auto copy = std::make_shared<RegKey>();
    copy->name = key.name;
    copy->values = key.values;
    copy->deleted = key.deleted;
    for (auto& kv : key.subkeys) copy->subkeys.emplace(kv.first, Clone(*kv.second));
    return copy;
}

bool RootOf(const std::string& name, RegRoot* root) {
    static const struct { const char* longName; const char* shortName; RegRoot root; } kRoots[] = {
        {"HKEY_LOCAL_MACHINE", "HKLM", RegRoot::LocalMachine},
        {"HKEY_CURRENT_USER", "HKCU", RegRoot::CurrentUser},
        {"HKEY_USERS", "HKU", RegRoot::Users},
        {"HKEY_CLASSES_ROOT", "HKCR", RegRoot::ClassesRoot},
    };
    for (auto& r : kRoots)
        if (EqualsCi(name, r.longName) || EqualsCi(name, r.shortName)) {
            *root = r.root;
            return true;
        }
    return false;
}

// Splits a builder path into its root and key names (empty names, as from a trailing
// backslash, are dropped).
RegRoot ParsePath(const std::string& keyPath, std::vector<std::string>* names) {
    auto parts = Split(keyPath, '\\');
    RegRoot root;
    if (!RootOf(parts[0], &root)) throw std::invalid_argument("registry path without a root: " + keyPath);
    for (size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty()) names->push_back(parts[i]);
    return root;
}

// ---- texts: names and data are the program's ANSI bytes. They go into JSON as they
// are when they are valid UTF-8 (which plain ASCII always is); other names, and names
// beginning with "@" (which would read as "@values" and the like), are written as "@hex:"
// and the hex of their bytes, other data in the {"type", "hex"} form. ----

const char* const kHexNamePrefix = "@hex:";

bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2)) return false;
        for (size_t k = 1; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}


std::string NameToJson(const std::string& name) {
    if (IsValidUtf8(name) && (name.empty() || name[0] != '@')) return name;
    return kHexNamePrefix + ToHex(name);
}

std::string NameFromJson(const std::string& name) {
    if (name.compare(0, 5, kHexNamePrefix) == 0) return FromHex(name.substr(5));
    return name;
}

std::string LittleEndian(uint64_t v, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

uint64_t FromLittleEndian(const std::string& bytes) {
    uint64_t v = 0;
    for (size_t i = bytes.size(); i-- > 0;) v = (v << 8) | (unsigned char)bytes[i];
    return v;
}

// A text with exactly one zero, at its end.
bool IsPlainText(const std::string& data) {
    return !data.empty() && data.back() == 0 && data.find('\0') == data.size() - 1;
}

std::string MultiSz(const std::vector<std::string>& items) {
    std::string out;
    for (auto& s : items) out += s + '\0';
    return out + '\0';
}

// The texts of a multi-string whose bytes are exactly what MultiSz gives for them.
// Empty texts inside are kept (the delayed file operations use them).
bool ParseMultiSz(const std::string& data, std::vector<std::string>* items) {
    if (data.empty() || data.back() != 0) return false;
    std::string body = data.substr(0, data.size() - 1);
    if (!body.empty()) {
        if (body.back() != 0) return false;
        for (auto& s : Split(body.substr(0, body.size() - 1), '\0')) items->push_back(s);
    }
    return true;
}

nlohmann::json ValueToJson(const RegValue& v) {
    const std::string& d = v.data;
    std::vector<std::string> items;
    bool text = IsPlainText(d) && IsValidUtf8(d);
    if (v.type == kRegSz && text) return d.substr(0, d.size() - 1);
    if (v.type == kRegExpandSz && text) return nlohmann::json{{"expand_sz", d.substr(0, d.size() - 1)}};
    if (v.type == kRegDword && d.size() == 4) return FromLittleEndian(d);
    if (v.type == kRegQword && d.size() == 8) return nlohmann::json{{"qword", FromLittleEndian(d)}};
    if (v.type == kRegBinary) return nlohmann::json{{"binary", ToHex(d)}};
    if (v.type == kRegMultiSz && IsValidUtf8(d) && ParseMultiSz(d, &items)) {
        nlohmann::json list = nlohmann::json::array();
        for (auto& s : items) list.push_back(s);
        return nlohmann::json{{"multi_sz", list}};
    }
    return nlohmann::json{{"type", v.type}, {"hex", ToHex(d)}};
}

void ValueFromJson(const std::string& where, const nlohmann::json& j, uint32_t* type, std::string* data) {
    auto bad = [&]() { return std::invalid_argument("registry value " + where + ": unknown form " + j.dump()); };
    if (j.is_string()) {
        *type = kRegSz;
        *data = j.get<std::string>() + '\0';
    } else if (j.is_number_unsigned() || j.is_number_integer()) {
        *type = kRegDword;
        *data = LittleEndian(uint32_t(j.get<int64_t>()), 4);
    } else if (j.is_object() && j.size() == 1 && j.contains("dword")) {
        *type = kRegDword;
        *data = LittleEndian(uint32_t(j.at("dword").get<int64_t>()), 4);
    } else if (j.is_object() && j.size() == 1 && j.contains("qword")) {
        *type = kRegQword;
        *data = LittleEndian(j.at("qword").get<uint64_t>(), 8);
    } else if (j.is_object() && j.size() == 1 && j.contains("expand_sz")) {
        *type = kRegExpandSz;
        *data = j.at("expand_sz").get<std::string>() + '\0';
    } else if (j.is_object() && j.size() == 1 && j.contains("binary")) {
        *type = kRegBinary;
        *data = FromHex(j.at("binary").get<std::string>());
    } else if (j.is_object() && j.size() == 1 && j.contains("multi_sz")) {
        std::vector<std::string> items;
        for (auto& s : j.at("multi_sz")) items.push_back(s.get<std::string>());
        *type = kRegMultiSz;
        *data = MultiSz(items);
    } else if (j.is_object() && j.size() == 2 && j.contains("type") && j.contains("hex")) {
        *type = j.at("type").get<uint32_t>();
        *data = FromHex(j.at("hex").get<std::string>());
    } else {
        throw bad();
    }
}

nlohmann::json KeyToJson(const RegKey& key) {
    nlohmann::json j = nlohmann::json::object();
    for (auto& kv : key.subkeys) j[NameToJson(kv.second->name)] = KeyToJson(*kv.second);
    if (!key.values.empty()) {
        nlohmann::json values = nlohmann::json::object();
        std::vector<std::string> names;
        for (auto& v : key.values) {
            names.push_back(NameToJson(v.name));
            values[names.back()] = ValueToJson(v);
        }
        j[kValuesKey] = values;
        // A JSON object lists its names sorted; the creation order is kept beside it
        // only when it differs.
        if (!std::is_sorted(names.begin(), names.end())) j[kOrderKey] = names;
    }
    return j;
}

void MergeKey(const std::string& where, RegKey& key, const nlohmann::json& j) {
    if (!j.is_object()) throw std::invalid_argument("registry key " + where + ": expected an object, got " + j.dump());
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == kValuesKey) {
            if (!it.value().is_object())
                throw std::invalid_argument("registry key " + where + ": @values must be an object");
            for (auto v = it.value().begin(); v != it.value().end(); ++v) {
                std::string name = NameFromJson(v.key());
                if (v.value().is_null()) {
                    key.EraseValue(name);
                    continue;
                }
                uint32_t type;
                std::string data;
                ValueFromJson(where + "." + v.key(), v.value(), &type, &data);
                key.SetValue(name, type, data);
            }
        } else if (it.key() == kOrderKey) {
            continue;  // applied below, once every value is in
        } else if (it.value().is_null()) {
            if (auto sub = key.SharedSubkey(NameFromJson(it.key()))) {
                MarkDeleted(*sub);
                key.subkeys.erase(sub->name);
            }
        } else {
            MergeKey(where + "." + it.key(), *key.MakeSubkey(NameFromJson(it.key())), it.value());
        }
    }
    if (j.contains(kOrderKey)) {
        // Named values first, in the order given; the others keep theirs after them.
        std::vector<RegValue> ordered;
        for (auto& n : j.at(kOrderKey)) {
            std::string name = NameFromJson(n.get<std::string>());
            auto pos = std::find_if(key.values.begin(), key.values.end(),
                                    [&](const RegValue& v) { return EqualsCi(v.name, name); });
            if (pos == key.values.end()) continue;
            ordered.push_back(*pos);
            key.values.erase(pos);
        }
        ordered.insert(ordered.end(), key.values.begin(), key.values.end());
        key.values = std::move(ordered);
    }
}

}  // namespace

bool RegNameLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = (unsigned char)AsciiUpper(a[i]), y = (unsigned char)AsciiUpper(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

RegValue* RegKey::FindValue(const std::string& valueName) {
    for (auto& v : values)
        if (EqualsCi(v.name, valueName)) return &v;
    return nullptr;
}

const RegValue* RegKey::FindValue(const std::string& valueName) const {
    return const_cast<RegKey*>(this)->FindValue(valueName);
}

RegKey* RegKey::FindSubkey(const std::string& keyName) const {
    auto it = subkeys.find(keyName);
    return it == subkeys.end() ? nullptr : it->second.get();
}

std::shared_ptr<RegKey> RegKey::SharedSubkey(const std::string& keyName) const {
    auto it = subkeys.find(keyName);
    return it == subkeys.end() ? nullptr : it->second;
}

RegKey* RegKey::MakeSubkey(const std::string& keyName) {
    auto& slot = subkeys[keyName];
    if (!slot) {
        slot = std::make_shared<RegKey>();
        slot->name = keyName;
    }
    return slot.get();
}

void RegKey::SetValue(const std::string& valueName, uint32_t type, const std::string& data) {
    if (RegValue* v = FindValue(valueName)) {
        v->type = type;
        v->data = data;
        return;
    }
    values.push_back(RegValue{valueName, type, data});
}

bool RegKey::EraseValue(const std::string& valueName) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (EqualsCi(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    return false;
}

void MarkDeleted(RegKey& key) {
    key.deleted = true;
    for (auto& kv : key.subkeys) MarkDeleted(*kv.second);
}

RegistryState::RegistryState()
    : localMachine(NewRoot("HKEY_LOCAL_MACHINE")),
      currentUser(NewRoot("HKEY_CURRENT_USER")),
      users(NewRoot("HKEY_USERS")) {}

RegistryState::RegistryState(const RegistryState& other)
    : localMachine(Clone(*other.localMachine)),
      currentUser(Clone(*other.currentUser)),
      users(Clone(*other.users)) {}

RegistryState& RegistryState::operator=(const RegistryState& other) {
    if (this == &other) return *this;
    auto lm = Clone(*other.localMachine), cu = Clone(*other.currentUser), u = Clone(*other.users);
    MarkDeleted(*localMachine);
    MarkDeleted(*currentUser);
    MarkDeleted(*users);
    localMachine = lm;
    currentUser = cu;
    users = u;
    return *this;
}

RegistryState::~RegistryState() {
    for (auto* root : {&localMachine, &currentUser, &users})
        if (*root) MarkDeleted(**root);
}

RegKey* RegistryState::RootKey(RegRoot root) {
    switch (root) {
        case RegRoot::LocalMachine: return localMachine.get();
        case RegRoot::CurrentUser: return currentUser.get();
        case RegRoot::Users: return users.get();
        case RegRoot::ClassesRoot: return localMachine->MakeSubkey("SOFTWARE")->MakeSubkey("Classes");
    }
    return nullptr;
}

RegKey* RegistryState::Find(const std::string& keyPath) const {
    std::vector<std::string> names;
    RegRoot root = ParsePath(keyPath, &names);
    RegKey* key;
    if (root == RegRoot::ClassesRoot) {
        RegKey* software = localMachine->FindSubkey("SOFTWARE");
        key = software ? software->FindSubkey("Classes") : nullptr;
    } else {
        key = const_cast<RegistryState*>(this)->RootKey(root);
    }
    for (auto& n : names) {
        if (!key) return nullptr;
        key = key->FindSubkey(n);
    }
    return key;
}

RegKey* RegistryState::Make(const std::string& keyPath) {
    std::vector<std::string> names;
    RegKey* key = RootKey(ParsePath(keyPath, &names));
    for (auto& n : names) key = key->MakeSubkey(n);
    return key;
}

bool RegistryState::Exists(const std::string& keyPath) const { return Find(keyPath) != nullptr; }

void RegistryState::CreateKey(const std::string& keyPath) { Make(keyPath); }

void RegistryState::SetString(const std::string& keyPath, const std::string& name, const std::string& value,
                              uint32_t type) {
    Make(keyPath)->SetValue(name, type, value + '\0');
}

void RegistryState::SetDword(const std::string& keyPath, const std::string& name, uint32_t value) {
    Make(keyPath)->SetValue(name, kRegDword, LittleEndian(value, 4));
}

void RegistryState::SetRaw(const std::string& keyPath, const std::string& name, uint32_t type,
                           const std::string& bytes) {
    Make(keyPath)->SetValue(name, type, bytes);
}

bool RegistryState::GetRaw(const std::string& keyPath, const std::string& name, uint32_t* type,
                           std::string* bytes) const {
    RegKey* key = Find(keyPath);
    const RegValue* v = key ? key->FindValue(name) : nullptr;
    if (!v) return false;
    if (type) *type = v->type;
    if (bytes) *bytes = v->data;
    return true;
}

std::string RegistryState::GetString(const std::string& keyPath, const std::string& name) const {
    std::string bytes;
    if (!GetRaw(keyPath, name, nullptr, &bytes)) return "";
    return bytes.substr(0, bytes.find('\0'));
}

bool RegistryState::HasValue(const std::string& keyPath, const std::string& name) const {
    return GetRaw(keyPath, name, nullptr, nullptr);
}

bool RegistryState::DeleteTree(const std::string& keyPath) {
    std::vector<std::string> names;
    ParsePath(keyPath, &names);
    if (names.empty()) return false;  // a root cannot be deleted
    std::string parentPath = keyPath.substr(0, keyPath.find('\\'));
    for (size_t i = 0; i + 1 < names.size(); ++i) parentPath += "\\" + names[i];
    RegKey* parent = Find(parentPath);
    auto key = parent ? parent->SharedSubkey(names.back()) : nullptr;
    if (!key) return false;
    MarkDeleted(*key);
    parent->subkeys.erase(names.back());
    return true;
}

bool RegistryState::DeleteValue(const std::string& keyPath, const std::string& name) {
    RegKey* key = Find(keyPath);
    return key && key->EraseValue(name);
}

std::vector<std::string> RegistryState::Subkeys(const std::string& keyPath) const {
    std::vector<std::string> out;
    if (RegKey* key = Find(keyPath))
        for (auto& kv : key->subkeys) out.push_back(kv.second->name);
    return out;
}

std::vector<std::string> RegistryState::ValueNames(const std::string& keyPath) const {
    std::vector<std::string> out;
    if (RegKey* key = Find(keyPath))
        for (auto& v : key->values) out.push_back(v.name);
    return out;
}

void to_json(nlohmann::json& j, const RegistryState& s) {
    j = nlohmann::json::object();
    j[kCompleteKey] = true;
    j["HKEY_LOCAL_MACHINE"] = KeyToJson(*s.localMachine);
    j["HKEY_CURRENT_USER"] = KeyToJson(*s.currentUser);
    j["HKEY_USERS"] = KeyToJson(*s.users);
}

void from_json(const nlohmann::json& j, RegistryState& s) {
    if (!j.is_object()) throw std::invalid_argument("registry: expected an object, got " + j.dump());
    if (j.contains(kCompleteKey) && j.at(kCompleteKey).get<bool>()) s = RegistryState();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == kCompleteKey) continue;
        RegRoot root;
        if (!RootOf(it.key(), &root)) throw std::invalid_argument("registry: unknown root " + it.key());
        RegKey* key = s.RootKey(root);
        if (it.value().is_null()) {
            for (auto& kv : key->subkeys) MarkDeleted(*kv.second);
            key->subkeys.clear();
            key->values.clear();
            continue;
        }
        MergeKey(it.key(), *key, it.value());
    }
}

void SeedFresh(Machine& m, RegistryState& s) {
    // The keys the program reads or deletes below, as the machine's version lays them out.
    const bool nt = m.system.IsNT();
    const bool wide = m.system.is64Bit;
    s = RegistryState();
    std::vector<std::string> software = {"HKLM\\SOFTWARE"};
    if (wide) software.push_back("HKLM\\SOFTWARE\\WOW6432Node");
    for (const auto& root : software)
        for (const char* sub : {"Run", "RunOnce", "Uninstall"})
            s.CreateKey(root + "\\Microsoft\\Windows\\CurrentVersion\\" + sub);
    s.CreateKey("HKLM\\SOFTWARE\\Classes");
    s.CreateKey("HKCU\\Software");
    s.CreateKey("HKU\\.DEFAULT");

    const std::string print = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print";
    s.CreateKey(print + "\\Printers");
    s.CreateKey(print + "\\Monitors\\Local Port");
    if (nt) s.SetString(print + "\\Monitors\\Local Port", "Driver", "localspl.dll");
    std::vector<std::string> environments;
    if (nt && wide) environments.push_back("Windows x64");
    if (nt) environments.push_back("Windows NT x86");
    for (const auto& env : environments) {
        std::string e = print + "\\Environments\\" + env;
        s.CreateKey(e + "\\Drivers\\Version-3");
        s.SetString(e + "\\Print Processors\\winprint", "Driver", "winprint.dll");
    }
    // The environment of Windows 9x drivers: their own on 9x, kept for 9x clients on NT.
    const std::string win40 = print + "\\Environments\\Windows 4.0";
    s.CreateKey(win40 + "\\Drivers");
    if (nt)
        s.CreateKey(win40 + "\\Print Processors");
    else
        s.SetString(win40 + "\\Print Processors\\winprint", "Driver", "winprint.dll");
    if (nt) {
        s.CreateKey("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager");
        // The sections of WIN.INI that NT keeps in the user's registry.
        const std::string current = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\";
        for (const char* sub : {"Windows", "Devices", "PrinterPorts"}) s.CreateKey(current + sub);
        for (const char* name : {"load", "run"}) s.SetString(current + "Windows", name, "");
        s.SetString(current + "Windows", "NullPort", "None");
        s.SetString(current + "Windows", "Spooler", "yes");
    }
}

}  // namespace vsim
