// Small text helpers of the simulated machine: Windows compares names ignoring
// ASCII letter case, so every map of names uses CiLess.
#pragma once

#include <string>
#include <vector>

namespace vsim {

char AsciiLower(char c);
char AsciiUpper(char c);
std::string ToLower(std::string s);
std::string ToUpper(std::string s);
bool EqualsCi(const std::string& a, const std::string& b);
// True when text begins with prefix, ignoring case.
bool StartsWithCi(const std::string& text, const std::string& prefix);

struct CiLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Splits at every occurrence of sep; empty pieces are kept.
std::vector<std::string> Split(const std::string& text, char sep);

// Copies text into a caller's buffer of size bytes as a zero-terminated text,
// cutting it when it does not fit. Returns the characters copied (without the zero).
size_t CopyOut(const std::string& text, char* buffer, size_t size);

// Bytes as lower-case hex digits, and back (any case); FromHex throws
// std::invalid_argument for an odd length or a character that is no hex digit.
std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);

// Matches a name against a file pattern with * and ?, ignoring case
// (the way FindFirstFileA matches; "*.*" matches every name).
bool MatchPattern(const std::string& pattern, const std::string& name);

}  // namespace vsim
