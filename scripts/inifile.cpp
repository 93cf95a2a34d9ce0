#include "scripts/inifile.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/handles.h"
#include "platform/win.h"

namespace {

inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

inline unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// [begin, end) without leading and trailing blanks.
void TrimRange(const char*& begin, const char*& end) {
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
}

const char* FindIn(const char* begin, const char* end, char c) {
    const void* hit = std::memchr(begin, c, static_cast<size_t>(end - begin));
    return hit ? static_cast<const char*>(hit) : end;
}

// FNV-1a over the case-folded bytes.
uint32_t HashNoCase(const char* text, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ Fold(static_cast<unsigned char>(text[i]))) * 16777619u;
    return hash;
}

}  // namespace

bool CIniFile::LoadFile(const char* path, IIniObserver* observer) {
    if (!m_sections.empty() || IsEmptyText(path)) return false;
    std::unique_ptr<char[]> text;
    DWORD size = 0, read = 0;
    {
        // Closed as soon as it is read: the parse needs only the bytes.
        CFileHandle file(
            CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) return false;
        size = GetFileSize(file.Get(), nullptr);
        if (size == INVALID_FILE_SIZE || size == 0) return false;
        // Not cleared: it is read over.
        text.reset(new char[size]);
        if (!ReadFile(file.Get(), text.get(), size, &read, nullptr)) return false;
    }
    if (read == 0 || read > size) return false;
    Parse(text.get(), read, observer);
    return true;
}

bool CIniFile::LoadText(const char* text, size_t size, IIniObserver* observer) {
    if (!m_sections.empty() || text == nullptr || size == 0) return false;
    Parse(text, size, observer);
    return true;
}

char* CIniFile::Store(size_t n) {
    if (n > m_freeSize) {
        size_t size = n > m_blockSize ? n : m_blockSize;
        m_blocks.emplace_back(new char[size]);
        m_free = m_blocks.back().get();
        m_freeSize = size;
    }
    char* at = m_free;
    m_free += n;
    m_freeSize -= n;
    return at;
}

void CIniFile::Parse(const char* text, size_t length, IIniObserver* observer) {
    // What is kept is never more than twice the text (a NUL after each piece); blocks of
    // at most 1 MB keep the store in reusable pieces.
    constexpr size_t kMaxBlock = size_t(1) << 20;
    m_blockSize = 2 * length + 2 < kMaxBlock ? 2 * length + 2 : kMaxBlock;
    // About one entry per 32 bytes of text; more simply grow the list.
    m_entries.reserve(length / 32 + 16);
    std::vector<size_t> firstEntry;

    // One pass: each line is cut and its pieces copied while it is at hand. A NUL byte
    // ends the text.
    const char* p = text;
    const char* const limit = text + length;
    // Counted only for an observer: a CR LF pair, a CR or an LF ends a line.
    int line = 1;
    while (p < limit) {
        if (IsLineEnd(*p)) {
            if (observer && !(*p == '\r' && p + 1 < limit && p[1] == '\n')) ++line;
            ++p;
            continue;
        }
        if (*p == '\0') {
            if (observer) {
                const char* rest = p;
                while (rest < limit && (*rest == '\0' || IsLineEnd(*rest))) ++rest;
                if (rest < limit) observer->OnDropped(line, IniDropped::AfterNul);
            }
            break;
        }
        const char* begin = p;
        while (p < limit && !IsLineEnd(*p) && *p != '\0') ++p;
        const char* end = p;

        switch (*begin) {
        case ' ':
            if (observer) {
                const char* first = begin;
                while (first < end && *first == ' ') ++first;
                // An indented comment or a line of blanks loses nothing.
                if (first < end && *first != ';') observer->OnDropped(line, IniDropped::Indented);
            }
            break;
        case ';':
            break;
        case '[': {
            const char* close = FindIn(begin + 1, end, ']');
            if (close == end) {
                if (observer) observer->OnDropped(line, IniDropped::NoClosingBracket);
                break;
            }
            size_t n = size_t(close - begin - 1);
            char* name = Store(n + 1);
            std::memcpy(name, begin + 1, n);
            name[n] = '\0';
            IniSection section;
            section.name.text = name;
            section.bFindable = n <= TEXT_MAX;
            section.nameHash = HashNoCase(name, n);
            m_sections.push_back(section);
            firstEntry.push_back(m_entries.size());
            if (observer) {
                if (!section.bFindable) observer->OnDropped(line, IniDropped::HeaderTooLong);
                observer->OnSection(m_sections.size() - 1, line);
            }
            break;
        }
        default: {
            if (m_sections.empty()) {
                if (observer) observer->OnDropped(line, IniDropped::OutsideSection);
                break;
            }
            const char* stop = FindIn(begin, end, ';');
            const char* equals = FindIn(begin, stop, '=');
            const char* keyBegin = begin;
            const char* keyEnd = equals;
            const char* valueBegin = equals < stop ? equals + 1 : stop;
            const char* valueEnd = stop;
            TrimRange(keyBegin, keyEnd);
            TrimRange(valueBegin, valueEnd);
            size_t keyLength = size_t(keyEnd - keyBegin), valueLength = size_t(valueEnd - valueBegin);
            if (keyLength > TEXT_MAX || valueLength > TEXT_MAX) {
                if (observer) observer->OnDropped(line, IniDropped::TooLong);
                break;
            }
            char* key = Store(keyLength + valueLength + 2);
            std::memcpy(key, keyBegin, keyLength);
            key[keyLength] = '\0';
            char* value = key + keyLength + 1;
            std::memcpy(value, valueBegin, valueLength);
            value[valueLength] = '\0';
            IniEntry entry;
            entry.key.text = key;
            entry.value.text = value;
            m_entries.push_back(entry);
            if (observer) observer->OnEntry(m_sections.size() - 1, line, equals < stop);
            break;
        }
        }
    }

    const IniEntry* base = m_entries.data();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        m_sections[i].entries.first = base + firstEntry[i];
        m_sections[i].entries.last = base + (i + 1 < m_sections.size() ? firstEntry[i + 1] : m_entries.size());
    }
    BuildIndex();
}

void CIniFile::BuildIndex() {
    size_t capacity = 16;
    while (capacity < 2 * m_sections.size()) capacity *= 2;
    m_slots.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const IniSection& section = m_sections[i];
        if (!section.bFindable) continue;
        for (size_t slot = section.nameHash & mask;; slot = (slot + 1) & mask) {
            if (m_slots[slot] == 0) {
                m_slots[slot] = static_cast<uint32_t>(i + 1);
                break;
            }
            // A later section of the same name stays unreachable.
            const IniSection& held = m_sections[m_slots[slot] - 1];
            if (held.nameHash == section.nameHash && EqualsNoCase(held.name.c_str(), section.name.c_str())) break;
        }
    }
}

const IniSection* CIniFile::FindSection(const char* name) const {
    if (IsEmptyText(name) || m_sections.empty()) return nullptr;
    size_t length = std::strlen(name);
    if (length > TEXT_MAX) return nullptr;
    const size_t mask = m_slots.size() - 1;
    const uint32_t hash = HashNoCase(name, length);
    for (size_t slot = hash & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const IniSection& section = m_sections[m_slots[slot] - 1];
        if (section.nameHash == hash && EqualsNoCase(section.name.c_str(), name)) return &section;
    }
    return nullptr;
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
        const size_t keyLength = entry.key.size();
        const size_t valueLength = withValues ? entry.value.size() : 0;
        bool joined = valueLength > 0;
        size_t length = keyLength + (joined ? 1 + valueLength : 0);
        size_t offset = total;
        total += length + 1;
        // The item, its NUL and the closing NUL end at index total, inside the buffer.
        if (!leftOut && total < size) {
            std::memcpy(buffer + offset, entry.key.data(), keyLength);
            if (joined) {
                buffer[offset + keyLength] = '=';
                std::memcpy(buffer + offset + keyLength + 1, entry.value.data(), valueLength);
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
