// The file system: drives, directories, files with attributes and content, files held open by other programs, the current directory, delayed operations, and the profile cache.
#pragma once

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

struct FileSystemState {
};

void to_json(nlohmann::json& j, const FileSystemState& s);
void from_json(const nlohmann::json& j, FileSystemState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, FileSystemState& s);

}  // namespace vsim
