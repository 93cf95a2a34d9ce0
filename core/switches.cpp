#include "core/switches.h"

#include <cstring>

#include "core/text.h"
#include "platform/win.h"

namespace {

// Texts longer than a field are cut to fit it.
std::string Field(const std::string& text) {
    return text.size() < CSwitchList::FIELD ? text : text.substr(0, CSwitchList::FIELD - 1);
}

bool SameName(const std::string& a, const char* b) { return EqualsNoCase(a.c_str(), b); }

// Position of the first sep outside double quotes, or npos.
size_t FindOutsideQuotes(const std::string& text, char sep, size_t from = 0) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == sep && !quoted) return i;
    }
    return std::string::npos;
}

}  // namespace

void CSwitchList::Parse(const char* commandLine) {
    m_switches.clear();
    if (!commandLine) return;
    // The work area holds at most 4095 characters; the rest of a longer line is ignored.
    std::string rest(commandLine, strnlen(commandLine, WORK_AREA - 1));
    while (!rest.empty()) {
        size_t end = FindOutsideQuotes(rest, ' ');
        std::string word = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        if (word.empty() || (word[0] != '/' && word[0] != '-')) continue;

        std::string text = word.substr(1);
        std::vector<std::string> entry;
        size_t colon = FindOutsideQuotes(text, ':');
        entry.push_back(Field(text.substr(0, colon)));
        if (colon != std::string::npos) {
            std::string values = text.substr(colon + 1);
            size_t start = 0;
            for (;;) {
                size_t comma = FindOutsideQuotes(values, ',', start);
                entry.push_back(Field(values.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        m_switches.push_back(std::move(entry));
    }
}

bool CSwitchList::HasSwitch(const char* name) const {
    if (!name) return false;
    std::string wanted(name, strnlen(name, FIELD - 1));
    for (const auto& entry : m_switches)
        if (SameName(entry[0], wanted.c_str())) return true;
    return false;
}

bool CSwitchList::GetSwitchValues(const char* name, char* buffer, unsigned* length) const {
    if (!length || !name || !*name) return false;
    std::string wanted(name, strnlen(name, FIELD - 1));
    std::string bytes;
    bool full = false;
    for (const auto& entry : m_switches) {
        if (full || !SameName(entry[0], wanted.c_str())) continue;
        for (size_t i = 1; i < entry.size(); ++i) {
            // Values and the final zero byte together stay within the limit.
            if (bytes.size() + entry[i].size() + 2 > VALUES_LIMIT) {
                full = true;
                break;
            }
            bytes += entry[i];
            bytes += '\0';
        }
    }
    if (!bytes.empty()) bytes += '\0';
    unsigned n = unsigned(bytes.size());
    bool copied = false;
    if (buffer && n < *length) {
        std::memcpy(buffer, bytes.data(), n);
        copied = true;
    }
    *length = n;
    return copied;
}
