#include "text.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace vsim {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string ToLower(std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
}

std::string ToUpper(std::string s) {
    for (char& c : s) c = AsciiUpper(c);
    return s;
}

bool EqualsCi(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool StartsWithCi(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (text[i] != prefix[i] && AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    return true;
}

bool CiLess::operator()(const std::string& a, const std::string& b) const {
    // Every map of names compares through here, mostly full paths that share long
    // beginnings: equal bytes are skipped before any letter is folded.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data());
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t wx, wy;
        std::memcpy(&wx, x + i, 8);
        std::memcpy(&wy, y + i, 8);
        if (wx != wy) break;
    }
    for (; i < n; ++i) {
        if (x[i] == y[i]) continue;
        const unsigned char lx = (unsigned char)AsciiLower(char(x[i])), ly = (unsigned char)AsciiLower(char(y[i]));
        if (lx != ly) return lx < ly;
    }
    return a.size() < b.size();
}

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(sep, start);
        if (pos == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

size_t CopyOut(const std::string& text, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(const std::string& hex) {
    auto nibble = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = AsciiLower(c);
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::invalid_argument("bad hex digit in \"" + hex + "\"");
    };
    if (hex.size() % 2) throw std::invalid_argument("odd hex length in \"" + hex + "\"");
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) out += char(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    return out;
}

static bool MatchFrom(const char* p, const char* n) {
    for (; *p; ++p) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            for (const char* s = n; *s; ++s)
                if (MatchFrom(p + 1, s)) return true;
            return MatchFrom(p + 1, n + std::strlen(n));
        }
        if (!*n) return false;
        if (*p != '?' && AsciiLower(*p) != AsciiLower(*n)) return false;
        ++n;
    }
    return *n == 0;
}

bool MatchPattern(const std::string& pattern, const std::string& name) {
    // "*.*" and "*" match every name, also names without a dot, as on Windows.
    if (pattern == "*.*" || pattern == "*") return true;
    std::string pat = pattern;
    // A trailing ".*" also matches names without an extension.
    if (pat.size() > 2 && pat.compare(pat.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return MatchFrom(pat.substr(0, pat.size() - 2).c_str(), name.c_str());
    return MatchFrom(pat.c_str(), name.c_str());
}

}  // namespace vsim
