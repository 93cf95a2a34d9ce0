#include "system_state.h"

#include "machine.h"

namespace vsim {

void to_json(nlohmann::json& j, const SystemState&) { j = nlohmann::json::object(); }
void from_json(const nlohmann::json&, SystemState&) {}
void SeedFresh(Machine&, SystemState&) {}

}  // namespace vsim
