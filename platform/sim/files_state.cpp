#include "files_state.h"

#include "machine.h"

namespace vsim {

void to_json(nlohmann::json& j, const FileSystemState&) { j = nlohmann::json::object(); }
void from_json(const nlohmann::json&, FileSystemState&) {}
void SeedFresh(Machine&, FileSystemState&) {}

}  // namespace vsim
