// The INI step. A file is read whole and rewritten in place without the one line that
// an item names. Lines end at CR LF, LF or CR alone; a section's body runs from the line
// after its header to the next line that begins with "[".
#include "removal/ini_entries.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/dirresolver.h"
#include "core/handles.h"
#include "core/text.h"
#include "removal/context.h"

namespace {

// Longest item the step works on; a longer one is passed over, never cut.
constexpr size_t kItemMax = 255;
// An INI file of the Windows directory is small; a larger file is left alone rather
// than read into memory.
constexpr DWORD kLargestFile = 16u * 1024u * 1024u;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether text (any case) stands at pos of content, before limit.
bool MatchesAt(const std::string& content, size_t pos, size_t limit, const char* text) {
    size_t length = std::strlen(text);
    if (pos > limit || limit - pos < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (FoldAscii(content[pos + i]) != FoldAscii(text[i])) return false;
    return true;
}

// Whether text begins the entry at pos as a whole: the line goes on after it with "=",
// ",", a blank, a tab or its end. "Office Laser 5" names no "Office Laser 50" line.
bool MatchesEntryAt(const std::string& content, size_t pos, size_t limit, const char* text) {
    if (!MatchesAt(content, pos, limit, text)) return false;
    const size_t length = std::strlen(text);
    if (length > 0 && std::strchr("=, \t", text[length - 1])) return true;
    const size_t after = pos + length;
    return after >= limit || content[after] == '=' || content[after] == ',' || IsBlank(content[after]);
}

// The line that FindIniText means: [*begin, *end) is the whole line with its line end.
bool FindLine(const std::string& content, const char* section, const char* text, size_t* begin, size_t* end) {
    if (IsEmptyText(section) || IsEmptyText(text)) return false;
    const std::string header = std::string("[") + section + "]";
    bool inSection = false;
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = content.size();
        size_t next = lineEnd;
        if (next < content.size()) next += (content[next] == '\r' && next + 1 < content.size() && content[next + 1] == '\n') ? 2 : 1;

        size_t first = lineStart;
        while (first < lineEnd && IsBlank(content[first])) ++first;
        if (first < lineEnd && content[first] == '[') {
            inSection = MatchesAt(content, first, lineEnd, header.c_str());
        } else if (inSection && first < lineEnd && content[first] != ';' &&
                   MatchesEntryAt(content, first, lineEnd, text)) {
            *begin = lineStart;
            *end = next;
            return true;
        }
        lineStart = next;
    }
    return false;
}

// Opens the file for reading and writing (others may only read meanwhile) and reads
// it whole; false for a file that does not open, is empty or cannot be read.
bool OpenAndRead(const char* fileName, CFileHandle& file, std::string& content) {
    if (IsEmptyText(fileName)) return false;
    file.Reset(CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file.Get(), &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0 || size > kLargestFile) return false;
    content.assign(size, '\0');
    DWORD done = 0;
    while (done < size) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), &content[done], size - done, &read, nullptr) || read == 0) return false;
        done += read;
    }
    return true;
}

bool WriteAll(HANDLE file, const std::string& content) {
    DWORD done = 0;
    while (done < content.size()) {
        DWORD written = 0;
        if (!WriteFile(file, content.data() + done, DWORD(content.size() - done), &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// The full path of the file of that name and extension in the Windows directory; ""
// when the name is empty or only a directory, the Windows directory is unknown, or the
// path does not fit.
std::string WindowsDirectoryFile(const char* field) {
    CFileSpec name;
    name.SetPath(field);
    std::string fileName = std::string(name.szFName) + name.szExt;
    if (fileName.empty() || fileName == "." || fileName == "..") return "";
    CFileSpec path;
    path.Resolve(DIR_WINDOWS);
    if (path.szDrive[0] == 0 && path.szDir[0] == 0) return "";
    if (fileName.size() >= CFileSpec::FIELD) return "";
    CopyText(path.szFName, name.szFName, CFileSpec::FIELD);
    CopyText(path.szExt, name.szExt, CFileSpec::FIELD);
    return path.MakeFullPath();
}

// On NT, as Windows maps them, these WIN.INI sections live in the user's registry and
// the file's copy (if any) is never read: only the profile functions reach them.
bool IsWinIniSectionInRegistry(const COSVersion& os, const char* field, const char* section) {
    if (!os.IsNT()) return false;
    CFileSpec name;
    name.SetPath(field);
    std::string fileName = std::string(name.szFName) + name.szExt;
    if (!EqualsNoCase(fileName.c_str(), "win.ini")) return false;
    return EqualsNoCase(section, "windows") || EqualsNoCase(section, "Devices") ||
           EqualsNoCase(section, "PrinterPorts");
}

// The keys of a WIN.INI section as the profile functions list them.
std::vector<std::string> ProfileKeys(const char* section) {
    std::vector<std::string> keys;
    // The list is cut two characters short of a buffer it does not fit; grow until it fits.
    for (DWORD size = 4096; size <= 1024u * 1024u; size *= 4) {
        std::vector<char> buffer(size, '\0');
        DWORD n = GetProfileStringA(section, nullptr, "", buffer.data(), size);
        if (n + 2 >= size) continue;
        for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) keys.emplace_back(p);
        return keys;
    }
    return keys;
}

// The same rule as in a file, on the entries of a WIN.INI section kept in the registry:
// the first entry whose line "key=value" begins with text is deleted.
bool DeleteProfileEntry(const char* section, const char* text) {
    for (const std::string& key : ProfileKeys(section)) {
        char value[1024];
        GetProfileStringA(section, key.c_str(), "", value, sizeof value);
        const std::string line = key + "=" + value;
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first < line.size() && line[first] == ';') continue;
        if (MatchesEntryAt(line, first, line.size(), text))
            return WriteProfileStringA(section, key.c_str(), nullptr) != FALSE;
    }
    return false;
}

void RemoveIniItem(RemovalContext& ctx, const char* item) {
    const COSVersion& os = ctx.Os();
    if (std::strlen(item) > kItemMax) return;
    char fields[kItemMax + 1];
    CopyText(fields, item, sizeof fields);
    char* section = SplitAt(fields, ',');
    char* text = SplitAt(section, ',');
    SplitAt(text, ',');  // a fourth field and what follows are not used
    if (IsEmptyText(fields) || IsEmptyText(section) || IsEmptyText(text)) return;

    if (IsWinIniSectionInRegistry(os, fields, section)) {
        if (DeleteProfileEntry(section, text)) ctx.Outcome().Removed(ItemKind::IniLine, item);
        return;
    }
    const std::string path = WindowsDirectoryFile(fields);
    if (path.empty()) return;
    // Windows 9x keeps WIN.INI writes in memory: flushed first, they are in the file
    // that is edited, and a later flush cannot bring the removed line back.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    if (!FindIniText(path.c_str(), section, text)) return;
    SetLastError(ERROR_SUCCESS);
    if (DeleteIniText(path.c_str(), section, text))
        ctx.Outcome().Removed(ItemKind::IniLine, item);
    else
        ctx.Outcome().Failed(ItemKind::IniLine, item, GetLastError());
}

}  // namespace

bool FindIniText(const char* fileName, const char* section, const char* text) {
    CFileHandle file;
    std::string content;
    size_t begin = 0, end = 0;
    return OpenAndRead(fileName, file, content) && FindLine(content, section, text, &begin, &end);
}

bool DeleteIniText(const char* fileName, const char* section, const char* text) {
    CFileHandle file;
    std::string content;
    size_t begin = 0, end = 0;
    if (!OpenAndRead(fileName, file, content) || !FindLine(content, section, text, &begin, &end)) return false;
    const std::string rest = content.substr(0, begin) + content.substr(end);
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) != 0) return false;
    if (!WriteAll(file.Get(), rest)) return false;
    return SetEndOfFile(file.Get()) != FALSE;
}

void RemoveIniEntries(RemovalContext& ctx) {
    for (const std::string& item : ctx.Plan().DeleteIni) RemoveIniItem(ctx, item.c_str());
}
