// Profile (INI) files over the simulated file system, with the reading rules of
// Windows and the WIN.INI write cache of Windows 9x.
//
// On NT, as its IniFileMapping for win.ini says, the sections "windows", "Devices" and
// "PrinterPorts" of WIN.INI are not in the file: they are the values of the keys
// "Windows", "Devices" and "PrinterPorts" under the user's key
// "Software\Microsoft\Windows NT\CurrentVersion", one REG_SZ value an entry, read as stored (no blank
// trimming or unquoting). This holds for the profile calls without a file name and for
// the private ones that name WIN.INI of the Windows directory; the other sections stay
// in the file. Windows 9x and Win32s keep every section in the file. The list of section
// names gives the file's sections, then the mapped sections whose keys exist.
#include <cstring>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

using vsim::FileSystemState;

// One line of a profile file with the line end it had, so that a rewrite keeps
// every line it does not change byte for byte.
struct Line {
    std::string text;
    std::string eol;
};

enum class Kind { Blank, Comment, Section, Entry };

struct Parsed {
    Kind kind = Kind::Blank;
    std::string name;   // section name, or key
    std::string value;  // entry value (blanks trimmed, quotes kept)
    bool hasValue = false;  // the entry line has an "="
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back({text.substr(i), ""});
            break;
        }
        size_t eolLen = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        lines.push_back({text.substr(i, end - i), text.substr(end, eolLen)});
        i = end + eolLen;
    }
    return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) out += l.text + l.eol;
    return out;
}

Parsed Classify(const std::string& line) {
    Parsed p;
    std::string t = Trim(line);
    if (t.empty()) return p;
    if (t[0] == ';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (t[0] == '[') {
        p.kind = Kind::Section;
        size_t close = t.find(']');
        p.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return p;
    }
    p.kind = Kind::Entry;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        p.name = t;
    } else {
        p.name = Trim(t.substr(0, eq));
        p.value = Trim(t.substr(eq + 1));
        p.hasValue = true;
    }
    return p;
}

// A value in matching double or single quotes is returned without them.
std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

struct Section {
    std::string name;
    size_t header = 0;  // line index of the header
    size_t end = 0;     // line index after the section's last line
    std::vector<Parsed> entries;
    std::vector<size_t> entryLines;
};

// The sections in file order; lines before the first header belong to none.
std::vector<Section> Sections(const std::vector<Line>& lines) {
    std::vector<Section> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = Classify(lines[i].text);
        if (p.kind == Kind::Section) {
            if (!out.empty()) out.back().end = i;
            out.push_back({p.name, i, lines.size(), {}, {}});
        } else if (p.kind == Kind::Entry && !out.empty()) {
            out.back().entries.push_back(p);
            out.back().entryLines.push_back(i);
        }
    }
    return out;
}

// The first section of that name is the one Windows reads and writes.
const Section* FindSection(const std::vector<Section>& sections, const char* name) {
    for (const Section& s : sections)
        if (vsim::EqualsCi(s.name, name)) return &s;
    return nullptr;
}

int FindEntry(const Section& s, const char* key) {
    for (size_t i = 0; i < s.entries.size(); ++i)
        if (vsim::EqualsCi(s.entries[i].name, key)) return int(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Files

bool IsWinIni(const std::string& full) {
    vsim::Machine& m = vsim::Current();
    return vsim::EqualsCi(full, m.files.FullPath(vsim::FsWindowsDirectory(m) + "\\win.ini"));
}

// Where a profile file name points: a bare name is in the Windows directory,
// anything with a directory is taken as a path.
std::string ProfilePath(const char* file) {
    vsim::Machine& m = vsim::Current();
    std::string name = file ? file : "win.ini";
    if (name.find_first_of("\\/") == std::string::npos && !(name.size() >= 2 && name[1] == ':'))
        name = vsim::FsWindowsDirectory(m) + "\\" + name;
    return m.files.FullPath(name);
}

// The text the profile calls see: the cache first, then the file; "" when the
// file is missing or cannot be opened.
std::string ReadProfile(const std::string& full) {
    FileSystemState& fs = vsim::Current().files;
    auto cached = fs.profileCache.find(full);
    if (cached != fs.profileCache.end()) return cached->second;
    FileSystemState::Lookup l = fs.LookUp(full.c_str());
    if (l.error || l.entry->directory) return "";
    if (fs.ShareConflict(l.full, vsim::kOpenRead, FILE_SHARE_READ | FILE_SHARE_WRITE)) return "";
    return l.entry->content;
}

bool WriteFileText(const std::string& full, const std::string& text) {
    FileSystemState& fs = vsim::Current().files;
    FileSystemState::Lookup l = fs.LookUp(full.c_str());
    if (l.error && l.error != ERROR_FILE_NOT_FOUND) {
        SetLastError(l.error);
        return false;
    }
    if (l.entry) {
        if (l.entry->directory || (l.entry->attributes & FILE_ATTRIBUTE_READONLY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (DWORD e = fs.ShareConflict(l.full, vsim::kOpenWrite, FILE_SHARE_READ)) {
            SetLastError(e == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : e);
            return false;
        }
        l.entry->content = text;
        return true;
    }
    vsim::FsEntry& e = fs.entries[l.full];
    e = vsim::FsEntry{};
    e.content = text;
    e.attributes = FILE_ATTRIBUTE_ARCHIVE;
    fs.GiveShortName(l.full);
    return true;
}

// ---------------------------------------------------------------------------
// WIN.INI sections in the registry (NT)

const char* const kMappedSections[] = {"windows", "Devices", "PrinterPorts"};
const char kMappedRoot[] = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\";

// The registry key path that holds a section of this profile file; "" when the section
// is in the file.
std::string MappedKeyPath(const std::string& full, const char* section) {
    if (!section || !vsim::Current().system.IsNT() || !IsWinIni(full)) return "";
    if (vsim::EqualsCi(section, "windows")) return std::string(kMappedRoot) + "Windows";
    if (vsim::EqualsCi(section, "Devices")) return std::string(kMappedRoot) + "Devices";
    if (vsim::EqualsCi(section, "PrinterPorts")) return std::string(kMappedRoot) + "PrinterPorts";
    return "";
}

bool IsText(const vsim::RegValue& v) { return v.type == REG_SZ || v.type == REG_EXPAND_SZ; }

// The text of a string value, up to its first zero.
std::string ValueText(const vsim::RegValue& v) { return v.data.substr(0, v.data.find('\0')); }

// The entries of a mapped section as (name, text) pairs in the key's value order.
std::vector<std::pair<std::string, std::string>> MappedEntries(const std::string& keyPath) {
    std::vector<std::pair<std::string, std::string>> out;
    if (const vsim::RegKey* key = vsim::Current().registry.Find(keyPath))
        for (const vsim::RegValue& v : key->values)
            if (!v.name.empty() && IsText(v)) out.emplace_back(v.name, ValueText(v));
    return out;
}

// Windows 9x keeps WIN.INI writes in memory until the cache is flushed.
bool Cached(const std::string& full) { return vsim::FsIsWin9x(vsim::Current()) && IsWinIni(full); }

bool StoreProfile(const std::string& full, const std::string& text) {
    if (Cached(full)) {
        vsim::Current().files.profileCache[full] = text;
        return true;
    }
    return WriteFileText(full, text);
}

void Flush(const std::string& full) {
    FileSystemState& fs = vsim::Current().files;
    auto it = fs.profileCache.find(full);
    if (it == fs.profileCache.end()) return;
    if (WriteFileText(full, it->second)) fs.profileCache.erase(it);
}

// ---------------------------------------------------------------------------
// Results

// A single text: cut to size - 1 characters when it does not fit.
DWORD ReturnText(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    return DWORD(vsim::CopyOut(text, buffer, size));
}

// A list of texts as a multi-string. When it does not fit, the last text that
// fits in part is cut and followed by two zeros, and the result is size - 2.
DWORD ReturnList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string all;
    for (const std::string& item : items) {
        if (item.empty()) continue;
        all += item;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = 0;
        if (all.empty() && size > 1) buffer[1] = 0;
        return DWORD(all.size());
    }
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

std::string DefaultText(LPCSTR lpDefault) {
    std::string d = lpDefault ? lpDefault : "";
    while (!d.empty() && d.back() == ' ') d.pop_back();
    return d;
}

DWORD GetMappedString(const std::string& keyPath, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size) {
    auto entries = MappedEntries(keyPath);
    if (!key) {
        std::vector<std::string> keys;
        for (const auto& e : entries) keys.push_back(e.first);
        if (keys.empty()) return ReturnText(DefaultText(def), buffer, size);
        return ReturnList(keys, buffer, size);
    }
    for (const auto& e : entries)
        if (vsim::EqualsCi(e.first, key)) return ReturnText(e.second, buffer, size);
    return ReturnText(DefaultText(def), buffer, size);
}

DWORD GetString(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size, const std::string& full) {
    std::string mapped = MappedKeyPath(full, app);
    if (!mapped.empty()) return GetMappedString(mapped, key, def, buffer, size);
    std::vector<Line> lines = SplitLines(ReadProfile(full));
    std::vector<Section> sections = Sections(lines);
    if (!app) {
        std::vector<std::string> names;
        for (const Section& s : sections)
            if (MappedKeyPath(full, s.name.c_str()).empty()) names.push_back(s.name);
        for (const char* section : kMappedSections) {
            std::string keyPath = MappedKeyPath(full, section);
            if (!keyPath.empty() && vsim::Current().registry.Find(keyPath)) names.push_back(section);
        }
        return ReturnList(names, buffer, size);
    }
    const Section* s = FindSection(sections, app);
    if (!key) {
        std::vector<std::string> keys;
        if (s)
            for (const Parsed& e : s->entries)
                if (!e.name.empty()) keys.push_back(e.name);
        // A section with no keys gives the default instead.
        if (keys.empty()) return ReturnText(DefaultText(def), buffer, size);
        return ReturnList(keys, buffer, size);
    }
    int i = s ? FindEntry(*s, key) : -1;
    std::string value = i >= 0 ? Unquote(s->entries[size_t(i)].value) : DefaultText(def);
    return ReturnText(value, buffer, size);
}

BOOL WriteString(LPCSTR app, LPCSTR key, LPCSTR value, const std::string& full) {
    if (!app && !key && !value) {
        // The documented flush: the result is FALSE whatever the flush did.
        Flush(full);
        return FALSE;
    }
    if (!app) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string mapped = MappedKeyPath(full, app);
    if (!mapped.empty()) {
        vsim::RegistryState& reg = vsim::Current().registry;
        if (!key) {
            // The whole section: every entry of the key goes, the key itself stays.
            if (vsim::RegKey* k = reg.Find(mapped)) k->values.clear();
        } else if (!value) {
            if (vsim::RegKey* k = reg.Find(mapped)) k->EraseValue(key);
        } else {
            reg.SetString(mapped, key, value);
        }
        return TRUE;
    }
    std::string before = ReadProfile(full);
    std::vector<Line> lines = SplitLines(before);
    std::vector<Section> sections = Sections(lines);
    const Section* s = FindSection(sections, app);
    if (!key) {
        if (!s) return TRUE;
        lines.erase(lines.begin() + long(s->header), lines.begin() + long(s->end));
    } else if (!value) {
        int i = s ? FindEntry(*s, key) : -1;
        if (i < 0) return TRUE;
        lines.erase(lines.begin() + long(s->entryLines[size_t(i)]));
    } else if (s) {
        int i = FindEntry(*s, key);
        if (i >= 0) {
            Line& l = lines[s->entryLines[size_t(i)]];
            l.text = s->entries[size_t(i)].name + "=" + value;
        } else {
            // After the last entry of the section, or right after its header.
            size_t at = s->entryLines.empty() ? s->header : s->entryLines.back();
            if (lines[at].eol.empty()) lines[at].eol = "\r\n";
            lines.insert(lines.begin() + long(at + 1), Line{std::string(key) + "=" + value, "\r\n"});
        }
    } else {
        if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = "\r\n";
        lines.push_back({"[" + std::string(app) + "]", "\r\n"});
        lines.push_back({std::string(key) + "=" + value, "\r\n"});
    }
    std::string after = JoinLines(lines);
    if (after == before) {
        // Nothing to change; a missing file is not created for a deletion.
        return TRUE;
    }
    return StoreProfile(full, after) ? TRUE : FALSE;
}

UINT ParseInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            break;
        v = v * base + d;
    }
    return negative ? UINT(0u - v) : UINT(v);
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
    return GetString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, ProfilePath(lpFileName));
}

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize) {
    return GetString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, ProfilePath(nullptr));
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    if (!lpAppName || !lpKeyName) return UINT(nDefault);
    char buffer[256];
    DWORD n = GetString(lpAppName, lpKeyName, "", buffer, sizeof buffer, ProfilePath(lpFileName));
    if (n == 0) return UINT(nDefault);
    return ParseInt(buffer);
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, nullptr);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    if (!lpAppName) return ReturnList({}, lpReturnedString, nSize);
    std::string mapped = MappedKeyPath(ProfilePath(lpFileName), lpAppName);
    if (!mapped.empty()) {
        std::vector<std::string> items;
        for (const auto& e : MappedEntries(mapped)) items.push_back(e.first + "=" + e.second);
        return ReturnList(items, lpReturnedString, nSize);
    }
    std::vector<Line> lines = SplitLines(ReadProfile(ProfilePath(lpFileName)));
    std::vector<Section> sections = Sections(lines);
    const Section* s = FindSection(sections, lpAppName);
    std::vector<std::string> items;
    if (s)
        for (const Parsed& e : s->entries) items.push_back(e.hasValue ? e.name + "=" + e.value : e.name);
    return ReturnList(items, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
    return GetString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, ProfilePath(lpFileName));
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    return WriteString(lpAppName, lpKeyName, lpString, ProfilePath(lpFileName));
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return WriteString(lpAppName, lpKeyName, lpString, ProfilePath(nullptr));
}
