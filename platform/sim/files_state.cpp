#include "files_state.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

#include "machine.h"
#include "shell_link.h"

namespace vsim {

// ---------------------------------------------------------------------------
// Path text

static bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string AbsolutePathText(const std::string& path, const std::string& currentDirectory) {
    if (path.empty()) return "";
    std::string p = path;
    std::replace(p.begin(), p.end(), '/', '\\');
    // UNC and device paths do not exist on the simulated machine.
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return "";

    std::string drive;
    std::string rest;
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':') {
        drive = p.substr(0, 2);
        rest = p.substr(2);
        if (rest.empty() || rest[0] != '\\') {
            // Drive-relative: the current directory when it is on that drive.
            bool sameDrive = currentDirectory.size() >= 2 && AsciiLower(currentDirectory[0]) == AsciiLower(p[0]);
            std::string base = sameDrive ? currentDirectory.substr(2) : "\\";
            if (base.empty() || base.back() != '\\') base += '\\';
            rest = base + rest;
        }
    } else if (p[0] == '\\') {
        drive = currentDirectory.substr(0, 2);
        rest = p;
    } else {
        if (currentDirectory.size() < 2) return "";
        drive = currentDirectory.substr(0, 2);
        std::string base = currentDirectory.substr(2);
        if (base.empty() || base.back() != '\\') base += '\\';
        rest = base + p;
    }

    bool trailing = !rest.empty() && rest.back() == '\\';
    std::vector<std::string> parts;
    for (const std::string& piece : Split(rest, '\\')) {
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(piece);
    }
    if (!trailing && !parts.empty()) {
        // Windows drops trailing dots and blanks of the last name ("a.txt." is "a.txt").
        std::string& last = parts.back();
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
        if (last.empty()) parts.pop_back();
    }
    std::string out = drive + "\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    if (trailing && !parts.empty()) out += '\\';
    return out;
}

// ---------------------------------------------------------------------------
// Short names

namespace {
// Characters a long name may hold that an 8.3 name may not.
bool NotInShortNames(char c) { return c == ' ' || std::strchr("+,;=[]", c) != nullptr; }
}  // namespace

bool IsShortNameText(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    if (dot == 0 || (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos)) return false;
    size_t baseLen = dot == std::string::npos ? name.size() : dot;
    size_t extLen = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (baseLen > 8 || extLen > 3 || (dot != std::string::npos && extLen == 0)) return false;
    for (char c : name)
        if ((unsigned char)c < 32 || NotInShortNames(c)) return false;
    return true;
}

namespace {
// MakeShortName with the names taken given by a test (a folder's whole list of
// names is looked up once per candidate).
template <typename IsTaken>
std::string MakeShortNameIf(const std::string& longName, const IsTaken& isTaken) {
    std::string name = ToUpper(longName);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    size_t lead = name.find_first_not_of('.');
    name = lead == std::string::npos ? std::string() : name.substr(lead);
    size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    base.erase(std::remove(base.begin(), base.end(), '.'), base.end());
    for (std::string* part : {&base, &ext})
        for (char& c : *part)
            if (NotInShortNames(c) || (unsigned char)c < 32) c = '_';
    if (base.empty()) base = "_";
    if (ext.size() > 3) ext.resize(3);
    for (unsigned n = 1;; ++n) {
        std::string suffix = "~" + std::to_string(n);
        std::string candidate = base.substr(0, std::min(base.size(), 8 - suffix.size())) + suffix;
        if (!ext.empty()) candidate += "." + ext;
        if (!isTaken(candidate)) return candidate;
    }
}

// Names taken in a folder, in upper case (candidates are upper case already).
class TakenNames {
public:
    void Add(const std::string& name) { m_names.insert(ToUpper(name)); }
    bool operator()(const std::string& candidate) const { return m_names.count(ToUpper(candidate)) > 0; }

private:
    std::unordered_set<std::string> m_names;
};
}  // namespace

std::string MakeShortName(const std::string& longName, const std::vector<std::string>& taken) {
    return MakeShortNameIf(longName, [&](const std::string& candidate) {
        for (const std::string& t : taken)
            if (EqualsCi(t, candidate)) return true;
        return false;
    });
}

namespace {
// Sorts names in the order NTFS returns them: by their upper-case forms, names
// equal in upper case in their present order.
void SortAsListed(std::vector<std::string>& names) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) keys.emplace_back(ToUpper(names[i]), i);
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const auto& k : keys) sorted.push_back(std::move(names[k.second]));
    names.swap(sorted);
}

// Calls visit(iterator) for each entry directly in the folder whose path with a
// trailing backslash is prefix, in the map's order, until visit returns true. The
// entries below a child are stepped over at once: they all sort before the child's
// path followed by "]", which comes right after "\" in upper and lower case alike.
template <typename Entries, typename Visit>
void ForEachChild(Entries& entries, const std::string& prefix, const Visit& visit) {
    for (auto it = entries.lower_bound(prefix); it != entries.end() && StartsWithCi(it->first, prefix);) {
        const size_t slash = it->first.find('\\', prefix.size());
        if (slash == std::string::npos) {
            if (it->first.size() > prefix.size() && visit(it)) return;
            ++it;
        } else {
            it = entries.lower_bound(it->first.substr(0, slash) + "]");
        }
    }
}

// The names directly in each directory, in the order of FileSystemState::List.
std::map<std::string, std::vector<std::string>, CiLess> ChildrenByDirectory(
    const std::map<std::string, FsEntry, CiLess>& entries) {
    std::map<std::string, std::vector<std::string>, CiLess> out;
    // Entries arrive in path order, so a folder's names come in one run after the
    // folder itself has been seen; the last folder found is tried first.
    auto last = out.end();
    for (const auto& kv : entries) {
        std::string parent = FileSystemState::ParentOf(kv.first);
        if (parent.empty()) continue;
        if (last == out.end() || !EqualsCi(last->first, parent)) last = out.try_emplace(parent).first;
        last->second.push_back(FileSystemState::NameOf(kv.first));
    }
    for (auto& [dir, names] : out) SortAsListed(names);
    return out;
}

std::string Child(const std::string& dir, const std::string& name) {
    return (dir.back() == '\\' ? dir : dir + "\\") + name;
}
}  // namespace

void FileSystemState::GiveShortName(const std::string& fullPath) {
    auto it = entries.find(fullPath);
    if (it == entries.end()) return;
    it->second.shortName.clear();
    const std::string name = NameOf(it->first);
    if (!shortNames || AsciiUpper(it->first[0]) != AsciiUpper(systemDrive) || name.empty() || IsShortNameText(name))
        return;
    TakenNames taken;
    const std::string parent = ParentOf(it->first);
    for (const std::string& sibling : List(parent)) {
        if (EqualsCi(sibling, name)) continue;
        taken.Add(sibling);
        auto e = entries.find(Child(parent, sibling));
        if (e != entries.end() && !e->second.shortName.empty()) taken.Add(e->second.shortName);
    }
    it->second.shortName = MakeShortNameIf(name, taken);
}

void FileSystemState::RenameAllShort(const std::vector<std::string>& kept) {
    const std::set<std::string, CiLess> keptSet(kept.begin(), kept.end());
    auto isKept = [&](const std::string& path) { return keptSet.count(path) > 0; };
    for (const auto& [dir, names] : ChildrenByDirectory(entries)) {
        const bool makes = shortNames && AsciiUpper(dir[0]) == AsciiUpper(systemDrive);
        TakenNames taken;
        for (const std::string& name : names) {
            if (IsShortNameText(name)) taken.Add(name);
            const std::string path = Child(dir, name);
            if (isKept(path) && !entries.at(path).shortName.empty()) taken.Add(entries.at(path).shortName);
        }
        for (const std::string& name : names) {
            const std::string path = Child(dir, name);
            if (isKept(path)) continue;
            FsEntry& e = entries.at(path);
            e.shortName.clear();
            if (!makes || IsShortNameText(name)) continue;
            e.shortName = MakeShortNameIf(name, taken);
            taken.Add(e.shortName);
        }
    }
}

std::string FileSystemState::ShortNameOf(const std::string& fullPath) const {
    auto it = entries.find(fullPath);
    if (it == entries.end()) return NameOf(fullPath);
    return it->second.shortName.empty() ? NameOf(it->first) : it->second.shortName;
}

std::string FileSystemState::FullPath(const std::string& path) const {
    std::string abs = AbsolutePathText(path, currentDirectory);
    if (abs.empty()) return "";
    if (abs.size() > 3 && abs.back() == '\\') abs.pop_back();
    abs[0] = AsciiUpper(abs[0]);
    // Existing components keep the case they were created with.
    std::string out = abs.substr(0, 3);
    auto root = entries.find(out);
    if (root != entries.end()) out = root->first;
    if (abs.size() == 3) return out;
    for (const std::string& name : Split(abs.substr(3), '\\')) {
        std::string candidate = (out.back() == '\\' ? out : out + "\\") + name;
        auto it = entries.find(candidate);
        if (it != entries.end()) {
            out = it->first;
            continue;
        }
        // A name given in its short form stands for the entry that has it.
        if (IsShortNameText(name)) {
            std::string prefix = out.back() == '\\' ? out : out + "\\";
            ForEachChild(entries, prefix, [&](auto c) {
                if (!EqualsCi(c->second.shortName, name)) return false;
                candidate = c->first;
                return true;
            });
        }
        out = candidate;
    }
    return out;
}

std::string FileSystemState::ParentOf(const std::string& fullPath) {
    if (fullPath.size() <= 3) return "";
    size_t pos = fullPath.find_last_of('\\');
    if (pos == std::string::npos) return "";
    if (pos <= 2) return fullPath.substr(0, 3);
    return fullPath.substr(0, pos);
}

std::string FileSystemState::NameOf(const std::string& fullPath) {
    if (fullPath.size() <= 3) return "";
    size_t pos = fullPath.find_last_of('\\');
    return pos == std::string::npos ? fullPath : fullPath.substr(pos + 1);
}

// ---------------------------------------------------------------------------
// Lookups as the file functions make them

namespace {
// Windows error codes of the lookups.
constexpr uint32_t kErrFileNotFound = 2;
constexpr uint32_t kErrPathNotFound = 3;
constexpr uint32_t kErrAccessDenied = 5;
constexpr uint32_t kErrSharingViolation = 32;
constexpr uint32_t kErrInvalidName = 123;
constexpr uint32_t kErrFilenameExcedRange = 206;
// The ANSI functions convert a name into a buffer of MAX_PATH + 1 characters.
constexpr size_t kMaxAnsiPathText = 260;
constexpr size_t kMaxFullPath = 259;
constexpr size_t kMaxComponent = 255;
}  // namespace

FileSystemState::Lookup FileSystemState::LookUp(const char* path) {
    Lookup r;
    if (!path || !*path) {
        r.error = kErrPathNotFound;
        return r;
    }
    std::string text = path;
    if (text.size() > kMaxAnsiPathText) {
        r.error = kErrFilenameExcedRange;
        return r;
    }
    std::string abs = AbsolutePathText(text, currentDirectory);
    if (abs.empty()) {
        r.error = kErrPathNotFound;
        return r;
    }
    r.trailingBackslash = abs.size() > 3 && abs.back() == '\\';
    std::string body = abs.substr(3);
    if (r.trailingBackslash) body.pop_back();
    std::vector<std::string> names;
    if (!body.empty()) names = Split(body, '\\');
    for (const std::string& name : names) {
        if (name.size() > kMaxComponent) {
            r.error = kErrInvalidName;
            return r;
        }
        for (char c : name)
            if ((unsigned char)c < 32 || std::strchr("<>\"|:*?", c)) {
                r.error = kErrInvalidName;
                return r;
            }
    }
    r.full = FullPath(abs);
    if (r.full.size() > kMaxFullPath) {
        r.error = kErrPathNotFound;
        return r;
    }
    // Every directory on the way must exist.
    std::string dir = r.full.substr(0, 3);
    auto root = entries.find(dir);
    if (root == entries.end()) {
        r.error = kErrPathNotFound;
        return r;
    }
    if (names.empty()) {
        r.entry = &root->second;
        return r;
    }
    // The components as they resolved (short names turned into long ones).
    const std::vector<std::string> resolved = Split(r.full.substr(3), '\\');
    for (size_t i = 0; i + 1 < resolved.size(); ++i) {
        dir = (dir.back() == '\\' ? dir : dir + "\\") + resolved[i];
        auto it = entries.find(dir);
        if (it == entries.end() || !it->second.directory) {
            r.error = kErrPathNotFound;
            return r;
        }
    }
    auto it = entries.find(r.full);
    if (it == entries.end()) {
        r.error = kErrFileNotFound;
        return r;
    }
    if (r.trailingBackslash && !it->second.directory) {
        r.error = kErrInvalidName;
        return r;
    }
    r.entry = &it->second;
    return r;
}

uint32_t FileSystemState::ShareConflict(const std::string& fullPath, uint32_t access, uint32_t share) const {
    auto it = entries.find(fullPath);
    if (it != entries.end()) {
        const std::string& how = it->second.inUse;
        if (how == "open" && access) return kErrSharingViolation;
        if (how == "image") {
            if (access & kOpenDelete) return kErrAccessDenied;
            if (access & kOpenWrite) return kErrSharingViolation;
        }
    }
    // An open that asks for no data (attributes only) takes no part in sharing.
    if (!access) return 0;
    const uint32_t kShareOf[3][2] = {{kOpenRead, 1}, {kOpenWrite, 2}, {kOpenDelete, 4}};
    for (const auto& [id, open] : opens) {
        if (!open.access || !EqualsCi(open.path, fullPath)) continue;
        for (const auto& rs : kShareOf) {
            if ((access & rs[0]) && !(open.share & rs[1])) return kErrSharingViolation;
            if ((open.access & rs[0]) && !(share & rs[1])) return kErrSharingViolation;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Builders and queries

const FsEntry* FileSystemState::Find(const std::string& path) const {
    std::string full = FullPath(path);
    if (full.empty()) return nullptr;
    auto it = entries.find(full);
    return it == entries.end() ? nullptr : &it->second;
}

FsEntry* FileSystemState::Find(const std::string& path) {
    return const_cast<FsEntry*>(static_cast<const FileSystemState*>(this)->Find(path));
}

namespace {
// The builders; nameNow gives each new entry its short name at once (a machine
// being read names them all in one pass at the end instead).
void MakeDirNamed(FileSystemState& s, const std::string& path, bool nameNow);
void PutFileNamed(FileSystemState& s, const std::string& path, const std::string& content, uint32_t attributes,
                  bool nameNow);
}  // namespace

void FileSystemState::MakeDir(const std::string& path) { MakeDirNamed(*this, path, true); }

void FileSystemState::PutFile(const std::string& path, const std::string& content, uint32_t attributes) {
    PutFileNamed(*this, path, content, attributes, true);
}

namespace {
void MakeDirNamed(FileSystemState& s, const std::string& path, bool nameNow) {
    std::map<std::string, FsEntry, CiLess>& entries = s.entries;
    std::string full = s.FullPath(path);
    if (full.empty()) return;
    std::vector<std::string> chain;
    for (std::string p = full; !p.empty(); p = FileSystemState::ParentOf(p)) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto found = entries.find(*it);
        if (found == entries.end()) {
            entries[*it].directory = true;
            if (nameNow) s.GiveShortName(*it);
        } else if (!found->second.directory) {
            // A file in the way becomes the directory: builders state what must exist.
            std::string shortName = found->second.shortName;
            found->second = FsEntry{};
            found->second.directory = true;
            found->second.shortName = shortName;
        }
    }
}

void PutFileNamed(FileSystemState& s, const std::string& path, const std::string& content, uint32_t attributes,
                  bool nameNow) {
    std::map<std::string, FsEntry, CiLess>& entries = s.entries;
    std::string full = s.FullPath(path);
    if (full.empty() || full.size() <= 3) return;
    MakeDirNamed(s, FileSystemState::ParentOf(full), nameNow);
    full = s.FullPath(full);
    auto existing = entries.find(full);
    if (existing != entries.end() && existing->second.directory) s.Remove(full);
    const bool isNew = entries.find(full) == entries.end();
    FsEntry& e = entries[full];
    e.directory = false;
    e.content = content;
    e.attributes = attributes == kAttrNormal ? 0 : (attributes & ~kAttrDirectory);
    if (isNew && nameNow) s.GiveShortName(full);
}
}  // namespace

bool FileSystemState::Exists(const std::string& path) const { return Find(path) != nullptr; }

bool FileSystemState::IsDir(const std::string& path) const {
    const FsEntry* e = Find(path);
    return e && e->directory;
}

std::string FileSystemState::Read(const std::string& path) const {
    const FsEntry* e = Find(path);
    return e && !e->directory ? e->content : std::string();
}

uint32_t FileSystemState::Attributes(const std::string& path) const {
    const FsEntry* e = Find(path);
    if (!e) return kInvalidAttributes;
    if (e->directory) return e->attributes | kAttrDirectory;
    return e->attributes ? e->attributes : kAttrNormal;
}

void FileSystemState::SetAttributes(const std::string& path, uint32_t attributes) {
    FsEntry* e = Find(path);
    if (!e) return;
    attributes &= ~(kAttrDirectory | kAttrNormal);
    e->attributes = attributes;
}

void FileSystemState::SetInUse(const std::string& path, const std::string& how) {
    FsEntry* e = Find(path);
    if (e && !e->directory) e->inUse = how;
}

void FileSystemState::Remove(const std::string& path) {
    std::string full = FullPath(path);
    if (full.empty()) return;
    std::string prefix = full.back() == '\\' ? full : full + "\\";
    for (auto it = entries.lower_bound(prefix); it != entries.end() && StartsWithCi(it->first, prefix);)
        it = entries.erase(it);
    entries.erase(full);  // for a drive root, the drive goes too
}

std::vector<std::string> FileSystemState::List(const std::string& dir) const {
    std::vector<std::string> names;
    std::string full = FullPath(dir);
    if (full.empty()) return names;
    std::string prefix = full.back() == '\\' ? full : full + "\\";
    ForEachChild(entries, prefix, [&](auto it) {
        names.push_back(it->first.substr(prefix.size()));
        return false;
    });
    SortAsListed(names);
    return names;
}

// ---------------------------------------------------------------------------
// Machine facts from the system area

std::string FsWindowsDirectory(const Machine& m) { return m.system.windowsDir; }
std::string FsSystemDirectory(const Machine& m) { return m.system.systemDir; }

std::string FsProgramDirectory(const Machine& m) {
    std::string dir = m.system.ProgramDir();
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    return dir;
}

std::string FsPathVariable(const Machine& m) {
    std::string out;
    for (const std::string& d : m.system.path) out += (out.empty() ? "" : ";") + d;
    return out;
}

bool FsIsWin9x(const Machine& m) { return m.system.IsWin9x(); }
bool FsIsAdministrator(const Machine& m) { return m.system.IsAdministrator(); }

// ---------------------------------------------------------------------------
// JSON

static bool IsValidUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = (unsigned char)s[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char d = (unsigned char)s[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode do not parse back.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static std::string ToBase64(const std::string& in) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (uint32_t)(unsigned char)in[i] << 16 | (uint32_t)(unsigned char)in[i + 1] << 8 |
                     (unsigned char)in[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (i < in.size()) {
        uint32_t v = (uint32_t)(unsigned char)in[i] << 16;
        if (i + 1 < in.size()) v |= (uint32_t)(unsigned char)in[i + 1] << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

static std::string FromBase64(const std::string& in) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        const char* p = c ? std::strchr(kBase64, c) : nullptr;
        if (!p) continue;  // padding and line breaks
        acc = (acc << 6) | uint32_t(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

static nlohmann::json ContentJson(const std::string& content) {
    return IsValidUtf8(content) ? nlohmann::json(content) : nlohmann::json::object({{"base64", ToBase64(content)}});
}

// The entries whose short name is not the one that creating the entries in listing
// order gives (what RenameAllShort would give them), so that a machine file names
// only those.
static std::set<std::string, CiLess> UnusualShortNames(const FileSystemState& s) {
    std::set<std::string, CiLess> out;
    for (const auto& [dir, names] : ChildrenByDirectory(s.entries)) {
        const bool makes = s.shortNames && AsciiUpper(dir[0]) == AsciiUpper(s.systemDrive);
        TakenNames taken;
        for (const std::string& name : names)
            if (IsShortNameText(name)) taken.Add(name);
        for (const std::string& name : names) {
            const std::string path = Child(dir, name);
            const std::string& actual = s.entries.at(path).shortName;
            std::string expected = makes && !IsShortNameText(name) ? MakeShortNameIf(name, taken) : std::string();
            if (actual != expected) out.insert(path);
            if (!actual.empty()) taken.Add(actual);
        }
    }
    return out;
}

void to_json(nlohmann::json& j, const FileSystemState& s) {
    j = nlohmann::json::object();
    j["currentDirectory"] = s.currentDirectory;
    if (!s.shortNames) j["shortNames"] = false;
    const std::set<std::string, CiLess> unusual = UnusualShortNames(s);
    for (const auto& [path, e] : s.entries) {
        const bool namesShort = unusual.count(path) > 0;
        if (e.directory) {
            std::string key = path.back() == '\\' ? path : path + "\\";
            if (e.attributes || namesShort) {
                nlohmann::json d = nlohmann::json::object();
                if (e.attributes) d["attributes"] = e.attributes;
                if (namesShort) d["shortName"] = e.shortName;
                j[key] = d;
            } else {
                j[key] = true;
            }
            continue;
        }
        if (!e.attributes && e.inUse.empty() && !namesShort) {
            j[path] = ContentJson(e.content);
            continue;
        }
        nlohmann::json f = nlohmann::json::object();
        if (IsValidUtf8(e.content))
            f["content"] = e.content;
        else
            f["base64"] = ToBase64(e.content);
        if (e.attributes) f["attributes"] = e.attributes;
        if (!e.inUse.empty()) f["inUse"] = e.inUse;
        if (namesShort) f["shortName"] = e.shortName;
        j[path] = f;
    }
    if (!s.profileCache.empty()) {
        nlohmann::json cache = nlohmann::json::object();
        for (const auto& [path, text] : s.profileCache) cache[path] = ContentJson(text);
        j["profileCache"] = cache;
    }
}

static std::string ContentFrom(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_object()) {
        if (v.contains("base64")) return FromBase64(v.at("base64").get<std::string>());
        if (v.contains("content")) return v.at("content").get<std::string>();
        if (v.contains("shortcut"))
            return MakeShellLink(v.at("shortcut").get<std::string>(), v.value("arguments", std::string()));
    }
    return "";
}

void from_json(const nlohmann::json& j, FileSystemState& s) {
    if (!j.is_object()) return;
    std::vector<std::pair<std::string, std::string>> shortNamed;
    if (j.contains("currentDirectory")) s.currentDirectory = j.at("currentDirectory").get<std::string>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        // "pendingOperations" was the place of delayed operations before they moved to
        // the registry; Machine::FromJson carries such a list over.
        if (key == "currentDirectory" || key == "pendingOperations" || key == "profileCache" || key == "shortNames")
            continue;
        if (v.is_null()) {
            s.Remove(key);
            continue;
        }
        bool directory = key.back() == '\\' || key.back() == '/' || v.is_boolean() ||
                         (v.is_object() && v.value("directory", false));
        if (directory) {
            if (v.is_boolean() && !v.get<bool>()) {
                s.Remove(key);
                continue;
            }
            // RenameAllShort below names every entry.
            MakeDirNamed(s, key, false);
            if (v.is_object() && v.contains("attributes")) s.SetAttributes(key, v.at("attributes").get<uint32_t>());
        } else {
            uint32_t attributes = kAttrNormal;
            if (v.is_object() && v.contains("attributes")) attributes = v.at("attributes").get<uint32_t>();
            PutFileNamed(s, key, ContentFrom(v), attributes, false);
            if (v.is_object() && v.contains("inUse")) s.SetInUse(key, v.at("inUse").get<std::string>());
        }
        if (v.is_object() && v.contains("shortName")) shortNamed.emplace_back(key, v.at("shortName").get<std::string>());
    }
    if (j.contains("shortNames")) s.shortNames = j.at("shortNames").get<bool>();
    // Short names as creating the entries in listing order gives them, but for
    // those the description names.
    std::vector<std::string> kept;
    for (const auto& [path, name] : shortNamed) {
        if (FsEntry* e = s.Find(path)) {
            e->shortName = ToUpper(name);
            kept.push_back(s.FullPath(path));
        }
    }
    s.RenameAllShort(kept);
    if (j.contains("profileCache")) {
        s.profileCache.clear();
        for (auto it = j.at("profileCache").begin(); it != j.at("profileCache").end(); ++it)
            s.profileCache[it.key()] = ContentFrom(it.value());
    }
}

// ---------------------------------------------------------------------------
// A fresh machine

void SeedFresh(Machine& m, FileSystemState& s) {
    s = FileSystemState{};
    const SystemState& sys = m.system;
    const std::string windows = FsWindowsDirectory(m);
    const std::string system = FsSystemDirectory(m);
    s.MakeDir("C:\\");
    s.MakeDir(windows + "\\inf");
    s.MakeDir(windows + "\\Fonts");
    s.MakeDir(system);
    if (!sys.tempDir.empty()) s.MakeDir(sys.tempDir);
    if (sys.IsNT()) {
        // The spooler's directories: drivers and print processors per environment,
        // with the version subdirectory of the system's driver model.
        const std::string spool = system + "\\spool";
        const std::string version = sys.version.dwMajorVersion >= 5 ? "3" : "2";
        std::vector<std::string> environments = {"w32x86"};
        if (sys.is64Bit) environments.insert(environments.begin(), "x64");
        for (const std::string& env : environments) {
            s.MakeDir(spool + "\\drivers\\" + env + "\\" + version);
            s.MakeDir(spool + "\\prtprocs\\" + env);
        }
        s.MakeDir(spool + "\\drivers\\color");
        s.MakeDir(spool + "\\PRINTERS");
        s.MakeDir(windows + "\\temp");
    } else {
        s.MakeDir(windows + "\\SPOOL\\PRINTERS");
    }
    // Every shell folder with a file-system path exists.
    for (const auto& [csidl, folder] : sys.shellFolders)
        if (!folder.empty()) s.MakeDir(folder);
    // The system's own files that the program looks at or that tests delete by mistake.
    // NT keeps the "windows" section in the user's registry (see the registry's seed).
    s.PutFile(windows + "\\win.ini",
              std::string("; for 16-bit app support\r\n"
                          "[fonts]\r\n"
                          "[extensions]\r\n"
                          "[mci extensions]\r\n"
                          "[files]\r\n"
                          "[Mail]\r\n"
                          "MAPI=1\r\n") +
                  (sys.IsNT() ? "" : "[windows]\r\nload=\r\nrun=\r\nNullPort=None\r\n"),
              kAttrArchive);
    s.PutFile(windows + "\\system.ini",
              "; for 16-bit app support\r\n"
              "[386Enh]\r\n"
              "woafont=dosapp.fon\r\n"
              "EGA80WOA.FON=EGA80WOA.FON\r\n"
              "EGA40WOA.FON=EGA40WOA.FON\r\n"
              "CGA80WOA.FON=CGA80WOA.FON\r\n"
              "CGA40WOA.FON=CGA40WOA.FON\r\n"
              "\r\n"
              "[drivers]\r\n"
              "wave=mmdrv.dll\r\n"
              "timer=timer.drv\r\n"
              "\r\n"
              "[mci]\r\n",
              kAttrArchive);
    // A few programs of the system, loaded as Windows runs them.
    s.PutFile(windows + "\\explorer.exe", "MZ", kAttrArchive);
    s.PutFile(system + "\\kernel32.dll", "MZ", kAttrArchive);
    s.PutFile(system + "\\notepad.exe", "MZ", kAttrArchive);
    s.SetInUse(windows + "\\explorer.exe", "image");
    s.SetInUse(system + "\\kernel32.dll", "image");
    if (sys.IsNT()) {
        s.PutFile(system + "\\spoolsv.exe", "MZ", kAttrArchive);
        s.SetInUse(system + "\\spoolsv.exe", "image");
    }
    // The running program itself.
    if (!sys.modulePath.empty()) {
        s.PutFile(sys.modulePath, "MZ", kAttrArchive);
        s.SetInUse(sys.modulePath, "image");
    }
    s.currentDirectory = system;
    s.systemDrive = windows.empty() ? 'C' : AsciiUpper(windows[0]);
    s.RenameAllShort();
}

// ---------------------------------------------------------------------------
// Delayed operations in the registry

const char* const kSessionManagerKey = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const kPendingRenamesValue = "PendingFileRenameOperations";

namespace {
const std::string kNtPrefix = "\\??\\";

std::string WithoutNtPrefix(const std::string& path) {
    return path.compare(0, kNtPrefix.size(), kNtPrefix) == 0 ? path.substr(kNtPrefix.size()) : path;
}
}  // namespace

std::vector<PendingFileOperation> PendingFileOperations(const Machine& m) {
    std::vector<PendingFileOperation> out;
    uint32_t type = 0;
    std::string data;
    if (!m.registry.GetRaw(kSessionManagerKey, kPendingRenamesValue, &type, &data)) return out;
    // Texts up to the final terminator; a deletion's target is an empty text.
    std::vector<std::string> texts;
    if (!data.empty() && data.back() == '\0') data.pop_back();
    if (!data.empty() && data.back() == '\0') {
        data.pop_back();
        texts = Split(data, '\0');
    }
    for (size_t i = 0; i + 1 < texts.size(); i += 2) {
        PendingFileOperation op;
        op.path = WithoutNtPrefix(texts[i]);
        std::string target = texts[i + 1];
        if (!target.empty() && target[0] == '!') {
            op.replaceExisting = true;
            target.erase(0, 1);
        }
        op.newPath = WithoutNtPrefix(target);
        out.push_back(op);
    }
    return out;
}

void AddPendingFileOperation(Machine& m, const PendingFileOperation& op) {
    uint32_t type = 0;
    std::string data;
    m.registry.GetRaw(kSessionManagerKey, kPendingRenamesValue, &type, &data);
    // The list without its final terminator, then the two texts and a new terminator.
    if (!data.empty() && data.back() == '\0') data.pop_back();
    data += kNtPrefix + op.path + '\0';
    if (!op.newPath.empty()) data += (op.replaceExisting ? "!" : "") + kNtPrefix + op.newPath;
    data += '\0';
    data += '\0';
    m.registry.SetRaw(kSessionManagerKey, kPendingRenamesValue, 7 /*REG_MULTI_SZ*/, data);
}

}  // namespace vsim
