#include "services_state.h"

#include "machine.h"

namespace vsim {

void to_json(nlohmann::json& j, const ServicesState&) { j = nlohmann::json::object(); }
void from_json(const nlohmann::json&, ServicesState&) {}
void SeedFresh(Machine&, ServicesState&) {}

}  // namespace vsim
