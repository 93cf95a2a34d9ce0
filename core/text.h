// Text functions over fixed-size, zero-terminated texts, and CTextList, the ordered
// list of texts that holds every list of names in the program.
//
// Every name, key, value and list item is a text field of TEXT_FIELD bytes, so it
// holds at most TEXT_MAX characters. Comparisons ignore ASCII letter case only
// (A-Z against a-z); bytes above 0x7F compare as they are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum { TEXT_FIELD = 260, TEXT_MAX = TEXT_FIELD - 1 };

// With ch not NUL: cuts text at its first ch (overwritten with NUL) and returns the
// text after it; null, and text unchanged, when text is null or empty or holds no ch.
// With ch NUL: steps through a multi-string, returning the item after the item text,
// or null when text is null or empty or the next item is empty.
char* SplitAt(char* text, char ch);
// Removes every leading and every trailing ch in place.
void StripChar(char* text, char ch);
// StripChar with the blank (0x20); tabs stay.
void TrimSpaces(char* text);
// Copies source into a field of size bytes, cutting it to size - 1 characters; an
// empty or null source leaves the field empty. Nothing is written past size bytes.
void CopyText(char* target, const char* source, size_t size = TEXT_FIELD);
// Sets every byte of a field to NUL.
void ClearText(char* field, size_t size = TEXT_FIELD);
// Case-blind equality; a null text counts as empty.
bool EqualsNoCase(const char* a, const char* b);
// Case-blind order: byte by byte as unsigned values, a prefix before the longer text.
bool LessNoCase(const char* a, const char* b);
bool IsEmptyText(const char* text);
// Whether text begins with prefix, ignoring case; every text begins with "". Null
// counts as empty.
bool StartsWithNoCase(const char* text, const char* prefix);
// Whether text contains part, ignoring case; every text contains "". Null counts as empty.
bool ContainsNoCase(const char* text, const char* part);
// The text before the first blank (0x20), or the whole text; null gives "".
std::string FirstWord(const char* text);

// The lower-case form of one ASCII letter (A-Z); every other byte as it is.
inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Lower-case form of a text (A-Z only), the key by which lists compare items.
std::string FoldCase(const char* text);

class CTextList {
public:
    using Items = std::vector<std::string>;
    using const_iterator = Items::const_iterator;
    using const_reverse_iterator = Items::const_reverse_iterator;

    // Appends a copy of text. A null text or one longer than TEXT_MAX characters is
    // refused (false, list unchanged): an item is never cut, because a shortened file
    // or key name could name something else.
    bool PushBack(const char* text);
    bool PushBack(const std::string& text) { return PushBack(text.c_str()); }
    void Clear() { m_items.clear(); }
    size_t Count() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    const char* operator[](size_t index) const { return m_items[index].c_str(); }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    const_reverse_iterator rbegin() const { return m_items.rbegin(); }
    const_reverse_iterator rend() const { return m_items.rend(); }

    // Becomes an item-by-item copy of other.
    void Assign(const CTextList& other);
    // Appends other's items at the end, in other's order.
    void Append(const CTextList& other);
    // Ascending by LessNoCase; stable, so items equal ignoring case keep their order.
    void Sort();
    // Of each run of consecutive case-blind equal items keeps the first.
    void Unique();
    // Adds other's items, then Sort and Unique. Of two items that differ only in case,
    // the one that was in this list first survives (this list's own before other's).
    void Union(const CTextList& other);
    // Removes every item equal (ignoring case) to an item of other; order is kept.
    void Difference(const CTextList& other);
    // Whether an item equals text ignoring case.
    bool Contains(const char* text) const;

private:
    Items m_items;
};
