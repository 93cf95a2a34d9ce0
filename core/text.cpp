#include "core/text.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

inline unsigned char Fold(unsigned char c) { return static_cast<unsigned char>(FoldAscii(static_cast<char>(c))); }

// <0, 0, >0 like strcmp, on case-folded unsigned bytes.
int CompareNoCase(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        unsigned char cx = Fold(*x);
        unsigned char cy = Fold(*y);
        if (cx != cy) return cx < cy ? -1 : 1;
        if (cx == 0) return 0;
    }
}

}  // namespace

char* SplitAt(char* text, char ch) {
    if (text == nullptr || *text == '\0') return nullptr;
    if (ch == '\0') {
        char* next = text + std::strlen(text) + 1;
        return *next == '\0' ? nullptr : next;
    }
    char* hit = std::strchr(text, ch);
    if (hit == nullptr) return nullptr;
    *hit = '\0';
    return hit + 1;
}

void StripChar(char* text, char ch) {
    if (text == nullptr || ch == '\0') return;
    size_t length = std::strlen(text);
    size_t end = length;
    while (end > 0 && text[end - 1] == ch) --end;
    size_t start = 0;
    while (start < end && text[start] == ch) ++start;
    if (start > 0) std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

void TrimSpaces(char* text) { StripChar(text, ' '); }

void CopyText(char* target, const char* source, size_t size) {
    if (target == nullptr || size == 0) return;
    if (source == nullptr) {
        target[0] = '\0';
        return;
    }
    size_t length = std::strlen(source);
    if (length > size - 1) length = size - 1;
    std::memmove(target, source, length);
    target[length] = '\0';
}

void ClearText(char* field, size_t size) {
    if (field != nullptr) std::memset(field, 0, size);
}

bool EqualsNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }

bool LessNoCase(const char* a, const char* b) { return CompareNoCase(a, b) < 0; }

bool IsEmptyText(const char* text) { return text == nullptr || *text == '\0'; }

bool StartsWithNoCase(const char* text, const char* prefix) {
    if (prefix == nullptr) return true;
    if (text == nullptr) text = "";
    for (; *prefix; ++text, ++prefix)
        if (FoldAscii(*text) != FoldAscii(*prefix)) return false;
    return true;
}

bool ContainsNoCase(const char* text, const char* part) {
    return FoldCase(text ? text : "").find(FoldCase(part ? part : "")) != std::string::npos;
}

std::string FirstWord(const char* text) {
    if (text == nullptr) return std::string();
    const char* blank = std::strchr(text, ' ');
    return blank ? std::string(text, blank) : std::string(text);
}

std::string FoldCase(const char* text) {
    std::string folded(text ? text : "");
    for (char& c : folded) c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    return folded;
}

bool CTextList::PushBack(const char* text) {
    if (text == nullptr) return false;
    size_t length = std::strlen(text);
    if (length > TEXT_MAX) return false;
    m_items.emplace_back(text, length);
    return true;
}

void CTextList::Assign(const CTextList& other) {
    if (this != &other) m_items = other.m_items;
}

void CTextList::Append(const CTextList& other) {
    if (this == &other) {
        Items copy = other.m_items;
        m_items.insert(m_items.end(), copy.begin(), copy.end());
        return;
    }
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
}

void CTextList::Sort() {
    std::stable_sort(m_items.begin(), m_items.end(), [](const std::string& a, const std::string& b) {
        return CompareNoCase(a.c_str(), b.c_str()) < 0;
    });
}

void CTextList::Unique() {
    auto last = std::unique(m_items.begin(), m_items.end(), [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && CompareNoCase(a.c_str(), b.c_str()) == 0;
    });
    m_items.erase(last, m_items.end());
}

void CTextList::Union(const CTextList& other) {
    if (this == &other) {
        Sort();
        Unique();
        return;
    }
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    Sort();
    Unique();
}

void CTextList::Difference(const CTextList& other) {
    if (m_items.empty() || other.m_items.empty()) return;
    if (this == &other) {
        m_items.clear();
        return;
    }
    // Hashing the folded texts keeps this linear in both lists.
    std::unordered_set<std::string> drop;
    drop.reserve(other.m_items.size());
    for (const std::string& item : other.m_items) drop.insert(FoldCase(item.c_str()));
    auto last = std::remove_if(m_items.begin(), m_items.end(),
                               [&](const std::string& item) { return drop.count(FoldCase(item.c_str())) != 0; });
    m_items.erase(last, m_items.end());
}

bool CTextList::Contains(const char* text) const {
    for (const std::string& item : m_items)
        if (EqualsNoCase(item.c_str(), text)) return true;
    return false;
}
