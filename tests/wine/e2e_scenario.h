// Scenario files of the end-to-end runs (tests/e2e/*.ini), read by the fixture
// installer and by the dialog driver. A scenario is UTF-8 text in sections; every
// line of a section is one item whose fields are separated by "|". Lines that begin
// with ";" are comments. The profile functions are not used: they would read the
// text in the ANSI code page, and the expected messages are Chinese.
#pragma once

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace e2e {

using Fields = std::vector<std::string>;

struct Scenario {
    std::string name;                                 // file name without folder and extension
    std::string folder;                               // folder of the file, with a final backslash
    std::map<std::string, std::vector<Fields>> sections;

    const std::vector<Fields>& Section(const std::string& section) const {
        static const std::vector<Fields> none;
        auto it = sections.find(section);
        return it == sections.end() ? none : it->second;
    }
    // The value of "key|value" in a section, or fallback.
    std::string Setting(const std::string& section, const std::string& key, const std::string& fallback = "") const {
        for (const Fields& f : Section(section))
            if (f.size() >= 2 && f[0] == key) return f[1];
        return fallback;
    }
};

inline std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n"), end = text.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

inline Fields Split(const std::string& line) {
    Fields fields;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        fields.push_back(Trim(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return fields;
}

// Reads a scenario; false when the file cannot be read or a line lies outside a section.
inline bool ReadScenario(const std::string& path, Scenario* scenario, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    size_t slash = path.find_last_of("\\/");
    scenario->folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    scenario->name = base.substr(0, base.find_last_of('.'));
    std::string current;
    char buffer[2048];
    int number = 0;
    bool ok = true;
    while (std::fgets(buffer, sizeof buffer, file)) {
        ++number;
        std::string line = Trim(buffer);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            scenario->sections[current];
            continue;
        }
        if (current.empty()) {
            *error = path + " line " + std::to_string(number) + ": outside a section";
            ok = false;
            break;
        }
        scenario->sections[current].push_back(Split(line));
    }
    std::fclose(file);
    return ok;
}

inline std::string Utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(size_t(size - 1));
    return out;
}

// Lines of the run's report; the first "FAILED" line names the first difference.
class Report {
public:
    explicit Report(std::string scenario) : scenario_(std::move(scenario)) {}
    void Fail(const std::string& what) {
        if (failures_++ == 0) std::printf("e2e %s: FAILED: %s\n", scenario_.c_str(), what.c_str());
        else std::printf("e2e %s:   also: %s\n", scenario_.c_str(), what.c_str());
        std::fflush(stdout);
    }
    void Note(const std::string& what) {
        std::printf("e2e %s: %s\n", scenario_.c_str(), what.c_str());
        std::fflush(stdout);
    }
    int Failures() const { return failures_; }

private:
    std::string scenario_;
    int failures_ = 0;
};

}  // namespace e2e
