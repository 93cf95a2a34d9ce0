#include "registry_state.h"

#include "machine.h"

namespace vsim {

void to_json(nlohmann::json& j, const RegistryState&) { j = nlohmann::json::object(); }
void from_json(const nlohmann::json&, RegistryState&) {}
void SeedFresh(Machine&, RegistryState&) {}

}  // namespace vsim
