#include "scripts/inifile.h"

#include <climits>
#include <cstring>

#include "core/handles.h"
#include "platform/win.h"

namespace {

inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// [begin, end) without leading and trailing blanks.
void TrimRange(const char*& begin, const char*& end) {
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
}

const char* FindIn(const char* begin, const char* end, char c) {
    const void* hit = std::memchr(begin, c, static_cast<size_t>(end - begin));
    return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

bool CIniFile::LoadFile(const char* path) {
    if (!m_sections.empty() || IsEmptyText(path)) return false;
    std::vector<char> buffer;
    DWORD size = 0, read = 0;
    {
        // Closed as soon as it is read: the parse needs only the bytes.
        CFileHandle file(
            CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) return false;
        size = GetFileSize(file.Get(), nullptr);
        if (size == INVALID_FILE_SIZE || size == 0) return false;
        // Room for the CR LF and NUL that end the last line.
        buffer.resize(static_cast<size_t>(size) + 3);
        if (!ReadFile(file.Get(), buffer.data(), size, &read, nullptr)) return false;
    }
    if (read == 0 || read > size) return false;
    buffer[read] = '\r';
    buffer[read + 1] = '\n';
    buffer[read + 2] = '\0';
    Parse(buffer.data());
    return true;
}

bool CIniFile::LoadText(const char* text, size_t size) {
    if (!m_sections.empty() || text == nullptr || size == 0) return false;
    std::vector<char> buffer(size + 3);
    std::memcpy(buffer.data(), text, size);
    buffer[size] = '\r';
    buffer[size + 1] = '\n';
    buffer[size + 2] = '\0';
    Parse(buffer.data());
    return true;
}

void CIniFile::Parse(const char* text) {
    const char* p = text;
    while (*p != '\0') {
        while (IsLineEnd(*p)) ++p;
        if (*p == '\0') break;
        const char* begin = p;
        while (*p != '\0' && !IsLineEnd(*p)) ++p;
        const char* end = p;

        switch (*begin) {
        case ' ':
        case ';':
            break;
        case '[': {
            const char* close = FindIn(begin + 1, end, ']');
            if (close == end) break;
            IniSection section;
            section.name.assign(begin + 1, close);
            section.bFindable = section.name.size() <= TEXT_MAX;
            if (section.bFindable) m_index.emplace(FoldCase(section.name.c_str()), m_sections.size());
            m_sections.push_back(std::move(section));
            break;
        }
        default: {
            if (m_sections.empty()) break;
            const char* stop = FindIn(begin, end, ';');
            const char* equals = FindIn(begin, stop, '=');
            const char* keyBegin = begin;
            const char* keyEnd = equals;
            const char* valueBegin = equals < stop ? equals + 1 : stop;
            const char* valueEnd = stop;
            TrimRange(keyBegin, keyEnd);
            TrimRange(valueBegin, valueEnd);
            if (keyEnd - keyBegin > TEXT_MAX || valueEnd - valueBegin > TEXT_MAX) break;
            m_sections.back().entries.push_back(
                IniEntry{std::string(keyBegin, keyEnd), std::string(valueBegin, valueEnd)});
            break;
        }
        }
    }
}

const IniSection* CIniFile::FindSection(const char* name) const {
    if (IsEmptyText(name) || m_sections.empty()) return nullptr;
    if (std::strlen(name) > TEXT_MAX) return nullptr;
    auto hit = m_index.find(FoldCase(name));
    return hit == m_index.end() ? nullptr : &m_sections[hit->second];
}

int CIniFile::GetEntryCount(const char* section) const {
    const IniSection* found = FindSection(section);
    if (found == nullptr) return 0;
    return found->entries.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(found->entries.size());
}

int CIniFile::GetKeys(const char* section, char* buffer, size_t size) const {
    return Pack(section, buffer, size, false);
}

int CIniFile::GetEntries(const char* section, char* buffer, size_t size) const {
    return Pack(section, buffer, size, true);
}

int CIniFile::Pack(const char* section, char* buffer, size_t size, bool withValues) const {
    if (buffer == nullptr) return 0;
    const IniSection* found = FindSection(section);
    if (found == nullptr || found->entries.empty()) return 0;
    size_t total = 0;
    bool leftOut = false;
    for (const IniEntry& entry : found->entries) {
        bool joined = withValues && !entry.value.empty();
        size_t length = entry.key.size() + (joined ? 1 + entry.value.size() : 0);
        size_t offset = total;
        total += length + 1;
        // The item, its NUL and the closing NUL end at index total, inside the buffer.
        if (!leftOut && total < size) {
            std::memcpy(buffer + offset, entry.key.data(), entry.key.size());
            if (joined) {
                buffer[offset + entry.key.size()] = '=';
                std::memcpy(buffer + offset + entry.key.size() + 1, entry.value.data(), entry.value.size());
            }
            buffer[offset + length] = '\0';
            buffer[offset + length + 1] = '\0';
        } else {
            leftOut = true;
        }
    }
    int result = total > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(total);
    return leftOut ? -result : result;
}

int CIniFile::GetInt(const char* section, const char* key, int def) const {
    if (IsEmptyText(key)) return def;
    const IniSection* found = FindSection(section);
    if (found == nullptr) return def;
    for (const IniEntry& entry : found->entries) {
        if (EqualsNoCase(entry.key.c_str(), key)) return entry.value.empty() ? def : TextToInt(entry.value.c_str());
    }
    return def;
}

int TextToInt(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}
