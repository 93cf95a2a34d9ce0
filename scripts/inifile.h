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
#include <string>
#include <unordered_map>
#include <vector>

#include "core/text.h"

struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
    // False for a section whose header name is too long for a text field.
    bool bFindable = true;
};

class CIniFile {
public:
    // Reads and parses the whole file. False when the file cannot be opened, its size
    // is unknown or 0, it cannot be read or reads as 0 bytes, or this object already
    // holds sections.
    bool LoadFile(const char* path);
    // Parses size bytes of text held in memory, by the same rules and with the same
    // refusals as LoadFile (already loaded, or nothing to read).
    bool LoadText(const char* text, size_t size);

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
    void Parse(const char* text);
    int Pack(const char* section, char* buffer, size_t size, bool withValues) const;

    std::vector<IniSection> m_sections;
    // Folded section name -> index of its first findable section.
    std::unordered_map<std::string, size_t> m_index;
};

// The number at the start of text: blanks (0x20) skipped, an optional sign, then
// decimal digits up to the first other character; 0 without digits. Values beyond the
// range of int are clamped to it.
int TextToInt(const char* text);
