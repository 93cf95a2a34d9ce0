// Text for JSON and for logs read on other machines: UTF-8 whatever the system's ANSI
// code page, quoted and escaped for JSON.
#pragma once

#include <string>

// A JSON string of UTF-8 text, quotes included: quote, backslash and control characters
// escaped; bytes that are not valid UTF-8 become U+FFFD, so the result is always valid.
std::string JsonQuoted(const std::string& text);

// Text of the ANSI code page as UTF-8; bytes that do not convert stay as they are.
std::string AnsiToUtf8(const std::string& text);
