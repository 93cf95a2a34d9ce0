// Command-line switches: "/NAME" or "-NAME", optionally ":value,value,...".
#pragma once

#include <string>
#include <vector>

class CSwitchList {
public:
    enum { FIELD = 260, WORK_AREA = 4096, VALUES_LIMIT = 4096 };

    CSwitchList() = default;
    // Parses a full command line (program path included).
    explicit CSwitchList(const char* commandLine) { Parse(commandLine); }

    void Parse(const char* commandLine);
    void Clear() { m_switches.clear(); }

    // True when a switch of this name (any case) was given.
    bool HasSwitch(const char* name) const;
    // Collects every value of the switches of this name as a multi-string; *length is
    // the buffer size in and the byte count out.
    bool GetSwitchValues(const char* name, char* buffer, unsigned* length) const;

    // Each switch: its name, then its values, every text at most FIELD - 1 characters.
    const std::vector<std::vector<std::string>>& Switches() const { return m_switches; }

private:
    std::vector<std::vector<std::string>> m_switches;
};
