// Machine identity and process context: version record, architecture, computer name, Windows/system/temp directories, shell folders, program path and command line, token groups and privileges, restart requests, started processes and their behaviour, loadable libraries with hook exports, setupapi and mscms availability.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

struct SystemState {
    // Full path of the running program (GetModuleFileNameA of the program itself).
    std::string modulePath = "C:\\Tools\\VUINST0N.exe";
    // The process command line, program path included (GetCommandLineA).
    std::string commandLine = "\"C:\\Tools\\VUINST0N.exe\"";
};

void to_json(nlohmann::json& j, const SystemState& s);
void from_json(const nlohmann::json& j, SystemState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, SystemState& s);

}  // namespace vsim
