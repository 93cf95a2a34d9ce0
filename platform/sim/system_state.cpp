#include "system_state.h"

#include <cstdio>
#include <stdexcept>

#include "machine.h"

namespace vsim {

// ---- token -------------------------------------------------------------------------------

TokenGroup* TokenState::FindGroup(const std::string& sid) {
    for (auto& g : groups)
        if (EqualsCi(g.sid, sid)) return &g;
    return nullptr;
}
const TokenGroup* TokenState::FindGroup(const std::string& sid) const {
    return const_cast<TokenState*>(this)->FindGroup(sid);
}
TokenPrivilege* TokenState::FindPrivilege(const std::string& name) {
    for (auto& p : privileges)
        if (EqualsCi(p.name, name)) return &p;
    return nullptr;
}
const TokenPrivilege* TokenState::FindPrivilege(const std::string& name) const {
    return const_cast<TokenState*>(this)->FindPrivilege(name);
}

TokenState TokenPreset(const std::string& name) {
    using namespace group;
    TokenState t;
    const std::string logon = "S-1-5-5-0-241548";
    // The groups every interactive logon carries, in the order Windows lists them.
    auto common = [&](uint32_t adminAttributes, bool withAdmin, const char* integrity) {
        t.groups.push_back({"S-1-1-0", kNormal});
        t.groups.push_back({"S-1-5-114", withAdmin ? kUseForDenyOnly : kNormal});
        if (withAdmin) t.groups.push_back({"S-1-5-32-544", adminAttributes});
        t.groups.push_back({"S-1-5-32-545", kNormal});
        t.groups.push_back({"S-1-5-4", kNormal});
        t.groups.push_back({"S-1-2-1", kNormal});
        t.groups.push_back({"S-1-5-11", kNormal});
        t.groups.push_back({"S-1-5-15", kNormal});
        t.groups.push_back({"S-1-5-113", kNormal});
        t.groups.push_back({logon, kNormal | kLogonId});
        t.groups.push_back({"S-1-2-0", kNormal});
        t.groups.push_back({"S-1-5-64-10", kNormal});
        t.groups.push_back({integrity, kIntegrity | kIntegrityEnabled});
    };
    // A standard user's privileges; SeShutdownPrivilege is present but disabled.
    auto userPrivileges = [&] {
        t.privileges = {{"SeShutdownPrivilege", false},
                        {"SeChangeNotifyPrivilege", true},
                        {"SeUndockPrivilege", false},
                        {"SeIncreaseWorkingSetPrivilege", false},
                        {"SeTimeZonePrivilege", false}};
    };
    if (name == "admin") {
        common(kNormal | kOwner, true, "S-1-16-12288");
        t.groups[1].attributes = kNormal;  // local account and member of Administrators
        t.privileges = {{"SeIncreaseQuotaPrivilege", false},
                        {"SeSecurityPrivilege", false},
                        {"SeTakeOwnershipPrivilege", false},
                        {"SeLoadDriverPrivilege", false},
                        {"SeSystemProfilePrivilege", false},
                        {"SeSystemtimePrivilege", false},
                        {"SeProfileSingleProcessPrivilege", false},
                        {"SeIncreaseBasePriorityPrivilege", false},
                        {"SeCreatePagefilePrivilege", false},
                        {"SeBackupPrivilege", false},
                        {"SeRestorePrivilege", false},
                        {"SeShutdownPrivilege", false},
                        {"SeDebugPrivilege", false},
                        {"SeSystemEnvironmentPrivilege", false},
                        {"SeChangeNotifyPrivilege", true},
                        {"SeRemoteShutdownPrivilege", false},
                        {"SeUndockPrivilege", false},
                        {"SeManageVolumePrivilege", false},
                        {"SeImpersonatePrivilege", true},
                        {"SeCreateGlobalPrivilege", true},
                        {"SeIncreaseWorkingSetPrivilege", false},
                        {"SeTimeZonePrivilege", false},
                        {"SeCreateSymbolicLinkPrivilege", false}};
        t.elevated = true;
    } else if (name == "filtered-admin") {
        common(kUseForDenyOnly, true, "S-1-16-8192");
        userPrivileges();
        t.elevated = false;
    } else if (name == "user") {
        common(0, false, "S-1-16-8192");
        userPrivileges();
        t.elevated = false;
    } else {
        throw std::invalid_argument("unknown token preset '" + name + "'");
    }
    return t;
}

// ---- shell folders -----------------------------------------------------------------------

namespace {

struct CsidlEntry {
    int value;
    const char* name;
};

const CsidlEntry kCsidls[] = {
    {0x00, "CSIDL_DESKTOP"},
    {0x01, "CSIDL_INTERNET"},
    {0x02, "CSIDL_PROGRAMS"},
    {0x03, "CSIDL_CONTROLS"},
    {0x04, "CSIDL_PRINTERS"},
    {0x05, "CSIDL_PERSONAL"},
    {0x06, "CSIDL_FAVORITES"},
    {0x07, "CSIDL_STARTUP"},
    {0x08, "CSIDL_RECENT"},
    {0x09, "CSIDL_SENDTO"},
    {0x0a, "CSIDL_BITBUCKET"},
    {0x0b, "CSIDL_STARTMENU"},
    {0x0d, "CSIDL_MYMUSIC"},
    {0x0e, "CSIDL_MYVIDEO"},
    {0x10, "CSIDL_DESKTOPDIRECTORY"},
    {0x11, "CSIDL_DRIVES"},
    {0x12, "CSIDL_NETWORK"},
    {0x13, "CSIDL_NETHOOD"},
    {0x14, "CSIDL_FONTS"},
    {0x15, "CSIDL_TEMPLATES"},
    {0x16, "CSIDL_COMMON_STARTMENU"},
    {0x17, "CSIDL_COMMON_PROGRAMS"},
    {0x18, "CSIDL_COMMON_STARTUP"},
    {0x19, "CSIDL_COMMON_DESKTOPDIRECTORY"},
    {0x1a, "CSIDL_APPDATA"},
    {0x1b, "CSIDL_PRINTHOOD"},
    {0x1c, "CSIDL_LOCAL_APPDATA"},
    {0x1d, "CSIDL_ALTSTARTUP"},
    {0x1e, "CSIDL_COMMON_ALTSTARTUP"},
    {0x1f, "CSIDL_COMMON_FAVORITES"},
    {0x20, "CSIDL_INTERNET_CACHE"},
    {0x21, "CSIDL_COOKIES"},
    {0x22, "CSIDL_HISTORY"},
    {0x23, "CSIDL_COMMON_APPDATA"},
    {0x24, "CSIDL_WINDOWS"},
    {0x25, "CSIDL_SYSTEM"},
    {0x26, "CSIDL_PROGRAM_FILES"},
    {0x27, "CSIDL_MYPICTURES"},
    {0x28, "CSIDL_PROFILE"},
    {0x29, "CSIDL_SYSTEMX86"},
    {0x2a, "CSIDL_PROGRAM_FILESX86"},
    {0x2b, "CSIDL_PROGRAM_FILES_COMMON"},
    {0x2d, "CSIDL_COMMON_TEMPLATES"},
    {0x2e, "CSIDL_COMMON_DOCUMENTS"},
};

// The virtual folders: they have an item list but no file-system path.
const int kVirtualFolders[] = {0x01, 0x03, 0x04, 0x0a, 0x11, 0x12};

void SetVirtualFolders(std::map<int, std::string>& f) {
    for (int c : kVirtualFolders) f[c] = "";
}

// Windows Vista and later (and a Wine prefix): profiles under C:\users.
void VistaFolders(SystemState& s, const std::string& user) {
    auto& f = s.shellFolders;
    f.clear();
    const std::string profile = "C:\\users\\" + user;
    const std::string roaming = profile + "\\AppData\\Roaming";
    const std::string local = profile + "\\AppData\\Local";
    const std::string menu = roaming + "\\Microsoft\\Windows\\Start Menu";
    const std::string common = "C:\\ProgramData";
    const std::string commonMenu = common + "\\Microsoft\\Windows\\Start Menu";
    SetVirtualFolders(f);
    f[0x00] = profile + "\\Desktop";
    f[0x02] = menu + "\\Programs";
    f[0x05] = profile + "\\Documents";
    f[0x06] = profile + "\\Favorites";
    f[0x07] = menu + "\\Programs\\Startup";
    f[0x08] = roaming + "\\Microsoft\\Windows\\Recent";
    f[0x09] = roaming + "\\Microsoft\\Windows\\SendTo";
    f[0x0b] = menu;
    f[0x0d] = profile + "\\Music";
    f[0x0e] = profile + "\\Videos";
    f[0x10] = profile + "\\Desktop";
    f[0x13] = roaming + "\\Microsoft\\Windows\\Network Shortcuts";
    f[0x14] = s.windowsDir + "\\Fonts";
    f[0x15] = roaming + "\\Microsoft\\Windows\\Templates";
    f[0x16] = commonMenu;
    f[0x17] = commonMenu + "\\Programs";
    f[0x18] = commonMenu + "\\Programs\\Startup";
    f[0x19] = "C:\\users\\Public\\Desktop";
    f[0x1a] = roaming;
    f[0x1b] = roaming + "\\Microsoft\\Windows\\Printer Shortcuts";
    f[0x1c] = local;
    // Since Vista the alternate start-up folders are the start-up folders.
    f[0x1d] = f[0x07];
    f[0x1e] = f[0x18];
    f[0x1f] = profile + "\\Favorites";
    f[0x20] = local + "\\Microsoft\\Windows\\INetCache";
    f[0x21] = local + "\\Microsoft\\Windows\\INetCookies";
    f[0x22] = local + "\\Microsoft\\Windows\\History";
    f[0x23] = common;
    f[0x24] = s.windowsDir;
    f[0x25] = s.systemDir;
    f[0x26] = "C:\\Program Files";
    f[0x27] = profile + "\\Pictures";
    f[0x28] = profile;
    f[0x2b] = "C:\\Program Files\\Common Files";
    f[0x2d] = commonMenu.substr(0, commonMenu.size() - 11) + "\\Templates";
    f[0x2e] = "C:\\users\\Public\\Documents";
    if (s.is64Bit) {
        f[0x29] = s.windowsDir + "\\SysWOW64";
        f[0x2a] = "C:\\Program Files (x86)";
    } else {
        f[0x29] = s.systemDir;
        f[0x2a] = "C:\\Program Files";
    }
}

// Windows 2000, XP and 2003 ("Documents and Settings"); NT4 keeps profiles in the Windows directory.
void ProfileFolders(SystemState& s, const std::string& profileRoot, const std::string& user, bool nt4) {
    auto& f = s.shellFolders;
    f.clear();
    const std::string profile = profileRoot + "\\" + user;
    const std::string allUsers = profileRoot + "\\All Users";
    const std::string appData = profile + "\\Application Data";
    const std::string menu = profile + "\\Start Menu";
    const std::string commonMenu = allUsers + "\\Start Menu";
    SetVirtualFolders(f);
    f[0x00] = profile + "\\Desktop";
    f[0x02] = menu + "\\Programs";
    f[0x05] = nt4 ? profile + "\\Personal" : profile + "\\My Documents";
    f[0x06] = profile + "\\Favorites";
    f[0x07] = menu + "\\Programs\\Startup";
    f[0x08] = profile + "\\Recent";
    f[0x09] = profile + "\\SendTo";
    f[0x0b] = menu;
    f[0x10] = profile + "\\Desktop";
    f[0x13] = profile + "\\NetHood";
    f[0x14] = s.windowsDir + "\\Fonts";
    f[0x15] = profile + "\\Templates";
    f[0x16] = commonMenu;
    f[0x17] = commonMenu + "\\Programs";
    f[0x18] = commonMenu + "\\Programs\\Startup";
    f[0x19] = allUsers + "\\Desktop";
    f[0x1a] = appData;
    f[0x1b] = profile + "\\PrintHood";
    f[0x1d] = menu + "\\Programs\\Startup";
    f[0x1e] = commonMenu + "\\Programs\\Startup";
    f[0x1f] = allUsers + "\\Favorites";
    f[0x24] = s.windowsDir;
    f[0x25] = s.systemDir;
    f[0x26] = "C:\\Program Files";
    f[0x28] = profile;
    f[0x2b] = "C:\\Program Files\\Common Files";
    if (nt4) {
        f[0x20] = s.windowsDir + "\\Temporary Internet Files";
        f[0x21] = s.windowsDir + "\\Cookies";
        f[0x22] = s.windowsDir + "\\History";
    } else {
        const std::string localSettings = profile + "\\Local Settings";
        f[0x1c] = localSettings + "\\Application Data";
        f[0x20] = localSettings + "\\Temporary Internet Files";
        f[0x21] = profile + "\\Cookies";
        f[0x22] = localSettings + "\\History";
        f[0x23] = allUsers + "\\Application Data";
        f[0x27] = profile + "\\My Documents\\My Pictures";
        f[0x29] = s.systemDir;
        f[0x2a] = "C:\\Program Files";
        f[0x2d] = allUsers + "\\Templates";
        f[0x2e] = allUsers + "\\Documents";
    }
}

// Windows 95, 98 and Me without user profiles: everything under the Windows directory.
void Win9xFolders(SystemState& s) {
    auto& f = s.shellFolders;
    f.clear();
    const std::string w = s.windowsDir;
    SetVirtualFolders(f);
    f[0x00] = w + "\\Desktop";
    f[0x02] = w + "\\Start Menu\\Programs";
    f[0x05] = "C:\\My Documents";
    f[0x06] = w + "\\Favorites";
    f[0x07] = w + "\\Start Menu\\Programs\\StartUp";
    f[0x08] = w + "\\Recent";
    f[0x09] = w + "\\SendTo";
    f[0x0b] = w + "\\Start Menu";
    f[0x10] = w + "\\Desktop";
    f[0x13] = w + "\\NetHood";
    f[0x14] = w + "\\FONTS";
    f[0x15] = w + "\\ShellNew";
    f[0x1a] = w + "\\Application Data";
    f[0x1b] = w + "\\PrintHood";
    f[0x20] = w + "\\Temporary Internet Files";
    f[0x21] = w + "\\Cookies";
    f[0x22] = w + "\\History";
    f[0x24] = w;
    f[0x25] = s.systemDir;
    f[0x26] = "C:\\Program Files";
}

struct VersionPreset {
    const char* name;
    uint32_t major, minor, build, platform;
    const char* csd;
    uint16_t spMajor;
    uint8_t productType;
};

const VersionPreset kPresets[] = {
    {"Win32s", 3, 10, 0, 0, "Win32s 1.30", 0, 0},
    {"95", 4, 0, 0x040003B6, 1, "", 0, 0},
    {"98", 4, 10, 0x040A08AE, 1, " A ", 0, 0},
    {"Me", 4, 90, 0x045A0BB8, 1, " ", 0, 0},
    {"NT3", 3, 51, 1057, 2, "Service Pack 5", 5, 1},
    {"NT4", 4, 0, 1381, 2, "Service Pack 6", 6, 1},
    {"2000", 5, 0, 2195, 2, "Service Pack 4", 4, 1},
    {"XP", 5, 1, 2600, 2, "Service Pack 3", 3, 1},
    {"2003", 5, 2, 3790, 2, "Service Pack 2", 2, 3},
    {"Vista", 6, 0, 6002, 2, "Service Pack 2", 2, 1},
    {"7", 6, 1, 7601, 2, "Service Pack 1", 1, 1},
    {"8", 6, 2, 9200, 2, "", 0, 1},
    {"10", 10, 0, 19045, 2, "", 0, 1},
};

const VersionPreset* FindPreset(const std::string& name) {
    for (const auto& p : kPresets)
        if (EqualsCi(name, p.name)) return &p;
    return nullptr;
}

void OldMachineMemory(MemoryFigures& m, uint64_t ram) {
    m.memoryLoad = 45;
    m.totalPhys = ram;
    m.availPhys = ram / 2;
    m.totalPageFile = ram * 2;
    m.availPageFile = ram * 3 / 2;
    m.totalVirtual = 2147352576ull;  // 2 GB less the guard regions
    m.availVirtual = 2100000768ull;
}

void DefaultPath(SystemState& s) {
    s.path = {s.systemDir, s.windowsDir};
    if (s.NtAtLeast(5)) s.path.push_back(s.systemDir + "\\Wbem");
}

}  // namespace

std::string CsidlName(int csidl) {
    for (const auto& e : kCsidls)
        if (e.value == csidl) return e.name;
    return "CSIDL_" + std::to_string(csidl);
}

int CsidlFromName(const std::string& name) {
    for (const auto& e : kCsidls)
        if (EqualsCi(name, e.name)) return e.value;
    std::string digits = StartsWithCi(name, "CSIDL_") ? name.substr(6) : name;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

const std::vector<std::string>& VersionPresetNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& p : kPresets) v.push_back(p.name);
        return v;
    }();
    return names;
}

void SelectVersion(SystemState& s, const std::string& version) {
    const VersionPreset* p = FindPreset(version);
    if (!p) throw std::invalid_argument("unknown Windows version preset '" + version + "'");
    s.preset = version;
    VersionRecord& v = s.version;
    v = VersionRecord{};
    v.dwMajorVersion = p->major;
    v.dwMinorVersion = p->minor;
    v.dwBuildNumber = p->build;
    v.dwPlatformId = p->platform;
    v.szCSDVersion = p->csd;
    v.wServicePackMajor = p->spMajor;
    v.wProductType = p->productType;
    v.wSuiteMask = p->platform == 2 && p->major >= 5 ? 0x0100 : 0;
    v.available = true;

    const bool nt = p->platform == 2;
    const bool vistaOrLater = nt && p->major >= 6;
    s.is64Bit = vistaOrLater;
    s.wow64 = false;
    s.processorArchitecture = s.is64Bit ? 9 : 0;
    s.numberOfProcessors = vistaOrLater ? 4 : 1;
    s.memory = MemoryFigures{};
    if (!s.is64Bit) OldMachineMemory(s.memory, vistaOrLater || p->major == 5 ? 1073741824ull : 134217728ull);
    s.computerName = vistaOrLater ? "DESKTOP-VUINST" : "VUINST-PC";
    s.mscmsAvailable = true;
    s.setupapi.available = true;
    s.token = TokenPreset("admin");

    if (!nt) {
        s.windowsDir = "C:\\WINDOWS";
        s.systemDir = "C:\\WINDOWS\\SYSTEM";
        s.tempDir = "C:\\WINDOWS\\TEMP\\";
        if (p->platform == 0) {
            s.shellFolders.clear();  // Win32s has no shell folders
            s.mscmsAvailable = false;
            s.setupapi.available = false;
        } else {
            Win9xFolders(s);
            // Colour management and SetupAPI arrived with Windows 98.
            if (p->minor == 0) {
                s.mscmsAvailable = false;
                s.setupapi.available = false;
            }
        }
    } else if (p->major <= 4) {
        s.windowsDir = "C:\\WINNT";
        s.systemDir = "C:\\WINNT\\system32";
        s.tempDir = "C:\\TEMP\\";
        ProfileFolders(s, s.windowsDir + "\\Profiles", "user", true);
        s.mscmsAvailable = false;
        if (p->major == 3) s.setupapi.available = false;
    } else if (p->major == 5) {
        s.windowsDir = p->minor == 0 ? "C:\\WINNT" : "C:\\WINDOWS";
        s.systemDir = s.windowsDir + "\\system32";
        s.tempDir = "C:\\DOCUME~1\\user\\LOCALS~1\\Temp\\";
        ProfileFolders(s, "C:\\Documents and Settings", "user", false);
    } else {
        s.windowsDir = "C:\\windows";
        s.systemDir = "C:\\windows\\system32";
        s.tempDir = "C:\\users\\user\\AppData\\Local\\Temp\\";
        VistaFolders(s, "user");
    }
    DefaultPath(s);
    // The system's own libraries carry the system's version.
    s.fileVersions.clear();
    s.fileVersions[s.systemDir + "\\kernel32.dll"] = std::to_string(p->major) + "." + std::to_string(p->minor) + "." +
                                                   std::to_string(p->build & 0xFFFF) + ".0";
}

bool SystemState::IsAdministrator() const {
    if (!IsNT()) return true;
    const TokenGroup* g = token.FindGroup("S-1-5-32-544");
    return g && (g->attributes & group::kEnabled) && !(g->attributes & group::kUseForDenyOnly);
}

std::string SystemState::ProgramDir() const {
    size_t pos = modulePath.find_last_of("\\/");
    return pos == std::string::npos ? std::string() : modulePath.substr(0, pos + 1);
}

void SeedFresh(Machine&, SystemState& s) {
    s = SystemState{};
    SelectVersion(s, "10");
}

std::unique_ptr<Machine> FreshMachine(const std::string& version) { return Machine::Fresh(version); }

bool ParseSid(const std::string& text, uint8_t& revision, uint64_t& authority, std::vector<uint32_t>& subs) {
    if (!StartsWithCi(text, "S-")) return false;
    auto parts = Split(text.substr(2), '-');
    if (parts.size() < 2 || parts.size() > 17) return false;
    auto number = [](const std::string& p, uint64_t limit, uint64_t& out) {
        if (p.empty() || p.size() > 20) return false;
        uint64_t v = 0;
        if (p.size() > 2 && (p[0] == '0') && (p[1] == 'x' || p[1] == 'X')) {
            for (size_t i = 2; i < p.size(); ++i) {
                char c = AsciiLower(p[i]);
                int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (d < 0 || v > (limit >> 4)) return false;
                v = v * 16 + uint64_t(d);
            }
        } else {
            for (char c : p) {
                if (c < '0' || c > '9') return false;
                v = v * 10 + uint64_t(c - '0');
                if (v > limit) return false;
            }
        }
        if (v > limit) return false;
        out = v;
        return true;
    };
    uint64_t v;
    if (!number(parts[0], 255, v)) return false;
    revision = uint8_t(v);
    if (!number(parts[1], 0xFFFFFFFFFFFFull, authority)) return false;
    subs.clear();
    for (size_t i = 2; i < parts.size(); ++i) {
        if (!number(parts[i], 0xFFFFFFFFull, v)) return false;
        subs.push_back(uint32_t(v));
    }
    return true;
}

// ---- JSON --------------------------------------------------------------------------------

namespace {

using nlohmann::json;

const std::pair<uint32_t, const char*> kGroupBits[] = {
    {group::kMandatory, "SE_GROUP_MANDATORY"},
    {group::kEnabledByDefault, "SE_GROUP_ENABLED_BY_DEFAULT"},
    {group::kEnabled, "SE_GROUP_ENABLED"},
    {group::kOwner, "SE_GROUP_OWNER"},
    {group::kUseForDenyOnly, "SE_GROUP_USE_FOR_DENY_ONLY"},
    {group::kIntegrity, "SE_GROUP_INTEGRITY"},
    {group::kIntegrityEnabled, "SE_GROUP_INTEGRITY_ENABLED"},
    {group::kResource, "SE_GROUP_RESOURCE"},
    {group::kLogonId, "SE_GROUP_LOGON_ID"},
};

std::string AttributesText(uint32_t a) {
    std::string out;
    for (const auto& [bit, name] : kGroupBits) {
        if ((a & bit) == bit) {
            if (!out.empty()) out += "|";
            out += name;
            a &= ~bit;
        }
    }
    if (a) {
        char hex[16];
        snprintf(hex, sizeof hex, "0x%X", a);
        if (!out.empty()) out += "|";
        out += hex;
    }
    return out;
}

uint32_t AttributesFrom(const json& j) {
    if (j.is_number()) return j.get<uint32_t>();
    uint32_t a = 0;
    for (const auto& piece : Split(j.get<std::string>(), '|')) {
        std::string name = piece;
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.empty()) continue;
        bool known = false;
        for (const auto& [bit, n] : kGroupBits)
            if (EqualsCi(name, n)) a |= bit, known = true;
        if (!known) a |= uint32_t(std::stoul(name, nullptr, 0));
    }
    return a;
}

json Optional(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }
std::optional<std::string> OptionalFrom(const json& j) {
    if (j.is_null()) return std::nullopt;
    return j.get<std::string>();
}

template <class T>
void Get(const json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null()) out = it->get<T>();
}

}  // namespace

void to_json(nlohmann::json& j, const SystemState& s) {
    const VersionRecord& v = s.version;
    j = json::object();
    j["version"] = {{"dwMajorVersion", v.dwMajorVersion},
                    {"dwMinorVersion", v.dwMinorVersion},
                    {"dwBuildNumber", v.dwBuildNumber},
                    {"dwPlatformId", v.dwPlatformId},
                    {"szCSDVersion", v.szCSDVersion},
                    {"wServicePackMajor", v.wServicePackMajor},
                    {"wServicePackMinor", v.wServicePackMinor},
                    {"wSuiteMask", v.wSuiteMask},
                    {"wProductType", v.wProductType},
                    {"available", v.available}};
    j["is64Bit"] = s.is64Bit;
    j["wow64"] = s.wow64;
    j["processorArchitecture"] = s.processorArchitecture;
    j["numberOfProcessors"] = s.numberOfProcessors;
    j["computerName"] = s.computerName;
    j["ansiCodePage"] = s.ansiCodePage;
    j["bootTimeMs"] = s.bootTimeMs;
    j["memory"] = {{"memoryLoad", s.memory.memoryLoad},       {"totalPhys", s.memory.totalPhys},
                   {"availPhys", s.memory.availPhys},         {"totalPageFile", s.memory.totalPageFile},
                   {"availPageFile", s.memory.availPageFile}, {"totalVirtual", s.memory.totalVirtual},
                   {"availVirtual", s.memory.availVirtual}};
    j["windowsDir"] = s.windowsDir;
    j["systemDir"] = s.systemDir;
    j["tempDir"] = s.tempDir;
    j["path"] = s.path;
    json folders = json::object();
    for (const auto& [csidl, path] : s.shellFolders) folders[CsidlName(csidl)] = path;
    j["shellFolders"] = folders;
    j["modulePath"] = s.modulePath;
    j["commandLine"] = s.commandLine;
    j["processId"] = s.processId;
    j["programFileVersion"] = s.programFileVersion;
    json versions = json::object();
    for (const auto& [path, version] : s.fileVersions) versions[path] = version;
    j["fileVersions"] = versions;

    json groups = json::object();
    for (const auto& g : s.token.groups) groups[g.sid] = AttributesText(g.attributes);
    json privileges = json::object();
    for (const auto& p : s.token.privileges) privileges[p.name] = p.enabled ? "enabled" : "disabled";
    j["token"] = {{"user", s.token.user}, {"groups", groups}, {"privileges", privileges}, {"elevated", s.token.elevated}};

    json restarts = json::array();
    for (const auto& r : s.restartRequests) restarts.push_back({{"flags", r.flags}, {"reason", r.reason}});
    j["restartRequests"] = restarts;

    json started = json::array();
    for (const auto& p : s.processesStarted)
        started.push_back({{"applicationName", Optional(p.applicationName)},
                           {"commandLine", Optional(p.commandLine)},
                           {"currentDirectory", Optional(p.currentDirectory)},
                           {"program", p.program},
                           {"creationFlags", p.creationFlags}});
    j["processesStarted"] = started;

    json programs = json::object();
    for (const auto& [name, b] : s.programs)
        programs[name] = {{"exitCode", b.exitCode}, {"runningChecks", b.runningChecks}, {"exists", b.exists}};
    j["programs"] = programs;

    json libraries = json::object();
    for (const auto& [name, lib] : s.libraries) {
        json exports = json::array();
        for (const auto& e : lib.exports) exports.push_back(e.first);
        json calls = json::array();
        for (const auto& c : lib.calls)
            calls.push_back({{"export", c.exportName},
                             {"window", c.window},
                             {"instance", c.instance},
                             {"text", Optional(c.text)},
                             {"value", c.value}});
        libraries[name] = {{"exports", exports}, {"calls", calls}};
    }
    j["libraries"] = libraries;

    json infCalls = json::array();
    for (const auto& c : s.setupapi.calls)
        infCalls.push_back({{"infName", c.infName}, {"flags", c.flags}, {"result", c.result}});
    j["setupapi"] = {{"available", s.setupapi.available}, {"infsInUse", s.setupapi.infsInUse}, {"calls", infCalls}};
    j["mscmsAvailable"] = s.mscmsAvailable;
    j["tickCount"] = s.tickCount;
    j["tickStep"] = s.tickStep;
    j["debugOutput"] = s.debugOutput;
}

void from_json(const nlohmann::json& j, SystemState& s) {
    if (!j.is_object()) throw std::invalid_argument("system: an object is expected");
    if (j.contains("preset")) SelectVersion(s, j.at("preset").get<std::string>());
    if (j.contains("version")) {
        const json& v = j.at("version");
        Get(v, "dwMajorVersion", s.version.dwMajorVersion);
        Get(v, "dwMinorVersion", s.version.dwMinorVersion);
        Get(v, "dwBuildNumber", s.version.dwBuildNumber);
        Get(v, "dwPlatformId", s.version.dwPlatformId);
        Get(v, "szCSDVersion", s.version.szCSDVersion);
        Get(v, "wServicePackMajor", s.version.wServicePackMajor);
        Get(v, "wServicePackMinor", s.version.wServicePackMinor);
        Get(v, "wSuiteMask", s.version.wSuiteMask);
        Get(v, "wProductType", s.version.wProductType);
        Get(v, "available", s.version.available);
    }
    Get(j, "is64Bit", s.is64Bit);
    Get(j, "wow64", s.wow64);
    Get(j, "processorArchitecture", s.processorArchitecture);
    Get(j, "numberOfProcessors", s.numberOfProcessors);
    Get(j, "computerName", s.computerName);
    Get(j, "ansiCodePage", s.ansiCodePage);
    Get(j, "bootTimeMs", s.bootTimeMs);
    if (j.contains("memory")) {
        const json& m = j.at("memory");
        Get(m, "memoryLoad", s.memory.memoryLoad);
        Get(m, "totalPhys", s.memory.totalPhys);
        Get(m, "availPhys", s.memory.availPhys);
        Get(m, "totalPageFile", s.memory.totalPageFile);
        Get(m, "availPageFile", s.memory.availPageFile);
        Get(m, "totalVirtual", s.memory.totalVirtual);
        Get(m, "availVirtual", s.memory.availVirtual);
    }
    Get(j, "windowsDir", s.windowsDir);
    Get(j, "systemDir", s.systemDir);
    Get(j, "tempDir", s.tempDir);
    Get(j, "path", s.path);
    if (j.contains("shellFolders")) {
        for (auto it = j.at("shellFolders").begin(); it != j.at("shellFolders").end(); ++it) {
            int csidl = CsidlFromName(it.key());
            if (csidl < 0) throw std::invalid_argument("system.shellFolders: unknown folder " + it.key());
            if (it->is_null())
                s.shellFolders.erase(csidl);
            else
                s.shellFolders[csidl] = it->get<std::string>();
        }
    }
    Get(j, "modulePath", s.modulePath);
    Get(j, "commandLine", s.commandLine);
    Get(j, "processId", s.processId);
    Get(j, "programFileVersion", s.programFileVersion);
    if (j.contains("fileVersions")) {
        for (auto it = j.at("fileVersions").begin(); it != j.at("fileVersions").end(); ++it) {
            if (it->is_null())
                s.fileVersions.erase(it.key());
            else
                s.fileVersions[it.key()] = it->get<std::string>();
        }
    }

    if (j.contains("token")) {
        const json& t = j.at("token");
        if (t.contains("preset")) s.token = TokenPreset(t.at("preset").get<std::string>());
        Get(t, "user", s.token.user);
        Get(t, "elevated", s.token.elevated);
        if (t.contains("groups")) {
            for (auto it = t.at("groups").begin(); it != t.at("groups").end(); ++it) {
                auto& groups = s.token.groups;
                if (it->is_null()) {
                    for (size_t i = 0; i < groups.size(); ++i)
                        if (EqualsCi(groups[i].sid, it.key())) groups.erase(groups.begin() + long(i)), --i;
                } else if (TokenGroup* g = s.token.FindGroup(it.key())) {
                    g->attributes = AttributesFrom(*it);
                } else {
                    groups.push_back({it.key(), AttributesFrom(*it)});
                }
            }
        }
        if (t.contains("privileges")) {
            for (auto it = t.at("privileges").begin(); it != t.at("privileges").end(); ++it) {
                auto& privileges = s.token.privileges;
                if (it->is_null()) {
                    for (size_t i = 0; i < privileges.size(); ++i)
                        if (EqualsCi(privileges[i].name, it.key())) privileges.erase(privileges.begin() + long(i)), --i;
                    continue;
                }
                bool enabled = it->is_boolean() ? it->get<bool>() : EqualsCi(it->get<std::string>(), "enabled");
                if (TokenPrivilege* p = s.token.FindPrivilege(it.key()))
                    p->enabled = enabled;
                else
                    privileges.push_back({it.key(), enabled});
            }
        }
    }

    if (j.contains("restartRequests")) {
        s.restartRequests.clear();
        for (const auto& r : j.at("restartRequests")) {
            RestartRequest req;
            Get(r, "flags", req.flags);
            Get(r, "reason", req.reason);
            s.restartRequests.push_back(req);
        }
    }
    if (j.contains("processesStarted")) {
        s.processesStarted.clear();
        for (const auto& p : j.at("processesStarted")) {
            ProcessStart ps;
            if (p.contains("applicationName")) ps.applicationName = OptionalFrom(p.at("applicationName"));
            if (p.contains("commandLine")) ps.commandLine = OptionalFrom(p.at("commandLine"));
            if (p.contains("currentDirectory")) ps.currentDirectory = OptionalFrom(p.at("currentDirectory"));
            Get(p, "program", ps.program);
            Get(p, "creationFlags", ps.creationFlags);
            s.processesStarted.push_back(ps);
        }
    }
    if (j.contains("programs")) {
        for (auto it = j.at("programs").begin(); it != j.at("programs").end(); ++it) {
            if (it->is_null()) {
                s.programs.erase(it.key());
                continue;
            }
            ProgramBehaviour& b = s.programs[it.key()];
            Get(*it, "exitCode", b.exitCode);
            Get(*it, "runningChecks", b.runningChecks);
            Get(*it, "exists", b.exists);
        }
    }
    if (j.contains("libraries")) {
        for (auto it = j.at("libraries").begin(); it != j.at("libraries").end(); ++it) {
            if (it->is_null()) {
                s.libraries.erase(it.key());
                continue;
            }
            LibraryState& lib = s.libraries[it.key()];
            if (it->contains("exports"))
                for (const auto& e : it->at("exports")) lib.exports.emplace(e.get<std::string>(), ExportAction{});
            if (it->contains("calls")) {
                lib.calls.clear();
                for (const auto& c : it->at("calls")) {
                    LibraryCall call;
                    Get(c, "export", call.exportName);
                    Get(c, "window", call.window);
                    Get(c, "instance", call.instance);
                    if (c.contains("text")) call.text = OptionalFrom(c.at("text"));
                    Get(c, "value", call.value);
                    lib.calls.push_back(call);
                }
            }
        }
    }
    if (j.contains("setupapi")) {
        const json& a = j.at("setupapi");
        Get(a, "available", s.setupapi.available);
        Get(a, "infsInUse", s.setupapi.infsInUse);
        if (a.contains("calls")) {
            s.setupapi.calls.clear();
            for (const auto& c : a.at("calls")) {
                InfUninstallCall call;
                Get(c, "infName", call.infName);
                Get(c, "flags", call.flags);
                Get(c, "result", call.result);
                s.setupapi.calls.push_back(call);
            }
        }
    }
    Get(j, "mscmsAvailable", s.mscmsAvailable);
    Get(j, "tickCount", s.tickCount);
    Get(j, "tickStep", s.tickStep);
    Get(j, "debugOutput", s.debugOutput);
}

}  // namespace vsim
