// CIniFile: an INI-style text file read once into memory and queried by section and key.
//
// Lines are cut at every run of CR and LF. By first character: a blank ignores the
// line, ";" is a comment, "[" starts a section named by the text up to the first "]"
// (no "]": ignored), anything else is an entry of the current section: cut at the first
// ";", split at the first "=", key and value trimmed of blanks. Duplicate sections and
// keys stay separate; queries see the first match. A NUL byte ends the text.
//
// Over-long texts: a key or value longer than TEXT_MAX characters (after trimming) makes
// its line ignored, and a header whose name is longer than TEXT_MAX starts a section
// that no query finds, so its entries are dropped rather than given to the section
// before it. Every stored name, key and value therefore fits a text field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

// A name, key or value of a loaded file: a NUL-terminated text held by its CIniFile,
// valid while that object lives.
struct IniText {
    const char* text = "";
    const char* c_str() const { return text; }
    const char* data() const { return text; }
    size_t size() const { return std::strlen(text); }
    bool empty() const { return *text == '\0'; }
    std::string str() const { return text; }
    operator std::string_view() const { return text; }
};
inline std::string operator+(const std::string& a, IniText b) { return a + b.text; }
inline std::string operator+(IniText a, const std::string& b) { return a.text + b; }
inline std::string operator+(const char* a, IniText b) { return std::string(a) + b.text; }
inline std::string operator+(IniText a, const char* b) { return std::string(a.text) + b; }

struct IniEntry {
    IniText key;
    IniText value;
};

// The entries of one section, in file order.
struct IniEntries {
    const IniEntry* first = nullptr;
    const IniEntry* last = nullptr;
    const IniEntry* begin() const { return first; }
    const IniEntry* end() const { return last; }
    size_t size() const { return size_t(last - first); }
    bool empty() const { return first == last; }
    const IniEntry& operator[](size_t index) const { return first[index]; }
};

struct IniSection {
    IniText name;
    IniEntries entries;
    // False for a section whose header name is too long for a text field.
    bool bFindable = true;
    // The name's hash (ignoring case), for the section index.
    uint32_t nameHash = 0;
};

// What the parse did with each line, for a reader that wants to tell a script's author
// (the script checker). Lines are counted from 1: a CR LF pair, a CR or an LF ends one.
// The parse is the same with or without an observer.
enum class IniDropped {
    TooLong,         // a key or value longer than a text field: the line is ignored
    HeaderTooLong,   // a section name longer than a text field: no query finds it
    NoClosingBracket,  // "[" without "]": ignored, entries stay with the section before
    Indented,        // a line beginning with a blank: ignored whatever follows
    OutsideSection,  // an entry before the first header
    AfterNul,        // text after a NUL byte, never read
};

class IIniObserver {
public:
    virtual ~IIniObserver() = default;
    // A header started section number index (of Sections()).
    virtual void OnSection(size_t index, int line) = 0;
    // An entry was appended to section number index; hasEquals tells whether the line
    // held an "=" before its comment.
    virtual void OnEntry(size_t index, int line, bool hasEquals) = 0;
    // A line that the parse ignored, but for comments (";") and line ends.
    virtual void OnDropped(int line, IniDropped why) = 0;
};

class CIniFile {
public:
    CIniFile() = default;
    // Names, keys and values point into the object's own store: it moves, but is not
    // copied.
    CIniFile(CIniFile&&) = default;
    CIniFile& operator=(CIniFile&&) = default;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Reads and parses the whole file. False when the file cannot be opened, its size
    // is unknown or 0, it cannot be read or reads as 0 bytes, or this object already
    // holds sections.
    bool LoadFile(const char* path, IIniObserver* observer = nullptr);
    // Parses size bytes of text held in memory, by the same rules and with the same
    // refusals as LoadFile (already loaded, or nothing to read).
    bool LoadText(const char* text, size_t size, IIniObserver* observer = nullptr);

    // First section whose name equals name ignoring case; null when there is none or
    // name is null or empty.
    const IniSection* FindSection(const char* name) const;
    int GetEntryCount(const char* section) const;
    // The keys (GetKeys) or "key=value" items (GetEntries; the key alone for an empty
    // value) of the first matching section as a multi-string in buffer. Returns the
    // total length of all items with their NULs, negated when not every item fitted;
    // 0, buffer untouched, when the section is missing or empty or an argument is null
    // or empty. Nothing is written past size bytes.
    int GetKeys(const char* section, char* buffer, size_t size) const;
    int GetEntries(const char* section, char* buffer, size_t size) const;
    // The number at the start of the first matching entry's value; def when the
    // section, the key or the value is missing or an argument is null or empty.
    int GetInt(const char* section, const char* key, int def) const;

    const std::vector<IniSection>& Sections() const { return m_sections; }

private:
    // Parses length bytes of text; names, keys and values are copied into the store.
    void Parse(const char* text, size_t length, IIniObserver* observer);
    // Room for n bytes in the store.
    char* Store(size_t n);
    void BuildIndex();
    int Pack(const char* section, char* buffer, size_t size, bool withValues) const;

    // The copied texts, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    size_t m_freeSize = 0;
    size_t m_blockSize = 0;
    std::vector<IniSection> m_sections;
    // Every entry of the file in file order; each section's entries are a run of it.
    std::vector<IniEntry> m_entries;
    // Open-addressing table of the first findable section of each name (ignoring
    // case): index + 1, 0 for a free slot; its size is a power of two.
    std::vector<uint32_t> m_slots;
};

// The number at the start of text: blanks (0x20) skipped, an optional sign, then
// decimal digits up to the first other character; 0 without digits. Values beyond the
// range of int are clamped to it.
int TextToInt(const char* text);
